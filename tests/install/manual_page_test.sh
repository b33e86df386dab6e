#!/bin/sh
# The manual page renders without a single groff warning and documents every
# command, option, flag letter, file, variable and exit status.
# manual_page_test.sh PAGE [GROFF]   (exit 77, skipped, without groff)
set -u
page=$1
groff=${2:-}
[ -x "$groff" ] || groff=$(command -v groff 2>/dev/null || true)
if [ -z "$groff" ]; then
  echo "groff not installed: skipped"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0

if ! "$groff" -ww -man -Tutf8 "$page" >/dev/null 2>"$scratch/warnings"; then
  echo "groff failed on $page"
  fail=1
fi
if [ -s "$scratch/warnings" ]; then
  echo "groff warnings:"
  cat "$scratch/warnings"
  fail=1
fi

# Plain text, lines long enough that no entry is broken across two.
"$groff" -man -Tascii -P-cbou -rLL=2000n "$page" 2>/dev/null >"$scratch/text"

# Each pattern must match a line of the rendered page (grep -E).
while IFS='|' read -r what pattern; do
  [ -n "$what" ] || continue
  if ! grep -Eq -- "$pattern" "$scratch/text"; then
    echo "missing $what: /$pattern/"
    fail=1
  fi
done <<'TABLE'
section NAME|^NAME$
section SYNOPSIS|^SYNOPSIS$
section DESCRIPTION|^DESCRIPTION$
section COMMANDS|^COMMANDS$
section OPTIONS|^OPTIONS$
section FILES|^FILES$
section ENVIRONMENT|^ENVIRONMENT$
section EXIT STATUS|^EXIT STATUS$
section EXAMPLES|^EXAMPLES$
section SEE ALSO|^SEE ALSO$
command add|^ +add \[option \.\.\.\] \[area \.\.\.\]
command list|^ +list \[option \.\.\.\] \[area \.\.\.\]
command refresh|^ +refresh \[option \.\.\.\] area \.\.\.
command flag|^ +flag \[\+X\|-X \.\.\.\] area \.\.\.
global -C|^ +-C dir, --board=dir( |$)
global --dry-run|^ +-n, --dry-run( |$)
global --help|^ +-h, --help( |$)
global --version|^ +--version( |$)
global --console=utf8|^ +--console=utf8( |$)
global --console=dos|^ +--console=dos( |$)
global --no-warnings|^ +--no-warnings( |$)
global --quiet|^ +--quiet( |$)
global --all-formats|^ +--all-formats( |$)
command help|^ *qfx help \[command\]
lock timeout rule|whole seconds written in digits alone, 0 to 86400
command areas|^ +areas \[--names\] \[area \.\.\.\]
command toss|^ +toss \[--inbound=dir\] \[--config=file\] \[area \.\.\.\]
file QFX-TIC.CFG|^ +QFX-TIC\.CFG( |$)
tic config example|^ +AREA +PC_UTILS +UTILS /R 42 Jane Q Uploader
status 64|^ +64 +The command line could not be read
file completion|^ +/usr/share/bash-completion/completions/qfx( |$)
option /#XXX|^ +/#XXX( |$)
option /a|^ +/a( |$)
option /d|^ +/d( |$)
option /f|^ +/f( |$)
option /F|^ +/F( |$)
option /H|^ +/H( |$)
option /nXX_YY|^ +/nXX_YY( |$)
option /pXXX|^ +/pXXX( |$)
option /q|^ +/q( |$)
option /u|^ +/u( |$)
option /U|^ +/U( |$)
option /v|^ +/v( |$)
two characters count|first two characters are compared, case significant
hexadecimal numbers|\$ followed by hexadecimal digits
flag F|^ +F +Free$
flag V|^ +V +Validated$
flag H|^ +H +Hatched$
flag R|^ +R +Resume$
flag O|^ +O +Offline$
flag P|^ +P +Protected$
last flag token wins|last token that names it wins
add line format|AREA \[/A\] \[/F\] \[/U\] USERNUMBER USER NAME
number then a blank|must be followed by a blank
list line format|one area name per line
file QF.DAT|^ +QF\.DAT( |$)
file FBASES.DAT|^ +FBASES\.DAT( |$)
file AREA.DIR|^ +AREA\.DIR( |$)
file VERBOSE.DAT|^ +VERBOSE\.DAT( |$)
file FILES.BBS|^ +FILES\.BBS( |$)
file QFX-ADD.CFG|^ +QFX-ADD\.CFG( |$)
file QFX-LIST.CFG|^ +QFX-LIST\.CFG( |$)
file QFX-ANNOUNCE.TXT|^ +QFX-ANNOUNCE\.TXT( |$)
variable QFX_DRIVE_X|^ +QFX_DRIVE_X( |$)
variable TZ|^ +TZ( |$)
variable TMPDIR|^ +TMPDIR( |$)
drive example|QFX_DRIVE_C=/srv/bbs the path C:\\QF\\DATA\\ names /srv/bbs/QF/DATA/
status 0|^ +0 +The run ended normally
status 1|^ +1 +add or list needed its configuration file
status 2|^ +2 +File not found
status 3|^ +3 +Path not found
status 4|^ +4 +Too many open files
status 5|^ +5 +Access denied
status 100|^ +100 +Read fault
status 101|^ +101 +Write fault
runtime error line|"Runtime error NNN at PLACE\."
archiver arj|ARJ +extracted by arj\(1\)
archiver nomarch|ARC +extracted by nomarch\(1\)
no shell|started without a shell
missing archiver|a missing or failing archiver
never|creates a data file only when init is asked to make an area's empty directory file
command find|^ +find \[--format=text\|json\] \[--area=area \.\.\.\] pattern \.\.\.
command init|^ +init area \.\.\.
command describe|^ +describe area name \[--short=text\] \[--long=file\|-\] \[--edit\]
variable VISUAL|^ +VISUAL, EDITOR( |$)
status 65|^ +65 +describe was given a text that cannot be stored
command move|^ +move area name \.\.\. --to=area \[--replace\]
command rename|^ +rename area old new
TABLE

exit $fail
