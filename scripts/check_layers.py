#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layers.

Two checks, over every C and C++ file of the tree (build folders and hidden folders left out):

  * Layers: a file may include only files of its own layer and of the layers that its layer
    builds on, as the table LAYERS below says (the same table as in docs/architecture.md).
  * Circles: no two units include each other, directly or through others. A unit is a header
    and its source (foo.h and foo.cpp in one folder count as the unit foo).

An include "x/y.h" is looked up beside the including file first, then from the top of the tree
(the include directory of every library). Includes of files outside the tree (<...> or a name
found nowhere) are not part of the graph.

Usage: check_layers.py [ROOT]   (ROOT: the top of the tree, by default the one of this script)
Exit status 0 when both checks pass, 1 otherwise; every fault is named with the file and line of
the include.
"""
import argparse
import os
import re
import sys
from collections import deque

# The layers, from the bottom up: each with the path prefixes of its files (the longest prefix
# that matches a file decides its layer) and the layers it may include besides its own. A file
# of a folder that no prefix names is a fault: a new folder gets its row here first.
LAYERS = [
    # layer              files                               may include
    ("text",             ["text/"],                          []),
    ("platform_core",    ["platform/",
                          "platform/frontend/frontend"],     ["text"]),
    ("frontends",        ["platform/frontend/"],             ["text", "platform_core"]),
    ("platform",         ["platform/frontend/choice"],       ["platform_core", "frontends"]),
    ("textfile",         ["textfile/"],                      ["text", "platform_core"]),
    ("uilib",            ["uilib/"],                         ["text", "platform_core"]),
    ("dbengine",         ["dbengine/"],                      ["text", "platform_core"]),
    ("media",            ["media/"],                         ["text", "platform_core", "textfile"]),
    ("lesson",           ["lesson/"],                        ["text", "platform_core", "textfile",
                                                              "uilib", "media", "dbengine"]),
    ("drill",            ["drill/"],                         ["text", "platform_core", "textfile",
                                                              "uilib", "dbengine", "lesson"]),
    ("selector",         ["selector/"],                      ["text", "platform_core", "textfile",
                                                              "uilib"]),
    ("dbftool",          ["tools/dbftool/"],                 ["text", "platform_core", "textfile",
                                                              "dbengine"]),
    ("pavocourse",       ["tools/pavocourse/"],              ["text", "platform_core", "frontends",
                                                              "textfile", "dbengine", "media",
                                                              "lesson", "drill"]),
    ("pavoreport",       ["tools/pavoreport/"],              ["text", "platform_core", "textfile",
                                                              "dbengine", "lesson", "drill"]),
    ("pictool",          ["tools/pictool/"],                 ["text", "platform_core", "frontends",
                                                              "media"]),
    ("pavoweb",          ["tools/pavoweb/"],                 ["text", "platform_core", "frontends",
                                                              "textfile", "dbengine", "lesson",
                                                              "pavocourse", "pavoreport"]),
    ("bench",            ["bench/"],                         ["*"]),
    ("tests",            ["tests/"],                         ["*"]),
]
EVERY_LAYER = "*"  # may include any layer but the test suite's

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def source_files(root):
    """The tree's C and C++ files, as paths relative to root with '/' separators."""
    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders
                               if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.relpath(os.path.join(folder, name), root)
                found.append(path.replace(os.sep, "/"))
    return found


def resolve(root, including, name):
    """The tree file that `#include "name"` in file `including` reads, or None."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    for candidate in (beside, os.path.normpath(name)):
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def includes_of(root, path):
    """(line number, included tree file) for each include of a tree file in path."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                target = resolve(root, path, match.group(1))
                if target:
                    yield number, target


def layer_of(path):
    """The layer whose longest prefix matches path, or None."""
    best, best_length = None, -1
    for layer, prefixes, _ in LAYERS:
        for prefix in prefixes:
            if path.startswith(prefix) and len(prefix) > best_length:
                best, best_length = layer, len(prefix)
    return best


def may_include(layer, other):
    allowed = next(rule for name, _, rule in LAYERS if name == layer)
    if other == layer:
        return True
    return EVERY_LAYER in allowed and other != "tests" or other in allowed


def layer_faults(root, files, edges):
    faults = []
    for path in files:
        if layer_of(path) is None:
            folder = os.path.dirname(path) or "."
            faults.append(f"{path}: the folder {folder} has no layer in scripts/check_layers.py")
    for path, number, target in edges:
        layer, other = layer_of(path), layer_of(target)
        if layer and other and not may_include(layer, other):
            faults.append(f"{path}:{number}: includes {target}: the layer {layer} may not "
                          f"include the layer {other}")
    return faults


def unit_of(path):
    return os.path.splitext(path)[0]


def unit_graph(edges):
    """unit -> {included unit: (file, line) of one include that makes the edge}."""
    graph = {}
    for path, number, target in edges:
        unit, other = unit_of(path), unit_of(target)
        graph.setdefault(unit, {})
        graph.setdefault(other, {})
        if other != unit:
            graph[unit].setdefault(other, (path, number))
    return graph


def strongly_connected(graph):
    """The graph's strongly connected components of more than one unit (Tarjan, iterative)."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, successors = work[-1]
            advanced = False
            for other in successors:
                if other not in index:
                    index[other] = low[other] = counter
                    counter += 1
                    stack.append(other)
                    on_stack.add(other)
                    work.append((other, iter(sorted(graph[other]))))
                    advanced = True
                    break
                if other in on_stack:
                    low[unit] = min(low[unit], index[other])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return components


def shortest_circle(graph, members):
    """One shortest circle through the first member, staying inside the component."""
    inside = set(members)
    start = members[0]
    came_from = {start: None}
    queue = deque([start])
    while queue:
        unit = queue.popleft()
        for other in sorted(graph[unit]):
            if other == start:
                path = [unit]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if other in inside and other not in came_from:
                came_from[other] = unit
                queue.append(other)
    return [start]


def describe_circle(graph, members):
    circle = shortest_circle(graph, members)
    lines = [f"include circle of {len(members)} units: {' '.join(members)}",
             "  for instance:"]
    for unit, other in zip(circle, circle[1:]):
        path, number = graph[unit][other]
        lines.append(f"    {path}:{number} includes {other}")
    return lines


def main(argv):
    parser = argparse.ArgumentParser(description="Checks includes against the tree's layers.")
    parser.add_argument("root", nargs="?",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    options = parser.parse_args(argv)

    files = source_files(options.root)
    edges = [(path, number, target)
             for path in files for number, target in includes_of(options.root, path)]
    faults = layer_faults(options.root, files, edges)
    for fault in faults:
        print(fault)

    graph = unit_graph(edges)
    circles = strongly_connected(graph)
    for members in circles:
        for line in describe_circle(graph, members):
            print(line)

    print(f"{len(files)} files, {len(edges)} includes in the tree: {len(faults)} across the "
          f"layers, {len(circles)} include circles")
    return 1 if faults or circles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
