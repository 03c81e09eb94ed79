// Writing a font as a `.glyphs` file in format 3: one pass into one buffer, then one
// write to a temporary sibling that replaces the target only when complete.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/glyphs/detail.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/style_linking.h"
#include "core/model/tables.h"

namespace quillery::glyphs {

namespace fs = std::filesystem;

constexpr std::string_view quillery_prefix_line = "# Prefix: Quillery\n";

std::string quote(std::string_view text) {
    bool bare = !text.empty() && !(text[0] >= '0' && text[0] <= '9');
    for (char c : text)
        bare = bare && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-');
    if (bare) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    out += '"';
    return out;
}

std::string number(double value) {
    // Non-finite numbers have no property-list form; 0 keeps the file readable.
    if (!std::isfinite(value)) return "0";
    const double r = std::round(value);  // halves away from zero
    if (std::fabs(value - r) < 1e-6) {
        if (r >= 9.2233720368547758e18) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (r <= -9.2233720368547758e18) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(r));
    }
    std::string s = fmt::format("{:.3f}", value);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string axis_values(const std::vector<model::Axis>& axes, const model::Location& location) {
    std::string out;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        auto it = location.find(axes[i].tag);
        // The file holds design values.
        if (i) out += ',';
        out += number(axes[i].to_design(it != location.end() ? it->second : axes[i].default_));
    }
    return out;
}

std::map<std::string, std::string> kern_group_map(const model::Font& font, std::string_view prefix) {
    std::map<std::string, std::string> out;
    for (const auto& [group, members] : font.groups) {
        if (!group.starts_with(prefix)) continue;
        for (const auto& m : members) out[m] = group.substr(prefix.size());
    }
    return out;
}

namespace {

// A linear part that is a scale followed by a rotation is written with an angle, as the
// format composes a component (scaled first, then turned, then placed); anything else falls
// back on scale and slant.
void write_linear(std::string& out, const model::Affine& t) {
    if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) return;
    if (t.b == 0 && t.c == 0) {
        out += fmt::format("scale = ({},{});\n", number(t.a), number(t.d));
        return;
    }
    // translate · rotate(θ) · scale(sx, sy): a = sx·cos, b = sx·sin, c = −sy·sin, d = sy·cos. A
    // mirrored part is written mirrored across its x (a negative sx), as the format's users
    // draw a mirrored and turned component.
    const double det = t.a * t.d - t.b * t.c;
    const double sx = std::copysign(std::hypot(t.a, t.b), det < 0 ? -1.0 : 1.0);
    if (sx != 0 && std::fabs(t.a * t.c + t.b * t.d) < 1e-9) {
        const double cos = t.a / sx, sin = t.b / sx;
        const double sy = std::fabs(cos) > std::fabs(sin) ? t.d / cos : -t.c / sin;
        const double angle = std::atan2(sin, cos) * 180.0 / std::numbers::pi;
        out += fmt::format("angle = {};\n", number(angle));
        if (!(std::fabs(sx - 1) < 1e-12 && std::fabs(sy - 1) < 1e-12)) out += fmt::format("scale = ({},{});\n", number(sx), number(sy));
        return;
    }
    out += fmt::format("scale = ({},{});\nslant = ({},{});\n", number(t.a), number(t.d), number(t.c), number(t.b));
}

const char* node_type(const model::Node& n) {
    switch (n.kind) {
        case model::NodeKind::Curve: return n.smooth ? "cs" : "c";
        case model::NodeKind::Off: return "o";
        default: return n.smooth ? "ls" : "l";
    }
}

}  // namespace

void write_layer(std::string& out, const model::Layer& layer) {
    out += fmt::format("width = {};\n", number(layer.width));
    if (!layer.anchors.empty()) {
        out += "anchors = (\n";
        for (const auto& a : layer.anchors)
            out += fmt::format("{{\nname = {};\npos = ({},{});\n}},\n", quote(a.name), number(a.x), number(a.y));
        out += ");\n";
    }
    if (layer.components.empty() && layer.contours.empty()) return;
    out += "shapes = (\n";
    for (const auto& c : layer.components) {
        out += "{\n";
        if (!c.aligned) out += "alignment = -1;\n";
        if (!c.anchor.empty()) out += fmt::format("anchor = {};\n", quote(c.anchor));
        const auto& t = c.xform;
        // The angle key sorts before pos in the format's key order, so the linear part
        // is written first when it carries an angle.
        std::string linear;
        write_linear(linear, t);
        if (linear.starts_with("angle")) {
            const auto nl = linear.find('\n');
            out += linear.substr(0, nl + 1);
            linear.erase(0, nl + 1);
        }
        if (!c.piece.empty()) {
            out += "piece = {\n";
            for (const auto& [axis, value] : c.piece) out += fmt::format("{} = {};\n", quote(axis), number(value));
            out += "};\n";
        }
        out += fmt::format("pos = ({},{});\nref = {};\n", number(t.e), number(t.f), quote(c.base));
        out += linear;
        out += "},\n";
    }
    for (const auto& c : layer.contours) {
        out += fmt::format("{{\nclosed = {};\nnodes = (\n", c.closed ? 1 : 0);
        for (const auto& n : c.nodes) out += fmt::format("({},{},{}),\n", number(n.x), number(n.y), node_type(n));
        out += ");\n},\n";
    }
    out += ");\n";
}

