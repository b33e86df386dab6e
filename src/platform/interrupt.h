#ifndef QFX_PLATFORM_INTERRUPT_H_
#define QFX_PLATFORM_INTERRUPT_H_

namespace qfx {

// SIGINT, SIGTERM and SIGHUP only note that the run must end; the run ends
// at the next record boundary (CheckInterrupt), after the record being
// written is finished, so no record is ever left half written. The handlers
// do not restart system calls: a wait for a child or a lock sees EINTR and
// looks at the note.
void CatchInterrupts();

// The signal noted, 0 when none.
int InterruptSignal();

// Throws RunInterrupted when a signal was noted.
void CheckInterrupt();

// Ends the process as the noted signal would have: its default action
// restored and the signal raised again; 128 + its number where that returns.
[[noreturn]] void EndByInterrupt(int signal);

// For tests in process: note a signal, or forget it.
void NoteInterrupt(int signal);

}  // namespace qfx

#endif
