// Signal handlers that return, in a process with several threads.
//
// Under qemu-i386's user mode (how a 64-bit machine without 32-bit support
// runs this program) all threads share one descriptor table, and the return
// from a signal handler loads GS again from it: the interrupted thread goes
// on with the thread-local storage of the thread created last (errno,
// malloc's caches, the current OpenGL context of another thread).  Each
// handler that returns puts the thread's own descriptor back first.  On a
// Linux kernel the descriptor is the thread's own and this changes nothing.
#pragma once

// On every signal handler of the program.  The i386 ABI gives a function a
// stack aligned to 16 bytes at its call, and GCC lays out frames on that
// promise; qemu-i386 (7.2) enters a handler with the stack 4 bytes off it.
// Everything the handler calls then has its locals off their places, which
// matters to aligned SSE stores and to the address sanitizer, whose shadow
// of such a frame misses its variables by 4 bytes (it reported stores into
// a handler's own locals, then found no frame header where the shadow said).
// The handler realigns the stack at entry; on a kernel it is aligned already.
#define SIGNAL_HANDLER __attribute__((force_align_arg_pointer))

// Writes the calling thread's thread-local-storage descriptor again.  Safe
// in a signal handler; keeps errno.
void KeepThreadPointerOnReturn();

// Wraps the handler installed now for `sig` (SDL's SIGINT and SIGTERM
// handlers, which turn the signal into a close request) so that it keeps
// the thread pointer; a handler that installs itself again when it runs
// stays wrapped.  Nothing happens when `sig` has no handler.  False when
// sigaction failed.
bool KeepThreadPointerInHandler(int sig);

// Puts the wrapped handler of `sig` back (SDL removes its handlers at its
// exit only when it finds them installed).
void ReleaseSignalHandler(int sig);
