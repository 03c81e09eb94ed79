// UFO and designspace sources into the font model.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/fea/fea.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/loaded/loaded.h"
#include "core/model/glyph.h"
#include "core/threads/threads.h"
#include "core/ufo/detail.h"

namespace quillery::ufo {

namespace {

using detail::plist_element;

// Reading is mostly waiting on the disk, so a few more threads than cores pay.
constexpr std::size_t max_source_readers = 16;

std::int64_t saturate_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// The string items of a font-lib array; a value that is not an array counts as absent.
std::vector<std::string> lib_names(const UfoFont& ufo, std::string_view key) {
    std::vector<std::string> out;
    const Plist* v = ufo.lib.find(key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : v->items)
        if (item.is_string()) out.push_back(item.text);
    return out;
}

std::string master_id(std::size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "m%02zu", n);
    return buf;
}

// Whether the contour is drawn with quadratic curves: it has a `qcurve` point, or it is closed
// and every point is off the curve (the TrueType circle, whose on-curve points all lie halfway
// between two off-curve points).
bool is_quadratic(const UfoContour& contour) {
    const auto& pts = contour.points;
    if (std::any_of(pts.begin(), pts.end(), [](const Point& p) { return p.type == PointType::qcurve; })) return true;
    return !pts.empty() && std::all_of(pts.begin(), pts.end(), [](const Point& p) { return p.type == PointType::off; });
}

model::NodeKind kind_of(PointType type) {
    switch (type) {
    case PointType::move: return model::NodeKind::Move;
    case PointType::line: return model::NodeKind::Line;
    case PointType::curve: return model::NodeKind::Curve;
    case PointType::off:
    case PointType::qcurve: break;
    }
    return model::NodeKind::Off;
}

std::optional<std::string> metric_key(const Plist& lib, std::string_view own, std::string_view glyphs_key) {
    const Plist* v = lib.find(own);
    if (!v) v = lib.find(glyphs_key);
    if (v && v->is_string() && !v->text.empty()) return v->text;
    return std::nullopt;
}

using Left = model::ImportNotes::Left;

std::string written_number(double v) { return fmt::format("{}", v); }

// Whether the font keeps the whole of a lib's list of feature writers: dictionaries of a class and
// of options that give the mode alone.
bool writers_kept_whole(const Plist& list) {
    if (!list.is_array()) return false;
    for (const Plist& entry : list.items) {
        if (!entry.is_dict()) return false;
        for (const auto& [key, value] : entry.dict) {
            if (key == "class" && value.is_string() && !value.text.empty()) continue;
            if (key != "options" || !value.is_dict()) return false;
            for (const auto& [option, v] : value.dict)
                if (option != "mode" || !v.is_string()) return false;
        }
        if (!entry.find("class")) return false;
    }
    return true;
}

}  // namespace

