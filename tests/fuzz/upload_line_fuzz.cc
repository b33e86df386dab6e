// FILES.BBS lines: the limits of name and description, and both against
// the fixed columns of the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/import.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  qfx::UploadLine upload = qfx::SplitUploadLine(line);

  // These bounds are checked apart from the exact comparison below, so a failure shows which limit
  // was broken.
  FUZZ_CHECK(upload.name.size() <= 12);
  FUZZ_CHECK(upload.description.size() <= 60);
  for (char c : upload.name) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  FUZZ_CHECK(upload.name.find(' ') == std::string::npos);

  // The name ends at the first blank and is cut at 12 bytes: "doom.zip text" gives DOOM.ZIP. With
  // no blank in the line the expected name stays empty.
  size_t space = line.find(' ');
  std::string expected_name;
  if (space != std::string_view::npos) {
    for (char c : line.substr(0, space < 12 ? space : 12)) {
      expected_name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
  }
  FUZZ_CHECK(upload.name == expected_name);
  // The description goes by column, from byte 14, wherever the blank was. The size test keeps
  // substr from throwing on lines shorter than 14.
  std::string expected_description =
      line.size() > 14 ? std::string(line.substr(14, 60)) : std::string();
  FUZZ_CHECK(upload.description == expected_description);
  return 0;
}
