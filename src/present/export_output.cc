#include "present/export_output.h"

#include "platform/dos_error.h"
#include "platform/run_error.h"

namespace qfx {

DirectorySite::DirectorySite(std::string dir, Diagnostics& diagnostics)
    : dir_(std::move(dir)), diagnostics_(diagnostics) {
  MakeDirectories(dir_, diagnostics_);
  // The two names every export writes, checked before any page is.
  Check("index.html", kHtmlHeader);
  Check("style.css", kCssHeader);
}

ExportSink& DirectorySite::Begin(const std::string& name, std::string_view header) {
  Check(name, header);
  return file_.emplace(Path(name), diagnostics_);
}

void DirectorySite::End() {
  file_->Commit();
  file_.reset();
}

void DirectorySite::Check(const std::string& name, std::string_view header) {
  std::string path = Path(name);
  if (ExamineOutput(path, header) != ExistingOutput::kOther) return;
  diagnostics_.Error("export: " + path + " is there and was not written by qfx export: left alone");
  Fail(kAccessDenied, "create", path);
}

}  // namespace qfx
