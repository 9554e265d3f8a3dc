"""Parser and validator of the record schema files (format: schema/README.md)."""

import os
import re

SCALARS = {"text", "int", "real", "bool", "datetime", "json"}
LIST_SCALARS = {"text", "int", "real", "bool", "datetime"}
DEFAULTS = {"none", '""', "0", "false", "now", "empty", "first", "fail"}
ALLOWED_DEFAULTS = {
    "text": {'""', "none", "fail"},
    "int": {"0", "none", "fail"},
    "real": {"0", "none"},
    "bool": {"false", "none", "fail"},
    "datetime": {"none", "now", "fail"},
    "json": {"none"},
    "list": {"empty"},
    "map": {"empty"},
    "ref": {"none", "fail"},
    "enum": {"first"},
}
FIELD_FLAGS = {"secret"}
EDGE_FLAGS = {"weak", "sparse"}
DIRECTIVES = {"@accessor", "@doc", "@extends"}
NAME_RE = re.compile(r"^[A-Z][A-Za-z0-9]*$")
FIELD_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
KEY_RE = re.compile(r'^[^\s"]+$')


class SchemaError(Exception):
    pass


class Kind:
    """A parsed field kind: a scalar, list<elem>, map<key,value>, ref<T> or enum<E>."""

    def __init__(self, tag, name=None, elem=None, key=None, value=None):
        self.tag = tag        # scalar name, "list", "map", "ref", "enum", or "named" (list item T)
        self.name = name      # referenced type name (ref, enum, named)
        self.elem = elem      # list item kind
        self.key = key        # map key: "text" or "int"
        self.value = value    # map value kind

    def family(self):
        return self.tag if self.tag in ("list", "map", "ref", "enum") else self.tag

    def names(self):
        """Every type name this kind refers to, with the role each must have."""
        if self.tag == "ref":
            yield self.name, "record"
        elif self.tag == "enum":
            yield self.name, "enum"
        elif self.tag == "named":
            yield self.name, "record-or-enum"
        elif self.tag == "list":
            yield from self.elem.names()
        elif self.tag == "map":
            yield from self.value.names()

    def __str__(self):
        if self.tag in SCALARS:
            return self.tag
        if self.tag == "named":
            return self.name
        if self.tag in ("ref", "enum"):
            return "%s<%s>" % (self.tag, self.name)
        if self.tag == "list":
            return "list<%s>" % self.elem
        return "map<%s,%s>" % (self.key, self.value)


def _split_args(text):
    depth, start, parts = 0, 0, []
    for i, c in enumerate(text):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def parse_kind(text, in_list=False):
    if text in SCALARS:
        if in_list and text not in LIST_SCALARS:
            raise SchemaError("kind %s cannot be a list item" % text)
        return Kind(text)
    m = re.match(r"^(list|map|ref|enum)<(.*)>$", text)
    if not m:
        if in_list and NAME_RE.match(text):
            return Kind("named", name=text)
        raise SchemaError("unknown kind '%s'" % text)
    tag, inner = m.group(1), m.group(2)
    if tag in ("ref", "enum"):
        if not NAME_RE.match(inner):
            raise SchemaError("bad type name '%s' in %s" % (inner, text))
        return Kind(tag, name=inner)
    if tag == "list":
        if in_list:
            raise SchemaError("a list cannot hold lists: %s" % text)
        return Kind("list", elem=parse_kind(inner, in_list=True))
    args = _split_args(inner)
    if len(args) != 2 or args[0] not in ("text", "int"):
        raise SchemaError("a map is map<text,K> or map<int,K>: %s" % text)
    value = args[1]
    if NAME_RE.match(value):
        vkind = Kind("named", name=value)
    else:
        vkind = parse_kind(value)
    return Kind("map", key=args[0], value=vkind)


class Field:
    def __init__(self, key, name, kind, default, flags, where):
        self.key, self.name, self.kind, self.default = key, name, kind, default
        self.flags, self.where = flags, where

    @property
    def secret(self):
        return "secret" in self.flags