void count_left_in_ufo(model::Font& font, const UfoFont& ufo, const model::Master& master,
                       const std::set<std::string, std::less<>>& layers_read) {
    model::ImportNotes& notes = font.load_notes;
    // Font information the font takes, or that the OS/2 and post tables take from the source
    // (the table values' keys besides).
    static const std::set<std::string_view> read = {
        "familyName", "styleName", "copyright", "versionMajor", "versionMinor", "unitsPerEm", "ascender", "descender",
        "xHeight", "capHeight", "italicAngle", "openTypeNameDesigner", "openTypeNameDesignerURL",
        "openTypeNameManufacturer", "openTypeNameManufacturerURL", "openTypeNameLicense", "openTypeNameLicenseURL",
        "openTypeNameDescription", "openTypeOS2VendorID", "openTypeHheaAscender", "openTypeHheaDescender",
        "openTypeHheaLineGap", "openTypeOS2TypoAscender", "openTypeOS2TypoDescender", "openTypeOS2TypoLineGap",
        "openTypeOS2WinAscent", "openTypeOS2WinDescent", "postscriptUnderlinePosition", "postscriptUnderlineThickness"};
    static const std::set<std::string_view> zones = {"postscriptBlueValues", "postscriptOtherBlues",
                                                     "postscriptFamilyBlues", "postscriptFamilyOtherBlues"};
    // Keys the sources' export makes again from the font: what differs is replaced there.
    const StyleMap sm = style_map(font.info.family, master.name);
    const std::pair<std::string_view, Plist> derived[] = {
        {"openTypeOS2WeightClass", Plist::integer(weight_class(master))},
        {"styleMapFamilyName", Plist::string(sm.family)},
        {"styleMapStyleName", Plist::string(sm.bold && sm.italic ? "bold italic" : sm.bold ? "bold" : sm.italic ? "italic" : "regular")},
        {"postscriptFontName", Plist::string(postscript_name(font.info.family, master.name))}};
    for (const auto& [key, value] : ufo.info.dict) {
        if (read.contains(key) || detail::stated_value_key(key)) continue;
        if (key == "guidelines") {
            notes.left_count(Left::guides) += value.items.size();
        } else if (zones.contains(key)) {
            notes.left_count(Left::alignment_zones) += value.items.size() / 2;
        } else if (key == "postscriptStemSnapH" || key == "postscriptStemSnapV") {
            notes.left_count(Left::stems) += value.items.size();
        } else if (auto d = std::find_if(std::begin(derived), std::end(derived), [&](const auto& p) { return p.first == key; });
                   d != std::end(derived)) {
            const bool same = d->second.is_number() ? value.is_number() && value.number == d->second.number
                                                    : value.is_string() && value.text == d->second.text;
            if (!same)
                notes.replaced.push_back(fmt::format("{} {} → {}", key, value.is_number() ? written_number(value.number) : lang::quote(value.text),
                                                     d->second.is_number() ? written_number(d->second.number) : lang::quote(d->second.text)));
        } else {
            ++notes.left_count(Left::info_keys);
        }
    }
    // The font lib keys the font reads.
    static const std::set<std::string_view> read_keys = {"public.glyphOrder", "public.skipExportGlyphs", OPENTYPE_CATEGORIES_KEY,
                                                         POSTSCRIPT_NAMES_KEY};
    for (const auto& [key, value] : ufo.lib.dict) {
        if (key == FEATURE_WRITERS_KEY ? !writers_kept_whole(value)
                                       : !read_keys.contains(key) && !detail::table_value_key(model::UfoPlace::lib, key))
            ++notes.left_count(Left::font_lib_keys);
        // A key the font reads, of another kind than its own, is read as an empty one: said, with
        // the element the file gives and the one the key takes.
        const bool list = key == FEATURE_WRITERS_KEY;
        if ((list || key == OPENTYPE_CATEGORIES_KEY || key == POSTSCRIPT_NAMES_KEY) && (list ? !value.is_array() : !value.is_dict()))
            notes.replaced.push_back(fmt::format("{} <{}> → <{}/>", key, plist_element(value), list ? "array" : "dict"));
    }
    static const std::set<std::string_view> glyph_keys = {
        "com.schriftgestaltung.Glyphs.ComponentInfo", "com.marblecove.quillery.lsbKey",
        "com.marblecove.quillery.rsbKey", "com.marblecove.quillery.widthKey",
        "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey", "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey",
        "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey", GLYPHS_CATEGORY_KEY, GLYPHS_SUB_CATEGORY_KEY};
    for (std::size_t li = 0; li < ufo.layers.size(); ++li) {
        const UfoLayer& layer = ufo.layers[li];
        const bool background = layer.name == "public.background";
        if (li != 0 && !background && !layers_read.contains(layer.name)) {
            ++notes.left_count(Left::other_layers);
            continue;
        }
        if (background) continue;  // its outlines are read, nothing else of it is looked at
        for (const UfoGlyph& g : layer.glyphs) {
            notes.left_count(Left::guides) += g.guidelines;
            notes.left_count(Left::images) += g.image ? 1 : 0;
            for (const auto& [key, value] : g.lib.dict)
                if (!glyph_keys.contains(key)) ++notes.left_count(Left::glyph_lib_keys);
        }
    }
}

std::optional<std::vector<model::FeatureWriter>> feature_writers(const Plist& lib) {
    const Plist* list = lib.find(FEATURE_WRITERS_KEY);
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<model::FeatureWriter> out;
    for (const Plist& entry : list->items) {
        const Plist* name = entry.is_dict() ? entry.find("class") : nullptr;
        if (!name || !name->is_string() || name->text.empty()) continue;
        model::FeatureWriter w{name->text, {}};
        if (const Plist* options = entry.find("options"); options && options->is_dict())
            if (const Plist* mode = options->find("mode"); mode && mode->is_string()) w.mode = mode->text;
        out.push_back(std::move(w));
    }
    return out;
}

void read_info(model::Font& font, const UfoFont& ufo) {
    font.feature_writers = feature_writers(ufo.lib);
    auto& info = font.info;
    const StatedInfo said = stated_info(ufo.info);
    info.family = said.family.value_or("Sans titre");
    info.designer = said.designer.value_or("");
    info.designer_url = said.designer_url.value_or("");
    info.manufacturer = said.manufacturer.value_or("");
    info.manufacturer_url = said.manufacturer_url.value_or("");
    info.copyright = said.copyright.value_or("");
    info.license = said.license.value_or("");
    info.license_url = said.license_url.value_or("");
    info.description = said.description.value_or("");
    if (said.vendor) info.vendor_id = *said.vendor;
    // A number stored as another is said so.
    auto replaced = [&](std::string_view key, double written, std::uint16_t kept) {
        if (written != static_cast<double>(kept)) font.load_notes.replaced.push_back(fmt::format("{} {} → {}", key, written_number(written), kept));
    };
    if (const auto& v = said.version_major) {
        std::int64_t major = std::max<std::int64_t>(0, saturate_i64(*v));
        info.version_major = static_cast<std::uint16_t>(static_cast<std::uint64_t>(major) & 0xFFFF);
        replaced("versionMajor", *v, info.version_major);
    } else {
        info.version_major = 1;
    }
    if (const auto& v = said.version_minor) {
        info.version_minor = static_cast<std::uint16_t>(static_cast<std::uint64_t>(saturate_i64(*v)) & 0xFFFF);
        replaced("versionMinor", *v, info.version_minor);
    } else {
        info.version_minor = 0;
    }
    if (const auto& v = said.units_per_em) {
        double u = std::isnan(*v) ? 0.0 : std::min(65535.0, std::max(0.0, *v));
        info.upm = static_cast<std::uint16_t>(u);
        replaced("unitsPerEm", *v, info.upm);
    } else {
        info.upm = 1000;
    }
    // The table values the info and the lib state, read by their one reader (the info was
    // checked by it when the folder was read).
    auto& tables = *info.tables;
    tables = {};
    detail::read_stated_values(ufo.info, &ufo.lib, tables, font.load_notes.replaced);
    font.features = ufo.features;
}

