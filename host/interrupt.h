#pragma once

namespace brv {

// A signal that ends the run (SIGINT, SIGTERM, SIGHUP, SIGPIPE) is caught
// and only noted: slow calls return early, the work in hand stops at its
// next step (a file being written is removed), standard output is flushed,
// and the driver then ends the process by the same signal. At the prompt of
// a terminal, SIGINT stops only the command in hand: the prompt clears it
// and goes on. A SIGINT noted after another signal leaves that one noted.
void install_interrupt_handlers();

// The signal noted, or 0.
int interrupting_signal();
// What the handler does; a test can ask for an interruption this way too.
void note_interrupt(int sig);
void clear_interrupt();

// Ends the process by `sig`, as if it had never been caught.
[[noreturn]] void end_by_signal(int sig);

}  // namespace brv
