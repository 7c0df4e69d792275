#!/usr/bin/python3
"""Shows that the layering check bites: a small made-up build (a codemodel-v2
reply as CMake writes it, and a source tree) with one fault per case."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "check_layering.py")
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(CHECKER))
import check_layering  # noqa: E402

# name: (type, links, build-only dependencies, sources)
# low < up; ui_core and its Qt face ui (which links Qt) are a pair; side
# stands apart; app loads side at run time; plat is the ground floor, under
# the qor* library qorfile.
TARGETS = {
    "low": ("SHARED_LIBRARY", [], [], ["low/low.cpp"]),
    "up": ("SHARED_LIBRARY", ["low"], [], ["up/up.cpp"]),
    "side": ("SHARED_LIBRARY", [], [], ["side/side.cpp"]),
    "ui_core": ("SHARED_LIBRARY", ["low"], [], ["ui/model.cpp"]),
    "ui": ("SHARED_LIBRARY", ["ui_core", "Qt6"], [], ["ui/qt/ui.cpp"]),
    "app": ("EXECUTABLE", ["up"], ["side"], ["app/main.cpp"]),
    "plat": ("SHARED_LIBRARY", [], [], ["platform/store/store.cpp"]),
    "qorfile": ("SHARED_LIBRARY", ["plat", "low"], [], ["qorfile/file.cpp"]),
}

CLEAN_FILES = {
    "inc/low/Low.h": "#pragma once\n#include \"platform/Types.h\"\n",
    "inc/platform/Types.h": "#pragma once\n",
    "inc/up/Up.h": "#pragma once\n#include \"low/Low.h\"\n",
    "inc/side/Side.h": "#pragma once\n",
    "inc/ui/Ui.h": "#pragma once\n#include \"low/Low.h\"\n",
    "inc/ui/qt/UiDialog.h": "#pragma once\n#include <QtWidgets/QDialog>\n#include \"ui/Ui.h\"\n",
    "low/low.cpp": "#include \"low/Low.h\"\n#include \"LowDetail.h\"\n#include <vector>\n",
    "low/LowDetail.h": "#pragma once\n",
    "up/up.cpp": "#include \"up/Up.h\"\n#include \"low/Low.h\"\n",
    "side/side.cpp": "#include \"side/Side.h\"\n",
    "ui/model.cpp": "#include \"ui/Ui.h\"\n#include \"low/Low.h\"\n",
    "ui/qt/ui.cpp": "#include \"ui/qt/UiDialog.h\"\n#include <QString>\n#include \"low/Low.h\"\n",
    "ui/qt/tests/QtMain.h": "#pragma once\n#include <QApplication>\n",
    "platform/store/store.cpp": "#include <string>\n",
    "qorfile/file.cpp": "#include \"low/Low.h\"\n",
    "app/main.cpp": "#include \"up/Up.h\"\n#include \"side/Side.h\"\n",
}


def write_build(root, files, targets):
    src, bld = os.path.join(root, "src"), os.path.join(root, "build")
    reply = os.path.join(bld, ".cmake", "api", "v1", "reply")
    os.makedirs(reply)
    for rel, text in files.items():
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    artifact = {n: f"lib/lib{n}.so" if t[0] == "SHARED_LIBRARY" else f"bin/{n}" for n, t in targets.items()}
    refs = []
    for name, (kind, links, deps, sources) in targets.items():
        fragments = [{"fragment": "-Wl,-rpath,/x", "role": "libraries"}]
        for dep in links:
            frag = "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6.4.2" if dep == "Qt6" else artifact[dep]
            fragments.append({"fragment": frag, "role": "libraries"})
        target = {
            "name": name,
            "type": kind,
            "paths": {"source": os.path.dirname(sources[0]), "build": os.path.dirname(sources[0])},
            "artifacts": [{"path": artifact[name]}],
            "link": {"commandFragments": fragments},
            "dependencies": [{"id": f"{d}::@0"} for d in links + deps if d != "Qt6"],
            "sources": [{"path": s, "compileGroupIndex": 0} for s in sources],
            "compileGroups": [{"sourceIndexes": list(range(len(sources))),
                               "includes": [{"path": os.path.join(src, "inc")}]}],
        }
        file_name = f"target-{name}.json"
        with open(os.path.join(reply, file_name), "w", encoding="utf-8") as f:
            json.dump(target, f)
        refs.append({"name": name, "jsonFile": file_name})
    codemodel = {"paths": {"source": src, "build": bld}, "configurations": [{"name": "Release", "targets": refs}]}
    with open(os.path.join(reply, "codemodel-v2-0.json"), "w", encoding="utf-8") as f:
        json.dump(codemodel, f)
    index = {"objects": [{"kind": "codemodel", "version": {"major": 2, "minor": 4}, "jsonFile": "codemodel-v2-0.json"}]}
    with open(os.path.join(reply, "index-0.json"), "w", encoding="utf-8") as f:
        json.dump(index, f)
    return src, bld, reply


def problems_for(files=None, targets=None):
    all_files = dict(CLEAN_FILES)
    all_files.update(files or {})
    with tempfile.TemporaryDirectory() as root:
        _, bld, reply = write_build(root, all_files, targets or TARGETS)
        model = check_layering.Model(*check_layering.load_codemodel(reply))
        return check_layering.check(model)


class LayeringCheckTest(unittest.TestCase):
    def test_clean_build_passes(self):
        self.assertEqual(problems_for(), [])

    def test_each_fault_is_reported(self):
        # (case, changed files, changed targets, words the report must hold)
        cases = [
            ("lower library includes the upper one",
             {"low/low.cpp": "#include \"up/Up.h\"\n"}, None, ["low:", "up/Up.h", "sits above it"]),
            ("header of a library not linked",
             {"side/side.cpp": "#include \"low/Low.h\"\n"}, None, ["side:", "low/Low.h", "does not link"]),
            ("Qt header in a library without a user interface",
             {"low/low.cpp": "#include <QtWidgets/QDialog>\n"}, None, ["low:", "QtWidgets/QDialog", "no user interface"]),
            ("bare Qt class header",
             {"up/up.cpp": "#include <QString>\n"}, None, ["up:", "QString", "no user interface"]),
            ("fault inside the library's own private header",
             {"low/LowDetail.h": "#pragma once\n#include \"up/Up.h\"\n"}, None, ["low/LowDetail.h", "sits above it"]),
            ("fault inside a public header no source includes",
             {"inc/side/Extra.h": "#pragma once\n#include \"up/Up.h\"\n"}, None, ["inc/side/Extra.h", "does not link"]),
            ("library without a user interface links one with it",
             None, dict(TARGETS, up=("SHARED_LIBRARY", ["low", "ui"], [], ["up/up.cpp"])),
             ["up:", "links ui, which links Qt"]),
            ("shared platform type includes a library header",
             {"inc/platform/Types.h": "#pragma once\n#include \"low/Low.h\"\n"}, None,
             ["inc/platform", "low/Low.h", "below every library"]),
            ("part without a user interface of a pair links Qt",
             None, dict(TARGETS, ui_core=("SHARED_LIBRARY", ["low", "Qt6"], [], ["ui/model.cpp"])),
             ["ui_core:", "without a user interface but links Qt"]),
            ("Qt header in a public header of a pair's part without a user interface",
             {"inc/ui/Ui.h": "#pragma once\n#include <QString>\n"}, None,
             ["ui_core:", "inc/ui/Ui.h", "QString", "no user interface"]),
            ("Qt header in a header outside a qt/ folder, used by no library",
             {"ui/tests/QtMain.h": "#pragma once\n#include <QApplication>\n"}, None,
             ["ui/tests/QtMain.h", "QApplication", "outside a qt/ folder"]),
            ("the ground floor links a qor* library",
             None, dict(TARGETS, plat=("SHARED_LIBRARY", ["qorfile"], [], ["platform/store/store.cpp"]),
                        qorfile=("SHARED_LIBRARY", ["low"], [], ["qorfile/file.cpp"])),
             ["plat:", "platform/", "links qorfile"]),
            ("header folder of a library nobody builds",
             {"up/up.cpp": "#include \"ghost/Ghost.h\"\n", "inc/ghost/Ghost.h": "#pragma once\n"}, None,
             ["up:", "inc/ghost/", "no target"]),
        ]
        for case, files, targets, words in cases:
            with self.subTest(case=case):
                found = problems_for(files, targets)
                self.assertEqual(len(found), 1, f"{case}: {found}")
                for w in words:
                    self.assertIn(w, found[0], case)

    def test_command_line_fails_on_a_fault(self):
        files = dict(CLEAN_FILES, **{"low/low.cpp": "#include \"up/Up.h\"\n"})
        with tempfile.TemporaryDirectory() as root:
            src, bld, reply = write_build(root, files, TARGETS)
            run = subprocess.run([sys.executable, CHECKER, bld, src], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("sits above it", run.stdout)
            os.remove(os.path.join(reply, "index-0.json"))
            run = subprocess.run([sys.executable, CHECKER, bld, src], capture_output=True, text=True)
            self.assertEqual(run.returncode, 2, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
