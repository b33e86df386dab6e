/*
 * Takes the bytes of an export to the console, to one file or to a directory of pages.
 * DirectorySite hands out one FileExportSink for each page at Begin, keeps it waiting after End,
 * and puts the waiting ones in place in batches, the rest at Finish. Begin and End must come in
 * pairs, one page at a time. A dry run takes the same path with no file behind the sinks.
 */
#include "present/export_output.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "present/export_text.h"

namespace qfx {

void BoardTextExportSink::Put(std::string_view bytes) {
  if (console_.text() == ConsoleText::kDos) {
    console_.WriteHost(bytes);
    return;
  }
  // The list's lines hold no CR or LF of their own.
  for (char c : bytes) {
    // A CR is held back until the next byte shows whether it belongs to a line end: "A\r\nB" gives
    // A, EndLine, B. after_cr_ outlives the call, so a pair split between two pieces still counts
    // as one.
    if (after_cr_ && c == '\n') {
      console_.EndLine();
    } else if (after_cr_) {
      console_.Write('\r');
    }
    after_cr_ = c == '\r';
    if (!after_cr_ && c != '\n') console_.Write(c);
  }
}

FileExportSink::FileExportSink(std::string path, bool dry_run, Diagnostics& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
  if (!dry_run) file_.emplace(path_, diagnostics_);
}

void FileExportSink::Put(std::string_view bytes) {
  // Counted in a dry run too, for the note that Replace makes.
  bytes_ += static_cast<int64_t>(bytes.size());
  if (file_) file_->Write(bytes);
}

// For a file on its own; DirectorySite calls Replace instead and syncs once for all its pages.
void FileExportSink::Commit() {
  Replace();
  if (file_) SyncDirectoryOf(path_, diagnostics_);
}

void FileExportSink::StartWriteback() {
  if (file_) file_->StartWriteback();
}

void FileExportSink::Replace() {
  if (file_) {
    file_->Commit();
    return;
  }
  std::string note = "dry run: would write " + path_ + " (";
  AppendGroupedNumber(note, bytes_);
  diagnostics_.Note(note + " bytes)");
}

DirectorySite::DirectorySite(std::string dir, bool dry_run, Diagnostics& diagnostics)
    : dir_(std::move(dir)),
      dry_run_(dry_run),
      diagnostics_(diagnostics),
      most_waiting_(SpareOpenFiles()) {
  if (!dry_run_) MakeDirectories(dir_, diagnostics_);
  // The names every export writes, checked before any page is.
  Check("index.html", kHtmlHeader);
  Check(std::string(kNewFilesStem) + ".html", kHtmlHeader);
  if (ExamineOutput(Path("style.css"), kCssHeader) == ExistingOutput::kOther) {
    keep_stylesheet_ = true;
    diagnostics_.Warning("export: " + Path("style.css") +
                         " was not written by qfx export: left alone, and the pages use it");
  }
}

ExportSink& DirectorySite::Begin(const std::string& name, std::string_view header) {
  if (keep_stylesheet_ && name == "style.css") {
    // Nothing joins waiting_ here, so End needs this flag to keep from touching the page before.
    discarding_ = true;
    return discard_;
  }
  Check(name, header);
  waiting_.push_back(std::make_unique<FileExportSink>(Path(name), dry_run_, diagnostics_));
  // The reference stays good while waiting_ grows, as the vector holds pointers; it ends when
  // ReplaceWaiting clears them.
  return *waiting_.back();
}

void DirectorySite::End() {
  if (discarding_) {
    discarding_ = false;
    return;
  }
  waiting_.back()->StartWriteback();
  // Few enough open files at any time, whatever the number of pages.
  if (waiting_.size() >= most_waiting_) ReplaceWaiting();
}

void DirectorySite::ReplaceWaiting() {
  for (std::unique_ptr<FileExportSink>& page : waiting_) page->Replace();
  waiting_.clear();
}

void DirectorySite::Finish() {
  ReplaceWaiting();
  // The file name only serves to name the directory, which all the pages share.
  if (!dry_run_) SyncDirectoryOf(Path("index.html"), diagnostics_);
}

void DirectorySite::Check(const std::string& name, std::string_view header) {
  std::string path = Path(name);
  if (ExamineOutput(path, header) != ExistingOutput::kOther) return;
  diagnostics_.Error("export: " + path + " is there and was not written by qfx export: left alone");
  Fail(kAccessDenied, "create", path);
}

}  // namespace qfx
