// Files of the host that the program reads and writes in its working
// directory (image files, the configuration file, program files).  Neither
// reading nor writing ever blocks on a FIFO or device put in a file's place.
#pragma once
#include <cstddef>
#include <cstdio>

// The error value for a name that holds something other than a regular file
// (a FIFO, a device, a socket).
constexpr int kNotRegularFile = -1;

// Replaces `name` with `size` bytes of `data`.  The bytes go to "<name>.tmp"
// in the same directory first, which is renamed over `name` only when every
// write succeeded: a failure leaves the old file whole.  Returns 0, or the
// errno value of the step that failed.
int ReplaceFile(const char* name, const void* data, size_t size);

// Opens `name` for binary reading, but only a regular file: it is opened
// without blocking (a FIFO or a device would block in open), tested with
// fstat, and then read as usual.  Returns null with the error value in
// `*error` when it cannot be used (a directory gives EISDIR); `*size`, when
// given, receives the file's size.
FILE* OpenRegularFile(const char* name, long long* size, int* error);

// A file that exists but cannot be read is taken as missing, with the line
// "warning: can't read NAME: REASON" on stderr; a missing file (ENOENT) is
// not reported.
void WarnUnreadableFile(const char* name, int error);

// The reason for an error value of these functions, as a text: strerror,
// or "not a regular file".
const char* FileErrorText(int error);
