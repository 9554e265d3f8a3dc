"""Writes the C++ records of a parsed schema: one header and one source per schema file, the
forward declarations, the descriptor declarations, the stand-ins for undefined names and the
registries. Files whose text did not change are left alone, so a schema edit rebuilds little."""

import os

KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split())



def ident(name):
    return name + "_" if name in KEYWORDS else name


def namespace_of(decl):
    if decl.what == "entity":
        return "schemas"
    if decl.what == "model":
        return "models"
    return "models" if decl.path and decl.path.startswith("models" + os.sep) else "schemas"


def qual(schema, name):
    return "::%s::%s" % (namespace_of(schema.decls[name]), name)


def info_name(schema, name):
    return "%s_%s" % (namespace_of(schema.decls[name]), name)


def slot_of(schema, field):
    k, d = field.kind, field.default
    opt = d == "none"
    if k.tag == "text":
        return "OptText" if opt else "Text"
    if k.tag == "int":
        return "OptInt" if opt else "Int"
    if k.tag == "real":
        return "OptReal" if opt else "Real"
    if k.tag == "bool":
        return "OptBool" if opt else "Bool"
    if k.tag == "datetime":
        return "OptTime" if opt else "Time"
    if k.tag == "json":
        return "Json"
    if k.tag == "ref":
        return "Record"
    if k.tag == "enum":
        return "Enum"
    if k.tag == "list":
        e = k.elem
        if e.tag == "named":
            return "EnumList" if schema.decls[e.name].what == "enum" else "RecordList"
        return {"text": "TextList", "int": "IntList", "real": "RealList", "bool": "BoolList",
                "datetime": "TimeList"}[e.tag]
    if k.tag == "map":
        v = k.value
        if k.key == "text" and v.tag == "text":
            return "TextMap"
        if k.key == "int" and v.tag == "int":
            return "IntMap"
        return "JsonMap"
    raise ValueError(k)


def cpp_type(schema, field, slot):
    k = field.kind
    simple = {
        "Text": ("std::string", ""), "OptText": ("std::optional<std::string>", ""),
        "Int": ("std::int64_t", " = 0"), "Id": ("std::int64_t", " = 0"), "OptInt": ("std::optional<std::int64_t>", ""),
        "Real": ("double", " = 0"), "OptReal": ("std::optional<double>", ""),
        "Bool": ("bool", " = false"), "OptBool": ("std::optional<bool>", ""),
        "Time": ("records::Instant", " = records::now()"), "OptTime": ("std::optional<records::Instant>", ""),
        "Json": ("boost::json::value", ""),
        "TextList": ("std::vector<std::string>", ""), "IntList": ("std::vector<std::int64_t>", ""),
        "RealList": ("std::vector<double>", ""), "BoolList": ("std::vector<bool>", ""),
        "TimeList": ("std::vector<records::Instant>", ""),
        "TextMap": ("records::OrderedMap<std::string, std::string>", ""),
        "IntMap": ("records::OrderedMap<std::int64_t, std::int64_t>", ""),
        "JsonMap": ("boost::json::object", ""),
    }
    if slot in simple:
        t, init = simple[slot]
        # Every member has an initializer, so that records built with designated initializers
        # may leave any field out.
        return (t, init or "{}")
    if slot == "RecordList":
        return ("records::List<%s>" % qual(schema, k.elem.name), "{}")
    if slot == "EnumList":
        return ("std::vector<%s>" % qual(schema, k.elem.name), "{}")
    if slot == "Record":
        return ("std::shared_ptr<%s>" % qual(schema, k.name), "{}")
    if slot == "Enum":
        return (qual(schema, k.name), "{}")
    raise ValueError(slot)


class Out:
    def __init__(self, root):
        self.root = root
        self.written = 0

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as handle:
                if handle.read() == text:
                    return
        except FileNotFoundError:
            pass
        with open(path + ".tmp", "w", encoding="utf-8") as handle:
            handle.write(text)
        os.replace(path + ".tmp", path)
        self.written += 1


