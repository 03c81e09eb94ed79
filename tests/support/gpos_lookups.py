# The subtables of a font's GPOS lookups with their lookup type, extension lookups unwrapped:
# what the comparison scripts beside this one read the mark attachment from.
def gpos_subtables(font):
    if "GPOS" not in font:
        return
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for st in lookup.SubTable:
            kind = lookup.LookupType
            if kind == 9:
                kind, st = st.ExtensionLookupType, st.ExtSubTable
            yield kind, st
