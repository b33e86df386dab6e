/*
 * Builds the help texts and the version line as strings and leaves printing them to the caller.
 * The general help walks the command table and then the option, environment and exit status tables
 * below. The help of one command starts from its row in the command table and adds what the table
 * here holds under the same name. Slash options are matched to commands by letter, so a command's
 * own list and the "taken by" notes both follow from CommandInfo. Most of the tables are laid out
 * by one routine that sets a left column beside a text.
 */
#include "app/help.h"

#include <span>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "platform/ascii.h"

namespace qfx {

namespace {

// Both members are views, so the text behind them must outlive the row. The tables here use
// literals, which do; rows built at run time need strings kept alive until they are printed.
struct HelpRow {
  std::string_view left;
  std::string_view right;
};

// Kept apart from HelpRow because the letter is needed to ask which commands take the option. The
// left text is for show and also names the value that follows.
struct SlashOption {
  char letter;  // the second character, as CommandInfo::slash_options names it
  std::string_view left;
  std::string_view right;
};

// Rows are shown in this order. The letter must be spelled in the same case as in the command
// table: 'f' is found for list, 'F' for add, refresh and scan. A letter a command takes but this
// table lacks would be missing from the help without notice, and a row no command takes would show
// empty parentheses in the general help.
constexpr SlashOption kSlashOptions[] = {
    {'#', "/#XXX", "record uploader user number XXX"},
    {'a', "/a", "write QFX-ANNOUNCE.TXT"},
    {'d', "/d", "take no FILE_ID.DIZ as the long description"},
    {'f', "/f", "show the flags of each record"},
    {'F', "/F", "flag files Free"},
    {'H', "/H", "flag files Hatched"},
    {'n', "/nXX_YY", "record uploader name XX YY"},
    {'p', "/pXXX", "give each file XXX points"},
    {'q', "/q", "quiet: records are not shown"},
    {'u', "/u", "show unvalidated records too"},
    {'U', "/U", "flag files unvalidated"},
    {'v', "/v", "refresh only the records not validated"},
};

// The texts are broken by hand, since AppendRows indents after a line feed but does not wrap. They
// start after 24 columns, which leaves 56 on a line of 80. A left part of more than 20 characters,
// such as "--skip-dupes[=content]" with 22, gets a line of its own.
constexpr HelpRow kGlobalOptions[] = {
    {"-C DIR, --board=DIR",
     "run as if started in DIR: QF.DAT, the configuration\n"
     "files, QFX-ANNOUNCE.TXT and every relative path"},
    {"-n, --dry-run",
     "do all the work and print it all, but change no file;\n"
     "standard error then says what would have changed"},
    {"--quiet", "no banner, no progress lines (records and counts stay)"},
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
    {"--skip-dupes[=content]",
     "add, scan and toss leave out uploads another area has\n"
     "by name (or, with =content, any file by its SHA-256)"},
    {"--check-command=CMD",
     "add, scan and toss run CMD on each upload first:\n"
     "status 0 passes it, 1 rejects it, else it is kept back"},
    {"--check-timeout=S", "the check command's limit in seconds (default 60)"},
    {"--test-archives", "add, scan and toss refuse an archive failing its test"},
    {"--quarantine=DIR", "move rejected uploads to DIR, each with NAME.reason"},
    {"-h, --help",
     "show this help and exit, or a command's help when a\n"
     "command word is given; anywhere on the line (but -h\n"
     "among flag's tokens clears Hatched)"},
    {"--version", "show the version and exit"},
    {"--", "end the global options"},
};

// QFX_LOCK_TIMEOUT, with 16 characters, is the longest name and just fits the width of 18 that
// HelpText passes. A longer name would still print, but with its text on the next line unless that
// width grows.
constexpr HelpRow kEnvironment[] = {
    {"QFX_DRIVE_X",
     "host directory of DOS drive X:\n"
     "(QFX_DRIVE_C=/srv/bbs maps C:\\QF\\ to /srv/bbs/QF/)"},
    {"TZ", "time zone of today's date and of file stamps"},
    {"TMPDIR", "where arj and nomarch work (/tmp when unset)"},
    {"PATH", "where arj and nomarch are found"},
    {"QFX_LOCK_TIMEOUT",
     "whole seconds, 0 to 86400, to wait for the board or a file\n"
     "another run has locked (default 60; then error 5)"},
    {"VISUAL, EDITOR", "the editor of describe --edit, in that order (else vi)"},
};

// The longest numbers have three digits, so the column of 5 leaves two blanks after them. When a
// command gains a new cause for a status, its text belongs in the row here as well as in the
// command's own help.
constexpr HelpRow kExitStatus[] = {
    {"0", "the run ended normally"},
    {"1",
     "add, list or toss found no configuration file; export, init or\n"
     "describe was named an area the catalogue lacks; check found a problem;\n"
     "find found nothing; describe found no such record or its edit was given\n"
     "up; move or rename found no such record, or refused a name; toss put a\n"
     "TIC in BAD"},
    {"2", "file not found"},
    {"3", "path not found, a drive not mapped, or no -C directory"},
    {"4", "too many open files"},
    {"5",
     "access denied (also a file with no write permission bit);\n"
     "pack refused: records point outside VERBOSE.DAT"},
    {"8", "out of memory"},
    {"13", "a journal left in data_path that no run carries out (damaged, foreign)"},
    {"31", "internal error"},
    {"64", "the command line could not be read, or names no command"},
    {"65", "describe was given a text that cannot be stored"},
    {"100", "read fault"},
    {"101",
     "write fault, also on standard output\n"
     "(and quietly when its reader, such as a pager, has gone)"},
};

// What one command's help says beyond its table row.
struct CommandHelp {
  // The key that joins this entry to a CommandInfo; it must match the command word exactly or the
  // entry is not found.
  std::string_view name;
  std::string_view about;  // lines of text, each ended by LF
  // May be empty, and the heading is then left out. The span views one of the arrays in this file,
  // which have static storage and so stay valid.
  std::span<const HelpRow> options;
  std::span<const HelpRow> examples;  // the command line, and what it does
};

// In this and the other example tables, the left part is a whole command line and the right part
// its effect. CommandHelpText prints them one below the other, not in columns, so a command line
// may be long, but a line feed inside the right part would get no indent.
constexpr HelpRow kAddExamples[] = {
    {"qfx add GAMES /a", "import GAMES's FILES.BBS, announcing each file"},
    {"qfx add UTILS /#7 /nJane_Doe /p3", "by user 7, Jane Doe, 3 points a file"},
    {"qfx -n add", "the areas of QFX-ADD.CFG, changing nothing"},
};
constexpr HelpRow kListExamples[] = {
    {"qfx list GAMES UTILS", "two areas"},
    {"qfx list /u /f GAMES", "also the records awaiting validation, and every flag"},
    {"qfx --console=utf8 list GAMES | grep Wolf", "UTF-8 on a pipe too"},
};
constexpr HelpRow kRefreshExamples[] = {
    {"qfx refresh GAMES UTILS /a", "two areas, announced"},
    {"qfx refresh /v /H GAMES", "only the records not validated, flagged Hatched"},
};
// The first example shows that tokens carry on to later areas: GAMES gets -O, and TEXTS gets both
// -O and the +F that comes before it.
constexpr HelpRow kFlagExamples[] = {
    {"qfx flag -O GAMES +F TEXTS /q", "GAMES back online; TEXTS online and free"},
    {"qfx flag +V -h UTILS", "validate every record of UTILS, clear Hatched"},
};
// The global option of the same name is given before the command word and can take =content; this
// row is for the word after scan, as the arguments in the command table show it.
constexpr HelpRow kScanOptions[] = {
    {"--skip-dupes", "pass over a file named in another area's records"},
};
constexpr HelpRow kScanExamples[] = {
    {"qfx scan GAMES /q", "records for the files of GAMES that have none"},
    {"qfx -n scan --skip-dupes", "every area, changing nothing"},
};
constexpr HelpRow kTossOptions[] = {
    {"--inbound=DIR", "where the TICs and their files are, for INBOUND"},
    {"--config=FILE", "the configuration to read, for QFX-TIC.CFG"},
    {"--", "end the options: area names follow"},
};
constexpr HelpRow kTossExamples[] = {
    {"qfx toss", "every TIC of the inbound of QFX-TIC.CFG"},
    {"qfx toss GAMES", "only the TICs of the echoes that go to GAMES"},
    {"qfx -n toss --inbound=/srv/fido/in", "another inbound, changing nothing"},
};
constexpr HelpRow kAreasOptions[] = {
    {"--names", "the names alone, one a line, for scripts"},
};
constexpr HelpRow kAreasExamples[] = {
    {"qfx areas", "every area and where it is on Linux"},
    {"qfx areas --names", "the names alone"},
};
constexpr HelpRow kCheckOptions[] = {
    {"--dupes", "also the names found in several areas"},
    {"--hash", "also the files of the same content (SHA-256)"},
};
constexpr HelpRow kCheckExamples[] = {
    {"qfx check", "every area"},
    {"qfx check --dupes --hash GAMES UTILS", "two areas, and what they share"},
};
constexpr HelpRow kPackOptions[] = {
    {"--drop-broken",
     "give records that point outside VERBOSE.DAT no text\n"
     "rather than refuse (exit 5)"},
};
constexpr HelpRow kPackExamples[] = {
    {"qfx pack", "every directory file and VERBOSE.DAT"},
    {"qfx -n pack", "what would be packed, changing nothing"},
};
// Two left parts are wider than the column allows, --format=json|html|text with 23 characters and
// --encoding=cp437|utf8 with 21, so their texts begin on the next line.
constexpr HelpRow kExportOptions[] = {
    {"--format=json|html|text",
     "one JSON document, a static web site, or the classic\n"
     "text file list (needed)"},
    {"--output=PATH",
     "JSON and text: the file to write (- for standard\n"
     "output, the default); HTML: the site's directory\n"
     "(qfx-html)"},
    {"--since=YYYY-MM-DD", "only the files uploaded on or after that day"},
    {"--title=TEXT", "HTML and text: the board's name (File areas)"},
    {"--new-days=N",
     "HTML: the new files page lists the last N days (14);\n"
     "text: a new files list of the last N days"},
    {"--link-prefix=URL",
     "HTML: link each file to URL/FOLDER/NAME, as the disk\n"
     "names them; or put {area} and {dir} in URL"},
    {"--page-size=N", "HTML: at most N files a page (500)"},
    {"--stylesheet=FILE", "HTML: style.css is a copy of FILE"},
    {"--encoding=cp437|utf8", "text: the board's bytes with CR LF (cp437), or UTF-8"},
    {"--", "end the options: area names follow"},
};
constexpr HelpRow kExportExamples[] = {
    {"qfx export --format=json GAMES > games.json", "one area for programs"},
    {"qfx export --format=html --output=/var/www/bbs --title=\"The Dungeon\"",
     "every area as a web site"},
    {"qfx export --format=json --since=1994-03-01", "the files uploaded since 1 March 1994"},
    {"qfx export --format=text --new-days=7 --output=NEWFILES.TXT",
     "the week's new files, for callers and echoes"},
};

constexpr HelpRow kFindOptions[] = {
    {"--format=text|json",
     "one line per record: area, name, size, file date and\n"
     "description (text, the default); or the document of\n"
     "export --format=json holding the records found"},
    {"--area=AREA", "search this area; may be given more than once"},
    {"--", "end the options: patterns follow"},
};
// The quotes around *.ZIP belong to the example: without them a Unix shell could replace the
// pattern with file names of the current directory before qfx sees it. The examples of move and
// remove quote their wildcards for the same reason.
constexpr HelpRow kFindExamples[] = {
    {"qfx find doom", "every record whose name is DOOM or whose texts say doom"},
    {"qfx find --area=GAMES '*.ZIP' shareware", "the ZIPs of GAMES that say shareware"},
    {"qfx find --format=json Doom levels", "as JSON, the records that say both words"},
};
constexpr HelpRow kInitExamples[] = {
    {"qfx init NEWAREA", "the empty directory file of a new catalogue area"},
    {"qfx -n init GAMES UTILS", "what would be made, making nothing"},
};
constexpr HelpRow kDescribeOptions[] = {
    {"--short=TEXT", "the description, at most 60 characters"},
    {"--long=FILE|-",
     "the long description from FILE, or standard input;\n"
     "lines end in CR LF, LF or CR, each is cut to 60\n"
     "characters and the text to 65,535 bytes; an empty\n"
     "FILE removes the long description"},
    {"--edit",
     "edit both in $VISUAL, else $EDITOR, else vi: the\n"
     "description on the first line, the long one below\n"
     "an empty line; a file left unchanged or emptied\n"
     "changes nothing"},
};
// The quoted description reaches qfx as one argument. It stays whole because the describe row of
// the command table sets whole_words; otherwise it would be split again at its blanks.
constexpr HelpRow kDescribeExamples[] = {
    {"qfx describe GAMES DOOM12.ZIP --short=\"Doom 1.2, the first episode\"", "the description"},
    {"qfx describe GAMES DOOM12.ZIP --long=doom.txt", "the long description from a file"},
    {"qfx describe GAMES DOOM12.ZIP --edit", "both, in the editor"},
};

constexpr HelpRow kMoveOptions[] = {
    {"--to=AREA", "the area the records go to (needed)"},
    {"--replace",
     "a record or a file of the name in AREA goes, and\n"
     "the one moved takes its place; without it that\n"
     "name is refused"},
};
constexpr HelpRow kMoveExamples[] = {
    {"qfx move GAMES DOOM12.ZIP --to=OLDGAMES", "one record and its file"},
    {"qfx move UPLOADS '*.ZIP' --to=UTILS", "every ZIP record, by a wildcard"},
    {"qfx -n move GAMES 'D*' --to=OLDGAMES", "what would move, changing nothing"},
};
constexpr HelpRow kRenameExamples[] = {
    {"qfx rename GAMES DOOM12.ZIP DOOM121.ZIP", "the record and its file"},
};
constexpr HelpRow kRemoveOptions[] = {
    {"--delete-file",
     "delete each record's file from the area's directory\ntoo, once the directory file is synced"},
};
constexpr HelpRow kRemoveExamples[] = {
    {"qfx remove GAMES DOOM12.ZIP", "the record; the file stays"},
    {"qfx remove GAMES \"*.TMP\" --delete-file", "the records and their files"},
    {"qfx -n remove GAMES \"Q*\"", "what would be removed, removing nothing"},
};
// The first three rows are conditions and narrow each other when given together, as the second
// example below does; the last is not a condition but says what happens to the files.
constexpr HelpRow kPurgeOptions[] = {
    {"--offline", "records flagged Offline whose file is missing now"},
    {"--older-than=DAYS", "records added more than DAYS days ago"},
    {"--unvalidated", "records without Validated"},
    {"--delete-files", "delete the records' files too"},
};
constexpr HelpRow kPurgeExamples[] = {
    {"qfx purge --offline", "offline records of every area"},
    {"qfx purge --unvalidated --older-than=30 UPLOADS", "old unvalidated uploads"},
};
constexpr HelpRow kSortOptions[] = {
    {"--by=name|date|added|size", "the order: name (the default), file date, day\nadded or size"},
    {"--reverse", "the other way round; ties keep their order"},
};
constexpr HelpRow kSortExamples[] = {
    {"qfx sort GAMES UTILS", "by name"},
    {"qfx sort --by=added --reverse UPLOADS", "the newest first"},
};

// Searched by name, so the order here does not affect the output. Each text ends in a line feed,
// on which CommandHelpText relies to leave one blank line after it. An empty {} stands for a
// command without options of its own; its slash options are not repeated here, because they come
// from the command table. A command without an entry still gets its usage, summary and slash
// options.
constexpr CommandHelp kCommandHelp[] = {
    {"add",
     "Imports each area's upload list FILES.BBS into its directory file, then\n"
     "deletes the list, or keeps in it the lines that made no record. With no\n"
     "area named, the areas are the lines of QFX-ADD.CFG: a name, switches /A /F\n"
     "/U, the uploader's number and name.\n",
     {},
     kAddExamples},
    {"list",
     "Shows each area's records under a header, then their count and size. With\n"
     "no area named, the areas are the lines of QFX-LIST.CFG.\n",
     {},
     kListExamples},
    {"refresh",
     "Brings each record up to date with its file: size, date, points and long\n"
     "description; a record whose file is gone is flagged Offline.\n",
     {},
     kRefreshExamples},
    {"flag",
     "+X sets and -X clears flag X on every record of the areas named after it:\n"
     "F(ree) V(alidated) H(atched) R(esume) O(ffline) P(rotected). The last token\n"
     "for a flag wins, and tokens carry on to later areas. Among these tokens -h\n"
     "clears Hatched: ask for help with --help.\n",
     {},
     kFlagExamples},
    {"scan",
     "Gives each file in an area's directory that has no record one, as add does\n"
     "for a FILES.BBS line; its description is the first line of its FILE_ID.DIZ.\n"
     "With no area named, every area of the catalogue.\n",
     kScanOptions, kScanExamples},
    {"toss",
     "Takes each TIC in the inbound, oldest first: its file is moved into the area\n"
     "its echo's AREA line names, and its record made as add makes one (Desc, the\n"
     "Ldesc lines or FILE_ID.DIZ, the line's switches and uploader); then the TIC\n"
     "is deleted. A TIC whose file has not arrived waits HOLD hours. One that\n"
     "cannot be tossed (a CRC-32, Size or Pw that does not match, an unknown tag,\n"
     "a file the area holds) goes to BAD with its file and a .reason line.\n"
     "QFX-TIC.CFG, in the current directory, holds lines:\n"
     "  INBOUND DIR    BAD DIR    HOLD HOURS    PASSWORD ADDRESS PASSWORD\n"
     "  AREA TAG AREA [/A] [/F] [/U] [/R] [NUMBER NAME]\n"
     "Exit status 1 when a TIC went to BAD or QFX-TIC.CFG is missing.\n",
     kTossOptions, kTossExamples},
    {"areas",
     "Shows the catalogue: number, name, title, stored path, Linux path, record\n"
     "count and directory file. It only reads.\n",
     kAreasOptions, kAreasExamples},
    {"check",
     "Reports what is wrong with the areas: text pointers outside VERBOSE.DAT,\n"
     "day numbers that are no date, duplicate names, files missing but not\n"
     "Offline, files without a record. It only reads; exit status 1 when it\n"
     "found a problem. With no area named, every area of the catalogue.\n",
     kCheckOptions, kCheckExamples},
    {"pack",
     "Rewrites VERBOSE.DAT to hold only the texts records point to; every record\n"
     "shows the same text as before. It takes no area: it works on every\n"
     "directory file.\n",
     kPackOptions, kPackExamples},
    {"export",
     "Writes the file lists of the areas named (or of every area) for programs\n"
     "or for people, changing nothing on the board.\n",
     kExportOptions, kExportExamples},
    {"find",
     "Shows the records that every pattern finds, in every area of the catalogue\n"
     "or in the areas named. A pattern finds a record whose name it matches as a\n"
     "DOS wildcard (* and ?; a plain name matches itself) or whose description or\n"
     "long description holds it as a word, regardless of case. It only reads;\n"
     "exit status 0 when a record was found, 1 when none was.\n",
     kFindOptions, kFindExamples},
    {"init",
     "Gives each catalogue area named that has no directory file an empty one,\n"
     "with the permissions and owner of the other directory files, and makes the\n"
     "area's file directory when it is missing. An area that has its directory\n"
     "file is left alone. This is the only way qfx makes a data file.\n",
     {},
     kInitExamples},
    {"describe",
     "Sets the description and the long description of the record of that name.\n"
     "Text is UTF-8 and stored in CP437: a character CP437 cannot hold is refused\n"
     "(exit status 65) and nothing changes. The new long description is appended\n"
     "to VERBOSE.DAT; texts equal to the record's change nothing.\n",
     kDescribeOptions, kDescribeExamples},
    {"remove",
     "Takes the records whose names the NAMEs match (DOS wildcards * and ?) out\n"
     "of the area's directory file, in place. Their long descriptions become\n"
     "unused: pack reclaims them. A NAME that matches nothing is warned of, and\n"
     "the run ends with 1 after the rest.\n",
     kRemoveOptions, kRemoveExamples},
    {"purge",
     "Takes out of each area named (every area when none is) the records that\n"
     "match every condition given, at least one, and says per area how many.\n",
     kPurgeOptions, kPurgeExamples},
    {"sort",
     "Puts each area's records in order, in place: names in byte order of their\n"
     "upper case, dates and sizes from the least. An area already in order is\n"
     "left as it is.\n",
     kSortOptions, kSortExamples},
    {"move",
     "Moves each record a NAME matches (a DOS wildcard, any case) to the end of\n"
     "the directory file of the area --to names, every field kept, and its file\n"
     "to that area's directory; a record whose file is missing moves alone,\n"
     "flagged Offline. The records and files move together or not at all, even\n"
     "when the run is killed or the power fails: the next run finishes it.\n",
     kMoveOptions, kMoveExamples},
    {"rename",
     "Gives the record OLD and its file the name NEW, a DOS 8.3 name stored in\n"
     "upper case that no record and no file of the area has. Both change\n"
     "together or not at all.\n",
     {},
     kRenameExamples},
};

// Writes a heading, the rows and a closing blank line. The width counts from after the two blanks
// of indent, so with a width of 10 the left part "/q" is followed by 8 blanks and the text starts
// after 12 columns.
void AppendRows(std::string& out, std::string_view heading, std::span<const HelpRow> rows,
                size_t width) {
  out += heading;
  out += '\n';
  for (const HelpRow& row : rows) {
    out += "  ";
    out += row.left;
    // Asks for at least two blanks between the columns. The test also protects the subtraction in
    // the other branch: size_t is unsigned, so a left part longer than the width would wrap to a
    // huge count of blanks.
    if (row.left.size() + 2 > width) {
      out += "\n  ";
      out.append(width, ' ');
    } else {
      out.append(width - row.left.size(), ' ');
    }
    // A second line of the text starts under the first.
    for (char c : row.right) {
      out += c;
      // The extra 2 makes up for the row's indent. A text should not end in a line feed, or a line
      // of blanks would follow it.
      if (c == '\n') out.append(width + 2, ' ');
    }
    out += '\n';
  }
  out += '\n';
}

// The commands that take a slash option, for the general help.
std::string TakenBy(char letter) {
  // Names come in the order of the command table: 'q' gives "add, refresh, flag, scan". A letter
  // that no command takes gives an empty string.
  std::string names;
  for (const CommandInfo& command : Commands()) {
    if (!TakesSlashOption(command, letter)) continue;
    if (!names.empty()) names += ", ";
    names += command.name;
  }
  return names;
}

// The slash options of one command or (with nullptr) of all, each then
// saying which commands take it.
void AppendSlashOptions(std::string& out, std::string_view heading, const CommandInfo* command) {
  // Options and texts are filled side by side, so index i means the same option in both. The
  // pointers go into the static table and stay good.
  std::vector<const SlashOption*> options;
  std::vector<std::string> texts;
  for (const SlashOption& option : kSlashOptions) {
    if (command != nullptr && !TakesSlashOption(*command, option.letter)) continue;
    options.push_back(&option);
    // Copied into a string because the general help adds to it, which a view of a literal cannot
    // do.
    texts.emplace_back(option.right);
    // For /u this gives "show unvalidated records too (list)". The help of a single command leaves
    // the note out, since the answer is plain there.
    if (command == nullptr) texts.back() += " (" + TakenBy(option.letter) + ")";
  }
  // Commands such as areas take no slash options; returning here keeps a heading without rows out
  // of their help.
  if (options.empty()) return;
  // The rows point into `texts`, which no longer grows.
  std::vector<HelpRow> rows;
  for (size_t i = 0; i < options.size(); ++i) rows.push_back({options[i]->left, texts[i]});
  // The widest left part, "/nXX_YY", has 7 characters and so leaves 3 blanks within the width of
  // 10.
  AppendRows(out, heading, rows, 10);
}

// Gives nullptr for a command without an entry, so callers must test the result before they use
// it.
const CommandHelp* HelpOf(std::string_view name) {
  for (const CommandHelp& help : kCommandHelp) {
    if (help.name == name) return &help;
  }
  return nullptr;
}

}  // namespace

// Takes its commands and slash options from the tables, so a new row in the command table appears
// here without a change. The sections come in a fixed order, and each ends in a blank line so that
// the next heading stands apart.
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
    // The summary gets a line of its own because the argument texts differ too much in length to
    // share a column with it.
    out += "\n      ";
    out += command.summary;
    out += '\n';
  }
  // Written by hand because help has no row in the command table and the loop above cannot list
  // it.
  out += "  help [command]\n      this help, or a command's: its options and examples\n";
  out += '\n';
  AppendSlashOptions(
      out, "Slash options (after the command word; the first two characters count):", nullptr);
  // Flag tokens begin with + or -, not with a slash, so no row of the slash option table describes
  // them.
  out +=
      "Flag tokens (flag): +X sets and -X clears flag X, one of F(ree) V(alidated)\n"
      "H(atched) R(esume) O(ffline) P(rotected).\n\n";
  // Each table passes its own width, chosen to suit its left parts: 22 for options, 18 for
  // variable names and 5 for numbers.
  AppendRows(out, "Global options:", kGlobalOptions, 22);
  AppendRows(out, "Environment:", kEnvironment, 18);
  AppendRows(out, "Exit status:", kExitStatus, 5);
  out +=
      "Failures and warnings go to standard error; standard output keeps the board's\n"
      "bytes unless it is a terminal.\n";
  out += "See qfx COMMAND --help for a command, qfx(1) for the whole manual.\n";
  return out;
}

