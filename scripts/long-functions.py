#!/usr/bin/env python3
"""Lists the C++ functions longer than a number of lines, longest first.

A function's length runs from the line of its name to the line of its closing brace. Function
bodies are found by their braces: a brace that follows a parameter list at file, namespace or
class level opens a body (lambdas and local classes count as part of the function around them).
Comments, strings and preprocessor lines are skipped; the count is a close estimate, not a
parser's answer, and serves to see where the units have grown.

Usage: long-functions.py [--over N] [--summary] [--check] [PATH ...]   (N defaults to 100, PATH to src)

With --check (the test suite's form) the run fails when a function over the limit is not in
LONG_ON_PURPOSE below, or when a function listed there is no longer over it: a long function
is split into named steps, or listed with the reason it is one unit.
"""

import argparse
import os
import re
import sys

SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
CONTROL = {"if", "for", "while", "switch", "catch", "do", "else", "return", "sizeof", "alignof", "decltype",
           "requires", "noexcept"}
# (file, function) -> why it stays one unit.
LONG_ON_PURPOSE = {
    ("src/core/compile/layout_tables.cpp", "Build::compile_layout"):
        "the code written, parsed and compiled in one road, each fault placed by lambdas over the same texts: "
        "the written blocks, the font's own code and its included files",
    ("src/core/compile/info.cpp", "read_info"):
        "each stated value read under its key in the tables' order, its refusal or note beside it",
    ("src/core/glyphs/import.cpp", "add_alternates"):
        "each region's layers made one alternate glyph: its layers, names, kerning and rule in one pass",
    ("src/core/sfntimport/kerning.cpp", "import_pair_kerning"):
        "class rows turned into group pairs and glyph exceptions: signatures, totals and ranks share tables",
    ("src/core/sfntimport/import.cpp", "import"):
        "the import's stages started side by side and joined in order: the order is the reading",
    ("src/core/compile/layout.cpp", "mark_code"):
        "the mark, mark-to-mark and cursive statements written in one pass over the anchor runs",
    ("src/core/compile/layout.cpp", "kern_code"):
        "the kerning sides looked up once and the masters' rows read side by side in one pass",
    ("src/core/compile/layout.cpp", "layout_code"):
        "the layout road's threads started and joined in order around the feature code",
    ("src/core/geom/fit.cpp", "fit_range"):
        "the rounds of one fit (samples projected, error measured, early stops) share their hot locals",
    ("src/core/sfntimport/substitutions.cpp", "translate"):
        "a switch over the substitution lookup types, one short case each",
    ("src/core/fea/lexer.cpp", "Lexer::scan"):
        "a switch over the first character of a token, one short case each",
    ("src/core/sfntimport/kerning.cpp", "read_pair_tables"):
        "both pair-positioning formats read into one table in a single pass",
    ("src/core/fea/parser.cpp", "parse_pattern"):
        "the grammar of a rule's glyph pattern (marks, lookups, values) in one reading",
}
ORDINARY = re.compile(r'[^#\n/"\'R]+')
SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b")


