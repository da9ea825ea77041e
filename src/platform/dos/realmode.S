# The register-block call of BIOS and DOS services, and the console's
# interrupt handlers.

	.code16gcc
	.section .text.CallInt, "ax"
	.globl	CallInt
# Word CallInt(Byte number [AL], IntRegs& regs [EDX]), regparm(3).
# The service number is patched into the INT instruction, so one routine
# serves every interrupt; the jump after the patch makes sure the processor
# fetches the new byte. Only the low halves of the registers go in and out:
# the services are 16-bit code.
CallInt:
	pushl	%ebx
	pushl	%esi
	pushl	%edi
	pushl	%ebp
	movb	%al, IntNumber
	jmp	1f
1:	pushl	%edx
	pushw	%es
	movl	%edx, %esi
	movw	8(%esi), %es
	movw	(%esi), %ax
	movw	2(%esi), %bx
	movw	4(%esi), %cx
	movw	6(%esi), %dx
	.byte	0xCD			# INT imm8
IntNumber:
	.byte	0
	movw	%es, %si		# mov and pop leave the carry alone
	movw	%si, %bp
	popw	%es
	popl	%esi
	movw	%ax, (%esi)
	movw	%bx, 2(%esi)
	movw	%cx, 4(%esi)
	movw	%dx, 6(%esi)
	movw	%bp, 8(%esi)
	sbbl	%eax, %eax
	negl	%eax
	popl	%ebp
	popl	%edi
	popl	%esi
	popl	%ebx
	retl

# Handlers run with any DS: our variables are reached through CS, which is
# the program's one segment.
	.code16
	.section .text.handlers, "ax"
	.globl	BreakHandler
	.globl	CriticalHandler
	.globl	IgnoreHandler

# INT 1Bh, raised by the keyboard interrupt on Ctrl-Break: only note it. The
# keyboard read acts on it at the next key.
BreakHandler:
	movb	$1, %cs:BreakSeen
	iretw

# INT 24h, a critical disk error: answer "fail" (AL = 3), so that the DOS
# call fails with carry set, and keep the error code from DI's low byte.
CriticalHandler:
	pushw	%ax
	movw	%di, %ax
	movb	%al, %cs:CriticalCode
	movb	$1, %cs:CriticalSeen
	popw	%ax
	movb	$3, %al
	iretw

# INT 23h, DOS's Ctrl-C exit: DOS would end the program without letting it
# put INT 1Bh back, so Ctrl-C is left to be an ordinary key.
IgnoreHandler:
	iretw

	.section .bss.handlers, "aw", @nobits
	.globl	BreakSeen
	.globl	CriticalSeen
	.globl	CriticalCode
BreakSeen:	.byte	0
CriticalSeen:	.byte	0
CriticalCode:	.byte	0

	.section .note.GNU-stack, "", @progbits
