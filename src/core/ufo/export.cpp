// A master into a UFO, and the whole font into a folder of sources.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/brush/brush.h"
#include "core/fea/fea.h"
#include "core/features/features.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/interp/interp.h"
#include "core/model/glyph.h"
#include "core/threads/threads.h"
#include "core/ufo/detail.h"

namespace fs = std::filesystem;

namespace quillery::ufo {

namespace {

// A style map's name as fontinfo and designspaces write it.
const char* style_map_style(const StyleMap& sm) {
    return sm.bold && sm.italic ? "bold italic" : sm.bold ? "bold" : sm.italic ? "italic" : "regular";
}

// Halves away from zero; NaN gives 0. A value far out of any table's range stays as it is, so
// that the build refuses it as the font states it, never as the nearest value some integer
// holds.
double round_whole(double v) {
    if (std::isnan(v)) return 0.0;
    return std::trunc(v + std::copysign(0.49999999999999994, v));
}

bool side_ok(const model::Font& font, const std::string& side) {
    if (!model::valid_glyph_name(side)) return false;
    if (side.size() >= 11 && side.starts_with("public.kern")) {
        auto it = font.groups.find(side);
        if (it == font.groups.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& m) { return font.glyph_index(m).has_value(); });
    }
    return font.glyph_index(side).has_value();
}

UfoContour contour_points(const model::Contour& c) {
    UfoContour out;
    for (const auto& n : c.nodes) {
        Point p;
        p.x = n.x;
        p.y = n.y;
        switch (n.kind) {
        case model::NodeKind::Move: p.type = PointType::move; break;
        case model::NodeKind::Line: p.type = PointType::line; break;
        case model::NodeKind::Curve: p.type = PointType::curve; break;
        case model::NodeKind::Off: break;
        }
        p.smooth = n.smooth;
        out.points.push_back(std::move(p));
    }
    // An open contour must begin with a "move" point to stay open when read back.
    if (!c.closed && !out.points.empty() && out.points.front().type != PointType::off) out.points.front().type = PointType::move;
    // A "move" point anywhere else would open a closed contour or break an open one.
    for (std::size_t i = 0; i < out.points.size(); ++i)
        if (out.points[i].type == PointType::move && (c.closed || i > 0)) out.points[i].type = PointType::line;
    return out;
}

// Outside [A-Za-z0-9_-] becomes "_", so an identifier can never leave its folder.
std::string fold_id(std::string_view id) {
    std::string out;
    for (char ch : id) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        out += ok ? ch : '_';
    }
    return out;
}

// The system's reason after the file or folder it concerns, in both languages.
lang::Text system_text(int error, const std::string& where) {
    return lang::io_text(std::error_code(error, std::generic_category()), where);
}

// Removes an earlier UFO at `path` before it is written again. Only a real folder (not a
// symbolic link) holding a UFO's metainfo.plist is removed; anything else is left alone and
// reported, since it is not ours to delete.
// The target of an export may be replaced only when it is absent or a UFO folder.
std::expected<void, lang::Text> check_old_ufo(const fs::path& path) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found) return {};
    if (st.type() != fs::file_type::directory || !fs::exists(path / "metainfo.plist", ec)) {
        return std::unexpected(lang::Text{path.string() + " : already exists and is not a UFO folder; nothing was deleted",
                                          path.string() + " : existe déjà et n’est pas un dossier UFO ; rien n’a été supprimé"});
    }
    return {};
}

// A writer's message names the file inside the temporary folder: name the target instead.
lang::Text name_target(lang::Text message, const fs::path& temp, const fs::path& target) {
    const std::string from = temp.string(), to = target.string();
    for (std::string* text : {&message.detail, &message.detail_fr})
        for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
            text->replace(at, from.size(), to);
    return message;
}

std::vector<Dimension> design_location(const model::Font& font, const model::Location& loc) {
    std::vector<Dimension> out;
    for (const auto& axis : font.axes) {
        auto it = loc.find(axis.tag);
        double user = it != loc.end() ? it->second : axis.default_;
        out.push_back({axis.name, std::nullopt, static_cast<double>(static_cast<float>(axis.to_design(user)))});
    }
    return out;
}

}  // namespace

UfoGlyph glyph_from_layer(const model::Glyph& glyph, const model::Layer& layer, bool for_build) {
    UfoGlyph g;
    g.name = glyph.name;
    g.width = layer.width;
    for (auto cp : glyph.unicodes) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        if (std::find(g.unicodes.begin(), g.unicodes.end(), cp) == g.unicodes.end()) g.unicodes.push_back(cp);
    }
    if (!glyph.note.empty()) g.note = glyph.note;
    for (const auto& c : layer.contours) {
        if (c.nodes.empty()) continue;
        if (for_build) {
            auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return n.kind != model::NodeKind::Off; });
            if (!c.closed || on < 2) continue;
        }
        g.contours.push_back(contour_points(c));
    }
    for (const auto& c : layer.components) {
        if (!model::valid_glyph_name(c.base)) continue;
        UfoComponent uc;
        uc.base = c.base;
        const double xf[6] = {c.xform.a, c.xform.b, c.xform.c, c.xform.d, c.xform.e, c.xform.f};
        std::copy(xf, xf + 6, uc.xform);
        g.components.push_back(std::move(uc));
    }
    for (const auto& a : layer.anchors)
        if (model::valid_glyph_name(a.name)) g.anchors.push_back({a.name, a.x, a.y});
    if (!for_build && !layer.components.empty()) {
        Plist info = Plist::array();
        for (std::size_t i = 0; i < layer.components.size(); ++i) {
            Plist d;
            d.set("alignment", Plist::integer(layer.components[i].aligned ? 0 : -1));
            d.set("index", Plist::integer(static_cast<double>(i)));
            d.set("name", Plist::string(layer.components[i].base));
            info.items.push_back(std::move(d));
        }
        g.lib.set("com.schriftgestaltung.Glyphs.ComponentInfo", std::move(info));
    }
    auto key = [&](const std::optional<std::string>& v, const char* own, const char* glyphs_key) {
        if (!v) return;
        g.lib.set(own, Plist::string(*v));
        g.lib.set(glyphs_key, Plist::string(*v));
    };
    key(layer.lsb_key, "com.marblecove.quillery.lsbKey", "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey");
    key(layer.rsb_key, "com.marblecove.quillery.rsbKey", "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey");
    key(layer.width_key, "com.marblecove.quillery.widthKey", "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey");
    // The category the source states, under the keys a .glyphs source's UFOs carry it.
    if (!for_build && !glyph.stated.category.empty()) g.lib.set(std::string(GLYPHS_CATEGORY_KEY), Plist::string(glyph.stated.category));
    if (!for_build && !glyph.stated.sub_category.empty())
        g.lib.set(std::string(GLYPHS_SUB_CATEGORY_KEY), Plist::string(glyph.stated.sub_category));
    return g;
}

