// Calling conventions of functions that generated x86 code calls.
//
// Generated code pushes its arguments in 4-byte steps and never realigns ESP,
// while GCC on i386 Linux assumes a 16-byte aligned stack on entry.  Every
// function whose address is written into generated code or into a table that
// generated code reads carries one of these macros: the calling convention and
// the realignment of the stack in its prologue.
#pragma once

// Region handlers: guest address in ECX, value in EDX, result in EAX.
#define HANDLER_FASTCALL __attribute__((fastcall, force_align_arg_pointer))

// Instruction handlers: the CPU object in ECX, the other arguments pushed and
// popped by the callee.
#define HANDLER_THISCALL __attribute__((thiscall, force_align_arg_pointer))

// Plain host functions called from generated code (cdecl, caller pops).
#define GENERATED_CALLABLE __attribute__((cdecl, force_align_arg_pointer))

static_assert(sizeof(void*) == 4, "the emulator is a 32-bit program");
