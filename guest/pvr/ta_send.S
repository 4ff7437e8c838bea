/* ta_send(const u32* block r4): one 32-byte parameter block to the tile
 * accelerator through the store queues, taken in turn: the eight words to
 * the queue, then PREF sends it to the area QACR names.  Both queues are
 * aimed at area 4 by ta_queues_to_area4 (ta_send.h). */
        .text
        .global ta_send
        .align  2
ta_send:
        mov.l   .Lqueue, r1
        mov.l   @r1, r2                 /* 0 or 0x20 */
        mov     r2, r0
        xor     #0x20, r0
        mov.l   r0, @r1                 /* the other queue next time */
        mov.l   .Lsq, r3
        add     r2, r3                  /* 0xE0000000 or 0xE0000020 */
        mov     #8, r5
1:      mov.l   @r4+, r0
        mov.l   r0, @r3
        dt      r5
        bf/s    1b
        add     #4, r3
        add     #-32, r3
        pref    @r3
        rts
        nop

        .align  2
.Lqueue:        .long queue
.Lsq:           .long 0xE0000000

        .data
        .align  2
queue:          .long 0