namespace {

// The names of the masters' number values, each once, in name order.
std::vector<std::string> number_names(const model::Font& font) {
    std::set<std::string> names;
    for (const auto& m : font.masters)
        for (const auto& [name, value] : m.numbers) names.insert(name);
    return {names.begin(), names.end()};
}

// The masters as the file holds them: in the order of the source they were read from (those
// made here after them, in the font's order), each under the id the source gave it; a master
// without one, or whose id another took first, under the font's own id (made unique).
struct WrittenMasters {
    std::vector<const model::Master*> order;
    std::unordered_map<std::string, std::string> id;  // the font's id → the file's
    const std::string& of(const std::string& model_id) const {
        auto it = id.find(model_id);
        return it == id.end() ? model_id : it->second;
    }
};

WrittenMasters written_masters(const model::Font& font) {
    WrittenMasters out;
    for (const auto& m : font.masters) out.order.push_back(&m);
    std::stable_sort(out.order.begin(), out.order.end(), [](const model::Master* a, const model::Master* b) {
        const auto key = [](const model::Master* m) { return m->source_index.value_or(std::numeric_limits<std::uint32_t>::max()); };
        return key(a) < key(b);
    });
    std::set<std::string> taken;
    for (const model::Master* m : out.order)
        if (!m->source_id.empty() && !out.id.contains(m->id) && taken.insert(m->source_id).second) out.id[m->id] = m->source_id;
    for (const model::Master* m : out.order) {
        if (out.id.contains(m->id)) continue;
        std::string id = m->id;
        for (int n = 2; !taken.insert(id).second; ++n) id = fmt::format("{}-{}", m->id, n);
        out.id[m->id] = id;
    }
    return out;
}

// The classes, prefixes and features of the source's feature code, each as the source states
// it: its name or tag, its code, its automatic and disabled flags, its notes, a feature's labels.
void write_pieces(std::string& out, const model::FeatureOrigin& origin) {
    using Kind = model::FeaturePiece::Kind;
    for (const auto& [kind, key] : {std::pair{Kind::class_, "classes"}, {Kind::prefix, "featurePrefixes"}, {Kind::feature, "features"}}) {
        std::string list;
        for (const model::FeaturePiece& p : origin.pieces) {
            if (p.kind != kind) continue;
            std::string entry = "{\n";
            if (p.automatic) entry += "automatic = 1;\n";
            entry += fmt::format("code = {};\n", quote(origin.code(p)));
            if (p.disabled) entry += "disabled = 1;\n";
            if (!p.labels.empty()) {
                std::string labels;
                for (const auto& [language, value] : p.labels)
                    labels += fmt::format("{}{{\nlanguage = {};\nvalue = {};\n}}", labels.empty() ? "" : ",\n", quote(language), quote(value));
                entry += "labels = (\n" + labels + "\n);\n";
            }
            if (kind != Kind::feature) entry += fmt::format("name = {};\n", quote(p.name));
            if (!p.notes.empty()) entry += fmt::format("notes = {};\n", quote(p.notes));
            if (kind == Kind::feature) entry += fmt::format("tag = {};\n", quote(p.name));
            list += (list.empty() ? "" : ",\n") + entry + "}";
        }
        if (!list.empty()) out += fmt::format("{} = (\n{}\n);\n", key, list);
    }
}

// The masters with their axis values, declared line metrics and metric values.
void write_masters(std::string& out, const model::Font& font, const WrittenMasters& written) {
    const std::vector<std::string> numbers = number_names(font);
    out += "fontMaster = (\n";
    for (const model::Master* master : written.order) {
        const model::Master& m = *master;
        out += "{\n";
        if (!font.axes.empty()) out += fmt::format("axesValues = ({});\n", axis_values(font.axes, m.location));
        // The master's user location on each axis, from which a reader that finds no axis
        // mapping makes the axes' ranges.
        std::string location;
        for (const auto& a : font.axes) {
            auto it = m.location.find(a.tag);
            location += fmt::format("{}{{\nAxis = {};\nLocation = {};\n}}", location.empty() ? "" : ",\n",
                                    quote(a.label.empty() ? a.name : a.label), number(it != m.location.end() ? it->second : a.default_));
        }
        if (!m.declared.empty() || !location.empty()) {
            out += "customParameters = (\n";
            if (!location.empty()) out += fmt::format("{{\nname = \"Axis Location\";\nvalue = (\n{}\n);\n}},\n", location);
            for (auto [name, field] : detail::MASTER_METRIC_PARAMETERS)
                if (const auto& v = m.declared.*field) out += fmt::format("{{\nname = {};\nvalue = {};\n}},\n", name, number(*v));
            out += ");\n";
        }
        out += fmt::format(
            "id = {};\nmetricValues = (\n{{\npos = {};\n}},\n{{\npos = {};\n}},\n{{\npos = {};\n}},\n{{\n}},\n{{\npos = "
            "{};\n}},\n{{\npos = {};\n}}\n);\nname = {};\n",
            quote(written.of(m.id)), number(m.ascender), number(m.cap_height), number(m.x_height), number(m.descender),
            number(m.italic_angle == 0.0 ? 0.0 : -m.italic_angle), quote(m.name));  // measured clockwise in the file
        if (!numbers.empty()) {
            out += "numberValues = (\n";
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                const auto it = m.numbers.find(numbers[k]);
                out += (k ? ",\n" : "") + number(it == m.numbers.end() ? 0.0 : it->second);
            }
            out += "\n);\n";
        }
        out += "},\n";
    }
    out += ");\n";
}