// Assembles one command's help in order: usage, summary, longer text, slash options, other options
// and examples. Parts the command lacks are skipped with their headings.
std::string CommandHelpText(const CommandInfo& command) {
  // This start is 31 characters long. For add, the name, a blank and 23 characters of arguments
  // make 58, so they stay on the line; for describe the sum is 31 + 8 + 1 + 49 = 89, so its
  // arguments go on the next.
  std::string out = "Usage: qfx [GLOBAL OPTION ...] ";
  out += command.name;
  // Arguments that do not fit on the line go on the next, indented.
  out += out.size() + 1 + command.arguments.size() < 80 ? " " : "\n           ";
  out += command.arguments;
  out += '\n';
  // A copy, because the view in the table cannot be changed. The table keeps summaries in lower
  // case without a full stop, as the general help shows them; here the line becomes a sentence.
  // The empty check keeps the capital from being written into a string with no characters.
  std::string summary(command.summary);
  if (!summary.empty()) summary[0] = AsciiUpper(summary[0]);
  out += summary;
  out += ".\n\n";
  const CommandHelp* help = HelpOf(command.name);
  if (help != nullptr) {
    out += help->about;
    // The text already ends its last line, so this adds the blank line after it.
    out += '\n';
  }
  // Passing the command limits the list to the options it takes and drops the notes on which
  // commands take them.
  AppendSlashOptions(out,
                     "Slash options (the first two characters count, case significant):", &command);
  // The null test must come first, since help may be nullptr. AppendRows would print the heading
  // even over no rows, hence the test for empty options.
  if (help != nullptr && !help->options.empty()) AppendRows(out, "Options:", help->options, 22);
  if (help != nullptr && !help->examples.empty()) {
    out += "Examples:\n";
    // Not laid out by AppendRows: command lines are often longer than a column could be, so the
    // explanation goes below, indented by six blanks.
    for (const HelpRow& example : help->examples) {
      out += "  ";
      out += example.left;
      out += "\n      ";
      out += example.right;
      out += '\n';
    }
    out += '\n';
  }
  out += "Global options, such as -C DIR and -n, go before the command word: see\n";
  out += "qfx --help. See qfx(1) for the whole manual.\n";
  return out;
}

// Starting from a std::string makes both + signs join text, which two plain literals could not do.
// The line feed is included, so the caller can write the result as it is.
std::string VersionLine() { return std::string("qfx ") + QFX_VERSION + "\n"; }

}  // namespace qfx
