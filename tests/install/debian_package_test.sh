#!/bin/sh
# Builds the Debian package from the build tree into a scratch directory,
# unpacks it into a private root and runs what it installed.
# debian_package_test.sh BUILD_DIR CPACK VERSION QFX MANUAL_PAGE
# Exit 77 (skipped) where the Debian tools are missing.
set -u
build=$1
cpack=$2
version=$3
built_qfx=$4
manual_page=$5

for tool in dpkg dpkg-deb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not installed: skipped"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
check() {  # check WHAT: reports a failed test of the preceding command
  echo "FAILED: $1"
  fail=1
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
set -- "$scratch"/out/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  cat "$scratch/cpack.log"
  echo "FAILED: expected one .deb, found: $*"
  exit 1
fi
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qfx ] || check "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || check "Version is '$(field Version)', not $version"
field Depends | grep -Eq '(^|, )libarchive13' || check "Depends lacks libarchive13: '$(field Depends)'"
field Depends | grep -Eq '(^|, )libsqlite3-0' || check "Depends lacks libsqlite3-0: '$(field Depends)'"
for archiver in arj nomarch; do
  field Recommends | grep -Eq "(^|, )$archiver(,|$| )" || check "Recommends lacks $archiver: '$(field Recommends)'"
done
[ -n "$(field Maintainer)" ] || check "no Maintainer"
[ -n "$(field Description)" ] || check "no Description"

# The description names every command of the help (its lines "  WORD ...").
words=$("$built_qfx" help 2>/dev/null | sed -n 's/^  \([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p')
[ -n "$words" ] || check "no command words in qfx help"
for word in $words help; do
  field Description | grep -Eq "(^| )$word( |$)" || check "Description does not name $word"
done
field Maintainer | grep -q '@localhost' && check "Maintainer is a placeholder: '$(field Maintainer)'"

# Exactly the program, its manual page, its completion, the export schema,
# the copyright file and the changelog, nothing from the tests.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$scratch/files"
printf '%s\n' ./usr/bin/qfx ./usr/share/bash-completion/completions/qfx ./usr/share/man/man1/qfx.1.gz \
  ./usr/share/qfx/qfx-export.schema.json ./usr/share/doc/qfx/copyright \
  ./usr/share/doc/qfx/changelog.gz | sort >"$scratch/expected"
cmp -s "$scratch/files" "$scratch/expected" || { check "package contents:"; cat "$scratch/files"; }

# Debian's own checker, where it is installed: no error and no warning.
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>&1 ||
    { check "lintian:"; cat "$scratch/lintian.out"; }
else
  echo "lintian not installed: the package was not checked by it"
fi

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAILED: dpkg -x"; exit 1; }
[ -x "$root/usr/bin/qfx" ] || { echo "FAILED: no executable usr/bin/qfx"; exit 1; }
gzip -dc "$root/usr/share/man/man1/qfx.1.gz" | cmp -s - "$manual_page" ||
  check "installed manual page differs from $manual_page"
source_dir=$(dirname "$(dirname "$manual_page")")
gzip -dc "$root/usr/share/doc/qfx/changelog.gz" | cmp -s - "$source_dir/debian/changelog" ||
  check "installed changelog differs from debian/changelog"
head -n 1 "$source_dir/debian/changelog" | grep -q "^qfx ($version) " ||
  check "debian/changelog does not begin with version $version: $(head -n 1 "$source_dir/debian/changelog")"
cmp -s "$root/usr/share/doc/qfx/copyright" "$source_dir/debian/copyright" ||
  check "installed copyright file differs from debian/copyright"
grep -q "^Copyright (c) 2027 the qfx developers$" "$source_dir/LICENSE" || check "LICENSE lacks its notice"
grep -q "^Copyright: 2027 the qfx developers$" "$source_dir/debian/copyright" ||
  check "debian/copyright lacks the notice of LICENSE"
completion=$(dirname "$manual_page")/completion/qfx.bash
cmp -s "$root/usr/share/bash-completion/completions/qfx" "$completion" ||
  check "installed completion differs from $completion"
schema=$(dirname "$manual_page")/qfx-export.schema.json
cmp -s "$root/usr/share/qfx/qfx-export.schema.json" "$schema" || check "installed export schema differs from $schema"

# No arguments: banner and usage, no file read, status 0; the same bytes as
# the program of the build tree.
mkdir "$scratch/empty"
(cd "$scratch/empty" && "$root/usr/bin/qfx" >"$scratch/installed.out" 2>"$scratch/installed.err")
status=$?
[ "$status" -eq 0 ] || check "installed qfx exited with $status"
[ -s "$scratch/installed.err" ] && { check "installed qfx wrote to standard error:"; cat "$scratch/installed.err"; }
# An empty line, the banner, an empty line, the 19 usage lines, an empty line.
[ "$(wc -l <"$scratch/installed.out")" -eq 23 ] || check "installed qfx printed $(wc -l <"$scratch/installed.out") lines, not 23"
grep -q "^USAGE:  QFX command \[options\] \[file.1 \[file.2 \[...\]\]\]$(printf '\r')\$" "$scratch/installed.out" ||
  check "no usage line in the output of the installed qfx"
(cd "$scratch/empty" && "$built_qfx" >"$scratch/built.out" 2>/dev/null)
cmp -s "$scratch/installed.out" "$scratch/built.out" || check "installed and built qfx print different texts"

[ $fail -eq 0 ] && echo "ok: $(basename "$deb")"
exit $fail
