# Both binaries of a comparison name their glyphs by production names: a glyph of ours whose
# name the peer lacks is the peer's glyph of the same character (the two names derived apart),
# which the comparison scripts beside this one show it as.
def renamed_glyphs(ours, peer):
    """Our glyph → the peer's, for our glyphs the peer does not name."""
    ours_names, peer_names = set(ours.getGlyphOrder()), set(peer.getGlyphOrder())
    peer_cmap = peer.getBestCmap() or {}
    out = {}
    for cp, g in (ours.getBestCmap() or {}).items():
        other = peer_cmap.get(cp)
        if g not in peer_names and other in peer_names - ours_names and other not in out.values():
            out[g] = other
    return out