model::Master master_from_info(const UfoFont& ufo, const std::string& id) {
    model::Master m;
    m.id = id;
    const StatedInfo said = stated_info(ufo.info);
    const double u = said.units_per_em.value_or(1000.0);
    m.name = said.style.value_or("Regular");
    m.ascender = said.ascender.value_or(0.8 * u);
    m.descender = said.descender.value_or(-0.2 * u);
    m.x_height = said.x_height.value_or(0.5 * u);
    m.cap_height = said.cap_height.value_or(0.7 * u);
    m.italic_angle = said.italic_angle.value_or(0.0);
    m.line_gap = said.hhea_line_gap.value_or(0.0);
    // The declared line metrics by their one reader (the info was checked by it when the folder
    // was read).
    detail::read_stated_metrics(ufo.info, m.declared);
    m.kerning = ufo.kerning;
    m.location.clear();
    return m;
}

namespace {

void add_contour(model::Layer& layer, const UfoContour& c) {
    if (c.points.empty()) return;
    if (is_quadratic(c)) {
        if (auto els = contour_elements(c)) {
            for (auto& contour : model::Contour::from_path_elements(*els)) {
                // The on-curve points drawn smooth stay smooth; the implied ones are not.
                for (auto& node : contour.nodes)
                    if (node.kind != model::NodeKind::Off)
                        node.smooth = std::any_of(c.points.begin(), c.points.end(), [&](const Point& p) {
                            return p.smooth && p.type != PointType::off && p.x == node.x && p.y == node.y;
                        });
                layer.contours.push_back(std::move(contour));
            }
        }
        return;
    }
    model::Contour contour;
    contour.closed = c.points.front().type != PointType::move;
    contour.nodes.reserve(c.points.size());
    for (const auto& p : c.points) {
        model::Node n;
        n.x = p.x;
        n.y = p.y;
        n.smooth = p.smooth;
        n.kind = kind_of(p.type);
        contour.nodes.push_back(n);
    }
    if (contour.closed) {
        auto first_on = std::find_if(contour.nodes.begin(), contour.nodes.end(),
                                     [](const model::Node& n) { return n.kind != model::NodeKind::Off; });
        if (first_on != contour.nodes.end()) std::rotate(contour.nodes.begin(), first_on, contour.nodes.end());
    }
    layer.contours.push_back(std::move(contour));
}

// With `spent` (the glyph itself), each contour's points are released once converted, so that a
// glyph of millions of points is never held twice.
model::Layer to_layer(const UfoGlyph& g, UfoGlyph* spent) {
    model::Layer layer;
    layer.width = g.width;
    for (std::size_t i = 0; i < g.contours.size(); ++i) {
        add_contour(layer, g.contours[i]);
        if (spent) std::vector<Point>().swap(spent->contours[i].points);
    }
    const Plist* info = g.lib.find("com.schriftgestaltung.Glyphs.ComponentInfo");
    bool have_info = info && info->is_array();
    for (std::size_t i = 0; i < g.components.size(); ++i) {
        const auto& uc = g.components[i];
        model::Component c;
        c.base = uc.base;
        c.xform = {uc.xform[0], uc.xform[1], uc.xform[2], uc.xform[3], uc.xform[4], uc.xform[5]};
        c.aligned = false;
        if (have_info) {
            c.aligned = true;
            for (const auto& entry : info->items) {
                const Plist* index = entry.find("index");
                if (!index || !index->is_integer() || index->number != static_cast<double>(i)) continue;
                const Plist* alignment = entry.find("alignment");
                if (alignment && alignment->is_integer()) c.aligned = alignment->number != -1.0;
                break;
            }
        }
        layer.components.push_back(std::move(c));
    }
    for (const auto& a : g.anchors)
        if (a.name) layer.anchors.push_back({*a.name, a.x, a.y});
    layer.lsb_key = metric_key(g.lib, "com.marblecove.quillery.lsbKey", "com.schriftgestaltung.Glyphs.glyph.leftMetricsKey");
    layer.rsb_key = metric_key(g.lib, "com.marblecove.quillery.rsbKey", "com.schriftgestaltung.Glyphs.glyph.rightMetricsKey");
    layer.width_key = metric_key(g.lib, "com.marblecove.quillery.widthKey", "com.schriftgestaltung.Glyphs.glyph.widthMetricsKey");
    return layer;
}

// A UFO component's offset is explicit: a component that automatic alignment would move is
// no longer aligned, so opening the sources never moves it.
void keep_offsets(model::Font& font) {
    font.reindex();
    for (const auto& [glyph, key] : loaded::aligned_would_move(font, 0))
        for (auto& c : font.glyphs[glyph].layers[key].components) c.aligned = false;
}

}  // namespace

