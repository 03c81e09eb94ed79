#!/usr/bin/env python3
"""The long-function check on small trees made here, each with one kind of function."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "long-functions.py")
loader = importlib.util.spec_from_file_location("long_functions", SCRIPT)
long_functions = importlib.util.module_from_spec(loader)
loader.loader.exec_module(long_functions)


def body(lines):
    return "\n".join(["    x += 1;"] * lines)


class Lengths(unittest.TestCase):
    def measured(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
            f.write(text)
        try:
            return {name: length for length, name, _ in long_functions.functions(f.name)}
        finally:
            os.unlink(f.name)

    def test_what_counts_as_a_function(self):
        cases = [
            # (text, name, lines from the name to the closing brace, or None: not a function)
            ("int f(int x) {\n" + body(3) + "\n}\n", "f", 5),
            ("namespace a {\nstruct S {\n    int g() const {\n" + body(2) + "\n    }\n};\n}\n", "g", 4),
            ("void h() {\n    auto l = [&]() {\n" + body(2) + "\n    };\n}\n", "h", 6),
            ("int v = [] { return 1; }();\n", "v", None),
            ("void q() {\n    // } a brace in a comment\n    const char* s = \"}\";\n}\n", "q", 4),
            ("Token Lexer::scan(Frame& f) {\n" + body(1) + "\n}\n", "Lexer::scan", 3),
        ]
        for text, name, lines in cases:
            with self.subTest(name=name):
                found = self.measured(text)
                if lines is None:
                    self.assertNotIn(name, found)
                else:
                    self.assertEqual(found.get(name), lines)


class Check(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, "--check", "--root", root, "src"],
                                  capture_output=True, text=True)

    def test_an_unlisted_long_function_fails_and_is_named(self):
        r = self.run_check({"src/core/x/x.cpp": "void grown() {\n" + body(120) + "\n}\n"})
        self.assertEqual(r.returncode, 1)
        self.assertIn("src/core/x/x.cpp:1: grown has 122 lines", r.stdout)

    def test_a_short_tree_fails_only_on_the_listed_functions_it_lacks(self):
        r = self.run_check({"src/core/x/x.cpp": "void short_one() {\n" + body(98) + "\n}\n"})
        self.assertEqual(r.returncode, 1)
        self.assertNotIn("short_one", r.stdout)
        self.assertIn("is listed in LONG_ON_PURPOSE but is not over 100 lines", r.stdout)


if __name__ == "__main__":
    unittest.main()
