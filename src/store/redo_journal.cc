#include "store/redo_journal.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ascii.h"
#include "platform/coding.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/run_error.h"
#include "store/file_entry.h"

namespace qfx {

namespace {

// The journal's layout. A header, the changes, and an end that counts them
// and holds the SHA-256 of every byte before its digest, with the state
// and the progress taken as zeros: they are set later, in place.
constexpr uint8_t kMagic[8] = {'Q', 'F', 'X', 'R', 'E', 'D', 'O', 0x1A};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kStateAt = 9;
constexpr uint8_t kOpen = 0;
constexpr uint8_t kWhole = 1;  // written whole and synced
// How many parts are made for good, a length set among them: once a file
// is cut, another program may append to it until it has the length it had
// before, and a second cut would take that away.
constexpr size_t kProgressAt = 10;
constexpr size_t kProgressSize = 4;
constexpr size_t kDigestSize = 32;
constexpr size_t kEndSize = 1 + 4 + 8 + kDigestSize;

// A change's first byte; room is left for kinds to come.
enum Op : uint8_t {
  kEnd = 0,
  kSelect = 1,      // kind byte, name length byte, name
  kWrite = 2,       // offset (8), length (8), the bytes
  kRecordText = 3,  // RecordTextChange
  kSetLength = 4,   // length (8), the length it must still have (8)
  kMoveFile = 5,    // four names, each a length byte and its bytes
};
constexpr size_t kWriteHead = 1 + 8 + 8;
constexpr size_t kSetLengthSize = 1 + 8 + 8;
// More parts than any command makes; a bound on what a forged journal costs.
constexpr size_t kMostParts = 1 << 16;
constexpr size_t kBuffer = 256 << 10;

void EncodeFixed64(uint8_t* dst, uint64_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
  EncodeFixed32(dst + 4, static_cast<uint32_t>(value >> 32));
}
uint64_t DecodeFixed64(const uint8_t* src) {
  return DecodeFixed32(src) | static_cast<uint64_t>(DecodeFixed32(src + 4)) << 32;
}

void EncodeChange(const RecordTextChange& change, uint8_t* out) {
  out[0] = kRecordText;
  EncodeSigned32(out + 1, change.record);
  std::memcpy(out + 5, change.name, RecordTextChange::kNameField);
  uint8_t* at = out + 5 + RecordTextChange::kNameField;
  EncodeSigned32(at, change.old_offset);
  EncodeFixed16(at + 4, change.old_length);
  EncodeSigned32(at + 6, change.new_offset);
  EncodeFixed16(at + 10, change.new_length);
}

}  // namespace

RecordTextChange RecordTextChange::Decode(const uint8_t* in) {
  RecordTextChange change;
  change.record = DecodeSigned32(in + 1);
  std::memcpy(change.name, in + 5, RecordTextChange::kNameField);
  const uint8_t* at = in + 5 + RecordTextChange::kNameField;
  change.old_offset = DecodeSigned32(at);
  change.old_length = DecodeFixed16(at + 4);
  change.new_offset = DecodeSigned32(at + 6);
  change.new_length = DecodeFixed16(at + 10);
  return change;
}

std::string JournalPath(const HostSettings& settings) {
  return JoinDosPath(settings.data_path, "QFX-REDO.JNL");
}

std::string JournalFilePath(const HostSettings& settings, const JournalFile& file) {
  if (file.kind == JournalFile::kVerboseStore)
    return JoinDosPath(settings.data_path, "VERBOSE.DAT");
  return JoinDosPath(settings.dir_path, file.name);
}

bool IsJournalDirName(std::string_view name) {
  constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  if (name.size() < 5 || name.size() > 12) return false;
  if (UpperCaseAscii(name.substr(name.size() - 4)) != ".DIR") return false;
  for (char c : name.substr(0, name.size() - 4)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || kRefused.find(c) != std::string_view::npos) return false;
  }
  return true;
}

