// The edit line shaped with the preview's compiled font: the runs of the scripts that the
// shaper sets by their own rules (Arabic, the Indic scripts, Khmer, Thai...) are rewritten into
// the glyphs the font makes of them, a letter that the font sets as several glyphs (its
// dotless form and its dots, a consonant and its reordered vowel sign, a reph, a below-base
// form) into all of them, in the order the font sets them.
#include <algorithm>
#include <map>
#include <optional>

#include "app/ui/editview/editview.h"
#include "app/ui/editview/shaping.h"
#include "core/bidi/bidi.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfnt/sfnt.h"

namespace quillery::ui::editview {

namespace {

// The alphabets whose letters the line shows one by one as they are typed: their shaping
// only makes optional ligatures ("f_i"), which would take the typed letters out of the line.
bool typed_one_by_one(bidi::Script script) {
    constexpr bidi::Script scripts[] = {bidi::script_code("Latn"), bidi::script_code("Grek"), bidi::script_code("Cyrl"),
                                        bidi::script_code("Armn"), bidi::script_code("Geor")};
    return std::find(std::begin(scripts), std::end(scripts), script) != std::end(scripts);
}

// What one shaped cluster replaces: entries [first, end) by the glyphs `names`.
struct Replacement {
    std::vector<std::string> names;
    std::size_t first = 0, end = 0;
    std::u32string chars;
    std::vector<Vec2d> offsets;  // from the first glyph's origin, one per name
    std::vector<char> attached;  // one per name: set no advance by the font
    std::vector<double> advances;  // one per name: as the font sets it
};

// One entry of a run in the text it is shaped as: the byte offset where its characters start;
// the other entries of a recorded cluster go with its first and start nothing of their own.
struct RunEntry {
    std::size_t entry = 0;
    std::size_t offset = 0;
};

// The glyphs of one cluster of a shaped line, in the order of the text, with their origins in
// the line (font units from the line's left end).
struct ClusterGlyphs {
    std::vector<std::uint32_t> glyphs;
    std::vector<Vec2d> origins;
    std::vector<char> attached;  // the glyph has no advance of its own in the shaped line
    std::vector<double> advances;
};

// The shaped line's glyphs grouped by cluster, in increasing cluster order. The shaper gives
// them in visual order: a cluster set right to left (its neighbours' clusters say so, or it
// is alone in the right-to-left line) lists its glyphs the other way round.
std::map<std::uint32_t, ClusterGlyphs> clusters_of(const sfnt::ShapedLine& shaped) {
    std::map<std::uint32_t, ClusterGlyphs> out;
    const std::vector<sfnt::ShapedGlyph>& g = shaped.glyphs;
    double pen = 0.0;
    for (std::size_t i = 0; i < g.size();) {
        std::size_t j = i;
        ClusterGlyphs group;
        for (; j < g.size() && g[j].cluster == g[i].cluster; ++j) {
            group.glyphs.push_back(g[j].glyph);
            group.origins.push_back({pen + g[j].x_offset, g[j].y_offset});
            group.attached.push_back(g[j].x_advance == 0.0 ? 1 : 0);
            group.advances.push_back(g[j].x_advance);
            pen += g[j].x_advance;
        }
        const bool rtl = (j < g.size() && g[j].cluster < g[i].cluster) || (i > 0 && g[i - 1].cluster > g[i].cluster) ||
                         (i == 0 && j == g.size() && shaped.rtl);
        if (rtl) {
            std::reverse(group.glyphs.begin(), group.glyphs.end());
            std::reverse(group.origins.begin(), group.origins.end());
            std::reverse(group.attached.begin(), group.attached.end());
            std::reverse(group.advances.begin(), group.advances.end());
        }
        ClusterGlyphs& into = out[g[i].cluster];
        into.glyphs.insert(into.glyphs.end(), group.glyphs.begin(), group.glyphs.end());
        into.origins.insert(into.origins.end(), group.origins.begin(), group.origins.end());
        into.attached.insert(into.attached.end(), group.attached.begin(), group.attached.end());
        into.advances.insert(into.advances.end(), group.advances.begin(), group.advances.end());
        i = j;
    }
    return out;
}

// One run of the line to shape: entries [first, end), set in one direction.
struct LineRun {
    std::size_t first = 0, end = 0;
    bidi::Script script = bidi::script_other;
    bool rtl = false;
};

// The replacements one run of the line asks for, shaped with the compiled font.
void shape_run(const model::Font& font, const sfnt::Compiled& compiled, const std::vector<std::u32string>& texts,
               const std::vector<char>& follows, const LineRun& run, std::vector<Replacement>& replacements) {
    const std::size_t first = run.first, end = run.end;
    std::string text;
    std::vector<RunEntry> starts;
    for (std::size_t e = first; e < end; ++e) {
        if (!follows[e]) starts.push_back({e, text.size()});
        for (char32_t c : texts[e]) files::append_utf8(text, c);
    }
    // A mark typed on its own stays alone: the line shows no dotted circle the user did not type.
    const sfnt::ShapedLine shaped =
        compiled.shape_line(text, {}, {}, std::nullopt, run.rtl ? bidi::Dir::Rtl : bidi::Dir::Ltr, false);
    // The text's end closes the last cluster.
    auto entry_at = [&](std::size_t offset) -> std::optional<std::size_t> {
        if (offset == text.size()) return end;
        const auto it = std::ranges::find(starts, offset, &RunEntry::offset);
        if (it == starts.end()) return std::nullopt;
        return it->entry;
    };
    const std::map<std::uint32_t, ClusterGlyphs> clusters = clusters_of(shaped);
    for (auto it = clusters.begin(); it != clusters.end(); ++it) {
        const auto next = std::next(it);
        const auto a = entry_at(it->first);
        const auto b = entry_at(next == clusters.end() ? text.size() : next->first);
        if (!a || !b || *a >= *b || it->second.glyphs.empty()) continue;
        // The glyphs are found in the font by their ids, through the build's own glyph order:
        // the binary names its glyphs by their production names.
        Replacement r;
        r.first = *a;
        r.end = *b;
        bool known = true;
        for (std::size_t k = 0; k < it->second.glyphs.size() && known; ++k) {
            const std::string& name = compiled.own_name(it->second.glyphs[k]);
            known = !name.empty() && font.glyph_index(name).has_value();
            r.names.push_back(name);
            const Vec2d o = it->second.origins[k], o0 = it->second.origins.front();
            r.offsets.push_back({o.x - o0.x, o.y - o0.y});
            r.attached.push_back(it->second.attached[k]);
            r.advances.push_back(it->second.advances[k]);
        }
        if (!known) continue;
        for (std::size_t e = *a; e < *b; ++e) r.chars += texts[e];
        replacements.push_back(std::move(r));
    }
}

// Puts one replacement into the line and records what its names stand for; the caret and the
// current entry stay on the same letters.
void apply(EditView& view, Replacement& r) {
    const auto at = view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.first);
    const auto to = view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.end);
    const bool same = std::equal(at, to, r.names.begin(), r.names.end());
    if (r.names.size() > 1) {
        view.glyph_clusters[r.names] = ShapedCluster{r.chars, r.offsets, r.attached, r.advances};
    } else if (!same && r.chars.size() == 1) {
        view.glyph_chars[r.names.front()] = r.chars.front();
    } else if (!same) {
        view.glyph_char_lists[r.names.front()] = r.chars;
    }
    if (same) return;
    view.edit_line.erase(at, to);
    view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(r.first), r.names.begin(), r.names.end());
    const std::size_t removed = r.end - r.first, added = r.names.size();
    if (view.cursor > r.first && view.cursor < r.end) {
        view.cursor = r.first + added;
    } else if (view.cursor >= r.end) {
        view.cursor = view.cursor - removed + added;
    }
    if (view.current >= r.first && view.current < r.end) {
        view.current = r.first;
    } else if (view.current >= r.end) {
        view.current = view.current - removed + added;
    }
}

}  // namespace

