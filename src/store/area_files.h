#ifndef QFX_STORE_AREA_FILES_H_
#define QFX_STORE_AREA_FILES_H_

#include <string_view>

namespace qfx {

// Which files lying in an area's directory can have a record of their own.

// Why a name on disk cannot be a record's name (a DOS name of at most 12
// characters with no blank, control character, "/", "\" or ":"); nullptr
// when it can.
const char* UnusableNameReason(std::string_view name);

// Why a name given on the command line for a record or its file is refused:
// a path separator ("/", a backslash or a drive's ":"), "..", a blank, a control
// character or another character DOS forbids in a name; nullptr when none.
// A wildcard character is one of those DOS forbids.
const char* RefusedNameReason(std::string_view name);

// Why a name is no DOS 8.3 name: RefusedNameReason's refusal, or not a
// base of 1 to 8 characters, then optionally a dot and an extension of 1
// to 3; nullptr when it is one. Letters of either case.
const char* ShortNameReason(std::string_view name);

// The board's own files, in any case: FILES.BBS, FILE_ID.DIZ, DESC.SDI,
// *.DIR, VERBOSE.DAT, QF.DAT, FBASES.DAT, QFX-*.CFG and QFX-ANNOUNCE.TXT.
bool IsBoardFileName(std::string_view name);

}  // namespace qfx

#endif
