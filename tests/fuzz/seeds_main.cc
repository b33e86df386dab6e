// Writes the seeds that are records, stores or archives, built with the
// encoders: qfx_fuzz_seeds TARGET DIR. Text seeds are files in corpus/.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "store/coding.h"
#include "store/day_number.h"
#include "store/dos_text.h"
#include "store/file_entry.h"
#include "store/verbose_store.h"

namespace {

using qfx::FileEntry;

void Save(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "qfx_fuzz_seeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
}

// The stored form of a FILE_ID.DIZ text, as the add command appends it.
std::string StoredText(std::string_view diz, uint16_t* length) {
  qfx::DosTextReader reader(diz);
  qfx::VerboseText text = qfx::ComposeVerboseText(reader);
  *length = text.length;
  return text.bytes;
}

FileEntry Entry(const std::string& name, int32_t size, const std::string& description) {
  FileEntry entry;
  entry.name = name;
  entry.description = description;
  entry.size = size;
  entry.points = size / 1024;
  entry.flags.Add(qfx::Flag::kValidated);
  entry.flags.Add(qfx::Flag::kHatched);
  entry.added_day = qfx::DayFromDate(3, 22, 1994);
  entry.end_day = qfx::DayFromDate(12, 31, 1999);
  entry.file_day = qfx::DayFromDate(2, 29, 1992);
  entry.uploader_number = 1;
  entry.uploader_name = "Sysop";
  return entry;
}

std::string Record(const FileEntry& entry) {
  std::string bytes(FileEntry::kSize, '\0');
  qfx::EncodeFileEntry(entry, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

void FileEntrySeeds(const std::string& dir) {
  uint16_t length = 0;
  std::string store = StoredText("A fine game\r\n\r\nFor two players\r\n", &length);

  FileEntry with_text = Entry("GAME.ZIP", 123456, "A game of skill");
  with_text.verbose_offset = 0;
  with_text.verbose_length = length;
  Save(dir, "with-text", Record(with_text) + '\0' + store);

  FileEntry hidden = Entry("NEW.ARJ", 999, "Not yet checked");
  hidden.flags = qfx::FlagSet(0x3E);
  Save(dir, "unvalidated-shown", Record(hidden) + '\3');

  FileEntry past = Entry("LOST.LZH", 2048, "");
  past.verbose_offset = 40;
  past.verbose_length = 10;
  Save(dir, "text-past-store", Record(past) + '\0' + store);

  // Length bytes above their rooms, and dates far from any calendar.
  std::string odd = Record(Entry("X", -1, "Y"));
  odd[0] = static_cast<char>(200);
  odd[14] = static_cast<char>(255);
  odd[103] = static_cast<char>(99);
  qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(odd.data()) + 91, INT32_MIN);
  qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(odd.data()) + 95, INT32_MAX);
  Save(dir, "odd-fields", odd + '\2');
}

std::string VerboseSeed(uint8_t mode, int32_t offset, uint16_t length, const std::string& store) {
  std::string bytes(7, '\0');
  bytes[0] = static_cast<char>(mode);
  qfx::EncodeSigned32(reinterpret_cast<uint8_t*>(bytes.data()) + 1, offset);
  qfx::EncodeFixed16(reinterpret_cast<uint8_t*>(bytes.data()) + 5, length);
  return bytes + store;
}

void VerboseLinesSeeds(const std::string& dir) {
  uint16_t first = 0;
  uint16_t second = 0;
  std::string store = StoredText("AB\r\nCD\r\n", &first);
  std::string more = StoredText("One\r\n\r\nThree, after an empty line\r\n\r\n", &second);
  std::string both = store + more;
  Save(dir, "first-text", VerboseSeed(3, 0, first, both));
  Save(dir, "second-text", VerboseSeed(3, static_cast<int32_t>(store.size()), second, both));
  Save(dir, "none", VerboseSeed(3, -1, 0, both));
  Save(dir, "past-end", VerboseSeed(3, 2, 60, both));
  Save(dir, "long-line", VerboseSeed(3, 0, 400, std::string(399, 'L') + '\r'));
  Save(dir, "past-buffer", VerboseSeed(6, 0, 65535, both));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qfx_fuzz_seeds TARGET DIR\n");
    return 2;
  }
  std::string target = argv[1];
  std::string dir = argv[2];
  if (target == "file_entry_fuzz") FileEntrySeeds(dir);
  if (target == "verbose_lines_fuzz") VerboseLinesSeeds(dir);
  return 0;
}
