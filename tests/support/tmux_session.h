#ifndef QFX_TESTS_SUPPORT_TMUX_SESSION_H_
#define QFX_TESTS_SUPPORT_TMUX_SESSION_H_

#include <string>
#include <vector>

#include "support/run_helpers.h"

namespace qfx {
namespace testkit {

// A real terminal for a test: a tmux server of its own, one session of
// 200 by 50 running a shell command, its screen read back as text.
class TmuxSession {
 public:
  static bool Available();

  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` under bash -c in `dir`; false when tmux would not.
  bool Start(const std::string& command, const std::string& dir);
  // The screen and its history, lines joined as written.
  std::string Screen();
  // The screen once it holds `text`, or as it is after some five seconds.
  std::string WaitFor(const std::string& text);
  // Keys typed at the terminal, as tmux send-keys names them ("C-c", "Enter").
  void SendKeys(const std::vector<std::string>& keys);
  std::string Title();

 private:
  BinaryResult Tmux(std::vector<std::string> args);

  TempDir scratch_;
  std::string socket_;
  std::string dir_;
  bool started_ = false;
};

}  // namespace testkit
}  // namespace qfx

#endif
