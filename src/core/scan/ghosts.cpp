// The drawings read from a scan, put into a font as its ghosts.
#include <algorithm>

#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/scan.h"
#include "core/scan/scan.h"

namespace quillery::scan {

void retain_other_ghosts(std::vector<ScanGlyph>& ghosts, std::string_view name) {
    std::erase_if(ghosts, [&](const ScanGlyph& g) { return g.name == name; });
}

std::size_t install(model::Font& font, std::vector<ScanGlyph> ghosts) {
    const std::size_t given = ghosts.size();
    for (ScanGlyph& ghost : ghosts) {
        // The font's own lookup answers from its glyph list when its index is behind, so a
        // second ghost of a name created earlier in this batch finds that glyph.
        std::optional<std::size_t> at = font.glyph_index(ghost.name);
        if (!at) at = font.add_glyph(model::Glyph::make(ghost.name, glyphdata::char_for_name(ghost.name)));
        retain_other_ghosts(font.scans, ghost.name);
        for (auto& [master, layer] : font.glyphs[*at].layers) layer.scan_xform.reset();
        font.scans.push_back(std::move(ghost));
    }
    font.reindex();
    return given;
}

}  // namespace quillery::scan