RecordTextChange::Outcome RecordTextChange::ApplyTo(uint8_t* record_bytes) const {
  size_t length = name[0] < FileEntry::kNameRoom ? name[0] : FileEntry::kNameRoom;
  if (record_bytes[0] != name[0] || std::memcmp(record_bytes + 1, name + 1, length) != 0)
    return Outcome::kLeft;
  // The record as expected and as it is to be. A write that a kill or a
  // power cut tore may have left any byte of the place as either: that is
  // still this change, half made.
  uint8_t before[FileEntry::kSize];
  uint8_t after[FileEntry::kSize];
  std::memcpy(before, record_bytes, sizeof before);
  SetRecordVerbose(before, old_offset, old_length);
  std::memcpy(after, record_bytes, sizeof after);
  SetRecordVerbose(after, new_offset, new_length);
  if (std::memcmp(record_bytes, after, sizeof after) == 0) return Outcome::kAlreadySet;
  for (size_t i = 0; i < FileEntry::kSize; ++i) {
    if (record_bytes[i] != before[i] && record_bytes[i] != after[i]) return Outcome::kLeft;
  }
  std::memcpy(record_bytes, after, sizeof after);
  return Outcome::kSet;
}

// Builds a plan from changes one after another, refusing what a journal may
// not hold: the writer and the reader share it, so a journal this qfx
// writes is one it reads back.
class JournalPlanner {
 public:
  explicit JournalPlanner(JournalPlan& plan) : plan_(plan) {}

  // Each returns why the change is refused, or "".
  std::string Select(const JournalFile& file) {
    if (file.kind == JournalFile::kVerboseStore) {
      if (!file.name.empty()) return "the store named with a name";
    } else if (file.kind == JournalFile::kDirFile) {
      if (!IsJournalDirName(file.name)) return "a directory file named other than by a plain name";
    } else {
      return "a file of a kind this qfx does not know";
    }
    auto it = std::find(plan_.files.begin(), plan_.files.end(), file);
    selected_ = static_cast<size_t>(it - plan_.files.begin());
    if (it == plan_.files.end()) plan_.files.push_back(file);
    return "";
  }

  std::string Write(int64_t offset, int64_t length, int64_t source) {
    if (std::string refusal = Selected(); !refusal.empty()) return refusal;
    if (offset < 0 || length <= 0 || length > kJournalMostBytes - offset)
      return "a write outside the bytes a board file may hold";
    return Add(JournalPart{JournalPart::Kind::kWrite, selected_, offset, length, source, 0, 0});
  }

  std::string RecordText(const RecordTextChange& change, int64_t source) {
    if (std::string refusal = Selected(); !refusal.empty()) return refusal;
    if (plan_.files[selected_].kind != JournalFile::kDirFile)
      return "a record changed in a file that holds none";
    constexpr int64_t kMostRecords = kJournalMostBytes / static_cast<int64_t>(FileEntry::kSize);
    if (change.record < 0 || change.record >= kMostRecords)
      return "a record past the most a directory file may hold";
    if (change.name[0] > FileEntry::kNameRoom) return "a record name longer than its field";
    bool none = change.new_offset == -1 && change.new_length == 0;
    bool inside = change.new_offset >= 0 &&
                  change.new_offset + static_cast<int64_t>(change.new_length) <= kJournalMostBytes;
    if (!none && !inside) return "a text place outside what an offset can address";
    if (change.old_offset == change.new_offset && change.old_length == change.new_length)
      return "a record change that changes nothing";
    if (!plan_.parts.empty()) {
      JournalPart& last = plan_.parts.back();
      if (last.kind == JournalPart::Kind::kRecordTexts && last.file == selected_ &&
          change.record > last.last_record) {
        ++last.length;
        last.last_record = change.record;
        return "";
      }
    }
    return Add(JournalPart{JournalPart::Kind::kRecordTexts, selected_, 0, 1, source, change.record,
                           change.record});
  }

