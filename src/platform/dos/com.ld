/* A .COM image: one segment, the program at offset 100h behind the PSP,
   code and data in one flat block, then the BSS and the stack. The build
   links an ELF file with this script and copies its loaded bytes out. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Stack reserved above the BSS; the build may pass another size. */
__stack_size = DEFINED(__stack_size) ? __stack_size : 0x1000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
    *(.rodata .rodata.* .data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*) .init_array .ctors))
    __init_array_end = .;
  }
  __image_end = .;

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }

  __stack_top = ALIGN(__bss_end, 16) + __stack_size;
  __paragraphs = (__stack_top + 15) >> 4;

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*)
    *(.fini_array .fini_array.* .dtors)
  }
}

/* DOS gives a .COM the one 64 KiB segment; SP starts at FFFEh at best. */
ASSERT(__stack_top <= 0xFFFE, "image, BSS and stack do not fit in the 64 KiB segment of a .COM")
