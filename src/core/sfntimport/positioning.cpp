// The layout stage of the import: a survey of the GPOS lookups the features use, kerning from
// the kern feature's pair lookups (or the legacy kern table), anchors from mark attachment, notes
// on the rest, and finally the substitutions.
#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using cff::make_tag;
using Position = std::vector<std::pair<double, double>>;  // per master

// Reads GPOS positioning data, or the legacy kern table as a fallback, into per-master kerning and
// named anchors. plan_positioning has to run first: its plan carries the lookup list, the
// variation store and the sorted lookup indices that import_kerning and import_anchors work from.
// For anchors, each mark subtable is decoded into positions per class, mark_classes merges these
// into classes shared by the whole import and gives them names, and place_anchors writes the
// resulting placements to the layers. A position holds one coordinate pair per master, in the
// order of the master list, and that order must hold through all these steps.
struct AnchorClass {
    std::string name;
    std::map<std::uint16_t, Position> marks;
    std::map<std::uint16_t, Position> bases;
};

struct Placement {
    std::string name;
    std::uint16_t glyph;
    Position position;
};

// Equality with a tolerance of 0.01 on each coordinate: 100 and 100.005 match, 100 and 100.02 do
// not. Positions with different numbers of masters never match.
bool same_position(const Position& a, const Position& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].first - b[i].first) >= 0.01 || std::abs(a[i].second - b[i].second) >= 0.01) return false;
    return true;
}

// A complete anchor table, or nothing.
std::optional<Span> anchor_table(Span base, std::size_t offset) {
    const auto t = at_offset(base, offset, 2);
    if (!t) return std::nullopt;
    const std::uint16_t format = u16(*t, 0);
    // The size required depends on the format, since anchor_positions reads without checking
    // again: x and y end at byte 6, and format 3 has two more offsets at 6 and 8, hence 10. An
    // unknown format gives 0 and is refused.
    const std::size_t need = format == 1 ? 6 : format == 2 ? 8 : format == 3 ? 10 : 0;
    if (need == 0 || t->size() < need) return std::nullopt;
    return t;
}

// Resolves one anchor for each master, default coordinates plus the variation delta. The anchor
// must have passed anchor_table, and the output keeps the order of masters because place_anchors
// indexes it by master.
Position anchor_positions(Span anchor, const VarStore* store, const std::vector<ImportMaster>& masters) {
    const double x = i16(anchor, 2), y = i16(anchor, 4);
    auto variation = [&](std::size_t at) -> std::optional<std::pair<std::uint16_t, std::uint16_t>> {
        // The format test must come before the offset is read: this lambda is called with 6 and 8
        // for every anchor, and a format 1 anchor may end at byte 6.
        if (u16(anchor, 0) != 3 || !store) return std::nullopt;
        const auto device = at_offset(anchor, u16(anchor, at), 6);
        // In OpenType, 0x8000 marks a variation index, whose first two words are the outer and
        // inner indices into the store. Other device formats hold adjustments for pixel sizes and
        // leave the coordinate as it is.
        if (!device || u16(*device, 4) != 0x8000) return std::nullopt;
        return std::pair(u16(*device, 0), u16(*device, 2));
    };
    const auto vx = variation(6), vy = variation(8);
    Position out;
    for (const auto& m : masters) {
        // A master whose coordinates are all zero sits at the default, so it takes the stored
        // values with no delta. Elsewhere the sum is rounded: x = 100 with a delta of 12.4 gives
        // 112.
        const bool moved = std::any_of(m.coords.begin(), m.coords.end(), [](std::int16_t c) { return c != 0; });
        double px = x, py = y;
        if (moved && vx) px = round_half_away(x + store->delta(vx->first, vx->second, m.coords));
        if (moved && vy) py = round_half_away(y + store->delta(vy->first, vy->second, m.coords));
        out.emplace_back(px, py);
    }
    return out;
}

