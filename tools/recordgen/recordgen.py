#!/usr/bin/env python3
"""Record generator: reads every schema file below a folder and writes the C++ records,
their descriptor tables and the two registries (--out), or only checks the files (--check).

  recordgen.py --check [--allow-missing] schema/
  recordgen.py --out <dir> schema/
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import schema as schema_mod  # noqa: E402


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", help="schema folder")
    parser.add_argument("--check", action="store_true", help="check the schema files, write nothing")
    parser.add_argument("--allow-missing", action="store_true",
                        help="with --check: names that no file defines are warnings, not errors")
    parser.add_argument("--out", help="folder for the generated sources")
    parser.add_argument("--stamp", help="file touched after a successful run")
    args = parser.parse_args(argv)
    if not args.check and not args.out:
        parser.error("give --check or --out")

    schema = schema_mod.load(args.root)
    for message in schema.errors:
        print(message, file=sys.stderr)
    missing_fatal = args.check and not args.allow_missing
    if args.check:
        for where, name, role, _ in schema.missing:
            label = "error" if missing_fatal else "warning"
            print("%s: %s: %s %s is defined by no schema file" % (where, label, role, name), file=sys.stderr)
    elif schema.missing:
        names = sorted({name for _, name, _, _ in schema.missing})
        print("recordgen: warning: %d names defined by no schema file yet, built as empty stand-ins: %s"
              % (len(names), " ".join(names)), file=sys.stderr)
    if schema.errors or (missing_fatal and schema.missing):
        return 1
    if args.check:
        counts = {}
        for decl in schema.order:
            counts[decl.what] = counts.get(decl.what, 0) + 1
        print("%d files: %d entities, %d models, %d enums" % (
            len(schema.files), counts.get("entity", 0), counts.get("model", 0), counts.get("enum", 0)))
        return 0

    import emit  # noqa: E402
    schema_mod.add_stubs(schema)
    emit.write_all(schema, args.out)
    if args.stamp:
        with open(args.stamp, "w") as handle:
            handle.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
