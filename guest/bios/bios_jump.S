/* int jump_with_pr(u32 target, u32 pr): r4 = target, r5 = the PR value.
 * Leaves the way back in the word at 0x8C000018, which the planted code at
 * the PR address jumps through; returns 42. */
        .text
        .global jump_with_pr
        .align 2
jump_with_pr:
        sts.l   pr, @-r15
        mov.l   .Lslot, r1
        mov.l   .Lback, r0
        mov.l   r0, @r1
        lds     r5, pr
        jmp     @r4
        nop
1:      lds.l   @r15+, pr
        rts
        mov     #42, r0

        .align 2
.Lslot: .long   0x8C000018
.Lback: .long   1b
