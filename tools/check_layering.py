#!/usr/bin/python3
"""Checks that the libraries' includes follow their links.

The layers are whatever the build links, read from CMake's file API
(codemodel-v2 reply): nothing here lists libraries by hand, so a library added
later is checked the day it is built. A target may include the headers of
itself and of the libraries it links, directly or transitively; nothing else.
In particular:

  - a header of a library that the target does not link is refused (the link
    line would hide the fault only until an inline function grows a symbol);
  - a library that the target's own link closure sits under ("below includes
    upper") is reported as such, since it also turns the layers into a cycle;
  - a shared library that the target depends on without linking it is one it
    loads at run time (add_dependencies); its header may be included;
  - a target that does not link Qt has no user interface and includes no Qt
    header, and a library without a user interface links no library that has
    one (Qt would reach it through the back door);
  - a library with a user interface is a pair: <lib>_core, which links no
    Qt, and its Qt face <lib>, whose sources and headers sit in qt/ folders
    (<lib>/qt/, inc/<lib>/qt/); so a _core target includes no Qt, and no
    header outside a qt/ folder includes Qt either;
  - platform/ is the ground floor: nothing built there links a qor* library.

Owners of headers: a header under inc/ that a library lists among its
sources belongs to that library; otherwise inc/<name>/qt/ belongs to the Qt
face <name> and the rest of inc/<name>/ to <name>_core where that target
exists, else to the target <name> (inc/platform/ holds the
shared platform types every layer may use; they are declarations only and
include no library's header in turn); build/exports/<name>/ to <name> as
well; any other file to the target whose source folder holds it most closely.
Files generated into the build tree (Halide kernel headers) belong to the
targets that generate them and are reached only through those targets'
include folders, so they are skipped; so are the headers of a library's
halide/ folder, which only its build-time generator programs (and the tests
that compile generator pieces) use, and the test helpers of the tests/
folders, which any test program may share.

Usage: check_layering.py BUILD_DIR SOURCE_DIR
       check_layering.py --reply REPLY_DIR SOURCE_DIR BUILD_DIR
Exit status 0 when clean, 1 on violations, 2 when the reply is missing.
"""

import json
import os
import re
import sys