class Edge:
    def __init__(self, key, name, many, target, flags, where):
        self.key, self.name, self.many, self.target = key, name, many, target
        self.flags, self.where = flags, where

    @property
    def weak(self):
        return "weak" in self.flags

    @property
    def sparse(self):
        return "sparse" in self.flags


class Decl:
    def __init__(self, what, name, where, path):
        self.what = what          # "entity", "model" or "enum"
        self.name = name
        self.where = where        # "file:line"
        self.path = path          # schema file, relative to the schema root
        self.id_kind = None       # entities: "text" or "int"
        self.has_edges = what == "entity"
        self.fields = []
        self.edges = []
        self.values = []          # enums: (valueName, key, where)
        self.accessors = []       # (name, fieldName, where)
        self.docs = []
        self.extends = None       # models: (base name, where); the base's fields come first
        self.base = None          # the resolved base declaration
        self.own_fields = None    # with a base: the rows of this declaration alone
        self.stub = False         # made up for a type no file defines


class Schema:
    def __init__(self):
        self.decls = {}
        self.order = []           # declarations in file order
        self.files = []           # schema files, relative paths, sorted
        self.errors = []
        self.missing = []         # (where, name, role)

    def error(self, where, message):
        self.errors.append("%s: %s" % (where, message))


def _parse_file(schema, root, rel):
    path = os.path.join(root, rel)
    current = None
    in_edges = False
    with open(path, encoding="utf-8") as handle:
        lines = handle.read().split("\n")
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        text = raw.split("#", 1)[0].rstrip()
        if not text.strip():
            continue
        if "\t" in text:
            schema.error(where, "tabs are not allowed; use blanks")
            continue
        cols = text.split()
        if not text[0].isspace():
            current, in_edges = None, False
            what = cols[0]
            if what not in ("entity", "model", "enum"):
                schema.error(where, "unknown declaration '%s'" % what)
                continue
            if len(cols) < 2 or not NAME_RE.match(cols[1]):
                schema.error(where, "a declaration needs an UpperCamelCase name")
                continue
            decl = Decl(what, cols[1], where, rel)
            opts = cols[2:]
            if what == "entity":
                ids = [o for o in opts if o.startswith("id=")]
                if len(ids) != 1 or ids[0] not in ("id=text", "id=int"):
                    schema.error(where, "an entity needs id=text or id=int")
                else:
                    decl.id_kind = ids[0][3:]
                for o in opts:
                    if o == "noedges":
                        decl.has_edges = False
                    elif not o.startswith("id="):
                        schema.error(where, "unknown entity option '%s'" % o)
            elif opts:
                schema.error(where, "unknown %s option '%s'" % (what, opts[0]))
            if decl.name in schema.decls:
                schema.error(where, "duplicate type %s (first at %s)" % (decl.name, schema.decls[decl.name].where))
                continue
            schema.decls[decl.name] = decl
            schema.order.append(decl)
            current = decl
            continue
        if current is None:
            schema.error(where, "indented row outside a declaration")
            continue
        if cols[0].startswith("@"):
            _directive(schema, current, cols, text, where)
            continue
        if current.what == "enum":
            if len(cols) != 2 or not FIELD_RE.match(cols[0]) or not KEY_RE.match(cols[1]):
                schema.error(where, "an enum row is '<valueName> <key>'")
                continue
            current.values.append((cols[0], cols[1], where))
            continue
        if cols == ["edges"]:
            if current.what != "entity" or not current.has_edges:
                schema.error(where, "only an entity with edges has an edges section")
            elif in_edges:
                schema.error(where, "second edges section")
            in_edges = True
            continue
        if in_edges:
            if len(cols) < 4:
                schema.error(where, "an edge row is '<json_key> <fieldName> one|many <Target> [flag ...]'")
                continue
            key, name, card, target = cols[:4]
            flags = cols[4:]
            if card not in ("one", "many"):
                schema.error(where, "edge cardinality must be one or many, not '%s'" % card)
                continue
            if not NAME_RE.match(target):
                schema.error(where, "bad edge target '%s'" % target)
                continue
            for f in flags:
                if f not in EDGE_FLAGS:
                    schema.error(where, "unknown edge flag '%s'" % f)
            if "weak" in flags and card == "many":
                schema.error(where, "only a single edge can be weak")
            if "sparse" in flags and (card == "many" or "weak" in flags):
                schema.error(where, "only a single edge that is not weak can be sparse")
            if not FIELD_RE.match(name):
                schema.error(where, "bad field name '%s'" % name)
            current.edges.append(Edge(key, name, card == "many", target, flags, where))
            continue
        if len(cols) < 4:
            schema.error(where, "a field row is '<json_key> <fieldName> <kind> <default> [flag ...]'")
            continue
        key, name, kind_text, default = cols[:4]
        flags = cols[4:]
        try:
            kind = parse_kind(kind_text)
        except SchemaError as e:
            schema.error(where, str(e))
            continue
        if default not in DEFAULTS:
            schema.error(where, "unknown default '%s'" % default)
            continue
        if default not in ALLOWED_DEFAULTS[kind.family()]:
            schema.error(where, "default %s does not fit kind %s (allowed: %s)"
                         % (default, kind_text, ", ".join(sorted(ALLOWED_DEFAULTS[kind.family()]))))
            continue
        for f in flags:
            if f not in FIELD_FLAGS:
                schema.error(where, "unknown field flag '%s'" % f)
        if not FIELD_RE.match(name):
            schema.error(where, "bad field name '%s'" % name)
        if not KEY_RE.match(key):
            schema.error(where, "bad json key '%s'" % key)
        current.fields.append(Field(key, name, kind, default, flags, where))


