#!/usr/bin/env python3
"""The include rules of the source tree, checked on every #include of common/, ui/,
render/ and host/. Usage: check_includes.py [ROOT]; exit 1 and one line per broken
rule. The folders' READMEs say the same rules in words."""
import os
import re
import sys

# Headers of the device layer every rendering folder may include: the PDEV hub and
# the small services its fields need.
DEVICE_HUB = ("pdev.h", "render_settings.h", "page_geometry.h", "surfaces.h", "halftone.h",
              "private_escape.h", "font_resources.h", "render_module.h")
# What the device layer may reach of the other two: each folder's state and bodies,
# and of output also the spool sink and the page placement.
OUTPUT_PUBLIC = ("output_state.h", "output_bodies.h", "spool_writer.h", "imposition.h")
GRAPHICS_PUBLIC = ("graphics_state.h", "graphics_bodies.h")

# (including folder, included folder, the only headers allowed there or None for none, why)
RULES = (
    ("common/", "render/", None, "the settings core includes no rendering library"),
    ("common/", "ui/", None, "the settings core includes no UI library"),
    ("common/services/", "common/database/", None, "the shared services build on nothing else of the core"),
    ("common/services/", "common/devmode/", None, "the shared services build on nothing else of the core"),
    ("common/services/", "common/stores/", None, "the shared services build on nothing else of the core"),
    ("common/services/", "common/paper/", None, "the shared services build on nothing else of the core"),
    ("common/services/", "common/constraints/", None, "the shared services build on nothing else of the core"),
    ("ui/", "render/", None, "the UI library reaches the rendering library only by escapes"),
    ("render/", "ui/", None, "the rendering library includes no UI library"),
    ("host/", "common/", None, "the host includes no driver code"),
    ("host/", "render/", None, "the host includes no driver code"),
    ("host/", "ui/", None, "the host includes no driver code"),
    ("host/", "tools/", None, "the host includes no driver code"),
    ("render/device/", "render/output/", OUTPUT_PUBLIC, "device reaches output only by its public headers"),
    ("render/device/", "render/graphics/", GRAPHICS_PUBLIC, "device reaches graphics only by its public headers"),
    ("render/output/", "render/graphics/", None, "output never includes graphics"),
    ("render/output/", "render/device/", DEVICE_HUB, "output includes only the device hub"),
    ("render/graphics/", "render/device/", DEVICE_HUB, "graphics includes only the device hub"),
)

CHECKED_FOLDERS = ("common", "ui", "render", "host")
TOP_FOLDERS = ("common", "ui", "render", "host", "tools", "tests", "bench")
SOURCE_SUFFIXES = (".h", ".hpp", ".inc", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def resolve(root, including, name):
    """The root-relative path an include names, or None for one outside the tree."""
    if name.split("/", 1)[0] in TOP_FOLDERS:
        return os.path.normpath(name).replace(os.sep, "/")
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    return None


def broken_rules(source, target):
    for folder, included, allowed, why in RULES:
        if not source.startswith(folder) or not target.startswith(included):
            continue
        if allowed is None or os.path.dirname(target) + "/" != included or \
                os.path.basename(target) not in allowed:
            yield why


def missing_public_headers(root):
    for folder, included, allowed, _ in RULES:
        for name in allowed or ():
            path = included + name
            if not os.path.isfile(os.path.join(root, path)):
                yield "%s: named by the include rules but missing" % path


def check(root):
    problems = list(missing_public_headers(root))
    for folder in CHECKED_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        target = match and resolve(root, path, match.group(1))
                        if target:
                            for why in broken_rules(path, target):
                                problems.append("%s:%d: includes %s: %s" % (path, number, target, why))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
