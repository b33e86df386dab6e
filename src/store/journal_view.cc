/*
 * Lets a board be read as an unfinished journal would leave it, without changing a file. Show
 * takes over the journal and plan and notes the identity of each file it can open; Open wraps a
 * file that matches one in a ViewFile with that file's parts. A read takes the real bytes and lays
 * the parts over them in plan order, with a running length telling what each part would have met.
 * Wrapped files refer to the view's journal, path and plan, so the view must outlive them and Show
 * must not run again while they are open.
 */
#include "store/journal_view.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "store/file_entry.h"

namespace qfx {

// A file the journal changes, known by what it is rather than by its name,
// so another name or a link to it shows the same.
struct JournalView::Target {
  size_t file = 0;  // in the plan
  std::string path;
  std::optional<FileIdentity> identity;
};

namespace {

constexpr int64_t kRecord = static_cast<int64_t>(FileEntry::kSize);

// A file as the journal leaves it. Its parts are applied, in their order,
// to the bytes read, as the replay would apply them to the file.
class ViewFile : public File {
 public:
  ViewFile(std::unique_ptr<File> below, File& journal, const std::string& journal_path,
           std::vector<const JournalPart*> parts)
      : below_(std::move(below)),
        journal_(journal),
        journal_path_(journal_path),
        parts_(std::move(parts)) {
    for (const JournalPart* part : parts_)
      records_ = records_ || part->kind == JournalPart::Kind::kRecordTexts;
  }

  int Size(int64_t* size) override {
    int error = below_->Size(size);
    if (error == kDosOk) *size = ShownSize(*size, nullptr);
    return error;
  }

  int Read(int64_t offset, void* buffer, size_t n, size_t* done) override {
    *done = 0;
    if (offset < 0) return kReadFault;
    int64_t real = 0;
    int error = below_->Size(&real);
    if (error != kDosOk) return error;
    int64_t shown = ShownSize(real, nullptr);
    // At or past the shown end a read succeeds with 0 bytes, even where the real file goes on.
    if (offset >= shown || n == 0) return kDosOk;
    int64_t end = std::min<int64_t>(shown, offset + static_cast<int64_t>(n));
    // Changes to records need whole records.
    int64_t from = records_ ? offset / kRecord * kRecord : offset;
    // For offset 200 and n 150, from is 150 and to is 450, so records 1 and 2 come in whole; a
    // shown length of 400 would end it at 400.
    int64_t to = records_ ? std::min(shown, (end + kRecord - 1) / kRecord * kRecord) : end;
    // Zeros stand for what lies past the real end until a part fills it.
    std::vector<uint8_t> bytes(static_cast<size_t>(to - from), 0);
    if (from < real) {
      size_t got = 0;
      size_t want = static_cast<size_t>(std::min(to, real) - from);
      error = below_->Read(from, bytes.data(), want, &got);
      if (error != kDosOk) return error;
      if (got < want) return kReadFault;  // changed below us
    }
    // Walks the parts a second time from the real length, so each is applied under the same length
    // that decided the shown size.
    ShownSize(real, [&](const JournalPart& part, int64_t size_before) {
      Apply(part, size_before, from, bytes);
    });
    std::memcpy(buffer, bytes.data() + (offset - from), static_cast<size_t>(end - offset));
    *done = static_cast<size_t>(end - offset);
    return kDosOk;
  }

  // What the journal leaves is to be read, never written over.
  int Write(int64_t, const void*, size_t) override { return kAccessDenied; }
  int Truncate(int64_t) override { return kAccessDenied; }
  int Close() override { return below_->Close(); }
  int Lock(LockKind kind) override { return below_->Lock(kind); }
  int LockRange(LockKind kind, int64_t start, int64_t length, bool wait) override {
    return below_->LockRange(kind, start, length, wait);
  }
  bool StillNamed() override { return below_->StillNamed(); }
  std::optional<FileIdentity> Identity() override { return below_->Identity(); }
  int Descriptor() override { return -1; }  // its bytes are not the file's

 private:
  // The length the replay leaves, going through the parts in order;
  // `visit` sees each with the length before it.
  template <typename Visit>
  int64_t ShownSize(int64_t size, Visit&& visit) const {
    for (const JournalPart* part : parts_) {
      if constexpr (!std::is_same_v<std::decay_t<Visit>, std::nullptr_t>) visit(*part, size);
      if (part->kind == JournalPart::Kind::kWrite) {
        // A write inside the file leaves the length alone; 300 bytes at 450 take a file of 600 to
        // 750.
        size = std::max(size, part->at + part->length);
      } else if (part->kind == JournalPart::Kind::kSetLength && !part->made &&
                 size == part->length) {
        // The cut happens only at the exact length it expects: with at 450 and length 600, a file
        // of 600 becomes 450 and one of 750 stays.
        size = part->at;
      }
    }
    return size;
  }

