#!/usr/bin/env python3
"""Finds source files that include each other's headers, directly or in a circle.

A unit is a header and the sources of the same name beside it (`frm_mon.h`, `frm_mon.cpp`); a
unit depends on another when one of its files includes the other's header. Every circle of such
dependencies among the units under the given folders is printed; the exit status is 1 when there
is one. A circle means that neither unit can be read, changed or tested without the other.

  include_circles.py [--root SRC] FOLDER...   (folders relative to SRC, e.g. mixer shell)
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp"}


def units(root: pathlib.Path, folders):
    """Maps every unit (its header's path relative to root, without suffix) to its files."""
    found = {}
    for folder in folders:
        for path in sorted((root / folder).glob("*")):
            if path.suffix in SOURCE_SUFFIXES:
                found.setdefault(str(path.relative_to(root).with_suffix("")), []).append(path)
    return found


def dependencies(found):
    graph = {}
    for unit, files in found.items():
        targets = set()
        for path in files:
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target = str(pathlib.PurePosixPath(included).with_suffix(""))
                if target != unit and target in found:
                    targets.add(target)
        graph[unit] = sorted(targets)
    return graph


def circles(graph):
    """The strongly connected components of more than one unit (Tarjan's algorithm)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in graph[node]:
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in graph:
        if node not in index:
            visit(node)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parents[2] / "src"))
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    found = units(root, args.folders)
    if not found:
        print(f"no sources under {root} in {args.folders}", file=sys.stderr)
        return 2
    graph = dependencies(found)
    bad = circles(graph)
    for component in bad:
        members = set(component)
        print("circle: " + ", ".join(component))
        for unit in component:
            inside = [t for t in graph[unit] if t in members]
            print(f"  {unit} includes {', '.join(inside)}")
    print(f"{len(found)} units, {len(bad)} circles")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
