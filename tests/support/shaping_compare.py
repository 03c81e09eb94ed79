# Shapes the same strings in our font and in a peer's build of the same source with hb-shape, at
# the default, at each named instance and at each end of every axis, and prints one line per
# string that shapes differently ("TOPIC: TEXT @where: ours … peer …"), then a last line with the
# mark-to-base bases of each font ("bases: ours N peer M"). The strings:
#   pairs       every pair of characters either font kerns (a seeded sample of 20,000);
#   marks       every base + mark either font attaches (a seeded sample of 5,000);
#   markmarks   every mark + mark either font attaches, after a base the first mark attaches to
#               (a seeded sample of 5,000);
#   composites  every composite a character reaches followed by each combining mark;
#   feature XXXX  each substitution feature applied alone (every other feature off) to all the
#               font's characters, in lines of one script;
#   paragraph XXXX  one paragraph per script the font covers (tests/support/paragraphs.txt), all
#               features as a text is shaped.
# A glyph of ours the peer names apart is shown under the peer's name (glyph_match.py).
#
# A glyph each build names apart is given as --same=OURS=PEER; --within=N lets each glyph's
# offset and advance differ by up to N units (static instances, which each tool interpolates and
# rounds on its own).
#
#   shaping_compare.py OURS PEER [--same=OURS=PEER]… [--within=N]
import os
import random
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor

from fontTools import unicodedata as fontunicode
from fontTools.ttLib import TTFont

from glyph_match import renamed_glyphs
from gpos_lookups import gpos_subtables

ours_path, peer_path = sys.argv[1], sys.argv[2]
same = dict(arg[len("--same="):].split("=", 1) for arg in sys.argv[3:] if arg.startswith("--same="))
within = max([int(arg[len("--within="):]) for arg in sys.argv[3:] if arg.startswith("--within=")] or [0])
ours, peer = TTFont(ours_path), TTFont(peer_path)
SEED = 20261229
PAIRS, MARKS = 20000, 5000

ours_cmap, peer_cmap = ours.getBestCmap() or {}, peer.getBestCmap() or {}
shared = sorted(cp for cp in peer_cmap if cp in ours_cmap)


def chars_of(font):
    """Each glyph a character reaches → the characters that reach it, smallest first."""
    out = {}
    for cp, g in sorted((font.getBestCmap() or {}).items()):
        out.setdefault(g, []).append(cp)
    return out


def nonzero(record):
    if record is None:
        return False
    return any(getattr(record, f, 0) for f in ("XPlacement", "YPlacement", "XAdvance", "YAdvance")) or any(
        getattr(record, f, None) is not None for f in ("XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"))


def kerned_pairs(font):
    """The pairs of characters the font's pair lookups position, both fonts' characters."""
    reach = chars_of(font)
    encoded = set(reach)
    out = set()
    for kind, st in gpos_subtables(font):
        if kind != 2:
            continue
        firsts = [g for g in st.Coverage.glyphs if g in encoded]
        if st.Format == 1:
            for g, ps in zip(st.Coverage.glyphs, st.PairSet):
                if g not in encoded:
                    continue
                for r in ps.PairValueRecord:
                    if r.SecondGlyph in encoded and (nonzero(r.Value1) or nonzero(r.Value2)):
                        out.add((reach[g][0], reach[r.SecondGlyph][0]))
        else:
            c1, c2 = st.ClassDef1.classDefs, st.ClassDef2.classDefs
            seconds = {}
            for g in encoded:
                seconds.setdefault(c2.get(g, 0), []).append(g)
            for g in firsts:
                row = st.Class1Record[c1.get(g, 0)].Class2Record
                for k, rec in enumerate(row):
                    if k in seconds and (nonzero(rec.Value1) or nonzero(getattr(rec, "Value2", None))):
                        for h in seconds[k]:
                            out.add((reach[g][0], reach[h][0]))
    return out