  std::string SetLength(int64_t length, int64_t expected) {
    if (std::string refusal = Selected(); !refusal.empty()) return refusal;
    if (length < 0 || length > expected || expected > kJournalMostBytes)
      return "a length outside the bytes a board file may hold";
    return Add(JournalPart{JournalPart::Kind::kSetLength, selected_, length, expected, 0, 0, 0});
  }

  std::string MoveFile(const AreaFileMove& move, int64_t source) {
    if (std::string refusal = RefusedAreaFileMove(move); !refusal.empty()) return refusal;
    if (plan_.parts.empty())
      return Add(JournalPart{JournalPart::Kind::kMoveFiles, SIZE_MAX, 0, 1, source, 0, 0});
    if (plan_.parts.back().kind != JournalPart::Kind::kMoveFiles)
      return "a file move after a change of a file";
    ++plan_.parts.back().length;
    return "";
  }

 private:
  std::string Selected() const {
    return selected_ < plan_.files.size() ? "" : "a change before any file is named";
  }
  std::string Add(const JournalPart& part) {
    if (plan_.parts.size() >= kMostParts) return "more parts than any qfx run writes";
    plan_.parts.push_back(part);
    return "";
  }

  JournalPlan& plan_;
  size_t selected_ = SIZE_MAX;
};

namespace {

// A change this qfx was about to write but would refuse to read: a fault
// of the caller, never to reach the disk.
void Check(const std::string& refusal, const std::string& path) {
  if (!refusal.empty())
    FailBecause(kGeneralFailure, "journal", path, "a journal change refused: " + refusal);
}

}  // namespace

JournalWriter::JournalWriter(DiskInterface& disk, const HostSettings& settings)
    : disk_(disk),
      journal_(disk, JournalPath(settings), OpenMode::kCreate),
      planner_(std::make_unique<JournalPlanner>(plan_)) {
  buffer_.reserve(kBuffer);
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  header[8] = kVersion;
  header[kStateAt] = kOpen;
  Put(header, sizeof header);
}

JournalWriter::~JournalWriter() {
  if (committed_) return;
  // Never marked whole, so no change was made from it: it goes, as far as
  // it can on the way out of a failure.
  try {
    journal_.Close();
  } catch (const RunError&) {
  }
  try {
    disk_.Remove(journal_.path());
  } catch (const RunError&) {
  }
}

void JournalWriter::Put(const void* data, size_t n) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  hash_.Update(in, n);
  while (n > 0) {
    size_t take = std::min(n, kBuffer - buffer_.size());
    buffer_.insert(buffer_.end(), in, in + take);
    in += take;
    n -= take;
    if (buffer_.size() == kBuffer) Flush();
  }
}

