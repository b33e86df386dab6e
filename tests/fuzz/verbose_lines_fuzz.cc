// ReadVerboseLines over a VERBOSE.DAT of arbitrary bytes: several reads of
// one pass at arbitrary offsets and lengths, with texts appended between
// them, each against a reference that splits the text at its carriage
// returns.
//
// Input: a mode byte, a count byte, 1 to 4 reads of an offset (4 bytes) and
// a length (2 bytes), then the store's bytes. Mode bit 0 takes offsets as
// they stand (else within the store or -1), bit 1 lengths as they stand
// (else within the store), bit 2 repeats the store's bytes to past the
// readers' 49,152-byte buffer, bit 3 appends a text after every read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "platform/coding.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"

namespace {

constexpr size_t kReadSize = 6;
constexpr size_t kLongStore = 70000;

struct Fixture {
  qfx::RealDisk disk{[](char) { return std::optional<std::string>(); }};
  qfx::HostSettings settings;
  std::string store_path;
  std::optional<qfx::VerboseStore> verbose;

  Fixture() {
    settings.data_path = qfx_fuzz::ScratchDir();
    store_path = settings.data_path + "VERBOSE.DAT";
    verbose.emplace(disk, settings);
  }
};

// nullopt: the read must end the run with 100.
std::optional<std::vector<std::string>> ReferenceLines(const std::string& store, int32_t offset,
                                                       uint16_t length) {
  std::vector<std::string> lines;
  if (offset == -1) return lines;
  // An empty text reads nothing, wherever it would lie, before the start too.
  if (length == 0) return lines;
  if (offset < 0) return std::nullopt;
  if (static_cast<uint64_t>(offset) + length > store.size()) return std::nullopt;
  size_t taken =
      length < qfx::VerboseStore::kMaxReadLength ? length : qfx::VerboseStore::kMaxReadLength;
  // The text's last byte is never looked at.
  std::string_view text(store.data() + offset, taken - 1);
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) break;
    pieces.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  std::string_view last = text.substr(start);
  for (std::string_view piece : pieces) lines.emplace_back(piece.substr(0, 255));
  if (!last.empty()) lines.emplace_back(last.substr(0, 255));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static Fixture* fixture = new Fixture;
  uint8_t mode = data[0];
  size_t reads = (data[1] & 3u) + 1;
  size_t header = 2 + reads * kReadSize;
  if (size < header) return 0;

  std::string store(reinterpret_cast<const char*>(data) + header, size - header);
  if ((mode & 4) && !store.empty()) {
    while (store.size() < kLongStore) store.append(store, 0, kLongStore - store.size());
  }
  qfx_fuzz::WriteBytes(fixture->store_path, store);
  qfx::VerboseStore& verbose = *fixture->verbose;

  for (size_t r = 0; r < reads; ++r) {
    const uint8_t* place = data + 2 + r * kReadSize;
    int32_t offset = qfx::DecodeSigned32(place);
    uint16_t length = qfx::DecodeFixed16(place + 4);
    if (!(mode & 1)) {
      uint32_t room = static_cast<uint32_t>(store.size()) + 1;  // -1 and every offset in the store
      offset = static_cast<int32_t>(static_cast<uint32_t>(offset) % room) - 1;
    }
    if (!(mode & 2) && offset >= 0 && static_cast<size_t>(offset) <= store.size()) {
      size_t left = store.size() - static_cast<size_t>(offset);
      length = static_cast<uint16_t>(length % (left + 1 < 65536 ? left + 1 : 65536));
    }

    std::vector<std::string> lines;
    bool failed = false;
    try {
      verbose.ReadVerboseLines(offset, length, [&lines](std::string_view line) {
        FUZZ_CHECK(line.size() <= 255);
        FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        lines.emplace_back(line);
      });
    } catch (const qfx::RunError& error) {
      FUZZ_CHECK(error.code() == 100);
      failed = true;
    }
    std::optional<std::vector<std::string>> expected = ReferenceLines(store, offset, length);
    FUZZ_CHECK(failed == !expected.has_value());
    if (expected) FUZZ_CHECK(lines == *expected);
    if (expected) {
      // The same text as bytes, split by the callers' own splitter.
      std::vector<std::string> split;
      qfx::ForEachVerboseLine(verbose.ReadVerboseText(offset, length),
                              [&split](std::string_view line) { split.emplace_back(line); });
      FUZZ_CHECK(split == *expected);
    }
    // A failed read delivers nothing: the text is read before any line.
    if (failed) FUZZ_CHECK(lines.empty());
    if (failed) break;  // the run would end here

    if (mode & 8) {
      // A description extracted during the pass lands after what was read.
      qfx::VerboseText text;
      text.bytes = store.substr(store.size() / 2, 40) + '\r';
      text.length = static_cast<uint16_t>(text.bytes.size());
      qfx::VerbosePlace at = verbose.AppendVerboseText(text);
      FUZZ_CHECK(at.offset == static_cast<int32_t>(store.size()));
      store += text.bytes;
    }
  }
  // The pass ends; the next input is another store.
  verbose.EndReading();
  return 0;
}