namespace {

// The glyph of that name by the font's name index alone. `Font::glyph_index` reads every glyph
// when a name is not in the index, so a loop over many new names would grow with their square;
// the loops below rebuild the index first and keep it complete as they add glyphs.
std::optional<std::size_t> indexed_glyph(const model::Font& font, std::string_view name) {
    const auto it = font.name_index.find(name);
    if (it == font.name_index.end() || it->second >= font.glyphs.size() || font.glyphs[it->second].name != name)
        return std::nullopt;
    return it->second;
}

// The production names of the font lib, kept on the glyphs that have none yet where they
// differ from the name the export would derive (a glyph the lib leaves out keeps its own name
// in the binary, unless the flag turns production names off); the flag.
void read_production_names(model::Font& font, const UfoFont& ufo) {
    const Plist* use = ufo.lib.find(detail::key_of<&model::TableValues::production_names>());
    const bool flag = use && use->kind == Plist::Kind::Bool;
    if (flag && !use->flag) font.info.tables->production_names = false;
    const Plist* names = ufo.lib.find(POSTSCRIPT_NAMES_KEY);
    if (!names || !names->is_dict()) {
        // A UFO that lists no production names is built with its own names, unless its flag
        // asks for production names.
        if (!flag) font.info.tables->production_names = false;
        return;
    }
    std::vector<std::size_t> stated;
    std::set<std::string_view> listed;
    for (const auto& [name, value] : names->dict) {
        listed.insert(name);
        auto index = indexed_glyph(font, name);
        if (!index || !value.is_string() || value.text.empty() || !font.glyphs[*index].production.empty()) continue;
        font.glyphs[*index].production = value.text;
        stated.push_back(*index);
    }
    // With production names turned off, the lib lists the stated names alone.
    const bool off = font.info.tables->production_names == false;
    for (std::size_t i = 0; i < font.glyphs.size() && !off; ++i)
        if (model::Glyph& g = font.glyphs[i]; !listed.contains(g.name) && g.production.empty()) {
            g.production = g.name;
            stated.push_back(i);
        }
    for (std::size_t i : stated) {
        model::Glyph& g = font.glyphs[i];
        std::string production = std::move(g.production);
        g.production.clear();
        if (glyphdata::production_name(font, g) != production) g.production = std::move(production);
    }
}

}  // namespace

model::Layer layer_from_glyph(const UfoGlyph& g) { return to_layer(g, nullptr); }

model::Layer layer_from_glyph(UfoGlyph&& g) { return to_layer(g, &g); }

namespace {

// A UFO's glyphs of its default layer in the order the font takes them (its glyph order, then
// the others in byte order), each with its layer made: the part of reading a master's glyphs
// that needs no font, made side by side.
struct MadeGlyphs {
    std::vector<std::size_t> order;  // places in the default layer
    std::vector<model::Layer> layers;
    std::vector<char> quadratic;  // whether the glyph's outline holds quadratic curves
};

MadeGlyphs made_glyphs(UfoFont& ufo, Outlines outlines) {
    MadeGlyphs made;
    if (ufo.layers.empty()) return made;
    UfoLayer& layer = ufo.layers.front();
    const UfoLayer* background = ufo.layer("public.background");
    std::set<std::string_view> listed;
    // A name the glyph order lists twice is taken once, where it first stands.
    for (const auto& name : lib_names(ufo, "public.glyphOrder"))
        if (const UfoGlyph* g = layer.find(name); g && listed.insert(g->name).second)
            made.order.push_back(static_cast<std::size_t>(g - layer.glyphs.data()));
    for (std::size_t i = 0; i < layer.glyphs.size(); ++i)  // already in byte order
        if (!listed.contains(layer.glyphs[i].name)) made.order.push_back(i);
    made.layers.resize(made.order.size());
    made.quadratic.resize(made.order.size());
    threads::parallel_for(made.order.size(), [&](std::size_t k) {
        UfoGlyph& ug = layer.glyphs[made.order[k]];
        made.quadratic[k] = std::any_of(ug.contours.begin(), ug.contours.end(), [](const UfoContour& c) { return is_quadratic(c); });
        model::Layer& l = made.layers[k];
        l = outlines == Outlines::release ? layer_from_glyph(std::move(ug)) : layer_from_glyph(ug);
        if (background)
            if (const UfoGlyph* bg = background->find(ug.name)) l.background = layer_from_glyph(*bg).contours;
    }, {.per_thread = 64, .chunk = 16});
    return made;
}

// The glyphs `made` from the UFO, taken into the font under the master `id`: a glyph the font
// does not have yet is added with its code points, note and stated classes.
void take_glyphs(model::Font& font, UfoFont& ufo, const std::string& id, MadeGlyphs made) {
    auto skip_list = lib_names(ufo, "public.skipExportGlyphs");
    std::set<std::string, std::less<>> skip(skip_list.begin(), skip_list.end());
    font.reindex();
    // The glyph each made layer goes to, the missing ones added in order; the layers are then
    // put in place side by side (a layer's glyph names are distinct: one glyph per layer).
    std::vector<std::size_t> places(made.order.size());
    for (std::size_t k = 0; k < made.order.size(); ++k) {
        const UfoGlyph* ug = &ufo.layers.front().glyphs[made.order[k]];
        auto index = indexed_glyph(font, ug->name);
        if (!index) {
            model::Glyph g = model::Glyph::make(ug->name);
            g.unicodes = ug->unicodes;
            g.note = ug->note.value_or("");
            g.export_ = !skip.contains(ug->name);
            auto stated = [&](std::string_view key, std::string& field) {
                if (const Plist* v = ug->lib.find(key); v && v->is_string()) field = v->text;
            };
            stated(GLYPHS_CATEGORY_KEY, g.stated.category);
            stated(GLYPHS_SUB_CATEGORY_KEY, g.stated.sub_category);
            font.glyphs.push_back(std::move(g));
            index = font.glyphs.size() - 1;
            font.name_index.insert_or_assign(ug->name, *index);
        }
        if (made.quadratic[k]) font.load_notes.quadratic_paths.push_back(fmt::format("{} ({})", ug->name, id));
        places[k] = *index;
    }
    threads::parallel_for(places.size(), [&](std::size_t k) {
        font.glyphs[places[k]].layers.insert_or_assign(id, std::move(made.layers[k]));
    }, {.per_thread = 64, .chunk = 16});
    for (const auto& [name, members] : ufo.groups)
        if (!font.groups.contains(name)) font.groups.emplace(name, members);
    read_production_names(font, ufo);
}

}  // namespace