// The category and subcategory written for a glyph: those its source states; for a glyph whose
// source states its class in the layout tables alone (a UFO's), a category that classes it so
// where the glyph data would class it otherwise.
std::pair<std::string, std::string> written_category(const model::Glyph& g) {
    if (!g.stated.category.empty() || !g.stated.sub_category.empty() || g.stated.opentype.empty())
        return {g.stated.category, g.stated.sub_category};
    const auto stated = glyphdata::layout_class_of_word(g.stated.opentype);
    if (!stated) return {};
    model::Glyph by_data = model::Glyph::make(g.name);
    by_data.unicodes = g.unicodes;
    using glyphdata::LayoutClass;
    const LayoutClass data = glyphdata::layout_class(by_data, true);
    if (*stated == data) return {};
    if (*stated == LayoutClass::mark) return {"Mark", "Nonspacing"};
    if (*stated == LayoutClass::ligature) return {"Letter", "Ligature"};
    if (data == LayoutClass::mark || data == LayoutClass::ligature) return {"Letter", "Other"};
    return {};
}

// The glyphs that stand for alternate layers of another, as the reader makes them: each the
// substitute of a rule for the glyph its name extends ("a.BRACKET.300", "a.REV_BRACKET.300",
// "a.BRACKET.varAlt01"), with the region of that rule; by the alternate's name.
struct Alternate {
    const model::Glyph* glyph;
    std::string parent;
    std::vector<model::RuleCondition> region;
};
std::map<std::string, Alternate> alternates_of(const model::Font& font) {
    std::map<std::string, Alternate> out;
    for (const auto& rule : font.rules)
        for (const auto& [from, to] : rule.subs) {
            if (!to.starts_with(from + ".")) continue;
            const std::string_view rest = std::string_view(to).substr(from.size() + 1);
            if (!rest.starts_with("BRACKET.") && !rest.starts_with("REV_BRACKET.")) continue;
            const model::Glyph* glyph = font.glyph(to);
            if (!glyph || !font.glyph(from) || out.contains(to)) continue;
            std::vector<model::RuleCondition> region =
                rule.sets.empty() ? std::vector<model::RuleCondition>{{rule.axis, rule.min, rule.max}} : rule.sets.front();
            out.emplace(to, Alternate{glyph, from, std::move(region)});
        }
    return out;
}

