#!/usr/bin/env python3
"""Fails when the project's libraries depend on each other in a circle, or when a layer reaches up.

Reads the graph `cmake --graphviz` writes for a configured build folder:
    scripts/check-deps.py build/dev
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# A library matching the left never links one matching the right: dependencies point down.
FORBIDDEN = [
    (r"engine_\w+", r"game|game_\w+|framework_\w+|mediation|crosspromo|server_\w+"),
    (r"framework_core", r"framework_audio|framework_manager|mediation"),
    (r"game_records", r"game"),
]


def read_graph(build: Path):
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "deps.dot"
        subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, check=True, stdout=subprocess.DEVNULL)
        names, edges = {}, {}
        for line in dot.read_text().splitlines():
            if m := re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line):
                names[m[1]] = m[2]
            elif m := re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line):
                edges.setdefault(m[1], set()).add(m[2])
    return {names[a]: {names[b] for b in bs} for a, bs in edges.items()}, set(names.values())


def cycles(graph, nodes):
    """Strongly connected components of more than one target (Tarjan, iterative)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            v, it = work[-1]
            w = next(it, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                elif w in on:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/dev")
    graph, nodes = read_graph(build)
    faults = [f"cycle: {' '.join(c)}" for c in cycles(graph, nodes)]
    for lib, deps in sorted(graph.items()):
        for layer, banned in FORBIDDEN:
            if re.fullmatch(layer, lib) and not lib.endswith("_tests"):
                faults += [f"{lib} links {d}" for d in sorted(deps) if re.fullmatch(banned, d)]
    edges = sum(len(d) for d in graph.values())
    print(f"check-deps: {len(nodes)} targets, {edges} edges, {len(faults)} faults")
    for f in faults:
        print("  " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