def _directive(schema, decl, cols, text, where):
    name = cols[0]
    if name not in DIRECTIVES:
        schema.error(where, "unknown directive '%s'" % name)
        return
    if name == "@doc":
        decl.docs.append(text.strip()[len("@doc"):].strip())
    elif name == "@accessor":
        if len(cols) != 3 or not FIELD_RE.match(cols[1]):
            schema.error(where, "@accessor takes '<name> <fieldName>'")
            return
        decl.accessors.append((cols[1], cols[2], where))
    elif name == "@extends":
        if len(cols) != 2 or not NAME_RE.match(cols[1]):
            schema.error(where, "@extends takes '<Model>'")
        elif decl.what != "model":
            schema.error(where, "only a model can extend another")
        elif decl.extends:
            schema.error(where, "second @extends")
        elif decl.fields:
            schema.error(where, "@extends comes before the first field row")
        else:
            decl.extends = (cols[1], where)


def _inherit(schema, decl, seen=()):
    """Puts the base's fields in front of a model's own rows (the read and write order)."""
    if not decl.extends or decl.own_fields is not None:
        return
    name, where = decl.extends
    base = schema.decls.get(name)
    if base is None or base.what != "model" or base.stub:
        schema.error(where, "@extends %s names no model" % name)
        return
    if name in seen or base is decl:
        schema.error(where, "@extends %s makes a cycle" % name)
        return
    if base.path == decl.path and schema.order.index(base) > schema.order.index(decl):
        schema.error(where, "%s must be declared before %s, which extends it" % (name, decl.name))
        return
    _inherit(schema, base, seen + (decl.name,))
    decl.base = base
    decl.own_fields = list(decl.fields)
    decl.fields = list(base.fields) + decl.own_fields
    decl.accessors = list(base.accessors) + decl.accessors