void JournalWriter::Flush() {
  if (buffer_.empty()) return;
  journal_.Write(written_, buffer_.data(), buffer_.size());
  written_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

void JournalWriter::Select(const JournalFile& file) {
  Check(planner_->Select(file), path());
  uint8_t head[2] = {kSelect, file.kind};
  Put(head, sizeof head);
  uint8_t length = static_cast<uint8_t>(file.name.size());
  Put(&length, 1);
  Put(file.name.data(), file.name.size());
  ++changes_;
}

void JournalWriter::BeginWrite(int64_t offset, int64_t length) {
  if (write_left_ != 0) Check("a write begun before the last one ended", path());
  int64_t source = written_ + static_cast<int64_t>(buffer_.size()) + kWriteHead;
  Check(planner_->Write(offset, length, source), path());
  uint8_t head[kWriteHead];
  head[0] = kWrite;
  EncodeFixed64(head + 1, static_cast<uint64_t>(offset));
  EncodeFixed64(head + 9, static_cast<uint64_t>(length));
  Put(head, sizeof head);
  write_left_ = length;
  ++changes_;
}

void JournalWriter::Append(const void* data, size_t n) {
  if (static_cast<int64_t>(n) > write_left_) Check("more bytes than the write holds", path());
  write_left_ -= static_cast<int64_t>(n);
  Put(data, n);
}

void JournalWriter::SetRecordText(const RecordTextChange& change) {
  int64_t source = written_ + static_cast<int64_t>(buffer_.size());
  Check(planner_->RecordText(change, source), path());
  uint8_t bytes[RecordTextChange::kEncodedSize];
  EncodeChange(change, bytes);
  Put(bytes, sizeof bytes);
  ++changes_;
}

void JournalWriter::SetLengthIfStill(int64_t length, int64_t expected) {
  Check(planner_->SetLength(length, expected), path());
  uint8_t bytes[kSetLengthSize];
  bytes[0] = kSetLength;
  EncodeFixed64(bytes + 1, static_cast<uint64_t>(length));
  EncodeFixed64(bytes + 9, static_cast<uint64_t>(expected));
  Put(bytes, sizeof bytes);
  ++changes_;
}

void JournalWriter::MoveFile(const AreaFileMove& move) {
  Check(planner_->MoveFile(move, written_ + static_cast<int64_t>(buffer_.size())), path());
  uint8_t op = kMoveFile;
  Put(&op, 1);
  for (const std::string* name : {&move.from_area, &move.from_name, &move.to_area, &move.to_name}) {
    auto length = static_cast<uint8_t>(name->size());
    Put(&length, 1);
    Put(name->data(), name->size());
  }
  ++changes_;
}

const JournalPlan& JournalWriter::Commit() {
  if (write_left_ != 0) Check("a write that ended short", path());
  int64_t body =
      written_ + static_cast<int64_t>(buffer_.size()) - static_cast<int64_t>(kHeaderSize);
  uint8_t end[1 + 4 + 8];
  end[0] = kEnd;
  EncodeFixed32(end + 1, changes_);
  EncodeFixed64(end + 5, static_cast<uint64_t>(body));
  Put(end, sizeof end);
  Sha256::Digest digest = hash_.Finish();
  buffer_.insert(buffer_.end(), digest.begin(), digest.end());
  Flush();
  journal_.Sync();
  // Only now is it whole on the disk: say so, and make that durable too.
  uint8_t whole = kWhole;
  journal_.Write(kStateAt, &whole, 1);
  journal_.Sync();
  int error = disk_.SyncDirectory(journal_.path());
  if (error != kDosOk) Fail(error, "sync", journal_.path());
  committed_ = true;
  return plan_;
}

namespace {

// Reads a journal front to back in large pieces, hashing what it reads.
class JournalInput {
 public:
  JournalInput(File& file, const std::string& path, int64_t end)
      : file_(file), path_(path), end_(end), buffer_(kBuffer) {}

  int64_t at() const { return at_; }
  // Copies the next n bytes; false at the end.
  bool Take(void* out, size_t n) {
    uint8_t* to = static_cast<uint8_t*>(out);
    while (n > 0) {
      if (!Fill()) return false;
      size_t take = std::min(n, have_ - used_);
      std::memcpy(to, buffer_.data() + used_, take);
      Consume(take);
      to += take;
      n -= take;
    }
    return true;
  }
  // Passes over the next n bytes, hashing them.
  bool Skip(int64_t n) {
    while (n > 0) {
      if (!Fill()) return false;
      size_t take = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(have_ - used_)));
      Consume(take);
      n -= static_cast<int64_t>(take);
    }
    return true;
  }
  Sha256::Digest Digest() { return hash_.Finish(); }

 private:
  bool Fill() {
    if (used_ < have_) return true;
    if (at_ >= end_) return false;
    size_t want = static_cast<size_t>(std::min<int64_t>(kBuffer, end_ - at_));
    size_t done = 0;
    int error = file_.Read(at_, buffer_.data(), want, &done);
    if (error != kDosOk) Fail(error, "read", path_);
    if (done != want) Fail(kReadFault, "read", path_);
    // The state and the progress are hashed as they were before they were set.
    for (size_t i = kStateAt; i < kProgressAt + kProgressSize; ++i) {
      if (at_ <= static_cast<int64_t>(i) &&
          at_ + static_cast<int64_t>(done) > static_cast<int64_t>(i))
        buffer_[i - static_cast<size_t>(at_)] = 0;
    }
    have_ = done;
    used_ = 0;
    return true;
  }
  void Consume(size_t n) {
    hash_.Update(buffer_.data() + used_, n);
    used_ += n;
    at_ += static_cast<int64_t>(n);
  }

  File& file_;
  const std::string& path_;
  int64_t end_;
  std::vector<uint8_t> buffer_;
  size_t have_ = 0;
  size_t used_ = 0;
  int64_t at_ = 0;
  Sha256 hash_;
};

