#ifndef QFX_TESTS_SUPPORT_TIC_BUILDER_H_
#define QFX_TESTS_SUPPORT_TIC_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qfx {
namespace tic {

// The fields of a TIC for a test to set, one call a keyword
// (tic::Fields().File("X.ZIP").Crc(1)); the text is written from them in the
// order a tosser writes them.
struct Fields {
  std::string area = "GAMES_ECHO";
  std::string file;
  std::string desc;
  std::vector<std::string> ldesc;
  std::vector<std::string> replaces;
  std::optional<uint32_t> crc;  // the file's CRC-32 unless set
  bool omit_crc = false;
  std::optional<int64_t> size;  // the file's size unless set
  bool omit_size = false;
  std::string from = "2:280/464";
  std::string pw;
  std::vector<std::string> extra;  // further lines, as written
  std::string line_end = "\r\n";
  bool lower_case_keywords = false;

  Fields& Area(std::string v) { return Set(area, std::move(v)); }
  Fields& File(std::string v) { return Set(file, std::move(v)); }
  Fields& Desc(std::string v) { return Set(desc, std::move(v)); }
  Fields& Ldesc(std::vector<std::string> v) { return Set(ldesc, std::move(v)); }
  Fields& Replaces(std::vector<std::string> v) { return Set(replaces, std::move(v)); }
  Fields& Crc(uint32_t v) { return Set(crc, std::optional<uint32_t>(v)); }
  Fields& NoCrc() { return Set(omit_crc, true); }
  Fields& Size(int64_t v) { return Set(size, std::optional<int64_t>(v)); }
  Fields& NoSize() { return Set(omit_size, true); }
  Fields& From(std::string v) { return Set(from, std::move(v)); }
  Fields& Pw(std::string v) { return Set(pw, std::move(v)); }
  Fields& Extra(std::vector<std::string> v) { return Set(extra, std::move(v)); }
  Fields& LineFeedsOnly() { return Set(line_end, std::string("\n")); }
  Fields& LowerCaseKeywords() { return Set(lower_case_keywords, true); }

 private:
  template <typename T>
  Fields& Set(T& field, T value) {
    field = std::move(value);
    return *this;
  }
};

// The TIC's text for a file of these bytes.
std::string Text(const Fields& fields, const std::string& file_bytes);

// Writes `name` (a TIC) into `inbound` and, unless `file_bytes` is nullopt,
// the file beside it. Every TIC a test drops is stamped with one moment, so
// they are tossed in the order of their names.
void Drop(const std::string& inbound, const std::string& name, const Fields& fields,
          const std::optional<std::string>& file_bytes);

// Sets a file's modification time `hours` before the clock time `now`.
void SetAge(const std::string& path, int64_t now, double hours);

// The sample board (see board_builder.h) with an empty inbound IN/ and a
// QFX-TIC.CFG of these lines, each ended by CR LF.
void WriteTossBoard(const std::string& dir, const std::vector<std::string>& config);

// `count` ZIPs with a FILE_ID.DIZ each, and their TICs for `tag`, into
// `inbound`: <letter>00000.ZIP with <letter>00000.TIC and so on. Returns the
// files' names.
std::vector<std::string> DropZips(const std::string& inbound, const std::string& tag, char letter,
                                  int count);

}  // namespace tic
}  // namespace qfx

#endif
