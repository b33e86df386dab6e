#include "commands/upload_gate.h"

namespace qfx {

const std::string* UploadGate::OtherArea(const Area& area, std::string_view name) {
  if (!names_) names_.emplace(session_);
  return names_->OtherArea(NameKey(name), area.number);
}

void UploadGate::Recorded(const Area& area, std::string_view name) {
  if (names_) names_->Add(NameKey(name), area.number, area.name);
}

UploadVerdict UploadGate::Judge(const UploadPolicy& policy, const Area& area,
                                const std::string& name, const std::string& /*path*/) {
  UploadVerdict verdict;
  if (policy.checks.skip_dupes != DupeCheck::kNone) {
    if (const std::string* other = OtherArea(area, name)) {
      verdict.kind = UploadVerdict::kKeep;
      verdict.why = "a duplicate of the record in area " + *other;
      return verdict;
    }
  }
  return verdict;
}

}  // namespace qfx