JournalReading Refused(std::string why) {
  JournalReading reading;
  reading.state = JournalReading::State::kRefused;
  reading.refusal = std::move(why);
  return reading;
}

}  // namespace

JournalReading ReadJournal(File& journal, const std::string& path) {
  int64_t size = 0;
  int error = journal.Size(&size);
  if (error != kDosOk) Fail(error, "size", path);
  uint8_t header[kHeaderSize];
  size_t done = 0;
  if (size >= static_cast<int64_t>(kHeaderSize)) {
    error = journal.Read(0, header, sizeof header, &done);
    if (error != kDosOk) Fail(error, "read", path);
  }
  // Too short to have been begun, or begun but never marked whole: no
  // change was made from it.
  if (done != kHeaderSize || std::memcmp(header, kMagic, sizeof kMagic) != 0) return {};
  if (header[8] != kVersion)
    return Refused("it was written by another version of qfx (journal version " +
                   std::to_string(header[8]) + ")");
  if (header[kStateAt] != kWhole) return {};
  if (size < static_cast<int64_t>(kHeaderSize + kEndSize))
    return Refused("it is marked whole but too short to be");

  JournalReading reading;
  reading.state = JournalReading::State::kWhole;
  JournalPlanner planner(reading.plan);
  int64_t body_end = size - static_cast<int64_t>(kEndSize);
  JournalInput in(journal, path, size - static_cast<int64_t>(kDigestSize));
  in.Skip(kHeaderSize);
  uint32_t changes = 0;
  std::string refusal;
  while (refusal.empty() && in.at() < body_end) {
    int64_t start = in.at();
    uint8_t op = 0;
    in.Take(&op, 1);
    ++changes;
    if (op == kSelect) {
      uint8_t head[2];
      if (!in.Take(head, sizeof head) || in.at() + head[1] > body_end) break;
      JournalFile file;
      file.kind = static_cast<JournalFile::Kind>(head[0]);
      file.name.resize(head[1]);
      in.Take(file.name.data(), file.name.size());
      refusal = planner.Select(file);
    } else if (op == kWrite) {
      uint8_t head[kWriteHead - 1];
      if (in.at() + static_cast<int64_t>(sizeof head) > body_end || !in.Take(head, sizeof head))
        break;
      auto offset = static_cast<int64_t>(DecodeFixed64(head));
      auto length = static_cast<int64_t>(DecodeFixed64(head + 8));
      if (length < 0 || length > body_end - in.at()) {
        refusal = "a write of more bytes than the journal holds";
        break;
      }
      refusal = planner.Write(offset, length, in.at());
      if (refusal.empty()) in.Skip(length);
    } else if (op == kRecordText) {
      uint8_t bytes[RecordTextChange::kEncodedSize];
      bytes[0] = op;
      if (start + static_cast<int64_t>(sizeof bytes) > body_end ||
          !in.Take(bytes + 1, sizeof bytes - 1))
        break;
      refusal = planner.RecordText(RecordTextChange::Decode(bytes), start);
    } else if (op == kSetLength) {
      uint8_t bytes[kSetLengthSize - 1];
      if (start + static_cast<int64_t>(kSetLengthSize) > body_end || !in.Take(bytes, sizeof bytes))
        break;
      refusal = planner.SetLength(static_cast<int64_t>(DecodeFixed64(bytes)),
                                  static_cast<int64_t>(DecodeFixed64(bytes + 8)));
    } else if (op == kMoveFile) {
      AreaFileMove move;
      bool whole = true;
      for (std::string* name : {&move.from_area, &move.from_name, &move.to_area, &move.to_name}) {
        uint8_t length = 0;
        whole = whole && in.at() < body_end && in.Take(&length, 1) && in.at() + length <= body_end;
        if (!whole) break;
        name->resize(length);
        in.Take(name->data(), length);
      }
      refusal = whole ? planner.MoveFile(move, start) : "a file move that runs past its end";
    } else {
      refusal = "a change of kind " + std::to_string(op) + ", which this qfx does not know";
    }
  }
  if (!refusal.empty()) return Refused("it holds " + refusal);
  if (in.at() != body_end) return Refused("its last change runs past its end");
  uint32_t progress = DecodeFixed32(header + kProgressAt);
  if (progress > reading.plan.parts.size()) return Refused("it counts more parts made than it has");
  for (uint32_t i = 0; i < progress; ++i) reading.plan.parts[i].made = true;
  uint8_t end[1 + 4 + 8];
  uint8_t digest[kDigestSize];
  in.Take(end, sizeof end);
  Sha256::Digest computed = in.Digest();
  done = 0;
  error = journal.Read(size - static_cast<int64_t>(kDigestSize), digest, sizeof digest, &done);
  if (error != kDosOk || done != sizeof digest) Fail(kReadFault, "read", path);
  if (std::memcmp(digest, computed.data(), kDigestSize) != 0)
    return Refused("its SHA-256 does not match its content: it is damaged");
  if (end[0] != kEnd || DecodeFixed32(end + 1) != changes ||
      static_cast<int64_t>(DecodeFixed64(end + 5)) != body_end - static_cast<int64_t>(kHeaderSize))
    return Refused("its end does not count its changes");
  return reading;
}