void read_glyphs(model::Font& font, UfoFont& ufo, const std::string& id, Outlines outlines) {
    take_glyphs(font, ufo, id, made_glyphs(ufo, outlines));
}

void fill_missing_layers(model::Font& font) {
    auto ids = model::master_ids(font.masters);
    double width = 0.6 * static_cast<double>(font.info.upm);
    for (auto& g : font.glyphs)
        for (const auto& id : ids)
            if (!g.layers.contains(id)) {
                model::Layer l;
                l.width = width;
                g.layers.emplace(id, std::move(l));
            }
    font.reindex();
}

void read_layout_classes(model::Font& font, const Plist& lib) {
    const Plist* stated = lib.find(OPENTYPE_CATEGORIES_KEY);
    font.classes_from_anchors = !stated || !stated->is_dict();
    if (font.classes_from_anchors) return;
    for (auto& g : font.glyphs) {
        const Plist* v = stated->find(g.name);
        const bool known = v && v->is_string() && glyphdata::layout_class_of_word(v->text);
        g.stated.opentype = known ? v->text : std::string(glyphdata::layout_class_word(glyphdata::LayoutClass::none));
    }
}

namespace {

// The folder a UFO's feature code includes are read from: the UFO's parent folder.
std::string include_folder_of(const std::string& ufo_path) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(ufo_path), ec).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.parent_path().string();
}

// The font's information from the UFO at `ufo_path` that it is read from (its default source),
// and the folder its feature code's includes are read from, the files there it cannot read noted.
void read_source_info(model::Font& font, const UfoFont& ufo, const std::string& ufo_path) {
    read_info(font, ufo);
    font.include_folder = include_folder_of(ufo_path);
    font.load_notes.unread_includes = fea::unread_includes(font.features, font.include_folder);
}

// What a source is read with: every layer, or with `options` leaving the backgrounds out, the
// default one and `layers`.
ReadOptions read_options(const ImportOptions& options, std::set<std::string, std::less<>> layers = {}) {
    if (options.backgrounds) return {};
    return {.layers = std::move(layers)};
}

}  // namespace

std::expected<model::Font, files::ReadError> import_ufo(const std::string& path, const ImportOptions& options) {
    auto ufo = read_ufo(path, read_options(options));
    if (!ufo) return std::unexpected(ufo.error());
    model::Font font;
    font.masters = {master_from_info(*ufo, "m01")};
    read_source_info(font, *ufo, path);
    count_left_in_ufo(font, *ufo, font.masters.front(), {});
    read_glyphs(font, *ufo, "m01", Outlines::release);
    fill_missing_layers(font);
    read_layout_classes(font, ufo->lib);
    keep_offsets(font);
    loaded::note_kerning_groups(font);
    loaded::finish(font);
    return font;
}

std::expected<std::string, files::ReadError> add_ufo_master(model::Font& font, const std::string& path) {
    auto ufo = read_ufo(path);
    if (!ufo) return std::unexpected(ufo.error());
    std::string reference = font.masters.front().id;
    model::Location location = font.masters.front().location;
    std::string id = font.add_master("", reference);
    model::Master m = master_from_info(*ufo, id);
    m.location = location;
    font.masters.back() = std::move(m);
    for (auto& g : font.glyphs) g.layers.erase(id);
    read_glyphs(font, *ufo, id, Outlines::release);
    fill_missing_layers(font);
    return id;
}

double design_to_user(const DsAxis& axis, double design) {
    model::Axis a;
    a.map = axis.map;
    return a.to_user(design);
}