// The alternate's layers as layers of its glyph tied to its region: one per master it draws,
// an intermediate one where it has them; components that name alternates name their glyphs.
void write_alternate_layers(std::string& out, const model::Font& font, const WrittenMasters& written, const Alternate& a,
                            const std::map<std::string, Alternate>& all) {
    std::string rules;
    for (std::size_t i = 0; i < font.axes.size(); ++i) {
        const model::Axis& axis = font.axes[i];
        auto c = std::find_if(a.region.begin(), a.region.end(), [&](const model::RuleCondition& r) { return r.axis == axis.tag; });
        std::string bounds;
        if (c != a.region.end()) {
            if (c->max) bounds += fmt::format("max = {};\n", number(axis.to_design(*c->max)));
            if (c->min) bounds += fmt::format("min = {};\n", number(axis.to_design(*c->min)));
        }
        rules += fmt::format("{}{{\n{}}}", i ? ",\n" : "", bounds);
    }
    const std::string suffix = a.glyph->name.substr(a.parent.size() + 1);
    auto write_one = [&](const std::string& master, const std::string& key, const model::Layer& drawn, const std::string& coordinates) {
        model::Layer layer = drawn;
        for (auto& c : layer.components)
            if (auto it = all.find(c.base); it != all.end()) c.base = it->second.parent;
        out += fmt::format("{{\nassociatedMasterId = {};\nattr = {{\naxisRules = (\n{}\n);\n{}}};\nlayerId = {};\nname = {};\n",
                           master, rules, coordinates, quote(a.glyph->name + "-" + key), quote(suffix));
        write_layer(out, layer);
        out += "},\n";
    };
    for (const model::Master* m : written.order)
        if (auto it = a.glyph->layers.find(m->id); it != a.glyph->layers.end()) write_one(quote(written.of(m->id)), written.of(m->id), it->second, "");
    const std::string first_master = written.order.empty() ? quote("") : quote(written.of(written.order.front()->id));
    for (const auto& [key, layer] : a.glyph->layers)
        if (auto loc = model::brace_location(key))
            write_one(first_master, key, layer, fmt::format("coordinates = ({});\n", axis_values(font.axes, *loc)));
}

// The poles a smart glyph's layer draws, where it states them.
void write_part_selection(std::string& out, const model::NameMap<std::uint8_t>* selection) {
    if (!selection) return;
    out += "partSelection = {\n";
    for (const auto& [axis, pole] : *selection) out += fmt::format("{} = {};\n", quote(axis), pole == 2 ? 2 : 1);
    out += "};\n";
}

// One glyph with its master layers, its intermediate layers, its alternate layers and its code
// points. A right-to-left glyph's first-side group is the group of its left side.
void write_glyph(std::string& out, const model::Font& font, const WrittenMasters& written, const model::Glyph& g,
                 const std::map<std::string, std::string>& kern1, const std::map<std::string, std::string>& kern2,
                 const std::string& first_master, bool rtl, const std::map<std::string, Alternate>& alternates) {
    const auto [category, sub_category] = written_category(g);
    out += "{\n";
    if (!category.empty()) out += fmt::format("category = {};\n", quote(category));
    out += fmt::format("glyphname = {};\n", quote(g.name));
    if (!g.export_) out += "export = 0;\n";
    const auto& left = rtl ? kern1 : kern2;
    const auto& right = rtl ? kern2 : kern1;
    if (auto it = left.find(g.name); it != left.end()) out += fmt::format("kernLeft = {};\n", quote(it->second));
    if (auto it = right.find(g.name); it != right.end()) out += fmt::format("kernRight = {};\n", quote(it->second));
    out += "layers = (\n";
    for (const model::Master* m : written.order) {
        auto it = g.layers.find(m->id);
        if (it == g.layers.end()) continue;
        out += fmt::format("{{\nlayerId = {};\n", quote(written.of(m->id)));
        write_part_selection(out, model::smart_selection(g, m->id));
        write_layer(out, it->second);
        out += "},\n";
    }
    // A smart glyph's pole layers, each beside its master's layer.
    for (std::size_t i = 0; i < g.smart.layers.size(); ++i) {
        const model::SmartLayer& pole = g.smart.layers[i];
        if (!font.master(pole.master)) continue;
        out += fmt::format("{{\nassociatedMasterId = {};\nlayerId = {};\nname = {};\n", quote(written.of(pole.master)),
                           quote(fmt::format("{}-pole-{}", g.name, i + 1)), quote(pole.name));
        write_part_selection(out, &pole.selection);
        write_layer(out, pole.layer);
        out += "},\n";
    }
    for (const auto& [key, layer] : g.layers) {
        if (!key.starts_with("{")) continue;
        auto loc = model::brace_location(key);
        if (!loc) continue;
        out += fmt::format("{{\nassociatedMasterId = {};\nattr = {{\ncoordinates = ({});\n}};\nlayerId = {};\nname = {};\n",
                           first_master, axis_values(font.axes, *loc), quote(g.name + "-" + key), quote(key));
        write_part_selection(out, model::smart_selection(g, key));
        write_layer(out, layer);
        out += "},\n";
    }
    for (const auto& [name, a] : alternates)
        if (a.parent == g.name) write_alternate_layers(out, font, written, a, alternates);
    out += ");\n";
    if (!g.note.empty()) out += fmt::format("note = {};\n", quote(g.note));
    if (!g.smart.axes.empty()) {
        out += "partsSettings = (\n";
        for (std::size_t i = 0; i < g.smart.axes.size(); ++i) {
            const model::SmartAxis& axis = g.smart.axes[i];
            out += "{\n";
            if (!axis.bottom_name.empty()) out += fmt::format("bottomName = {};\n", quote(axis.bottom_name));
            out += fmt::format("bottomValue = {};\nname = {};\n", number(axis.bottom), quote(axis.name));
            if (!axis.top_name.empty()) out += fmt::format("topName = {};\n", quote(axis.top_name));
            out += fmt::format("topValue = {};\n}}{}\n", number(axis.top), i + 1 < g.smart.axes.size() ? "," : "");
        }
        out += ");\n";
    }
    if (!sub_category.empty()) out += fmt::format("subCategory = {};\n", quote(sub_category));
    if (!g.production.empty()) out += fmt::format("production = {};\n", quote(g.production));
    // Every code point is written: a list when there are several, so none is lost.
    if (g.unicodes.size() == 1) {
        out += fmt::format("unicode = {};\n", g.unicodes.front());
    } else if (g.unicodes.size() > 1) {
        out += "unicode = (";
        for (std::size_t i = 0; i < g.unicodes.size(); ++i) out += fmt::format("{}{}", i ? "," : "", g.unicodes[i]);
        out += ");\n";
    }
    out += "},\n";
}

