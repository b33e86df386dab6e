#include "present/export_output.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"
#include "present/export_text.h"

namespace qfx {

FileExportSink::FileExportSink(std::string path, bool dry_run, Diagnostics& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
  if (!dry_run) file_.emplace(path_, diagnostics_);
}

void FileExportSink::Put(std::string_view bytes) {
  bytes_ += static_cast<int64_t>(bytes.size());
  if (file_) file_->Write(bytes);
}

void FileExportSink::Commit() {
  Replace();
  if (file_) SyncDirectoryOf(path_, diagnostics_);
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
    : dir_(std::move(dir)), dry_run_(dry_run), diagnostics_(diagnostics) {
  if (!dry_run_) MakeDirectories(dir_, diagnostics_);
  // The two names every export writes, checked before any page is.
  Check("index.html", kHtmlHeader);
  Check("style.css", kCssHeader);
}

ExportSink& DirectorySite::Begin(const std::string& name, std::string_view header) {
  Check(name, header);
  return file_.emplace(Path(name), dry_run_, diagnostics_);
}

void DirectorySite::End() {
  file_->Replace();
  file_.reset();
}

void DirectorySite::Finish() {
  if (!dry_run_) SyncDirectoryOf(Path("index.html"), diagnostics_);
}

void DirectorySite::Check(const std::string& name, std::string_view header) {
  std::string path = Path(name);
  if (ExamineOutput(path, header) != ExistingOutput::kOther) return;
  diagnostics_.Error("export: " + path + " is there and was not written by qfx export: left alone");
  Fail(kAccessDenied, "create", path);
}

}  // namespace qfx
