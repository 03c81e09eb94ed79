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
#               features as a text is shaped;
#   joining, lam-alef, arabic marks, arabic digits  in a font with Arabic letters: every letter
#               alone, first, inside and last in a word, every lam + alef alone and last, marks
#               (harakat, shadda, tanwin and the others both fonts map) on letters in each of
#               those places and on lam-alef (a seeded sample of 5,000), both sets of digits;
#   signs, conjuncts, reph, half forms  in a font with Devanagari consonants: every consonant
#               with each sign, every consonant pair joined by virama, ra + virama before each
#               consonant (alone and with the vowel sign i), each consonant + virama + ZWJ/ZWNJ;
#   bengali signs, conjuncts, pre-base, reph, half forms, vedic  likewise in a font with Bengali
#               consonants, with each conjunct before the pre-base vowel sign i and the Vedic marks
#               on each consonant, alone and after candrabindu and anusvara.
# Each string is shaped with its script given (the first character of a script of its own) and
# that script's direction; a paragraph whose label names a language (Latn-vi, Arab-fa) is shaped
# in that language; Devanagari and Bengali strings are shaped twice, as `dev2` and `deva` (`bng2`
# and `beng`). The scripts each font's layout lists, with the features under each, are compared
# too ("layout: GSUB dev2: ours … peer …").
# A glyph of ours the peer names apart is shown under the peer's name (glyph_match.py).
#
# A glyph each build names apart is given as --same=OURS=PEER; --within=N lets each glyph's
# offset and advance differ by up to N units (static instances, which each tool interpolates and
# rounds on its own).
#
# --peer-instance=NAME shapes the peer at its named instance NAME and ours at its default: a
# static instance of ours against the peer's variable font at the instance's place. With
# --peer-names=FONT, a font of the peer's whose glyph order is the variable font's and whose
# names are ours (the peer's static instance, which may keep the source's names where the
# variable font takes production names), each of our glyphs is shown under the variable font's
# name for it.
#
# --cache=FOLDER keeps each hb-shape run's output there, named by the font's bytes, the run's
# options and its strings: a font that several comparisons of a run shape (our variable font,
# fontmake's) is shaped once. The runs of each font go through one hb-shape process per thread
# (hb_batch.py).
#
#   shaping_compare.py OURS PEER [--same=OURS=PEER]… [--within=N] [--peer-instance=NAME [--peer-names=FONT]]
#                      [--cache=FOLDER]
import hashlib
import os
import random
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor

from fontTools import unicodedata as fontunicode
from fontTools.ttLib import TTFont

from glyph_match import renamed_glyphs
from gpos_lookups import gpos_subtables
from hb_batch import Shaper

ours_path, peer_path = sys.argv[1], sys.argv[2]
same = dict(arg[len("--same="):].split("=", 1) for arg in sys.argv[3:] if arg.startswith("--same="))
within = max([int(arg[len("--within="):]) for arg in sys.argv[3:] if arg.startswith("--within=")] or [0])
cache = next((arg[len("--cache="):] for arg in sys.argv[3:] if arg.startswith("--cache=")), None)
peer_instance = next((arg[len("--peer-instance="):] for arg in sys.argv[3:] if arg.startswith("--peer-instance=")), None)
peer_names = next((arg[len("--peer-names="):] for arg in sys.argv[3:] if arg.startswith("--peer-names=")), None)
ours, peer = TTFont(ours_path), TTFont(peer_path)
shaper = Shaper(env={"LANG": "C.UTF-8"})  # hb-shape's runs, one process per font and thread
SEED = 20261229
PAIRS, MARKS = 20000, 5000

peer_at = None
if peer_instance is not None:
    named = {peer["name"].getDebugName(i.subfamilyNameID): i.coordinates for i in peer["fvar"].instances} if "fvar" in peer else {}
    if peer_instance not in named:
        sys.exit(f"{peer_path} has no instance named {peer_instance!r} (it has {sorted(named)})")
    peer_at = dict(named[peer_instance])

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