model::Location source_location(const std::vector<DsAxis>& axes, const std::vector<Dimension>& dims) {
    model::Location out;
    for (const auto& axis : axes) {
        auto dim = std::find_if(dims.begin(), dims.end(), [&](const Dimension& d) { return d.name == axis.name; });
        if (dim == dims.end()) continue;
        if (dim->user_value) {
            out[axis.tag] = *dim->user_value;
            continue;
        }
        if (!dim->xvalue) continue;
        float v = static_cast<float>(*dim->xvalue);
        if (axis.map.size() < 2) {
            out[axis.tag] = v;
            continue;
        }
        std::vector<std::pair<float, float>> pairs;  // (design, user)
        for (const auto& [user, design] : axis.map) pairs.emplace_back(static_cast<float>(design), static_cast<float>(user));
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        float result = pairs.back().second;
        if (v <= pairs.front().first) {
            result = pairs.front().second;
        } else {
            for (std::size_t i = 1; i < pairs.size(); ++i) {
                if (pairs[i].first >= v) {
                    auto [d0, u0] = pairs[i - 1];
                    auto [d1, u1] = pairs[i];
                    float t = d1 == d0 ? 0.0f : (v - d0) / (d1 - d0);
                    result = u0 + t * (u1 - u0);
                    break;
                }
            }
        }
        out[axis.tag] = result;
    }
    return out;
}

// The designspace's rules as the model's, every set of conditions kept, in user values (the
// document's conditions are design values). A rule of one condition keeps the single range, its
// open ends at the axis's ends. A set that can never hold or cannot be told is left out, and
// named in `dropped`: a condition on an axis the document does not declare, one whose bound is
// not a number or whose minimum is above its maximum, and a set without a condition.
namespace {

using Dropped = model::ImportNotes::DroppedConditions;

// Why a set of conditions is left out, with what it names; none when it is kept.
std::optional<Dropped> set_fault(const Designspace& doc, const std::vector<DsCondition>& set) {
    if (set.empty()) return Dropped{.count = 0, .reason = Dropped::Reason::empty_set};
    for (const auto& c : set) {
        if (std::none_of(doc.axes.begin(), doc.axes.end(), [&](const DsAxis& a) { return a.name == c.name; }))
            return Dropped{.axis = c.name, .count = set.size(), .reason = Dropped::Reason::unknown_axis};
        if (c.unreadable)
            return Dropped{.axis = c.name, .count = set.size(), .reason = Dropped::Reason::not_a_number, .value = *c.unreadable};
        if (c.minimum && c.maximum && *c.minimum > *c.maximum)
            return Dropped{.axis = c.name, .count = set.size(), .reason = Dropped::Reason::inverted,
                           .value = fmt::format("{} > {}", detail::number_text(*c.minimum), detail::number_text(*c.maximum))};
    }
    return std::nullopt;
}

// A rule (of the document or of the font) is named by its name, or by its first substitution.
template <class Rule>
std::string rule_label(const Rule& r) {
    if (!r.name.empty() || r.subs.empty()) return r.name;
    return r.subs.front().first + " → " + r.subs.front().second;
}

}  // namespace

std::vector<model::Rule> model_rules(const Designspace& doc, std::vector<Dropped>* dropped) {
    std::vector<model::Rule> rules;
    const std::string feature = !doc.rules_feature.empty() ? doc.rules_feature : doc.rules_last ? "rclt" : "";
    for (const auto& r : doc.rules) {
        model::Rule rule;
        rule.name = r.name;
        rule.subs = r.subs;
        rule.feature = feature;
        // The faults of one kind and axis are told once, their conditions counted together.
        std::vector<Dropped> faults;
        for (const auto& set : r.condition_sets) {
            if (auto fault = set_fault(doc, set)) {
                auto same = std::find_if(faults.begin(), faults.end(), [&](const Dropped& d) {
                    return d.reason == fault->reason && d.axis == fault->axis && d.value == fault->value;
                });
                if (same != faults.end()) same->count += fault->count;
                else faults.push_back(std::move(*fault));
                continue;
            }
            std::vector<model::RuleCondition> conds;
            for (const auto& c : set) {
                auto axis = std::find_if(doc.axes.begin(), doc.axes.end(), [&](const DsAxis& a) { return a.name == c.name; });
                auto user = [&](const std::optional<double>& design) -> std::optional<double> {
                    if (!design) return std::nullopt;
                    return design_to_user(*axis, *design);
                };
                conds.push_back({axis->tag, user(c.minimum), user(c.maximum)});
            }
            rule.sets.push_back(std::move(conds));
        }
        if (dropped)
            for (auto& fault : faults) {
                fault.rule = rule_label(r);
                dropped->push_back(std::move(fault));
            }
        if (rule.sets.empty()) continue;
        const model::RuleCondition& first = rule.sets.front().front();
        auto axis = std::find_if(doc.axes.begin(), doc.axes.end(), [&](const DsAxis& a) { return a.tag == first.axis; });
        const double lo = axis->minimum.value_or(axis->default_), hi = axis->maximum.value_or(axis->default_);
        rule.axis = first.axis;
        rule.min = first.min.value_or(std::min(lo, hi));
        rule.max = first.max.value_or(std::max(lo, hi));
        if (rule.sets.size() == 1 && rule.sets.front().size() == 1) rule.sets.clear();
        rules.push_back(std::move(rule));
    }
    return rules;
}

