# Start-up of a .COM program. DOS loads the image at offset 100h of one
# segment, sets CS = DS = ES = SS to it and points SP at the top of the memory
# it gave us (at most FFFEh). The compiled code is 32-bit code run in real
# mode (.code16gcc), so it addresses the stack through ESP and expects the
# direction flag clear, as the i386 ABI promises.

	.code16gcc
	.section .text.entry, "ax"
	.globl	_start
_start:
	cld
	movzwl	%sp, %esp

	# The image, the BSS and our stack must lie within the memory DOS gave
	# us: PSP word 2 holds the first paragraph past our block.
	movw	%cs, %ax
	addw	$__paragraphs, %ax
	jc	1f
	cmpw	0x0002, %ax
	ja	1f

	movl	$__stack_top, %esp

	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep	stosb

	# Static constructors, should the program ever have any.
	movl	$__init_array_start, %esi
2:	cmpl	$__init_array_end, %esi
	jae	3f
	calll	*(%esi)
	addl	$4, %esi
	jmp	2b

3:	calll	_Z11ProgramMainv
	xorl	%eax, %eax
	pushl	%eax
	calll	_Z11ExitProgramh

1:	movw	$NoMemory, %dx
	movb	$0x09, %ah
	int	$0x21
	movw	$0x4C08, %ax		# DOS error 8: insufficient memory
	int	$0x21

	.section .rodata.entry, "a"
NoMemory:
	.ascii	"Not enough memory\r\n$"

	.section .note.GNU-stack, "", @progbits
