#!/usr/bin/env bash
# Applies the naming scheme of .clang-tidy and the layout of .clang-format to every C++ file of
# the tree, once, for a commit of its own. It changes no behaviour: only names and white space.
#
#   scripts/format_tree.sh [--layout-only]     (JOBS=N: clang-tidy processes, default 4)
#
# 1. Names: clang-tidy's readability-identifier-naming renames every declaration that leaves the
#    scheme, and every use of it, over the compile databases of the ordinary build (programs,
#    tests, benchmarks) and of the fuzz build (whose targets the ordinary build does not
#    compile), configured in a temporary directory. A renamed module-prefixed name ("Db_Append")
#    is then renamed wherever it is still spelled, comments and Markdown files included
#    (scripts/rename_tree.py). A mechanical name that would collide with a type's name is
#    chosen in RENAMES below.
#    --layout-only skips this step.
# 2. Layout: clang-format -i on every C++ file git knows.
#
# Run it on a clean working tree (it refuses otherwise), then build, test, review and commit.
# Running it again on its own result changes nothing.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
layout_only=false
case "${1:-}" in
  --layout-only) layout_only=true ;;
  "") ;;
  *) echo "usage: $0 [--layout-only]" >&2; exit 2 ;;
esac
if ! git diff --quiet HEAD; then
  echo "format_tree: the working tree has changes; commit or stash them first" >&2
  exit 1
fi

# Names whose mechanical form is the name of a type (a function named after the type it
# returns): OLD=NEW, the name used instead; OLD=its mechanical name where that type lives in
# other units only. scripts/rename_tree.py stops and lists any collision not given here.
RENAMES=(
  # the type of that name is visible where the function is declared
  Db_Table=DbTableOf Db_Index=DbIndexOf Db_Field=DbFieldOf Db_ErrorText=DbErrorTextOf
  machine=CurrentMachine frontend=CurrentFrontend plan=CurrentPlan searchKey=MakeSearchKey
  gatheredWrites=AllGatheredWrites
  # the type of that name is declared in other units only
  measure=Measure run=Run step=Step note=Note shown=Shown openTable=OpenTable
  studentCourse=StudentCourse workDirectory=WorkDirectory openIndex=OpenIndex
  bytes=Bytes change=Change key=Key screen=Screen size=Size table=Table
  failures=Failures problem=Problem read=Read compare=Compare
  # the state of the console and of the graphics library (g_g mechanically)
  g=g_state
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rename_tree() {
  echo "== configuring the compile databases in $work"
  cmake -S "$root" -B "$work/plain" -DPAVO_TESTS=ON -DPAVO_BENCH=ON >/dev/null
  cmake -S "$root" -B "$work/fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DPAVO_FUZZ=ON >/dev/null
  mkdir -p "$work/all" "$work/apply" "$work/fixes"
  "$root/scripts/rename_tree.py" databases "$work/plain/compile_commands.json" \
      "$work/fuzz/compile_commands.json" "$work/all/compile_commands.json"
  echo "== collecting the renames (clang-tidy over every source of both builds)"
  local tidy=(-p "$work/all" -quiet -checks='-*,readability-identifier-naming'
              -header-filter="^$root/" -extra-arg=-Wno-unknown-warning-option)
  run-clang-tidy "${tidy[@]}" -j "${JOBS:-4}" -export-fixes "$work/fixes/all.yaml" "^$root/" \
      >"$work/tidy.log" 2>&1 || true
  # clang 14 crashes on a few sources in C++20 mode (tests/lesson/answer_input_test.cpp); they
  # parse as C++17, which is enough to find the names they use.
  local crashed n=0
  for crashed in $(sed -n 's/^0\.[[:space:]]*Program arguments: .* \([^ ]*\.cpp\)$/\1/p' "$work/tidy.log" | sort -u); do
    echo "   again as C++17: $crashed"
    n=$((n + 1))
    clang-tidy "${tidy[@]}" -extra-arg=-std=c++17 -export-fixes="$work/fixes/again-$n.yaml" \
        "$crashed" >>"$work/tidy.log" 2>&1 || true
  done
  if ! ls "$work"/fixes/*.yaml >/dev/null 2>&1; then
    echo "== no name leaves the scheme"
    return 0
  fi
  "$root/scripts/rename_tree.py" choose "$work/fixes" "$work/apply/fixes.yaml" \
      "$work/names.json" "${RENAMES[@]}"
  echo "== renaming"
  clang-apply-replacements "$work/apply"
  "$root/scripts/rename_tree.py" spelled "$work/names.json"
}

$layout_only || rename_tree
echo "== formatting"
git ls-files -z '*.cpp' '*.cc' '*.h' '*.hpp' | xargs -0 clang-format -i --style=file
git diff --shortstat