namespace {

// The files of a replay: the store stays open once changed (a command
// comes back to it), a directory file only while its part is made, so no
// file is held open per area.
class ReplayFiles {
 public:
  ReplayFiles(DiskInterface& disk, const HostSettings& settings, const JournalPlan& plan)
      : disk_(disk), settings_(settings), plan_(plan) {}

  // The file of a part, opened and locked; nullptr when it is gone.
  CheckedFile* Open(size_t file) {
    if (current_ && current_file_ == file) return &*current_;
    if (plan_.files[file].kind == JournalFile::kVerboseStore) {
      if (!store_) store_ = OpenLocked(file);
      return store_ ? &*store_ : nullptr;
    }
    Let(current_);
    current_ = OpenLocked(file);
    current_file_ = file;
    return current_ ? &*current_ : nullptr;
  }
  // Syncs and closes what is still open.
  void Finish() {
    Let(current_);
    Let(store_);
  }

 private:
  std::optional<CheckedFile> OpenLocked(size_t file) {
    const JournalFile& named = plan_.files[file];
    std::optional<CheckedFile> opened;
    try {
      opened.emplace(disk_, JournalFilePath(settings_, named), OpenMode::kReadWrite);
    } catch (const RunError& error) {
      // A directory file that is gone has no record left to change. The
      // store is written unguarded: without it the replay cannot go on.
      if (error.code() == kFileNotFound && named.kind == JournalFile::kDirFile) return std::nullopt;
      throw;
    }
    opened->Lock(LockKind::kExclusive);
    return opened;
  }
  static void Let(std::optional<CheckedFile>& file) {
    if (!file) return;
    file->Sync();
    file->Close();
    file.reset();
  }

  DiskInterface& disk_;
  const HostSettings& settings_;
  const JournalPlan& plan_;
  std::optional<CheckedFile> store_;
  std::optional<CheckedFile> current_;
  size_t current_file_ = SIZE_MAX;
};

void ReadJournalBytes(File& journal, const std::string& path, int64_t at, void* out, size_t n) {
  size_t done = 0;
  int error = journal.Read(at, out, n, &done);
  if (error != kDosOk) Fail(error, "read", path);
  if (done != n) Fail(kReadFault, "read", path);
}

void ApplyWrite(CheckedFile& target, File& journal, const std::string& journal_path,
                const JournalPart& part, std::vector<uint8_t>& buffer) {
  for (int64_t done = 0; done < part.length;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(part.length - done, kBuffer));
    ReadJournalBytes(journal, journal_path, part.source + done, buffer.data(), n);
    target.Write(part.at + done, buffer.data(), n);
    done += static_cast<int64_t>(n);
  }
}