// Folds the classes of one subtable into those gathered so far, so that a class repeated in
// several subtables keeps one anchor name. An existing class is reused when its marks are the same
// and no shared base disagrees; otherwise a new one is named after the average height of its
// bases.
void mark_classes(std::vector<AnchorClass>& classes, std::size_t default_index, double reference,
                  const std::vector<std::vector<std::pair<std::uint16_t, Position>>>& bases,
                  const std::vector<std::vector<std::pair<std::uint16_t, Position>>>& marks, std::vector<Placement>& placements) {
    for (std::size_t c = 0; c < bases.size() && c < marks.size(); ++c) {
        const auto& b = bases[c];
        const auto& m = marks[c];
        if (b.empty() && m.empty()) continue;
        std::map<std::uint16_t, Position> mark_table;
        // try_emplace keeps the first position of a mark that is listed twice.
        for (const auto& [g, p] : m) mark_table.try_emplace(g, p);
        AnchorClass* target = nullptr;
        for (auto& existing : classes) {
            if (existing.marks.size() != mark_table.size()) continue;
            bool same = true;
            // Both maps are sorted by glyph and have equal sizes, checked just above, so walking
            // them in step compares like with like and j cannot run past its end.
            for (auto i = existing.marks.begin(), j = mark_table.begin(); same && i != existing.marks.end(); ++i, ++j)
                same = i->first == j->first && same_position(i->second, j->second);
            // Only a base held at another position prevents the merge. A base the class does not
            // know yet is no conflict and is added below, which lets a class split over subtables
            // grow.
            for (std::size_t k = 0; same && k < b.size(); ++k)
                if (const auto held = existing.bases.find(b[k].first); held != existing.bases.end())
                    same = same_position(held->second, b[k].second);
            if (same) {
                target = &existing;
                break;
            }
        }
        if (target) {
            for (const auto& [g, p] : b) target->bases[g] = p;
        } else {
            double sum = 0;
            // Heights are taken from the default master alone; a position without an entry for it
            // counts as 0.
            for (const auto& [g, p] : b) sum += default_index < p.size() ? p[default_index].second : 0;
            const double average = b.empty() ? 0 : sum / static_cast<double>(b.size());
            // With a reference of 500 the threshold is 200: bases averaging 480 give "top", bases
            // averaging 0 give "bottom". A class with marks but no bases averages 0 as well.
            const std::string word = average > 0.4 * reference ? "top" : "bottom";
            std::string name = word;
            // Names must be unique because place_anchors tells anchors apart by name. Classes that
            // share a word become top, top2, top3.
            for (int k = 2; std::any_of(classes.begin(), classes.end(), [&](const AnchorClass& x) { return x.name == name; }); ++k)
                name = word + std::to_string(k);
            AnchorClass fresh{name, mark_table, {}};
            for (const auto& [g, p] : b) fresh.bases[g] = p;
            classes.push_back(std::move(fresh));
            // Taken after push_back, which may move the vector's elements. The pointer is used
            // only within this iteration, before the next insertion.
            target = &classes.back();
        }
        const std::string name = target->name;
        for (const auto& [g, p] : b) placements.push_back({name, g, p});
        // The mark side carries the same name with a leading underscore, so "top" on a base pairs
        // with "_top" on a mark. Using mark_table instead of m leaves out repeated marks.
        for (const auto& [g, p] : mark_table) placements.push_back({"_" + name, g, p});
    }
}

