#include "platform/run_error.h"

#include <cstdio>

namespace qfx {

void Fail(int code, std::string_view operation, std::string_view file) {
  std::string place(operation);
  place += ' ';
  place += file;
  throw RunError(code, std::move(place));
}

void FailBecause(int code, std::string_view operation, std::string_view file, std::string reason) {
  std::string place(operation);
  place += ' ';
  place += file;
  throw RunError(code, std::move(place), std::move(reason));
}

std::string RunErrorLine(const RunError& error) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error.code());
  return "Runtime error " + std::string(number) + " at " + error.place() + ".\r\n";
}

}  // namespace qfx
