/* ARM functions that the Thumb program calls through interworking. */
        .text
        .arm

/* r0, r1 -> a mix of shifts, carries and long multiplies. */
        .global arm_mix
        .type   arm_mix, %function
arm_mix:
        stmfd   sp!, {r4, r5, lr}
        adds    r2, r0, r1
        adc     r3, r0, r1, ror #7
        umull   r4, r5, r0, r1
        eor     r0, r2, r3
        add     r0, r0, r4
        eor     r0, r0, r5, lsl #3
        movs    r1, r1, lsr #1
        rsc     r0, r0, r1
        ldmfd   sp!, {r4, r5, lr}
        bx      lr

/* Calls the Thumb function r0 with r1, adds 1: BX both ways. */
        .global arm_call_thumb
        .type   arm_call_thumb, %function
arm_call_thumb:
        stmfd   sp!, {r4, lr}
        mov     r4, r0
        mov     r0, r1
        mov     lr, pc
        bx      r4
        add     r0, r0, #1
        ldmfd   sp!, {r4, lr}
        bx      lr

/* A word of the outcomes of every condition after cmp r0, r1. */
        .global arm_conditions
        .type   arm_conditions, %function
arm_conditions:
        stmfd   sp!, {lr}
        mov     r2, #0
        cmp     r0, r1
        orreq   r2, r2, #1 << 0
        orrne   r2, r2, #1 << 1
        orrcs   r2, r2, #1 << 2
        orrcc   r2, r2, #1 << 3
        orrmi   r2, r2, #1 << 4
        orrpl   r2, r2, #1 << 5
        orrvs   r2, r2, #1 << 6
        orrvc   r2, r2, #1 << 7
        orrhi   r2, r2, #1 << 8
        orrls   r2, r2, #1 << 9
        orrge   r2, r2, #1 << 10
        orrlt   r2, r2, #1 << 11
        orrgt   r2, r2, #1 << 12
        orrle   r2, r2, #1 << 13
        orral   r2, r2, #1 << 14
        bl      1f              /* BL and a return through mov pc, lr */
        mov     r0, r2
        ldmfd   sp!, {lr}
        bx      lr
1:      add     r2, r2, #1 << 16
        mov     pc, lr