def stem_of(rel):
    return rel[: -len(".records")]


def file_id(rel):
    return stem_of(rel).replace(os.sep, "_").replace("-", "_")


def needs_boost_json(schema, decls):
    for d in decls:
        for f in d.fields:
            if slot_of(schema, f) in ("Json", "JsonMap"):
                return True
    return False


def emit_header(schema, decls, source_name, guard_includes):
    lines = ["// generated from %s; do not edit" % source_name, "#pragma once", "",
             '#include "models/records/records.h"', '#include "models/records/forward.h"']
    if needs_boost_json(schema, decls):
        lines += ["", "#include <boost/json/object.hpp>", "#include <boost/json/value.hpp>"]
    bases = sorted({"models/%s.h" % stem_of(d.base.path) for d in decls
                    if d.base is not None and d.base.path not in {x.path for x in decls}})
    lines += ['#include "%s"' % b for b in bases]
    lines.append("")
    for decl in decls:
        ns = namespace_of(decl)
        lines.append("namespace %s {" % ns)
        lines.append("")
        if decl.what == "enum":
            names = ", ".join(ident(v[0]) for v in decl.values)
            lines.append("enum class %s : std::int32_t { %s };" % (decl.name, names))
            lines.append("const records::EnumInfo& enumInfoOf(%s);" % decl.name)
        else:
            lines += emit_struct(schema, decl)
        lines.append("")
        lines.append("}  // namespace %s" % ns)
        lines.append("")
    return "\n".join(lines)


def emit_struct(schema, decl):
    lines = []
    for doc in decl.docs:
        lines.append("// %s" % doc)
    if decl.what == "entity" and decl.has_edges:
        lines.append("struct %sEdges {" % decl.name)
        sparse = [e for e in decl.edges if e.sparse]
        for e in decl.edges:
            t = qual(schema, e.target)
            if e.sparse:
                continue
            if e.many:
                lines.append("  records::OptionalList<%s> %s{};" % (t, ident(e.name)))
            elif e.weak:
                lines.append("  records::BackLink<%s> %s{};" % (t, ident(e.name)))
            else:
                lines.append("  std::shared_ptr<%s> %s{};" % (t, ident(e.name)))
        if sparse:
            # Seldom sent: one store for all of them instead of a pointer each.
            lines.append("  records::SparseEdges sparseEdges{};")
            lines.append("")
            for i, e in enumerate(sparse):
                t = qual(schema, e.target)
                lines.append("  std::shared_ptr<%s> %s() const { return sparseEdges.get<%s>(%d); }" % (t, ident(e.name), t, i))
                lines.append("  void %s(std::shared_ptr<%s> record) { sparseEdges.set(%d, std::move(record)); }"
                             % (setter_name(e.name), t, i))
        lines.append("")
        lines.append("  ~%sEdges();" % decl.name)
        lines.append("  static %sEdges fromJson(const boost::json::object& object);" % decl.name)
        lines.append("  boost::json::object toJson() const;")
        lines.append("  std::string toJsonText() const;")
        lines.append("};")
        lines.append("const records::TypeInfo& recordTypeOf(const %sEdges*);" % decl.name)
        lines.append("")
    if decl.base is not None:
        # A record of the base's kind with more fields: usable wherever the base is read.
        lines.append("struct %s : %s {" % (decl.name, qual(schema, decl.base.name)))
    else:
        lines.append("struct %s {" % decl.name)
    for i, f in enumerate(decl.own_fields if decl.base is not None else decl.fields):
        slot = "Id" if (decl.what == "entity" and i == 0 and decl.id_kind == "int") else slot_of(schema, f)
        t, init = cpp_type(schema, f, slot)
        lines.append("  %s %s%s;" % (t, ident(f.name), init))
    if decl.what == "entity" and decl.has_edges:
        lines.append("  %sEdges edges{};" % decl.name)
    inherited = {a[0] for a in decl.base.accessors} if decl.base is not None else set()
    for acc, target, _ in decl.accessors:
        if acc in inherited:
            continue
        lines.append("  auto& %s() { return %s; }" % (ident(acc), ident(target)))
        lines.append("  const auto& %s() const { return %s; }" % (ident(acc), ident(target)))
    lines.append("")
    if any(d.base is decl for d in schema.order):
        # Extended by another model: lists of this kind may hold the extension, which a
        # reader tells apart with dynamic_pointer_cast.
        lines.append("  virtual ~%s();  // out of line: destroying a record costs its users no code" % decl.name)
    else:
        lines.append("  ~%s();  // out of line: destroying a record costs its users no code" % decl.name)
    lines.append("  static std::shared_ptr<%s> fromJson(const boost::json::object& object);" % decl.name)
    lines.append("  static records::List<%s> parseList(const boost::json::array& list);" % decl.name)
    lines.append("  boost::json::object toJson() const;")
    lines.append("  // The text of toJson()'s value, written without building it.")
    lines.append("  std::string toJsonText() const;")
    lines.append("};")
    lines.append("const records::TypeInfo& recordTypeOf(const %s*);" % decl.name)
    return lines