model::Layer ink_for_masters(const model::Glyph& glyph, const model::Layer& layer) {
    std::optional<std::vector<std::vector<std::size_t>>> common;
    for (const auto& [key, other] : glyph.layers) {
        if (!other.ink) continue;
        std::vector<std::vector<std::size_t>> own;
        for (const auto& c : other.contours) {
            if (c.closed) continue;
            auto corners = brush::corner_nodes(c);
            if (corners.empty()) break;
            own.push_back(std::move(corners));
        }
        if (!common) {
            common = std::move(own);
            continue;
        }
        if (own.size() != common->size()) {
            common->clear();
            break;
        }
        for (std::size_t i = 0; i < own.size(); ++i) {
            auto& list = (*common)[i];
            list.insert(list.end(), own[i].begin(), own[i].end());
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
    return brush::ink_structural_cuts(layer, common.value_or(std::vector<std::vector<std::size_t>>{}));
}

model::Layer exported_layer(const model::Font& font, const model::Glyph& glyph, const model::Layer& layer, bool* unmerged) {
    if (!layer.ink) return layer;
    if (font.masters.size() >= 2) return ink_for_masters(glyph, layer);
    auto [inked, merged] = brush::ink_for_static_checked(layer);
    if (!merged && unmerged) *unmerged = true;
    return inked;
}

namespace {

// The OS/2 and post values the source states; typographic metrics when it states no
// fsSelection bits.
// The panose and the monospaced flag, where the values state them.
void set_own_values(Plist& fi, const model::TableValues& tables) {
    if (tables.panose) {
        Plist list = Plist::array();
        for (auto b : *tables.panose) list.items.push_back(Plist::integer(b));
        fi.set(std::string(detail::key_of<&model::TableValues::panose>()), std::move(list));
    }
    if (tables.fixed_pitch) {
        Plist flag;
        flag.kind = Plist::Kind::Bool;
        flag.flag = *tables.fixed_pitch;
        fi.set(std::string(detail::key_of<&model::TableValues::fixed_pitch>()), std::move(flag));
    }
}

void set_table_values(Plist& fi, const model::TableValues& tables) {
    auto bit_list = [](std::uint16_t mask) {
        Plist list = Plist::array();
        for (int b = 0; b < 16; ++b)
            if (mask & (1u << b)) list.items.push_back(Plist::integer(b));
        return list;
    };
    if (tables.fs_type) fi.set(std::string(detail::key_of<&model::TableValues::fs_type>()), bit_list(*tables.fs_type));
    fi.set(std::string(detail::key_of<&model::TableValues::selection>()), tables.selection ? bit_list(*tables.selection) : Plist::array({Plist::integer(7)}));
    set_own_values(fi, tables);
}

// The master's vertical metrics, its declared line metrics as they are and each one left out
// derived from the master's metrics, and the underline it declares.
void set_line_metrics(Plist& fi, const model::Master& master) {
    auto real = [](double v) { return Plist::real(std::isfinite(v) ? v : 0.0); };
    fi.set("ascender", real(master.ascender));
    fi.set("descender", real(master.descender));
    fi.set("xHeight", real(master.x_height));
    fi.set("capHeight", real(master.cap_height));
    fi.set("italicAngle", real(master.italic_angle));
    // Declared line metrics as they are; each one left out derived from the master's metrics.
    const model::LineMetrics& declared = master.declared;
    auto declared_or = [](const std::optional<double>& v, double derived) { return Plist::integer(round_whole(v.value_or(derived))); };
    fi.set("openTypeHheaAscender", declared_or(declared.hhea_ascender, master.ascender));
    fi.set("openTypeOS2TypoAscender", declared_or(declared.typo_ascender, master.ascender));
    fi.set("openTypeHheaDescender", declared_or(declared.hhea_descender, master.descender));
    fi.set("openTypeOS2TypoDescender", declared_or(declared.typo_descender, master.descender));
    fi.set("openTypeHheaLineGap", declared_or(declared.hhea_line_gap, master.line_gap));
    fi.set("openTypeOS2TypoLineGap", declared_or(declared.typo_line_gap, master.line_gap));
    // The Windows ascent and descent only where stated: the compilers take a source's ascender
    // and line gap, and its descender, for those it leaves out, as the build does.
    if (declared.win_ascent) fi.set("openTypeOS2WinAscent", declared_or(declared.win_ascent, 0));
    if (declared.win_descent) fi.set("openTypeOS2WinDescent", declared_or(declared.win_descent, 0));
    if (declared.underline_position) fi.set("postscriptUnderlinePosition", real(*declared.underline_position));
    if (declared.underline_thickness) fi.set("postscriptUnderlineThickness", real(*declared.underline_thickness));
    detail::set_stated_metrics(fi, declared);
}

// A layer of a glyph as the sources hold it. The non-spacing marks of a font that asks for it
// have no advance, and `anchors`, when given, replace the drawn ones (a composite's with those of
// its components): what a .glyphs source's build does on its own, the UFOs hold as drawn, as a
// conversion of such a source to UFOs writes them, so that any build of them gives the same font.
// `unmerged` is set when the layer's ink could not be merged (`exported_layer`).
UfoGlyph source_glyph(const model::Font& font, const model::Glyph& glyph, const model::Layer& layer, bool for_build,
                      const std::vector<model::Anchor>* anchors, bool* unmerged) {
    UfoGlyph g = glyph_from_layer(glyph, exported_layer(font, glyph, layer, unmerged), for_build);
    if (font.info.tables->zero_mark_widths.value_or(false) && glyphdata::is_nonspacing_mark(glyph)) g.width = 0;
    if (anchors) {
        g.anchors.clear();
        for (const auto& a : *anchors)
            if (model::valid_glyph_name(a.name)) g.anchors.push_back({a.name, a.x, a.y});
    }
    return g;
}

// For a font that asks for it, each glyph's anchors in the layer under `key` with those its
// components give it (by glyph index); none otherwise.
std::vector<std::vector<model::Anchor>> build_anchors(const model::Font& font, std::string_view key,
                                                      std::string_view fallback = {}) {
    if (!font.info.tables->propagate_anchors.value_or(false)) return {};
    return align::propagated_anchors(font, key, fallback);
}

// The glyphs' classes in the layout tables, as public.openTypeCategories holds them: each glyph's
// by its stated class or category (`glyphdata::layout_class`), its attaching anchors being those
// the build gives it in the default master (a composite's with those of its components where
// the font propagates them). Glyphs of no class, and glyphs left out of export, are left out;
// a font whose classes are those its anchors make states none. The same classes go into every
// master's UFO.
Plist layout_categories(const model::Font& font) {
    if (font.classes_from_anchors) return Plist::dictionary();
    const model::Master& master = font.default_master();
    const std::vector<std::vector<model::Anchor>> propagated =
        font.info.tables->propagate_anchors.value_or(false) ? align::propagated_anchors(font, master.id) : std::vector<std::vector<model::Anchor>>{};
    const glyphdata::CodePoints code_points = [&](std::string_view name) -> const std::vector<std::uint32_t>* {
        const model::Glyph* g = font.glyph(name);
        return g ? &g->unicodes : nullptr;
    };
    Plist out = Plist::dictionary();
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const model::Glyph& glyph = font.glyphs[gi];
        if (!model::valid_glyph_name(glyph.name) || !glyph.export_) continue;
        const std::vector<model::Anchor>* anchors = nullptr;
        if (gi < propagated.size()) anchors = &propagated[gi];
        else if (auto it = glyph.layers.find(master.id); it != glyph.layers.end()) anchors = &it->second.anchors;
        const bool attaching = anchors && std::any_of(anchors->begin(), anchors->end(), [](const model::Anchor& a) {
                                   return model::valid_glyph_name(a.name) && !a.name.starts_with("_");
                               });
        const glyphdata::LayoutClass c = glyphdata::layout_class(glyph, attaching, code_points);
        if (c != glyphdata::LayoutClass::none) out.set(glyph.name, Plist::string(std::string(glyphdata::layout_class_word(c))));
    }
    return out;
}

// The names the binary gives the glyphs that differ from their own, by glyph index: each glyph's
// stated or derived production name, or, with production names turned off, the stated ones
// alone; empty where the glyph keeps its own name.
std::vector<std::string> production_names(const model::Font& font) {
    const bool on = font.info.tables->production_names.value_or(true);
    std::vector<std::string> out(font.glyphs.size());
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const model::Glyph& glyph = font.glyphs[gi];
        if (!model::valid_glyph_name(glyph.name)) continue;
        std::string production = on ? glyphdata::production_name(font, glyph) : glyph.production;
        if (production != glyph.name) out[gi] = std::move(production);
    }
    return out;
}

// The production names (`production_names`) of the glyphs the master draws, and the flag that
// turns them off.
void set_production_names(Plist& lib, const model::Font& font, const std::string& master_id,
                          const std::vector<std::string>& productions) {
    Plist names = Plist::dictionary();
    for (std::size_t gi = 0; gi < font.glyphs.size() && gi < productions.size(); ++gi) {
        const model::Glyph& glyph = font.glyphs[gi];
        if (productions[gi].empty() || !glyph.layers.contains(master_id)) continue;
        names.dict.emplace_back(glyph.name, Plist::string(productions[gi]));
    }
    if (!names.dict.empty()) lib.set(std::string(POSTSCRIPT_NAMES_KEY), std::move(names));
    if (!font.info.tables->production_names.value_or(true)) {
        Plist off;
        off.kind = Plist::Kind::Bool;
        off.flag = false;
        lib.set(std::string(detail::key_of<&model::TableValues::production_names>()), std::move(off));
    }
}

// What every master's UFO takes of the font alike, worked out once: the glyphs' classes, their
// production names and, for a build, the pairs that a glyph–group and a group–glyph pair both
// cover.
struct FontWide {
    Plist categories;
    std::vector<std::pair<std::string, std::string>> crossed;
    std::vector<std::string> productions;
};

FontWide font_wide(const model::Font& font, bool for_build) {
    return {layout_categories(font), for_build ? font.crossed_kern_pairs() : std::vector<std::pair<std::string, std::string>>{},
            production_names(font)};
}

// The master's kerning pairs whose sides the UFO can hold, and each crossed pair (`font_wide`)
// with this master's own value for it, as a pair of its own.
void set_kerning(UfoFont& ufo, const model::Font& font, const model::Master& master,
                 const std::vector<std::pair<std::string, std::string>>& crossed) {
    for (const auto& [first, row] : master.kerning) {
        if (!side_ok(font, first)) continue;
        for (const auto& [second, value] : row)
            if (side_ok(font, second)) ufo.kerning[first][second] = value;
    }
    if (crossed.empty()) return;
    const model::KernLookup lookup = font.kern_lookup(master.id);
    for (const auto& [first, second] : crossed)
        if (side_ok(font, first) && side_ok(font, second)) ufo.kerning[first][second] = lookup.value(first, second);
}

// The names of the master's glyphs (`drawn`, by glyph index) in the order the binary gives them:
// the font's order, or, where the font states one, the glyphs it lists in its order, then the
// others by name.
std::vector<std::string> binary_order(const model::Font& font, const std::vector<std::pair<std::size_t, const model::Layer*>>& drawn) {
    std::vector<std::string> out;
    out.reserve(drawn.size());
    const std::vector<std::string>& stated = font.info.tables->glyph_order;
    if (stated.empty()) {
        for (const auto& [gi, layer] : drawn) out.push_back(font.glyphs[gi].name);
        return out;
    }
    std::unordered_set<std::string_view> here, placed;
    for (const auto& [gi, layer] : drawn) here.insert(font.glyphs[gi].name);
    for (const std::string& name : stated)
        if (here.contains(name) && placed.insert(name).second) out.push_back(name);
    std::vector<std::string> rest;
    for (const auto& [gi, layer] : drawn)
        if (!placed.contains(font.glyphs[gi].name)) rest.push_back(font.glyphs[gi].name);
    std::sort(rest.begin(), rest.end());
    out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return out;
}

// The master's glyphs as the default layer of its UFO and, for written sources, their
// backgrounds as the background layer; `order` and `skip` list them in the font's order, and
// those left out of export; the glyphs whose ink could not be merged are added to `unmerged`,
// in the font's order. The glyphs are converted side by side; a master that inks any is
// converted on this thread, whose lent boolean facility the inking uses.
void add_master_layers(UfoFont& ufo, const model::Font& font, const model::Master& master, bool for_build, Plist& order,
                       Plist& skip, std::vector<std::string>* unmerged) {
    UfoLayer def;
    def.name = "public.default";
    UfoLayer background;
    background.name = "public.background";
    const auto anchors = build_anchors(font, master.id);
    std::vector<std::pair<std::size_t, const model::Layer*>> drawn;
    bool inks = false;
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        const model::Glyph& glyph = font.glyphs[gi];
        if (!model::valid_glyph_name(glyph.name)) continue;
        auto it = glyph.layers.find(master.id);
        if (it == glyph.layers.end()) continue;
        drawn.emplace_back(gi, &it->second);
        inks = inks || it->second.ink;
    }
    def.glyphs.resize(drawn.size());
    std::vector<char> left_unmerged(drawn.size(), 0);
    threads::parallel_for(drawn.size(), [&](std::size_t k) {
        const auto [gi, layer] = drawn[k];
        bool failed = false;
        def.glyphs[k] = source_glyph(font, font.glyphs[gi], *layer, for_build, anchors.empty() ? nullptr : &anchors[gi], &failed);
        left_unmerged[k] = failed;
    }, {.workers = inks ? 1u : 0u, .per_thread = 64, .chunk = 16});
    if (unmerged)
        for (std::size_t k = 0; k < drawn.size(); ++k)
            if (left_unmerged[k]) unmerged->push_back(font.glyphs[drawn[k].first].name);
    for (const auto& [gi, drawn_layer] : drawn) {
        const model::Glyph& glyph = font.glyphs[gi];
        const model::Layer& layer = *drawn_layer;
        if (!for_build && !layer.background.empty()) {
            UfoGlyph bg;
            bg.name = glyph.name;
            bg.width = layer.width;
            for (const auto& c : layer.background)
                if (!c.nodes.empty()) bg.contours.push_back(contour_points(c));
            if (!bg.contours.empty()) background.glyphs.push_back(std::move(bg));
        }
        if (!glyph.export_) skip.items.push_back(Plist::string(glyph.name));
    }
    for (const std::string& name : binary_order(font, drawn)) order.items.push_back(Plist::string(name));
    auto by_name = [](const UfoGlyph& a, const UfoGlyph& b) { return a.name < b.name; };
    std::sort(def.glyphs.begin(), def.glyphs.end(), by_name);
    std::sort(background.glyphs.begin(), background.glyphs.end(), by_name);
    ufo.layers.push_back(std::move(def));
    if (!background.glyphs.empty()) ufo.layers.push_back(std::move(background));
}

