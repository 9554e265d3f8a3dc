#!/usr/bin/python3
"""The layer check on a small tree of its own: a quoted include that goes down the wrong way and
a toolkit include outside the toolkit's folders each fail with file and line; the allowed ones
(the higher level's toolkit headers, a system header of another library) pass. Then the
project's own layers.txt over a tree with a toolkit include planted in the data layer."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
CHECK = os.path.join(SOURCE, "tools", "layers", "layer_check.py")
DATA = os.path.join(HERE, "data")
failures = []


def expect(root, layers, expected):
    result = subprocess.run([sys.executable, CHECK, root, layers], capture_output=True, text=True)
    problems = sorted(line for line in result.stdout.splitlines() if ": includes " in line)
    if result.returncode != 1:
        failures.append("%s: exit status %d, expected 1" % (root, result.returncode))
    if problems != expected:
        failures.append("reported:\n  " + "\n  ".join(problems) + "\nexpected:\n  " + "\n  ".join(expected))


expect(DATA, os.path.join(DATA, "layers.txt"), [
    'low/planted.cc:2: includes "high/b.h": level low (low) must not include level high (high)',
    "low/toolkit.cc:2: includes <gtkmm.h>: low is not among the folders that may include the toolkit",
])

with tempfile.TemporaryDirectory() as root:
    for folder, text in (("app/utils/network", "#include <memory>\n#include <gtkmm.h>\n"),
                         ("app/widgets/tavik", "#include <gtkmm/box.h>\n#include <gdk/gdk.h>\n")):
        os.makedirs(os.path.join(root, folder))
        with open(os.path.join(root, folder, "planted.cc"), "w", encoding="utf-8") as f:
            f.write(text)
    expect(root, os.path.join(SOURCE, "layers.txt"), [
        "app/utils/network/planted.cc:2: includes <gtkmm.h>: app/utils/network is not among the folders that may include the toolkit",
    ])

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