// An instance's place on the weight and width axes as its weight and width classes: a reader
// that finds no axis mapping takes the axes' user values from them (an instance stating none
// sits at Regular and Medium (normal)), and they are the classes of the instance's binary.
void write_style_classes(std::string& out, const model::Font& font, const model::Instance& i) {
    static const double percent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    for (const auto& axis : font.axes) {
        auto it = i.location.find(axis.tag);
        const double user = it != i.location.end() ? it->second : axis.default_;
        if (!std::isfinite(user)) continue;
        if (axis.tag == "wght" && user >= 1 && user <= 1000) out += fmt::format("weightClass = {};\n", number(std::round(user)));
        if (axis.tag == "wdth")
            for (int c = 0; c < 9; ++c)
                if (percent[c] == user) out += fmt::format("widthClass = {};\n", c + 1);
    }
}

void write_instances(std::string& out, const model::Font& font) {
    if (!font.instances.empty()) {
        out += "instances = (\n";
        for (const auto& stated : font.instances) {
            // The file states every instance's linking: one the font derives from its style
            // name is written as that name says it.
            model::Instance i = stated;
            if (!i.linking_stated) {
                const model::StyleLinking linking = model::linking_of(i.name);
                i.bold = linking.bold, i.italic = linking.italic;
                if (i.bold || i.italic) i.link_style = linking.link_style;
            }
            out += fmt::format("{{\naxesValues = ({});\n", axis_values(font.axes, i.location));
            if (i.bold) out += "isBold = 1;\n";
            if (i.italic) out += "isItalic = 1;\n";
            if (i.panose || i.fixed_pitch || !i.replaced_features.empty() || i.production_names == false || !i.metrics.empty()) {
                out += "customParameters = (\n";
                if (i.panose) {
                    std::string list;
                    for (auto b : *i.panose) list += fmt::format("{}{}", list.empty() ? "" : ",\n", b);
                    out += fmt::format("{{\nname = panose;\nvalue = (\n{}\n);\n}},\n", list);
                }
                if (i.fixed_pitch) out += fmt::format("{{\nname = isFixedPitch;\nvalue = {};\n}},\n", *i.fixed_pitch ? 1 : 0);
                if (i.production_names == false) out += "{\nname = \"Don't use Production Names\";\nvalue = 1;\n},\n";
                for (auto [name, field] : detail::MASTER_METRIC_PARAMETERS)
                    if (const auto& v = i.metrics.*field) out += fmt::format("{{\nname = {};\nvalue = {};\n}},\n", name, number(*v));
                for (const auto& [tag, code] : i.replaced_features)
                    out += fmt::format("{{\nname = \"Replace Feature\";\nvalue = {};\n}},\n", quote(tag + ";\n" + code));
                out += ");\n";
            }
            if (!i.link_style.empty()) out += fmt::format("linkStyle = {};\n", quote(i.link_style));
            out += fmt::format("name = {};\n", quote(i.name));
            std::string properties;
            for (const auto& [key, value] : {std::pair{"familyNames", &i.family}, {"styleMapFamilyNames", &i.style_map_family},
                                            {"styleMapStyleNames", &i.style_map_style}})
                if (!value->empty())
                    properties += fmt::format("{}{{\nkey = {};\nvalues = (\n{{\nlanguage = dflt;\nvalue = {};\n}}\n);\n}}",
                                              properties.empty() ? "" : ",\n", key, quote(*value));
            if (!properties.empty()) out += "properties = (\n" + properties + "\n);\n";
            write_style_classes(out, font, i);
            out += "},\n";
        }
        out += ");\n";
    }
}

}  // namespace

