/* The guest program "late_ack_irq" and its test share this header (C and
 * assembly). */
#ifndef LATE_ACK_LAYOUT_H
#define LATE_ACK_LAYOUT_H

/* Vertical-blank entries the program waits for before it reports. */
#define LATE_ACK_FRAMES 300

/* Loop turns (DT and BF) the vertical-blank handler spends with its status
 * bit still set: several time slices of 2,000 cycles. */
#define LATE_ACK_DELAY_TURNS 3000

/* The results: words at byte offset 4 * index of the report and of flash. */
#define LATE_ACK_VBLANKS 0        /* vertical-blank entries */
#define LATE_ACK_STALE 1          /* of them, entries that found the status bit clear */
#define LATE_ACK_TIMERS 2         /* timer entries */
#define LATE_ACK_IN_FRAME 3       /* timer entries since the last vertical blank */
#define LATE_ACK_MIN 4            /* fewest timer entries between two vertical blanks */
#define LATE_ACK_MAX 5            /* most timer entries between two vertical blanks */
#define LATE_ACK_FRAMES_SEEN 6    /* frames that MIN and MAX cover */
#define LATE_ACK_OTHER 7          /* entries with any other INTEVT code */
#define LATE_ACK_WORDS 8

#endif
