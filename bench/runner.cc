/*
 * Runs programs one at a time, measures wall time and peak memory, and turns the samples into
 * tables, ratios and verdicts. Compare calls RunOnce for every contender and run; RunOnce
 * prepares, then has Spawn fork and time the program, either in a small helper process reached
 * over two pipes or directly when there is none. StartSpawner must come early, while this process
 * is still small, or the memory figures include its own pages. The helper's descriptors and the
 * slow twin settings are file-wide state, set once and used by later calls.
 */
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
#include <string_view>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace qfx::bench {

namespace {

// The monotonic clock has an arbitrary zero but does not jump when the system time is set, so only
// differences between two readings mean anything.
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

// For messages only: arguments are not quoted, so the line may not be fit to paste into a shell.
std::string Joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  return line;
}

}  // namespace

// The median keeps one disturbed run from moving the figure. An even count takes the mean of the
// middle two: 10, 12, 14 and 40 ms give 13. No samples give 0.
double Measured::MedianMs() const {
  std::vector<double> times;
  for (const Sample& s : samples) times.push_back(s.wall_ms);
  std::sort(times.begin(), times.end());
  size_t n = times.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double Measured::MinMs() const {
  // Starts from a real sample, as a start of 0 would win against every time.
  double low = samples.empty() ? 0 : samples[0].wall_ms;
  for (const Sample& s : samples) low = std::min(low, s.wall_ms);
  return low;
}

double Measured::MaxMs() const {
  double high = 0;
  for (const Sample& s : samples) high = std::max(high, s.wall_ms);
  return high;
}

// The highest of all runs rather than a median, since a memory limit has to hold in each of them.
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
  // The bound is inclusive so that an empty last entry gets its turn: in "/bin:" the second pass
  // starts at 5, the string's length, and the empty entry means the current directory.
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Not found: the bare name goes on to execve, which does not search PATH, so the run normally
  // ends with status 127.
  return program;
}

// fork and exec rather than posix_spawn: a vfork-style spawn runs the child
// on this process's memory until the exec, and the kernel then counts this
// process's peak into the child's ru_maxrss. After fork the pages the
// forking process holds at that moment are still counted, so the forking is
// left to a small process made before this one grows (StartSpawner).
Sample Spawn(const std::string& program, const std::vector<std::string>& argv,
             const std::vector<std::string>& env, const std::string& working_dir,
             const std::string& output, const std::string& error_log, int* status) {
  // The argument and environment arrays are built before the fork, because the child may not
  // allocate memory safely. They point into the caller's strings, which outlive the call.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // This process's environment, each of `env` replacing a variable of its name.
  std::vector<char*> vars;
  for (char** at = environ; *at != nullptr; ++at) {
    std::string_view var(*at);
    bool replaced = false;
    // Names are compared with their equals sign, so QFX_SLOW= does not replace a variable whose
    // name merely starts with QFX_SLOW.
    for (const std::string& e : env)
      replaced = replaced || var.substr(0, var.find('=') + 1) == e.substr(0, e.find('=') + 1);
    if (!replaced) vars.push_back(*at);
  }
  for (const std::string& e : env) vars.push_back(const_cast<char*>(e.c_str()));
  vars.push_back(nullptr);
  const char* dir = working_dir.empty() ? nullptr : working_dir.c_str();
  const char* out_path = output.c_str();
  const char* log = error_log.c_str();

  // The clock starts before the fork and stops after the wait, so process creation and exec are
  // part of every time, for all contenders alike.
  double start = NowMs();
  pid_t pid = ::fork();
  if (pid < 0) {
    *status = -1;
    return Sample{};
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int in = ::open("/dev/null", O_RDONLY);
    // Output and log are opened before the chdir, so relative paths refer to the caller's
    // directory. Both are truncated, so they hold the last run only.
    int out = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0)
      _exit(126);
    if (dir != nullptr && ::chdir(dir) != 0) _exit(126);
    ::execve(program.c_str(), args.data(), vars.data());
    // 126 stands for a failed setup and 127 for a failed exec, as in shells; RunOnce words its
    // message by them. _exit leaves alone the stdio buffers copied from the parent, which exit
    // would print a second time.
    _exit(127);
  }
  struct rusage usage;
  // A signal can interrupt the wait while the child still runs, so EINTR tries again; any other
  // error is reported as status -1.
  while (::wait4(pid, status, 0, &usage) < 0) {
    if (errno != EINTR) {
      *status = -1;
      return Sample{};
    }
  }
  // On Linux ru_maxrss is in KiB and covers the children the program itself waited for, so a
  // contender run through sh reports the largest single process, not the sum.
  return Sample{NowMs() - start, usage.ru_maxrss};
}