// The OS/2 and post values as custom parameters, as the reader takes them back: a value the
// font leaves out is written as its build derives it (preview and print embedding, typographic
// metrics).
std::string table_value_parameters(const model::TableValues& tables) {
    std::string out;
    auto bit_list = [](unsigned mask) {
        std::string list;
        for (int b = 0; b < 16; ++b)
            if (mask & (1u << b)) list += fmt::format("{}{}", list.empty() ? "" : ",\n", b);
        return list;
    };
    out += fmt::format("{{\nname = fsType;\nvalue = (\n{}\n);\n}},\n", bit_list(tables.fs_type.value_or(1u << 2)));
    const unsigned selection = tables.selection.value_or(1u << 7);
    if (selection & (1u << 7)) out += "{\nname = \"Use Typo Metrics\";\nvalue = 1;\n},\n";
    if (selection & (1u << 8)) out += "{\nname = \"Has WWS Names\";\nvalue = 1;\n},\n";
    if (const unsigned other = selection & ~((1u << 7) | (1u << 8)))
        out += fmt::format("{{\nname = openTypeOS2SelectionUnsupportedBits;\nvalue = (\n{}\n);\n}},\n", bit_list(other));
    if (tables.panose) {
        std::string list;
        for (auto b : *tables.panose) list += fmt::format("{}{}", list.empty() ? "" : ",\n", b);
        out += fmt::format("{{\nname = panose;\nvalue = (\n{}\n);\n}},\n", list);
    }
    if (tables.fixed_pitch) out += fmt::format("{{\nname = isFixedPitch;\nvalue = {};\n}},\n", *tables.fixed_pitch ? 1 : 0);
    if (tables.zero_mark_widths == false) out += "{\nname = DisableAllAutomaticBehaviour;\nvalue = 1;\n},\n";
    if (tables.propagate_anchors == false) out += "{\nname = \"Propagate Anchors\";\nvalue = 0;\n},\n";
    if (tables.lowest_rec_ppem) out += fmt::format("{{\nname = openTypeHeadLowestRecPPEM;\nvalue = {};\n}},\n", *tables.lowest_rec_ppem);
    if (tables.head_flags) out += fmt::format("{{\nname = openTypeHeadFlags;\nvalue = (\n{}\n);\n}},\n", bit_list(*tables.head_flags));
    if (tables.unicode_ranges) {
        std::string list;
        for (int b = 0; b < 128; ++b)
            if ((*tables.unicode_ranges)[b / 32] & (1u << (b % 32))) list += fmt::format("{}{}", list.empty() ? "" : ",\n", b);
        out += fmt::format("{{\nname = unicodeRanges;\nvalue = (\n{}\n);\n}},\n", list);
    }
    if (tables.code_pages) {
        // Each bit by its code page's number, as the format's readers all take it; "bit N" for
        // a bit that stands for no code page.
        auto code_page_of = [](int bit) -> std::optional<int> {
            for (int page = 437; page <= 1361; ++page)
                if (glyphdata::code_page_bit(page) == bit) return page;
            return std::nullopt;
        };
        std::string list;
        for (int b = 0; b < 64; ++b) {
            if (!((*tables.code_pages)[b / 32] & (1u << (b % 32)))) continue;
            const auto page = code_page_of(b);
            list += fmt::format("{}\"{}\"", list.empty() ? "" : ",\n", page ? std::to_string(*page) : fmt::format("bit {}", b));
        }
        out += fmt::format("{{\nname = codePageRanges;\nvalue = (\n{}\n);\n}},\n", list);
    }
    if (tables.gasp) {
        std::string table;
        for (const auto& [ppem, bits] : *tables.gasp) table += fmt::format("\"{}\" = {};\n", ppem, bits);
        out += fmt::format("{{\nname = \"gasp Table\";\nvalue = {{\n{}}};\n}},\n", table);
    }
    // The name records the properties do not hold, as the UFO information's list of records.
    std::string records;
    for (const auto& r : tables.names)
        if (!(r.platform == 3 && r.encoding == 1 && r.language == 0x409 && (r.id == 5 || r.id == 7 || r.id == 18 || r.id == 19)))
            records += fmt::format("{{\nencodingID = {};\nlanguageID = {};\nnameID = {};\nplatformID = {};\nstring = {};\n}},\n",
                                   r.encoding, r.language, r.id, r.platform, quote(r.text));
    if (!records.empty()) out += "{\nname = openTypeNameRecords;\nvalue = (\n" + records + ");\n},\n";
    if (tables.production_names == false) out += "{\nname = \"Don't use Production Names\";\nvalue = 1;\n},\n";
    if (!tables.glyph_order.empty()) {
        std::string list;
        for (const auto& name : tables.glyph_order) list += (list.empty() ? "" : ",\n") + quote(name);
        out += "{\nname = glyphOrder;\nvalue = (\n" + list + "\n);\n},\n";
    }
    return out;
}