namespace {

// The rules' substitutions that name a glyph the font does not have, which no build applies:
// named in `dropped`, one line per rule and glyph.
void note_missing_rule_glyphs(const model::Font& font, std::vector<Dropped>& dropped) {
    for (const auto& rule : font.rules) {
        std::vector<std::pair<std::string, std::size_t>> missing;
        for (const auto& [from, to] : rule.subs)
            for (const std::string* name : {&from, &to})
                if (!font.glyph_index(*name)) {
                    auto same = std::find_if(missing.begin(), missing.end(), [&](const auto& m) { return m.first == *name; });
                    if (same != missing.end()) ++same->second;
                    else missing.emplace_back(*name, 1);
                }
        const std::string label = rule_label(rule);
        for (auto& [name, count] : missing)
            dropped.push_back({.rule = label, .axis = std::move(name), .count = count, .reason = Dropped::Reason::missing_glyph});
    }
}

}  // namespace

namespace {

// The document's axes as the font's.
std::vector<model::Axis> axes_of(const Designspace& doc) {
    std::vector<model::Axis> axes;
    for (const auto& a : doc.axes) {
        model::Axis axis;
        axis.tag = a.tag;
        axis.name = a.name;
        axis.default_ = a.default_;
        axis.min = a.minimum.value_or(a.default_);
        axis.max = a.maximum.value_or(a.default_);
        axis.map = a.map;
        if (a.label != a.name) axis.label = a.label;
        axes.push_back(std::move(axis));
    }
    return axes;
}

// The document's instances; a family name is kept only where it is not the font's own. The
// table values of an instance's own font information are read as a source's are: what is read
// as another said in `said` after the instance's name, a value no field holds refused, the
// instance named as its source.
std::expected<std::vector<model::Instance>, files::ReadError> instances_of(const Designspace& doc, const std::string& family,
                                                                           std::vector<std::string>& said) {
    std::vector<model::Instance> instances;
    for (const auto& i : doc.instances) {
        model::Instance inst;
        inst.name = i.stylename ? *i.stylename : i.name.value_or("");
        inst.location = source_location(doc.axes, i.location);
        if (i.familyname && *i.familyname != family) inst.family = *i.familyname;
        if (i.font_info) {
            model::TableValues own;
            std::vector<std::string> own_said;
            if (auto fault = detail::read_stated_values(*i.font_info, nullptr, own, own_said)) {
                fault->source = inst.name;
                return std::unexpected(std::move(*fault));
            }
            for (std::string& text : own_said) said.push_back(fmt::format("{}: {}", inst.name, std::move(text)));
            inst.panose = own.panose;
            inst.fixed_pitch = own.fixed_pitch;
        }
        instances.push_back(std::move(inst));
    }
    return instances;
}

}  // namespace

namespace {

// Each layer source's glyphs become brace layers of the font's glyphs, read from its UFO as read
// already (`cache`) or by `load`.
template <class Load>
std::expected<void, files::ReadError> place_layer_sources(model::Font& font, const Designspace& doc,
                                                          const std::map<std::string, UfoFont>& cache, Load&& load) {
    for (const auto& src : doc.sources) {
        if (!src.layer) continue;
        const UfoFont* ufo = nullptr;
        if (auto it = cache.find(src.filename); it != cache.end()) {
            ufo = &it->second;
        } else {
            auto loaded = load(src.filename);
            if (!loaded) return std::unexpected(loaded.error());
            ufo = *loaded;
        }
        const UfoLayer* layer = ufo->layer(*src.layer);
        if (!layer) return std::unexpected(missing_layer(src));
        std::string key = model::brace_key(source_location(doc.axes, src.location));
        for (const auto& g : layer->glyphs) {
            auto index = indexed_glyph(font, g.name);
            if (!index) continue;
            font.glyphs[*index].layers.insert_or_assign(key, layer_from_glyph(g));
        }
    }
    return {};
}

// The source at the default location of the axes among the full sources `full` (the first of
// them when none is), whose information is the font's, as UFO compilers take the default
// source's.
std::size_t default_source(const Designspace& doc, const std::vector<model::Axis>& axes, const std::vector<std::size_t>& full) {
    for (const std::size_t p : full) {
        const model::Location at = source_location(doc.axes, doc.sources[p].location);
        const bool is_default = std::all_of(axes.begin(), axes.end(), [&](const model::Axis& axis) {
            auto it = at.find(axis.tag);
            return std::fabs((it != at.end() ? it->second : axis.default_) - axis.default_) < 1e-9;
        });
        if (is_default) return p;
    }
    return full.front();
}

}  // namespace

namespace {

// The document's rules, its instances and what reading them left out; a fault of an instance's
// own font information, naming the document.
std::optional<files::ReadError> take_rules_and_instances(model::Font& font, const Designspace& doc, const std::string& path) {
    font.rules = model_rules(doc, &font.load_notes.dropped_conditions);
    note_missing_rule_glyphs(font, font.load_notes.dropped_conditions);
    for (const auto& left : doc.left_instances) font.load_notes.left_instances.push_back(left);
    if (doc.feature_writers) font.feature_writers = doc.feature_writers;
    auto instances = instances_of(doc, font.info.family, font.load_notes.replaced);
    if (!instances) {
        instances.error().file = path;
        return std::move(instances.error());
    }
    font.instances = std::move(*instances);
    return std::nullopt;
}

}  // namespace