// The spawner's requests and answers: strings as a length and bytes.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    // A pipe may take or give part of the bytes at a time, and a signal may interrupt the call;
    // both loops carry on until the full size is moved.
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
    // Zero bytes mean the other end is closed. This is how the spawner learns that the benchmark
    // has ended, and how RunOnce learns that the spawner has.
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

// Sent as raw bytes, which works because both ends are forked from one process and share its
// layout.
struct Answer {
  double wall_ms;
  long peak_rss_kib;
  int status;
};

// Both stay -1 until StartSpawner succeeds; RunOnce chooses its path by the first.
int spawner_requests = -1;
int spawner_answers = -1;

// The count goes ahead as a decimal string, so that GetStrings knows how many strings to read.
void PutStrings(std::string* message, const std::vector<std::string>& texts) {
  PutString(message, std::to_string(texts.size()));
  for (const std::string& text : texts) PutString(message, text);
}

bool GetStrings(int fd, std::vector<std::string>* texts) {
  std::string count;
  if (!GetString(fd, &count)) return false;
  texts->resize(std::stoul(count));
  for (std::string& text : *texts) {
    if (!GetString(fd, &text)) return false;
  }
  return true;
}

// The spawner's loop: a request is the program, the directory, the output,
// the log, the arguments and the environment's additions.
[[noreturn]] void Serve(int requests, int answers) {
  for (;;) {
    std::string program, dir, output, log;
    std::vector<std::string> argv, env;
    // The reading order must match the order in which RunOnce writes; the strings carry no tags,
    // so a swap would go unnoticed.
    if (!GetString(requests, &program) || !GetString(requests, &dir) ||
        !GetString(requests, &output) || !GetString(requests, &log) ||
        !GetStrings(requests, &argv) || !GetStrings(requests, &env))
      _exit(0);
    Answer answer{};
    Sample sample = Spawn(program, argv, env, dir, output, log, &answer.status);
    answer.wall_ms = sample.wall_ms;
    answer.peak_rss_kib = sample.peak_rss_kib;
    if (!WriteAll(answers, &answer, sizeof answer)) _exit(0);
  }
}

}  // namespace

// Calling it again does nothing. If a pipe or the fork fails, the descriptors stay -1 and RunOnce
// forks from this process instead, at the price of counting its memory.
void StartSpawner() {
  if (spawner_requests >= 0) return;
  int to_spawner[2], from_spawner[2];
  if (::pipe2(to_spawner, O_CLOEXEC) != 0 || ::pipe2(from_spawner, O_CLOEXEC) != 0) return;
  pid_t pid = ::fork();
  if (pid < 0) return;
  // Each side closes the ends it does not use. If the spawner kept its copy of the request pipe's
  // write end, it would never see the end of input and would outlive the benchmark.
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
  // Preparation runs in this process, before the request is sent, so it is not part of the
  // measured time.
  if (contender.prepare) contender.prepare();

  std::string program = ProgramPath(contender.argv.at(0));
  int status = 0;
  Sample sample;
  if (spawner_requests >= 0) {
    std::string message;
    // The request is built whole in the order Serve reads it: program, directory, output, log,
    // then arguments and environment.
    for (const std::string* text : std::initializer_list<const std::string*>{
             &program, &contender.working_dir, &contender.output, &error_log})
      PutString(&message, *text);
    PutStrings(&message, contender.argv);
    PutStrings(&message, contender.env);
    Answer answer{};
    if (!WriteAll(spawner_requests, message.data(), message.size()) ||
        !ReadAll(spawner_answers, &answer, sizeof answer))
      throw RunFailure(contender.label + ": the spawner is gone");
    sample = Sample{answer.wall_ms, answer.peak_rss_kib};
    status = answer.status;
  } else {
    sample = Spawn(program, contender.argv, contender.env, contender.working_dir, contender.output,
                   error_log, &status);
  }
  // This test has to come before the WIFEXITED macros, which expect a status from wait and not
  // this marker.
  if (status == -1) throw RunFailure(contender.label + ": could not start or wait for it");
  // Any nonzero exit or signal stops the benchmark, so a broken run cannot pass for a fast one. A
  // program with other acceptable statuses has to be wrapped, as CompareCheck does.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) >= 126) how += " (could not start it)";
    throw RunFailure(contender.label + " (" + Joined(contender.argv) + ") ended with " + how +
                     "\n" + Tail(error_log, 2000));
  }
  return sample;
}