// The changes of a part, records read and written a block at a time: only
// the span from the first changed byte to the last of a block is written.
void ApplyRecordTexts(CheckedFile& target, File& journal, const std::string& journal_path,
                      const JournalPart& part, std::vector<uint8_t>& buffer,
                      JournalReplay& replay) {
  constexpr int32_t kBlock = 512;
  constexpr size_t kChangesAtOnce = 4096;
  std::vector<uint8_t> changes(kChangesAtOnce * RecordTextChange::kEncodedSize);
  size_t held = 0;
  size_t next = 0;
  int64_t taken = 0;
  auto peek = [&]() -> std::optional<RecordTextChange> {
    if (next == held) {
      if (taken == part.length) return std::nullopt;
      held = static_cast<size_t>(std::min<int64_t>(part.length - taken, kChangesAtOnce));
      ReadJournalBytes(journal, journal_path,
                       part.source + taken * static_cast<int64_t>(RecordTextChange::kEncodedSize),
                       changes.data(), held * RecordTextChange::kEncodedSize);
      taken += static_cast<int64_t>(held);
      next = 0;
    }
    return RecordTextChange::Decode(changes.data() + next * RecordTextChange::kEncodedSize);
  };
  while (std::optional<RecordTextChange> change = peek()) {
    int32_t first = change->record;
    int64_t at = static_cast<int64_t>(first) * FileEntry::kSize;
    size_t got = target.ReadSome(at, buffer.data(), kBlock * FileEntry::kSize);
    auto whole = static_cast<int32_t>(got / FileEntry::kSize);
    size_t low = SIZE_MAX;
    size_t high = 0;
    for (; change && change->record < first + kBlock; ++next, change = peek()) {
      if (change->record >= first + whole) {
        ++replay.records_left;  // the file no longer holds it
        continue;
      }
      uint8_t* record =
          buffer.data() + static_cast<size_t>(change->record - first) * FileEntry::kSize;
      uint8_t before[FileEntry::kSize];
      std::memcpy(before, record, sizeof before);
      switch (change->ApplyTo(record)) {
        case RecordTextChange::Outcome::kSet: {
          // Only the bytes that changed, and those between them.
          size_t from = 0;
          size_t to = FileEntry::kSize;
          while (before[from] == record[from]) ++from;
          while (before[to - 1] == record[to - 1]) --to;
          size_t at_record = static_cast<size_t>(record - buffer.data());
          low = std::min(low, at_record + from);
          high = std::max(high, at_record + to);
          ++replay.records_set;
          break;
        }
        case RecordTextChange::Outcome::kAlreadySet: ++replay.records_set; break;
        case RecordTextChange::Outcome::kLeft: ++replay.records_left; break;
      }
    }
    if (low < high) target.Write(at + static_cast<int64_t>(low), buffer.data() + low, high - low);
  }
}

}  // namespace

