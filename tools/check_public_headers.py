#!/usr/bin/python3
"""Checks that the public headers of the named libraries compile on their own
with the project's include folders only (the sources' inc/ and the generated
export headers), so that a user of a library needs no third-party include
path that the library keeps to itself (OpenCV inside qorimg, say).

All the headers are compiled in one unit (syntax only), which is cheap;
when that fails each is compiled alone to name the ones at fault. The
headers of a library's Qt face (inc/<lib>/qt/) are left out, as they need
Qt by their folder's rule. A header may also not name the namespace of a
library kept inside (`--hidden cv` for OpenCV): a forward declaration
compiles, but it makes the library's interface OpenCV's types.

Usage: check_public_headers.py [--hidden NAMESPACE]... COMPILER SOURCE_DIR BUILD_DIR LIBRARY...
Exit status 0 when every header compiles and names no hidden namespace, 1
otherwise.
"""

import concurrent.futures
import os
import re
import subprocess
import sys

HEADER_SUFFIXES = (".h", ".hpp")


def compile_headers(compiler, includes, names):
    source = "".join('#include "%s"\n' % name for name in names)
    command = [compiler, "-std=c++20", "-fsyntax-only", "-x", "c++"]
    for folder in includes:
        command += ["-I", folder]
    command.append("-")
    run = subprocess.run(command, input=source, capture_output=True, text=True)
    return run.returncode, run.stderr


def first_error(errors):
    return next((line for line in errors.splitlines() if "error" in line), errors.strip())


def main():
    args = sys.argv[1:]
    hidden = []
    while len(args) >= 2 and args[0] == "--hidden":
        hidden.append(args[1])
        args = args[2:]
    if len(args) < 4:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    compiler, source_dir, build_dir = args[:3]
    includes = [os.path.join(source_dir, "inc"), os.path.join(build_dir, "exports")]
    names = []
    for library in args[3:]:
        folder = os.path.join(source_dir, "inc", library)
        if not os.path.isdir(folder):
            print("no public headers for %s in %s" % (library, folder), file=sys.stderr)
            return 1
        names += [library + "/" + f for f in sorted(os.listdir(folder)) if f.endswith(HEADER_SUFFIXES)]
    failed = 0
    if hidden:
        pattern = re.compile(r"\b(%s)\s*::|\bnamespace\s+(%s)\b" % ("|".join(hidden), "|".join(hidden)))
        for name in names:
            with open(os.path.join(source_dir, "inc", name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    if pattern.search(code):
                        failed += 1
                        print("%s:%d names a library kept inside: %s" % (name, number, line.strip()))
    code, errors = compile_headers(compiler, includes, names)
    if code != 0:
        # One at a time, to name every header at fault.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for name, (c, e) in zip(names, pool.map(lambda n: compile_headers(compiler, includes, [n]), names)):
                if c != 0:
                    failed += 1
                    print("%s does not compile on the project's include folders alone:\n  %s" % (name, first_error(e)))
        if failed == 0:
            failed = 1
            print("the headers compile alone but not together:\n  %s" % first_error(errors))
    if failed:
        print("%d of %d public headers fail" % (failed, len(names)))
        return 1
    print("%d public headers compile on the project's include folders alone" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