UfoFont master_ufo(const model::Font& font, const model::Master& master, bool for_build, const std::string& features,
                   const FontWide& wide, std::vector<std::string>* unmerged = nullptr) {
    UfoFont ufo;
    const auto& info = font.info;
    auto& fi = ufo.info;
    // A static instance whose source states its style linking carries it as its one instance.
    const bool stated = font.axes.empty() && font.instances.size() == 1 && font.instances.front().linking_stated &&
                        font.instances.front().name == master.name;
    StyleMap sm = stated ? instance_style_map(info.family, font.instances.front()) : style_map(info.family, master.name);
    fi.set("familyName", Plist::string(info.family));
    fi.set("styleName", Plist::string(master.name));
    fi.set("styleMapFamilyName", Plist::string(sm.family));
    fi.set("styleMapStyleName", Plist::string(style_map_style(sm)));
    fi.set("versionMajor", Plist::integer(info.version_major));
    fi.set("versionMinor", Plist::integer(info.version_minor));
    fi.set("unitsPerEm", Plist::integer(info.upm));
    auto text = [&](const char* key, const std::string& v) {
        if (!v.empty()) fi.set(key, Plist::string(v));
    };
    text("copyright", info.copyright);
    text("openTypeNameDesigner", info.designer);
    text("openTypeNameDesignerURL", info.designer_url);
    text("openTypeNameManufacturer", info.manufacturer);
    text("openTypeNameManufacturerURL", info.manufacturer_url);
    text("openTypeNameLicense", info.license);
    text("openTypeNameLicenseURL", info.license_url);
    text("openTypeNameDescription", info.description);
    // A vendor of printable ASCII takes the table's four characters; another is written as stated,
    // for the build to refuse by its key rather than write as spaces.
    if (!info.vendor_id.empty()) {
        const bool ascii = std::all_of(info.vendor_id.begin(), info.vendor_id.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        fi.set("openTypeOS2VendorID", Plist::string(ascii ? clean_vendor_id(info.vendor_id) : info.vendor_id));
    }
    fi.set("openTypeOS2WeightClass", Plist::integer(weight_class(master)));
    // A static instance's width class is its place on the width axis it was made at.
    if (font.axes.empty())
        if (auto width = width_class(master)) fi.set("openTypeOS2WidthClass", Plist::integer(*width));
    set_table_values(fi, *info.tables);
    detail::set_stated_values(fi, *info.tables);
    set_line_metrics(fi, master);
    fi.set("postscriptFontName", Plist::string(postscript_name(info.family, master.name)));

    Plist order = Plist::array();
    Plist skip = Plist::array();
    add_master_layers(ufo, font, master, for_build, order, skip, unmerged);

    // The variable font's own naming travels with its default master.
    if (!info.tables->variable_names.empty() && font.masters.size() >= 2 && master.id == font.default_master().id) {
        Plist names = Plist::dictionary();
        for (const auto& [id, text] : info.tables->variable_names) names.set(std::to_string(id), Plist::string(text));
        ufo.lib.set(std::string(detail::key_of<&model::TableValues::variable_names>()), std::move(names));
    }
    ufo.lib.set("public.glyphOrder", std::move(order));
    if (!skip.items.empty()) ufo.lib.set("public.skipExportGlyphs", std::move(skip));
    if (font.feature_writers) ufo.lib.set(std::string(FEATURE_WRITERS_KEY), feature_writers_plist(*font.feature_writers));
    if (!wide.categories.dict.empty()) ufo.lib.set(std::string(OPENTYPE_CATEGORIES_KEY), wide.categories);
    set_production_names(ufo.lib, font, master.id, wide.productions);

    for (const auto& [name, members] : font.groups) {
        if (!model::valid_glyph_name(name)) continue;
        std::vector<std::string> kept;
        for (const auto& m : members)
            if (model::valid_glyph_name(m) && font.glyph_index(m)) kept.push_back(m);
        if (!kept.empty()) ufo.groups.emplace(name, std::move(kept));
    }
    set_kerning(ufo, font, master, wide.crossed);
    ufo.features = features;
    ufo.include_folder = font.include_folder;
    return ufo;
}

}  // namespace

