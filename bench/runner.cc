#include "runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

double NowMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::string Tail(const std::string& path, size_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  return all.size() > max_bytes ? "..." + all.substr(all.size() - max_bytes) : all;
}

std::string Joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  return line;
}

}  // namespace

double Measured::MedianMs() const {
  std::vector<double> times;
  for (const Sample& s : samples) times.push_back(s.wall_ms);
  std::sort(times.begin(), times.end());
  size_t n = times.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double Measured::MinMs() const {
  double low = samples.empty() ? 0 : samples[0].wall_ms;
  for (const Sample& s : samples) low = std::min(low, s.wall_ms);
  return low;
}

double Measured::MaxMs() const {
  double high = 0;
  for (const Sample& s : samples) high = std::max(high, s.wall_ms);
  return high;
}

long Measured::PeakRssKib() const {
  long high = 0;
  for (const Sample& s : samples) high = std::max(high, s.peak_rss_kib);
  return high;
}

namespace {

// The program's file: argv[0] itself when it holds a slash, else the first
// executable of that name on PATH.
std::string ProgramPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return program;
}

// fork and exec rather than posix_spawn: a vfork-style spawn runs the child
// on this process's memory until the exec, and the kernel then counts this
// process's peak into the child's ru_maxrss. After fork the pages the
// forking process holds at that moment are still counted, so the forking is
// left to a small process made before this one grows (StartSpawner).
Sample Spawn(const std::string& program, const std::vector<std::string>& argv,
             const std::string& working_dir, const std::string& output,
             const std::string& error_log, int* status) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* dir = working_dir.empty() ? nullptr : working_dir.c_str();
  const char* out_path = output.c_str();
  const char* log = error_log.c_str();

  double start = NowMs();
  pid_t pid = ::fork();
  if (pid < 0) {
    *status = -1;
    return Sample{};
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0)
      _exit(126);
    if (dir != nullptr && ::chdir(dir) != 0) _exit(126);
    ::execve(program.c_str(), args.data(), environ);
    _exit(127);
  }
  struct rusage usage;
  while (::wait4(pid, status, 0, &usage) < 0) {
    if (errno != EINTR) {
      *status = -1;
      return Sample{};
    }
  }
  return Sample{NowMs() - start, usage.ru_maxrss};
}

// The spawner's requests and answers: strings as a length and bytes.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void PutString(std::string* message, const std::string& text) {
  uint32_t size = static_cast<uint32_t>(text.size());
  message->append(reinterpret_cast<const char*>(&size), sizeof size);
  message->append(text);
}

bool GetString(int fd, std::string* text) {
  uint32_t size = 0;
  if (!ReadAll(fd, &size, sizeof size)) return false;
  text->resize(size);
  return ReadAll(fd, text->data(), size);
}

struct Answer {
  double wall_ms;
  long peak_rss_kib;
  int status;
};

int spawner_requests = -1;
int spawner_answers = -1;

// The spawner's loop: a request is the program, the directory, the output,
// the log, the argument count and the arguments.
[[noreturn]] void Serve(int requests, int answers) {
  for (;;) {
    std::string program, dir, output, log, count_text;
    if (!GetString(requests, &program) || !GetString(requests, &dir) ||
        !GetString(requests, &output) || !GetString(requests, &log) ||
        !GetString(requests, &count_text))
      _exit(0);
    std::vector<std::string> argv(std::stoul(count_text));
    for (std::string& a : argv) {
      if (!GetString(requests, &a)) _exit(0);
    }
    Answer answer{};
    Sample sample = Spawn(program, argv, dir, output, log, &answer.status);
    answer.wall_ms = sample.wall_ms;
    answer.peak_rss_kib = sample.peak_rss_kib;
    if (!WriteAll(answers, &answer, sizeof answer)) _exit(0);
  }
}

}  // namespace

