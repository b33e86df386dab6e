#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "platform/real_disk.h"

namespace {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later can take one of them: a data file on descriptor 1
// would get the console's bytes. Returns whether descriptor 1 was closed.
bool FillClosedStandardDescriptors() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) output_closed = true;
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) ::_exit(fd == 1 ? 101 : 5);
    if (null_fd != fd) {
      // The lowest free number is taken: a lower one was free only if it
      // too was closed, and is filled in its turn.
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  return output_closed;
}

// A pack holds every directory file of the board open, for its lock, at
// once: a board of more areas than the usual soft limit of 1024
// descriptors would stop it. The hard limit is what the sysop allows.
void RaiseOpenFileLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlim_t most = limit.rlim_max == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_max;
  if (limit.rlim_cur >= most) return;
  limit.rlim_cur = most;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  bool output_closed = FillClosedStandardDescriptors();
  RaiseOpenFileLimit();
  // A closed pipe on standard output is a failed write (101), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  qfx::CatchInterrupts();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  qfx::RealDisk disk;
  // A closed standard output fails its first write, as the console wants.
  qfx::FdSink sink(output_closed ? -1 : 1);
  qfx::FdSink error_sink(2);
  qfx::Diagnostics diagnostics(error_sink);
  diagnostics.set_terminal(error_sink.IsTerminal());
  // Records and a progress line on one terminal never share a line.
  qfx::ProgressAwareSink shared_terminal(sink, diagnostics);
  bool one_terminal = sink.IsTerminal() && error_sink.IsTerminal();
  qfx::Console console(one_terminal ? static_cast<qfx::OutputSink&>(shared_terminal) : sink);
  // A person reads a terminal: CP437 shown as UTF-8, lines ending in LF.
  // Everything else gets the board's bytes. --console decides otherwise.
  if (sink.IsTerminal()) console.set_text(qfx::ConsoleText::kUtf8);
  qfx::SystemClock clock;
  int status = qfx::RunQfx(arguments, qfx::Platform{disk, console, clock, diagnostics});
  if (int signal = qfx::InterruptSignal()) qfx::EndByInterrupt(signal);
  return status;
}