Plist feature_writers_plist(const std::vector<model::FeatureWriter>& writers) {
    Plist list = Plist::array();
    for (const auto& w : writers) {
        Plist entry = Plist::dictionary();
        entry.set("class", Plist::string(w.class_name));
        if (!w.mode.empty()) {
            Plist options = Plist::dictionary();
            options.set("mode", Plist::string(w.mode));
            entry.set("options", std::move(options));
        }
        list.items.push_back(std::move(entry));
    }
    return list;
}

UfoFont to_ufo(const model::Font& font, const model::Master& master, bool for_build) {
    return master_ufo(font, master, for_build, font.features, font_wide(font, for_build));
}

namespace {

// Each master's UFO with its file name and its place among those handed over, handed to `take`
// in master order, then the designspace joining them when the font has axes and two masters or
// more. With `built_only`, a font without a designspace hands over its first UFO alone: the one
// a build reads.
using TakeUfo = std::function<std::expected<void, lang::Text>(std::size_t place, const std::string& file, UfoFont ufo)>;

// How `make_sources` hands the UFOs over: one after the other on the calling thread, or made
// side by side, `take` then called from several threads at once (each place once, in no order;
// the fault reported is still that of the first master in order). A lone UFO is made on the
// calling thread either way, where the inking uses the thread's lent boolean facility. The
// glyphs whose ink could not be merged go to `unmerged`, in master order, each once.
enum class Handover : bool { in_order, side_by_side };

// An axis that reaches past its outermost masters (to span the instances) stays there as
// those masters draw it: each master on the edge is given again at the axis's end (and a
// master at a corner at each end it touches).
void add_edge_sources(Designspace& doc, const model::Font& font, const std::vector<std::string>& files) {
    std::vector<std::pair<model::Location, std::size_t>> full;  // user location, master
    for (std::size_t i = 0; i < font.masters.size(); ++i) full.emplace_back(font.masters[i].location, i);
    for (const auto& axis : font.axes) {
        auto value = [&](const model::Location& loc) {
            auto it = loc.find(axis.tag);
            return it != loc.end() ? it->second : axis.default_;
        };
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& [loc, m] : full) {
            lo = std::min(lo, value(loc));
            hi = std::max(hi, value(loc));
        }
        const std::size_t count = full.size();
        const std::pair<double, double> ends[] = {{lo, std::min(axis.min, lo)}, {hi, std::max(axis.max, hi)}};
        for (const auto& [edge, end] : ends) {
            if (!std::isfinite(edge) || !std::isfinite(end) || edge == end) continue;
            for (std::size_t k = 0; k < count; ++k) {
                if (value(full[k].first) != edge) continue;
                model::Location copy = full[k].first;
                copy[axis.tag] = end;
                const std::size_t mi = full[k].second;
                const model::Master& m = font.masters[mi];
                DsSource s;
                s.filename = files[mi];
                s.familyname = font.info.family;
                s.stylename = m.name;
                s.name = font.info.family + " " + m.name + " " + model::brace_key(copy);
                s.location = design_location(font, copy);
                doc.sources.push_back(std::move(s));
                full.emplace_back(std::move(copy), mi);
            }
        }
    }
}

