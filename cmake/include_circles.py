#!/usr/bin/env python3
"""Lists the include circles between the modules of a source tree and fails when there is one.

A header and its source are one module (commands.h and commands.cpp are "commands"), so that a
.cpp that includes another module's header while that module's .cpp includes its header is a
circle too. An include is looked up beside the including file, then under the layers' include
roots; includes of system or third-party headers are not followed.

    python3 cmake/include_circles.py src
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def module_edges(root):
    include_roots = [os.path.join(root, layer) for layer in ("engine", "shell", "os")]
    edges = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            module = os.path.splitext(path)[0]
            with open(path, encoding="utf-8") as source:
                included = INCLUDE.findall(source.read())
            for include in included:
                for base in [folder] + include_roots:
                    target = os.path.normpath(os.path.join(base, include))
                    if os.path.isfile(target):
                        if os.path.splitext(target)[0] != module:
                            edges.setdefault(module, set()).add(os.path.splitext(target)[0])
                        break
    return edges


def circles(edges):
    """The strongly connected components of more than one module (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(module):
        index[module] = low[module] = len(index)
        stack.append(module)
        on_stack.add(module)
        for other in sorted(edges.get(module, ())):
            if other not in index:
                visit(other)
                low[module] = min(low[module], low[other])
            elif other in on_stack:
                low[module] = min(low[module], index[other])
        if low[module] == index[module]:
            component = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.append(other)
                if other == module:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for module in sorted(edges):
        if module not in index:
            visit(module)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "src"
    found = circles(module_edges(root))
    for component in found:
        print("include circle: " + " <-> ".join(component))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
