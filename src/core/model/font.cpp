// Glyph lookup by name, character and master, and the structural edits that keep
// every reference to a glyph or a master consistent.
// The box of the table values is defined here.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <iterator>

#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/poster.h"
#include "core/model/scan.h"
#include "core/model/tables.h"

namespace quillery::model {

namespace {
// One shared, never written default that an empty box reads as, so reading a box that holds
// nothing allocates nothing.
const TableValues NO_TABLE_VALUES;
}  // namespace

// The box's special members are defined in this file because destroying or copying the owned
// values needs their complete type.
TableBox::TableBox() noexcept = default;
TableBox::TableBox(TableValues values) : values_(std::make_unique<TableValues>(std::move(values))) {}
// Copies are deep, and an empty box stays empty in the copy.
TableBox::TableBox(const TableBox& other) : values_(other.values_ ? std::make_unique<TableValues>(*other.values_) : nullptr) {}
TableBox::TableBox(TableBox&& other) noexcept = default;
TableBox& TableBox::operator=(const TableBox& other) {
    // The new values are built before the old ones are released, so a copy that throws leaves this
    // box as it was.
    if (this != &other) values_ = other.values_ ? std::make_unique<TableValues>(*other.values_) : nullptr;
    return *this;
}
TableBox& TableBox::operator=(TableBox&& other) noexcept = default;
TableBox& TableBox::operator=(TableValues values) {
    **this = std::move(values);
    return *this;
}
TableBox::~TableBox() = default;

const TableValues& TableBox::operator*() const { return values_ ? *values_ : NO_TABLE_VALUES; }

// Access through a non-const box creates the values on first use, even if the caller only reads.
// The const overload returns the shared default instead and keeps the box empty.
TableValues& TableBox::operator*() {
    if (!values_) values_ = std::make_unique<TableValues>();
    return *values_;
}

// Compares what the boxes read as, so an empty box equals one that holds default values. Both are
// const here, so comparing fills neither.
bool operator==(const TableBox& a, const TableBox& b) { return *a == *b; }

Font::Font() = default;
Font::Font(const Font&) = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(const Font&) = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

std::optional<std::size_t> Font::glyph_index(std::string_view name) const {
    if (!name_index.empty()) {
        auto it = name_index.find(name);
        // The index is only a cache: an entry counts once the glyph there bears the name.
        if (it != name_index.end() && it->second < glyphs.size() && glyphs[it->second].name == name) {
            return it->second;
        }
    }
    // Reached when the index is empty, lacks the name or holds a stale entry, so glyphs may be
    // edited directly before a reindex and are still found. A name no glyph bears costs a full
    // scan.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].name == name) return i;
    }
    return std::nullopt;
}

// The pointer leads into `glyphs`, so adding or removing glyphs can invalidate it.
const Glyph* Font::glyph(std::string_view name) const {
    auto i = glyph_index(name);
    return i ? &glyphs[*i] : nullptr;
}

Glyph* Font::glyph(std::string_view name) {
    auto i = glyph_index(name);
    return i ? &glyphs[*i] : nullptr;
}

std::optional<std::size_t> Font::glyph_for_char(std::uint32_t code_point) const {
    auto encodes = [&](std::size_t i) {
        const auto& u = glyphs[i].unicodes;
        return std::find(u.begin(), u.end(), code_point) != u.end();
    };
    if (!char_index.empty()) {
        auto it = char_index.find(code_point);
        // As with names, an entry counts once the glyph there still encodes the character.
        if (it != char_index.end() && it->second < glyphs.size() && encodes(it->second)) return it->second;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (encodes(i)) return i;
    }
    return std::nullopt;
}

void Font::reindex() {
    NameIndex fresh;
    fresh.reserve(glyphs.size());
    // Of two glyphs that share a name, the later position stays in the index. Characters below do
    // the opposite and keep the first.
    for (std::size_t i = 0; i < glyphs.size(); ++i) fresh.insert_or_assign(glyphs[i].name, i);
    name_index = std::move(fresh);
    std::unordered_map<std::uint32_t, std::size_t> chars;
    chars.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::uint32_t u : glyphs[i].unicodes) chars.emplace(u, i);  // the first glyph keeps it
    char_index = std::move(chars);

    // Runs after both indexes are in place, because `glyph` looks the scan's name up through them.
    // Only a missing transform is filled in; one already set is kept.
    for (const auto& scan : scans) {
        if (!scan.image) continue;
        Glyph* g = glyph(scan.name);
        if (!g) continue;
        for (auto& [key, layer] : g->layers) {
            if (!layer.scan_xform) layer.scan_xform = Affine::identity();
        }
    }
}