def kerned_glyph_pairs(font, glyphs):
    """The pairs of `glyphs` that the font's pair lookups position."""
    out = set()
    for kind, st in gpos_subtables(font):
        if kind != 2:
            continue
        firsts = [g for g in st.Coverage.glyphs if g in glyphs]
        if st.Format == 1:
            for g, ps in zip(st.Coverage.glyphs, st.PairSet):
                if g in glyphs:
                    out |= {(g, r.SecondGlyph) for r in ps.PairValueRecord
                            if r.SecondGlyph in glyphs and (nonzero(r.Value1) or nonzero(r.Value2))}
        else:
            c1, c2 = st.ClassDef1.classDefs, st.ClassDef2.classDefs
            seconds = {}
            for g in glyphs:
                seconds.setdefault(c2.get(g, 0), []).append(g)
            for g in firsts:
                row = st.Class1Record[c1.get(g, 0)].Class2Record
                for k, rec in enumerate(row):
                    if k in seconds and (nonzero(rec.Value1) or nonzero(getattr(rec, "Value2", None))):
                        out |= {(g, h) for h in seconds[k]}
    return out


def kerned_pairs(font):
    """The pairs of characters the font's pair lookups position, both fonts' characters."""
    reach = chars_of(font)
    return {(reach[g][0], reach[h][0]) for g, h in kerned_glyph_pairs(font, set(reach))}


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
language = {}  # topic → the language its strings are shaped in, where one is named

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

# Arabic: each letter in each place of a word, next to beh (which joins on both sides).
def arabic_strings():
    beh, tatweel = 0x0628, 0x0640
    if not usable((beh,)):
        return
    letters = [cp for cp in shared if fontunicode.script(chr(cp)) == "Arab" and unicodedata.category(chr(cp)) == "Lo"]
    marks = [cp for cp in shared if fontunicode.script(chr(cp)) in ("Arab", "Zinh") and unicodedata.category(chr(cp)) == "Mn"
             and (0x0600 <= cp <= 0x06FF or 0x0750 <= cp <= 0x077F or 0x08A0 <= cp <= 0x08FF)]
    b = chr(beh)

    def places(c):  # each word with the place of the letter in it
        return [(c, 0), (c + b, 0), (b + c + b, 1), (b + c, 1)]

    strings["joining"] = [(text, None) for cp in letters for text, _ in places(chr(cp))]
    if usable((tatweel,)):
        strings["joining"] += [(chr(tatweel) + chr(cp) + chr(tatweel), None) for cp in letters]
    lam = 0x0644
    alefs = [cp for cp in (0x0622, 0x0623, 0x0625, 0x0627, 0x0671, 0x0672, 0x0673, 0x0675) if usable((cp,))]
    if usable((lam,)):
        strings["lam-alef"] = [(t, None) for a in alefs for t in (chr(lam) + chr(a), b + chr(lam) + chr(a))]
    # Each mark on each letter in its place, then shadda with each other mark, then marks on lam-alef.
    texts = {t[:i + 1] + chr(m) + t[i + 1:] for cp in letters for t, i in places(chr(cp)) for m in marks}
    shadda = 0x0651
    if usable((shadda,)):
        texts |= {chr(cp) + chr(shadda) + chr(m) for cp in letters for m in marks if m != shadda}
    if usable((lam,)):
        texts |= {chr(lam) + chr(m) + chr(a) for a in alefs for m in marks} | {chr(lam) + chr(a) + chr(m) for a in alefs for m in marks}
    strings["arabic marks"] = [(t, None) for t in sample(texts, MARKS)]
    digits = [cps for cps in (range(0x0660, 0x066A), range(0x06F0, 0x06FA)) if usable(cps)]
    strings["arabic digits"] = [("".join(map(chr, cps)), None) for cps in digits]
    strings["arabic digits"] += [(chr(cps[1]) + chr(cps[2]) + "\u066B" + chr(cps[5]) + " " + chr(cps[9]) + chr(cps[0]), None)
                                 for cps in digits if usable((0x066B,))]


