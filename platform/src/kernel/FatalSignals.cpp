// A last routine before a fatal signal ends the process, on the signals the host left at
// their default action.
#include <signal.h>
#include <string.h>

#include <atomic>
#include <initializer_list>

#include <orvane/platform/output.h>

namespace {

const int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

std::atomic<ORVANE_FATAL_SIGNAL_ROUTINE> g_routine{nullptr};
std::atomic<void*> g_context{nullptr};
std::atomic<bool> g_installed[kSignalCount];
// Set by the first fatal signal; any later one, on any thread, takes the default at once.
std::atomic<bool> g_handling{false};

void SetDefault(int signal) {
  struct sigaction standard;
  memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
}

void TakeDefaultAction(int signal) {
  SetDefault(signal);
  // Blocked while this handler runs, so it is delivered as the handler returns; a fault also
  // comes back by itself when the faulting instruction runs again.
  raise(signal);
}

void OnFatalSignal(int signal, siginfo_t*, void*) {
  if (!g_handling.exchange(true)) {
    if (ORVANE_FATAL_SIGNAL_ROUTINE routine = g_routine.load()) routine(g_context.load());
  }
  TakeDefaultAction(signal);
}

bool IsDefault(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &OnFatalSignal;
}

void Install() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i].load()) continue;
    struct sigaction current;
    if (sigaction(kFatalSignals[i], nullptr, &current) != 0 || !IsDefault(current)) continue;
    struct sigaction ours;
    memset(&ours, 0, sizeof ours);
    ours.sa_sigaction = &OnFatalSignal;
    // SA_ONSTACK: a stack overflow still gets a handler where the host set up a stack for it.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&ours.sa_mask, signal);
    if (sigaction(kFatalSignals[i], &ours, nullptr) == 0) g_installed[i].store(true);
  }
}

void Remove() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (!g_installed[i].exchange(false)) continue;
    struct sigaction current;
    if (sigaction(kFatalSignals[i], nullptr, &current) == 0 && IsOurs(current))
      SetDefault(kFatalSignals[i]);
  }
}

}  // namespace

WINBASEAPI void WINAPI OrvaneSetFatalSignalRoutine(ORVANE_FATAL_SIGNAL_ROUTINE routine,
                                                   void* context) {
  if (routine == nullptr) {
    Remove();
    g_routine.store(nullptr);
    g_context.store(nullptr);
    return;
  }
  g_context.store(context);
  g_routine.store(routine);
  Install();
}