// The font's rules as the document's, in design values; one feature for them all, the first rule's.
void add_rules(Designspace& doc, const model::Font& font) {
    for (const auto& rule : font.rules) {
        auto axis_of = [&](std::string_view tag) {
            auto it = std::find_if(font.axes.begin(), font.axes.end(), [&](const model::Axis& a) { return a.tag == tag; });
            return it == font.axes.end() ? nullptr : &*it;
        };
        DsRule r;
        r.name = rule.name;
        // Conditions are design values.
        if (rule.sets.empty()) {
            const model::Axis* axis = axis_of(rule.axis);
            if (!axis) continue;
            r.condition_sets.push_back({DsCondition{axis->name, axis->to_design(rule.min), axis->to_design(rule.max)}});
        }
        for (const auto& set : rule.sets) {
            std::vector<DsCondition> conditions;
            for (const auto& c : set) {
                const model::Axis* axis = axis_of(c.axis);
                if (!axis) {
                    conditions.clear();  // a set that names an unknown axis never holds
                    break;
                }
                auto design = [&](const std::optional<double>& user) -> std::optional<double> {
                    if (!user) return std::nullopt;
                    return axis->to_design(*user);
                };
                conditions.push_back({axis->name, design(c.min), design(c.max)});
            }
            if (!conditions.empty()) r.condition_sets.push_back(std::move(conditions));
        }
        if (r.condition_sets.empty()) continue;
        for (const auto& [from, to] : rule.subs)
            if (model::valid_glyph_name(from) && model::valid_glyph_name(to)) r.subs.emplace_back(from, to);
        // One feature for the document's rules: the first rule's.
        if (doc.rules.empty()) {
            doc.rules_last = rule.feature == "rclt";
            if (!rule.feature.empty() && rule.feature != "rclt" && rule.feature != "rvrn") doc.rules_feature = rule.feature;
        }
        doc.rules.push_back(std::move(r));
    }
}

