"""The glyphs each mark feature of a font takes marks on: per feature tag and kind of lookup
(mark-to-base, mark-to-ligature, mark-to-mark), the glyphs its lookups attach marks to, one
line each, sorted.

usage: mark_features.py font.ttf
"""
import sys

from fontTools.ttLib import TTFont

COVERAGE = {4: ("base", "BaseCoverage"), 5: ("ligature", "LigatureCoverage"), 6: ("mark", "Mark2Coverage")}


def main(path):
    table = TTFont(path)["GPOS"].table
    taken = {}
    for record in table.FeatureList.FeatureRecord:
        for index in record.Feature.LookupListIndex:
            for subtable in table.LookupList.Lookup[index].SubTable:
                if subtable.LookupType == 9:
                    subtable = subtable.ExtSubTable
                if subtable.LookupType not in COVERAGE:
                    continue
                kind, coverage = COVERAGE[subtable.LookupType]
                taken.setdefault((record.FeatureTag, kind), set()).update(getattr(subtable, coverage).glyphs)
    for (tag, kind), glyphs in sorted(taken.items()):
        print(tag, kind, " ".join(sorted(glyphs)))


if __name__ == "__main__":
    main(sys.argv[1])
