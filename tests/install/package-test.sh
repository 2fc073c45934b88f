#!/usr/bin/env bash
# The Debian package from end to end, as root: cpack -G DEB builds it, dpkg installs it, the
# installed drill program runs a lesson headless on a copy of the installed example courses,
# the installed report reads its grade, the installed selector example starts the installed
# drill program, and dpkg --purge removes it again: every path of the package is then as it
# was before (there or not there). Skipped (status 77) when not root, without dpkg, or when a
# pavo package is installed already (a real installation is never touched).
#
#   tests/install/package-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
source "$(dirname "$0")/example-lesson.sh"
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null && command -v cpack >/dev/null || skip "no dpkg or cpack"

# One run at a time on this machine; a run that was killed left its marker and its package.
exec 9>/var/lock/pavo-package-test.lock
flock 9
marker=/var/lib/pavo-package-test.installed
if dpkg-query -W -f='${Status}' pavo 2>/dev/null | grep -q "installed"; then
  [ -e "$marker" ] || skip "a pavo package is installed already"
  dpkg --purge pavo >/dev/null
fi

work=$(mktemp -d)
cleanup() {
  if [ -e "$marker" ]; then
    dpkg --purge pavo >/dev/null 2>&1 || true
    rm -f "$marker"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; exit 1; }
deb=$(ls "$work"/package/pavo_*.deb)
dpkg-deb -f "$deb" Depends | grep -Eq "gtest|gmock|clang|chromium|python|tmux|xvfb" &&
  fail "the package depends on test tools: $(dpkg-deb -f "$deb" Depends)"

# Every path the package holds, and which of them exist before it is installed.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||; s|/$||' | grep -v '^$' >"$work/paths"
existing() { while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/paths"; true; }
existing >"$work/before"

touch "$marker"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; exit 1; }

for program in pavocai klusel pavocourse dbftool pavoreport pictool pavoweb; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not installed in /usr/bin"
  "/usr/bin/$program" --version | grep -q "^$program " || fail "$program --version"
  man -w "$program" >/dev/null 2>&1 || fail "man $program finds no page"
done
[ -f /usr/share/pavo/examples/courses/SEITODB.DBF ] && fail "the package holds trial grades"

# A lesson of the first example course, then the report of the course directory.
cp -r /usr/share/pavo/examples/courses "$work/courses"
example_lesson_keys Aoi "$work/courses" >"$work/lesson.keys"
(cd "$work/courses" && PAVO_DISPLAY=headless PAVO_DUMP_DIR="$work/dumps" /usr/bin/pavocai \
   <"$work/lesson.keys" >/dev/null 2>&1) || true
[ -f "$work/dumps/menu.txt" ] || fail "the installed drill program did not come back to its menu"
(cd "$work/courses" && /usr/bin/pavoreport . -o "$work/report.html" --csv "$work/grades.csv") \
  >"$work/report.log" 2>&1 || fail "the installed report failed: $(cat "$work/report.log")"
grep -q "Aoi" "$work/grades.csv" 2>/dev/null || fail "the report has no record of the lesson"

# The installed selector set-up, copied elsewhere, starts the installed drill program.
cp -r /usr/share/pavo/examples "$work/examples"
(cd "$work/examples/selector" && printf 'RET\nRET\ndump started\n' |
   PAVO_DISPLAY=headless PAVO_DUMP_DIR="$work/selector-dumps" /usr/bin/klusel >/dev/null 2>&1) || true
grep -q "コース説明" "$work/selector-dumps/started.txt" 2>/dev/null ||
  fail "the installed selector example did not start the drill program"

# The service: its program installed, its settings a configuration file of the package, which
# the installed server reads (with the course folder of this run and a free port of its own).
unit=/usr/lib/systemd/system/pavoweb.service
grep -q '^ExecStart=/usr/bin/pavoweb --config /etc/pavo/pavoweb.conf$' "$unit" 2>/dev/null ||
  fail "no pavoweb service starting /usr/bin/pavoweb --config /etc/pavo/pavoweb.conf"
dpkg-query -W -f='${Conffiles}' pavo | grep -q '/etc/pavo/pavoweb.conf' ||
  fail "/etc/pavo/pavoweb.conf is not a configuration file of the package"
sed -e "s|/srv/pavo/courses|$work/courses|" -e 's|^listen = .*|listen = "127.0.0.1:0"|' \
  /etc/pavo/pavoweb.conf >"$work/pavoweb.conf" 2>/dev/null
timeout 10 /usr/bin/pavoweb --config "$work/pavoweb.conf" >"$work/web.out" 2>"$work/web.log" || true
grep -q '^listening on http://127.0.0.1:' "$work/web.out" ||
  fail "the installed server does not start with the installed settings: $(cat "$work/web.log")"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/lib/systemd/system/pavoweb.service >"$work/unit.log" 2>&1 ||
    fail "the pavoweb unit: $(cat "$work/unit.log")"
fi

dpkg --purge pavo >"$work/dpkg.log" 2>&1 || fail "dpkg --purge failed: $(cat "$work/dpkg.log")"
rm -f "$marker"
existing >"$work/after"
diff "$work/before" "$work/after" >"$work/left" || fail "not as before the package: $(cat "$work/left")"
exit $failed