void StartSpawner() {
  if (spawner_requests >= 0) return;
  int to_spawner[2], from_spawner[2];
  if (::pipe2(to_spawner, O_CLOEXEC) != 0 || ::pipe2(from_spawner, O_CLOEXEC) != 0) return;
  pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::close(to_spawner[1]);
    ::close(from_spawner[0]);
    Serve(to_spawner[0], from_spawner[1]);
  }
  ::close(to_spawner[0]);
  ::close(from_spawner[1]);
  spawner_requests = to_spawner[1];
  spawner_answers = from_spawner[0];
}

Sample RunOnce(const Contender& contender, const std::string& error_log) {
  if (contender.prepare) contender.prepare();

  std::string program = ProgramPath(contender.argv.at(0));
  int status = 0;
  Sample sample;
  if (spawner_requests >= 0) {
    std::string message;
    for (const std::string* text : std::initializer_list<const std::string*>{
             &program, &contender.working_dir, &contender.output, &error_log})
      PutString(&message, *text);
    PutString(&message, std::to_string(contender.argv.size()));
    for (const std::string& a : contender.argv) PutString(&message, a);
    Answer answer{};
    if (!WriteAll(spawner_requests, message.data(), message.size()) ||
        !ReadAll(spawner_answers, &answer, sizeof answer))
      throw RunFailure(contender.label + ": the spawner is gone");
    sample = Sample{answer.wall_ms, answer.peak_rss_kib};
    status = answer.status;
  } else {
    sample =
        Spawn(program, contender.argv, contender.working_dir, contender.output, error_log, &status);
  }
  if (status == -1) throw RunFailure(contender.label + ": could not start or wait for it");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 126) how += " (could not start it)";
    throw RunFailure(contender.label + " (" + Joined(contender.argv) + ") ended with " + how +
                     "\n" + Tail(error_log, 2000));
  }
  return sample;
}

Verdict TimeRatio(const std::string& name, const std::vector<Measured>& m, double target,
                  RatioStyle style) {
  PrintTable(m);
  double ratio = m[0].MedianMs() / m[1].MedianMs();
  const char* format = style == RatioStyle::kTimes       ? "%s / %s = %.2fx (target <= %gx)"
                       : style == RatioStyle::kTimesFine ? "%s / %s = %.3fx (target <= %gx)"
                                                         : "%s / %s = %.3f (target <= %g)";
  char figure[160];
  std::snprintf(figure, sizeof figure, format, m[0].label.c_str(), m[1].label.c_str(), ratio,
                target);
  bool met = ratio <= target;
  std::printf("  time ratio %s: %s\n", figure, met ? "met" : "MISSED");
  return {name, figure, met, false};
}

std::vector<Measured> Compare(const std::vector<Contender>& contenders, int runs,
                              const std::string& error_log) {
  std::vector<Measured> results(contenders.size());
  for (size_t i = 0; i < contenders.size(); ++i) {
    results[i].label = contenders[i].label;
    RunOnce(contenders[i], error_log);  // warm the page cache and the binary
  }
  for (int run = 0; run < runs; ++run) {
    for (size_t k = 0; k < contenders.size(); ++k) {
      size_t i = run % 2 == 0 ? k : contenders.size() - 1 - k;
      results[i].samples.push_back(RunOnce(contenders[i], error_log));
    }
  }
  return results;
}

void PrintTable(const std::vector<Measured>& results) {
  size_t width = 10;
  for (const Measured& m : results) width = std::max(width, m.label.size());
  std::printf("  %-*s %11s %9s %9s %13s\n", static_cast<int>(width), "contender", "median ms",
              "min ms", "max ms", "peak RSS KiB");
  for (const Measured& m : results) {
    std::printf("  %-*s %11.1f %9.1f %9.1f %13ld\n", static_cast<int>(width), m.label.c_str(),
                m.MedianMs(), m.MinMs(), m.MaxMs(), m.PeakRssKib());
  }
}

namespace {

// A board's files are on disk before a run, not waiting in the page cache:
// a run that syncs what it changed must not pay for writing back the copy.
void SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void CopyFile(const std::string& from, const std::string& to) {
  fs::path target(to);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  SyncFile(to);
}

}  // namespace qfx::bench
