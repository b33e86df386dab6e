#include "app/help.h"

#include <string_view>

#include "app/command_table.h"
#include "app/version.h"

namespace qfx {

namespace {

struct HelpRow {
  std::string_view left;
  std::string_view right;
};

constexpr HelpRow kSlashOptions[] = {
    {"/#XXX", "record uploader user number XXX (add, refresh)"},
    {"/a", "write QFX-ANNOUNCE.TXT (add, refresh)"},
    {"/d", "do not take FILE_ID.DIZ as the long description (add, refresh)"},
    {"/f", "show the flags of each record (list)"},
    {"/F", "flag files Free (add, refresh)"},
    {"/H", "flag files Hatched (refresh)"},
    {"/nXX_YY", "record uploader name XX YY (add, refresh)"},
    {"/pXXX", "give each file XXX points (add, refresh)"},
    {"/q", "quiet: records are not shown (add, flag, refresh)"},
    {"/u", "show unvalidated records too (list)"},
    {"/U", "flag files unvalidated (add)"},
    {"/v", "refresh only the records not validated (refresh)"},
};

constexpr HelpRow kGlobalOptions[] = {
    {"-C DIR, --board=DIR",
     "run as if started in DIR: QF.DAT, the configuration\n"
     "files, QFX-ANNOUNCE.TXT and every relative path"},
    {"-n, --dry-run",
     "do all the work and print it all, but change no file;\n"
     "standard error then says what would have changed"},
    {"--console=utf8",
     "show console text as UTF-8 from CP437, lines ending\n"
     "in LF, on a pipe too (the default on a terminal)"},
    {"--console=dos",
     "write the board's exact bytes, on a terminal too\n"
     "(the default elsewhere)"},
    {"--no-warnings", "leave out the warnings on standard error"},
    {"--all-formats",
     "add and refresh tell archives by content (RAR, 7z,\n"
     "CAB, ISO 9660, tar too), as scan always does"},
    {"-h, --help", "show this help and exit"},
    {"--version", "show the version and exit"},
    {"--", "end the global options"},
};

constexpr HelpRow kEnvironment[] = {
    {"QFX_DRIVE_X",
     "host directory of DOS drive X:\n"
     "(QFX_DRIVE_C=/srv/bbs maps C:\\QF\\ to /srv/bbs/QF/)"},
    {"TZ", "time zone of today's date and of file stamps"},
    {"TMPDIR", "where arj and nomarch work (/tmp when unset)"},
    {"PATH", "where arj and nomarch are found"},
    {"QFX_LOCK_TIMEOUT",
     "seconds to wait for the board or a file another run has locked\n"
     "(default 60; then error 5)"},
};

constexpr HelpRow kExitStatus[] = {
    {"0", "the run ended normally"},
    {"1",
     "add or list found no configuration file; export was named an area\n"
     "the catalogue lacks; check found a problem"},
    {"2", "file not found"},
    {"3", "path not found, a drive not mapped, or no -C directory"},
    {"4", "too many open files"},
    {"5",
     "access denied (also a file with no write permission bit);\n"
     "pack refused: records point outside VERBOSE.DAT"},
    {"8", "out of memory"},
    {"13", "a journal left in data_path that no run carries out (damaged, foreign)"},
    {"31", "internal error"},
    {"64", "the command line could not be read"},
    {"100", "read fault"},
    {"101",
     "write fault, also on standard output\n"
     "(and quietly when its reader, such as a pager, has gone)"},
};

void AppendRows(std::string& out, std::string_view heading, std::span<const HelpRow> rows,
                size_t width) {
  out += heading;
  out += '\n';
  for (const HelpRow& row : rows) {
    out += "  ";
    out += row.left;
    if (row.left.size() + 2 > width) {
      out += "\n  ";
      out.append(width, ' ');
    } else {
      out.append(width - row.left.size(), ' ');
    }
    // A second line of the text starts under the first.
    for (char c : row.right) {
      out += c;
      if (c == '\n') out.append(width + 2, ' ');
    }
    out += '\n';
  }
  out += '\n';
}

}  // namespace

std::string HelpText() {
  std::string out =
      "Usage: qfx [GLOBAL OPTION ...] COMMAND [ARGUMENT ...]\n"
      "Maintain the file areas of a DOS bulletin-board system, byte for byte.\n"
      "Global options come before the command word; after it every argument is the\n"
      "command's: slash options, flag tokens and area names, as on DOS.\n\n";
  out += "Commands:\n";
  for (const CommandInfo& command : Commands()) {
    out += "  ";
    out += command.name;
    out += ' ';
    out += command.arguments;
    out += "\n      ";
    out += command.summary;
    out += '\n';
  }
  out += '\n';
  AppendRows(out, "Slash options (after the command word; the first two characters count):",
             kSlashOptions, 10);
  out +=
      "Flag tokens (flag): +X sets and -X clears flag X, one of F(ree) V(alidated)\n"
      "H(atched) R(esume) O(ffline) P(rotected).\n\n";
  AppendRows(out, "Global options:", kGlobalOptions, 22);
  AppendRows(out, "Environment:", kEnvironment, 13);
  AppendRows(out, "Exit status:", kExitStatus, 5);
  out +=
      "Failures and warnings go to standard error; standard output keeps the board's\n"
      "bytes unless it is a terminal.\n";
  out += "See qfx(1) for the whole manual.\n";
  return out;
}

std::string VersionLine() { return std::string("qfx ") + QFX_VERSION + "\n"; }

}  // namespace qfx
