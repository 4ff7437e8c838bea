/*
 * Runs a program with its standard output sent into a pipe and returns everything it wrote. The
 * parent reads until end of file and then waits for the child's status.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool RunChildProcess(const std::vector<std::string>& argv, std::string* out, int* waitStatus) {
  out->clear();
  *waitStatus = -1;
  if (argv.empty()) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  // Flushed before fork so that buffered output is not written twice.
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when exec fails; _exit skips the parent's stdio buffers.
    _exit(127);
  }
  close(fds[1]);
  char buffer[65536];
  // Reads interrupted by a signal are retried; end of file or any other error ends the loop.
  for (;;) {
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got > 0) out->append(buffer, static_cast<size_t>(got));
    else if (got == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  while (waitpid(child, waitStatus, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
