#!/usr/bin/env bash
# Every program has --version ("NAME VERSION", status 0, nothing on standard error) and a
# manual page whose text, as man shows it, is exactly what --help prints.
#
#   tests/install/man-pages.sh BUILD_DIR VERSION PROGRAM_PATH...
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR VERSION PROGRAM_PATH...}
version=${2:?}
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The DESCRIPTION section as man renders it, without the indentation and the trailing blanks.
shown_description() {
  MANWIDTH=200 man -l "$1" 2>/dev/null | sed -n '/^DESCRIPTION$/,$p' | sed '1d;$d' |
    sed 's/^       //' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

for program in "$@"; do
  name=$(basename "$program")
  out=$("$program" --version 2>"$work/$name.version-err") || fail "$name --version ended with $?"
  [ "$out" = "$name $version" ] || fail "$name --version says '$out'"
  [ -s "$work/$name.version-err" ] && fail "$name --version wrote to standard error"
  page="$build/docs/man/$name.1"
  if [ ! -f "$page" ]; then
    fail "$name has no manual page $page"
    continue
  fi
  head -n 1 "$page" | grep -q "^\.TH ${name^^} 1 " || fail "$page is not a section 1 page of $name"
  MANWIDTH=200 man -l "$page" 2>/dev/null | grep -q "^NAME$" || fail "man cannot show $page"
  diff <(shown_description "$page") <("$program" --help | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}') \
    >"$work/$name.man-diff" || fail "$name: the manual page differs from --help:
$(head -n 20 "$work/$name.man-diff")"
done
exit $failed