// Anchors from one mark-to-base or mark-to-mark subtable.
void read_mark_subtable(Span t, const VarStore* store, const std::vector<ImportMaster>& masters, std::size_t default_index,
                        double reference, std::vector<AnchorClass>& classes, std::vector<Placement>& placements,
                        std::size_t& budget) {
    if (t.size() < 12) return;
    const auto mark_cov_t = at_offset(t, u16(t, 2), 4), base_cov_t = at_offset(t, u16(t, 4), 4);
    const auto mark_cov = mark_cov_t ? read_coverage(*mark_cov_t) : std::nullopt;
    const auto base_cov = base_cov_t ? read_coverage(*base_cov_t) : std::nullopt;
    const std::size_t class_count = u16(t, 6);
    const auto mark_array = at_offset(t, u16(t, 8), 2), base_array = at_offset(t, u16(t, 10), 2);
    // Both coverages and both arrays are needed to tie glyphs to anchors, so a subtable lacking
    // one of them adds nothing.
    if (!mark_cov || !base_cov || !mark_array || !base_array) return;
    std::vector<std::vector<std::pair<std::uint16_t, Position>>> bases(class_count), marks(class_count);
    if (class_count != 0) {
        const std::size_t count = u16(*base_array, 0);
        // The whole matrix is checked once, before any cell is read: one row per base, one 16-bit
        // offset per class.
        if (fits(*base_array, 2, 2 * class_count * count)) {
            for (const auto& [g, i] : *base_cov) {
                if (i >= count) continue;
                for (std::size_t c = 0; c < class_count; ++c) {
                    // Offsets are stored row by row after the 2-byte count and are relative to the
                    // base array. With 3 classes, base index 2 and class 1 are read at 2 + 2 * (2
                    // * 3 + 1) = 16.
                    const auto anchor = anchor_table(*base_array, u16(*base_array, 2 + 2 * (i * class_count + c)));
                    if (!anchor) continue;
                    // The budget is shared by all mark subtables of the import. Running out here
                    // leaves before mark_classes is called, so a half-read subtable adds neither
                    // classes nor placements.
                    if (budget == 0) return;
                    --budget;
                    bases[c].emplace_back(g, anchor_positions(*anchor, store, masters));
                }
            }
        }
    }
    const std::size_t mark_count = u16(*mark_array, 0);
    if (fits(*mark_array, 2, 4 * mark_count)) {
        for (const auto& [g, i] : *mark_cov) {
            if (i >= mark_count) continue;
            const std::uint16_t cls = u16(*mark_array, 2 + 4 * i);
            // Mark records are 4 bytes, the class and then an anchor offset relative to the mark
            // array. For index 3 the class is at 14 and the offset at 16.
            const auto anchor = anchor_table(*mark_array, u16(*mark_array, 4 + 4 * i));
            // The class comes from the font data, so it must be checked before it indexes marks.
            if (!anchor || cls >= class_count) continue;
            if (budget == 0) return;
            --budget;
            marks[cls].emplace_back(g, anchor_positions(*anchor, store, masters));
        }
    }
    mark_classes(classes, default_index, reference, bases, marks, placements);
}

// Kerning from the legacy kern table, in either of its layouts.
void read_kern_table(const sfnt::FontRef& file, model::Font& font, const std::vector<std::string>& names,
                     const std::vector<ImportMaster>& masters, ImportReport& report) {
    const auto kern = file.table(make_tag("kern"));
    if (!kern || kern->size() < 2) return;
    const Span t = *kern;
    // The first word tells the layouts apart: 0 is the version of the one with 16-bit counts and
    // lengths, while Apple's starts with a 32-bit version 1.0 and has a 32-bit count.
    const bool apple = u16(t, 0) != 0;
    if (apple ? t.size() < 8 : t.size() < 4) return;
    std::size_t tables = apple ? u32(t, 4) : u16(t, 2);
    std::size_t at = apple ? 8 : 4;
    std::size_t not_read = 0, pairs = 0;
    for (; tables > 0 && at < t.size(); --tables) {
        const std::size_t remaining = t.size() - at;
        std::size_t length = apple ? u32(t, at) : u16(t, at + 2);
        // The last subtable takes all the remaining bytes whatever length it states. A 16-bit
        // length cannot describe more than 10920 pairs, since 14 + 6 * 10921 exceeds 65535, yet
        // fonts with larger tables exist.
        if (!apple && tables == 1) length = remaining;
        // Without a usable length the next subtable cannot be found, so reading stops; pairs
        // already set stay.
        if (length == 0 || length > remaining) break;
        const Span sub = t.subspan(at, length);
        // Advanced before the checks below, so that each continue moves on to the next subtable.
        at += length;
        std::uint8_t format;
        if (apple) {
            if (sub.size() < 8) continue;
            // These three bits flag vertical, cross-stream and variation kerning; such subtables
            // are counted for the note and not read.
            if (sub[4] & 0xE0) {
                ++not_read;
                continue;
            }
            format = sub[5];
        } else {
            if (sub.size() < 6) continue;
            // Bit 0 set means horizontal and bit 2 means cross-stream: only horizontal kerning
            // along the line is read.
            if (!(sub[5] & 0x01) || (sub[5] & 0x04)) {
                ++not_read;
                continue;
            }
            format = sub[4];
        }
        if (format != 0) {
            ++not_read;
            continue;
        }
        const std::size_t header = apple ? 8 : 6;
        const std::size_t count = u16(sub, header);
        for (std::size_t i = 0; i < count; ++i) {
            // The 8 bytes after the header are the pair count and three search fields. With the
            // 6-byte header, pair 2 is at 6 + 8 + 12 = 26.
            const std::size_t rec = header + 8 + 6 * i;
            // Later records lie further on, so the first one that does not fit ends the subtable,
            // even if the count promises more.
            if (!fits(sub, rec, 6)) break;
            const std::uint16_t left = u16(sub, rec), right = u16(sub, rec + 2);
            const std::int16_t value = i16(sub, rec + 4);
            if (left >= names.size() || right >= names.size() || value == 0) continue;
            // This table has one value per pair, so each master receives the same one. The pair is
            // counted once, not once per master.
            for (const auto& m : masters) font.set_kern(m.id, names[left], names[right], value);
            ++pairs;
        }
    }
    report.kern_pairs += pairs;
    if (not_read > 0)
        report.push_note(ImportNote::Kind::kern_subtables, {std::to_string(not_read)});
}

}  // namespace

