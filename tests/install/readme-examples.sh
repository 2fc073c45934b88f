#!/usr/bin/env bash
# Every shell example of the README, taken from the README itself so that the two cannot drift,
# run against this build: each ```sh block's commands (a line ending in a backslash continues on
# the next), with the paths of the examples turned into paths of the test (below). A command
# must end with status 0, a headless drill run with 3 (its script ends while it waits for a
# key), and a pavoweb command must start its server listening. Besides, the README's two package
# lists are the lists scripts/deps.sh installs.
#
#   tests/install/readme-examples.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?}" && pwd)
source "$(dirname "$0")/example-lesson.sh"
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Commands not run, each with why; the test's own build stands in for them. A changed command
# is no longer in this list and is run.
not_run=(
  "./run.sh"        # builds the whole tree and starts the program in this terminal
  "./test.sh"       # the whole test suite, this test among it
  "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAVO_TESTS=OFF -DPAVO_BENCH=OFF"  # a build of its own
  "cmake --build build -j"
)

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
http_port=$(free_port)
https_port=$(free_port)

# The examples' paths and addresses in the test: the example's own build tree is this build,
# a course directory a copy of the built examples with grades of Aoi and Ken (May 2026), servers
# on loopback at free ports, a self-signed certificate, an installation into a folder.
substitute() {
  sed -e "s|^sudo ||" \
      -e "s|/school/|$work/school/|g" \
      -e "s|/path/to/courses|$work/school/class2a|g" \
      -e "s|/tmp/shots|$work/shots|g" \
      -e "s|build/examples/|$work/examples/|g" \
      -e "s|cmake --install build|cmake --install $build --prefix $work/prefix|" \
      -e "s|\([ (]\)build/|\1$build/|g; s|^build/|$build/|" \
      -e "s|/etc/ssl/certs/drill.pem|$work/drill.pem|; s|/etc/ssl/private/drill.key|$work/drill.key|" \
      -e "s|0\.0\.0\.0:|127.0.0.1:|g; s|:8098|:$http_port|g; s|:8443|:$https_port|g"
}

make_fixtures() {
  cp -r "$build/examples" "$work/examples"
  cp "$build/examples/courses/PAVOCAI1.CFG" "$work/"  # the configuration the report reads
  mkdir "$work/school"
  local class students
  for class in class2a class2b; do
    cp -r "$build/examples/courses" "$work/school/$class"
    rm -f "$work/school/$class"/SEITODB.*
    students="Aoi"
    [ "$class" = class2a ] && students="Aoi Ken"
    for student in $students; do
      example_lesson_keys "$student" "$work/school/$class" |
        (cd "$work/school/$class" && PAVO_DISPLAY=headless PAVO_CLOCK="2026-05-12 10:00:00" \
           "$build/drill/pavocai" >/dev/null 2>&1) || true
    done
  done
  # The school's configuration file: the README's own.
  awk '/^```toml$/ { block = 1; next } /^```/ { block = 0 } block' "$source_dir/README.md" |
    substitute >"$work/school/pavoweb.conf"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=drill.school.example \
    -keyout "$work/drill.key" -out "$work/drill.pem" >/dev/null 2>&1
}

# Runs a server command in the background: it must listen on its port (the HTTP port when the
# command names none: a configuration file's) within 10 seconds.
run_server() {
  local command=$1 port
  port=$(grep -o '127\.0\.0\.1:[0-9]*' <<<"$command" | head -n 1 | cut -d: -f2 || true)
  port=${port:-$http_port}
  (cd "$work" && exec bash -c "exec $command") >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "$command: not listening on $port: $(cat "$work/server.log")"
  kill "$server"
  wait "$server" 2>/dev/null || true
  server=""
}

run_example() {
  local original=$1 command status=0 expected=0
  for skipped in "${not_run[@]}"; do
    [ "$original" = "$skipped" ] && return
  done
  command=$(substitute <<<"$original")
  echo "run: $command"
  if [[ $command == pavoweb* ]]; then
    run_server "$command"
    return
  fi
  [[ $command == *PAVO_DISPLAY=headless* ]] && expected=3
  (cd "$work" && bash -c "$command") >"$work/out.log" 2>&1 || status=$?
  [ "$status" -eq "$expected" ] ||
    fail "$original: status $status, not $expected: $(head -c 2000 "$work/out.log")"
}

# The commands of the ```sh blocks, comments after "  #" dropped, continued lines joined.
readme_commands() {
  awk '/^```sh$/ { block = 1; next }
       /^```/    { block = 0; next }
       block {
         sub(/^ +/, ""); line = line $0
         if (line ~ /\\$/) { sub(/\\$/, "", line); next }
         sub(/ +#.*$/, "", line); if (line != "") print line; line = "" }' "$source_dir/README.md"
}

export PATH="$build/drill:$build/selector:$(printf '%s:' "$build"/tools/*/)$PATH"
make_fixtures
count=0
while IFS= read -r example; do
  run_example "$example"
  count=$((count + 1))
done < <(readme_commands)
[ "$count" -gt 0 ] || fail "no shell examples found in the README"
[ -f "$work/shots/menu.txt" ] || fail "the scripted run wrote no menu dump"
[ -x "$work/prefix/bin/pavocai" ] || fail "the installation example installed no drill program"

# The package lists: the code spans of the README's run.sh and test.sh items, as words.
readme_list() {
  awk -v item="$1" 'index($0, item) == 1 { take = 1 } take { text = text " " $0 }
                    take && /`\.$/ { take = 0 } END { print text }' "$source_dir/README.md" |
    sed 's/^[^`]*`[^`]*`[^`]*`//; s/`\.$//; s/`//g' | tr -s ' ' '\n' | grep -v '^$' | sort
}
diff <(readme_list '- `./run.sh` installs') <("$source_dir/scripts/deps.sh" --list | sort) ||
  fail "the README's run.sh package list is not what scripts/deps.sh installs (give a package added there in the README too)"
diff <(readme_list '- `./test.sh` adds') \
     <(comm -13 <("$source_dir/scripts/deps.sh" --list | sort) <("$source_dir/scripts/deps.sh" --list --tests | sort)) ||
  fail "the README's test.sh package list is not what scripts/deps.sh --tests adds (give a package added there in the README too)"
exit $failed
