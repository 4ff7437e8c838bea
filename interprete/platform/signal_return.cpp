#include "platform/signal_return.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__i386__)
#include <asm/ldt.h>
#endif

#include <cerrno>
#include <cstdint>

namespace {

// The wrapped handlers, per signal.
struct sigaction g_wrapped[NSIG];

bool IsHandler(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) ||
         (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

SIGNAL_HANDLER void Wrapper(int sig, siginfo_t* info, void* context);

void InstallWrapper(int sig) {
  struct sigaction action = g_wrapped[sig];
  action.sa_sigaction = Wrapper;
  action.sa_flags |= SA_SIGINFO;
  sigaction(sig, &action, nullptr);
}

SIGNAL_HANDLER void Wrapper(int sig, siginfo_t* info, void* context) {
  const struct sigaction& wrapped = g_wrapped[sig];
  if (wrapped.sa_flags & SA_SIGINFO)
    wrapped.sa_sigaction(sig, info, context);
  else
    wrapped.sa_handler(sig);
  // A handler that installed itself again (SDL's calls signal()) is wrapped
  // again; one that chose another action keeps it.
  const int savedErrno = errno;
  struct sigaction now;
  if (sigaction(sig, nullptr, &now) == 0 && IsHandler(now) && !(now.sa_flags & SA_SIGINFO) &&
      now.sa_handler == wrapped.sa_handler)
    InstallWrapper(sig);
  errno = savedErrno;
  KeepThreadPointerOnReturn();
}

}  // namespace

void KeepThreadPointerOnReturn() {
#if defined(__i386__)
  uint16_t selector;
  __asm__ __volatile__("mov %%gs, %0" : "=r"(selector));
  // Only a descriptor of the global table (not the null selector).
  if ((selector & 4) || selector < 8) return;
  // glibc's thread control block starts with its own address: the base.
  uint32_t base;
  __asm__ __volatile__("mov %%gs:0, %0" : "=r"(base));
  struct user_desc d = {};
  d.entry_number = selector >> 3;
  d.base_addr = base;
  d.limit = 0xFFFFF;
  d.seg_32bit = 1;
  d.limit_in_pages = 1;
  d.useable = 1;
  const int savedErrno = errno;
  syscall(SYS_set_thread_area, &d);
  errno = savedErrno;
#endif
}

bool KeepThreadPointerInHandler(int sig) {
  if (sig <= 0 || sig >= NSIG) return false;
  struct sigaction current;
  if (sigaction(sig, nullptr, &current) != 0) return false;
  if (!IsHandler(current) || current.sa_sigaction == Wrapper) return true;
  g_wrapped[sig] = current;
  InstallWrapper(sig);
  return true;
}

void ReleaseSignalHandler(int sig) {
  if (sig <= 0 || sig >= NSIG) return;
  struct sigaction current;
  if (sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
      current.sa_sigaction == Wrapper)
    sigaction(sig, &g_wrapped[sig], nullptr);
}