std::expected<model::Font, files::ReadError> import_designspace(const std::string& path, const ImportOptions& options) {
    auto doc = read_designspace(path);
    if (!doc) {
        doc.error().in_designspace = true;
        return std::unexpected(std::move(doc.error()));
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";

    model::Font font;
    font.masters.clear();
    font.axes = axes_of(*doc);

    std::map<std::string, UfoFont> cache;
    std::map<std::string, std::string> master_files;  // master id → its UFO
    // A source's fault names the source first.
    const auto in_source = [](const std::string& filename, files::ReadError fault) {
        fault.source = filename;
        return std::unexpected(std::move(fault));
    };
    // The layers the document's layer sources name, by file: read even without the backgrounds.
    std::map<std::string, std::set<std::string, std::less<>>> source_layers;
    for (const auto& src : doc->sources)
        if (src.layer) source_layers[src.filename].insert(*src.layer);
    auto load = [&](const std::string& filename) -> std::expected<const UfoFont*, files::ReadError> {
        auto ufo = read_ufo((folder / filename).string(), read_options(options, source_layers[filename]));
        if (!ufo) return in_source(filename, std::move(ufo.error()));
        auto& slot = cache[filename];
        slot = std::move(*ufo);
        return &slot;
    };

    // The full sources are read side by side, by a bounded number of threads (a document
    // may list hundreds of sources); their results are then taken in document
    // order, so the first failing source is still the one reported.
    std::vector<std::optional<std::expected<UfoFont, files::ReadError>>> loaded(doc->sources.size());
    std::vector<MadeGlyphs> made(doc->sources.size());
    std::vector<std::size_t> full;
    for (std::size_t p = 0; p < doc->sources.size(); ++p)
        if (!doc->sources[p].layer) full.push_back(p);
    // The glyph-name tables that taking the glyphs looks up are made meanwhile.
    threads::beside(glyphdata::make_tables, [&] {
        threads::parallel_for(
            full.size(),
            [&](std::size_t k) {
                const std::string& filename = doc->sources[full[k]].filename;
                const auto named = source_layers.find(filename);
                loaded[full[k]] = read_ufo((folder / filename).string(),
                                           read_options(options, named == source_layers.end() ? std::set<std::string, std::less<>>{} : named->second));
                if (*loaded[full[k]]) made[full[k]] = made_glyphs(**loaded[full[k]], Outlines::keep);
            },
            {.workers = static_cast<unsigned>(std::min<std::size_t>(full.size(), max_source_readers))});
    });
    if (!full.empty())
        if (const std::size_t main = default_source(*doc, font.axes, full); *loaded[main])
            read_source_info(font, **loaded[main], (folder / doc->sources[main].filename).string());
    for (std::size_t p = 0; p < doc->sources.size(); ++p) {
        const auto& src = doc->sources[p];
        if (src.layer) continue;
        auto& result = *loaded[p];
        if (!result) return in_source(src.filename, std::move(result.error()));
        auto& slot = cache[src.filename];
        slot = std::move(*result);
        std::expected<UfoFont*, files::ReadError> ufo = &slot;
        model::Master m = master_from_info(**ufo, master_id(p + 1));
        if (src.stylename) m.name = *src.stylename;
        m.location = source_location(doc->axes, src.location);
        std::set<std::string, std::less<>> layers_read;  // the layer sources' layers of this UFO
        for (const auto& other : doc->sources)
            if (other.layer && other.filename == src.filename) layers_read.insert(*other.layer);
        count_left_in_ufo(font, **ufo, m, layers_read);
        std::string id = m.id;
        font.masters.push_back(std::move(m));
        master_files.emplace(id, src.filename);
        take_glyphs(font, **ufo, id, std::move(made[p]));
    }
    if (font.masters.empty()) return std::unexpected(detail::refused(detail::Fault::designspace_without_sources));
    // The document's own list of glyphs left out of export joins the sources' lists.
    font.reindex();
    for (const auto& name : doc->skip_export)
        if (auto index = indexed_glyph(font, name)) font.glyphs[*index].export_ = false;

    if (auto placed = place_layer_sources(font, *doc, cache, load); !placed) return std::unexpected(std::move(placed.error()));

    if (auto fault = take_rules_and_instances(font, *doc, path)) return std::unexpected(std::move(*fault));
    fill_missing_layers(font);
    // A UFO compiler reads the glyph classes of the default source.
    const std::string& default_id = font.default_master().id;
    if (auto it = master_files.find(default_id); it != master_files.end())
        if (auto ufo = cache.find(it->second); ufo != cache.end()) read_layout_classes(font, ufo->second.lib);
    // The sources, no longer needed, are let go while the font is finished.
    threads::beside([&] { cache.clear(), loaded.clear(); },
                    [&] { keep_offsets(font), loaded::note_kerning_groups(font), loaded::finish(font); });
    return font;
}

}  // namespace quillery::ufo