def _check_decl(schema, decl):
    if decl.what == "enum":
        if not decl.values:
            schema.error(decl.where, "enum %s has no values" % decl.name)
        seen_names, seen_keys = {}, {}
        for value, key, where in decl.values:
            if value in seen_names:
                schema.error(where, "duplicate enum value %s" % value)
            if key in seen_keys:
                schema.error(where, "duplicate enum key %s" % key)
            seen_names[value] = seen_keys[key] = True
        return
    if decl.what == "entity":
        if not decl.fields or decl.fields[0].key != "id" or decl.fields[0].name != "id":
            schema.error(decl.where, "the first row of entity %s must be the id column" % decl.name)
        elif decl.id_kind:
            first = decl.fields[0]
            want = {"text": ("text", '""'), "int": ("int", "0")}[decl.id_kind]
            if (str(first.kind), first.default) != want:
                schema.error(first.where, "id=%s needs the row 'id id %s %s'" % (decl.id_kind, want[0], want[1]))
        if decl.has_edges and any(f.name == "edges" for f in decl.fields):
            schema.error(decl.where, "a column named edges clashes with the edges field")
    # Inherited rows were checked with their own declaration; only clashes with them count here.
    own = decl.own_fields if decl.own_fields is not None else decl.fields
    for rows, label in ((decl.fields, "field"), (decl.edges, "edge")):
        keys, names = {}, {}
        for row in rows:
            if label == "field" and row not in own:
                keys.setdefault(row.key, row.where)
                names.setdefault(row.name, row.where)
                continue
            if row.key in keys:
                schema.error(row.where, "duplicate %s key %s (first at %s)" % (label, row.key, keys[row.key]))
            if row.name in names:
                schema.error(row.where, "duplicate %s name %s (first at %s)" % (label, row.name, names[row.name]))
            keys.setdefault(row.key, row.where)
            names.setdefault(row.name, row.where)
    for row in list(own) + list(decl.edges):
        if row.name in ("fromJson", "toJson", "toJsonText", "parseList"):
            schema.error(row.where, "field name %s clashes with the record's operations" % row.name)
    edge_names = {e.name for e in decl.edges}
    for e in decl.edges:
        if not e.sparse:
            continue
        setter = "set" + e.name[0].upper() + e.name[1:]
        if setter in edge_names or "sparseEdges" in edge_names:
            schema.error(e.where, "sparse edge %s clashes with the edge %s" % (
                e.name, setter if setter in edge_names else "sparseEdges"))
    known = {f.name for f in decl.fields} | {e.name for e in decl.edges}
    for acc, target, where in decl.accessors:
        if target not in known:
            schema.error(where, "@accessor %s names no field %s" % (acc, target))
        if acc in known:
            schema.error(where, "@accessor %s clashes with a field" % acc)


def _resolve(schema, decl):
    def role_ok(target, role):
        if role == "record":
            return target.what in ("entity", "model")
        if role == "enum":
            return target.what == "enum"
        if role == "entity":
            return target.what == "entity"
        return True

    refs = []
    for f in (decl.own_fields if decl.own_fields is not None else decl.fields):
        for name, role in f.kind.names():
            refs.append((f.where, name, role))
    for e in decl.edges:
        refs.append((e.where, e.target, "entity"))
    for where, name, role in refs:
        target = schema.decls.get(name)
        if target is None:
            schema.missing.append((where, name, role, decl))
        elif not role_ok(target, role):
            schema.error(where, "%s is a%s %s here, but is declared as %s at %s"
                         % (name, "n" if role[0] in "ae" else "", role, target.what, target.where))


def load(root):
    """Parses every *.records file below root; errors and missing names are collected."""
    schema = Schema()
    for dirpath, _, files in os.walk(root):
        for f in files:
            if f.endswith(".records"):
                schema.files.append(os.path.relpath(os.path.join(dirpath, f), root))
    schema.files.sort()
    for rel in schema.files:
        _parse_file(schema, root, rel)
    for decl in schema.order:
        _inherit(schema, decl)
    for decl in schema.order:
        _check_decl(schema, decl)
    for decl in schema.order:
        _resolve(schema, decl)
    return schema


def add_stubs(schema):
    """Makes up an empty type for every name that no file defines, so that one area's files
    build before its neighbours are written. A stub has a text id and nothing else."""
    for where, name, role, user in schema.missing:
        if name in schema.decls:
            continue
        if role == "enum":
            decl = Decl("enum", name, where, None)
            decl.values.append(("unknown", "", where))
        else:
            what = "entity" if role == "entity" or user.what == "entity" else "model"
            decl = Decl(what, name, where, None)
            decl.has_edges = False
            if what == "entity":
                decl.id_kind = "text"
                decl.fields.append(Field("id", "id", Kind("text"), '""', [], where))
        decl.stub = True
        schema.decls[name] = decl
        schema.order.append(decl)
