// What the CD drive library (libcd_rom.so) shows to the program: everything
// else in it is hidden.
#pragma once
#define CD_ROM_EXPORT __attribute__((visibility("default")))
