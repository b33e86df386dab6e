/*
 * Turns command-line switches into RunOptions fields. SetDefaultOptions has to run before
 * ScanOptions, which writes just the fields whose switches appear; run afterwards, it would wipe
 * what was parsed.
 */
#include "app/options.h"

#include "store/file_entry.h"
#include "store/number.h"

namespace qfx {

void SetDefaultOptions(RunOptions& options) {
  options.user_number_override = -1;
  options.user_name_override.clear();
  options.mark_free = false;
  options.announce = false;
  options.use_file_id = true;
  options.mark_hatched = false;
  options.quiet = false;
  options.show_unvalidated = false;
  options.unvalidated_only = false;
  options.mark_unvalidated = false;
  options.show_flags = false;
  options.points_override = -1;
}

namespace {

// Cuts the value to the room a file entry has for the name before turning underscores into blanks,
// so a name with a space fits in one argument: /nXX_YY gives "XX YY".
std::string UploaderName(std::string_view value) {
  std::string name(value.substr(0, FileEntry::kUploaderNameRoom));
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

int16_t PointsValue(std::string_view value) {
  // Keeps the low 16 bits as a signed number, then lifts negatives to 0: a converted 40000 becomes
  // -25536 and so 0, while 65537 wraps to 1. The result is thus never -1, the default of
  // points_override.
  auto points = static_cast<int16_t>(static_cast<uint16_t>(ConvertNumber(value) & 0xFFFF));
  return points < 0 ? 0 : points;
}

}  // namespace

void ScanOptions(const std::vector<std::string>& args, RunOptions& options) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view argument = args[i];
    std::string_view name = argument.substr(0, 2);
    // The length test matters for one-character arguments, where substr(2) would throw.
    std::string_view value = argument.size() > 2 ? argument.substr(2) : std::string_view();
    if (name == "/#") {
      int32_t number = ConvertNumber(value);
      // Any negative number collapses to the default -1, so a later negative /# cancels an earlier
      // override.
      options.user_number_override = number < 0 ? -1 : number;
    } else if (name == "/a") {
      options.announce = true;
    } else if (name == "/d") {
      options.use_file_id = false;
    } else if (name == "/f") {
      options.show_flags = true;
    } else if (name == "/F") {
      options.mark_free = true;
    } else if (name == "/H") {
      options.mark_hatched = true;
    } else if (name == "/n") {
      options.user_name_override = UploaderName(value);
    } else if (name == "/p") {
      options.points_override = PointsValue(value);
    } else if (name == "/q") {
      options.quiet = true;
    } else if (name == "/u") {
      options.show_unvalidated = true;
    } else if (name == "/U") {
      options.mark_unvalidated = true;
    } else if (name == "/v") {
      options.unvalidated_only = true;
    }
  }
}

}  // namespace qfx
