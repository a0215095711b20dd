#include "host/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace brv {
namespace {

volatile sig_atomic_t g_signal = 0;

// Ctrl-C never hides a signal that ends the run from the prompt, which
// takes SIGINT as "stop the command".
void on_signal(int sig) {
  if (sig != SIGINT || g_signal == 0) g_signal = sig;
}

}  // namespace

void install_interrupt_handlers() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the terminal or a pipe returns with EINTR,
    // so the run notices at once.
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
  }
}

int interrupting_signal() { return g_signal; }

void note_interrupt(int sig) { g_signal = sig; }

void clear_interrupt() { g_signal = 0; }

void end_by_signal(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace brv
