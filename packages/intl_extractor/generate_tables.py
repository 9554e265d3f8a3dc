#!/usr/bin/env python3
"""Turns the text rows (texts.json) into the key table and the four language tables.

Usage:
  generate_tables.py ROWS OUT_DIR [--counts PLAIN,PLACEHOLDERS,PLURAL] [--kept-german EN,HR,SL]
      Checks ROWS and writes the generated C++ sources into OUT_DIR/intl/generated.
      --kept-german: how many rows each language keeps in German (its text equal to the German).
  generate_tables.py ROWS --check [--counts ...]
      Only checks.
  generate_tables.py ROWS --rewrite
      Rewrites ROWS in its canonical layout (after hand edits).

Every failed check is printed as "ROWS: row N (key): message" and the run exits with 1, so
the build stops on a key collision, a placeholder mismatch or a wrong row count.
"""

import json
import os
import re
import sys

LANGUAGES = ["de", "en", "hr", "sl"]
CLASS_NAMES = {lang: "AppLocalizations" + lang.capitalize() for lang in LANGUAGES}
KINDS = ["plain", "placeholders", "plural"]
# The forms a plural row may define; "one" and "other" are always needed, because the form
# choice falls back to "other" for every category a row leaves out.
PLURAL_FORMS = ["zero", "one", "two", "few", "many", "other"]
REQUIRED_PLURAL_FORMS = ["one", "other"]
# Languages whose texts keep the blanks at both ends of the German text.
SAME_BLANK_EDGES = ["en", "hr", "sl"]
# Languages whose texts keep the German text's no-break spaces.
SAME_NO_BREAK_SPACES = ["en", "sl"]
# Languages whose texts hold no no-break space and no no-break hyphen at all.
NO_NO_BREAK_CHARACTERS = ["hr"]
# The one row whose plural forms include "zero".
ZERO_FORM_KEY = "t507706451"
FIELDS = ["key", "kind", "area", "params"] + LANGUAGES
MARK = re.compile(r"\{([A-Za-z]+)\}")
# Characters that cannot be seen are written as \u escapes so that a diff shows them.
INVISIBLE = re.compile("[\u00a0\u00ad\u2000-\u200f\u2011\u2028-\u202f\u205f-\u206f\ufe00-\ufe0f\ufeff]")


def text_key(text):
    """The key of a German source text: Jenkins one-at-a-time over its UTF-16 code units,
    with line feeds, blanks and tabs left out, low 30 bits, 0 turned into 1."""
    data = text.replace("\n", "").replace(" ", "").replace("\t", "").encode("utf-16-le")
    h = 0
    for i in range(0, len(data), 2):
        h = (h + (data[i] | data[i + 1] << 8)) & 0xFFFFFFFF
        h = (h + (h << 10)) & 0xFFFFFFFF
        h ^= h >> 6
    h = (h + (h << 3)) & 0xFFFFFFFF
    h ^= h >> 11
    h = (h + (h << 15)) & 0xFFFFFFFF
    h &= 0x3FFFFFFF
    return "t%d" % (h or 1)


def source_text(row):
    german = row.get("de")
    if isinstance(german, dict):
        return german.get("other")
    return german


def marks_of(text):
    return MARK.findall(text)


