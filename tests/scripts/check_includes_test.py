"""The include check on small planted trees: a clean tree passes, each planted bad
include is named with its rule, and a public header the rules name must exist."""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_includes.py")
_spec = importlib.util.spec_from_file_location("check_includes", _SCRIPT)
check_includes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_includes)


def run_main(root):
    with contextlib.redirect_stdout(io.StringIO()):
        return check_includes.main(["check_includes.py", root])


def plant(root, path, text=""):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def clean_tree(root):
    """Every header the rules name, and one include of each allowed kind."""
    for folder, included, allowed, _ in check_includes.RULES:
        for name in allowed or ():
            plant(root, included + name, "#pragma once\n")
    plant(root, "render/output/commands.h", "#pragma once\n")
    plant(root, "render/device/ddi_bodies.h", "#pragma once\n")
    plant(root, "render/device/pdev.cpp",
          '#include "render/device/ddi_bodies.h"\n#include "render/output/output_state.h"\n'
          '#include "render/graphics/graphics_state.h"\n#include "common/services/memory.h"\n')
    plant(root, "render/output/commands.cpp",
          '#include "render/output/commands.h"\n#include "render/device/pdev.h"\n#include <windows.h>\n')
    plant(root, "render/graphics/text_out.cpp",
          '#include "render/output/commands.h"\n#include "render/device/pdev.h"\n')
    plant(root, "common/services/memory.h", '#include <windows.h>\n')
    plant(root, "ui/entry/ui.cpp", '#include "common/services/memory.h"\n')
    plant(root, "host/gdi/engine.cpp", '#include "windows.h"\n#include "host/testing.h"\n')


# (file, the planted include, the rule's words in the report)
BAD_INCLUDES = (
    ("render/device/escape.cpp", '#include "render/output/commands.h"', "device reaches output only"),
    ("render/device/pdev.h", '#include "render/graphics/text_out.h"', "device reaches graphics only"),
    ("render/output/page_flow.cpp", '#include "render/graphics/graphics_state.h"', "output never includes graphics"),
    ("render/output/page_flow.cpp", '#include "render/device/ddi_bodies.h"', "output includes only the device hub"),
    ("render/graphics/text_out.cpp", '#include "render/device/ddi_bodies.h"', "graphics includes only the device hub"),
    ("common/services/memory.cpp", '#include "render/device/pdev.h"', "settings core includes no rendering"),
    ("common/services/memory.cpp", '#include "ui/entry/ui.h"', "settings core includes no UI"),
    ("common/services/memory.cpp", '#include "common/database/driver_data.h"', "shared services build on nothing"),
    ("ui/entry/ui.cpp", '#include "render/device/private_escape.h"', "only by escapes"),
    ("render/device/escape.cpp", '#include "ui/entry/ui.h"', "rendering library includes no UI"),
    ("host/gdi/engine.cpp", '#include "common/services/memory.h"', "host includes no driver code"),
    ("host/gdi/engine.cpp", '#include <render/device/pdev.h>', "host includes no driver code"),
    # a same-folder name is resolved against the including file's folder
    ("render/output/page_flow.cpp", '#include "../graphics/text_out.h"', "output never includes graphics"),
)


class IncludeCheckTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        clean_tree(self.root)
        plant(self.root, "render/graphics/text_out.h", "#pragma once\n")
        plant(self.root, "ui/entry/ui.h", "#pragma once\n")
        plant(self.root, "common/database/driver_data.h", "#pragma once\n")

    def tearDown(self):
        self._dir.cleanup()

    def test_clean_tree_passes(self):
        self.assertEqual([], check_includes.check(self.root))
        self.assertEqual(0, run_main(self.root))

    def test_each_bad_include_is_named(self):
        for i, (path, include, why) in enumerate(BAD_INCLUDES):
            with self.subTest(case=i, path=path, include=include):
                full = os.path.join(self.root, path)
                before = open(full, encoding="utf-8").read() if os.path.exists(full) else None
                plant(self.root, path, (before or "") + "\n" + include + "\n")
                problems = check_includes.check(self.root)
                self.assertEqual(1, len(problems), problems)
                self.assertTrue(problems[0].startswith(path + ":"), problems[0])
                self.assertIn(why, problems[0])
                self.assertEqual(1, run_main(self.root))
                if before is None:
                    os.remove(full)
                else:
                    plant(self.root, path, before)

    def test_missing_public_header_is_named(self):
        os.remove(os.path.join(self.root, "render/output/output_bodies.h"))
        problems = check_includes.check(self.root)
        self.assertEqual(["render/output/output_bodies.h: named by the include rules but missing"], problems)


if __name__ == "__main__":
    unittest.main()
