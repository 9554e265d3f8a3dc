#!/usr/bin/env python3
"""Endpoint generator: reads the endpoint table (schema/endpoints/*.endpoints) and writes
ApiProviderBase, one operation per row, and the table of endpoints into the build tree.

    apigen.py --schema SCHEMA_DIR --out OUT_DIR TABLE...
    apigen.py --check --schema SCHEMA_DIR TABLE...

Record names are looked up in the record schema (entities in schema/schemas, models in
schema/models). Errors name the file and line. Unchanged outputs keep their time stamps.
Standard library only.
"""

import argparse
import os
import re
import sys

METHODS = ("GET", "POST", "PATCH", "PUT", "DELETE")
NAME = re.compile(r"^[a-z][A-Za-z0-9]*$")
PARAM = re.compile(r"^\{([A-Za-z][A-Za-z0-9]*)(?::(int|text))?\}$")
QUERY_ARG = re.compile(r"^\?([A-Za-z][A-Za-z0-9]*):(int|text|bool)(\?)?$")
QUERY_FIXED = re.compile(r'^\?([A-Za-z][A-Za-z0-9]*)=(-?[0-9]+|true|false|"[^"\\]*")$')
RESERVED = {"params", "body", "path", "api", "co_return", "co_await"}


class TableError(Exception):
    pass


class Endpoint:
    def __init__(self, where, name, method, path, result):
        self.where = where
        self.name = name
        self.method = method
        self.path = path
        self.result = result  # ("record", T) ("list", T) ("bytes", None) ("none", None)
        self.segments = []  # ("literal", text) | ("param", name, kind)
        self.query = []  # ("arg", key, kind, optional) | ("fixed", key, literal)
        self.body = None  # None | ("record", T) | ("multipart", None)
        self.size = "Standard"
        self.direct = False
        self.command = False
        self.section = ""

    def arguments(self):
        args = [(s[1], s[2], False) for s in self.segments if s[0] == "param"]
        args += [(q[1], q[2], q[3]) for q in self.query if q[0] == "arg"]
        return args

    def pattern(self):
        return "/".join(s[1] if s[0] == "literal" else "{" + s[1] + "}" for s in self.segments)

    def result_text(self):
        kind, record = self.result
        return {"record": record, "list": "[%s]" % record, "bytes": "bytes", "none": ""}[kind]


def record_namespaces(schema_dir):
    """Each record name of the schema to its C++ namespace."""
    names = {}
    for area, namespace in (("schemas", "schemas"), ("models", "models")):
        top = os.path.join(schema_dir, area)
        for directory, _, files in os.walk(top):
            for file in sorted(files):
                if not file.endswith(".records"):
                    continue
                with open(os.path.join(directory, file), encoding="utf-8") as f:
                    for line in f:
                        words = line.split("#", 1)[0].split()
                        if len(words) >= 2 and not line[0].isspace() and words[0] in ("entity", "model"):
                            names[words[1]] = namespace
    return names


def parse(path, namespaces):
    endpoints = []
    seen = {}
    section = ""
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        stripped = raw.strip()
        if stripped.startswith("#"):
            text = stripped.lstrip("#").strip()
            # A comment after a blank line heads the rows below it.
            if text and (number == 1 or not lines[number - 2].strip()):
                section = text
            continue
        words = stripped.split()
        if not words:
            continue
        if len(words) < 4:
            raise TableError("%s: a row needs operation, method, path and result" % where)
        name, method, route, result = words[:4]
        if not NAME.match(name):
            raise TableError("%s: %r is not an operation name" % (where, name))
        if name in seen:
            raise TableError("%s: %s is already in the table at line %d" % (where, name, seen[name]))
        seen[name] = number
        if method not in METHODS:
            raise TableError("%s: unknown method %r" % (where, method))
        e = Endpoint(where, name, method, route, None)
        e.section = section
        e.result = parse_result(where, result, namespaces)
        for segment in route.split("/"):
            if not segment:
                raise TableError("%s: empty path segment in %r" % (where, route))
            m = PARAM.match(segment)
            if m:
                e.segments.append(("param", m.group(1), m.group(2) or "text"))
            elif "{" in segment or "}" in segment:
                raise TableError("%s: a path part fills a whole segment: %r" % (where, segment))
            else:
                e.segments.append(("literal", segment))
        for item in words[4:]:
            if item.startswith("body="):
                if e.body:
                    raise TableError("%s: two bodies" % where)
                value = item[len("body="):]
                if value == "multipart":
                    e.body = ("multipart", None)
                else:
                    if value not in namespaces:
                        raise TableError("%s: no record %r in the schema" % (where, value))
                    e.body = ("record", value)
            elif item == "size=catalogue":
                e.size = "Catalogue"
            elif item == "direct":
                e.direct = True
            elif item == "command":
                e.command = True
            elif QUERY_ARG.match(item):
                m = QUERY_ARG.match(item)
                e.query.append(("arg", m.group(1), m.group(2), bool(m.group(3))))
            elif QUERY_FIXED.match(item):
                m = QUERY_FIXED.match(item)
                e.query.append(("fixed", m.group(1), m.group(2)))
            else:
                raise TableError("%s: unknown item %r" % (where, item))
        if e.result[0] == "bytes" and (method != "GET" or e.body):
            raise TableError("%s: bytes are fetched with a GET without a body" % where)
        if method == "PUT" and e.query:
            raise TableError("%s: a PUT carries no query" % where)
        if method == "GET" and e.body:
            raise TableError("%s: a GET carries no body" % where)
        names = [a[0] for a in e.arguments()]
        keys = [q[1] for q in e.query]
        for arg in names:
            if arg in RESERVED:
                raise TableError("%s: %r cannot name an argument" % (where, arg))
        if len(set(names)) != len(names) or len(set(keys)) != len(keys):
            raise TableError("%s: a name is used twice" % where)
        endpoints.append(e)
    return endpoints


