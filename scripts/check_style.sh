#!/usr/bin/env bash
# Checks the style of the C++ files a change touches: the layout of .clang-format and the naming
# scheme of .clang-tidy (its bugprone findings are shown, not counted).
#
#   scripts/check_style.sh [BUILD_DIR]
#
# BUILD_DIR holds the build's compile_commands.json (default: build-test-plain, the plain build of
# ./test.sh); without it only the layout is checked.
#
# The change: what differs from the merge base with main (or origin/main), committed or not, with
# new files that git does not ignore; on main itself with nothing committed ahead, the working
# tree's changes. A clean clone therefore checks nothing.
#
# A changed file is held to the style when it is new, or when its version at the base already had
# the layout of .clang-format (once the tree has been formatted, every file). A held file must
# have that layout throughout, and the names declared on its changed lines must follow the
# scheme (a name can only leave the scheme on a line that changes, so a tree in the scheme stays
# in it). Files the formatter has not yet been applied to are left for that one tree-wide
# commit (scripts/format_tree.sh).
#
# Exit status: 0 clean (or nothing to check), 1 a finding, 2 a tool is missing.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
build_dir=${1:-build-test-plain}

for tool in clang-format clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_style: $tool is not installed (scripts/deps.sh --tests installs it)" >&2
    exit 2
  fi
done

# The base to compare with: the first of main and origin/main that HEAD has commits beyond.
base=HEAD
for ref in main origin/main; do
  git rev-parse -q --verify "$ref^{commit}" >/dev/null || continue
  candidate=$(git merge-base HEAD "$ref") || continue
  if [ "$candidate" != "$(git rev-parse HEAD)" ]; then
    base=$candidate
    break
  fi
done

is_cpp() { [[ "$1" =~ \.(cpp|cc|h|hpp)$ ]]; }

# Whether FILE at the base exists and already has the formatter's layout.
formatted_at_base() {
  local file=$1 old
  old=$(git show "$base:$file" 2>/dev/null) || return 1
  [ "$old" = "$(printf '%s\n' "$old" | clang-format --style=file --assume-filename="$file")" ]
}

held=()
while IFS= read -r file; do
  is_cpp "$file" && [ -f "$file" ] || continue
  if ! git cat-file -e "$base:$file" 2>/dev/null || formatted_at_base "$file"; then
    held+=("$file")
  fi
done < <({ git diff --name-only --diff-filter=ACMR "$base"; git ls-files --others --exclude-standard; } | sort -u)

if [ ${#held[@]} -eq 0 ]; then
  echo "check_style: no changed file is held to the style"
  exit 0
fi
echo "check_style: ${#held[@]} file(s): ${held[*]}"

status=0
if ! clang-format --style=file --dry-run -Werror "${held[@]}"; then
  echo "check_style: layout differs from .clang-format; fix with: clang-format -i FILE" >&2
  status=1
fi

database="$build_dir/compile_commands.json"
if [ ! -f "$database" ]; then
  echo "check_style: no $database, the naming is not checked (build first)" >&2
  exit $status
fi

# The changed lines of FILE as clang-tidy line ranges ("[[first,last],...]"); empty for a file
# the base does not have (all of it is new).
changed_lines() {
  git cat-file -e "$base:$1" 2>/dev/null || return 0
  git diff -U0 "$base" -- "$1" | awk '
    /^@@/ { split($3, a, ","); n = (a[2] == "") ? 1 : a[2]; first = substr(a[1], 2) + 0
            if (n > 0) ranges = ranges sep "[" first "," first + n - 1 "]"; sep = "," }
    END { if (ranges != "") print "[" ranges "]"; else print "[]" }'
}

# The translation units to run clang-tidy on: each held source in the build, and for each held
# header one source of the build that includes it. Findings are shown for the changed lines of
# held files only.
mapfile -t built < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | sort -u)
units=()
filter=()
for file in "${held[@]}"; do
  lines=$(changed_lines "$file")
  [ "$lines" = "[]" ] && continue  # only removals
  if [ -n "$lines" ]; then
    filter+=("{\"name\":\"$root/$file\",\"lines\":$lines}")
  else
    filter+=("{\"name\":\"$root/$file\"}")
  fi
  if printf '%s\n' "${built[@]}" | grep -qxF "$root/$file"; then
    units+=("$root/$file")
  elif [[ "$file" =~ \.(h|hpp)$ ]]; then
    includer=$(printf '%s\n' "${built[@]}" | grep -v '/build' | xargs grep -lF "#include \"$file\"" 2>/dev/null | head -n 1 || true)
    if [ -n "$includer" ]; then
      units+=("$includer")
    else
      echo "check_style: no source of the build includes $file; its naming is not checked" >&2
    fi
  fi
done
[ ${#units[@]} -gt 0 ] && [ ${#filter[@]} -gt 0 ] || exit $status
line_filter="[$(IFS=,; echo "${filter[*]}")]"

mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u)
if ! clang-tidy -p "$build_dir" --quiet --extra-arg=-Wno-unknown-warning-option \
    --header-filter='.*' --line-filter="$line_filter" "${units[@]}"; then
  echo "check_style: names differ from the scheme in .clang-tidy" >&2
  status=1
fi
exit $status
