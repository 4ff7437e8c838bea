/* Loads and stores that a recompiler may be tempted to serve from main RAM
 * without looking at the address: one-block routines (the access in the
 * delay slot of the RTS, as GCC writes a store through a pointer) and loops
 * whose pointer starts in main RAM and is moved by ADD Rm,Rn.
 *
 *   void guard_store32_a(u32 p, u32 v);   three copies, one per memory
 *   void guard_store32_b(u32 p, u32 v);
 *   void guard_store32_c(u32 p, u32 v);
 *   void guard_store16(u32 p, u32 v);
 *   u32  guard_load32_a(u32 p);
 *   u32  guard_load32_b(u32 p);
 *   void guard_store32_indexed(u32 base, u32 v, u32 index);  @(r0,base)
 *   void guard_loop_store(u32 p, u32 v, u32 step, u32 count);
 *       count stores of v at p, p + step, ...
 *   void guard_loop_store_r0(u32 base, u32 v, u32 step, u32 count, u32 r0);
 *       count stores of v at base + r0, base + r0 + step, ... (r0 moves)
 *   u32  guard_loop_load(u32 p, u32 step, u32 count);
 *       the sum of the words at p, p + step, ...
 */
        .text
        .align  2

        .global guard_store32_a
guard_store32_a:
        rts
        mov.l   r5,@r4

        .global guard_store32_b
guard_store32_b:
        rts
        mov.l   r5,@r4

        .global guard_store32_c
guard_store32_c:
        rts
        mov.l   r5,@r4

        .global guard_store16
guard_store16:
        rts
        mov.w   r5,@r4

        .global guard_load32_a
guard_load32_a:
        rts
        mov.l   @r4,r0

        .global guard_load32_b
guard_load32_b:
        rts
        mov.l   @r4,r0

        .global guard_store32_indexed
guard_store32_indexed:
        mov     r6,r0
        rts
        mov.l   r5,@(r0,r4)

        /* The loop starts at the entry: R4 is live into it and, in main RAM,
         * a loop pointer. */
        .global guard_loop_store
guard_loop_store:
1:      mov.l   r5,@r4
        dt      r7
        bf/s    1b
        add     r6,r4
        rts
        nop

        /* R0 is set first and the loop entered by a branch, so that the
         * loop's own block starts with R0 live into it. */
        .global guard_loop_store_r0
guard_loop_store_r0:
        mov.l   @r15,r0
        bra     2f
        nop
2:      mov.l   r5,@(r0,r4)
        dt      r7
        bf/s    2b
        add     r6,r0
        rts
        nop

        .global guard_loop_load
guard_loop_load:
        mov     #0,r0
        bra     3f
        nop
3:      mov.l   @r4,r1
        add     r1,r0
        dt      r6
        bf/s    3b
        add     r5,r4
        rts
        nop