def blank_out(text):
    """The text with comments, string and character literals and preprocessor lines replaced by
    spaces, newlines kept, so that positions and line numbers stay."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and not (text[i] == "\n" and text[i - 1] != "\\"):
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.extend(ch if ch == "\n" else " " for ch in text[i:end])
            i = end
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i)
            end = n if end < 0 else end + len(raw.group(1)) + 2
            out.extend(ch if ch == "\n" else " " for ch in text[i:end])
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000, 0xFF'FF) is no character literal; U'A' and u8'a' are.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                k = i
                while k > 0 and (text[k - 1].isalnum() or text[k - 1] in "'."):
                    k -= 1
                if text[k].isdigit():
                    out.append(" ")
                    i += 1
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.extend(ch if ch == "\n" else " " for ch in text[i:j])
            i = j
            continue
        # Ordinary text up to the next character that may begin one of the above, in one piece.
        m = ORDINARY.match(text, i + 1)
        j = m.end() if m else i + 1
        if not text[i:j].isspace():
            line_start = False
        out.append(text[i:j])
        i = j
    return "".join(out)


def header_kind(head):
    """'function', 'scope' or None for the text before an opening brace."""
    head = head.strip()
    if not head:
        return None
    if SCOPE.search(head) and "(" not in head.split("{")[0].split(":")[0]:
        return "scope"
    if head.startswith("extern"):
        return "scope"
    if "=" in head.replace("==", "").replace("operator=", "") and "operator" not in head:
        return None  # an initialiser or a lambda held in a variable
    m = re.search(r"([A-Za-z_~][\w:<>~,\s]*|operator\s*\S+)\s*\(", head)
    if not m or ")" not in head:
        return None
    first = re.match(r"[A-Za-z_]\w*", head)
    if first and first.group(0) in CONTROL:
        return None
    return "function"


def function_name(head):
    head = " ".join(head.split())
    depth = 0
    # The name is what stands before the first top-level parenthesis.
    for k, ch in enumerate(head):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif ch == "(" and depth == 0:
            before = head[:k].rstrip()
            m = re.search(r"(operator\s*\S+|[\w:~]+)$", before)
            return m.group(1) if m else before
    return head


def functions(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_out(f.read())
    found = []
    stack = []  # kinds of open braces: 'scope', 'function', 'other'
    head_start = 0
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in ";}":
            if c == "}" and stack:
                kind, start_line, name = stack.pop()
                if kind == "function":
                    end_line = text.count("\n", 0, i) + 1
                    found.append((end_line - start_line + 1, name, start_line))
            head_start = i + 1
        elif c == "{":
            inside_function = any(k[0] in ("function", "other") for k in stack)
            kind = "other"
            name = ""
            start_line = 0
            if not inside_function:
                head = text[head_start:i]
                hk = header_kind(head)
                if hk == "scope":
                    kind = "scope"
                elif hk == "function":
                    kind = "function"
                    name = function_name(head)
                    offset = head_start + len(head) - len(head.lstrip())
                    name_at = text.find(name.split("::")[-1], offset, i) if name else offset
                    start_line = text.count("\n", 0, name_at if name_at >= 0 else offset) + 1
            stack.append((kind, start_line, name))
            head_start = i + 1
        i += 1
    return found


def check(rows, over):
    long_now = {(os.path.normpath(path), name): (length, line) for length, name, path, line in rows}
    failures = []
    for (path, name), (length, line) in sorted(long_now.items()):
        if (path, name) not in LONG_ON_PURPOSE:
            failures.append(f"{path}:{line}: {name} has {length} lines (over {over}): split it into named steps, "
                            "or list it in LONG_ON_PURPOSE of scripts/long-functions.py with the reason")
    for (path, name) in sorted(LONG_ON_PURPOSE):
        if (path, name) not in long_now:
            failures.append(f"{path}: {name} is listed in LONG_ON_PURPOSE but is not over {over} lines "
                            "(or no longer exists): remove it from the list")
    for f in failures:
        print(f)
    print(f"{len(long_now)} functions over {over} lines, {len(LONG_ON_PURPOSE)} listed, {len(failures)} problems")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="*", default=["src"])
    parser.add_argument("--over", type=int, default=100)
    parser.add_argument("--summary", action="store_true", help="print the count alone")
    parser.add_argument("--check", action="store_true", help="fail on long functions not listed, or listed and short")
    parser.add_argument("--root", default=".", help="the tree PATHs and the list's files are relative to")
    args = parser.parse_args()
    os.chdir(args.root)
    rows = []
    for root in args.paths:
        files = [root] if os.path.isfile(root) else [
            os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs if f.endswith(SUFFIXES)]
        for path in sorted(files):
            for length, name, line in functions(path):
                if length > args.over:
                    rows.append((length, name, path, line))
    rows.sort(key=lambda r: (-r[0], r[2], r[3]))
    if args.check:
        return check(rows, args.over)
    if not args.summary:
        for length, name, path, line in rows:
            print(f"{length:5}  {name}  {path}:{line}")
    print(f"{len(rows)} functions over {args.over} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
