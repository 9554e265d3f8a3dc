#!/usr/bin/python3
"""The layer check on a small tree of its own: a quoted include that goes down the wrong way and
a toolkit include outside the toolkit's folders each fail with file and line; the allowed ones
(the higher level's toolkit headers, a system header of another library) pass."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "..", "tools", "layers", "layer_check.py")
DATA = os.path.join(HERE, "data")

result = subprocess.run([sys.executable, CHECK, DATA, os.path.join(DATA, "layers.txt")],
                        capture_output=True, text=True)
problems = sorted(line for line in result.stdout.splitlines() if ": includes " in line)
expected = [
    'low/planted.cc:2: includes "high/b.h": level low (low) must not include level high (high)',
    "low/toolkit.cc:2: includes <gtkmm.h>: low is not among the folders that may include the toolkit",
]
failures = []
if result.returncode != 1:
    failures.append("exit status %d, expected 1" % result.returncode)
if problems != expected:
    failures.append("reported:\n  " + "\n  ".join(problems) + "\nexpected:\n  " + "\n  ".join(expected))
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