def parse_result(where, text, namespaces):
    if text == "-":
        return ("none", None)
    if text == "bytes":
        return ("bytes", None)
    kind, record = ("list", text[1:-1]) if text.startswith("[") and text.endswith("]") else ("record", text)
    if record not in namespaces:
        raise TableError("%s: no record %r in the schema" % (where, record))
    return (kind, record)


def cpp_record(record, namespaces):
    return "%s::%s" % (namespaces[record], record)


def result_type(e, namespaces):
    kind, record = e.result
    if kind == "record":
        return "std::shared_ptr<%s>" % cpp_record(record, namespaces)
    if kind == "list":
        return "records::List<%s>" % cpp_record(record, namespaces)
    if kind == "bytes":
        return "std::optional<std::string>"
    return "void"


ARG_TYPES = {"int": "std::int64_t", "text": "std::string", "bool": "bool"}


def parameters(e, namespaces):
    params = []
    for arg, kind, optional in e.arguments():
        t = ARG_TYPES[kind]
        params.append("%s %s" % ("std::optional<%s>" % t if optional else t, arg))
    if e.body and e.body[0] == "record":
        params.append("std::shared_ptr<%s> body" % cpp_record(e.body[1], namespaces))
    elif e.body:
        params.append("network::Multipart body")
    return ", ".join(params)


def fixed_value(literal):
    if literal in ("true", "false"):
        return literal
    if literal.startswith('"'):
        return "std::string(%s)" % literal
    return "std::int64_t(%s)" % literal


def path_expression(e):
    """The C++ expression of the path: literals as they are, each part through pathSegment."""
    pieces = []
    literal = ""
    for i, s in enumerate(e.segments):
        separator = "/" if i else ""
        if s[0] == "literal":
            literal += separator + s[1]
        else:
            literal += separator
            if literal:
                pieces.append('"%s"' % literal)
            literal = ""
            pieces.append("pathSegment(%s)" % s[1])
    if literal:
        pieces.append('"%s"' % literal)
    if not pieces[0].startswith('"'):
        pieces.insert(0, "std::string()")
    if len(pieces) == 1:
        return "std::string(%s)" % pieces[0]
    if pieces[0].startswith('"'):
        pieces[0] = "std::string(%s)" % pieces[0]
    return " + ".join(pieces)


