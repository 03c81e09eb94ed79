// The edit line shaped with the preview's compiled font: letters of Arabic, the Indic scripts,
// Khmer and every script the shaper sets by its own rules, typed or opened one by one, are
// rewritten into the joined forms, conjuncts, reordered vowel signs and ligatures the font
// makes of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/ui/editview/editview.h"
#include "core/sfnt/sfnt.h"

namespace quillery::ui::editview {

// Entries [first, end) of the line that hold the glyphs of one shaped cluster, as
// `EditView::glyph_clusters` records them.
struct ClusterSpan {
    std::size_t first = 0, end = 0;
    const ShapedCluster* cluster = nullptr;
};

// The recorded clusters found in the line, left to right, the longest at each entry.
std::vector<ClusterSpan> cluster_spans(const EditView& view);

// The entries [first, end) of the letter that holds `entry`: those of its shaped cluster, or
// the entry alone. The Text tool steps over and deletes a letter set as several glyphs whole.
std::pair<std::size_t, std::size_t> letter_entries(const EditView& view, std::size_t entry);

// The characters each entry of the line stands for: those a ligature was recorded with,
// else the glyph's character, else none. A cluster's characters go to its first entry, its
// other entries stand for none.
std::vector<std::u32string> line_texts(const EditView& view, const model::Font& font);

// Rewrites the runs of the line whose script the shaper sets by its own rules (every script
// but Latin, Greek, Cyrillic, Armenian and Georgian, whose letters stay as typed), each in its
// script's direction, into the glyphs the compiled font shapes them into (one glyph for several
// entries replaces them all; the several glyphs of a letter with its dots or marks, of a
// syllable with its reordered vowel sign, its reph or its below-base forms replace its entries
// in the order the font sets them), keeping the caret and the current entry on the same
// letters, and records what each new name or cluster stands for. Without a compiled font the
// runs wait: `awaiting_shaping` stays raised until the canvas finds one.
void shape_edit_text(EditView& view, const model::Font& font, const sfnt::Compiled* compiled);

}  // namespace quillery::ui::editview
