#include "commands/extract.h"

namespace qfx {

// Placeholder until the archive readers land.
VerbosePlace ExtractDescription(Session&, const std::string&) { return VerbosePlace{}; }

}  // namespace qfx
