// A small SH-4 program for the debugger's tests, loaded at 0x8C010000:
// a BSR with its delay slot, a counted loop, an undecodable word and a
// TRAPA.  Hand-assembled (checked with sh4-linux-gnu-objdump).  It writes no
// memory.
#pragma once
#include <cstdint>
#include <vector>

inline const std::vector<uint16_t> kSh4DebuggerFixture = {
    0xE105,  // 00 mov #5,R1
    0xE200,  // 02 mov #0,R2
    0xB006,  // 04 bsr 14
    0x7201,  // 06   add #1,R2       (delay slot)
    0x4110,  // 08 loop: dt R1
    0x8BFD,  // 0A bf loop
    0xFFFD,  // 0C undecodable
    0xC320,  // 0E trapa #32
    0x0009,  // 10 nop
    0x0009,  // 12 nop
    0x7310,  // 14 sub: add #16,R3
    0x000B,  // 16 rts
    0x7301,  // 18   add #1,R3       (delay slot)
};
