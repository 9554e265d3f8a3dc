#!/usr/bin/python3
"""Checks every #include of the source tree against layers.txt.

Quoted includes: a folder may include its own level and the levels listed before it; folders of
the embedding follow their rule lines. Angle includes of a system library named on a "system"
line (the toolkit) only from the folders that line allows. Prints one "file:line: ..." message
per wrong include and exits 1.
Usage: layer_check.py SOURCE_ROOT [LAYERS_FILE]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
SOURCE_SUFFIXES = (".h", ".cc", ".hpp", ".cpp")
# Include roots besides the including file's own folder, in the order the build gives them.
ROOTS = ("", "app", "packages", "engine/include")
# Headers the build generates: where their folder's layer is.
GENERATED = (("models/", "app/models"), ("intl/generated/", "app/intl"), ("provider/api_base/", "app/provider/api_base"))


class System:
    """A system library's angle includes (by the start of their name) and the folders or files
    that may include them."""

    def __init__(self, name):
        self.name = name
        self.prefixes = []
        self.allowed = []

    def names(self, header):
        return any(header == prefix or (prefix.endswith("/") and header.startswith(prefix)) for prefix in self.prefixes)

    def allows(self, path):
        return any(path == folder or path.startswith(folder + "/") for folder in self.allowed)


def read_layers(path):
    levels, rules, systems = [], {}, {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "level" and len(words) >= 4:
                levels.append((words[1], words[3:]))
            elif words[0] == "rule" and len(words) >= 2:
                rules[words[1]] = words[2:]
            elif words[0] == "system" and len(words) >= 3 and ":" in words[2:]:
                colon = words.index(":")
                system = systems.setdefault(words[1], System(words[1]))
                system.prefixes += words[2:colon]
                system.allowed += words[colon + 1:]
            else:
                raise SystemExit("%s:%d: cannot read %r" % (path, number, raw.strip()))
    return levels, rules, list(systems.values())


class Layers:
    def __init__(self, levels, rules, systems=()):
        self.systems = list(systems)
        self.folder_level = {}
        for index, (_, folders) in enumerate(levels):
            for folder in folders:
                self.folder_level[folder] = index
        self.level_names = [name for name, _ in levels]
        self.rules = rules

    @staticmethod
    def _longest(path, folders):
        best = None
        for folder in folders:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def owner(self, path):
        """The (kind, folder) a repository path belongs to, or None. A folder with a rule line
        includes by its rule even when a level line places it for the folders above it."""
        folder = self._longest(path, list(self.folder_level) + list(self.rules))
        if folder is None:
            return None
        return ("rule" if folder in self.rules else "level", folder)

    def allows(self, source, target):
        """None when `source` may include `target` (both repository paths), else the reason."""
        src, dst = self.owner(source), self.owner(target)
        if src is None or dst is None:
            return None
        if src == dst:
            return None
        if src[0] == "rule":
            allowed = self.rules[src[1]]
            if self._longest(target, allowed) is not None:
                return None
            return "%s may include only %s" % (src[1], ", ".join(allowed) or "itself")
        if dst[1] not in self.folder_level:
            return "%s is outside the application's layers" % dst[1]
        a, b = self.folder_level[src[1]], self.folder_level[dst[1]]
        if b <= a:
            return None
        return "level %s (%s) must not include level %s (%s)" % (
            self.level_names[a], src[1], self.level_names[b], dst[1])

    def allows_system(self, source, header):
        """None when `source` may include the system header `header`, else the reason."""
        for system in self.systems:
            if system.names(header) and not system.allows(source):
                return "%s is not among the folders that may include the %s" % (os.path.dirname(source), system.name)
        return None


def resolve(root, including, name):
    """The repository path an include names, or None for one outside the tree."""
    here = os.path.dirname(including)
    for base in (here,) + ROOTS:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    for prefix, folder in GENERATED:
        if name.startswith(prefix):
            return folder + "/" + name
    return None


def sources(root, layers):
    folders = sorted(set(layers.folder_level) | set(layers.rules))
    for folder in folders:
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, file), root)


def check(root, layers_path):
    layers = Layers(*read_layers(layers_path))
    problems = []
    for path in sources(root, layers):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                system = SYSTEM_INCLUDE.match(line)
                if system:
                    reason = layers.allows_system(path, system.group(1))
                    if reason:
                        problems.append("%s:%d: includes <%s>: %s" % (path, number, system.group(1), reason))
                    continue
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1))
                if target is None:
                    continue
                reason = layers.allows(path, target)
                if reason:
                    problems.append("%s:%d: includes \"%s\": %s" % (path, number, match.group(1), reason))
    return problems


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    root = argv[1]
    layers_path = argv[2] if len(argv) > 2 else os.path.join(root, "layers.txt")
    problems = check(root, layers_path)
    for problem in problems:
        print(problem)
    if problems:
        print("%d include(s) against the layers of %s" % (len(problems), layers_path))
        return 1
    print("layers: every include goes the allowed way")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