def check_rows(rows, counts, kept_german=None):
    errors = []

    def fail(index, row, message):
        key = row.get("key", "?") if isinstance(row, dict) else "?"
        errors.append("row %d (%s): %s" % (index + 1, key, message))

    seen = {}
    kinds = dict.fromkeys(KINDS, 0)
    for index, row in enumerate(rows):
        if not isinstance(row, dict):
            fail(index, row, "is not an object")
            continue
        unknown = sorted(set(row) - set(FIELDS))
        if unknown:
            fail(index, row, "unknown fields " + ", ".join(unknown))
        kind = row.get("kind")
        if kind not in KINDS:
            fail(index, row, "kind must be one of " + ", ".join(KINDS))
            continue
        kinds[kind] += 1
        missing = [lang for lang in LANGUAGES if lang not in row]
        if missing:
            fail(index, row, "no text for " + ", ".join(missing))
            continue

        source = source_text(row)
        if not isinstance(source, str):
            fail(index, row, "German source text missing")
            continue
        key = text_key(source)
        if row.get("key") != key:
            fail(index, row, "key does not match its German text (%s)" % key)
        if key in seen:
            other = seen[key]
            fail(index, row, "key collision with row %d: %r and %r" % (other[0] + 1, other[1], source))
        else:
            seen[key] = (index, source)

        params = row.get("params", [])
        if kind == "plain":
            if "params" in row:
                fail(index, row, "a plain row has no params")
        else:
            first_seen = []
            for name in marks_of(source):
                if name not in first_seen:
                    first_seen.append(name)
            if not params:
                fail(index, row, "a %s row needs params" % kind)
            if params != first_seen:
                fail(index, row, "placeholder mismatch: params %s, German text has %s" % (params, first_seen))

        for lang in LANGUAGES:
            value = row[lang]
            if kind == "plural":
                if not isinstance(value, dict):
                    fail(index, row, "%s: a plural row holds an object of forms" % lang)
                    continue
                bad = sorted(set(value) - set(PLURAL_FORMS))
                if bad:
                    fail(index, row, "%s: unknown plural forms %s" % (lang, ", ".join(bad)))
                for form in REQUIRED_PLURAL_FORMS:
                    if form not in value:
                        fail(index, row, "%s: plural form %s missing" % (lang, form))
                texts = [(lang + "." + form, value[form], form != "zero") for form in PLURAL_FORMS if form in value]
            else:
                texts = [(lang, value, True)]
            for where, text, needs_all in texts:
                if not isinstance(text, str):
                    fail(index, row, "%s is not a text" % where)
                    continue
                check_text(lambda message: fail(index, row, message), where, text, params, needs_all)

    for lang in SAME_BLANK_EDGES:
        errors.extend(check_blank_edges(rows, lang))
    for lang in SAME_NO_BREAK_SPACES:
        errors.extend(check_no_break_spaces(rows, lang))
    for lang in NO_NO_BREAK_CHARACTERS:
        errors.extend(check_no_no_break_characters(rows, lang))
    for index, row in enumerate(rows):
        if isinstance(row, dict) and row.get("key") != ZERO_FORM_KEY and any(
                isinstance(row.get(lang), dict) and "zero" in row[lang] for lang in LANGUAGES):
            errors.append("row %d (%s): only %s has a zero form" % (index + 1, row.get("key", "?"), ZERO_FORM_KEY))
    if kept_german is not None:
        for lang, expected in zip(LANGUAGES[1:], kept_german):
            kept = sum(1 for row in rows if isinstance(row, dict) and lang in row and row[lang] == row.get("de"))
            if kept != expected:
                errors.append("wrong count: %s keeps %d rows in German, expected %d" % (lang, kept, expected))

    if counts is not None:
        expected = dict(zip(KINDS, counts))
        for kind in KINDS:
            if kinds[kind] != expected[kind]:
                errors.append("wrong count: %d %s rows, expected %d" % (kinds[kind], kind, expected[kind]))
    return errors


def blank_edges(text):
    # A no-break space at an end is a gap like a blank (Croatian writes it as a blank).
    return len(text) - len(text.lstrip(" \u00a0")), len(text) - len(text.rstrip(" \u00a0"))


def translated_pairs(rows, lang):
    """(row number, key, where, German text or form, translation) for every text of `lang` that
    has a German counterpart of the same shape."""
    for index, row in enumerate(rows):
        if not isinstance(row, dict):
            continue
        german, text = row.get("de"), row.get(lang)
        if isinstance(text, dict) and isinstance(german, dict):
            pairs = [(lang + "." + form, german.get(form, german.get("other")), value) for form, value in text.items()]
        elif isinstance(text, str) and isinstance(german, str):
            pairs = [(lang, german, text)]
        else:
            continue
        for where, source, value in pairs:
            if isinstance(source, str) and isinstance(value, str):
                yield index + 1, row.get("key", "?"), where, source, value


def check_blank_edges(rows, lang):
    """Rows with blanks at their ends are pieces that screens join with values, so a
    translation keeps the blanks of the German text (or form) at both ends."""
    return ["row %d (%s): %s has blanks %s at its ends, the German text %s"
            % (number, key, where, blank_edges(value), blank_edges(source))
            for number, key, where, source, value in translated_pairs(rows, lang)
            if blank_edges(source) != blank_edges(value)]