def attachments(font):
    """(base, mark) and (mark, mark) characters the font's mark lookups attach."""
    reach = chars_of(font)
    to_base, to_mark = set(), set()
    for kind, st in gpos_subtables(font):
        if kind == 4:
            marks, bases, rows = st.MarkCoverage.glyphs, st.BaseCoverage.glyphs, st.BaseArray.BaseRecord
            target, anchor_of = to_base, lambda row, c: row.BaseAnchor[c]
        elif kind == 6:
            marks, bases, rows = st.Mark1Coverage.glyphs, st.Mark2Coverage.glyphs, st.Mark2Array.Mark2Record
            target, anchor_of = to_mark, lambda row, c: row.Mark2Anchor[c]
        else:
            continue
        records = st.MarkArray.MarkRecord if kind == 4 else st.Mark1Array.MarkRecord
        for b, row in zip(bases, rows):
            if b not in reach:
                continue
            for m, r in zip(marks, records):
                if m in reach and anchor_of(row, r.Class) is not None:
                    target.add((reach[b][0], reach[m][0]))
    return to_base, to_mark


def sample(items, n):
    items = sorted(items)
    return items if len(items) <= n else sorted(random.Random(SEED).sample(items, n))


def bases(font):
    out = set()
    for kind, st in gpos_subtables(font):
        if kind == 4:
            out |= set(st.BaseCoverage.glyphs)
    return out


def usable(cps):
    return all(cp in ours_cmap and cp in peer_cmap for cp in cps)


# --- the strings ---
strings = {}  # topic → list of (text, features)

pairs = {p for p in kerned_pairs(ours) | kerned_pairs(peer) if usable(p)}
strings["pairs"] = [("".join(map(chr, p)), None) for p in sample(pairs, PAIRS)]

(ours_base, ours_mark), (peer_base, peer_mark) = attachments(ours), attachments(peer)
strings["marks"] = [("".join(map(chr, p)), None) for p in sample({p for p in ours_base | peer_base if usable(p)}, MARKS)]
first_base = {}
for b, m in sorted(ours_base | peer_base):
    if usable((b, m)):
        first_base.setdefault(m, b)
mark_marks = {(first_base[m1], m1, m2) for m1, m2 in ours_mark | peer_mark if m1 in first_base and usable((m1, m2))}
strings["markmarks"] = [("".join(map(chr, t)), None) for t in sample(mark_marks, MARKS)]

glyf = peer["glyf"] if "glyf" in peer else None
composites = [cp for cp in shared if glyf is not None and glyf[peer_cmap[cp]].isComposite()]
combining = [cp for cp in shared if unicodedata.category(chr(cp)) == "Mn"]
strings["composites"] = [(chr(c) + chr(m), None) for c in composites for m in combining]


# Each feature alone: every other feature either font lists, and those a shaper applies by
# default, turned off.
def feature_tags(font, tag):
    if tag not in font or not font[tag].table.FeatureList:
        return set()
    return {r.FeatureTag for r in font[tag].table.FeatureList.FeatureRecord}


DEFAULTS = {"abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt", "clig", "curs", "dist", "kern", "liga",
            "rclt", "rvrn", "ltra", "ltrm", "rtla", "rtlm", "frac", "numr", "dnom", "init", "medi", "fina", "isol",
            "med2", "fin2", "fin3", "pres", "abvs", "blws", "psts", "haln", "akhn", "rphf", "pref", "blwf", "half",
            "pstf", "vatu", "cjct", "nukt", "abvf", "stch", "vert"}
substitution = sorted(feature_tags(ours, "GSUB") | feature_tags(peer, "GSUB"))
every = DEFAULTS | feature_tags(ours, "GPOS") | feature_tags(peer, "GPOS") | set(substitution)


def script_lines(cps, width=32):
    by_script = {}
    for cp in cps:
        if unicodedata.category(chr(cp))[0] in "LMNPS":
            by_script.setdefault(fontunicode.script(chr(cp)), []).append(chr(cp))
    lines = []
    for script in sorted(by_script):
        chars = by_script[script]
        lines += ["".join(chars[i:i + width]) for i in range(0, len(chars), width)]
    return lines