std::size_t Font::add_glyph(Glyph g) {
    if (auto existing = glyph_index(g.name)) return *existing;
    // Layers the glyph lacks start with a width of 0.6 em in whole units: 600 for 1000 units per
    // em, 1229 for 2048 (1228.8 rounded).
    const double width = std::round(static_cast<double>(info.upm) * 0.6);
    for (const auto& m : masters) {
        if (!g.layers.contains(m.id)) {
            Layer empty;
            empty.width = width;
            g.layers.emplace(m.id, std::move(empty));
        }
    }
    const std::size_t pos = glyphs.size();
    // Both indexes are updated before the push, since `g` is moved from there. `emplace` leaves a
    // character with the glyph already indexed for it.
    name_index.insert_or_assign(g.name, pos);
    for (std::uint32_t u : g.unicodes) char_index.emplace(u, pos);
    glyphs.push_back(std::move(g));
    return pos;
}

namespace {

// Rekeys one entry and does nothing if `from` is absent. A value already stored under `to` is
// replaced.
template <class Map>
void move_key(Map& map, std::string_view from, const std::string& to) {
    auto it = map.find(from);
    if (it == map.end()) return;
    auto value = std::move(it->second);
    map.erase(it);
    map.insert_or_assign(to, std::move(value));
}

}  // namespace

// Returns false with nothing changed if the new name is empty or already borne by a glyph, which
// includes renaming a glyph to its own name, or if the old name is unknown.
bool Font::rename_glyph(std::string_view old_name, std::string_view new_name) {
    if (new_name.empty() || glyph_index(new_name)) return false;
    auto pos = glyph_index(old_name);
    if (!pos) return false;
    // Owned copies, because the views may point at the very strings the steps below overwrite,
    // such as the glyph's own name.
    const std::string from(old_name);
    const std::string to(new_name);
    glyphs[*pos].name = to;

    for (auto& g : glyphs) {
        for (auto& [key, layer] : g.layers) {
            for (auto& c : layer.components) {
                if (c.base == from) c.base = to;
            }
        }
        for (auto& cl : g.color_layers) {
            if (cl.glyph == from) cl.glyph = to;
        }
    }
    for (auto& [group, members] : groups) {
        for (auto& m : members) {
            if (m == from) m = to;
        }
    }
    for (auto& s : scans) {
        if (s.name == from) s.name = to;
    }
    for (auto& f : fixes) {
        if (f.first == from) f.first = to;
        if (f.second == from) f.second = to;
    }
    // The first side of each pair is rekeyed, then the second side inside every row. Renaming A to
    // B turns the pair (A, A) into (B, A) and then into (B, B). The loop changes only the inner
    // rows, so iterating the outer map stays valid.
    for (auto& m : masters) {
        move_key(m.kerning, from, to);
        for (auto& [first, row] : m.kerning) move_key(row, from, to);
    }
    reindex();
    return true;
}

void Font::remove_glyphs(const std::vector<std::string>& names) {
    // The set holds views into `names`, so the caller's list must not be one the steps below edit,
    // such as the members of a group of this font.
    const std::unordered_set<std::string_view> gone(names.begin(), names.end());
    if (!gone.empty()) {
        auto named = [&](const std::string& n) { return gone.contains(n); };
        std::erase_if(glyphs, [&](const Glyph& g) { return named(g.name); });
        for (auto& g : glyphs) {
            for (auto& [key, layer] : g.layers) {
                std::erase_if(layer.components, [&](const Component& c) { return named(c.base); });
            }
            std::erase_if(g.color_layers, [&](const ColorLayer& c) { return named(c.glyph); });
        }
        for (auto& [group, members] : groups) std::erase_if(members, named);
        // A fix concerns two glyphs and goes as soon as either of them does.
        std::erase_if(fixes, [&](const Fix& f) { return named(f.first) || named(f.second); });
        std::erase_if(scans, [&](const ScanGlyph& s) { return named(s.name); });
    }
    // Removal shifts the positions of the glyphs that follow, so both indexes are rebuilt.
    reindex();
}

namespace {

// Pads to two digits: 3 gives "m03", 12 gives "m12" and 100 gives "m100".
std::string master_id_for(std::size_t n) {
    std::string id = "m";
    if (n < 10) id += '0';
    id += std::to_string(n);
    return id;
}

}  // namespace

std::string Font::add_master(std::string_view name_view, std::string_view source_id) {
    // The views may point into this font's own masters, which the push below can move.
    const std::string name(name_view);
    const std::string source_key(source_id);
    // Starts at the count plus one and steps past identifiers in use: with "m01" and "m03"
    // present, "m03" is tried first and "m04" is taken.
    std::size_t n = masters.size() + 1;
    std::string id = master_id_for(n);
    while (master(id)) id = master_id_for(++n);

    const Master* source = master(source_key);
    // A full copy of the source, kerning and location included, or a default master if the
    // identifier is unknown. It is taken before the push, which can invalidate `source`.
    Master fresh = source ? *source : Master{};
    fresh.id = id;
    fresh.name = name;
    // The place in the source file belongs to the master copied from, so the new one must not
    // claim it.
    fresh.source_id.clear();
    fresh.source_index.reset();
    masters.push_back(std::move(fresh));

    for (auto& g : glyphs) {
        // Every glyph gets a layer for the new master: a copy of its layer for the source, or a
        // default one where it has none.
        auto it = g.layers.find(source_key);
        Layer copy = it != g.layers.end() ? it->second : Layer{};
        g.layers.insert_or_assign(id, std::move(copy));
    }
    return id;
}

