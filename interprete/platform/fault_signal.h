// The process's SIGSEGV handler: a write fault that the filter resolves
// (a store into write-watched memory) returns, so the kernel runs the store
// again; any other fault puts the previous action back and returns, so the
// fault repeats and the process dies as it would have without us (with a
// core, or in the previous handler).
//
// Debugging: gdb stops on every watch fault unless told
// `handle SIGSEGV nostop noprint pass`; AddressSanitizer wants
// ASAN_OPTIONS=handle_segv=0.
#pragma once

// The filter: the signal's si_code and si_addr; true when the fault was
// resolved.  It runs inside the signal handler.
typedef bool (*TFaultFilter)(int code, const void* address);

// Installs the handler with `filter` on the first call; later calls only
// replace the filter.  False when sigaction failed.
bool InstallFaultSignalHandler(TFaultFilter filter);