// Every master's kerning by master identifier: the pairs of right-to-left glyphs in the
// right-to-left kerning, the others in the left-to-right kerning.
void write_kerning(std::string& out, const WrittenMasters& written, const std::unordered_map<std::string, std::uint8_t>& directions,
                   const std::map<std::string, Alternate>& alternates) {
    auto dirs = [&](const std::string& side) -> std::uint8_t {
        auto it = directions.find(side);
        return it == directions.end() ? 0 : it->second;
    };
    for (const bool rtl : {false, true}) {
        std::string masters;
        for (const model::Master* master : written.order) {
            const model::Master& m = *master;
            std::string rows;
            for (const auto& [first, row] : m.kerning) {
                // An alternate kerns as its glyph: its pairs are the glyph's.
                if (alternates.contains(first)) continue;
                std::string pairs;
                for (const auto& [second, value] : row)
                    if (right_to_left_pair(dirs(first), dirs(second)) == rtl && !alternates.contains(second))
                        pairs += fmt::format("{} = {};\n", quote(rtl ? rtl_kerning_name_out(second) : kerning_name_out(second)),
                                             number(value));
                if (!pairs.empty())
                    rows += fmt::format("{} = {{\n{}}};\n", quote(rtl ? rtl_kerning_name_out(first) : kerning_name_out(first)), pairs);
            }
            if (!rows.empty()) masters += fmt::format("{} = {{\n{}}};\n", quote(written.of(m.id)), rows);
        }
        if (!masters.empty()) out += fmt::format("{} = {{\n{}}};\n", rtl ? "kerningRTL" : "kerningLTR", masters);
    }
}

