#!/bin/bash
# The bash completion, sourced as bash-completion would, offers the command
# words, the global options, each command's slash options and flag tokens,
# and the area names of the board in the current directory or of -C/--board.
# completion_test.sh SCRIPT QFX SAMPLE_BOARD   (exit 77, skipped, without
# bash-completion)
set -u
script=$1
qfx=$2
sample_board=$3
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "bash-completion not installed: skipped"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$sample_board" "$scratch/board" || exit 1
mkdir "$scratch/elsewhere"
fail=0

# candidates DIR WORD...: the completion's answer for the last word, typed in DIR.
candidates() {
  local dir=$1
  shift
  (cd "$dir" && bash -c '
    source "$1"; source "$2"; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _qfx; printf "%s\n" "${COMPREPLY[@]}"' _ "$framework" "$script" "$@" | sort | tr '\n' ' ' |
    sed 's/ $//')
}

# Each case: directory|words, separated by blanks, the last one partial|expected, sorted.
while IFS='|' read -r where words expected; do
  [ -n "$where" ] || continue
  case $where in
    board) dir=$scratch/board ;;
    elsewhere) dir=$scratch/elsewhere ;;
  esac
  words=${words//BOARD/$scratch/board}
  # shellcheck disable=SC2086
  read -ra list <<<"$words"
  [[ $words == *" " ]] && list+=("")
  list[0]=$qfx
  got=$(candidates "$dir" "${list[@]}")
  if [ "$got" != "$expected" ]; then
    echo "FAILED: '$words' in $where: got '$got', expected '$expected'"
    fail=1
  fi
done <<'TABLE'
elsewhere|qfx r|refresh remove rename
elsewhere|qfx ref|refresh
elsewhere|qfx |add areas check describe export find flag help init list move pack purge refresh remove rename scan sort toss
elsewhere|qfx -n f|find flag
elsewhere|qfx -n fl|flag
elsewhere|qfx --d|--dry-run
elsewhere|qfx --con|--console=dos --console=utf8
elsewhere|qfx --console = u|utf8
elsewhere|qfx -n --|-- --all-formats --board= --check-command= --check-timeout= --console=dos --console=utf8 --dry-run --help --no-warnings --quarantine= --quiet --skip-dupes --test-archives --version
elsewhere|qfx --qui|--quiet
elsewhere|qfx help |add areas check describe export find flag init list move pack purge refresh remove rename scan sort toss
elsewhere|qfx help li|list
elsewhere|qfx help list |
board|qfx list --|--help
board|qfx add /|/# /F /U /a /d /n /p /q
board|qfx list /|/f /u
board|qfx refresh /|/# /F /H /a /d /n /p /q /v
board|qfx flag +|+F +H +O +P +R +V
board|qfx flag -V -|--help -F -H -O -P -R -V
board|qfx areas --n|--names
board|qfx scan --|--help --skip-dupes
board|qfx scan /|/# /F /U /a /d /n /p /q
board|qfx list |GAMES TEXTS UTILS
board|qfx list g|GAMES
board|qfx -n refresh /q u|UTILS
elsewhere|qfx list G|
elsewhere|qfx -C BOARD list G|GAMES
elsewhere|qfx --board=BOARD flag +F T|TEXTS
elsewhere|qfx --board = BOARD list U|UTILS
elsewhere|qfx -C BOARD |add areas check describe export find flag help init list move pack purge refresh remove rename scan sort toss
board|qfx export --f|--format=html --format=json --format=text
board|qfx check --|--dupes --hash --help
board|qfx check g|GAMES
board|qfx pack --|--drop-broken --help
board|qfx pack |
board|qfx export --format = j|json
board|qfx export --format=json |GAMES TEXTS UTILS
board|qfx find --f|--format=json --format=text
board|qfx find --area=g|--area=GAMES
board|qfx find --area = u|UTILS
board|qfx find doo|
board|qfx init |GAMES TEXTS UTILS
board|qfx describe |GAMES TEXTS UTILS
board|qfx describe GAMES |
board|qfx describe GAMES DOOM12.ZIP --|--edit --help --long= --short=
board|qfx move |GAMES TEXTS UTILS
board|qfx move GAMES |
board|qfx move GAMES DOOM12.ZIP --|-- --help --replace --to=
board|qfx move GAMES DOOM12.ZIP --to=u|--to=UTILS
board|qfx rename g|GAMES
board|qfx rename GAMES DOOM12.ZIP |
board|qfx rename GAMES DOOM12.ZIP NEW.ZIP --|-- --help
board|qfx remove g|GAMES
board|qfx remove GAMES |
board|qfx remove GAMES DOOM12.ZIP --|-- --delete-file --help
board|qfx purge --|-- --delete-files --help --offline --older-than= --unvalidated
board|qfx purge --offline |GAMES TEXTS UTILS
board|qfx sort --by=|--by=added --by=date --by=name --by=size
board|qfx sort --|-- --by=added --by=date --by=name --by=size --help --reverse
board|qfx sort --reverse u|UTILS
TABLE

[ $fail -eq 0 ] && echo "ok: completion"
exit $fail