std::vector<ClusterSpan> cluster_spans(const EditView& view) {
    std::vector<ClusterSpan> out;
    if (view.glyph_clusters.empty()) return out;
    const std::vector<std::string>& line = view.edit_line;
    for (std::size_t e = 0; e < line.size();) {
        const ShapedCluster* best = nullptr;
        std::size_t length = 0;
        for (auto it = view.glyph_clusters.lower_bound(std::vector<std::string>{line[e]});
             it != view.glyph_clusters.end() && !it->first.empty() && it->first.front() == line[e]; ++it) {
            const std::vector<std::string>& names = it->first;
            if (names.size() <= length || names.size() > line.size() - e) continue;
            if (!std::equal(names.begin(), names.end(), line.begin() + static_cast<std::ptrdiff_t>(e))) continue;
            best = &it->second;
            length = names.size();
        }
        if (best == nullptr) {
            ++e;
            continue;
        }
        out.push_back({e, e + length, best});
        e += length;
    }
    return out;
}

std::pair<std::size_t, std::size_t> letter_entries(const EditView& view, std::size_t entry) {
    for (const ClusterSpan& span : cluster_spans(view))
        if (span.first <= entry && entry < span.end) return {span.first, span.end};
    return {entry, entry + 1};
}

std::vector<std::u32string> line_texts(const EditView& view, const model::Font& font) {
    std::vector<std::u32string> out;
    out.reserve(view.edit_line.size());
    for (const std::string& name : view.edit_line) {
        // What shaping put in the line stands for the letters it was shaped from, before the
        // glyph's own code point: a contextual form may carry its presentation form
        // ("kaf-ar.init" U+FEDB), which joins nothing when the line is shaped again.
        if (auto it = view.glyph_char_lists.find(name); it != view.glyph_char_lists.end()) {
            out.push_back(it->second);
        } else if (auto one = view.glyph_chars.find(name); one != view.glyph_chars.end()) {
            out.emplace_back(1, one->second);
        } else if (auto c = char_for_glyph_name(view, font, name)) {
            out.emplace_back(1, *c);
        } else {
            out.emplace_back();
        }
    }
    for (const ClusterSpan& span : cluster_spans(view)) {
        out[span.first] = span.cluster->chars;
        for (std::size_t e = span.first + 1; e < span.end; ++e) out[e].clear();
    }
    return out;
}

