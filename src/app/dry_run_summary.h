#ifndef QFX_APP_DRY_RUN_SUMMARY_H_
#define QFX_APP_DRY_RUN_SUMMARY_H_

#include <string>
#include <vector>

#include "platform/overlay_disk.h"

namespace qfx {

// The lines (without "qfx: " and line end) that tell what a dry run would
// have changed: per file, records added and rewritten in a directory file,
// bytes appended or rewritten elsewhere, files written or deleted.
std::vector<std::string> DryRunSummary(const std::vector<OverlayDisk::Change>& changes);

}  // namespace qfx

#endif