def check_no_break_spaces(rows, lang):
    """A no-break space holds a gap together on screen (a name and its unit, a short phrase), so
    a translation has as many as the German text (or form)."""
    return ["row %d (%s): %s has %d no-break spaces, the German text %d"
            % (number, key, where, value.count("\u00a0"), source.count("\u00a0"))
            for number, key, where, source, value in translated_pairs(rows, lang)
            if source.count("\u00a0") != value.count("\u00a0")]


def check_no_no_break_characters(rows, lang):
    """Croatian typesetting joins no words: its texts use ordinary blanks and hyphens where the
    German text holds no-break ones."""
    return ["row %d (%s): %s holds a no-break space or hyphen" % (number, key, where)
            for number, key, where, _, value in translated_pairs(rows, lang)
            if "\u00a0" in value or "\u2011" in value]


def check_text(fail, where, text, params, needs_all):
    for ch in text:
        if (ord(ch) < 0x20 and ch != "\n") or ord(ch) == 0x7F:
            fail("%s holds the control character U+%04X" % (where, ord(ch)))
        if 0xD800 <= ord(ch) <= 0xDFFF:
            fail("%s holds a lone surrogate" % where)
    marks = marks_of(text)
    for name in set(marks):
        if name not in params:
            fail("placeholder mismatch: %s has {%s}, which the row does not declare" % (where, name))
        elif marks.count(name) > 1:
            fail("placeholder mismatch: %s has {%s} %d times" % (where, name, marks.count(name)))
    if needs_all:
        for name in params:
            if name not in marks:
                fail("placeholder mismatch: %s lacks {%s}" % (where, name))
    if "{" in MARK.sub("", text) or "}" in MARK.sub("", text):
        fail("%s holds a brace outside a placeholder" % where)


# --- canonical layout of the data file -------------------------------------------------------

def json_text(text):
    out = json.dumps(text, ensure_ascii=False)
    return INVISIBLE.sub(lambda m: "\\u%04x" % ord(m.group(0)), out)


def dump_rows(rows):
    lines = ["["]
    for index, row in enumerate(rows):
        lines.append(" {")
        fields = [name for name in FIELDS if name in row] + [name for name in row if name not in FIELDS]
        parts = []
        for name in fields:
            value = row[name]
            if isinstance(value, dict):
                forms = [form for form in PLURAL_FORMS if form in value] + [f for f in value if f not in PLURAL_FORMS]
                inner = ",\n".join("   %s: %s" % (json_text(form), json_text(value[form])) for form in forms)
                parts.append("  %s: {\n%s\n  }" % (json_text(name), inner))
            elif isinstance(value, list):
                parts.append("  %s: [%s]" % (json_text(name), ", ".join(json_text(v) for v in value)))
            else:
                parts.append("  %s: %s" % (json_text(name), json_text(value)))
        lines.append(",\n".join(parts))
        lines.append(" }," if index + 1 < len(rows) else " }")
    lines.append("]")
    return "\n".join(lines) + "\n"


# --- C++ output ------------------------------------------------------------------------------

def cpp_literal(text):
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch == "\n":
            out.append("\\n")
        elif ch in "\"\\":
            out.append("\\" + ch)
        elif code < 0x20 or code == 0x7F or INVISIBLE.match(ch) or ch == "?":
            # Octal escapes end after three digits, so a following character cannot join them
            # (and an escaped "?" cannot start a trigraph).
            out.extend("\\%03o" % b for b in ch.encode("utf-8"))
        else:
            out.append(ch)
    out.append('"sv')
    return "".join(out)


