// A directory record of 150 arbitrary bytes: decoding and encoding, then the
// entry display and the announcement entry over a VERBOSE.DAT made from the
// rest of the input, on the real disk in a scratch directory.
//
// Input: 150 record bytes, one byte of display switches, the store's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "platform/console.h"
#include "platform/real_disk.h"
#include "platform/run_error.h"
#include "present/announcement.h"
#include "present/entry_display.h"
#include "store/file_entry.h"
#include "store/host_settings.h"
#include "store/verbose_store.h"
#include "support/entry_values.h"
#include "support/string_sink.h"

namespace {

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

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

bool SameFields(const qfx::FileEntry& a, const qfx::FileEntry& b) {
  return a.name == b.name && a.flags == b.flags && a.description == b.description &&
         a.size == b.size && a.verbose_offset == b.verbose_offset && a.points == b.points &&
         a.downloads == b.downloads && a.end_day == b.end_day && a.added_day == b.added_day &&
         a.uploader_number == b.uploader_number && a.uploader_name == b.uploader_name &&
         a.file_day == b.file_day && a.verbose_length == b.verbose_length &&
         a.reserved == b.reserved;
}

// Whether reading the entry's long description must end the run with 100.
bool TextOutsideStore(const qfx::FileEntry& entry, size_t store_size) {
  if (entry.verbose_offset == -1) return false;
  // An empty text reads nothing, wherever it would lie, before the start too.
  if (entry.verbose_length == 0) return false;
  if (entry.verbose_offset < 0) return true;
  return static_cast<uint64_t>(entry.verbose_offset) + entry.verbose_length > store_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < qfx::FileEntry::kSize) return 0;
  Fixture& fixture = TheFixture();
  uint8_t switch_bits = size > qfx::FileEntry::kSize ? data[qfx::FileEntry::kSize] : 0;
  std::string_view store;
  if (size > qfx::FileEntry::kSize + 1) {
    store = std::string_view(reinterpret_cast<const char*>(data) + qfx::FileEntry::kSize + 1,
                             size - qfx::FileEntry::kSize - 1);
  }

  qfx::FileEntry entry = qfx::DecodeFileEntry(data);
  FUZZ_CHECK(entry.name.size() <= qfx::FileEntry::kNameRoom);
  FUZZ_CHECK(entry.description.size() <= qfx::FileEntry::kDescriptionRoom);
  FUZZ_CHECK(entry.uploader_name.size() <= qfx::FileEntry::kUploaderNameRoom);

  // An unchanged entry encodes to the very bytes it came from.
  uint8_t again[qfx::FileEntry::kSize];
  qfx::EncodeFileEntry(entry, again);
  FUZZ_CHECK(std::memcmp(again, data, sizeof again) == 0);

  // Decoding over an entry that held another record leaves nothing of it.
  static qfx::FileEntry* reused = new qfx::FileEntry;
  qfx::DecodeFileEntry(data, reused);
  FUZZ_CHECK(SameFields(*reused, entry));
  FUZZ_CHECK(reused->image == entry.image);

  // Its fields survive a record built from nothing.
  qfx::FileEntry fresh = entry;
  fresh.image.fill(0);
  uint8_t built[qfx::FileEntry::kSize];
  qfx::EncodeFileEntry(fresh, built);
  FUZZ_CHECK(SameFields(qfx::DecodeFileEntry(built), entry));

  qfx_fuzz::WriteBytes(fixture.store_path, store);
  bool outside = TextOutsideStore(entry, store.size());
  bool validated = entry.flags.Has(qfx::Flag::kValidated);

  qfx::DisplaySwitches switches;
  switches.show_unvalidated = switch_bits & 1;
  switches.show_flags = switch_bits & 2;
  qfx::StringSink sink;
  bool failed = false;
  {
    qfx::Console console(sink);
    try {
      qfx::ShowEntry(entry, switches, *fixture.verbose, console);
    } catch (const qfx::RunError& error) {
      FUZZ_CHECK(error.code() == 100);
      failed = true;
    }
    console.Flush();
  }
  bool shown = validated || switches.show_unvalidated;
  FUZZ_CHECK(failed == (shown && outside));
  if (shown) {
    FUZZ_CHECK(sink.text.compare(0, 2 + entry.name.size(), "\r\n" + entry.name) == 0);
  } else {
    FUZZ_CHECK(sink.text.empty());
  }

  qfx::Announcement announcement(fixture.disk, *fixture.verbose);
  announcement.StartAnnouncement();
  failed = false;
  try {
    announcement.AnnounceEntry(entry);
  } catch (const qfx::RunError& error) {
    FUZZ_CHECK(error.code() == 100);
    failed = true;
  }
  FUZZ_CHECK(failed == (validated && outside));
  FUZZ_CHECK(announcement.announcement_written() == validated);
  // The pass ends; the next input is another store.
  fixture.verbose->EndReading();
  return 0;
}