namespace detail {

namespace {

// The anchors read from the mark lookups, placed on the masters' layers; a layer keeps an anchor
// of the same name that it has already. Answers how many the default master received.
std::uint64_t place_anchors(model::Font& font, const std::vector<ImportMaster>& masters, std::size_t default_index,
                            const std::vector<Placement>& placements) {
    std::uint64_t placed = 0;
    for (const Placement& p : placements) {
        if (p.glyph >= font.glyphs.size()) continue;
        auto& layers = font.glyphs[p.glyph].layers;
        for (std::size_t m = 0; m < masters.size() && m < p.position.size(); ++m) {
            const auto layer = layers.find(masters[m].id);
            if (layer == layers.end()) continue;
            auto& anchors = layer->second.anchors;
            // The test also sees anchors added by earlier placements, so when several placements
            // give a glyph the same name, the first one wins.
            if (std::any_of(anchors.begin(), anchors.end(), [&](const model::Anchor& a) { return a.name == p.name; }))
                continue;
            anchors.push_back({p.name, p.position[m].first, p.position[m].second});
            if (m == default_index) ++placed;
        }
    }
    return placed;
}

}  // namespace

// Surveys the GPOS table without touching the font. If GPOS is missing or unusable the plan comes
// back early, with gpos_usable false and at most the variation store filled in.
PositioningPlan plan_positioning(const sfnt::Reader& reader) {
    const sfnt::FontRef& file = reader.directory();
    PositioningPlan plan;
    if (const auto gdef = file.table(make_tag("GDEF"));
        gdef && gdef->size() >= 18 && u16(*gdef, 0) == 1 && u16(*gdef, 2) >= 3)
        if (const auto s = at_offset(*gdef, u32(*gdef, 14), 8)) plan.store.emplace(*s);

    const auto gpos = file.table(make_tag("GPOS"));
    std::optional<Span> features;
    if (gpos && gpos->size() >= 10) {
        features = at_offset(*gpos, u16(*gpos, 6), 2);
        plan.lookup_list = at_offset(*gpos, u16(*gpos, 8), 2);
        plan.gpos_usable = features && plan.lookup_list;
    }
    if (!plan.gpos_usable) return plan;
    const FeatureMap map = feature_lookup_map(at_offset(*gpos, u16(*gpos, 4), 2), *features);
    std::map<std::uint16_t, std::vector<std::string>> lookup_features;
    for (const auto& [tag, by_system] : map)
        for (const auto& [system, lookups] : by_system) {
            plan.systems.insert(system);
            for (auto l : lookups) {
                // A tag is pushed once per writing system that uses the lookup, so it can repeat
                // here; the set in plan.kinds removes the duplicates.
                lookup_features[l].push_back(tag);
                if (tag == "kern") plan.kern_lookups.push_back(l);
            }
        }
    auto& kern_lookups = plan.kern_lookups;
    // The same kern lookup usually serves several systems. Removing duplicates keeps it from being
    // listed twice, and the binary search below needs the sorted order.
    std::sort(kern_lookups.begin(), kern_lookups.end());
    kern_lookups.erase(std::unique(kern_lookups.begin(), kern_lookups.end()), kern_lookups.end());
    for (const auto& [index, tags] : lookup_features) {
        const auto lookup = read_lookup(*plan.lookup_list, index, 9);
        if (!lookup) continue;
        const bool is_kern = std::binary_search(kern_lookups.begin(), kern_lookups.end(), index);
        std::string kind;
        switch (lookup->type) {
        case 1: kind = "SinglePos"; break;
        // Pair lookups used by kern get no kind and so no note, since import_kerning takes them
        // up. A pair lookup reached only through other features is reported.
        case 2: kind = is_kern ? "" : "PairPos hors kern"; break;
        case 3: kind = "CursivePos"; break;
        case 4:
        // Mark-to-base and mark-to-mark share one list, as their subtables have the same layout.
        // The map is walked by index, so the list is ascending and without duplicates.
        case 6: plan.mark_lookups.push_back(index); break;
        case 5: kind = "MarkToLigature"; break;
        case 7:
        case 8: kind = "contextuel"; break;
        default: break;
        }
        if (kind.empty()) continue;
        auto& entry = plan.kinds[kind];
        ++entry.first;
        entry.second.insert(tags.begin(), tags.end());
    }
    return plan;
}

// GPOS pairs come first; the legacy kern table is read only when GPOS is unusable or its kern
// lookups gave no pair data. Each source writes to its own report, so the caller can tell them
// apart.
void import_kerning(const sfnt::Reader& reader, const PositioningPlan& plan, model::Font& font,
                    const std::vector<std::string>& names, const std::vector<ImportMaster>& masters,
                    ImportReport& pair_report, ImportReport& table_report) {
    const VarStore* vs = plan.store ? &*plan.store : nullptr;
    bool pair_data = false;
    if (plan.gpos_usable)
        pair_data = import_pair_kerning(*plan.lookup_list, plan.kern_lookups, font, names, masters, vs, pair_report);
    if (!plan.gpos_usable || !pair_data) read_kern_table(reader.directory(), font, names, masters, table_report);
}

void import_anchors(const PositioningPlan& plan, model::Font& font, const std::vector<ImportMaster>& masters,
                    std::size_t default_index, ImportReport& report) {
    if (!plan.gpos_usable) return;
    const VarStore* vs = plan.store ? &*plan.store : nullptr;
    // The x-height that mark_classes measures "top" and "bottom" against; 500 stands in when the
    // default index has no master.
    const double reference = default_index < font.masters.size() ? font.masters[default_index].x_height : 500;
    // Declared outside the loop so that classes are matched and named across all mark lookups, not
    // within each one.
    std::vector<AnchorClass> classes;
    std::vector<Placement> placements;
    std::size_t budget = max_layout_entries;
    for (std::uint16_t index : plan.mark_lookups) {
        const auto lookup = read_lookup(*plan.lookup_list, index, 9);
        if (!lookup) continue;
        for (const Span sub : lookup->subtables)
            read_mark_subtable(sub, vs, masters, default_index, reference, classes, placements, budget);
    }
    // Placing waits until all lookups are read; placements keep lookup order, which decides
    // between anchors of the same name.
    report.anchors = place_anchors(font, masters, default_index, placements);
    if (budget == 0)
        report.push_note(ImportNote::Kind::anchors_cut, {std::to_string(max_layout_entries)});

    for (const auto& [kind, entry] : plan.kinds) {
        std::string tags;
        for (const auto& t : entry.second) tags += (tags.empty() ? "" : ", ") + t;
        // The order of the values is fixed by the gpos_lookups text: kind, number of lookups, then
        // the feature tags, which the set has sorted.
        report.push_note(ImportNote::Kind::gpos_lookups, {kind, std::to_string(entry.first), tags});
    }
}

}  // namespace detail

}  // namespace quillery::sfntimport
