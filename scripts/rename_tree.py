#!/usr/bin/env python3
"""The naming step of scripts/format_tree.sh: the parts of the tree-wide rename that clang-tidy
does not do itself.

  rename_tree.py databases PLAIN FUZZ OUT
      One compile database of two: every source of PLAIN, and the sources only FUZZ compiles.
  rename_tree.py choose FIXES_DIR FIXES_OUT NAMES_OUT [OLD=NEW...]
      Reads the renames clang-tidy exported (readability-identifier-naming) into the YAML files
      of FIXES_DIR, gives each old name
      the new one (OLD=NEW where given, else clang-tidy's), and writes the fixes to apply and the
      list of renames (JSON). A function or variable whose new name is the name of a type of the
      tree (a function named after the type it returns) is a collision: it is listed and
      nothing is written, so that an OLD=NEW pair can settle it. Other clashes show in the build.
  rename_tree.py spelled NAMES
      Renames the module-prefixed names of NAMES ("Db_Append", "Cai_Refusal") wherever the C++
      files spell them outside string literals, comments included, and in the Markdown files.
      Such a name is unique in the tree, so this completes clang-tidy's renames where it misses a
      use; the renames of prefixed types are left to this step altogether, because clang-tidy
      14 also puts a type's new name where a lambda captures a variable of that type.
"""
import glob
import json
import os
import re
import subprocess
import sys

import yaml

Loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)
Dumper = getattr(yaml, "CSafeDumper", yaml.SafeDumper)

# The kinds of clang-tidy's messages whose new name may clash with a type's.
TYPES = {"class", "struct", "union", "enum", "type alias", "typedef"}
NOT_TYPES = {"function", "method", "global variable", "global constant", "constexpr variable",
             "variable", "static variable", "static constant"}
TYPE_NAME = re.compile(r"\b(?:class|struct|union|enum(?:\s+class)?|typedef\s[^;]*?)\s+([A-Za-z_]\w*)"
                       r"|\busing\s+([A-Za-z_]\w*)\s*=")
MESSAGE = re.compile(r"invalid case style for (?P<kind>[a-z ]+) '(?P<old>[^']+)'")
PREFIXED = re.compile(r"^[A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+$")
RAW_STRING = re.compile(r'R"([^ ()\\]{0,16})\(')


def tracked(*patterns):
    out = subprocess.run(["git", "ls-files", "-z", *patterns], check=True, capture_output=True)
    return [name for name in out.stdout.decode().split("\0") if name]


def split_source(text):
    """The text as (kind, piece) pairs: kind is 'code', 'comment' or 'literal'."""
    pieces, start, i, n = [], 0, 0, len(text)

    def flush(end, kind):
        nonlocal start
        if end > start:
            pieces.append((kind, text[start:end]))
        start = end

    while i < n:
        c = text[i]
        if text.startswith("//", i) or text.startswith("/*", i):
            flush(i, "code")
            if text[i + 1] == "/":
                end = text.find("\n", i)
                end = n if end < 0 else end
            else:
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
            flush(end, "comment")
            i = end
        elif c == "R" and RAW_STRING.match(text, i) and not (i and text[i - 1].isalnum()):
            flush(i, "code")
            delimiter = RAW_STRING.match(text, i).group(1)
            end = text.find(")" + delimiter + '"', i)
            end = n if end < 0 else end + len(delimiter) + 2
            flush(end, "literal")
            i = end
        elif c in "\"'" and not (c == "'" and i and text[i - 1].isalnum()):
            flush(i, "code")
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = min(j + 1, n)
            flush(i, "literal")
        else:
            i += 1
    flush(n, "code")
    return pieces


def type_names():
    """The names of the types the code of the tree declares."""
    names = set()
    for path in tracked("*.cpp", "*.cc", "*.h", "*.hpp"):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            code = "".join(p for kind, p in split_source(f.read()) if kind == "code")
        names.update(a or b for a, b in TYPE_NAME.findall(code))
    return names


def databases(plain, fuzz, out):
    entries = json.load(open(plain))
    known = {entry["file"] for entry in entries}
    entries += [entry for entry in json.load(open(fuzz)) if entry["file"] not in known]
    json.dump(entries, open(out, "w"), indent=1)


def choose(fixes_dir, fixes_out, names_out, pairs):
    chosen_by_hand = dict(pair.split("=", 1) for pair in pairs)
    fixes = {"MainSourceFile": "", "Diagnostics": []}
    for path in sorted(glob.glob(os.path.join(fixes_dir, "*.yaml"))):
        exported = yaml.load(open(path), Loader=Loader) or {}
        fixes["Diagnostics"] += exported.get("Diagnostics") or []
    types = type_names()
    renames, collisions = {}, set()
    for diagnostic in fixes.get("Diagnostics") or []:
        found = MESSAGE.search(diagnostic["DiagnosticMessage"]["Message"])
        replacements = diagnostic["DiagnosticMessage"].get("Replacements") or []
        if not found or not replacements:
            continue
        old, kind = found.group("old"), found.group("kind")
        new = chosen_by_hand.get(old, replacements[0]["ReplacementText"])
        if old not in chosen_by_hand and kind in NOT_TYPES and new in types:
            collisions.add(f"{old} -> {new} ({kind})")
        renames[old] = new
        if kind in TYPES and PREFIXED.match(old):
            diagnostic["DiagnosticMessage"]["Replacements"] = []
        for replacement in replacements:
            replacement["ReplacementText"] = new
    if collisions:
        print("rename_tree: these new names are taken already; give each OLD=NEW in RENAMES:",
              *sorted(collisions), sep="\n  ", file=sys.stderr)
        sys.exit(1)
    yaml.dump(fixes, open(fixes_out, "w"), Dumper=Dumper, allow_unicode=True)
    json.dump(renames, open(names_out, "w"), indent=1, sort_keys=True)
    print(f"rename_tree: {len(renames)} names renamed")


def spelled(names_path):
    renames = {old: new for old, new in json.load(open(names_path)).items() if PREFIXED.match(old)}
    if not renames:
        return
    word = re.compile(r"\b(" + "|".join(map(re.escape, sorted(renames, key=len, reverse=True)))
                      + r")\b")
    rename = lambda text: word.sub(lambda m: renames[m.group(1)], text)
    for path in tracked("*.cpp", "*.cc", "*.h", "*.hpp", "*.md"):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        if path.endswith(".md"):
            new = rename(text)
        else:
            new = "".join(p if kind == "literal" else rename(p) for kind, p in split_source(text))
        if new != text:
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(new)


if __name__ == "__main__":
    command, *args = sys.argv[1:] or ["help"]
    if command == "databases" and len(args) == 3:
        databases(*args)
    elif command == "choose" and len(args) >= 3:
        choose(args[0], args[1], args[2], args[3:])
    elif command == "spelled" and len(args) == 1:
        spelled(args[0])
    else:
        sys.exit(__doc__)
