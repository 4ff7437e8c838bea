/* run_block(regs, code): loads R0-R7, T, MACL and MACH from regs[0..10],
 * calls the generated code at `code`, and stores them back. */
        .text
        .global run_block
        .align 2
run_block:
        mov.l   r8,@-r15
        mov.l   r9,@-r15
        sts.l   pr,@-r15
        mov     r4,r8
        mov     r5,r9
        mov.l   @(36,r8),r0
        lds     r0,macl
        mov.l   @(40,r8),r0
        lds     r0,mach
        mov.l   @(32,r8),r0
        shlr    r0
        mov.l   @(0,r8),r0
        mov.l   @(4,r8),r1
        mov.l   @(8,r8),r2
        mov.l   @(12,r8),r3
        mov.l   @(16,r8),r4
        mov.l   @(20,r8),r5
        mov.l   @(24,r8),r6
        jsr     @r9
        mov.l   @(28,r8),r7
        mov.l   r0,@(0,r8)
        mov.l   r1,@(4,r8)
        mov.l   r2,@(8,r8)
        mov.l   r3,@(12,r8)
        mov.l   r4,@(16,r8)
        mov.l   r5,@(20,r8)
        mov.l   r6,@(24,r8)
        mov.l   r7,@(28,r8)
        movt    r0
        mov.l   r0,@(32,r8)
        sts     macl,r0
        mov.l   r0,@(36,r8)
        sts     mach,r0
        mov.l   r0,@(40,r8)
        lds.l   @r15+,pr
        mov.l   @r15+,r9
        rts
        mov.l   @r15+,r8
