/*
 * Drives a private tmux server by running the tmux program once for each command, over one socket
 * in the scratch directory. Start must come before the screen is read or keys are sent.
 */
#include "support/tmux_session.h"

#include <chrono>
#include <thread>

namespace qfx {
namespace testkit {

bool TmuxSession::Available() { return RunProgram("/usr/bin/tmux", {"-V"}, "/").status == 0; }

TmuxSession::TmuxSession() : socket_(scratch_ / "tmux.sock"), dir_(scratch_.path()) {}

TmuxSession::~TmuxSession() {
  if (started_) Tmux({"kill-server"});
}

BinaryResult TmuxSession::Tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"-S", socket_});
  return RunProgram("/usr/bin/tmux", args, dir_);
}

bool TmuxSession::Start(const std::string& command, const std::string& dir) {
  dir_ = dir;
  // Set before tmux runs, so the destructor tries to end the server even after a failed start.
  started_ = true;
  // bash, which goes on after a program that took a Ctrl-C as a key
  // (dash would end with it).
  return Tmux({"new-session", "-d", "-x", "200", "-y", "50", "bash", "-c", command}).status == 0;
}

std::string TmuxSession::Screen() {
  return Tmux({"capture-pane", "-p", "-J", "-S", "-", "-E", "-"}).out;
}

std::string TmuxSession::WaitFor(const std::string& text) {
  std::string screen;
  // 250 tries 20 ms apart make 5 seconds, plus the time the captures take. After a timeout the
  // last screen is returned, so the caller must still check for the text.
  for (int i = 0; i < 250; ++i) {
    screen = Screen();
    if (screen.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return screen;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

std::string TmuxSession::Title() { return Tmux({"display-message", "-p", "#{pane_title}"}).out; }

}  // namespace testkit
}  // namespace qfx
