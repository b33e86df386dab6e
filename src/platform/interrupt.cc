/*
 * Turns termination signals into a note that ordinary code reads later. The handler only stores a
 * number; CheckInterrupt turns it into an exception, and EndByInterrupt lets the signal take its
 * default effect.
 */
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include "platform/run_error.h"

namespace qfx {

namespace {

volatile sig_atomic_t noted_signal = 0;

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

void Note(int signal) {
  // The first signal is kept; later ones do not replace it.
  if (noted_signal == 0) noted_signal = signal;
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  // Holds back the other caught signals while the handler tests and stores.
  for (int signal : kCaught) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART: blocking waits must see the signal
  for (int signal : kCaught) {
    // A signal ignored by whoever started us stays ignored (nohup).
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int InterruptSignal() { return noted_signal; }

void CheckInterrupt() {
  if (noted_signal != 0) throw RunInterrupted(noted_signal);
}

void EndByInterrupt(int signal) {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  // A blocked signal would stay pending after raise instead of ending the process.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void NoteInterrupt(int signal) { noted_signal = signal; }

}  // namespace qfx
