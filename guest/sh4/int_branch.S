/* branch_tests(out): the branches with their delay slots.  Each case leaves
 * words at out (r8 is the cursor): path sums that tell which instructions
 * ran, T, and differences of addresses (so that the results do not depend
 * on where the program is linked).  Returns the number of words in r0. */

        .macro  RECORD reg
        mov.l   \reg,@r8
        add     #4,r8
        .endm

/* bt / bf: taken skips "add #1" and "add #2" (4); not taken runs all (7). */
        .macro  COND_PLAIN insn, tval
        mov     #0,r1
        mov     #\tval,r0
        shlr    r0
        \insn   1f
        add     #1,r1
        add     #2,r1
1:      add     #4,r1
        movt    r2
        RECORD  r1
        RECORD  r2
        .endm

/* bt/s / bf/s: the slot "add #1" always runs; taken 5, not taken 7.  The
 * slot also flips T, which must not change the decision. */
        .macro  COND_DELAYED insn, tval
        mov     #0,r1
        mov     #\tval,r0
        shlr    r0
        \insn   1f
        add     #1,r1
        add     #2,r1
1:      add     #4,r1
        movt    r2
        RECORD  r1
        RECORD  r2
        mov     #0,r1
        mov     #\tval,r0
        shlr    r0
        \insn   2f
        movt    r1      /* slot: r1 = T as the branch saw it */
        add     #16,r1
2:      add     #32,r1
        RECORD  r1
        .endm

        .text
        .global branch_tests
        .align  2
branch_tests:
        mov.l   r8,@-r15
        mov.l   r9,@-r15
        mov.l   r10,@-r15
        sts.l   pr,@-r15
        mov     r4,r8
        mov     r4,r9

        COND_PLAIN bt, 0
        COND_PLAIN bt, 1
        COND_PLAIN bf, 0
        COND_PLAIN bf, 1
        COND_DELAYED bt/s, 0
        COND_DELAYED bt/s, 1
        COND_DELAYED bf/s, 0
        COND_DELAYED bf/s, 1

/* bra over two instructions; the slot runs once. */
        mov     #0,r1
        bra     1f
        add     #1,r1
        add     #2,r1
        add     #4,r1
1:      add     #8,r1
        RECORD  r1

/* (PC-relative instructions in a delay slot are slot-illegal to qemu; the
 * unit tests cover them.) */

/* bsr and rts: PR is the address after the slot; rts's slot runs; the
 * caller's slot runs before the subroutine. */
        .align  2
        mova    7f,r0
        mov     r0,r5
        mov     #0,r1
        nop
        bsr     sub_pr
        add     #1,r1
7:      add     #2,r1
        RECORD  r1
        sub     r5,r3
        RECORD  r3

/* jsr @Rn with a slot that overwrites Rn: the target is the old value. */
        mov.l   .Lsub_pr,r4
        mov     #0,r1
        jsr     @r4
        mov     #0,r4
        RECORD  r1
        RECORD  r4

/* rts with a slot that loads PR: rts goes to the PR it read. */
        mov     #0,r1
        bsr     sub_lds_pr
        nop
        RECORD  r1

/* braf and bsrf through a table of offsets from the instruction after the
 * slot; each target adds its own amount. */
        mov     #0,r6
8:      mova    .Lbraf_table,r0
        mov     r6,r2
        shll2   r2
        mov.l   @(r0,r2),r1
        mov     #0,r3
        braf    r1
        add     #1,r3
.Lbraf_base:
        add     #64,r3
.Lbraf_t0:
        add     #2,r3
.Lbraf_t1:
        add     #4,r3
.Lbraf_t2:
        add     #8,r3
.Lbraf_t3:
        RECORD  r3
        add     #1,r6
        mov     #4,r0
        cmp/eq  r0,r6
        bf      8b

        mov     #0,r1
        mov.l   .Lbsrf_offset,r2
        bsrf    r2
        mov     #5,r3
.Lbsrf_base:
        RECORD  r1
        RECORD  r3
        /* bsrf with an offset register changed in the slot */
        mov     #0,r1
        mov.l   .Lbsrf_offset2,r2
        bsrf    r2
        mov     #0,r2
.Lbsrf_base2:
        RECORD  r1

/* jmp @Rn through a register loaded with a label's address. */
        mov     #0,r1
        mov.l   .Ljmp_target,r2
        jmp     @r2
        add     #1,r1
        add     #2,r1
        add     #4,r1
.Ljmp_back:
        add     #8,r1
        RECORD  r1

/* A counted loop: dt with bf/s, the slot accumulating. */
        mov     #100,r2
        mov     #0,r1
9:      dt      r2
        bf/s    9b
        add     #3,r1
        RECORD  r1
        RECORD  r2
        movt    r0
        RECORD  r0

/* Backward bt/s and bra around a loop of 8, and a not-taken bf/s continues
 * after its slot. */
        mov     #0,r1
        mov     #8,r2
10:     add     #-1,r2
        cmp/pl  r2
        bt/s    10b
        add     #5,r1
        RECORD  r1
        mov     #0,r1
        sett
        bf/s    11f
        add     #1,r1
        add     #2,r1
11:     add     #4,r1
        RECORD  r1

        mov     r8,r0
        sub     r9,r0
        shlr2   r0
        lds.l   @r15+,pr
        mov.l   @r15+,r10
        mov.l   @r15+,r9
        rts
        mov.l   @r15+,r8

        .align  2
.Lbraf_table:
        .long   .Lbraf_base - .Lbraf_base
        .long   .Lbraf_t0 - .Lbraf_base
        .long   .Lbraf_t2 - .Lbraf_base
        .long   .Lbraf_t3 - .Lbraf_base
.Lbsrf_offset:
        .long   sub_add16 - .Lbsrf_base
.Lbsrf_offset2:
        .long   sub_add16 - .Lbsrf_base2
.Lsub_pr:
        .long   sub_pr
.Ljmp_target:
        .long   jmp_target

/* r1 += 16 in rts's slot; r3 = PR. */
        .align  2
sub_pr:
        sts     pr,r3
        rts
        add     #16,r1

sub_add16:
        rts
        add     #16,r1

/* Loads PR with the address of sub_lds_pr_back in rts's slot; the return
 * must still go to the caller (PR as rts read it). */
sub_lds_pr:
        mov.l   .Lback,r2
        rts
        lds     r2,pr
        .align  2
.Lback: .long   sub_lds_pr_back
sub_lds_pr_back:
        add     #32,r1
        rts
        nop

/* Jumped to with jmp; adds 64 and jumps back past two of the adds. */
        .align  2
jmp_target:
        mov.l   .Ljmp_back_address,r2
        jmp     @r2
        add     #64,r1
        .align  2
.Ljmp_back_address:
        .long   .Ljmp_back