def emit_header(endpoints, namespaces, table):
    out = []
    w = out.append
    w("// generated from %s by tools/apigen; do not edit" % table)
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("#include <memory>")
    w("#include <optional>")
    w("#include <span>")
    w("#include <string>")
    w("")
    w('#include "models/records/forward.h"')
    w('#include "models/records/records.h"')
    w('#include "platform/async/task.h"')
    w('#include "provider/api_base/api_base_core.h"')
    w("")
    w("namespace api_base {")
    w("")
    w("// The typed endpoint table: one operation per REST endpoint. Each builds its path, sends its")
    w("// request record as JSON and returns the answer parsed into its result type; a result of")
    w("// none ignores the answer's body. Nothing is caught: failures reach the caller.")
    w("class ApiProviderBase : public ApiBaseCore {")
    w(" public:")
    w("  using ApiBaseCore::ApiBaseCore;")
    w("")
    w("  // Every endpoint of the table, in its order.")
    w("  static std::span<const Endpoint> endpoints();")
    section = None
    for e in endpoints:
        if e.section != section:
            section = e.section
            w("")
            w("  // %s" % section)
        w("  virtual async::Task<%s> %s(%s);" % (result_type(e, namespaces), e.name, parameters(e, namespaces)))
    w("};")
    w("")
    w("}  // namespace api_base")
    return "\n".join(out) + "\n"


def emit_source(endpoints, namespaces, table):
    out = []
    w = out.append
    w("// generated from %s by tools/apigen; do not edit" % table)
    w('#include "provider/api_base/api_provider_base.h"')
    w("")
    w("#include <variant>")
    w("")
    w('#include "models/records/all.h"')
    w("")
    w("namespace api_base {")
    w("")
    w("namespace {")
    w("constexpr Endpoint kEndpoints[] = {")
    for e in endpoints:
        w('    {"%s", "%s", "%s", "%s", network::AnswerSize::%s, %s},'
          % (e.name, e.method, e.pattern(), e.result_text(), e.size, "true" if e.direct else "false"))
    w("};")
    w("}  // namespace")
    w("")
    w("std::span<const Endpoint> ApiProviderBase::endpoints() { return kEndpoints; }")
    for e in endpoints:
        w("")
        rtype = result_type(e, namespaces)
        w("async::Task<%s> ApiProviderBase::%s(%s) {" % (rtype, e.name, parameters(e, namespaces)))
        query = "network::Query{}"
        if e.query:
            w("  network::Query params;")
            for q in e.query:
                if q[0] == "fixed":
                    w('  params["%s"] = network::QueryValue(%s);' % (q[1], fixed_value(q[2])))
                elif q[3]:
                    w('  if (%s) params["%s"] = network::QueryValue(*%s);' % (q[1], q[1], q[1]))
                else:
                    w('  params["%s"] = network::QueryValue(%s);' % (q[1], q[1]))
            query = "std::move(params)"
        path = path_expression(e)
        if e.result[0] == "bytes":
            w("  co_return co_await requestBytes(%s, %s);" % (path, query))
            w("}")
            continue
        if not e.body:
            body = "network::Body{}"
        elif e.body[0] == "record":
            body = "jsonBody(body)"
        else:
            body = "network::Body{std::move(body)}"
        kind, record = e.result
        asked = {"record": "std::shared_ptr<%s>", "list": "records::List<%s>"}.get(kind, "%s") % (
            cpp_record(record, namespaces) if record else "std::monostate")
        if e.command:
            call = 'command<%s>("%s", "%s", %s, %s, %s, network::AnswerSize::%s)' % (
                asked, e.name, e.method, path, query, body, e.size)
        else:
            call = 'request<%s>("%s", %s, %s, %s, network::AnswerSize::%s)' % (asked, e.method, path, query, body, e.size)
        if kind == "none":
            w("  co_await %s;" % call)
        else:
            w("  co_return network::DioParser::required(co_await %s);" % call)
        w("}")
    w("")
    w("}  // namespace api_base")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--schema", required=True)
    p.add_argument("--out")
    p.add_argument("--stamp")
    p.add_argument("--check", action="store_true")
    p.add_argument("tables", nargs="+")
    args = p.parse_args(argv)
    namespaces = record_namespaces(args.schema)
    endpoints = []
    try:
        names = {}
        for table in args.tables:
            for e in parse(table, namespaces):
                if e.name in names:
                    raise TableError("%s: %s is already in %s" % (e.where, e.name, names[e.name]))
                names[e.name] = e.where
                endpoints.append(e)
    except TableError as error:
        print(error, file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.out:
        print("--out is needed unless --check is given", file=sys.stderr)
        return 2
    table = " ".join(os.path.relpath(t, os.path.dirname(os.path.abspath(args.schema))) for t in args.tables)
    base = os.path.join(args.out, "provider", "api_base")
    write_if_changed(os.path.join(base, "api_provider_base.h"), emit_header(endpoints, namespaces, table))
    write_if_changed(os.path.join(base, "api_provider_base.cc"), emit_source(endpoints, namespaces, table))
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("%d endpoints\n" % len(endpoints))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
