#ifndef QFX_TESTS_SUPPORT_EXPORT_CHECKS_H_
#define QFX_TESTS_SUPPORT_EXPORT_CHECKS_H_

// The outside checks of an export: the JSON against its schema with
// python3-jsonschema, pages with python3-html5lib in strict mode, both
// through tests/support/export_check.py and Debian's /usr/bin/python3.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_builder.h"
#include "support/run_helpers.h"

namespace qfx {
namespace testkit {

// The checker's exit status when a module is missing.
inline constexpr int kCheckerUnavailable = 77;

struct CheckResult {
  int status = -1;
  std::string out;  // the checker's lines (one per file for JSON)
};

inline CheckResult RunExportCheck(const std::vector<std::string>& args) {
  std::vector<std::string> all{QFX_EXPORT_CHECK};
  all.insert(all.end(), args.begin(), args.end());
  BinaryResult r = RunProgram("/usr/bin/python3", all, "/");
  return {r.status, r.out + r.err};
}

// Validates the document in `path`; the lines name its files, one each.
inline CheckResult CheckJsonDocument(const std::string& path) {
  return RunExportCheck({"json", QFX_EXPORT_SCHEMA, path});
}

inline CheckResult CheckHtmlPages(const std::vector<std::string>& paths) {
  std::vector<std::string> args{"html"};
  args.insert(args.end(), paths.begin(), paths.end());
  return RunExportCheck(args);
}

inline bool HavePython() { return board::FileExists("/usr/bin/python3"); }

}  // namespace testkit
}  // namespace qfx

#endif