def setter_name(name):
    return "set" + name[0].upper() + name[1:]


def key_size(key):
    return len(key.encode("utf-8"))


def field_row(schema, cls, f, slot, flags):
    target = "nullptr"
    enum_target = "nullptr"
    if slot in ("Record", "RecordList"):
        name = f.kind.name if slot == "Record" else f.kind.elem.name
        target = "&records::info::" + info_name(schema, name)
    elif slot in ("Enum", "EnumList"):
        name = f.kind.name if slot == "Enum" else f.kind.elem.name
        enum_target = "&records::info::" + info_name(schema, name)
    return '  {"%s", "%s", records::Slot::%s, %s, %d, offsetof(%s, %s), %s, %s},' % (
        f.key, f.name, slot, flags, key_size(f.key), cls, ident(f.name), target, enum_target)


def emit_source(schema, decls, source_name, header):
    lines = ["// generated from %s; do not edit" % source_name,
             '#include "%s"' % header, "",
             "#include <cstddef>", "",
             '#include "models/records/records_impl.h"', '#include "models/records/info.h"', "",
             "// Offsets of public fields of plain records; no virtual bases are involved.",
             '#pragma GCC diagnostic ignored "-Winvalid-offsetof"', ""]
    registers = []
    for decl in decls:
        ns = namespace_of(decl)
        iname = "%s_%s" % (ns, decl.name)
        cls = "%s::%s" % (ns, decl.name)
        if decl.what == "enum":
            names = ", ".join('"%s"' % v[0] for v in decl.values)
            keys = ", ".join('"%s"' % v[1] for v in decl.values)
            lines += [
                "namespace {",
                "const char* const %s_names[] = {%s};" % (iname, names),
                "const char* const %s_keys[] = {%s};" % (iname, keys),
                "}  // namespace",
                "const records::EnumInfo records::info::%s{\"%s\", %s_names, %s_keys, %d, &records::EnumOpsOf<%s>::push,"
                " &records::EnumOpsOf<%s>::size, &records::EnumOpsOf<%s>::at};"
                % (iname, decl.name, iname, iname, len(decl.values), cls, cls, cls),
                "const records::EnumInfo& %s::enumInfoOf(%s) { return records::info::%s; }" % (ns, decl.name, iname),
                ""]
            continue
        strict = "true" if decl.what == "entity" else "false"
        family = "Entity" if decl.what == "entity" else "Model"
        stub = "true" if decl.stub else "false"
        edges_ref, edges_off = "nullptr", "0"
        if decl.what == "entity" and decl.has_edges:
            ecls = cls + "Edges"
            einame = iname + "Edges"
            lines.append("namespace {")
            lines.append("const records::FieldInfo %s_fields[] = {" % einame)
            sparse_index = 0
            for e in decl.edges:
                if e.sparse:
                    lines.append('  {"%s", "%s", records::Slot::EdgeSparse, 0, %d, offsetof(%s, sparseEdges), &records::info::%s,'
                                 ' nullptr, %d},' % (e.key, e.name, key_size(e.key), ecls, info_name(schema, e.target), sparse_index))
                    sparse_index += 1
                    continue
                slot = "EdgeMany" if e.many else ("EdgeWeak" if e.weak else "EdgeOne")
                lines.append('  {"%s", "%s", records::Slot::%s, 0, %d, offsetof(%s, %s), &records::info::%s, nullptr},' % (
                    e.key, e.name, slot, key_size(e.key), ecls, ident(e.name), info_name(schema, e.target)))
            if not decl.edges:
                lines.append("  {}")
            lines.append("};")
            lines.append("}  // namespace")
            lines.append("const records::TypeInfo records::info::%s{\"%sEdges\", records::Family::Edges, %s_fields, %d,"
                         " nullptr, 0, &records::OpsOf<%s>::ops, false, true};" % (einame, decl.name, einame, len(decl.edges), ecls))
            lines.append("const records::TypeInfo& %s::recordTypeOf(const %sEdges*) { return records::info::%s; }" % (ns, decl.name, einame))
            lines.append("%s::~%sEdges() = default;" % (ecls, decl.name))
            lines.append("%s %s::fromJson(const boost::json::object& object) { return records::readEdgesTyped<%s>(object); }" % (ecls, ecls, ecls))
            lines.append("boost::json::object %s::toJson() const { return records::writeRecord(records::info::%s, this); }" % (ecls, einame))
            lines.append("std::string %s::toJsonText() const { return records::writeRecordText(records::info::%s, this); }" % (ecls, einame))
            lines.append("")
            edges_ref, edges_off = "&records::info::" + einame, "offsetof(%s, edges)" % cls
        lines.append("namespace {")
        lines.append("const records::FieldInfo %s_fields[] = {" % iname)
        for i, f in enumerate(decl.fields):
            slot = "Id" if (decl.what == "entity" and i == 0 and decl.id_kind == "int") else slot_of(schema, f)
            flags = []
            if f.secret:
                flags.append("records::kSecret")
            if f.default == "now":
                flags.append("records::kNow")
            if f.default == "fail":
                flags.append("records::kRequired")
            lines.append(field_row(schema, cls, f, slot, " | ".join(flags) or "0"))
        if not decl.fields:
            lines.append("  {}")
        lines.append("};")
        lines.append("}  // namespace")
        lines.append("const records::TypeInfo records::info::%s{\"%s\", records::Family::%s, %s_fields, %d, %s, %s,"
                     " &records::OpsOf<%s>::ops, %s, %s};" % (iname, decl.name, family, iname, len(decl.fields), edges_ref,
                                                             edges_off, cls, stub, strict))
        lines.append("const records::TypeInfo& %s::recordTypeOf(const %s*) { return records::info::%s; }" % (ns, decl.name, iname))
        lines.append("%s::~%s() = default;" % (cls, decl.name))
        lines.append("std::shared_ptr<%s> %s::fromJson(const boost::json::object& object) { return records::readTyped<%s>(object); }" % (cls, cls, cls))
        lines.append("records::List<%s> %s::parseList(const boost::json::array& list) { return records::readListTyped<%s>(list); }" % (cls, cls, cls))
        lines.append("boost::json::object %s::toJson() const { return records::writeRecord(records::info::%s, this); }" % (cls, iname))
        lines.append("std::string %s::toJsonText() const { return records::writeRecordText(records::info::%s, this); }" % (cls, iname))
        lines.append("")
        if not decl.stub:
            registers.append("  %s.add<%s>();" % ("entities" if decl.what == "entity" else "models", cls))
    return lines, registers