namespace {

std::string slow_qfx;                  // the binary whose runs get slow twins
std::vector<std::string> slow_values;  // a QFX_SLOW value per twin
// Gathers a line per reported twin across all rows, for SlowTwinLines to hand out at the end.
std::vector<std::string> slow_lines;

std::string RatioText(double ratio, double target, RatioStyle style) {
  const char* format = style == RatioStyle::kTimes       ? "%.2fx (target <= %gx)"
                       : style == RatioStyle::kTimesFine ? "%.3fx (target <= %gx)"
                                                         : "%.3f (target <= %g)";
  char text[80];
  std::snprintf(text, sizeof text, format, ratio, target);
  return text;
}

}  // namespace

Verdict TimeRatio(const std::string& name, const std::vector<Measured>& m, double target,
                  RatioStyle style) {
  PrintTable(m);
  // Needs two results at least, the measured one first and its reference second. Medians of 300
  // and 120 ms give 2.5, which meets a target of 3.
  double ratio = m[0].MedianMs() / m[1].MedianMs();
  std::string figure = m[0].label + " / " + m[1].label + " = " + RatioText(ratio, target, style);
  // Compares the unrounded ratio, so 3.004 against a target of 3 is missed although it prints as
  // 3.00x.
  bool met = ratio <= target;
  std::printf("  time ratio %s: %s\n", figure.c_str(), met ? "met" : "MISSED");
  ReportSlowTwins(name, m, target, style);
  return {name, figure, met, false};
}

// Affects the Compare calls made afterwards. The path must be spelled exactly as in the
// contenders' arguments.
void TimeSlowTwins(const std::string& qfx, const std::vector<std::string>& values) {
  slow_qfx = qfx;
  slow_values = values;
}

void ReportSlowTwins(const std::string& name, const std::vector<Measured>& m, double target,
                     RatioStyle style) {
  for (const Measured& twin : m) {
    // Only twins carry a slow value, so the row's ordinary contenders are passed over.
    if (twin.slow.empty()) continue;
    char times[64];
    std::snprintf(times, sizeof times, "%.2fx the time of ", twin.MedianMs() / m[0].MedianMs());
    std::string figure = times + m[0].label;
    // In a row of one contender the second result is itself a twin, so there is no reference to
    // set a ratio against.
    if (m.size() > 1 && m[1].slow.empty()) {
      figure += "; " + twin.label + " / " + m[1].label + " = " +
                RatioText(twin.MedianMs() / m[1].MedianMs(), target, style);
    }
    std::printf("  QFX_SLOW=%s: %s\n", twin.slow.c_str(), figure.c_str());
    size_t width = 0;
    for (const std::string& value : slow_values) width = std::max(width, value.size());
    char line[160];
    std::snprintf(line, sizeof line, "%-17s %-*s ", name.c_str(), static_cast<int>(width),
                  twin.slow.c_str());
    slow_lines.push_back(line + figure);
  }
}

const std::vector<std::string>& SlowTwinLines() { return slow_lines; }

std::vector<Measured> Compare(const std::vector<Contender>& row, int runs,
                              const std::string& error_log) {
  std::vector<Contender> contenders = row;
  std::vector<std::string> slow(row.size());
  // Looks through all arguments, not just the first, so that qfx handed to a shell as $0 is found
  // too.
  if (!row.empty() && !slow_qfx.empty() &&
      std::find(row[0].argv.begin(), row[0].argv.end(), slow_qfx) != row[0].argv.end()) {
    for (const std::string& value : slow_values) {
      // A twin copies the first contender, its preparation included, and adds one variable. Twins
      // go to the end, which leaves the row's own contenders at the positions TimeRatio reads.
      Contender twin = row[0];
      twin.label += " QFX_SLOW=" + value;
      twin.env.push_back("QFX_SLOW=" + value);
      contenders.push_back(std::move(twin));
      slow.push_back(value);
    }
  }
  std::vector<Measured> results(contenders.size());
  for (size_t i = 0; i < contenders.size(); ++i) {
    results[i].label = contenders[i].label;
    results[i].slow = slow[i];
    RunOnce(contenders[i], error_log);  // warm the page cache and the binary
  }
  for (int run = 0; run < runs; ++run) {
    for (size_t k = 0; k < contenders.size(); ++k) {
      // Every second run goes backwards, 0 1 2 and then 2 1 0, so that a slow drift of the machine
      // does not always fall on the same contender.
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
  // Does its best and no more: a file that cannot be opened is left unsynced without an error.
  // fsync needs no write access on Linux.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void CopyFile(const std::string& from, const std::string& to) {
  fs::path target(to);
  // A bare file name has no parent path, and there is then no directory to create.
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  SyncFile(to);
}

}  // namespace qfx::bench
