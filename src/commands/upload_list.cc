#include "commands/upload_list.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

namespace {

// Beside the list, by a name no DOS upload can have.
constexpr const char* kNewListSuffix = ".qfx-new";

}  // namespace

UploadList::UploadList(Session& session, std::string path)
    : session_(session), path_(std::move(path)), file_(session.board.disk, path_, OpenMode::kRead) {
  lines_ = std::make_unique<DosTextReader>(
      [this](char* buffer, size_t n) -> long {
        size_t got = file_.ReadSome(read_end_, buffer, n);
        read_end_ += static_cast<int64_t>(got);
        return static_cast<long>(got);
      },
      LineEnds::kLinuxToo);
}

bool UploadList::ReadLine(std::string* line, int32_t* number) {
  if (!lines_->ReadLine(line)) return false;
  *number = ++line_number_;
  return true;
}

std::string UploadList::ReadSince(int64_t* from) {
  std::string bytes;
  int64_t size = file_.Size();
  if (size <= *from) return bytes;
  bytes.resize(static_cast<size_t>(size - *from));
  bytes.resize(file_.ReadSome(*from, bytes.data(), bytes.size()));
  *from += static_cast<int64_t>(bytes.size());
  return bytes;
}

void UploadList::Settle() {
  std::string arrived = ReadSince(&read_end_);
  if (!arrived.empty()) {
    session_.run.diagnostics.Warning(
        path_ + ": lines that came in during the import are kept for the next run");
  }
  if (kept_.empty() && arrived.empty()) {
    Remove();
  } else {
    Rewrite(std::move(arrived));
  }
  RescueLateLines();
  file_.Close();
}

void UploadList::Remove() {
  int error = session_.board.disk.Remove(path_);
  if (error != kDosOk) Fail(error, "delete", path_);
  error = session_.board.disk.SyncDirectory(path_);
  if (error != kDosOk) Fail(error, "sync", path_);
}

void UploadList::Rewrite(std::string arrived) {
  // The list is rewritten as the board would rewrite it in place: one qfx
  // may not write (no write permission bit) stays as it is, every line in it.
  try {
    CheckedFile writable(session_.board.disk, path_, OpenMode::kReadWrite);
    writable.Close();
  } catch (RunError& error) {
    error.WithDetail(FailureDetail(error, session_.board.disk) +
                     "; the list was left whole, the lines imported still in it");
    throw;
  }
  std::string text;
  for (const std::string& line : kept_) {
    text += line;
    text += "\r\n";
  }
  text += arrived;
  std::string new_path = path_ + kNewListSuffix;
  CheckedFile replacement(session_.board.disk, new_path, OpenMode::kCreate);
  // The board must go on appending to the list as it did.
  replacement.file().TakeModeAndOwnerOf(file_.file());
  replacement.Write(0, text.data(), text.size());
  // The last lines to come in before the swap go with it.
  std::string late = ReadSince(&read_end_);
  replacement.Write(static_cast<int64_t>(text.size()), late.data(), late.size());
  replacement.Sync();
  replacement.Close();
  int error = session_.board.disk.Rename(new_path, path_);
  if (error != kDosOk) Fail(error, "rename", new_path);
  error = session_.board.disk.SyncDirectory(path_);
  if (error != kDosOk) Fail(error, "sync", path_);
}

void UploadList::RescueLateLines() {
  // A writer that opened the list before its name went may still append
  // to it: what it holds is final only once no one has it open to write.
  file_.file().AwaitNoWriters();
  std::string late = ReadSince(&read_end_);
  if (late.empty()) return;
  CheckedFile list(session_.board.disk, path_, OpenMode::kCreateOrAppend);
  list.Write(list.Size(), late.data(), late.size());
  list.Sync();
  list.Close();
  int error = session_.board.disk.SyncDirectory(path_);
  if (error != kDosOk) Fail(error, "sync", path_);
}

}  // namespace qfx
