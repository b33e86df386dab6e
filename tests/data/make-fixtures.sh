#!/bin/sh
# Makes the LHA and ARC archives under tests/data with real archivers, once.
# The tests only read them; they need neither tool. Needs Debian's
# jlha-utils (jlha) and arc:  apt-get install jlha-utils arc
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The description: CR LF lines, one of 75 characters, a final empty line.
printf 'QFX SAMPLE UPLOAD v1.0 - a test archive\r\n' > FILE_ID.DIZ
printf '%075d\r\n' 0 | tr 0 = >> FILE_ID.DIZ
printf 'line two line two line two line two\r\n' >> FILE_ID.DIZ
printf 'line two line two line two line two\r\n' >> FILE_ID.DIZ
printf '\r\n' >> FILE_ID.DIZ
mkdir DOCS
printf 'not the root one\r\n' > DOCS/FILE_ID.DIZ
seq 1 200 > README.TXT
TZ=UTC touch -d '1994-03-01 12:00:00' FILE_ID.DIZ DOCS/FILE_ID.DIZ README.TXT DOCS

# DOCS/FILE_ID.DIZ comes last so that a reader taking the last match fails.
jlha c1 DESC1.LZH FILE_ID.DIZ README.TXT DOCS/FILE_ID.DIZ >/dev/null
jlha c2 DESC2.LHA FILE_ID.DIZ README.TXT DOCS/FILE_ID.DIZ >/dev/null
# arc packs names in 8.3 form and has no folders.
arc a DESC.ARC FILE_ID.DIZ README.TXT >/dev/null

cp DESC1.LZH DESC2.LHA DESC.ARC "$here/"