def glyphs_shaped(path, texts, script):
    """Each text's glyphs in logical order, as hb-shape gives them with the script's direction."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
        f.write("".join(t + "\n" for t in texts))
    direction = fontunicode.script_horizontal_direction(script, "LTR").lower()
    argv = ["hb-shape", path, "--text-file=" + f.name, "--no-clusters", "--no-positions", "--script=" + script,
            "--direction=" + direction]
    lines = shaper.run(argv[1:], f.name).splitlines()
    os.unlink(f.name)
    out = [line.strip("[]").split("|") for line in lines]
    return [g[::-1] if direction == "rtl" else g for g in out]


# Pairs kerned between the forms a letter takes in a word, which no character reaches alone: each
# Arabic letter's glyph in each place, found by shaping it there, is put beside each other letter's
# in the places that make them neighbours (a letter that joins on to the next, then one that
# joins after a letter).
def contextual_pairs():
    beh = 0x0628
    if not usable((beh,)):
        return []
    b = chr(beh)
    letters = [chr(cp) for cp in shared if fontunicode.script(chr(cp)) == "Arab" and unicodedata.category(chr(cp)) == "Lo"]
    places = {"isol": ("", ""), "init": ("", b), "medi": (b, b), "fina": (b, "")}
    texts = []
    for c in letters:
        for place, (before, after) in places.items():
            texts.append((c, place, before + c + after, len(before)))
    pairs = set()
    for font, path in ((ours, ours_path), (peer, peer_path)):
        shaped_texts = glyphs_shaped(path, [t for _, _, t, _ in texts], "Arab")
        reach = {}  # glyph → (letter, place), the first that reaches it
        for (c, place, text, at), gs in zip(texts, shaped_texts):
            if len(gs) == len(text):
                reach.setdefault(gs[at], (c, place))
        for g1, g2 in kerned_glyph_pairs(font, set(reach)):
            (c1, p1), (c2, p2) = reach[g1], reach[g2]
            joins_next, joined = p1 in ("init", "medi"), p2 in ("medi", "fina")
            if joins_next != joined:
                continue  # such neighbours are never formed
            pairs.add(places[p1][0] + c1 + c2 + places[p2][1])
    return sorted(pairs)


# Devanagari: consonants with each sign, conjuncts, reph and half forms.
def devanagari_strings():
    virama, ra, zwj, zwnj = 0x094D, 0x0930, 0x200D, 0x200C
    consonants = [cp for cp in list(range(0x0915, 0x093A)) + list(range(0x0958, 0x0960)) if usable((cp,))]
    if not consonants or not usable((virama,)):
        return
    signs = [cp for cp in list(range(0x0900, 0x0904)) + [0x093C] + list(range(0x093E, 0x0950)) + [0x0962, 0x0963]
             if usable((cp,))]
    v = chr(virama)
    strings["signs"] = [(chr(c) + chr(s), None) for c in consonants for s in signs]
    strings["conjuncts"] = [(chr(c) + v + chr(d), None) for c in consonants for d in consonants]
    if usable((ra,)):
        i_sign = chr(0x093F) if usable((0x093F,)) else ""
        strings["reph"] = [(chr(ra) + v + chr(c) + tail, None) for c in consonants for tail in ("", i_sign)]
    joiners = [chr(j) for j in (zwj, zwnj) if usable((j,))]
    strings["half forms"] = [(chr(c) + v + j + chr(d), None) for c in consonants for j in joiners for d in consonants[:3]]
    strings["half forms"] += [(chr(c) + v + j, None) for c in consonants for j in joiners]


# Bengali: every consonant with each vowel sign and sign, every consonant pair joined by virama,
# alone and before the pre-base vowel sign i (whose length follows what it stands before), ra +
# virama before each consonant (alone and with the sign i), each consonant + virama + ZWJ/ZWNJ,
# and each Vedic mark on every consonant, alone and after candrabindu and anusvara.
def bengali_strings():
    virama, ra, i_sign, zwj, zwnj = 0x09CD, 0x09B0, 0x09BF, 0x200D, 0x200C
    consonants = [cp for cp in list(range(0x0995, 0x09BA)) + [0x09DC, 0x09DD, 0x09DF, 0x09F0, 0x09F1] if usable((cp,))]
    if not consonants or not usable((virama,)):
        return
    signs = [cp for cp in [0x0981, 0x0982, 0x0983, 0x09BC] + list(range(0x09BE, 0x09C5)) +
             [0x09C7, 0x09C8, 0x09CB, 0x09CC, 0x09D7, 0x09E2, 0x09E3, 0x09FE] if usable((cp,))]
    vedic = [cp for cp in [0x0951, 0x0952] + list(range(0x1CD0, 0x1CFA)) + [0xA8F1]
             if usable((cp,)) and unicodedata.category(chr(cp)) == "Mn"]
    v = chr(virama)
    strings["bengali signs"] = [(chr(c) + chr(s), None) for c in consonants for s in signs]
    strings["bengali conjuncts"] = [(chr(c) + v + chr(d), None) for c in consonants for d in consonants]
    if usable((i_sign,)):
        strings["bengali pre-base"] = [(chr(c) + v + chr(d) + chr(i_sign), None) for c in consonants for d in consonants]
    if usable((ra,)):
        i = chr(i_sign) if usable((i_sign,)) else ""
        strings["bengali reph"] = [(chr(ra) + v + chr(c) + tail, None) for c in consonants for tail in ("", i)]
    joiners = [chr(j) for j in (zwj, zwnj) if usable((j,))]
    strings["bengali half forms"] = [(chr(c) + v + j + chr(d), None) for c in consonants for j in joiners for d in consonants[:3]]
    strings["bengali half forms"] += [(chr(c) + v + j, None) for c in consonants for j in joiners]
    carriers = [""] + [chr(m) for m in (0x0981, 0x0982) if usable((m,))]
    strings["bengali vedic"] = [(chr(c) + m + chr(x), None) for c in consonants for m in carriers for x in vedic]


arabic_strings()
devanagari_strings()
bengali_strings()
strings["pairs"] += [(t, None) for t in sample(contextual_pairs(), PAIRS)]

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "paragraphs.txt"), encoding="utf-8") as f:
    for row in f:
        if not row.strip() or row.startswith("#"):
            continue
        script, paragraph = row.rstrip("\n").split("\t", 1)
        letters = [c for c in paragraph if unicodedata.category(c)[0] == "L"]
        if letters and sum(ord(c) in ours_cmap and ord(c) in peer_cmap for c in letters) >= 0.9 * len(letters):
            strings[f"paragraph {script}"] = [(paragraph, None)]
            language[f"paragraph {script}"] = script.partition("-")[2] or None

# --- shaping ---
locations = [{}]
if "fvar" in peer and peer_at is None:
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
if peer_names:
    names, order = TTFont(peer_names).getGlyphOrder(), peer.getGlyphOrder()
    if len(names) != len(order):
        sys.exit(f"{peer_names} has {len(names)} glyphs, {peer_path} {len(order)}")
    as_peer.update((a, b) for a, b in zip(names, order) if a != b)
as_peer.update(same)


def renamed(line):
    items = []
    for item in line.strip("[]").split("|"):
        cut = min((i for i in (item.find("@"), item.find("+")) if i >= 0), default=len(item))
        items.append(as_peer.get(item[:cut], item[:cut]) + item[cut:])
    return "[" + "|".join(items) + "]"


def script_of(text):
    """The script of the first character that has one of its own (None for common characters only)."""
    for c in text:
        script = fontunicode.script(c)
        if script not in ("Zyyy", "Zinh", "Zzzz"):
            return script
    return None


def shaped(path, location, text_file, run):
    features, script, lang = run
    argv = ["hb-shape", path, "--text-file=" + text_file, "--no-clusters"]
    if location:
        argv.append("--variations=" + ",".join(f"{k}={v}" for k, v in location.items()))
    if features:
        argv.append("--features=" + features)
    if script:
        argv += ["--script=" + script, "--direction=" + fontunicode.script_horizontal_direction(script, "LTR").lower()]
    if lang:
        argv.append("--language=" + lang)
    kept = cached_run(path, argv, text_file)
    if kept and os.path.exists(kept):
        with open(kept, encoding="utf-8") as f:
            return f.read().splitlines()
    out = shaper.run(argv[1:], text_file)
    if kept:
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=cache, delete=False) as f:
            f.write(out)
        os.replace(f.name, kept)
    return out.splitlines()


font_keys = {}


def cached_run(path, argv, text_file):
    """Where the output of one hb-shape run is kept (None without --cache): named by the font's
    bytes, the options and the strings, never by the strings' temporary file."""
    if not cache:
        return None
    if path not in font_keys:
        with open(path, "rb") as f:
            font_keys[path] = hashlib.sha256(f.read()).hexdigest()
    key = hashlib.sha256("\0".join([font_keys[path]] + [a for a in argv[2:] if not a.startswith("--text-file=")]).encode())
    with open(text_file, "rb") as f:
        key.update(f.read())
    os.makedirs(cache, exist_ok=True)
    return os.path.join(cache, "shaped-" + key.hexdigest() + ".txt")