all_lines = script_lines(shared)
for tag in substitution:
    settings = ",".join(sorted(f"-{t}" for t in every if t != tag)) + f",+{tag}"
    strings[f"feature {tag}"] = [(line, settings) for line in all_lines]

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "paragraphs.txt"), encoding="utf-8") as f:
    for row in f:
        if not row.strip() or row.startswith("#"):
            continue
        script, paragraph = row.rstrip("\n").split("\t", 1)
        letters = [c for c in paragraph if unicodedata.category(c)[0] == "L"]
        if letters and sum(ord(c) in ours_cmap and ord(c) in peer_cmap for c in letters) >= 0.9 * len(letters):
            strings[f"paragraph {script}"] = [(paragraph, None)]

# --- shaping ---
locations = [{}]
if "fvar" in peer:
    for i in peer["fvar"].instances:
        loc = {k: round(v, 3) for k, v in i.coordinates.items()}
        if loc not in locations:
            locations.append(loc)
    for a in peer["fvar"].axes:
        for v in (a.minValue, a.maxValue):
            loc = {a.axisTag: v}
            if v != a.defaultValue and loc not in locations:
                locations.append(loc)


as_peer = renamed_glyphs(ours, peer)
as_peer.update(same)


def renamed(line):
    items = []
    for item in line.strip("[]").split("|"):
        cut = min((i for i in (item.find("@"), item.find("+")) if i >= 0), default=len(item))
        items.append(as_peer.get(item[:cut], item[:cut]) + item[cut:])
    return "[" + "|".join(items) + "]"


def shaped(path, location, text_file, features):
    argv = ["hb-shape", path, "--text-file=" + text_file, "--no-clusters"]
    if location:
        argv.append("--variations=" + ",".join(f"{k}={v}" for k, v in location.items()))
    if features:
        argv.append("--features=" + features)
    return subprocess.run(argv, capture_output=True, text=True, env={"LANG": "C.UTF-8"}).stdout.splitlines()


# One hb-shape run per font, location and set of features; the strings of a run share a file.
runs = {}
for topic, items in strings.items():
    for text, features in items:
        runs.setdefault(features, []).append((topic, text))

with tempfile.TemporaryDirectory() as tmp:
    files = {}
    for k, (features, items) in enumerate(runs.items()):
        files[features] = os.path.join(tmp, f"{k}.txt")
        with open(files[features], "w", encoding="utf-8") as f:
            f.write("".join(text + "\n" for _, text in items))

    def glyphs(line):
        out = []
        for item in line.strip("[]").split("|"):
            name, _, advance = item.rpartition("+")
            name, _, offset = name.partition("@")
            x, _, y = offset.partition(",")
            out.append((name, int(x or 0), int(y or 0), int(advance or 0)))
        return out

    def alike(x, y):
        if x == y:
            return True
        if not within:
            return False
        a, b = glyphs(x), glyphs(y)
        return len(a) == len(b) and all(p[0] == q[0] and all(abs(u - v) <= within for u, v in zip(p[1:], q[1:]))
                                        for p, q in zip(a, b))

    def compare(job):
        loc, features = job
        where = ",".join(f"{k}={v}" for k, v in loc.items()) or "default"
        items = runs[features]
        a = [renamed(x) for x in shaped(ours_path, loc, files[features], features)]
        b = shaped(peer_path, loc, files[features], features)
        out = []
        for (topic, text), x, y in zip(items, a, b):
            if not alike(x, y):
                shown = " ".join(f"U+{ord(c):04X}" for c in text) if len(text) <= 4 else text
                out.append(f"{topic}: {shown} @{where}: ours {x} peer {y}")
        if len(a) != len(items) or len(b) != len(items):
            out.append(f"shaping: @{where}: shaped {len(a)} and {len(b)} of {len(items)} strings")
        return out

    jobs = [(loc, features) for loc in locations for features in runs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for lines in pool.map(compare, jobs):
            for line in lines:
                print(line)

print(f"strings: {sum(len(v) for v in strings.values())} at {len(locations)} locations "
      f"({len(strings['pairs'])} pairs, {len(strings['marks'])} marks, {len(strings['markmarks'])} mark pairs, "
      f"{len(strings['composites'])} composites, {len(substitution)} features, "
      f"{sum(k.startswith('paragraph') for k in strings)} paragraphs)")
print(f"bases: ours {len(bases(ours))} peer {len(bases(peer))}")
