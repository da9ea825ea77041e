# The hooks of the test driver: the timer tick that raises Ctrl-Break on a
# schedule, the keyboard service that time-stamps the Esc, the program run
# through DOS EXEC, and the time stamp itself.

	.code16gcc
	.section .text.ExecProgram, "ax"
	.globl	ExecProgram
# Word ExecProgram(const char* path [EAX], ExecBlock* block [EDX]), regparm(3):
# 0, or the DOS error number. DOS before 3.0 loses SS:SP across EXEC, so
# they are put back from the code segment (SS = CS in a .COM).
ExecProgram:
	pushl	%ebx
	pushl	%esi
	pushl	%edi
	pushl	%ebp
	pushw	%ds
	pushw	%es
	movw	%sp, %cs:SavedSp
	movl	%edx, %ebx
	movl	%eax, %edx
	movw	$0x4B00, %ax
	int	$0x21
	movw	%cs, %bx		# mov, pop and sti leave the carry alone
	cli
	movw	%bx, %ss
	movw	%cs:SavedSp, %sp
	sti
	movzwl	%sp, %esp
	popw	%es
	popw	%ds
	jc	1f
	xorw	%ax, %ax
1:	movzwl	%ax, %eax
	popl	%ebp
	popl	%edi
	popl	%esi
	popl	%ebx
	retl

	.section .text.TakeTimeStamp, "ax"
	.globl	TakeTimeStamp
# void TakeTimeStamp(TimeStamp* stamp [EAX]): the BIOS tick count and the
# PIT channel 0 count, read together. A tick whose interrupt is still
# pending (IRR bit 0) with the counter already reloaded counts as passed.
TakeTimeStamp:
	pushl	%ebx
	movl	%eax, %ebx
	pushfw
	cli
	callw	ReadClock
	movw	%ax, (%ebx)
	movw	%dx, 2(%ebx)
	popfw
	popl	%ebx
	retl

# AX = ticks (low word), DX = PIT count; interrupts off. Keeps other registers.
	.code16
ReadClock:
	pushw	%es
	pushw	%cx
	movb	$0x00, %al		# latch channel 0
	outb	%al, $0x43
	inb	$0x40, %al
	movb	%al, %dl
	inb	$0x40, %al
	movb	%al, %dh
	movw	$0x40, %ax
	movw	%ax, %es
	movw	%es:0x6C, %cx
	movb	$0x0A, %al		# PIC: read the IRR
	outb	%al, $0x20
	inb	$0x20, %al
	testb	$0x01, %al
	jz	1f
	cmpw	$0x8000, %dx
	jb	1f
	incw	%cx
1:	movw	%cx, %ax
	popw	%cx
	popw	%es
	retw

	.section .text.FontAddress, "ax"
	.globl	FontAddress
# void FontAddress(Word where[2] [EAX]), regparm(3): the segment and offset
# of the VGA BIOS's 8x16 font (INT 10h AX=1130h BH=06h: ES:BP).
FontAddress:
	pushl	%ebx
	pushl	%esi
	pushl	%ebp
	pushw	%es
	movl	%eax, %esi
	movw	$0x1130, %ax
	movb	$0x06, %bh
	int	$0x10
	movw	%es, (%esi)
	movw	%bp, 2(%esi)
	popw	%es
	popl	%ebp
	popl	%esi
	popl	%ebx
	retl

	.section .text.hooks, "ax"
	.globl	TimerHook
	.globl	KeyboardHook

# INT 1Ch, 18.2 times a second: count ticks and, at BreakTick, do what the
# keyboard interrupt does on Ctrl-Break: raise INT 1Bh and, unless told not
# to, put the zero word into the BIOS keyboard buffer (INT 16h function 05h).
TimerHook:
	incw	%cs:TickCount
	pushw	%ax
	movw	%cs:TickCount, %ax
	cmpw	%cs:BreakTick, %ax
	jne	1f
	int	$0x1B
	cmpb	$0, %cs:BreakStuffsZero
	je	1f
	pushw	%cx
	movw	$0x0500, %ax
	xorw	%cx, %cx
	int	$0x16
	popw	%cx
1:	popw	%ax
	ljmpw	*%cs:OldTimer

# INT 16h: functions 00h and 10h (wait for a key) are passed on and the
# moment an Esc comes back is kept in EscStamp; all others go straight on.
KeyboardHook:
	cmpb	$0x00, %ah
	je	1f
	cmpb	$0x10, %ah
	je	1f
	ljmpw	*%cs:OldKeyboard
1:	sti
	pushfw
	lcallw	*%cs:OldKeyboard
	cmpb	$0x1B, %al
	jne	2f
	pushw	%ax
	pushw	%dx
	cli
	call	ReadClock
	movw	%ax, %cs:EscStamp
	movw	%dx, %cs:EscStamp+2
	movb	$1, %cs:EscSeen
	sti
	popw	%dx
	popw	%ax
2:	iretw

# INT 21h: with a critical error armed, the next create (function 3Ch)
# meets it as DOS would have it: INT 24h with the error code in DI, AH the
# kind (a write, "fail" allowed), AL the drive. An answer of "fail" (3)
# ends the call with carry set and error 83; any other answer lets the call
# go on as if nothing had happened.
	.globl	DosHook
DosHook:
	cmpb	$0x3C, %ah
	jne	1f
	cmpb	$0, %cs:CriticalArmed
	jne	2f
1:	ljmpw	*%cs:OldDos
2:	movb	$0, %cs:CriticalArmed
	pushw	%ax
	pushw	%di
	movw	%cs:CriticalError, %di
	movw	$0x3802, %ax		# write, fail/retry/ignore allowed; drive C
	int	$0x24
	cmpb	$3, %al
	popw	%di
	popw	%ax
	jne	1b
	pushw	%bp
	movw	%sp, %bp
	orb	$1, 6(%bp)		# carry in the caller's flags
	popw	%bp
	movw	$83, %ax
	iretw

	.section .bss.hooks, "aw", @nobits
	.globl	OldTimer
	.globl	OldKeyboard
	.globl	OldDos
	.globl	CriticalError
	.globl	CriticalArmed
	.globl	TickCount
	.globl	BreakTick
	.globl	BreakStuffsZero
	.globl	EscStamp
	.globl	EscSeen
	.p2align 2
OldTimer:	.space	4
OldKeyboard:	.space	4
OldDos:		.space	4
CriticalError:	.space	2
CriticalArmed:	.space	1
	.p2align 1
EscStamp:	.space	4
TickCount:	.space	2
BreakTick:	.space	2
SavedSp:	.space	2
BreakStuffsZero: .space	1
EscSeen:	.space	1

	.section .note.GNU-stack, "", @progbits
