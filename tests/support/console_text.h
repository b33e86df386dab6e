#ifndef QFX_TESTS_SUPPORT_CONSOLE_TEXT_H_
#define QFX_TESTS_SUPPORT_CONSOLE_TEXT_H_

#include <string>

namespace qfx {
namespace testkit {

// What every run prints first.
inline const std::string kBanner =
    "\r\n"
    "Quillfen Tool version 0.42 --- Written by Pellworth, 03-22-1994\r\n"
    "\r\n";

// The usage text of a run without arguments, its closing empty line included.
inline const std::string kUsage =
    "USAGE:  QFX command [options] [file.1 [file.2 [...]]]\r\n"
    "command\r\n"
    "   add     - Add FILES.BBS to *.DIR file (QFX-ADD.CFG or file.1 [...])\r\n"
    "   flag    - Adjusts flags [+|-]Free/Validated/Hatched/Resume/Offline/Protected\r\n"
    "   list    - List *.DIR files (QFX-LIST.CFG or file.1 [...])\r\n"
    "   refresh - Refresh specified file areas (file.1 [...])\r\n"
    "[options]\r\n"
    "   /#XXX   - Override uploader user number with XXX (add/refresh)\r\n"
    "   /a      - Generate QFX-ANNOUNCE.TXT file (add/refresh)\r\n"
    "   /d      - Do not use FILE_ID.DIZ as verbose description (add/refresh)\r\n"
    "   /f      - Show file flags (list)\r\n"
    "   /F      - Flag files as free (add/refresh)\r\n"
    "   /H      - Flag files as hatched (refresh)\r\n"
    "   /nXX_YY - Override uploader user name with XX YY (add/refresh)\r\n"
    "   /pXXX   - Assign XXX file points per file (add/refresh)\r\n"
    "   /q      - Quiet mode (add/flag/refresh)\r\n"
    "   /u      - Show unvalidated files (list)\r\n"
    "   /U      - Flag files as unvalidated (add)\r\n"
    "   /v      - Refresh unvalidated files (refresh)\r\n"
    "\r\n";

}  // namespace testkit
}  // namespace qfx

#endif
