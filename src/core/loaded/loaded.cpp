#include "core/loaded/loaded.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/scan.h"
#include "core/threads/threads.h"

namespace quillery::loaded {

namespace {

bool layer_has_aligned(const model::Layer& layer) {
    return std::any_of(layer.components.begin(), layer.components.end(), [](const auto& c) { return c.aligned; });
}

}  // namespace

std::vector<std::pair<std::size_t, std::string>> aligned_would_move(const model::Font& font, unsigned workers) {
    std::vector<std::size_t> aligned;
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi)
        if (std::any_of(font.glyphs[gi].layers.begin(), font.glyphs[gi].layers.end(),
                        [](const auto& kv) { return layer_has_aligned(kv.second); }))
            aligned.push_back(gi);
    std::vector<std::vector<std::string>> moved(aligned.size());  // layer keys, by glyph
    threads::parallel_for(aligned.size(), [&](std::size_t i) {
        for (const auto& [key, layer] : font.glyphs[aligned[i]].layers) {
            if (layer_has_aligned(layer) && align::would_move(font, layer, key)) moved[i].push_back(key);
        }
    }, {.workers = workers, .per_thread = 64});
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t i = 0; i < aligned.size(); ++i)
        for (std::string& key : moved[i]) out.emplace_back(aligned[i], std::move(key));
    return out;
}

void note_kerning_groups(model::Font& font) {
    model::ImportNotes& notes = font.load_notes;
    auto is_group = [](std::string_view side) {
        return side.starts_with(model::KERN1_PREFIX) || side.starts_with(model::KERN2_PREFIX);
    };
    for (const model::Master& m : font.masters)
        for (const auto& [first, row] : m.kerning) {
            const bool first_missing = is_group(first) && !font.groups.contains(first);
            for (const auto& [second, value] : row) {
                if (!first_missing && !(is_group(second) && !font.groups.contains(second))) continue;
                if (notes.undefined_group_pairs++ == 0) notes.undefined_group_example = first + " / " + second;
            }
        }
    for (const std::string_view prefix : {model::KERN1_PREFIX, model::KERN2_PREFIX}) {
        std::unordered_map<std::string_view, std::string_view> group_of;  // member → its first group
        std::unordered_set<std::string_view> counted;
        for (const auto& [name, members] : font.groups) {
            if (!std::string_view(name).starts_with(prefix)) continue;
            for (const std::string& member : members) {
                auto [it, fresh] = group_of.emplace(member, name);
                if (fresh || it->second == name || !counted.insert(member).second) continue;
                if (notes.doubled_group_glyphs++ == 0)
                    notes.doubled_group_example = fmt::format("{} ({}, {})", member, it->second, name);
            }
        }
    }
}

void finish(model::Font& font, unsigned workers, bool aligned_checked) {
    finish(font, workers, Known{.aligned_checked = aligned_checked});
}

void finish(model::Font& font, unsigned workers, Known known) {
    bool changed = false;  // by the steps before placing
    if (font.masters.empty()) {
        font.masters.push_back(model::Master{});
        changed = true;
    }
    // Indexing also gives the layers of scanned glyphs their transform, which the repair
    // before it may have taken off: with scans, it is done again after the repair.
    const bool reindex = !known.indexed || !font.scans.empty();
    std::size_t repaired = 0;  // counts every change the repair makes
    std::vector<std::string> broken;
    if (known.acyclic) {
        // The repair leaves components as they are: none is on a cycle after it either.
        repaired = font.sanitize(&font.load_notes.repairs);
        if (reindex) font.reindex();
    } else if (workers != 1 && font.scans.empty()) {
        // The repair changes numbers and drops contours, anchors, guides and notes, never a
        // glyph's name, code points or components: the cycles are looked for beside it, and
        // broken after it as before when there is one.
        bool cycle = false;
        threads::beside([&] { repaired = font.sanitize(&font.load_notes.repairs); },
                        [&] {
                            if (reindex) font.reindex();
                            cycle = font.component_cycle().has_value();
                        });
        if (cycle) broken = font.break_component_cycles();
    } else {
        repaired = font.sanitize(&font.load_notes.repairs);
        if (reindex) font.reindex();
        broken = font.break_component_cycles();
    }
    font.load_notes.repaired += repaired;
    changed = changed || repaired != 0 || !broken.empty();
    font.load_notes.broken_cycles.insert(font.load_notes.broken_cycles.end(), std::make_move_iterator(broken.begin()),
                                         std::make_move_iterator(broken.end()));
    // When no aligned component would move, placing them changes nothing: its first pass sees
    // the same font throughout and finds nothing to do. A reader that has taken the flag off
    // where one would move knows it of the font it gave, and so of the font as it still is.
    if (known.aligned_checked && !changed) return;
    if (workers == 1 || !aligned_would_move(font, workers).empty()) align::resolve_all(font);
}

}  // namespace quillery::loaded
