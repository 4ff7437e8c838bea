/*
 * Installs one SIGSEGV handler that hands each fault's si_code and si_addr to a replaceable
 * filter; a fault the filter does not resolve restores the previous action before returning.
 */
#include "platform/fault_signal.h"

#include <signal.h>

#include <cerrno>

#include "platform/signal_return.h"

namespace {

volatile TFaultFilter g_filter = nullptr;
struct sigaction g_previous;
bool g_installed = false;

SIGNAL_HANDLER void OnSegv(int, siginfo_t* info, void*) {
  // errno is saved and restored because the filter's work may change it under the interrupted
  // code.
  const int savedErrno = errno;
  TFaultFilter filter = g_filter;
  if (!filter || !filter(info->si_code, info->si_addr)) {
    // Not ours: the store faults again under the previous action.
    sigaction(SIGSEGV, &g_previous, nullptr);
    // Cleared so that a later install sets the handler again.
    g_installed = false;
  }
  errno = savedErrno;
  KeepThreadPointerOnReturn();
}

}  // namespace

bool InstallFaultSignalHandler(TFaultFilter filter) {
  g_filter = filter;
  if (g_installed) return true;
  struct sigaction action = {};
  action.sa_sigaction = OnSegv;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &g_previous) != 0) return false;
  g_installed = true;
  return true;
}
