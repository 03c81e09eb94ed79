#!/usr/bin/env python3
"""The module-graph check on copies of the real tree, each changed in one way."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check-includes.py")


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def replace(path, old, new):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def upward_include(root):
    append(os.path.join(root, "src/core/geom/geom.h"), '#include "core/edit/edit.h"\n')


def include_two_levels_up_from_a_source(root):
    append(os.path.join(root, "src/core/curvature/fit.cpp"), '#include "core/fair/fair.h"\n')


def core_uses_the_application(root):
    append(os.path.join(root, "src/core/model/font.cpp"), '#include "app/settings/settings.h"\n')


def core_test_uses_the_application(root):
    append(os.path.join(root, "tests/core/geom_test.cpp"), '#include "app/app/app.h"\n')


def application_cycle(root):
    append(os.path.join(root, "src/app/settings/file.cpp"), '#include "app/app/app.h"\n')


def module_without_a_row(root):
    os.makedirs(os.path.join(root, "src/core/newmod"))
    append(os.path.join(root, "src/core/newmod/newmod.h"), '#include "core/model/font.h"\n')


def row_that_makes_a_cycle(root):
    replace(os.path.join(root, "README.md"), "| 1 | core/geom | lang |", "| 1 | core/geom | lang, edit |")


def new_module_with_its_row(root):
    module_without_a_row(root)
    append(os.path.join(root, "src/core/newmod/newmod.cpp"), '#include "core/newmod/newmod.h"\n#include "core/edit/edit.h"\n')
    replace(os.path.join(root, "README.md"), "| 7 | core/demo | edit |", "| 7 | core/demo | edit |\n| 7 | core/newmod | edit |")


def higher_module_uses_the_new_one(root):
    new_module_with_its_row(root)
    append(os.path.join(root, "src/core/demo/demo.cpp"), '#include "core/newmod/newmod.h"\n')


def interface_widgets_use_a_view(root):
    append(os.path.join(root, "src/app/ui/common/texts.cpp"), '#include "app/ui/side/side.h"\n')


def interface_folder_without_a_row(root):
    os.makedirs(os.path.join(root, "src/app/ui/newview"))
    append(os.path.join(root, "src/app/ui/newview/newview.h"), '#include "app/ui/common/common.h"\n')


# (name, change, passes, text the report must hold)
CASES = [
    ("unchanged tree", lambda root: None, True, "every include keeps"),
    ("upward include", upward_include, False, "src/core/geom/geom.h"),
    ("source including a higher module", include_two_levels_up_from_a_source, False, "core/curvature (level 3) may not include core/fair/fair.h"),
    ("core including the application", core_uses_the_application, False, "only the core library"),
    ("core test including the application", core_test_uses_the_application, False, "tests/core/geom_test.cpp"),
    ("settings including the application state", application_cycle, False, "app/settings (level 1) may not include app/app/app.h"),
    ("module without a row", module_without_a_row, False, "core/newmod is not in the module table"),
    ("row naming a higher module", row_that_makes_a_cycle, False, "core/geom (level 1) uses core/edit (level 6)"),
    ("new module with its row", new_module_with_its_row, True, "every include keeps"),
    ("interface widgets including a view", interface_widgets_use_a_view, False,
     "app/ui/common (level 2) may not include app/ui/side/side.h"),
    ("interface folder without a row", interface_folder_without_a_row, False, "app/ui/newview is not in the module table"),
    ("new module used from its own level", higher_module_uses_the_new_one, False, "core/demo (level 7) may not include core/newmod"),
]


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, change, passes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                for part in ("src", "tests/core", "fuzz"):
                    shutil.copytree(os.path.join(ROOT, part), os.path.join(tmp, part))
                shutil.copy(os.path.join(ROOT, "README.md"), tmp)
                change(tmp)
                run = subprocess.run([sys.executable, SCRIPT, "--root", tmp], capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, f"{name}:\n{run.stdout}{run.stderr}")
                self.assertIn(expected, run.stdout + run.stderr, name)


if __name__ == "__main__":
    unittest.main()