void Font::remove_master(std::string_view id) {
    if (masters.size() < 2) return;
    // Duplicate identifiers load: removing "every master with the id" could empty the list.
    const bool another_remains =
        std::any_of(masters.begin(), masters.end(), [&](const Master& m) { return m.id != id; });
    if (!another_remains) return;
    std::erase_if(masters, [&](const Master& m) { return m.id == id; });
    const std::string key(id);
    for (auto& g : glyphs) g.layers.erase(key);
}

// Finds the first master that lies at the default on every axis. An axis missing from its location
// counts as default, so without axes the first master wins. If none qualifies, the first master is
// returned, which requires `masters` not to be empty.
const Master& Font::default_master() const {
    for (const auto& m : masters) {
        bool at_default = true;
        for (const auto& axis : axes) {
            auto it = m.location.find(axis.tag);
            const double v = it != m.location.end() ? it->second : axis.default_;
            // Written as a negated comparison so that a NaN coordinate counts as off the default.
            if (!(std::fabs(v - axis.default_) < 1e-9)) {
                at_default = false;
                break;
            }
        }
        if (at_default) return m;
    }
    return masters.front();
}

// With duplicate identifiers the first master wins. The pointer holds only until `masters`
// changes.
const Master* Font::master(std::string_view id) const {
    for (const auto& m : masters) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

Master* Font::master_mut(std::string_view id) {
    for (auto& m : masters) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// The master's own style comes first, then the font's, then the defaults. The result is a copy, so
// changing it does not change the font.
LiquidStyle Font::liquid_style(std::string_view master_id) const {
    if (auto it = liquid_masters.find(master_id); it != liquid_masters.end()) return it->second;
    if (liquid) return *liquid;
    return LiquidStyle{};
}

}  // namespace quillery::model

namespace quillery::model {

// Merges another set of notes into this one, moving its contents out: lists are appended after the
// present entries and counts are summed.
void ImportNotes::add(ImportNotes&& other) {
    repaired += other.repaired;
    auto append = [](auto& to, auto& from) { to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end())); };
    append(repairs, other.repairs);
    append(broken_cycles, other.broken_cycles);
    append(quadratic_paths, other.quadratic_paths);
    append(lost_code_points, other.lost_code_points);
    append(dropped_conditions, other.dropped_conditions);
    append(left_instances, other.left_instances);
    append(custom_parameter_names, other.custom_parameter_names);
    for (std::size_t k = 0; k < left.size(); ++k) left[k] += other.left[k];
    // The first example found is kept, while the count beside it covers both sets.
    if (undefined_group_example.empty()) undefined_group_example = std::move(other.undefined_group_example);
    undefined_group_pairs += other.undefined_group_pairs;
    if (doubled_group_example.empty()) doubled_group_example = std::move(other.doubled_group_example);
    doubled_group_glyphs += other.doubled_group_glyphs;
    append(replaced, other.replaced);
    append(derived, other.derived);
    unbuilt_kerning_pairs += other.unbuilt_kerning_pairs;
    unbuilt_kerning_by_writers = unbuilt_kerning_by_writers || other.unbuilt_kerning_by_writers;
    // Here the later set wins, but only if it carries something; default glyph data does not erase
    // what is already noted.
    if (other.glyph_data != GlyphData{}) glyph_data = std::move(other.glyph_data);
    append(unread_includes, other.unread_includes);
}

std::optional<std::pair<const FeaturePiece*, std::size_t>> FeatureOrigin::place(std::size_t offset) const {
    // The first enabled match wins. An empty piece still claims the one offset at its beginning,
    // so a position there can be placed.
    for (const FeaturePiece& p : pieces)
        if (!p.disabled && offset >= p.begin && offset < std::max(p.end, p.begin + 1) && p.begin <= text.size()) {
            // An offset past the end of the text is clamped to it. As the piece begins no later
            // than that, the counted range never runs backwards.
            const std::size_t to = std::min(offset, text.size());
            return std::pair{&p, 1 + static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(p.begin),
                                                                        text.begin() + static_cast<std::ptrdiff_t>(to), '\n'))};
        }
    return std::nullopt;
}

// A disabled piece carries its own code, while an enabled one is a slice of the joined text: 4 to
// 9 gives five bytes. A range that does not fit the text gives an empty view. The view borrows
// from the piece or from this object and must not outlive it.
std::string_view FeatureOrigin::code(const FeaturePiece& piece) const {
    if (piece.disabled) return piece.code;
    if (piece.begin > piece.end || piece.end > text.size()) return {};
    return std::string_view(text).substr(piece.begin, piece.end - piece.begin);
}

}  // namespace quillery::model
