// ReadVerboseLines over a VERBOSE.DAT of arbitrary bytes at an arbitrary
// offset and length, against a reference that splits the text at its
// carriage returns.
//
// Input: one mode byte, the offset (4 bytes), the length (2 bytes), the
// store's bytes. Mode bit 0 takes the offset as it stands (else within the
// store or -1), bit 1 the length as it stands (else within the store),
// bit 2 repeats the store's bytes to past the readers' 49,152-byte buffer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "store/coding.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"

namespace {

constexpr size_t kHeader = 7;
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
std::optional<std::vector<std::string>> ReferenceLines(const std::string& store, int32_t offset, uint16_t length) {
  std::vector<std::string> lines;
  if (offset == -1) return lines;
  if (offset < 0 || static_cast<uint64_t>(offset) + length > store.size()) return std::nullopt;
  size_t taken = length < qfx::VerboseStore::kMaxReadLength ? length : qfx::VerboseStore::kMaxReadLength;
  if (taken == 0) return lines;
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
  if (size < kHeader) return 0;
  static Fixture* fixture = new Fixture;

  uint8_t mode = data[0];
  int32_t offset = qfx::DecodeSigned32(data + 1);
  uint16_t length = qfx::DecodeFixed16(data + 5);
  std::string store(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  if ((mode & 4) && !store.empty()) {
    while (store.size() < kLongStore) store.append(store, 0, kLongStore - store.size());
  }
  if (!(mode & 1)) {
    uint32_t room = static_cast<uint32_t>(store.size()) + 1;  // -1 and every offset in the store
    offset = static_cast<int32_t>(static_cast<uint32_t>(offset) % room) - 1;
  }
  if (!(mode & 2) && offset >= 0 && static_cast<size_t>(offset) <= store.size()) {
    size_t left = store.size() - static_cast<size_t>(offset);
    length = static_cast<uint16_t>(length % (left + 1 < 65536 ? left + 1 : 65536));
  }
  qfx_fuzz::WriteBytes(fixture->store_path, store);

  std::vector<std::string> lines;
  bool failed = false;
  try {
    fixture->verbose->ReadVerboseLines(offset, length, [&lines](std::string_view line) {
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
  // A failed read delivers nothing: the store is read before any line.
  if (failed) FUZZ_CHECK(lines.empty());
  return 0;
}