def write_all(schema, out_dir):
    out = Out(out_dir)
    by_file = {}
    stubs = []
    for decl in schema.order:
        if decl.stub:
            stubs.append(decl)
        else:
            by_file.setdefault(decl.path, []).append(decl)

    # Forward declarations and descriptor declarations of every type.
    fwd = ["// generated from the schema files; do not edit", "#pragma once", "", "#include <cstdint>", ""]
    info = ["// generated from the schema files; do not edit", "#pragma once", "",
            '#include "models/records/records.h"', "", "namespace records::info {", ""]
    for ns in ("schemas", "models"):
        fwd.append("namespace %s {" % ns)
        for decl in sorted(schema.order, key=lambda d: d.name):
            if namespace_of(decl) != ns:
                continue
            if decl.what == "enum":
                fwd.append("enum class %s : std::int32_t;" % decl.name)
                info.append("extern const EnumInfo %s_%s;" % (ns, decl.name))
                continue
            fwd.append("struct %s;" % decl.name)
            info.append("extern const TypeInfo %s_%s;" % (ns, decl.name))
            if decl.what == "entity" and decl.has_edges:
                fwd.append("struct %sEdges;" % decl.name)
                info.append("extern const TypeInfo %s_%sEdges;" % (ns, decl.name))
        fwd.append("}  // namespace %s" % ns)
        fwd.append("")
    info += ["", "}  // namespace records::info", ""]
    out.write("models/records/forward.h", "\n".join(fwd))
    out.write("models/records/info.h", "\n".join(info))

    all_h = ["// generated from the schema files; do not edit", "#pragma once", ""]
    registry_decls, registry_calls = [], []
    units = [(rel, by_file.get(rel, []), "schema/" + rel, "models/%s.h" % stem_of(rel)) for rel in schema.files]
    units.append(("stubs", stubs, "names that no schema file defines yet", "models/records/stubs.h"))
    for rel, decls, source_name, header in units:
        out.write(header, emit_header(schema, decls, source_name, None))
        lines, registers = emit_source(schema, decls, source_name, header)
        fn = "register_%s" % (file_id(rel) if rel != "stubs" else "stubs")
        lines.append("void records::generated::%s(Registry& entities, Registry& models) {" % fn)
        lines.append("  (void)entities;")
        lines.append("  (void)models;")
        lines += registers
        lines.append("}")
        lines.append("")
        out.write(header[:-2] + ".cc", "\n".join(lines).replace(
            '#include "models/records/info.h"',
            '#include "models/records/info.h"\n\nnamespace records::generated {\nvoid %s(Registry& entities, Registry& models);\n}' % fn))
        registry_decls.append("void %s(Registry& entities, Registry& models);" % fn)
        registry_calls.append("  %s(entities, models);" % fn)
        all_h.append('#include "%s"' % header)
    out.write("models/records/all.h", "\n".join(all_h) + "\n")

    reg = ["// generated from the schema files; do not edit",
           '#include "models/records/records.h"', "",
           "namespace records {", "namespace generated {"] + registry_decls + [
           "}  // namespace generated", "",
           "namespace {",
           "struct Registries {",
           "  Registry entities;",
           "  Registry models;",
           "  Registries() {",
           "    using namespace generated;"] + ["  " + c for c in registry_calls] + [
           "  }",
           "};",
           "const Registries& registries() {",
           "  static const Registries instance;",
           "  return instance;",
           "}",
           "}  // namespace", "",
           "const Registry& schemaTypes() { return registries().entities; }",
           "const Registry& modelTypes() { return registries().models; }", "",
           "}  // namespace records", ""]
    out.write("models/records/registry.cc", "\n".join(reg))
    return out.written


def outputs(schema_files):
    """The files write_all makes, for the build system."""
    files = ["models/records/forward.h", "models/records/info.h", "models/records/all.h", "models/records/registry.cc",
             "models/records/stubs.h", "models/records/stubs.cc"]
    for rel in schema_files:
        files += ["models/%s.h" % stem_of(rel), "models/%s.cc" % stem_of(rel)]
    return files