# Linked Qt libraries as they appear on a link line.
QT_LIBRARY = re.compile(r"(^|/)libQt[0-9]+[A-Za-z]*\.(so|a)")
# Qt headers by name: <QtWidgets/QDialog>, <QString>, <qglobal.h> in a qt folder.
QT_HEADER = re.compile(r"^(Qt[A-Za-z]*/|Q[A-Z][A-Za-z0-9]*$|qt[0-9]?/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
LIBRARY_TYPES = {"SHARED_LIBRARY", "STATIC_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY"}
SCANNED_TYPES = LIBRARY_TYPES | {"EXECUTABLE"}
# The shared platform types: declarations that every layer may include.
SHARED_HEADER_FOLDERS = {"platform"}
# The Qt face's folder in a library (<lib>/qt/) and in its headers (inc/<lib>/qt/).
QT_FOLDER = "qt"
CORE_SUFFIX = "_core"
HEADER_SUFFIXES = (".h", ".hpp", ".hh", ".hxx")
# The ground floor and the prefix of the libraries built on it.
PLATFORM_FOLDER = "platform"
LIBRARY_PREFIX = "qor"


def norm(path):
    return os.path.normpath(os.path.abspath(path))


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def find_reply(build_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    if not os.path.isdir(reply):
        return None
    return reply


def load_codemodel(reply_dir):
    """Returns (source_dir, build_dir, targets) where targets maps a name to
    its parsed target object from the reply."""
    indexes = sorted(f for f in os.listdir(reply_dir) if f.startswith("index-") and f.endswith(".json"))
    if not indexes:
        raise FileNotFoundError("no index file in " + reply_dir)
    with open(os.path.join(reply_dir, indexes[-1]), encoding="utf-8") as f:
        index = json.load(f)
    codemodel_file = None
    for obj in index.get("objects", []):
        if obj.get("kind") == "codemodel" and obj.get("version", {}).get("major") == 2:
            codemodel_file = obj["jsonFile"]
    if codemodel_file is None:
        raise FileNotFoundError("the reply holds no codemodel-v2 object")
    with open(os.path.join(reply_dir, codemodel_file), encoding="utf-8") as f:
        codemodel = json.load(f)
    source_dir = norm(codemodel["paths"]["source"])
    build_dir = norm(codemodel["paths"]["build"])
    config = codemodel["configurations"][0]
    targets = {}
    for ref in config["targets"]:
        with open(os.path.join(reply_dir, ref["jsonFile"]), encoding="utf-8") as f:
            targets[ref["name"]] = json.load(f)
    return source_dir, build_dir, targets


class Model:
    def __init__(self, source_dir, build_dir, targets):
        self.source_dir = source_dir
        self.build_dir = build_dir
        self.targets = targets
        self.inc_dir = os.path.join(source_dir, "inc")
        self.exports_dir = os.path.join(build_dir, "exports")
        # Artifacts on disk name the target that builds them.
        self.by_artifact = {}
        for name, t in targets.items():
            for a in t.get("artifacts", []):
                path = a["path"]
                if not os.path.isabs(path):
                    path = os.path.join(build_dir, path)
                self.by_artifact[norm(path)] = name
        self.links = {name: self._linked(t) for name, t in targets.items()}
        self.closure = {name: self._closure(name) for name in targets}
        # Library folders, deepest first; one folder may hold several
        # libraries (a library and its kernel archive).
        folders = {}
        for name, t in targets.items():
            if t["type"] in LIBRARY_TYPES:
                folder = norm(os.path.join(source_dir, t["paths"]["source"]))
                folders.setdefault(folder, set()).add(name)
        self.own_folders = sorted(folders.items(), key=lambda p: -len(p[0]))
        # Public headers that a library names among its sources.
        self.listed_headers = {}
        for name, t in targets.items():
            if t["type"] not in LIBRARY_TYPES:
                continue
            for src in t.get("sources", []):
                path = src["path"]
                path = norm(path if os.path.isabs(path) else os.path.join(source_dir, path))
                if under(path, self.inc_dir):
                    self.listed_headers.setdefault(path, set()).add(name)

    def _linked(self, t):
        """Targets and Qt libraries on the target's link line."""
        names, qt = set(), False
        for frag in t.get("link", {}).get("commandFragments", []):
            if frag.get("role") != "libraries":
                continue
            text = frag["fragment"].strip()
            path = text if os.path.isabs(text) else os.path.join(self.build_dir, text)
            name = self.by_artifact.get(norm(path))
            if name:
                names.add(name)
            if QT_LIBRARY.search(text):
                qt = True
        # Static and object libraries have no link line: their links are
        # their build dependencies.
        if t["type"] in ("STATIC_LIBRARY", "OBJECT_LIBRARY"):
            names.update(d["id"].split("::")[0] for d in t.get("dependencies", []))
        names.discard(t["name"])
        return names, qt

    def _closure(self, name):
        seen, todo = set(), [name]
        while todo:
            for dep in self.links.get(todo.pop(), (set(), False))[0]:
                if dep not in seen and dep in self.targets:
                    seen.add(dep)
                    todo.append(dep)
        seen.discard(name)
        return seen

    def has_ui(self, name):
        return self.links[name][1]

    def public_headers(self, name):
        """The headers under inc/ that are the library's by the pair shape:
        inc/<lib>/ without its qt/ folder for <lib>_core, only inc/<lib>/qt/
        for the Qt face <lib> of a pair, all of inc/<name>/ otherwise."""
        if name.endswith(CORE_SUFFIX):
            top, skip = os.path.join(self.inc_dir, name[: -len(CORE_SUFFIX)]), QT_FOLDER
        elif name + CORE_SUFFIX in self.targets:
            top, skip = os.path.join(self.inc_dir, name, QT_FOLDER), None
        else:
            top, skip = os.path.join(self.inc_dir, name), None
        found = []
        if not os.path.isdir(top):
            return found
        for root, dirs, files in os.walk(top):
            if root == top and skip in dirs:
                dirs.remove(skip)
            dirs.sort()
            found.extend(norm(os.path.join(root, f)) for f in sorted(files))
        return found

    def owners(self, path):
        """The libraries a header belongs to: {''} for the shared platform
        types, None for generated, outside or program files."""
        if path in self.listed_headers:
            return self.listed_headers[path]
        if under(path, self.inc_dir):
            parts = os.path.relpath(path, self.inc_dir).split(os.sep)
            folder = parts[0]
            if folder in SHARED_HEADER_FOLDERS:
                return {""}
            in_qt = len(parts) > 2 and parts[1] == QT_FOLDER
            if not in_qt and folder + CORE_SUFFIX in self.targets:
                return {folder + CORE_SUFFIX}
            return {folder}
        if under(path, self.exports_dir):
            return {os.path.relpath(path, self.exports_dir).split(os.sep)[0]}
        if under(path, self.build_dir) or not under(path, self.source_dir):
            return None
        folders = os.path.relpath(path, self.source_dir).split(os.sep)[:-1]
        if "halide" in folders:
            return None
        # Test helpers (oracle drivers, fixtures) serve test programs of any
        # library; the layers are the libraries themselves.
        if "tests" in folders:
            return None
        for folder, names in self.own_folders:
            if under(path, folder):
                return names
        return None

    def include_dirs(self, t, source_index):
        for group in t.get("compileGroups", []):
            if source_index in group.get("sourceIndexes", []):
                return [norm(i["path"]) for i in group.get("includes", [])]
        return []


def resolve(spec, quoted, including_file, include_dirs):
    candidates = ([os.path.dirname(including_file)] if quoted else []) + include_dirs
    for d in candidates:
        p = os.path.join(d, spec)
        if os.path.isfile(p):
            return norm(p)
    return None


def includes_of(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    return [(m.group(2), m.group(1) == '"') for m in INCLUDE.finditer(text)]


def check(model):
    problems = []
    # Files whose Qt include a target without a user interface reported.
    qt_reported = set()
    for name, t in sorted(model.targets.items()):
        if t["type"] not in SCANNED_TYPES:
            continue
        source_folder = norm(os.path.join(model.source_dir, t["paths"]["source"]))
        if under(source_folder, model.build_dir):
            continue
        # A shared library that the target waits for without linking it is
        # loaded at run time (dlopen): its header declares what is looked up.
        loaded = {d["id"].split("::")[0] for d in t.get("dependencies", [])}
        loaded = {d for d in loaded if d in model.targets
                  and model.targets[d]["type"] in ("SHARED_LIBRARY", "MODULE_LIBRARY")}
        allowed = model.closure[name] | loaded | {name, ""}
        is_library = t["type"] in LIBRARY_TYPES
        ui = model.has_ui(name)
        if name.endswith(CORE_SUFFIX) and ui:
            problems.append(f"{name}: is the part of its library without a user interface but links Qt")
            ui = False
        source_rel = os.path.relpath(source_folder, model.source_dir).split(os.sep)
        if source_rel[0] == PLATFORM_FOLDER:
            for dep in sorted(model.closure[name]):
                if dep.startswith(LIBRARY_PREFIX):
                    problems.append(f"{name}: sits in {PLATFORM_FOLDER}/, under every library, but links {dep}")
        if is_library and not ui:
            for dep in sorted(model.closure[name]):
                if model.has_ui(dep):
                    problems.append(f"{name}: has no user interface but links {dep}, which links Qt")
        # Start from the compiled sources; follow includes into the target's
        # own files (its headers), since those are part of what it includes.
        todo = []
        for i, src in enumerate(t.get("sources", [])):
            path = src["path"]
            path = norm(path if os.path.isabs(path) else os.path.join(model.source_dir, path))
            if src.get("isGenerated") or under(path, model.build_dir):
                continue
            todo.append((path, model.include_dirs(t, i) if "compileGroupIndex" in src else None))
        # Headers without their own compile group use the include folders of
        # the first compiled source.
        default_dirs = next((d for _, d in todo if d), [])
        # A library's public headers are its own even when none of its
        # sources includes them.
        if is_library:
            todo.extend((p, None) for p in model.public_headers(name))
        seen = set()
        while todo:
            path, dirs = todo.pop()
            dirs = dirs if dirs is not None else default_dirs
            if path in seen:
                continue
            seen.add(path)
            rel = os.path.relpath(path, model.source_dir)
            for spec, quoted in includes_of(path):
                if QT_HEADER.match(spec) and not ui:
                    problems.append(f"{name}: {rel} includes the Qt header <{spec}> "
                                    f"but {name} has no user interface (links no Qt)")
                    qt_reported.add(path)
                    continue
                found = resolve(spec, quoted, path, dirs)
                if found is None:
                    continue
                if "/qt5/" in found or "/qt6/" in found:
                    if not ui:
                        problems.append(f"{name}: {rel} includes the Qt header {spec} "
                                        f"but {name} has no user interface (links no Qt)")
                        qt_reported.add(path)
                    continue
                owners = model.owners(found)
                if owners is None:
                    continue
                if name in owners:
                    todo.append((found, dirs))
                    continue
                if owners & allowed:
                    continue
                owner = sorted(owners)[0]
                if owner in model.targets and name in model.closure[owner]:
                    problems.append(f"{name}: {rel} includes \"{spec}\" of {owner}, "
                                    f"which sits above it ({owner} links {name})")
                elif owner in model.targets:
                    problems.append(f"{name}: {rel} includes \"{spec}\" of {owner}, "
                                    f"which {name} does not link")
                else:
                    problems.append(f"{name}: {rel} includes \"{spec}\" from inc/{owner}/, "
                                    f"which no target of that name builds")
    problems.extend(check_shared_headers(model))
    problems.extend(check_qt_headers(model, qt_reported))
    return problems


def source_headers(model):
    """Every header of the source tree, build trees and hidden folders left out."""
    for root, dirs, files in os.walk(model.source_dir):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not under(norm(os.path.join(root, d)), model.build_dir)
                         and not os.path.isfile(os.path.join(root, d, "CMakeCache.txt")))
        for f in sorted(files):
            if f.endswith(HEADER_SUFFIXES):
                yield norm(os.path.join(root, f))


def check_qt_headers(model, already):
    """A header that needs Qt says so by its folder: outside a qt/ folder no
    header includes Qt, whichever target (or test) uses it."""
    problems = []
    for path in source_headers(model):
        rel = os.path.relpath(path, model.source_dir)
        if path in already or QT_FOLDER in rel.split(os.sep)[:-1]:
            continue
        for spec, _ in includes_of(path):
            if QT_HEADER.match(spec):
                problems.append(f"{rel}: includes the Qt header <{spec}> outside a {QT_FOLDER}/ folder")
                break
    return problems


def check_shared_headers(model):
    """The shared platform types sit under every library: they include one
    another and outside headers, never a library's."""
    problems = []
    for folder in sorted(SHARED_HEADER_FOLDERS):
        top = os.path.join(model.inc_dir, folder)
        for root, _, files in os.walk(top):
            for f in sorted(files):
                path = norm(os.path.join(root, f))
                rel = os.path.relpath(path, model.source_dir)
                for spec, quoted in includes_of(path):
                    if QT_HEADER.match(spec):
                        problems.append(f"inc/{folder}: {rel} includes the Qt header <{spec}>; "
                                        f"the shared types have no user interface")
                        continue
                    found = resolve(spec, quoted, path, [model.inc_dir, model.exports_dir])
                    if found is None:
                        continue
                    owners = model.owners(found)
                    if owners and owners != {""}:
                        problems.append(f"inc/{folder}: {rel} includes \"{spec}\" of {sorted(owners)[0]}; "
                                        f"the shared types sit below every library")
    return problems


def main(argv):
    if len(argv) >= 2 and argv[1] == "--reply":
        reply_dir, source_dir, build_dir = argv[2], argv[3], argv[4]
    elif len(argv) == 3:
        build_dir, source_dir = argv[1], argv[2]
        reply_dir = find_reply(build_dir)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if reply_dir is None:
        print(f"no CMake file-API reply under {build_dir}: configure the build first", file=sys.stderr)
        return 2
    try:
        src, bld, targets = load_codemodel(reply_dir)
    except (OSError, ValueError, KeyError) as e:
        print(f"cannot read the codemodel: {e}", file=sys.stderr)
        return 2
    model = Model(src, bld, targets)
    problems = check(model)
    libraries = sorted(n for n, t in targets.items() if t["type"] in LIBRARY_TYPES)
    for p in problems:
        print(p)
    print(f"{len(libraries)} libraries, {len(targets)} targets checked; {len(problems)} layering problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
