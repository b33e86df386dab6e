#include "commands/extract.h"

#include <memory>

#include "archive/archive_reader.h"
#include "archive/outside_archivers.h"
#include "platform/dos_path.h"
#include "store/dos_text.h"
#include "store/text.h"

namespace qfx {

namespace {

std::unique_ptr<MemberReader> OpenDescription(DiskInterface& disk, const std::string& path) {
  std::string upper = UpperCase(path);
  if (upper.size() < 3) return nullptr;
  std::string_view ending = std::string_view(upper).substr(upper.size() - 3);
  if (ending == "ZIP") return OpenArchiveMember(disk, path, ArchiveFormat::kZip);
  if (ending == "LHA" || ending == "LZH") return OpenArchiveMember(disk, path, ArchiveFormat::kLha);
  if (ending == "ARJ") return ExtractArjMember(disk, path);
  if (ending == "ARC") return ExtractArcMember(disk, path);
  return nullptr;
}

}  // namespace

VerbosePlace ExtractDescription(Session& session, const std::string& archive_path) {
  std::unique_ptr<MemberReader> member = OpenDescription(session.disk, archive_path);
  if (!member) return VerbosePlace{};
  DosTextReader lines([&member](char* buffer, size_t n) { return member->Read(buffer, n); });
  VerboseText text = ComposeVerboseText(lines);
  // The text may end early (Ctrl-Z, the 65,535-byte limit); the rest is
  // still read so that a damaged member is never stored in part.
  if (lines.failed() || !member->Finish()) return VerbosePlace{};
  // Whatever the archiver left behind is gone before the store is touched.
  member.reset();
  return session.verbose.AppendVerboseText(text);
}

void TakeDescription(Session& session, const UploadPolicy& policy, const std::string& area_dir,
                     FileEntry& entry) {
  if (!policy.take_file_id) return;
  VerbosePlace place = ExtractDescription(session, JoinDosPath(area_dir, entry.name));
  entry.verbose_offset = place.offset;
  entry.verbose_length = place.length;
}

}  // namespace qfx
