#!/bin/sh
# make install of the build tree into a staging root with its own prefix:
# the program stripped of debugging information and symbols, with its
# manual page, completion, export schema and copyright file, all under DESTDIR/PREFIX;
# make uninstall takes them away again.
# make_install_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/stage
prefix=/opt/qfx-staged
fail=0
check() {  # check WHAT: reports a failed test of the preceding command
  echo "FAILED: $1"
  fail=1
}

if ! make -C "$source_dir" install BUILD="$build" PREFIX="$prefix" DESTDIR="$stage" \
  >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAILED: make install"
  exit 1
fi

root=$stage$prefix
for file in bin/qfx share/man/man1/qfx.1.gz share/bash-completion/completions/qfx \
  share/qfx/qfx-export.schema.json share/doc/qfx/copyright share/doc/qfx/changelog.gz; do
  [ -f "$root/$file" ] || check "make install left no $prefix/$file under DESTDIR"
done
# Nothing outside DESTDIR/PREFIX.
found=$(cd "$stage" && find . -type f | grep -v "^\.$prefix/" || true)
[ -z "$found" ] || check "make install wrote outside PREFIX: $found"

qfx=$root/bin/qfx
if [ -f "$qfx" ]; then
  sections=$(readelf -S --wide "$qfx" | grep -Eo '\.(debug_[a-z_]+|symtab)' | sort -u | tr '\n' ' ')
  [ -z "$sections" ] || check "installed qfx is not stripped: it holds $sections"
  "$qfx" --version >"$scratch/version.out" 2>&1 || check "installed qfx --version failed"
  grep -q '^qfx ' "$scratch/version.out" || check "installed qfx --version said: $(cat "$scratch/version.out")"
fi

make -C "$source_dir" uninstall PREFIX="$prefix" DESTDIR="$stage" >"$scratch/uninstall.log" 2>&1 ||
  check "make uninstall failed: $(cat "$scratch/uninstall.log")"
left=$(cd "$stage" && find . -type f)
[ -z "$left" ] || check "make uninstall left: $left"

[ $fail -eq 0 ] && echo "ok: staged under DESTDIR$prefix, stripped"
exit $fail
