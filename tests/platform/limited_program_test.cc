#include "platform/limited_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/interrupt.h"
#include "platform/run_error.h"
#include "support/board_builder.h"
#include "support/scratch_dir.h"

namespace qfx {
namespace {

// Gone, or a zombie left for whoever adopted it to reap.
bool Gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::string stat = board::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A child blocked on something uses no CPU: the wall-clock limit stops it,
// with whatever it started.
TEST(LimitedProgramTest, AWallClockLimitStopsABlockedChild) {
  ScratchDir dir;
  ProgramLimits limits;
  limits.wall_seconds = 1;
  auto start = std::chrono::steady_clock::now();
  ProgramOutcome run = RunLimitedProgram({"/bin/sh", "-c", "sleep 30 & echo $! > grandchild; wait"},
                                         dir.path(), limits);
  EXPECT_LT(SecondsSince(start), 10);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.exited);
  pid_t grandchild = std::stoi(board::ReadFile(dir / "grandchild"));
  for (int i = 0; i < 100 && !Gone(grandchild); ++i) ::usleep(10000);
  EXPECT_TRUE(Gone(grandchild)) << "what the child started outlived it";
}

TEST(LimitedProgramTest, AProgramNotInstalledIsSaidSo) {
  ScratchDir dir;
  ProgramOutcome run = RunLimitedProgram({"qfx-no-such-program"}, dir.path(), ProgramLimits{});
  EXPECT_TRUE(run.missing);
  EXPECT_FALSE(run.started);
}

// The file handed over is the child's descriptor 3, whatever its number here.
TEST(LimitedProgramTest, TheHandedFileIsDescriptorThree) {
  ScratchDir dir;
  board::WriteFile(dir / "data", "handed over");
  int fd = ::open((dir / "data").c_str(), O_RDONLY | O_CLOEXEC);
  int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 20);
  ::close(fd);
  std::string out;
  ProgramOutcome run = RunLimitedProgram(
      {"/bin/cat", "/proc/self/fd/3"}, dir.path(), ProgramLimits{},
      [&out](const char* data, size_t n) {
        out.append(data, n);
        return true;
      },
      high);
  ::close(high);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(out, "handed over");
}

// A signal noted while the child runs: the child is stopped and waited for,
// then the run is ended.
TEST(LimitedProgramTest, ANotedSignalStopsTheChildAndEndsTheRun) {
  ScratchDir dir;
  std::thread later([] {
    ::usleep(200000);
    NoteInterrupt(SIGTERM);
  });
  auto start = std::chrono::steady_clock::now();
  try {
    RunLimitedProgram({"/bin/sh", "-c", "echo $$ > child; exec sleep 30"}, dir.path(),
                      ProgramLimits{});
    ADD_FAILURE() << "the run went on";
  } catch (const RunInterrupted& interrupted) {
    EXPECT_EQ(interrupted.signal(), SIGTERM);
  }
  later.join();
  NoteInterrupt(0);
  EXPECT_LT(SecondsSince(start), 10);
  pid_t child = std::stoi(board::ReadFile(dir / "child"));
  EXPECT_TRUE(Gone(child)) << "the child outlived the run";
}

}  // namespace
}  // namespace qfx
