/* Sleeps for good: no interrupt is enabled, so nothing wakes the CPU and
 * every emulated frame ends without guest work.  main never returns.
 */
        .text
        .global main
        .align  2
main:
1:      sleep
        bra     1b
        nop