namespace {

// The move at `at` of the journal; returns where the next change begins.
int64_t ReadFileMove(File& journal, const std::string& path, int64_t at, AreaFileMove* move) {
  ++at;  // the kind byte
  for (std::string* name : {&move->from_area, &move->from_name, &move->to_area, &move->to_name}) {
    uint8_t length = 0;
    ReadJournalBytes(journal, path, at, &length, 1);
    name->resize(length);
    ReadJournalBytes(journal, path, at + 1, name->data(), length);
    at += 1 + length;
  }
  return at;
}

// Makes the moves of a part and syncs their directories; when one cannot be
// made, puts back those made before it, removes the journal and says why.
std::string MakeFileMoves(DiskInterface& disk, const HostSettings& settings, File& journal,
                          const std::string& journal_path, const JournalPart& part) {
  AreaFileMover mover(disk, settings);
  std::vector<int64_t> made;
  AreaFileMove move;
  int64_t at = part.source;
  for (int64_t i = 0; i < part.length; ++i) {
    int64_t next = ReadFileMove(journal, journal_path, at, &move);
    int error = mover.Make(move);
    if (error != kDosOk) {
      std::string why = move.from_area + " " + move.from_name + " cannot be moved to " +
                        move.to_area + " " + move.to_name + " (error " + std::to_string(error) +
                        "): a link, or a directory on another file system";
      for (auto back = made.rbegin(); back != made.rend(); ++back) {
        ReadFileMove(journal, journal_path, *back, &move);
        int undone = mover.Undo(move);
        if (undone != kDosOk) Fail(undone, "rename", move.to_area + " " + move.to_name);
      }
      int synced = mover.SyncDirectories();
      if (synced != kDosOk) Fail(synced, "sync", journal_path);
      RemoveJournal(disk, settings);
      return why;
    }
    made.push_back(at);
    at = next;
  }
  // Durable before any record changes.
  int error = mover.SyncDirectories();
  if (error != kDosOk) Fail(error, "sync", journal_path);
  return "";
}

}  // namespace

JournalReplay ApplyJournal(DiskInterface& disk, const HostSettings& settings, File& journal,
                           const std::string& journal_path, const JournalPlan& plan) {
  JournalReplay replay;
  // The file moves first, all or none: a file that cannot be moved (a
  // link in its place, a directory on another file system) is found before
  // any record is changed, and the board is left as it was.
  size_t moved = 0;
  if (!plan.parts.empty() && plan.parts.front().kind == JournalPart::Kind::kMoveFiles) {
    replay.abandoned = MakeFileMoves(disk, settings, journal, journal_path, plan.parts.front());
    if (!replay.abandoned.empty()) return replay;
    moved = 1;
  }
  ReplayFiles files(disk, settings, plan);
  std::vector<uint8_t> buffer(kBuffer);
  // Not stopped between parts by a signal: what is begun is soon done,
  // and a board half changed waits for another run to finish it.
  for (size_t i = moved; i < plan.parts.size(); ++i) {
    const JournalPart& part = plan.parts[i];
    CheckedFile* target = files.Open(part.file);
    if (target == nullptr) {
      if (part.kind == JournalPart::Kind::kRecordTexts) replay.records_left += part.length;
      continue;
    }
    switch (part.kind) {
      case JournalPart::Kind::kWrite:
        ApplyWrite(*target, journal, journal_path, part, buffer);
        break;
      case JournalPart::Kind::kRecordTexts:
        ApplyRecordTexts(*target, journal, journal_path, part, buffer, replay);
        break;
      case JournalPart::Kind::kMoveFiles: break;  // made first, above
      case JournalPart::Kind::kSetLength: {
        if (part.made) break;
        if (target->Size() == part.length) {
          int error = target->file().Truncate(part.at);
          if (error != kDosOk) Fail(error, "truncate", target->path());
          target->Sync();
        }
        // Made for good, whether it was cut or had grown: it is never
        // judged again.
        uint8_t progress[kProgressSize];
        EncodeFixed32(progress, static_cast<uint32_t>(&part - plan.parts.data()) + 1);
        int error = journal.Write(kProgressAt, progress, sizeof progress);
        if (error == kDosOk) error = journal.Sync();
        if (error != kDosOk) Fail(error, "write", journal_path);
        break;
      }
    }
  }
  files.Finish();
  return replay;
}

void RemoveJournal(DiskInterface& disk, const HostSettings& settings) {
  std::string path = JournalPath(settings);
  int error = disk.Remove(path);
  if (error != kDosOk) Fail(error, "remove", path);
  error = disk.SyncDirectory(path);
  if (error != kDosOk) Fail(error, "sync", path);
}

}  // namespace qfx
