/* The slots of the instruction fuzzer: each runs one instruction word
 * (patched in by the C code) on registers r0-r12 and NZCV loaded from a
 * state block, and stores them back into it.
 *
 * State block (r0 on entry): r0-r12 (13 words), then the CPSR word whose
 * bits 28-31 are the flags.  The tested instruction may use neither r13,
 * r14 nor r15 and must not branch. */
        .text
        .arm

/* Saves r0-r12 and the CPSR into the block whose address sits above them on
 * the stack, then returns to the caller of the slot. */
        .macro  store_state
        stmdb   sp!, {r0-r12}
        mrs     r0, cpsr
        ldr     r1, [sp, #52]
        str     r0, [r1, #52]
        mov     r2, #0
1:      ldr     r3, [sp, r2]
        str     r3, [r1, r2]
        add     r2, r2, #4
        cmp     r2, #52
        blo     1b
        add     sp, sp, #56
        ldmia   sp!, {r4-r11, lr}
        bx      lr
        .endm

        .global run_arm_case
        .global arm_slot
        .align  2
run_arm_case:
        stmdb   sp!, {r4-r11, lr}
        str     r0, [sp, #-4]!
        ldr     r1, [r0, #52]
        msr     cpsr_f, r1
        ldmia   r0, {r0-r12}
arm_slot:
        nop
        store_state

        .global run_thumb_case
        .global thumb_slot
        .align  2
run_thumb_case:
        stmdb   sp!, {r4-r11, lr}
        str     r0, [sp, #-4]!
        ldr     r1, [r0, #52]
        msr     cpsr_f, r1
        ldmia   r0, {r0-r12}
        ldr     lr, =thumb_slot + 1
        bx      lr
        .ltorg

        .thumb
        .align  2
        nop                     /* the slot sits at 2 mod 4 ... */
thumb_slot:
        nop
        bx      pc              /* ... so that this one is aligned */
        nop
        .arm
        store_state