void shape_edit_text(EditView& view, const model::Font& font) { shape_edit_text(view, font, nullptr); }

void shape_edit_text(EditView& view, const model::Font& font, const sfnt::Compiled* compiled) {
    const std::vector<std::u32string> texts = line_texts(view, font);
    // The entries after the first of a recorded cluster belong to the run of that first.
    std::vector<char> follows(texts.size(), 0);
    for (const ClusterSpan& span : cluster_spans(view))
        std::fill(follows.begin() + static_cast<std::ptrdiff_t>(span.first + 1),
                  follows.begin() + static_cast<std::ptrdiff_t>(span.end), 1);
    // A glyph opened by its name that stands for a character only through its base's name (a
    // variant, "iMatra-beng.3", "beh-ar.fina") is left as it is: shaping would put the
    // character's own glyph in its place. The glyphs of characters, typed or opened, and those
    // shaping put in the line are shaped.
    std::vector<char> shaped_here(texts.size(), 0);
    for (std::size_t e = 0; e < texts.size(); ++e) {
        const std::string& name = view.edit_line[e];
        const model::Glyph* g = font.glyph(name);
        shaped_here[e] = view.glyph_char_lists.contains(name) || view.glyph_chars.contains(name) ||
                         (g != nullptr && !g->unicodes.empty());
    }
    for (const ClusterSpan& span : cluster_spans(view)) shaped_here[span.first] = 1;
    // The runs: maximal sequences of entries with characters, each of one script, whose
    // script the shaper sets by its rules; an entry of no script of its own (a space, a digit,
    // a joiner) goes with the entry before it, else with the one after; the entries after the
    // first of a cluster are of its script.
    std::vector<bidi::Script> scripts(texts.size(), bidi::script_other);
    std::vector<char> lettered(texts.size(), 0);
    for (std::size_t e = 0; e < texts.size(); ++e) {
        lettered[e] = !texts[e].empty() || follows[e];
        if (!texts[e].empty()) scripts[e] = bidi::script_of(texts[e].front());
        else if (follows[e]) scripts[e] = scripts[e - 1];
    }
    for (std::size_t e = 1; e < texts.size(); ++e)
        if (scripts[e] == bidi::script_other && lettered[e] && lettered[e - 1]) scripts[e] = scripts[e - 1];
    for (std::size_t e = texts.size(); e-- > 1;)
        if (scripts[e - 1] == bidi::script_other && lettered[e - 1] && lettered[e]) scripts[e - 1] = scripts[e];
    std::vector<LineRun> runs;
    for (std::size_t e = 0; e < texts.size(); ++e) {
        if (follows[e]) {
            if (!runs.empty() && runs.back().end == e) runs.back().end = e + 1;
            continue;
        }
        if (texts[e].empty() || !shaped_here[e] || scripts[e] == bidi::script_other || typed_one_by_one(scripts[e]))
            continue;
        if (!runs.empty() && runs.back().end == e && runs.back().script == scripts[e]) {
            runs.back().end = e + 1;
        } else {
            runs.push_back({e, e + 1, scripts[e], false});
        }
    }
    // A run is set right to left when its first strong character is.
    for (LineRun& run : runs) {
        for (std::size_t e = run.first; e < run.end; ++e) {
            const auto strong = std::ranges::find_if(texts[e], [](char32_t c) {
                const bidi::Class k = bidi::class_of(c);
                return k == bidi::Class::L || k == bidi::Class::R || k == bidi::Class::AL;
            });
            if (strong == texts[e].end()) continue;
            run.rtl = bidi::class_of(*strong) != bidi::Class::L;
            break;
        }
    }
    if (runs.empty() || compiled == nullptr) {
        view.awaiting_shaping = !runs.empty();
        return;
    }
    view.awaiting_shaping = false;
    std::vector<Replacement> replacements;
    for (const LineRun& run : runs) shape_run(font, *compiled, texts, follows, run, replacements);
    // The last first, so that the entries of the others keep their positions.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& x, const Replacement& y) { return x.first > y.first; });
    for (Replacement& r : replacements) apply(view, r);
}

}  // namespace quillery::ui::editview
