#include <csignal>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/real_disk.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is a failed write (101), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  qfx::RealDisk disk;
  qfx::FdSink sink(1);
  qfx::Console console(sink);
  // A person reads a terminal: CP437 shown as UTF-8, lines ending in LF.
  // Everything else gets the board's bytes. --console decides otherwise.
  if (sink.IsTerminal()) console.set_text(qfx::ConsoleText::kUtf8);
  qfx::SystemClock clock;
  qfx::FdSink error_sink(2);
  qfx::Diagnostics diagnostics(error_sink);
  return qfx::RunQfx(arguments, qfx::Platform{disk, console, clock, diagnostics});
}
