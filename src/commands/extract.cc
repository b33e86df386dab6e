#include "commands/extract.h"

#include <memory>

#include "archive/archive_reader.h"
#include "commands/diz_summary.h"
#include "platform/diagnostics.h"
#include "platform/dos_path.h"
#include "store/dos_text.h"
#include "store/file_entry.h"
#include "store/text.h"

namespace qfx {

namespace {

// The member's text composed for the store, with the one-line description
// its first line with a letter or digit gives; nullopt unless the member
// was read whole.
struct MemberText {
  VerboseText text;
  std::string first_line;
};

// A member that fails as it is read is warned of on `diagnostics`, when one
// is given, as the archive at `path`.
std::optional<MemberText> ReadMember(std::unique_ptr<MemberReader> member,
                                     Diagnostics* diagnostics = nullptr,
                                     const std::string& path = "") {
  if (!member) return std::nullopt;
  MemberText result;
  bool have_line = false;
  DosTextReader lines([&member](char* buffer, size_t n) { return member->Read(buffer, n); });
  result.text = ComposeVerboseText(lines, [&](std::string_view line) {
    if (have_line) return;
    if (std::optional<std::string> summary = DizSummaryLine(line)) {
      result.first_line = std::move(*summary);
      have_line = true;
    }
  });
  // The text may end early (Ctrl-Z, the 65,535-byte limit); the rest is
  // still read so that a damaged member is never stored in part.
  if (lines.failed() || !member->Finish()) {
    WarnUnreadable(diagnostics, path,
                   member->too_big() ? "the member is too big to be a description" : "damaged");
    return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<VerboseText> ReadFileIdText(Session& session, const std::string& archive_path,
                                          Recognition how) {
  std::optional<MemberText> member =
      ReadMember(OpenDescriptionMember(session.board.disk, archive_path, how, kFileIdDiz,
                                       &session.run.diagnostics),
                 &session.run.diagnostics, archive_path);
  if (!member) return std::nullopt;
  return std::move(member->text);
}

VerbosePlace ExtractDescription(Session& session, const std::string& archive_path,
                                Recognition how) {
  // The reader, and whatever the archiver left behind, is gone before the
  // store is touched.
  std::optional<VerboseText> text = ReadFileIdText(session, archive_path, how);
  if (!text) return VerbosePlace{};
  return session.board.verbose.AppendVerboseText(*text);
}

void TakeDescription(Session& session, const UploadPolicy& policy, const std::string& area_dir,
                     FileEntry& entry) {
  if (!policy.take_file_id) return;
  VerbosePlace place =
      ExtractDescription(session, JoinDosPath(area_dir, entry.name), policy.recognition);
  entry.verbose_offset = place.offset;
  entry.verbose_length = place.length;
}

ArchiveDescriptions ReadArchiveDescriptions(DiskInterface& disk, const std::string& archive_path) {
  ArchiveDescriptions result;
  ArchiveKind kind = RecogniseArchive(disk, archive_path, Recognition::kByContent);
  if (kind == ArchiveKind::kNone) return result;
  if (std::optional<MemberText> diz = ReadMember(OpenKindMember(disk, archive_path, kind))) {
    result.short_text = std::move(diz->first_line);
    result.file_id = std::move(diz->text);
  } else if (std::optional<MemberText> sdi =
                 ReadMember(OpenKindMember(disk, archive_path, kind, kDescSdi))) {
    result.short_text = std::move(sdi->first_line);
  }
  return result;
}

}  // namespace qfx
