/*
 * Builds the policy an area's records are made by, then writes it into a record. The two add
 * variants start from PolicyFromOptions and fill in only what the options left open, so an
 * override on the command line wins over their uploader.
 */
#include "commands/upload_policy.h"

#include "store/day_number.h"
#include "store/text.h"

namespace qfx {

UploadPolicy PolicyFromOptions(const RunOptions& options) {
  UploadPolicy policy;
  // Zero or less means no override, and the field stays empty for the callers below to fill.
  if (options.user_number_override > 0) policy.uploader_number = options.user_number_override;
  if (!options.user_name_override.empty()) policy.uploader_name = options.user_name_override;
  policy.free = options.mark_free;
  policy.unvalidated = options.mark_unvalidated;
  policy.hatched = options.mark_hatched;
  policy.points = options.points_override;
  policy.announce = options.announce;
  policy.take_file_id = options.use_file_id;
  if (options.all_formats) policy.recognition = Recognition::kByContent;
  policy.checks = options.upload_checks;
  return policy;
}

UploadPolicy AddArgumentPolicy(const RunOptions& options) {
  UploadPolicy policy = PolicyFromOptions(options);
  if (!policy.uploader_number) policy.uploader_number = 1;
  if (!policy.uploader_name) policy.uploader_name = "Sysop";
  return policy;
}

UploadPolicy AddConfigPolicy(const RunOptions& options, const AddConfigLine& line) {
  UploadPolicy policy = PolicyFromOptions(options);
  if (!policy.uploader_number) policy.uploader_number = line.user_number;
  if (!policy.uploader_name) policy.uploader_name = line.user_name;
  // Flags add up: either source can set one, and neither can clear what the other set.
  policy.free = policy.free || line.free;
  policy.unvalidated = policy.unvalidated || line.unvalidated;
  policy.announce = line.announce;
  return policy;
}

void ApplyUploadPolicy(const UploadPolicy& policy, const FoundFile& found,
                       const HostSettings& settings, FileEntry& entry) {
  entry.size = found.size;
  // Only -1 asks for points by size; 0 is a real value and gives a record worth no points.
  entry.points = policy.points != -1 ? policy.points : PointsFor(entry.size, settings.kb_per_point);
  // Flags are only added, so a record that already has one keeps it when the policy does not ask
  // for it.
  if (policy.free) entry.flags.Add(Flag::kFree);
  if (policy.hatched) entry.flags.Add(Flag::kHatched);
  entry.downloads = 0;
  if (policy.uploader_number) entry.uploader_number = *policy.uploader_number;
  if (policy.uploader_name) {
    entry.uploader_name = std::string(Cut(*policy.uploader_name, FileEntry::kUploaderNameRoom));
  }
  entry.file_day = DayFromDosStamp(found.dos_stamp);
}

}  // namespace qfx