// The designspace joining the masters' UFOs (`files`, in master order) and the intermediate
// layers (`sparse`: UFO file and layer name).
Designspace designspace_of(const model::Font& font, const std::vector<std::string>& files,
                           const std::vector<std::pair<std::string, std::string>>& sparse) {
    Designspace doc;
    for (const auto& axis : font.axes) {
        DsAxis a;
        a.name = axis.name;
        a.tag = axis.tag;
        a.minimum = axis.min;
        a.default_ = axis.default_;
        a.maximum = axis.max;
        if (axis.map.size() >= 2) a.map = axis.map;
        a.label = axis.label;
        doc.axes.push_back(std::move(a));
    }
    add_rules(doc, font);
    doc.feature_writers = font.feature_writers;
    for (std::size_t i = 0; i < font.masters.size(); ++i) {
        const auto& m = font.masters[i];
        DsSource s;
        s.filename = files[i];
        s.familyname = font.info.family;
        s.stylename = m.name;
        s.name = font.info.family + " " + m.name;
        s.location = design_location(font, m.location);
        doc.sources.push_back(std::move(s));
    }
    add_edge_sources(doc, font, files);
    for (const auto& [file, layer] : sparse) {
        auto loc = model::brace_location(layer);
        if (!loc) continue;
        DsSource s;
        s.filename = file;
        s.layer = layer;
        s.familyname = font.info.family;
        s.name = font.info.family + " " + layer;
        s.location = design_location(font, *loc);
        doc.sources.push_back(std::move(s));
    }
    std::set<std::string> instance_files;
    for (const auto& inst : font.instances) {
        DsInstance i;
        const std::string& family = inst.family.empty() ? font.info.family : inst.family;
        // Builders that make static instances from a designspace write each one where its
        // filename says and stop when an instance has none: family and style named as the
        // masters' files are, a number added where two instances would share a file.
        std::string family_part = file_part(family), style_part = file_part(inst.name);
        const std::string stem = (family_part.empty() ? "Fonte" : family_part) + "-" + (style_part.empty() ? "Fonte" : style_part);
        std::string file = "instances/" + stem + ".ufo";
        for (int n = 2; !instance_files.insert(file).second; ++n) file = fmt::format("instances/{}-{}.ufo", stem, n);
        i.filename = file;
        i.familyname = family;
        i.stylename = inst.name;
        // Linked as the fonts we compile from the instance are (an "ExtraLight Italic" is
        // the italic of "Family ExtraLight"): builders of a designspace otherwise link none.
        const StyleMap sm = instance_style_map(family, inst);
        i.stylemapfamilyname = sm.family;
        i.stylemapstylename = style_map_style(sm);
        i.name = family + " " + inst.name;
        i.location = design_location(font, inst.location);
        // The panose and the monospaced flag the instance states for its own binary.
        if (inst.panose || inst.fixed_pitch) {
            model::TableValues own;
            own.panose = inst.panose;
            own.fixed_pitch = inst.fixed_pitch;
            Plist info = Plist::dictionary();
            set_own_values(info, own);
            i.font_info = std::move(info);
        }
        doc.instances.push_back(std::move(i));
    }
    for (const auto& glyph : font.glyphs)
        if (!glyph.export_ && model::valid_glyph_name(glyph.name)) doc.skip_export.push_back(glyph.name);
    return doc;
}