  void Apply(const JournalPart& part, int64_t size_before, int64_t from,
             std::vector<uint8_t>& bytes) {
    int64_t to = from + static_cast<int64_t>(bytes.size());
    switch (part.kind) {
      case JournalPart::Kind::kWrite: {
        // For a part of 50 bytes at 100 and a window of 120 to 200, this copies bytes 120 to 149,
        // read from 20 bytes into the source.
        int64_t start = std::max(from, part.at);
        int64_t stop = std::min(to, part.at + part.length);
        if (start < stop)
          ReadJournal(part.source + (start - part.at), bytes.data() + (start - from), stop - start);
        break;
      }
      case JournalPart::Kind::kSetLength:
        // Bytes it cuts read as zeros should a later write reach past them.
        if (!part.made && size_before == part.length && part.at < to) {
          int64_t start = std::max(from, part.at);
          std::memset(bytes.data() + (start - from), 0, static_cast<size_t>(to - start));
        }
        break;
      case JournalPart::Kind::kRecordTexts: ApplyRecords(part, size_before, from, bytes); break;
      case JournalPart::Kind::kMoveFiles: break;  // no file's bytes
    }
  }

  void ApplyRecords(const JournalPart& part, int64_t size_before, int64_t from,
                    std::vector<uint8_t>& bytes) {
    // from is a multiple of the record size here, because a part of this kind sets records_.
    auto first = static_cast<int32_t>(from / kRecord);
    // Records the file held when the part was made, within these bytes.
    int64_t held = std::min<int64_t>(size_before, from + static_cast<int64_t>(bytes.size()));
    // Rounds down, so a fragment at the end is not treated as a record: 400 bytes hold records 0
    // and 1.
    auto end = static_cast<int32_t>(held / kRecord);
    if (end <= first || part.last_record < first || part.first_record >= end) return;
    // The part's changes are in ascending order of record: find the first
    // one for these records by halving.
    int64_t low = 0;
    // Ends with low at the first change whose record is not below first, or at part.length when
    // there is none; each probe reads one change from the journal.
    int64_t high = part.length;
    while (low < high) {
      int64_t mid = low + (high - low) / 2;
      if (ChangeAt(part, mid).record < first) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    constexpr int64_t kAtOnce = 512;
    std::vector<uint8_t> changes;
    for (int64_t i = low; i < part.length;) {
      int64_t n = std::min(kAtOnce, part.length - i);
      changes.resize(static_cast<size_t>(n) * RecordTextChange::kEncodedSize);
      ReadJournal(part.source + i * static_cast<int64_t>(RecordTextChange::kEncodedSize),
                  changes.data(), static_cast<int64_t>(changes.size()));
      for (int64_t k = 0; k < n; ++k, ++i) {
        RecordTextChange change = RecordTextChange::Decode(
            changes.data() + static_cast<size_t>(k) * RecordTextChange::kEncodedSize);
        // Ascending order means that no later change can fall in the window.
        if (change.record >= end) return;
        change.ApplyTo(bytes.data() +
                       static_cast<size_t>(change.record - first) * FileEntry::kSize);
      }
    }
  }

  RecordTextChange ChangeAt(const JournalPart& part, int64_t i) {
    uint8_t encoded[RecordTextChange::kEncodedSize];
    ReadJournal(part.source + i * static_cast<int64_t>(sizeof encoded), encoded, sizeof encoded);
    return RecordTextChange::Decode(encoded);
  }

  void ReadJournal(int64_t at, void* out, int64_t n) {
    size_t done = 0;
    int error = journal_.Read(at, out, static_cast<size_t>(n), &done);
    // Trouble in the journal goes to Fail under the journal's own path, not back as an error of
    // the file being read.
    if (error != kDosOk) Fail(error, "read", journal_path_);
    if (done != static_cast<size_t>(n)) Fail(kReadFault, "read", journal_path_);
  }

  std::unique_ptr<File> below_;
  File& journal_;
  const std::string& journal_path_;
  std::vector<const JournalPart*> parts_;
  bool records_ = false;
};

}  // namespace

JournalView::JournalView(DiskInterface& below) : below_(below) {}
JournalView::~JournalView() = default;

void JournalView::Show(const HostSettings& settings, std::unique_ptr<File> journal,
                       std::string journal_path, JournalPlan plan) {
  journal_ = std::move(journal);
  journal_path_ = std::move(journal_path);
  plan_ = std::move(plan);
  targets_.clear();
  for (size_t i = 0; i < plan_.files.size(); ++i) {
    auto target = std::make_unique<Target>();
    target->file = i;
    target->path = JournalFilePath(settings, plan_.files[i]);
    std::unique_ptr<File> opened;
    // Opened only to learn its identity; a file that cannot be opened, such as one not there yet,
    // is matched by path in Open.
    if (below_.Open(target->path, OpenMode::kRead, &opened) == kDosOk) {
      target->identity = opened->Identity();
      opened->Close();
    }
    targets_.push_back(std::move(target));
  }
}

int JournalView::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  int error = below_.Open(path, mode, file);
  // Before Show there is no journal, and files pass through as they are.
  if (error != kDosOk || !journal_) return error;
  std::optional<FileIdentity> identity = (*file)->Identity();
  const Target* found = nullptr;
  for (const std::unique_ptr<Target>& target : targets_) {
    bool same =
        identity && target->identity ? *identity == *target->identity : path == target->path;
    if (same) found = target.get();
  }
  if (found == nullptr) return kDosOk;
  std::vector<const JournalPart*> parts;
  // Plan order is kept, because a later part builds on the length and bytes left by earlier ones.
  for (const JournalPart& part : plan_.parts) {
    if (part.file == found->file) parts.push_back(&part);
  }
  *file = std::make_unique<ViewFile>(std::move(*file), *journal_, journal_path_, std::move(parts));
  return kDosOk;
}

}  // namespace qfx