std::string to_text(const model::Font& font) {
    std::string out;
    out.reserve(1 << 20);
    out += "{\n.appVersion = \"3300\";\n.formatVersion = 3;\n";
    if (!font.axes.empty()) {
        out += "axes = (\n";
        // The file names an axis as the binary shows it.
        for (const auto& a : font.axes)
            out += fmt::format("{{\nname = {};\ntag = {};\n}},\n", quote(a.label.empty() ? a.name : a.label), quote(a.tag));
        out += ");\n";
    }
    std::string params;
    bool mapped = false;
    for (const auto& a : font.axes) mapped = mapped || a.map.size() >= 2;
    if (mapped) {
        params += "{\nname = \"Axis Mappings\";\nvalue = {\n";
        // Readers leave out an axis the mappings do not list: one without a map of its own is
        // listed with its user values as its design values.
        for (const auto& a : font.axes) {
            std::vector<std::pair<double, double>> pairs = a.map;
            if (pairs.size() < 2) {
                pairs.clear();
                for (double user : {a.min, a.default_, a.max})
                    if (pairs.empty() || pairs.back().first != user) pairs.emplace_back(user, user);
            }
            params += fmt::format("{} = {{\n", quote(a.tag));
            for (const auto& [user, design] : pairs) params += fmt::format("{} = {};\n", quote(number(user)), number(design));
            params += "};\n";
        }
        params += "};\n},\n";
    }
    // The default master, when it is not the first (readers take the first otherwise).
    const WrittenMasters written = written_masters(font);
    if (!font.axes.empty() && !written.order.empty()) {
        const model::Master& origin = font.default_master();
        if (written.order.front() != &origin)
            params += fmt::format("{{\nname = \"Variable Font Origin\";\nvalue = {};\n}},\n", quote(written.of(origin.id)));
    }
    params += table_value_parameters(*font.info.tables);
    if (!params.empty()) out += "customParameters = (\n" + params + ");\n";
    if (const auto& created = font.info.tables->created; created && created->size() == 19) {
        std::string date = *created;
        date[4] = date[7] = '-';
        out += fmt::format("date = {};\n", quote(date + " +0000"));
    }
    out += fmt::format("familyName = {};\n", quote(font.info.family));
    {
        // Name records as format 3 properties.
        const std::pair<const char*, const std::string*> props[] = {
            {"copyrights", &font.info.copyright},        {"designers", &font.info.designer},          {"designerURL", &font.info.designer_url},
            {"manufacturers", &font.info.manufacturer},  {"manufacturerURL", &font.info.manufacturer_url},
            {"licenses", &font.info.license},            {"licenseURL", &font.info.license_url},
            {"descriptions", &font.info.description},    {"vendorID", &font.info.vendor_id},
            {"versionString", font.info.tables->name(5)},  {"trademarks", font.info.tables->name(7)},
            {"compatibleFullNames", font.info.tables->name(18)}, {"sampleTexts", font.info.tables->name(19)}};
        std::string list;
        for (auto [key, value] : props) {
            if (!value || value->empty()) continue;
            const std::string_view k = key;
            if (k.ends_with("URL") || k == "vendorID" || k == "versionString") list += fmt::format("{{\nkey = {};\nvalue = {};\n}},\n", key, quote(*value));
            else list += fmt::format("{{\nkey = {};\nvalues = (\n{{\nlanguage = dflt;\nvalue = {};\n}}\n);\n}},\n", key, quote(*value));
        }
        if (!list.empty()) out += "properties = (\n" + list + ");\n";
    }
    if (const model::FeatureOrigin* origin = pieces_kept(font)) {
        write_pieces(out, *origin);
    } else {
        std::string_view f = font.features;
        while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.remove_prefix(1);
        // The reader heads a prefix's code with its name: a font read from this writer's file
        // would otherwise gain one such line at every round trip.
        std::string_view code = font.features;
        if (f.starts_with(quillery_prefix_line)) code = f.substr(quillery_prefix_line.size());
        if (!f.empty()) out += fmt::format("featurePrefixes = (\n{{\ncode = {};\nname = Quillery;\n}}\n);\n", quote(code));
    }
    write_masters(out, font, written);

    const auto kern1 = kern_group_map(font, model::KERN1_PREFIX);
    const auto kern2 = kern_group_map(font, model::KERN2_PREFIX);
    const std::string first_master = written.order.empty() ? quote("") : quote(written.of(written.order.front()->id));
    const auto directions = kerning_directions(font);
    const auto alternates = alternates_of(font);
    out += "glyphs = (\n";
    for (const auto& g : font.glyphs)
        if (!alternates.contains(g.name))
            write_glyph(out, font, written, g, kern1, kern2, first_master, right_to_left_pair(directions.at(g.name), 0), alternates);
    out += ");\n";
    write_instances(out, font);
    write_kerning(out, written, directions, alternates);
    out += "metrics = (\n{\ntype = ascender;\n},\n{\ntype = \"cap height\";\n},\n{\ntype = \"x-height\";\n},\n{\ntype = "
           "baseline;\n},\n{\ntype = descender;\n},\n{\ntype = \"italic angle\";\n}\n);\n";
    if (const auto numbers = number_names(font); !numbers.empty()) {
        out += "numbers = (\n";
        for (std::size_t k = 0; k < numbers.size(); ++k) out += fmt::format("{}{{\nname = {};\n}}", k ? ",\n" : "", quote(numbers[k]));
        out += "\n);\n";
    }
    out += fmt::format("unitsPerEm = {};\nversionMajor = {};\nversionMinor = {};\n}}\n", font.info.upm,
                       font.info.version_major, font.info.version_minor);
    return out;
}

const model::FeatureOrigin* pieces_kept(const model::Font& font) {
    const model::FeatureOrigin* origin = font.feature_origin.get();
    return origin && origin->text == font.features && !origin->pieces.empty() ? origin : nullptr;
}

std::string written_otherwise_text(const model::Font& font, bool english) {
    if (pieces_kept(font) || font.features.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    return english ? "the feature code is written as one prefix: its classes, features and prefixes joined, without their "
                     "automatic flags"
                   : "le code des fonctionnalités est écrit en un seul préfixe : ses classes, fonctionnalités et préfixes "
                     "réunis, sans leurs réglages automatiques";
}

std::expected<void, lang::Text> write(const model::Font& font, const fs::path& path) {
    // The files the code includes go beside the file, where its build reads them.
    if (auto included = fea::copy_includes(font.features, font.include_folder, path.parent_path().empty() ? fs::path(".") : path.parent_path());
        !included)
        return std::unexpected(std::move(included.error()));
    if (auto written = files::write_atomic(path, to_text(font)); !written) return std::unexpected(lang::io_text(written.error()));
    return {};
}

}  // namespace quillery::glyphs