// One master's UFO with the intermediate layers it is the nearest master of, their names
// appended to `sparse` beside the UFO's file name; the glyphs whose ink could not be merged
// appended to `unmerged`, each once.
UfoFont master_source(const model::Font& font, std::size_t mi, bool for_build, const std::string& features,
                      const FontWide& wide, const std::vector<std::string>& brace_keys, const std::string& file,
                      std::vector<std::pair<std::string, std::string>>& sparse, std::vector<std::string>& unmerged) {
    const auto& master = font.masters[mi];
    UfoFont ufo = master_ufo(font, master, for_build, features, wide, &unmerged);
    for (const auto& key : brace_keys) {
        auto loc = model::brace_location(key);
        if (!loc) continue;
        std::size_t nearest = 0;
        double best = model::location_distance_sq(font.axes, font.masters[0], *loc);
        for (std::size_t k = 1; k < font.masters.size(); ++k) {
            double d = model::location_distance_sq(font.axes, font.masters[k], *loc);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        if (nearest != mi || !model::valid_glyph_name(key) || ufo.layer(key)) continue;
        UfoLayer layer;
        layer.name = key;
        const auto anchors = build_anchors(font, key, master.id);
        for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
            const model::Glyph& g = font.glyphs[gi];
            if (!model::valid_glyph_name(g.name)) continue;
            auto it = g.layers.find(key);
            if (it == g.layers.end()) continue;
            bool failed = false;
            layer.glyphs.push_back(source_glyph(font, g, it->second, for_build, anchors.empty() ? nullptr : &anchors[gi], &failed));
            if (failed && std::find(unmerged.begin(), unmerged.end(), g.name) == unmerged.end()) unmerged.push_back(g.name);
        }
        std::sort(layer.glyphs.begin(), layer.glyphs.end(), [](const UfoGlyph& a, const UfoGlyph& b) { return a.name < b.name; });
        ufo.layers.push_back(std::move(layer));
        sparse.emplace_back(file, key);
    }
    return ufo;
}

std::expected<std::optional<Designspace>, lang::Text> make_sources(const model::Font& font, bool for_build, const std::string& features,
                                                                    bool built_only, const TakeUfo& take,
                                                                    Handover handover = Handover::in_order,
                                                                    std::vector<std::string>* unmerged = nullptr) {
    std::string family = file_part(font.info.family);
    if (family.empty()) family = "Fonte";
    const bool joined = font.masters.size() >= 2 && !font.axes.empty();

    // Intermediate layers, each key once in order of first appearance.
    std::vector<std::string> brace_keys;
    if (!font.axes.empty()) {
        std::set<std::string, std::less<>> seen;
        for (const auto& g : font.glyphs)
            for (const auto& [key, layer] : g.layers)
                if (key.starts_with("{") && seen.insert(key).second) brace_keys.push_back(key);
    }

    const FontWide wide = font_wide(font, for_build);
    std::vector<std::string> files;
    std::vector<std::size_t> made;  // the masters whose UFO is handed over
    std::set<std::string> names;
    for (std::size_t mi = 0; mi < font.masters.size(); ++mi) {
        const auto& master = font.masters[mi];
        std::string style = file_part(master.name);
        if (style.empty()) style = "Fonte";
        std::string file = family + "-" + style + ".ufo";
        if (names.contains(file)) file = family + "-" + style + "-" + fold_id(master.id) + ".ufo";
        names.insert(file);
        files.push_back(file);
        if (!built_only || joined || mi == 0) made.push_back(mi);
    }
    std::vector<std::pair<std::string, std::string>> sparse;  // (UFO file, layer name)
    // Each master's glyphs whose ink could not be merged, gathered in master order, each once.
    std::vector<std::vector<std::string>> left(made.size());
    if (handover == Handover::in_order) {
        for (std::size_t k = 0; k < made.size(); ++k) {
            const std::string& file = files[made[k]];
            UfoFont ufo = master_source(font, made[k], for_build, features, wide, brace_keys, file, sparse, left[k]);
            if (auto r = take(k, file, std::move(ufo)); !r) return std::unexpected(r.error());
        }
    } else {
        std::vector<std::vector<std::pair<std::string, std::string>>> layers(made.size());
        std::vector<std::expected<void, lang::Text>> taken(made.size());
        threads::parallel_for(made.size(), [&](std::size_t k) {
            const std::string& file = files[made[k]];
            taken[k] = take(k, file, master_source(font, made[k], for_build, features, wide, brace_keys, file, layers[k], left[k]));
        });
        for (std::size_t k = 0; k < made.size(); ++k) {
            if (!taken[k]) return std::unexpected(taken[k].error());
            sparse.insert(sparse.end(), layers[k].begin(), layers[k].end());
        }
    }
    if (unmerged)
        for (const auto& names : left)
            for (const std::string& name : names)
                if (std::find(unmerged->begin(), unmerged->end(), name) == unmerged->end()) unmerged->push_back(name);
    if (!joined) return std::optional<Designspace>{};

    return std::optional<Designspace>(designspace_of(font, files, sparse));
}

