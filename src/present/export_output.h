#ifndef QFX_PRESENT_EXPORT_OUTPUT_H_
#define QFX_PRESENT_EXPORT_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/output_files.h"
#include "present/export_html.h"
#include "present/export_writer.h"

namespace qfx {

// An export on standard output. Its bytes are UTF-8 already and go out as
// they are, on a terminal too, never translated from CP437 again.
class ConsoleExportSink : public ExportSink {
 public:
  explicit ConsoleExportSink(Console& console) : console_(console) {}
  void Put(std::string_view bytes) override { console_.WriteHost(bytes); }

 private:
  Console& console_;
};

// A text list in the board's character set on standard output: its exact
// bytes where the console writes the board's, and on a UTF-8 console (a
// terminal) each byte as its glyph, with the console's line ends.
class BoardTextExportSink : public ExportSink {
 public:
  explicit BoardTextExportSink(Console& console) : console_(console) {}
  void Put(std::string_view bytes) override;

 private:
  Console& console_;
  bool after_cr_ = false;  // the last piece ended in a CR
};

// An export into a file (a Linux path) that replaces the file at Commit.
// In a dry run nothing is written; Commit says what would have been.
class FileExportSink : public ExportSink {
 public:
  FileExportSink(std::string path, bool dry_run, Diagnostics& diagnostics);
  void Put(std::string_view bytes) override;
  // Starts its bytes to the disk (ReplacementFile::StartWriteback).
  void StartWriteback();
  // Puts the file in the old one's place (ReplacementFile::Commit).
  void Replace();
  // Replace, then the directory synced: the new file is the one there.
  void Commit();

 private:
  std::string path_;
  Diagnostics& diagnostics_;
  std::optional<ReplacementFile> file_;  // none in a dry run
  int64_t bytes_ = 0;
};

// A site in a directory (a Linux path), made if missing. Each file is
// replaced whole when it is done; a page of one of the site's names that
// qfx did not write is never replaced: the run ends with 5 and says why.
// A style.css qfx did not write is the sysop's own: it is left alone, and
// standard error says so. In a dry run the directory and its files are
// left as they are.
class DirectorySite : public SiteOutput {
 public:
  DirectorySite(std::string dir, bool dry_run, Diagnostics& diagnostics);

  ExportSink& Begin(const std::string& name, std::string_view header) override;
  void End() override;
  // After the last page: the pages still waiting put in place, then the
  // directory synced once for all the renames.
  void Finish();

 private:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Check(const std::string& name, std::string_view header);

  // Takes what is not written.
  class Discard : public ExportSink {
   public:
    void Put(std::string_view) override {}
  };

  // Puts the finished pages in place, each synced before its rename.
  void ReplaceWaiting();

  std::string dir_;
  bool dry_run_;
  Diagnostics& diagnostics_;
  // Finished pages, their bytes on the way to the disk: synced together,
  // the disk's journal commits once for many of them.
  std::vector<std::unique_ptr<FileExportSink>> waiting_;
  size_t most_waiting_;
  bool keep_stylesheet_ = false;
  bool discarding_ = false;
  Discard discard_;
};

}  // namespace qfx

#endif