def generated_banner(rows_name):
    return "// generated from %s; do not edit\n" % rows_name


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def emit(rows, rows_name, out_dir):
    target = os.path.join(out_dir, "intl", "generated")
    banner = generated_banner(rows_name)
    plural_rows = [row for row in rows if row["kind"] == "plural"]

    header = [banner, "#pragma once\n\n#include <cstddef>\n\n#include \"intl/app_localizations.h\"\n\n",
              "namespace intl {\n\n",
              "inline constexpr std::size_t kTextRowCount = %d;\n\n" % len(rows),
              "// The key table: one row per text key, in the order of the language tables' rows.\n",
              "extern const KeyTable kKeyTable;\n\n"]
    for lang in LANGUAGES:
        header.append("class %s final : public AppLocalizations {\n public:\n  %s();\n};\n\n"
                      % (CLASS_NAMES[lang], CLASS_NAMES[lang]))
    header.append("}  // namespace intl\n")
    write_if_changed(os.path.join(target, "app_localizations_tables.h"), "".join(header))

    names = []
    name_index = {}
    key_rows = []
    plural_index = 0
    for row in rows:
        params = row.get("params", [])
        sequence = tuple(params)
        if sequence not in name_index:
            name_index[sequence] = len(names)
            names.extend(params)
        plural = -1
        if row["kind"] == "plural":
            plural = plural_index
            plural_index += 1
        key_rows.append("  {%s, RowKind::%s, %d, %d, %d},\n"
                        % (row["key"][1:], row["kind"], name_index[sequence] if params else 0, len(params), plural))
    table = [banner, "#include \"intl/generated/app_localizations_tables.h\"\n\n",
             "namespace intl {\n\nusing namespace std::literals;\n\nnamespace {\n\n",
             "constexpr std::string_view kParamNames[] = {\n"]
    table.extend("  %s,\n" % cpp_literal(name) for name in names)
    table.append("};\n\nconstexpr KeyTableRow kRows[] = {\n")
    table.extend(key_rows)
    table.append("};\n\n}  // namespace\n\nconst KeyTable kKeyTable{kRows, kParamNames};\n\n}  // namespace intl\n")
    write_if_changed(os.path.join(target, "key_table.cc"), "".join(table))

    for lang in LANGUAGES:
        out = [banner, "#include \"intl/generated/app_localizations_tables.h\"\n\n",
               "namespace intl {\n\nusing namespace std::literals;\n\nnamespace {\n\n",
               "constexpr std::string_view kTexts[] = {\n"]
        for row in rows:
            value = row[lang]
            out.append("  %s,\n" % cpp_literal(value["other"] if isinstance(value, dict) else value))
        out.append("};\n\nconstexpr PluralForms kPlurals[] = {\n")
        for row in plural_rows:
            forms = row[lang]
            present = sum(1 << i for i, form in enumerate(PLURAL_FORMS) if form in forms)
            cells = ", ".join(cpp_literal(forms.get(form, "")) for form in PLURAL_FORMS)
            out.append("  {{%s}, 0x%02x},\n" % (cells, present))
        if not plural_rows:
            out.append("  {},\n")
        out.append("};\n\n}  // namespace\n\n")
        out.append("%s::%s() : AppLocalizations(\"%s\", LanguageTexts{kTexts, {kPlurals, %d}}) {}\n\n"
                   % (CLASS_NAMES[lang], CLASS_NAMES[lang], lang, len(plural_rows)))
        out.append("}  // namespace intl\n")
        write_if_changed(os.path.join(target, "app_localizations_%s.cc" % lang), "".join(out))


def main(argv):
    args = argv[1:]
    counts = None
    if "--counts" in args:
        at = args.index("--counts")
        counts = [int(n) for n in args[at + 1].split(",")]
        if len(counts) != len(KINDS):
            print("--counts takes %d numbers" % len(KINDS), file=sys.stderr)
            return 2
        del args[at:at + 2]
    kept_german = None
    if "--kept-german" in args:
        at = args.index("--kept-german")
        kept_german = [int(n) for n in args[at + 1].split(",")]
        if len(kept_german) != len(LANGUAGES) - 1:
            print("--kept-german takes %d numbers" % (len(LANGUAGES) - 1), file=sys.stderr)
            return 2
        del args[at:at + 2]
    if len(args) != 2:
        print(__doc__.rstrip("\n"), file=sys.stderr)
        return 2
    rows_path, mode = args
    rows_name = os.path.basename(rows_path)
    try:
        with open(rows_path, encoding="utf-8") as f:
            rows = json.load(f)
    except (OSError, ValueError) as error:
        print("%s: cannot read: %s" % (rows_path, error), file=sys.stderr)
        return 1
    if not isinstance(rows, list):
        print("%s: the file must hold a list of rows" % rows_path, file=sys.stderr)
        return 1
    if mode == "--rewrite":
        with open(rows_path, "w", encoding="utf-8") as f:
            f.write(dump_rows(rows))
        return 0
    errors = check_rows(rows, counts, kept_german)
    for error in errors:
        print("%s: %s" % (rows_path, error), file=sys.stderr)
    if errors:
        return 1
    if mode != "--check":
        emit(rows, "packages/intl_extractor/" + rows_name, mode)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