std::expected<std::string, lang::Text> write_sources(const model::Font& font, const std::string& features, const std::string& folder_text,
                                                      bool for_build, std::vector<std::string>* unmerged) {
    fs::path folder(folder_text);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(lang::io_text(ec));
    // The files the code includes go beside the UFOs, where a build of them reads them.
    if (auto included = fea::copy_includes(features, font.include_folder, folder); !included)
        return std::unexpected(std::move(included.error()));

    // Each UFO is written whole into a temporary folder beside its target; only when every
    // one is written do they replace the previous export, so a failure part-way (a full disk)
    // leaves that export as it was and no half-written folder behind. A staged folder holds
    // the staged marker until it stands in its place, so that only ours are ever swept.
    struct Staged {
        fs::path temp, target;
    };
    std::vector<Staged> staged;
    auto discard = [&] {
        for (const auto& st : staged) fs::remove_all(st.temp, ec);
    };
    std::vector<std::string> written;
    auto doc = make_sources(font, for_build, features, false, [&](std::size_t, const std::string& file, UfoFont ufo) -> std::expected<void, lang::Text> {
        fs::path path = folder / file;
        if (auto r = check_old_ufo(path); !r) return r;
        files::remove_stale_temporaries(path);
        fs::path temp;
        for (int attempt = 0;; ++attempt) {
            temp = files::fresh_temporary_path(path);
            if (::mkdir(temp.c_str(), 0777) == 0) break;
            const int error = errno;
            if (error != EEXIST || attempt == 99)
                return std::unexpected(system_text(error, path.string()));
        }
        staged.push_back({temp, path});
        if (auto marked = files::mark_staged(temp); !marked)
            return std::unexpected(lang::io_text(marked.error(), path.string()));
        if (auto r = write_ufo(ufo, temp.string()); !r) return std::unexpected(name_target(r.error(), temp, path));
        written.push_back(path.string());
        return {};
    }, Handover::in_order, unmerged);
    if (!doc) {
        discard();
        return std::unexpected(doc.error());
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const auto& st = staged[i];
        const bool had = fs::exists(fs::symlink_status(st.target, ec));
        fs::path old;
        if (had) {
            // The previous export is set aside under a temporary's name and marked there, so that
            // a kill before it is removed leaves it for the next export to sweep.
            for (int attempt = 0; attempt < 100; ++attempt) {
                old = files::fresh_temporary_path(st.target);
                if (!fs::exists(fs::symlink_status(old, ec))) break;
            }
            if (::rename(st.target.c_str(), old.c_str()) != 0) {
                const int error = errno;
                discard();
                return std::unexpected(system_text(error, st.target.string()));
            }
            (void)files::mark_staged(old);
        }
        if (::rename(st.temp.c_str(), st.target.c_str()) != 0) {
            const int error = errno;
            if (had && ::rename(old.c_str(), st.target.c_str()) == 0) files::unmark_staged(st.target);
            discard();
            return std::unexpected(system_text(error, st.target.string()));
        }
        files::unmark_staged(st.target);
        if (had) fs::remove_all(old, ec);
    }
    std::string family = file_part(font.info.family);
    if (family.empty()) family = "Fonte";
    if (written.empty()) return (folder / (family + "-Fonte.ufo")).string();
    if (!*doc) return written.front();
    fs::path ds_path = folder / (family + ".designspace");
    // A temporary of this process's own, created afresh: two exports into one folder never
    // share it, and a link planted in its place is never written through.
    if (auto done = files::write_atomic(ds_path, write_designspace(**doc)); !done) {
        const lang::Text reason = lang::io_text(done.error());
        return std::unexpected(lang::Text{"failed to open/write designspace file: " + reason.detail,
                                          "failed to open/write designspace file: " + reason.detail_fr});
    }
    return ds_path.string();
}

}  // namespace

std::expected<Sources, lang::Text> sources_for_build(const model::Font& font, std::vector<std::string>* unmerged) {
    // A UFO has no smart components: they are written drawn in.
    if (std::optional<model::Font> drawn = interp::smart_drawn(font)) return sources_for_build(*drawn, unmerged);
    Sources out;
    auto built = features::build_code(font, font.auto_features ? features::regenerated(font) : font.features);
    if (!built) return std::unexpected(std::move(built.error()));
    const std::string code = std::move(*built);
    // Each UFO made and read back on a thread of its own, into its own place.
    std::vector<std::pair<std::string, UfoFont>> made(font.masters.size());
    auto doc = make_sources(
        font, true, code, true,
        [&](std::size_t place, const std::string& file, UfoFont ufo) -> std::expected<void, lang::Text> {
            if (auto r = detail::read_back(ufo, file); !r) return std::unexpected(r.error().texts());
            ufo.include_folder = font.include_folder;
            made[place] = {file, std::move(ufo)};
            return {};
        },
        Handover::side_by_side, unmerged);
    if (!doc) return std::unexpected(doc.error());
    const std::size_t count = *doc ? font.masters.size() : std::min<std::size_t>(1, font.masters.size());
    made.resize(count);
    out.ufos = std::move(made);
    if (*doc) {
        // A small document: its own writer and reader give its numbers and texts exactly.
        auto read = parse_designspace(write_designspace(**doc));
        if (!read) return std::unexpected(read.error().texts());
        out.designspace = std::move(*read);
    }
    return out;
}

std::expected<std::string, lang::Text> export_sources(const model::Font& font, const std::string& folder, bool for_build,
                                                      std::vector<std::string>* unmerged) {
    if (std::optional<model::Font> drawn = interp::smart_drawn(font)) return export_sources(*drawn, folder, for_build, unmerged);
    // The generated blocks follow the glyphs as they are now; the font itself is left as it is.
    auto code = features::build_code(font, font.auto_features ? features::regenerated(font) : font.features);
    if (!code) return std::unexpected(std::move(code.error()));
    return write_sources(font, *code, folder, for_build, unmerged);
}

}  // namespace quillery::ufo