# One hb-shape run per font, location, set of features, script and language; the strings of a
# run share a file. A script whose layout has two tags (Devanagari's `deva` and `dev2`, Bengali's
# `beng` and `bng2`) is shaped as HarfBuzz chooses (the newer tag where the font has it), then a
# second time with the older tag asked for (HarfBuzz's private language subtag `x-hbsc`).
OLDER_TAG = {"Deva": "deva", "Beng": "beng"}
runs = {}
for topic, items in strings.items():
    for text, features in items:
        script, lang = script_of(text), language.get(topic)
        runs.setdefault((features, script, lang), []).append((topic, text))
        if script in OLDER_TAG:
            older = (lang + "-" if lang else "") + "x-hbsc" + OLDER_TAG[script]
            runs.setdefault((features, script, older), []).append((f"{topic} ({OLDER_TAG[script]})", text))

with tempfile.TemporaryDirectory() as tmp:
    files = {}
    for k, (run, items) in enumerate(runs.items()):
        files[run] = os.path.join(tmp, f"{k}.txt")
        with open(files[run], "w", encoding="utf-8") as f:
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
        loc, run = job
        where = ",".join(f"{k}={v}" for k, v in loc.items()) or "default"
        items = runs[run]
        a = [renamed(x) for x in shaped(ours_path, loc, files[run], run)]
        b = shaped(peer_path, peer_at if peer_at is not None else loc, files[run], run)
        out = []
        for (topic, text), x, y in zip(items, a, b):
            if not alike(x, y):
                shown = " ".join(f"U+{ord(c):04X}" for c in text) if len(text) <= 4 else text
                out.append(f"{topic}: {shown} @{where}: ours {x} peer {y}")
        if len(a) != len(items) or len(b) != len(items):
            out.append(f"shaping: @{where}: shaped {len(a)} and {len(b)} of {len(items)} strings")
        return out

    jobs = [(loc, run) for loc in locations for run in runs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for lines in pool.map(compare, jobs):
            for line in lines:
                print(line)
shaper.close()

def moves_nothing(table, feature):
    """A feature of pair lookups whose every value is zero: it positions nothing."""
    lookups = [table.LookupList.Lookup[i] for i in feature.LookupListIndex]
    for lookup in lookups:
        for st in lookup.SubTable:
            kind = lookup.LookupType
            if kind == 9:
                kind, st = st.ExtensionLookupType, st.ExtSubTable
            if kind != 2:
                return False
            if st.Format == 1 and any(nonzero(r.Value1) or nonzero(r.Value2) for ps in st.PairSet for r in ps.PairValueRecord):
                return False
            if st.Format == 2 and any(nonzero(r.Value1) or nonzero(getattr(r, "Value2", None))
                                      for c1 in st.Class1Record for r in c1.Class2Record):
                return False
    return True


def layout(font, tag):
    """Each script the table lists → the features its language systems take (a kerning feature
    of zeros alone left out: it shapes as none)."""
    if tag not in font or not font[tag].table.ScriptList:
        return {}
    table = font[tag].table
    records = table.FeatureList.FeatureRecord if table.FeatureList else []
    out = {}
    for sr in table.ScriptList.ScriptRecord:
        systems = [sr.Script.DefaultLangSys] + [r.LangSys for r in sr.Script.LangSysRecord]
        out[sr.ScriptTag] = sorted({records[i].FeatureTag for ls in systems if ls for i in ls.FeatureIndex
                                    if tag != "GPOS" or not moves_nothing(table, records[i].Feature)})
    return out


for tag in ("GSUB", "GPOS"):
    a, b = layout(ours, tag), layout(peer, tag)
    for script in sorted(set(a) | set(b)):
        if a.get(script) != b.get(script):
            print(f"layout: {tag} {script}: ours {a.get(script)} peer {b.get(script)}")

print(f"strings: {sum(len(v) for v in strings.values())} at {len(locations)} locations "
      f"({len(strings['pairs'])} pairs, {len(strings['marks'])} marks, {len(strings['markmarks'])} mark pairs, "
      f"{len(strings['composites'])} composites, {len(substitution)} features, "
      f"{sum(k.startswith('paragraph') for k in strings)} paragraphs, "
      f"{sum(len(strings.get(k, [])) for k in ('joining', 'lam-alef', 'arabic marks', 'arabic digits'))} Arabic, "
      f"{sum(len(strings.get(k, [])) for k in ('signs', 'conjuncts', 'reph', 'half forms'))} Devanagari, "
      f"{sum(len(v) for k, v in strings.items() if k.startswith('bengali '))} Bengali)")
print(f"bases: ours {len(bases(ours))} peer {len(bases(peer))}")
