// From the parsed property list to a new font: naming, axes, masters, instances,
// kerning, feature code, and the glyphs with their layers.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/glyphs/detail.h"
#include "core/glyphs/glyphs.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/loaded/loaded.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/tables.h"
#include "core/threads/threads.h"

namespace quillery::glyphs {

namespace fs = std::filesystem;
using model::Font;

namespace {

using Kind = Value::Kind;
using detail::Doc;
using detail::Fault;
using detail::Node;

const Node* find_array(const Node& v, std::string_view key) {
    const Node* x = v.find(key);
    return x && x->is_array() ? x : nullptr;
}

const Node* find_dict(const Node& v, std::string_view key) {
    const Node* x = v.find(key);
    return x && x->is_dict() ? x : nullptr;
}

std::optional<std::string> find_text(const Node& v, std::string_view key) {
    const Node* x = v.find(key);
    if (!x) return std::nullopt;
    if (x->kind == Kind::Text) return std::string(x->text());
    if (x->kind == Kind::Integer) return std::to_string(x->integer);
    if (x->kind == Kind::Real) return fmt::format("{}", x->real);
    return std::nullopt;
}

// As `find_text`, without a copy where the value is text; `digits` holds a number's text.
std::optional<std::string_view> find_text_view(const Node& v, std::string_view key, std::string& digits) {
    const Node* x = v.find(key);
    if (x && x->kind == Kind::Text) return x->text();
    auto t = find_text(v, key);
    if (!t) return std::nullopt;
    digits = std::move(*t);
    return std::string_view(digits);
}

// A coordinate written as text. "nan", "inf", "infinity" (any case, signed) and numbers past the range of a
// double read as the non-finite values they stand for, so that the finishing step of opening
// repairs and counts them like the project reader's; other text is no number.
std::optional<double> coordinate_text(std::string_view t) {
    if (t.empty()) return std::nullopt;
    if (double r; detail::plain_decimal(t, r)) return r;
    {
        double r = 0.0;
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(first, t.data() + t.size(), r, std::chars_format::general);
        if (ec == std::errc() && p == t.data() + t.size() && std::isfinite(r)) return r;
    }
    const bool negative = t[0] == '-';
    if (t[0] == '-' || t[0] == '+') t.remove_prefix(1);
    std::string low(t);
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const double inf = std::numeric_limits<double>::infinity();
    if (low == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (low == "inf" || low == "infinity") return negative ? -inf : inf;
    double r = 0.0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), r, std::chars_format::general);
    if (ec != std::errc::result_out_of_range || p != t.data() + t.size()) return std::nullopt;
    // Out of range either way: an exponent that is not negative overflowed, a negative one underflowed.
    const auto e = low.find('e');
    const bool overflow = e == std::string::npos || e + 1 >= low.size() || low[e + 1] != '-';
    if (!overflow) return 0.0;
    return negative ? -inf : inf;
}

// A coordinate of the tree: a number, or text read as above.
std::optional<double> coordinate(const Node& v) {
    if (v.is_number()) return v.as_number();
    if (!v.is_text()) return std::nullopt;
    return coordinate_text(v.text());
}

std::optional<double> find_number(const Node& v, std::string_view key) {
    const Node* x = v.find(key);
    return x ? x->as_number() : std::nullopt;
}

// The value of a custom parameter of a dictionary (font or master).
const Node* custom_parameter(const Node& owner, std::string_view name) {
    const Node* params = find_array(owner, "customParameters");
    if (!params) return nullptr;
    for (const Node& p : params->items()) {
        if (!p.is_dict()) continue;
        auto n = find_text(p, "name");
        if (n && *n == name) return p.find("value");
    }
    return nullptr;
}

// "{1, 2}" and "{1, 0, 0, 1, 10, 0}" of format 2.
std::vector<double> numbers_in_braces(std::string_view s) {
    std::vector<double> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && !(s[i] == '-' || s[i] == '+' || s[i] == '.' || (s[i] >= '0' && s[i] <= '9'))) ++i;
        if (i >= s.size()) break;
        {
            // A plain decimal ends before a separator: read in place (see `plain_decimal`).
            std::size_t k = i + (s[i] == '-' ? 1 : 0);
            while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == '.')) ++k;
            double r = 0.0;
            if ((k == s.size() || (s[k] != 'e' && s[k] != 'E')) && detail::plain_decimal(s.substr(i, k - i), r)) {
                out.push_back(r);
                i = k;
                continue;
            }
        }
        const char* first = s.data() + i + (s[i] == '+' ? 1 : 0);
        double r = 0.0;
        auto [p, ec] = std::from_chars(first, s.data() + s.size(), r, std::chars_format::general);
        if (ec != std::errc()) {
            ++i;
            continue;
        }
        out.push_back(r);
        i = static_cast<std::size_t>(p - s.data());
    }
    return out;
}

std::vector<double> number_list(const Node* v) {
    std::vector<double> out;
    if (!v) return out;
    if (v->is_array()) {
        for (const Node& x : v->items()) out.push_back(x.as_number().value_or(0.0));
    } else if (v->is_text()) {
        out = numbers_in_braces(v->text());
    } else if (auto n = v->as_number()) {
        out.push_back(*n);
    }
    return out;
}

std::string master_id_text(std::size_t i) { return fmt::format("m{:02}", i + 1); }

struct AxisDef {
    std::string name;
    std::string tag;
};

// One bound a layer puts on an axis of the file (by its place), in design values.
struct AlternateBound {
    std::size_t axis = 0;
    std::optional<double> min, max;
};

// A layer the source ties to a region of the design space: its bounds, the master it belongs
// to (the model's id), and its location when it is also an intermediate layer.
struct AlternateLayer {
    std::vector<AlternateBound> bounds;
    std::string master;
    std::optional<model::Location> brace;
    model::Layer layer;
};

struct Reader {
    const Node& top;
    bool v3 = false;
    std::uint16_t upm = 1000;
    std::vector<AxisDef> axes;
    std::vector<const Node*> masters;  // master dictionaries in file order
    MasterIdMap ids;
    std::vector<std::string> kept;       // tags of the kept axes
    std::vector<model::Axis> model_axes;  // the kept axes, in the same order
    model::ImportNotes notes;
    // The kerning groups of the glyphs: (glyph index, right group, left group).
    struct KernGroups {
        std::size_t glyph;
        std::optional<std::string> right, left;
    };
    std::vector<KernGroups> kern_groups;
    // The alternate layers of each glyph that has some: (glyph index, layers).
    std::vector<std::pair<std::size_t, std::vector<AlternateLayer>>> alternates;

    const model::Axis* kept_axis(std::string_view tag) const {
        for (const auto& a : model_axes)
            if (a.tag == tag) return &a;
        return nullptr;
    }
};

std::vector<AxisDef> read_axes(const Node& top, bool v3) {
    std::vector<AxisDef> out;
    if (v3) {
        if (const Node* a = find_array(top, "axes"))
            for (const Node& x : a->items())
                if (x.is_dict()) out.push_back({find_text(x, "name").value_or(""), find_text(x, "tag").value_or("")});
        return out;
    }
    if (const Node* a = custom_parameter(top, "Axes"); a && a->is_array()) {
        for (const Node& x : a->items())
            if (x.is_dict()) out.push_back({find_text(x, "Name").value_or(""), find_text(x, "Tag").value_or("")});
        return out;
    }
    // Format 2 without the parameter: the weight and width axes, and the custom one.
    return {{"Weight", "wght"}, {"Width", "wdth"}, {"Custom", "XXXX"}};
}

// Axis values by axis position.
std::vector<double> master_axis_values(const Node& m, bool v3, std::size_t axis_count) {
    if (v3) return number_list(m.find("axesValues"));
    static const char* keys[] = {"weightValue", "widthValue", "customValue", "customValue1", "customValue2",
                                 "customValue3"};
    static const double defaults[] = {100, 100, 0, 0, 0, 0};
    std::vector<double> out;
    for (std::size_t i = 0; i < std::min<std::size_t>(axis_count, 6); ++i)
        out.push_back(find_number(m, keys[i]).value_or(defaults[i]));
    return out;
}

const char* const INSTANCE_VALUE_KEYS[] = {"interpolationWeight", "interpolationWidth", "interpolationCustom",
                                           "interpolationCustom1", "interpolationCustom2", "interpolationCustom3"};

// An instance's value that is not a number stays none (NaN): the instance is left out by
// name, never placed at 0 or at the default.
std::vector<double> instance_axis_values(const Node& m, bool v3, std::size_t axis_count) {
    if (v3) {
        const Node* list = m.find("axesValues");
        if (!list || !list->is_array()) return number_list(list);
        std::vector<double> out;
        for (const Node& x : list->items()) out.push_back(x.as_number().value_or(std::numeric_limits<double>::quiet_NaN()));
        return out;
    }
    static const double defaults[] = {100, 100, 0, 0, 0, 0};
    std::vector<double> out;
    for (std::size_t i = 0; i < std::min<std::size_t>(axis_count, 6); ++i) {
        const Node* v = m.find(INSTANCE_VALUE_KEYS[i]);
        out.push_back(!v ? defaults[i] : v->as_number().value_or(std::numeric_limits<double>::quiet_NaN()));
    }
    return out;
}

// The text of an instance's value on the axis at `a`, as the file writes it.
std::string instance_value_text(const Node& m, bool v3, std::size_t a) {
    const Node* v = nullptr;
    if (v3) {
        if (const Node* list = m.find("axesValues"); list && list->is_array() && a < list->items().size()) v = &list->items()[a];
    } else if (a < std::size(INSTANCE_VALUE_KEYS)) {
        v = m.find(INSTANCE_VALUE_KEYS[a]);
    }
    if (!v) return "?";
    if (v->is_text()) return std::string(v->text());
    if (auto n = v->as_number()) return fmt::format("{}", *n);
    return "?";
}

std::string master_name(const Node& m, bool v3) {
    if (const Node* n = custom_parameter(m, "Master Name"); n && n->is_text() && !n->text().empty()) return std::string(n->text());
    if (auto n = find_text(m, "name")) return *n;
    if (v3) return "Regular";
    std::vector<std::string> names;
    for (const char* k : {"width", "weight", "custom"}) {
        std::string s = find_text(m, k).value_or(std::string_view(k) == "custom" ? "" : "Regular");
        if (!s.empty()) names.push_back(s);
    }
    while (names.size() > 1) {
        auto it = std::find(names.begin(), names.end(), "Regular");
        if (it == names.end()) break;
        names.erase(it);
    }
    const double italic = find_number(m, "italicAngle").value_or(0.0);
    if (italic != 0.0) {
        if (names == std::vector<std::string>{"Regular"}) return "Italic";
        if (find_text(m, "custom").value_or("").find("Italic") == std::string::npos) names.push_back("Italic");
    }
    std::string out;
    for (const auto& s : names) out += (out.empty() ? "" : " ") + s;
    return out;
}

// Metric name → value of a master.
std::map<std::string, double> master_metrics(const Node& top, const Node& m, bool v3) {
    std::map<std::string, double> out;
    if (!v3) {
        const std::pair<const char*, const char*> keys[] = {{"ascender", "ascender"},
                                                            {"descender", "descender"},
                                                            {"xHeight", "x-height"},
                                                            {"capHeight", "cap height"},
                                                            {"italicAngle", "italic angle"}};
        for (auto [k, name] : keys)
            if (auto v = find_number(m, k)) out[name] = *v;
        return out;
    }
    const Node* defs = find_array(top, "metrics");
    const Node* values = find_array(m, "metricValues");
    if (!defs || !values) return out;
    for (std::size_t i = 0; i < std::min(defs->items().size(), values->items().size()); ++i) {
        const Node& d = defs->items()[i];
        const Node& v = values->items()[i];
        if (!d.is_dict() || d.find("filter")) continue;
        auto type = find_text(d, "type");
        if (!type || out.contains(*type)) continue;
        out[*type] = v.is_dict() ? find_number(v, "pos").value_or(0.0) : 0.0;
    }
    return out;
}

// Name-table values: property key → values in order; the default language first.
struct Names {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> table;  // key → (language, value)

    std::optional<std::string> first(std::string_view key) const {
        auto it = table.find(std::string(key));
        if (it == table.end() || it->second.empty()) return std::nullopt;
        return it->second.front().second;
    }
    std::optional<std::string> default_language(std::string_view key) const {
        auto it = table.find(std::string(key));
        if (it == table.end() || it->second.empty()) return std::nullopt;
        for (const char* lang : {"dflt", "ENG"})
            for (const auto& [l, v] : it->second)
                if (l == lang) return v;
        return it->second.front().second;
    }
};

Names read_names(const Node& top, bool v3) {
    Names names;
    if (auto f = find_text(top, "familyName")) names.table["familyNames"].push_back({"dflt", *f});
    if (v3) {
        if (const Node* props = find_array(top, "properties")) {
            for (const Node& p : props->items()) {
                if (!p.is_dict()) continue;
                auto key = find_text(p, "key");
                if (!key) continue;
                auto& list = names.table[*key];
                if (auto v = find_text(p, "value")) list.push_back({"dflt", *v});
                if (const Node* vals = find_array(p, "values"))
                    for (const Node& x : vals->items())
                        if (x.is_dict())
                            if (auto v = find_text(x, "value")) list.push_back({find_text(x, "language").value_or(""), *v});
            }
        }
        return names;
    }
    if (auto v = find_text(top, "designer")) names.table["designers"].push_back({"dflt", *v});
    for (const char* k : {"designerURL", "manufacturerURL"})
        if (auto v = find_text(top, k)) names.table[k].push_back({"dflt", *v});
    for (const char* k : {"licenseURL", "description"})
        if (const Node* v = custom_parameter(top, k); v && v->is_text()) names.table[k == std::string_view("description") ? "descriptions" : k].push_back({"dflt", std::string(v->text())});
    if (auto v = find_text(top, "manufacturer")) names.table["manufacturers"].push_back({"dflt", *v});
    if (auto v = find_text(top, "copyright")) names.table["copyrights"].push_back({"dflt", *v});
    for (const char* k : {"license", "openTypeNameLicense"})
        if (const Node* v = custom_parameter(top, k); v && v->is_text()) {
            names.table["licenses"].push_back({"dflt", std::string(v->text())});
            break;
        }
    for (const char* k : {"vendorID", "openTypeOS2VendorID"})
        if (const Node* v = custom_parameter(top, k); v && v->is_text()) {
            names.table["vendorID"].push_back({"dflt", std::string(v->text())});
            break;
        }
    for (const auto& [parameter, key] : {std::pair{"trademark", "trademarks"}, std::pair{"sampleText", "sampleTexts"},
                                         std::pair{"compatibleFullName", "compatibleFullNames"}, std::pair{"versionString", "versionString"}})
        if (const Node* v = custom_parameter(top, parameter); v && v->is_text()) names.table[key].push_back({"dflt", std::string(v->text())});
    return names;
}

std::string trim(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The first `n` characters of UTF-8 text.
std::string first_chars(const std::string& s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    return s.substr(0, i);
}

std::string family_from_path(const std::string& path) {
    fs::path p(path);
    std::string name = p.filename().string();
    if (name.empty() && p.has_parent_path() && p.parent_path() != p) name = p.parent_path().filename().string();
    if (name.empty() || name == ".." || name == "." || name == "/") return "Sans titre";
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (!files::is_valid_utf8(name)) {
        std::string clean;
        for (unsigned char c : name) clean += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
        name = clean;
    }
    return name;
}

// --- feature code ---

std::string labels_block(const Node& f) {
    const Node* labels = find_array(f, "labels");
    if (!labels || labels->items().empty()) return {};
    std::string out = "featureNames {\n";
    for (const Node& l : labels->items()) {
        if (!l.is_dict()) continue;
        auto v = find_text(l, "value").value_or("");
        std::string esc;
        for (char c : v) esc += c == '"' ? std::string("\\\"") : std::string(1, c);
        out += fmt::format("  name \"{}\";\n", esc);
    }
    out += "};\n";
    return out;
}

// The feature code of the file's classes, prefixes and features, in that order, with the place
// of each one's own code and what the file states of it (its includes as written). A disabled
// piece keeps its code as the file holds it, outside the text.
model::FeatureOrigin feature_code(const Node& top, bool v3) {
    model::FeatureOrigin out;
    using Kind = model::FeaturePiece::Kind;
    auto flag = [](const Node& x, const char* key) { return x.find(key) && x.find(key)->as_integer() == 1; };
    // A piece: its lead, its automatic mark, its head, its own code, its end.
    auto add = [&](model::FeaturePiece piece, const Node& x, const std::string& lead, const std::string& head, const std::string& tail) {
        piece.automatic = flag(x, "automatic");
        piece.disabled = flag(x, "disabled");
        piece.notes = find_text(x, "notes").value_or("");
        std::string code = find_text(x, "code").value_or("");
        if (piece.disabled) {
            piece.code = std::move(code);
            piece.begin = piece.end = out.text.size();
            out.pieces.push_back(std::move(piece));
            return;
        }
        if (!out.text.empty()) out.text += '\n';
        out.text += lead + (piece.automatic ? "# automatic\n" : "") + head;
        piece.begin = out.text.size();
        out.text += code;
        piece.end = out.text.size();
        out.pieces.push_back(std::move(piece));
        out.text += tail;
    };
    if (const Node* cs = find_array(top, "classes"))
        for (const Node& c : cs->items()) {
            if (!c.is_dict()) continue;
            // The code refers to the class with an "@", which the file may leave out of its name.
            const std::string name = find_text(c, "name").value_or("");
            add(model::FeaturePiece{.kind = Kind::class_, .name = name}, c, "", (name.starts_with("@") ? "" : "@") + name + " = [ ",
                "\n];");
        }
    if (const Node* ps = find_array(top, "featurePrefixes"))
        for (const Node& p : ps->items()) {
            if (!p.is_dict()) continue;
            const std::string name = find_text(p, "name").value_or("");
            add(model::FeaturePiece{.kind = Kind::prefix, .name = name}, p, "# Prefix: " + name + "\n", "", "");
        }
    if (const Node* fs_ = find_array(top, "features"))
        for (const Node& f : fs_->items()) {
            if (!f.is_dict()) continue;
            std::string tag = (v3 ? find_text(f, "tag") : std::nullopt).value_or(find_text(f, "name").value_or(""));
            model::FeaturePiece piece{.kind = Kind::feature, .name = tag};
            if (const Node* labels = find_array(f, "labels"))
                for (const Node& l : labels->items())
                    if (l.is_dict()) piece.labels.emplace_back(find_text(l, "language").value_or(""), find_text(l, "value").value_or(""));
            add(std::move(piece), f, "feature " + tag + " {\n" + labels_block(f), "", "\n} " + tag + ";");
        }
    return out;
}

// The conversion of a source with a kern feature of its own (one that is neither automatic nor
// disabled) asks the build to add the kerning pairs after that feature's rules, and to leave a
// mark or mkmk feature of the font's own as it is; a source without one names no writers.
std::optional<std::vector<model::FeatureWriter>> feature_writers(const Node& top, bool v3) {
    const Node* fs_ = find_array(top, "features");
    if (!fs_) return std::nullopt;
    for (const Node& f : fs_->items()) {
        if (!f.is_dict()) continue;
        const auto flag = [&](const char* key) { return f.find(key) && f.find(key)->as_integer() == 1; };
        std::string tag = (v3 ? find_text(f, "tag") : std::nullopt).value_or(find_text(f, "name").value_or(""));
        if (tag == "kern" && !flag("disabled") && !flag("automatic"))
            return std::vector<model::FeatureWriter>{{"KernFeatureWriter", "append"}, {"MarkFeatureWriter", "skip"}};
    }
    return std::nullopt;
}

// --- glyphs ---

bool valid_scalar(std::int64_t cp) { return cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

std::vector<std::uint32_t> code_points(const Node* v, bool v3, const std::string& glyph, model::ImportNotes& notes) {
    std::set<std::uint32_t> out;
    auto lost = [&](std::string_view what) { notes.lost_code_points.push_back(fmt::format("{}: {}", glyph, what)); };
    auto add_hex = [&](std::string_view s) {
        s = std::string_view(trim(s)) == s ? s : s;  // keep as is; trimmed below
        std::string t = trim(s);
        if (t.empty()) return;
        std::uint64_t cp = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), cp, 16);
        if (ec != std::errc() || p != t.data() + t.size() || !valid_scalar(static_cast<std::int64_t>(cp)) ||
            cp > 0x10FFFF)
            lost(t);
        else
            out.insert(static_cast<std::uint32_t>(cp));
    };
    auto add_one = [&](const Node& x) {
        if (v3 && x.kind == Kind::Integer) {
            if (valid_scalar(x.integer)) out.insert(static_cast<std::uint32_t>(x.integer));
            else lost(std::to_string(x.integer));
        } else if (x.kind == Kind::Integer) {
            add_hex(std::to_string(x.integer));  // format 2 writes hexadecimal digits
        } else if (x.is_text()) {
            std::string_view s = x.text();
            std::size_t start = 0;
            for (std::size_t i = 0; i <= s.size(); ++i)
                if (i == s.size() || s[i] == ',') {
                    if (v3) {
                        std::string t = trim(s.substr(start, i - start));
                        std::int64_t cp = -1;
                        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), cp);
                        if (ec == std::errc() && p == t.data() + t.size() && valid_scalar(cp))
                            out.insert(static_cast<std::uint32_t>(cp));
                        else if (!t.empty())
                            lost(t);
                    } else {
                        add_hex(s.substr(start, i - start));
                    }
                    start = i + 1;
                }
        } else if (x.kind == Kind::Real) {
            lost(fmt::format("{}", x.real));
        }
    };
    if (!v) return {};
    if (v->is_array())
        for (const Node& x : v->items()) add_one(x);
    else
        add_one(*v);
    return {out.begin(), out.end()};
}

struct NodeType {
    model::NodeKind kind = model::NodeKind::Line;
    bool smooth = false;
    bool quadratic = false;
};

std::optional<NodeType> node_type(std::string_view t) {
    using model::NodeKind;
    // Format 3 writes one or two letters: told apart without comparing whole strings.
    if (t.size() == 1 || (t.size() == 2 && t[1] == 's')) {
        const bool smooth = t.size() == 2;
        switch (t[0]) {
            case 'l': return NodeType{NodeKind::Line, smooth, false};
            case 'o': if (!smooth) return NodeType{NodeKind::Off, false, false}; break;
            case 'c': return NodeType{NodeKind::Curve, smooth, false};
            case 'q': return NodeType{NodeKind::Curve, smooth, true};
            default: break;
        }
        return std::nullopt;
    }
    // Format 2 words, told apart by length and first letter before a comparison.
    auto is = [&](std::string_view word) {
        if (t.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (t[i] != word[i]) return false;
        return true;
    };
    switch (t.size()) {
        case 4: if (is("LINE")) return NodeType{NodeKind::Line, false, false}; break;
        case 5: if (is("CURVE")) return NodeType{NodeKind::Curve, false, false}; break;
        case 6: if (is("QCURVE")) return NodeType{NodeKind::Curve, false, true}; break;
        case 8: if (is("OFFCURVE")) return NodeType{NodeKind::Off, false, false}; break;
        case 11: if (is("LINE SMOOTH")) return NodeType{NodeKind::Line, true, false}; break;
        case 12: if (is("CURVE SMOOTH")) return NodeType{NodeKind::Curve, true, false}; break;
        case 13: if (is("QCURVE SMOOTH")) return NodeType{NodeKind::Curve, true, true}; break;
        default: break;
    }
    return std::nullopt;
}

// The type of a format 2 node written as two words, the second "SMOOTH".
std::optional<NodeType> smooth_node_type(std::string_view t) {
    using model::NodeKind;
    if (t.size() == 4 && t == "LINE") return NodeType{NodeKind::Line, true, false};
    if (t.size() == 5 && t == "CURVE") return NodeType{NodeKind::Curve, true, false};
    if (t.size() == 6 && t == "QCURVE") return NodeType{NodeKind::Curve, true, true};
    return std::nullopt;
}

struct PathResult {
    model::Contour contour;
    bool quadratic = false;  // drawn with quadratic curves, converted to cubic ones
};

// A path with quadratic curves as cubic curves: each run of off-curve nodes before a quadratic
// node is a chain of quadratic pieces meeting at the midpoints of consecutive off-curve nodes,
// each raised to the cubic of the same curve. `quadratic` tells the curve nodes apart; a closed
// path of off-curve nodes alone starts at the midpoint of its last and first nodes.
model::Contour raised_contour(const model::Contour& c, const std::vector<bool>& quadratic) {
    using model::NodeKind;
    using geom::PathEl;
    const auto& nodes = c.nodes;
    const std::size_t n = nodes.size();
    auto pt = [&](std::size_t i) { return geom::Point{nodes[i].x, nodes[i].y}; };
    std::vector<PathEl> els;
    std::size_t start = 0;
    bool all_off = false;
    if (c.closed) {
        while (start < n && nodes[start].kind == NodeKind::Off) ++start;
        all_off = start == n;
        if (all_off) start = 0;
    }
    if (n == 0) return {};
    std::vector<geom::Point> offs;
    auto quads_to = [&](geom::Point to) {
        for (std::size_t i = 0; i < offs.size(); ++i)
            els.push_back(PathEl::quad_to(offs[i], i + 1 < offs.size() ? (offs[i] + offs[i + 1]) * 0.5 : to));
        offs.clear();
    };
    if (all_off) {
        const geom::Point first = (pt(n - 1) + pt(0)) * 0.5;
        els.push_back(PathEl::move_to(first));
        for (std::size_t i = 0; i < n; ++i) offs.push_back(pt(i));
        quads_to(first);
        els.push_back(PathEl::close_path());
    } else {
        els.push_back(PathEl::move_to(pt(start)));
        const std::size_t count = c.closed ? n : n - 1;
        for (std::size_t k = 1; k <= count; ++k) {
            const std::size_t i = (start + k) % n;
            if (nodes[i].kind == NodeKind::Off) {
                offs.push_back(pt(i));
                continue;
            }
            if (offs.empty()) els.push_back(PathEl::line_to(pt(i)));
            else if (quadratic[i] || offs.size() != 2) quads_to(pt(i));
            else {
                els.push_back(PathEl::cubic_to(offs[0], offs[1], pt(i)));
                offs.clear();
            }
        }
        if (c.closed) els.push_back(PathEl::close_path());
    }
    auto contours = model::Contour::from_path_elements(els);
    if (contours.empty()) return {};
    // The nodes drawn smooth stay smooth (the on-curve nodes drawn keep their places); the
    // implied points are not.
    model::Contour out = std::move(contours.front());
    for (auto& node : out.nodes)
        if (node.kind != NodeKind::Off)
            node.smooth = std::any_of(nodes.begin(), nodes.end(), [&](const model::Node& drawn) {
                return drawn.smooth && drawn.kind != NodeKind::Off && drawn.x == node.x && drawn.y == node.y;
            });
    return out;
}

// A fault of the reader's own, quoting `detail` when the kind quotes a value.
files::ReadError refused(Fault kind, std::string detail = {}) {
    files::ReadError e;
    e.kind = kind;
    e.detail = std::move(detail);
    return e;
}

std::expected<PathResult, files::ReadError> convert_path(const Node& p) {
    model::Contour c;
    const Node* closed = p.find("closed");
    c.closed = closed && closed->as_integer().value_or(0) != 0;
    bool quadratic = false;
    std::vector<bool> quadratic_nodes;
    if (const Node* nodes = find_array(p, "nodes")) {
        c.nodes.reserve(nodes->items().size());
        for (const Node& n : nodes->items()) {
            model::Node node;
            std::string_view type;
            bool smooth_word = false;  // format 2: the type is `type` and "SMOOTH"
            if (n.is_array()) {
                if (n.items().size() < 3) return std::unexpected(refused(Fault::glyphs_invalid_node));
                node.x = coordinate(n.items()[0]).value_or(0.0);
                node.y = coordinate(n.items()[1]).value_or(0.0);
                if (n.items()[2].is_text()) type = n.items()[2].text();
            } else if (n.is_text()) {
                // "x y TYPE [SMOOTH] [{user data}]"
                std::string_view s = n.text();
                std::string_view words[4];
                std::size_t count = 0;
                std::size_t i = 0;
                while (i < s.size() && count < 4) {
                    while (i < s.size() && s[i] == ' ') ++i;
                    if (i >= s.size() || s[i] == '{') break;
                    const std::size_t start = i;
                    while (i < s.size() && s[i] != ' ') ++i;
                    words[count++] = s.substr(start, i - start);
                }
                if (count < 3) return std::unexpected(refused(Fault::glyphs_invalid_value, std::string(n.text())));
                auto x = coordinate_text(words[0]), y = coordinate_text(words[1]);
                if (!x || !y) return std::unexpected(refused(Fault::glyphs_invalid_value, std::string(n.text())));
                node.x = *x;
                node.y = *y;
                type = words[2];
                smooth_word = count > 3 && words[3] == "SMOOTH";
            } else {
                return std::unexpected(refused(Fault::glyphs_invalid_node));
            }
            auto t = smooth_word ? smooth_node_type(type) : node_type(type);
            if (!t)
                return std::unexpected(
                    refused(Fault::glyphs_invalid_value, smooth_word ? std::string(type) + " SMOOTH" : std::string(type)));
            quadratic = quadratic || t->quadratic;
            quadratic_nodes.push_back(t->quadratic);
            node.kind = t->kind;
            node.smooth = t->smooth;
            c.nodes.push_back(node);
        }
    }
    // A closed path of off-curve nodes alone is a quadratic one with implied points throughout.
    const bool all_off = c.closed && c.nodes.size() >= 2 &&
                         std::all_of(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return n.kind == model::NodeKind::Off; });
    if (quadratic || all_off) return PathResult{raised_contour(c, quadratic_nodes), true};
    if (c.closed) {
        auto it = std::find_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return n.kind != model::NodeKind::Off; });
        if (it != c.nodes.end()) std::rotate(c.nodes.begin(), it, c.nodes.end());
    } else if (!c.nodes.empty() && c.nodes.front().kind != model::NodeKind::Off) {
        c.nodes.front().kind = model::NodeKind::Move;
    }
    return PathResult{std::move(c)};
}

model::Component convert_component(const Node& c, bool v3) {
    model::Component out;
    out.base = find_text(c, v3 ? "ref" : "name").value_or(find_text(c, v3 ? "name" : "ref").value_or(""));
    // A smart component's values by axis name; a value that is no number stays out, and is
    // refused by name once the font is read (`smart_component_fault`).
    if (const Node* piece = find_dict(c, "piece"))
        for (std::size_t i = 0; i < piece->entries(); ++i)
            out.piece.insert_or_assign(std::string(piece->key(i)), coordinate(piece->value(i)).value_or(std::nan("")));
    out.anchor = find_text(c, "anchor").value_or("");
    if (const Node* t = c.find("transform")) {
        auto n = number_list(t);
        if (n.size() >= 6) out.xform = {n[0], n[1], n[2], n[3], n[4], n[5]};
        return out;
    }
    auto pos = number_list(c.find("pos"));
    auto scale = number_list(c.find("scale"));
    const double angle = find_number(c, "angle").value_or(0.0);
    const double dx = pos.size() >= 2 ? pos[0] : 0.0, dy = pos.size() >= 2 ? pos[1] : 0.0;
    const double sx = scale.size() >= 2 ? scale[0] : 1.0, sy = scale.size() >= 2 ? scale[1] : 1.0;
    // Scaled first, then turned, then placed: a component mirrored and turned (scale (-1, 1)
    // at 90°) turns the mirrored drawing.
    model::Affine m = model::Affine::translate(dx, dy);
    if (angle != 0.0) m = m * model::Affine::rotate(angle * std::numbers::pi / 180.0);
    out.xform = m * model::Affine::scale(sx, sy);
    return out;
}

model::Anchor convert_anchor(const Node& a) {
    model::Anchor out;
    out.name = find_text(a, "name").value_or("");
    auto p = number_list(a.find("pos") ? a.find("pos") : a.find("position"));
    if (p.size() >= 2) {
        out.x = p[0];
        out.y = p[1];
    }
    return out;
}

}  // namespace

std::size_t PairHash::operator()(const std::pair<std::string, std::string>& p) const noexcept {
    return std::hash<std::string>{}(p.first) * 31 + std::hash<std::string>{}(p.second);
}

std::string kerning_name_in(std::string_view name) {
    if (name.starts_with("@MMK_L_")) return std::string(model::KERN1_PREFIX) + std::string(name.substr(7));
    if (name.starts_with("@MMK_R_")) return std::string(model::KERN2_PREFIX) + std::string(name.substr(7));
    return std::string(name);
}

std::string rtl_kerning_name_in(std::string_view name) {
    if (name.starts_with("@MMK_R_")) return std::string(model::KERN1_PREFIX) + std::string(name.substr(7));
    if (name.starts_with("@MMK_L_")) return std::string(model::KERN2_PREFIX) + std::string(name.substr(7));
    return std::string(name);
}

std::string rtl_kerning_name_out(std::string_view name) {
    if (name.starts_with(model::KERN1_PREFIX)) return "@MMK_R_" + std::string(name.substr(model::KERN1_PREFIX.size()));
    if (name.starts_with(model::KERN2_PREFIX)) return "@MMK_L_" + std::string(name.substr(model::KERN2_PREFIX.size()));
    return std::string(name);
}

std::unordered_map<std::string, std::uint8_t> kerning_directions(const model::Font& font) {
    std::unordered_map<std::string_view, const std::vector<std::uint32_t>*> code_points;
    for (const auto& g : font.glyphs) code_points.emplace(g.name, &g.unicodes);
    std::unordered_map<std::string, std::uint8_t> out;
    for (const auto& g : font.glyphs)
        out.emplace(g.name, glyphdata::glyph_directions(g.name, g.unicodes, [&](std::string_view name) {
                        auto it = code_points.find(name);
                        return it == code_points.end() ? nullptr : it->second;
                    }));
    for (const auto& [group, members] : font.groups) {
        if (!group.starts_with(model::KERN1_PREFIX) && !group.starts_with(model::KERN2_PREFIX)) continue;
        std::uint8_t dirs = 0;
        for (const auto& m : members)
            if (auto it = out.find(m); it != out.end()) dirs |= it->second;
        out[group] = dirs;
    }
    return out;
}

bool right_to_left_pair(std::uint8_t first, std::uint8_t second) {
    const std::uint8_t dirs = first | second;
    return (dirs & static_cast<std::uint8_t>(glyphdata::Direction::RightToLeft)) &&
           !(dirs & static_cast<std::uint8_t>(glyphdata::Direction::LeftToRight));
}

std::string kerning_name_out(std::string_view name) {
    if (name.starts_with(model::KERN1_PREFIX)) return "@MMK_L_" + std::string(name.substr(model::KERN1_PREFIX.size()));
    if (name.starts_with(model::KERN2_PREFIX)) return "@MMK_R_" + std::string(name.substr(model::KERN2_PREFIX.size()));
    return std::string(name);
}

namespace {

// Whether a component (or a format 3 shape that is one) keeps automatic alignment.
bool alignment_flag(const Node& c) {
    const Node* a = c.find("alignment");
    if (a && a->as_integer() == -1) return false;
    const Node* d = c.find("disableAlignment");
    if (d && d->as_integer() == 1) return false;
    return true;
}

// Calls `f(base, dictionary)` for each component of a layer dictionary that the alignment flags
// list, in file order: the format 3 shapes with a text `ref`, then the components by their text
// `ref`, or else their text `name`.
template <class F>
void for_each_listed_component(const Node& l, F&& f) {
    if (const Node* shapes = find_array(l, "shapes"))
        for (const Node& s : shapes->items())
            if (s.is_dict())
                if (const Node* r = s.find("ref"); r && r->is_text()) f(r->text(), s);
    if (const Node* comps = find_array(l, "components"))
        for (const Node& c : comps->items()) {
            if (!c.is_dict()) continue;
            const Node* r = c.find("ref");
            if (!r || !r->is_text()) r = c.find("name");
            if (!r || !r->is_text()) continue;
            f(r->text(), c);
        }
}

}  // namespace

void detail::read_alignments(AlignmentTable& table, const Node& glyph) {
    if (!glyph.is_dict()) return;
    const Node* name = glyph.find("glyphname");
    const Node* layers = find_array(glyph, "layers");
    if (!name || !name->is_text() || !layers) return;
    for (const Node& l : layers->items()) {
        if (!l.is_dict()) continue;
        const Node* id = l.find("layerId");
        if (!id || !id->is_text()) continue;
        std::vector<std::pair<std::string, bool>> list;
        for_each_listed_component(l, [&](std::string_view base, const Node& c) { list.emplace_back(base, alignment_flag(c)); });
        if (!list.empty()) table[{std::string(name->text()), std::string(id->text())}] = std::move(list);
    }
}

namespace {

// Layer shapes and anchors; quadratic paths are converted to cubic curves and counted.
std::expected<model::Layer, files::ReadError> convert_layer(const Node& l, bool v3, bool& converted_quadratic) {
    model::Layer out;
    out.width = find_number(l, "width").value_or(0.0);
    auto add_path = [&](const Node& p) -> std::expected<void, files::ReadError> {
        auto r = convert_path(p);
        if (!r) return std::unexpected(r.error());
        converted_quadratic = converted_quadratic || r->quadratic;
        if (!r->quadratic || !r->contour.nodes.empty()) out.contours.push_back(std::move(r->contour));
        return {};
    };
    if (const Node* shapes = find_array(l, "shapes")) {
        for (const Node& s : shapes->items()) {
            if (!s.is_dict()) continue;
            if (s.find("ref")) out.components.push_back(convert_component(s, true));
            else if (auto r = add_path(s); !r) return std::unexpected(r.error());
        }
    }
    if (const Node* paths = find_array(l, "paths"))
        for (const Node& p : paths->items())
            if (p.is_dict())
                if (auto r = add_path(p); !r) return std::unexpected(r.error());
    if (const Node* comps = find_array(l, "components"))
        for (const Node& c : comps->items())
            if (c.is_dict()) out.components.push_back(convert_component(c, v3));
    if (const Node* anchors = find_array(l, "anchors"))
        for (const Node& a : anchors->items())
            if (a.is_dict()) out.anchors.push_back(convert_anchor(a));
    return out;
}

void apply_alignment(const AlignmentTable& table, const std::string& glyph, std::string_view layer_id,
                     model::Layer& layer) {
    if (layer.components.empty()) return;  // the table holds no empty list
    auto it = table.find({glyph, std::string(layer_id)});
    if (it == table.end() || it->second.size() != layer.components.size()) return;
    for (std::size_t i = 0; i < layer.components.size(); ++i)
        if (it->second[i].first != layer.components[i].base) return;
    for (std::size_t i = 0; i < layer.components.size(); ++i) layer.components[i].aligned = it->second[i].second;
}

// What `apply_alignment` gives with the table of the glyph dictionary `g` alone (`read_alignments`),
// read in place: the flags of the last of its layers under `layer_id` that lists components.
void apply_own_alignment(const Node& g, std::string_view layer_id, model::Layer& layer) {
    if (layer.components.empty()) return;
    const Node* name = g.find("glyphname");
    const Node* layers = find_array(g, "layers");
    if (!name || !name->is_text() || !layers) return;
    const std::span<const Node> all = layers->items();
    for (std::size_t i = all.size(); i-- > 0;) {
        const Node& l = all[i];
        if (!l.is_dict()) continue;
        const Node* id = l.find("layerId");
        if (!id || !id->is_text() || id->text() != layer_id) continue;
        std::size_t count = 0;
        bool same = true;
        for_each_listed_component(l, [&](std::string_view base, const Node&) {
            same = same && count < layer.components.size() && layer.components[count].base == base;
            ++count;
        });
        if (count == 0) continue;  // a layer listing none is not in the table
        if (!same || count != layer.components.size()) return;
        std::size_t k = 0;
        for_each_listed_component(l, [&](std::string_view, const Node& c) { layer.components[k++].aligned = alignment_flag(c); });
        return;
    }
}

// Brace coordinates of a non-master layer: format 3 attributes, or a format 2 name "… {a, b}".
std::vector<double> brace_coordinates(const Node& l) {
    if (const Node* attr = find_dict(l, "attr"))
        if (const Node* c = attr->find("coordinates")) return number_list(c);
    if (auto name = find_text(l, "name")) {
        const auto open = name->find('{');
        const auto close = name->find('}', open == std::string::npos ? 0 : open);
        if (open != std::string::npos && close != std::string::npos) {
            std::string_view inner = std::string_view(*name).substr(open + 1, close - open - 1);
            std::vector<double> out;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= inner.size(); ++i)
                if (i == inner.size() || inner[i] == ',') {
                    auto n = detail::number_of_text(trim(inner.substr(start, i - start)));
                    if (!n) return {};
                    out.push_back(*n);
                    start = i + 1;
                }
            return out;
        }
    }
    return {};
}

// The bounds a layer that stands for a region of the design space puts on the file's axes
// (design values, an end left open where it states none): a format 3 layer's axis rules, one
// per axis of the file, or a format 2 layer name holding "[90]" (the first axis from 90 up) or
// "]90]" (up to 90). None for any other layer, and for rules that bound no axis.
std::optional<std::vector<AlternateBound>> alternate_bounds(const Reader& r, const Node& l) {
    std::vector<AlternateBound> out;
    if (r.v3) {
        const Node* attr = find_dict(l, "attr");
        const Node* rules = attr ? find_array(*attr, "axisRules") : nullptr;
        if (!rules) return std::nullopt;
        std::size_t axis = 0;
        for (const Node& rule : rules->items()) {
            if (rule.is_dict()) {
                auto lo = find_number(rule, "min"), hi = find_number(rule, "max");
                if (lo || hi) out.push_back({axis, lo, hi});
            }
            ++axis;
        }
    } else {
        auto name = find_text(l, "name");
        if (!name || name->find(".background") != std::string::npos) return std::nullopt;
        // The last bracket of the name that holds a whole number.
        for (std::size_t close = name->size(); close-- > 0;) {
            if ((*name)[close] != ']') continue;
            std::size_t at = close;
            while (at > 0 && (*name)[at - 1] == ' ') --at;
            const std::size_t digits_end = at;
            while (at > 0 && std::isdigit(static_cast<unsigned char>((*name)[at - 1]))) --at;
            if (at == digits_end) continue;
            const std::size_t digits_begin = at;
            while (at > 0 && (*name)[at - 1] == ' ') --at;
            if (at == 0 || ((*name)[at - 1] != '[' && (*name)[at - 1] != ']')) continue;
            const double value = std::stod(name->substr(digits_begin, digits_end - digits_begin));
            if ((*name)[at - 1] == '[') out.push_back({0, value, std::nullopt});
            else out.push_back({0, std::nullopt, value});
            break;
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The poles a layer draws: format 3's `partSelection`, format 2's user data `PartSelection`;
// axis name → 1 (bottom) or 2 (top). A value other than 2 is the bottom.
std::optional<model::NameMap<std::uint8_t>> part_selection(const Node& l) {
    const Node* sel = find_dict(l, "partSelection");
    if (!sel)
        if (const Node* user = find_dict(l, "userData")) sel = find_dict(*user, "PartSelection");
    if (!sel) return std::nullopt;
    model::NameMap<std::uint8_t> out;
    for (std::size_t i = 0; i < sel->entries(); ++i)
        out.insert_or_assign(std::string(sel->key(i)), sel->value(i).as_integer() == 2 ? 2 : 1);
    return out;
}

// A smart glyph's axes (`partsSettings`, in both formats).
std::vector<model::SmartAxis> smart_axes(const Node& g) {
    std::vector<model::SmartAxis> out;
    if (const Node* parts = find_array(g, "partsSettings"))
        for (const Node& p : parts->items()) {
            if (!p.is_dict()) continue;
            model::SmartAxis axis;
            axis.name = find_text(p, "name").value_or("");
            axis.bottom = find_number(p, "bottomValue").value_or(0.0);
            axis.top = find_number(p, "topValue").value_or(0.0);
            axis.bottom_name = find_text(p, "bottomName").value_or("");
            axis.top_name = find_text(p, "topName").value_or("");
            out.push_back(std::move(axis));
        }
    return out;
}

// The first smart component of the font that cannot be drawn: one that names no glyph, names a
// glyph without that axis, or states a value that is no number; named with its glyph and layer.
std::optional<files::ReadError> smart_component_fault(const model::Font& font) {
    for (const model::Glyph& g : font.glyphs)
        for (const auto& [key, layer] : g.layers)
            for (const model::Component& c : layer.components) {
                if (c.piece.empty()) continue;
                const model::Master* master = font.master(key);
                const std::string layer_name = master && !master->name.empty() ? master->name : key;
                auto fault = [&](std::string en, std::string fr) {
                    files::ReadError e = refused(Fault::glyphs_bad_smart_component);
                    e.name = c.base;
                    e.within = g.name;
                    e.detail = fmt::format("layer '{}': {}", layer_name, en);
                    e.detail_fr = fmt::format("calque «\u00a0{}\u00a0»\u00a0: {}", layer_name, fr);
                    return e;
                };
                const model::Glyph* base = font.glyph(c.base);
                if (!base)
                    return fault(fmt::format("no glyph '{}'", c.base), fmt::format("aucun glyphe «\u00a0{}\u00a0»", c.base));
                for (const auto& [axis, value] : c.piece) {
                    if (std::ranges::none_of(base->smart.axes, [&](const model::SmartAxis& a) { return a.name == axis; }))
                        return fault(fmt::format("'{}' has no axis '{}'", c.base, axis),
                                     fmt::format("«\u00a0{}\u00a0» n’a pas d’axe «\u00a0{}\u00a0»", c.base, axis));
                    if (!std::isfinite(value))
                        return fault(fmt::format("the value of axis '{}' is no number", axis),
                                     fmt::format("la valeur de l’axe «\u00a0{}\u00a0» n’est pas un nombre", axis));
                }
            }
    return std::nullopt;
}

// Reads only what `r` already holds, so that glyphs convert side by side; what it could not carry
// over goes to `notes`, the layers tied to a region of the design space to `alternates`. The
// alignment flags come from `table`, or with none from `g` itself.
std::expected<model::Glyph, files::ReadError> convert_glyph(const Reader& r, const AlignmentTable* table, const Node& g,
                                                       const std::string& name, model::ImportNotes& notes,
                                                       std::vector<AlternateLayer>& alternates) {
    model::Glyph glyph = model::Glyph::make(name);
    glyph.unicodes = code_points(g.find("unicode"), r.v3, name, notes);
    if (!r.v3 && !g.find("unicode"))
        if (const Node* u = g.find("unicodes")) glyph.unicodes = code_points(u, false, name, notes);
    if (const Node* e = g.find("export")) glyph.export_ = e->as_integer().value_or(1) != 0;
    if (auto c = find_text(g, "category")) glyph.stated.category = *c;
    if (auto c = find_text(g, "subCategory")) glyph.stated.sub_category = *c;
    if (auto production = find_text(g, "production")) glyph.production = std::move(*production);
    glyph.smart.axes = smart_axes(g);
    if (const Node* layers = find_array(g, "layers")) {
        for (const Node& l : layers->items()) {
            if (!l.is_dict()) continue;
            std::string id_digits, assoc_digits;
            const std::string_view layer_id = find_text_view(l, "layerId", id_digits).value_or("");
            auto assoc = find_text_view(l, "associatedMasterId", assoc_digits);
            if (assoc && *assoc == layer_id) assoc.reset();
            std::string key;
            if (assoc) {
                if (auto bounds = alternate_bounds(r, l)) {
                    auto master = std::find_if(r.ids.begin(), r.ids.end(), [&](const auto& p) { return p.first == *assoc; });
                    if (master == r.ids.end()) {
                        ++notes.left_count(model::ImportNotes::Left::other_layers);
                        continue;
                    }
                    AlternateLayer alternate{std::move(*bounds), master->second, {}, {}};
                    if (auto coords = brace_coordinates(l); !coords.empty()) {
                        model::Location loc;
                        for (std::size_t i = 0; i < std::min(coords.size(), r.axes.size()); ++i)
                            if (const model::Axis* axis = r.kept_axis(r.axes[i].tag)) loc[r.axes[i].tag] = axis->to_user(coords[i]);
                        if (!loc.empty()) alternate.brace = std::move(loc);
                    }
                    bool quadratic = false;
                    auto layer = convert_layer(l, r.v3, quadratic);
                    if (!layer) return std::unexpected(layer.error());
                    if (quadratic) notes.quadratic_paths.push_back(fmt::format("{} ({})", name, master->second));
                    const std::string_view layer_id = find_text_view(l, "layerId", id_digits).value_or("");
                    if (table) apply_alignment(*table, name, layer_id, *layer);
                    else apply_own_alignment(g, layer_id, *layer);
                    alternate.layer = std::move(*layer);
                    alternates.push_back(std::move(alternate));
                    continue;
                }
                auto coords = brace_coordinates(l);
                model::Location loc;
                for (std::size_t i = 0; i < std::min(coords.size(), r.axes.size()); ++i)
                    if (const model::Axis* axis = r.kept_axis(r.axes[i].tag)) loc[r.axes[i].tag] = axis->to_user(coords[i]);
                if (loc.empty()) {
                    // A smart glyph's pole layer: kept beside the layer of its master.
                    auto selection = glyph.smart.axes.empty() ? std::nullopt : part_selection(l);
                    auto master = std::find_if(r.ids.begin(), r.ids.end(), [&](const auto& p) { return p.first == *assoc; });
                    if (selection && master != r.ids.end() && coords.empty()) {
                        bool quadratic = false;
                        auto layer = convert_layer(l, r.v3, quadratic);
                        if (!layer) return std::unexpected(layer.error());
                        if (quadratic) notes.quadratic_paths.push_back(fmt::format("{} ({})", name, find_text(l, "name").value_or(master->second)));
                        glyph.smart.layers.push_back({master->second, find_text(l, "name").value_or(""), std::move(*selection), std::move(*layer)});
                        continue;
                    }
                    ++notes.left_count(model::ImportNotes::Left::other_layers);
                    continue;
                }
                key = model::brace_key(loc);
            } else {
                auto it = std::find_if(r.ids.begin(), r.ids.end(), [&](const auto& p) { return p.first == layer_id; });
                if (it == r.ids.end()) {
                    ++notes.left_count(model::ImportNotes::Left::other_layers);
                    continue;
                }
                key = it->second;
            }
            bool quadratic = false;
            auto layer = convert_layer(l, r.v3, quadratic);
            if (!layer) return std::unexpected(layer.error());
            if (quadratic) notes.quadratic_paths.push_back(fmt::format("{} ({})", name, key));
            if (table) apply_alignment(*table, name, layer_id, *layer);
            else apply_own_alignment(g, layer_id, *layer);
            if (auto selection = part_selection(l)) glyph.smart.selection.insert_or_assign(key, std::move(*selection));
            glyph.layers.insert_or_assign(std::move(key), std::move(*layer));
        }
    }
    for (const auto& [file_id, id] : r.ids)
        if (!glyph.layers.contains(id)) {
            model::Layer empty;
            empty.width = 0.6 * r.upm;
            glyph.layers.emplace(id, std::move(empty));
        }
    return glyph;
}

// An instance that stands for a variable-font export setting rather than a style.
bool variable_export(const Node& inst) {
    auto t = find_text(inst, "type");
    if (!t) return false;
    std::string low = *t;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low == "variable";
}

bool instance_active(const Node& inst) {
    for (const char* k : {"exports", "active"})
        if (const Node* v = inst.find(k); v && v->as_integer() == 0) return false;
    return !variable_export(inst);
}

// The user value an instance declares on one axis: its "Axis Location", else its weight or
// width class on those axes, else none.
std::optional<double> declared_user_value(const Node& owner, const AxisDef& axis, bool instance) {
    if (const Node* locs = custom_parameter(owner, "Axis Location"); locs && locs->is_array())
        for (const Node& l : locs->items())
            if (l.is_dict() && find_text(l, "Axis").value_or("") == axis.name)
                if (auto v = find_number(l, "Location")) return v;
    if (!instance) return std::nullopt;
    if (axis.tag == "wght") {
        if (const Node* p = custom_parameter(owner, "weightClass"))
            if (auto n = p->as_number()) return n;
        const Node* w = owner.find("weightClass");
        if (!w) return 400.0;
        if (auto n = w->as_number()) return n;
        static const std::pair<const char*, double> names[] = {
            {"Thin", 100}, {"ExtraLight", 200}, {"UltraLight", 200}, {"Light", 300}, {"Normal", 400},
            {"Regular", 400}, {"Medium", 500}, {"DemiBold", 600}, {"SemiBold", 600}, {"Bold", 700},
            {"ExtraBold", 800}, {"UltraBold", 800}, {"Black", 900}, {"Heavy", 900}};
        for (auto [n, v] : names)
            if (w->is_text() && w->text() == n) return v;
        return 400.0;
    }
    if (axis.tag == "wdth") {
        static const double percent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
        auto by_class = [&](double c) -> std::optional<double> {
            if (c < 1 || c > 9) return std::nullopt;
            return percent[static_cast<int>(c) - 1];
        };
        if (const Node* p = custom_parameter(owner, "widthClass"))
            if (auto n = p->as_number()) return by_class(*n);
        const Node* w = owner.find("widthClass");
        if (!w) return 100.0;
        if (auto n = w->as_number()) return by_class(*n);
        static const std::pair<const char*, double> names[] = {
            {"Ultra Condensed", 50}, {"Extra Condensed", 62.5}, {"Condensed", 75}, {"SemiCondensed", 87.5},
            {"Medium (normal)", 100}, {"Semi Expanded", 112.5}, {"Expanded", 125}, {"Extra Expanded", 150},
            {"Ultra Expanded", 200}};
        for (auto [n, v] : names)
            if (w->is_text() && w->text() == n) return v;
        return 100.0;
    }
    return std::nullopt;
}

// Pairs sorted by user value with repeats removed; none when they contradict each other (one
// user value at two design values, design values going back) or leave a master's design value
// outside them, where its user value could not be told.
std::vector<std::pair<double, double>> consistent(std::vector<std::pair<double, double>> pairs, const std::vector<double>& designs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].first == pairs[i - 1].first || pairs[i].second < pairs[i - 1].second) return {};
    if (pairs.size() < 2) return {};
    for (double d : designs)
        if (d < pairs.front().second || d > pairs.back().second) return {};
    return pairs;
}

// The (user, design) map of axis `a`: the font's "Axis Mappings"; else the user values the
// masters declare ("Axis Location") with those of the instances; else the instances' user
// values (their "Axis Location", weight or width class) against their design values. None
// when user and design values are the same.
std::vector<std::pair<double, double>> axis_map(const Reader& r, const Node& top, std::size_t a, const std::vector<double>& designs) {
    const AxisDef& def = r.axes[a];
    std::vector<std::pair<double, double>> pairs;
    if (const Node* mappings = custom_parameter(top, "Axis Mappings"); mappings && mappings->is_dict())
        if (const Node* map = find_dict(*mappings, def.tag)) {
            for (std::size_t k = 0; k < map->entries(); ++k) {
                auto user = detail::number_of_text(map->key(k));
                auto design = map->value(k).as_number();
                if (user && design) pairs.emplace_back(*user, *design);
            }
            std::sort(pairs.begin(), pairs.end());
            if (pairs.size() < 2) pairs.clear();
        }
    if (pairs.empty()) {
        std::vector<std::pair<double, double>> masters;
        bool declared = false;
        for (const Node* m : r.masters) {
            auto values = master_axis_values(*m, r.v3, r.axes.size());
            if (a >= values.size()) continue;
            auto user = declared_user_value(*m, def, false);
            declared = declared || user.has_value();
            masters.emplace_back(user.value_or(values[a]), values[a]);
        }
        std::vector<std::pair<double, double>> instances;
        if (const Node* insts = find_array(top, "instances"))
            for (const Node& i : insts->items()) {
                if (!i.is_dict() || !instance_active(i)) continue;
                auto values = instance_axis_values(i, r.v3, r.axes.size());
                if (a >= values.size()) continue;
                auto user = declared_user_value(i, def, true);
                if (declared && !custom_parameter(i, "Axis Location")) continue;
                instances.emplace_back(user.value_or(values[a]), values[a]);
            }
        if (declared) {
            masters.insert(masters.end(), instances.begin(), instances.end());
            pairs = consistent(std::move(masters), designs);
        } else {
            pairs = consistent(std::move(instances), designs);
        }
    }
    if (std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == p.second; })) pairs.clear();
    return pairs;
}

// The master a parameter names: by file id, else (as format 2 files may) by name.
std::optional<std::size_t> named_master(const Reader& r, const std::vector<model::Master>& masters, const Node* value) {
    if (!value || !value->is_text()) return std::nullopt;
    for (std::size_t i = 0; i < r.ids.size(); ++i)
        if (r.ids[i].first == value->text()) return i;
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (masters[i].name == value->text()) return i;
    return std::nullopt;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

std::string joined_words(const std::vector<std::string_view>& list) {
    std::string out;
    for (auto w : list) out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

// The variable font's default master. The one "Variable Font Origin" names, a parameter of the
// variable-font export setting (an instance of type variable) or of the font; else the master
// whose name is the style all masters' names share ("Regular" when they share none), or is that
// style once its "Regular" is left out ("Condensed Regular" for "Condensed"); else the first.
std::size_t default_master(const Reader& r, const Node& top, const std::vector<model::Master>& masters) {
    if (const Node* insts = find_array(top, "instances"))
        for (const Node& inst : insts->items())
            if (inst.is_dict() && variable_export(inst))
                if (auto i = named_master(r, masters, custom_parameter(inst, "Variable Font Origin"))) return *i;
    for (const char* name : {"Variable Font Origin", "Variation Font Origin"})
        if (auto i = named_master(r, masters, custom_parameter(top, name))) return *i;
    std::vector<std::string_view> shared = words(masters.front().name);
    for (const auto& m : masters) {
        std::vector<std::string_view> kept;
        for (auto w : words(m.name))
            if (std::find(shared.begin(), shared.end(), w) != shared.end()) kept.push_back(w);
        shared = std::move(kept);
    }
    std::string base = joined_words(shared);
    if (base.empty()) base = "Regular";
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (masters[i].name == base) return i;
    for (std::size_t i = 0; i < masters.size(); ++i) {
        auto list = words(masters[i].name);
        std::erase(list, std::string_view("Regular"));
        if (joined_words(list) == base) return i;
    }
    return 0;
}

// The master's number values (format 3), by the names the font gives them in order; a name the
// master gives no value is 0, as the format leaves it.
model::NameMap<double> master_numbers(const Node& top, const Node& m) {
    model::NameMap<double> out;
    const Node* names = find_array(top, "numbers");
    if (!names) return out;
    const Node* values = find_array(m, "numberValues");
    std::size_t k = 0;
    for (const Node& n : names->items()) {
        const std::size_t at = k++;
        if (!n.is_dict()) continue;
        auto name = find_text(n, "name");
        if (!name || name->empty()) continue;
        double v = 0.0;
        if (values && at < values->items().size())
            if (auto x = values->items()[at].as_number(); x && std::isfinite(*x)) v = *x;
        out[*name] = v;
    }
    return out;
}

std::expected<model::Master, files::ReadError> convert_master(const Reader& r, const Node& m, std::size_t i) {
    model::Master out;
    out.id = master_id_text(i);
    out.source_id = find_text(m, "id").value_or("");
    out.source_index = static_cast<std::uint32_t>(i);
    out.name = master_name(m, r.v3);
    auto values = master_axis_values(m, r.v3, r.axes.size());
    for (std::size_t a = 0; a < std::min(values.size(), r.axes.size()); ++a) out.location[r.axes[a].tag] = values[a];
    auto metrics = master_metrics(r.top, m, r.v3);
    auto metric = [&](const char* name, double fallback) {
        auto it = metrics.find(name);
        return it == metrics.end() ? fallback : it->second;
    };
    out.ascender = metric("ascender", 0.8 * r.upm);
    out.descender = metric("descender", -0.2 * r.upm);
    out.x_height = metric("x-height", 0.5 * r.upm);
    out.cap_height = metric("cap height", 0.7 * r.upm);
    // The file measures the slant clockwise from the vertical, the font (as UFO and OpenType)
    // counter-clockwise: a forward slant of 9 is −9 here.
    const double slant = metric("italic angle", 0.0);
    out.italic_angle = slant == 0.0 ? 0.0 : -slant;
    out.line_gap = 0.0;
    // Declared line metrics, strikeout, subscript and superscript: the master's own
    // parameters, else the font's.
    for (auto [name, field] : detail::MASTER_METRIC_PARAMETERS) {
        const Node* v = custom_parameter(m, name);
        if (!v) v = custom_parameter(r.top, name);
        if (v)
            if (auto n = v->as_number(); n && std::isfinite(*n)) out.declared.*field = *n;
    }
    // The post table holds the underline in whole units of 16 bits: a value beyond is refused,
    // named as the file names it, rather than written as another.
    for (const char* name : {"underlinePosition", "underlineThickness"}) {
        const Node* v = custom_parameter(m, name);
        if (!v) v = custom_parameter(r.top, name);
        const auto n = v ? v->as_number() : std::nullopt;
        if (!n || (std::isfinite(*n) && std::round(*n) >= -32768 && std::round(*n) <= 32767)) continue;
        files::ReadError e = refused(Fault::info_out_of_range, v->is_text() ? std::string(v->text()) : fmt::format("{}", *n));
        e.name = name;
        e.within = "-32768 … 32767";
        e.source = out.name;
        return std::unexpected(std::move(e));
    }
    // The underline a .glyphs compiler gives a master that states none.
    if (!out.declared.underline_position) out.declared.underline_position = -100;
    if (!out.declared.underline_thickness) out.declared.underline_thickness = 50;
    if (out.declared.hhea_line_gap) out.line_gap = *out.declared.hhea_line_gap;
    out.numbers = master_numbers(r.top, m);
    return out;
}

// Whether the font's active "DisableAllAutomaticBehaviour" parameter is set: the export then
// keeps the non-spacing marks' drawn widths.
bool automatic_behaviour_disabled(const Node& top) {
    const Node* params = find_array(top, "customParameters");
    if (!params) return false;
    for (const Node& p : params->items()) {
        if (!p.is_dict() || find_text(p, "name").value_or("") != "DisableAllAutomaticBehaviour") continue;
        if (find_number(p, "disabled").value_or(0) != 0) continue;
        const Node* v = p.find("value");
        auto n = v ? v->as_number() : std::nullopt;
        if (n && *n != 0) return true;
    }
    return false;
}

// The name records the font states beside its information: the trademark, the sample text, the
// compatible full name and the version string (format 3 properties, format 2 parameters). The
// records of its "openTypeNameRecords" parameter follow them, read with the other table values.
std::vector<model::NameRecord> property_name_records(const Names& names) {
    std::vector<model::NameRecord> out;
    for (const auto& [key, id] : {std::pair{"versionString", 5}, std::pair{"trademarks", 7}, std::pair{"compatibleFullNames", 18},
                                  std::pair{"sampleTexts", 19}})
        if (auto v = names.default_language(key)) out.push_back({static_cast<std::uint16_t>(id), 3, 1, 0x409, *v});
    return out;
}

// Whether the file's date is one: "YYYY-MM-DD HH:MM:SS", each field in its range, then its time
// zone (" +0000") when it states one.
bool is_file_date(std::string_view s) {
    if (s.size() < 19) return false;
    const std::string_view zone = s.substr(19);
    if (!zone.empty()) {
        if (zone.size() != 6 || zone[0] != ' ' || (zone[1] != '+' && zone[1] != '-')) return false;
        for (char c : zone.substr(2))
            if (c < '0' || c > '9') return false;
    }
    return files::starts_with_date_time(s, '-');
}

// ---- The table values of custom parameters, each read and checked in one place ----
//
// Each parameter that states a table value (the font's, or an instance's) is read and checked
// by its row of `PARAMETER_ROWS`. A value its field cannot hold (a bit that is no whole number,
// a PANOSE of fewer than ten digits or a digit past 255, a code page no bit stands for, a size
// past 65,535, a name record without one of its fields) is refused, named as the file names it,
// rather than written as another value. What the UFO compilers build with a value of their own
// is read so, and said as "parameter value → value" (the instance's name before it): a bit past
// its field is left out, digits past the tenth.

using Refusal = std::optional<files::ReadError>;

// What the rows fill: the values, where what is read as another is said, and the owner's name
// for an instance ("name: ").
struct Reading {
    model::TableValues& tables;
    std::vector<std::string>& said;
    std::string prefix;
};

std::string value_text(const Node& v, double n) { return v.is_text() ? std::string(v.text()) : fmt::format("{}", n); }

// Whether a number is a whole one from 0 to `high`.
bool whole_in(double n, double high) { return n >= 0 && n <= high && n == std::floor(n); }

files::ReadError out_of(std::string name, const Node& v, double n, std::string within) {
    files::ReadError e = refused(Fault::info_out_of_range, value_text(v, n));
    e.name = std::move(name);
    e.within = std::move(within);
    return e;
}

files::ReadError not_number(std::string name, const Node& v) {
    files::ReadError e = refused(Fault::info_not_number, v.is_text() ? std::string(v.text()) : std::string("?"));
    e.name = std::move(name);
    e.value = 1;
    return e;
}

std::string list_text(std::span<const Node> items) {
    std::string out;
    for (const Node& v : items) out += (out.empty() ? "" : ", ") + value_text(v, v.as_number().value_or(0));
    return "(" + out + ")";
}

// The bits of a bit list from 0 to `last`, each a whole number: one past the field is left out
// and said.
std::expected<std::vector<int>, files::ReadError> bit_list(const Node& list, const char* name, int last, Reading& r) {
    std::vector<int> bits;
    std::vector<Node> kept;
    std::size_t numbers = 0;
    for (const Node& b : list.items()) {
        auto n = b.as_number();
        if (!n) continue;
        ++numbers;
        if (*n != std::floor(*n)) return std::unexpected(out_of(name, b, *n, fmt::format("0 … {}", last)));
        if (whole_in(*n, last)) {
            kept.push_back(b);
            bits.push_back(static_cast<int>(*n));
        }
    }
    if (kept.size() != numbers) r.said.push_back(fmt::format("{}{} {} → {}", r.prefix, name, list_text(list.items()), list_text(kept)));
    return bits;
}

std::expected<std::uint16_t, files::ReadError> bit_mask(const Node& list, const char* name, Reading& r) {
    auto bits = bit_list(list, name, 15, r);
    if (!bits) return std::unexpected(std::move(bits.error()));
    std::uint16_t mask = 0;
    for (int b : *bits) mask |= static_cast<std::uint16_t>(1u << b);
    return mask;
}

// One parameter of the table values: its name, and how its value is read and checked (never
// called when the owner leaves it out).
struct ParameterRow {
    const char* name;
    Refusal (*read)(const Node& v, const char* name, Reading& r);
};

// The rows in the order a reading says what it read as another, then refuses.
const ParameterRow PARAMETER_ROWS[] = {
    {"fsType",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         auto mask = bit_mask(v, name, r);
         if (!mask) return std::move(mask.error());
         r.tables.fs_type = *mask;
         return std::nullopt;
     }},
    // Bits beside those of "Use Typo Metrics" and "Has WWS Names" (below).
    {"openTypeOS2SelectionUnsupportedBits",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         auto mask = bit_mask(v, name, r);
         if (!mask) return std::move(mask.error());
         r.tables.selection = r.tables.selection.value_or(0) | *mask;
         return std::nullopt;
     }},
    {"openTypeHeadFlags",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         auto mask = bit_mask(v, name, r);
         if (!mask) return std::move(mask.error());
         r.tables.head_flags = *mask;
         return std::nullopt;
     }},
    {"unicodeRanges",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         auto bits = bit_list(v, name, 127, r);
         if (!bits) return std::move(bits.error());
         std::array<std::uint32_t, 4> words{};
         for (int b : *bits) words[static_cast<std::size_t>(b) / 32] |= 1u << (b % 32);
         r.tables.unicode_ranges = words;
         return std::nullopt;
     }},
    // Ten digits from 0 to 255; those past the tenth are left out and said.
    {"panose",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         const auto digits = v.items();
         if (digits.size() < 10) {
             files::ReadError e = refused(Fault::info_wrong_length, "10");
             e.name = name;
             e.value = digits.size();
             return e;
         }
         std::array<std::uint8_t, 10> p{};
         for (std::size_t i = 0; i < 10; ++i) {
             auto n = digits[i].as_number();
             if (n && !whole_in(*n, 255)) return out_of(name, digits[i], *n, "0 … 255");
             p[i] = static_cast<std::uint8_t>(n ? *n : 0.0);
         }
         r.tables.panose = p;
         if (digits.size() > 10) r.said.push_back(fmt::format("{}{} {} → {}", r.prefix, name, list_text(digits), list_text(digits.first(10))));
         return std::nullopt;
     }},
    {"openTypeHeadLowestRecPPEM",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         auto n = v.as_number();
         if (!n) return not_number(name, v);
         if (!whole_in(*n, 65535)) return out_of(name, v, *n, "0 … 65535");
         r.tables.lowest_rec_ppem = static_cast<std::uint16_t>(*n);
         return std::nullopt;
     }},
    // Code page numbers (as numbers or texts), or "bit N" for one of the 64 bits of the field by
    // its number; a code page no bit stands for is refused.
    {"codePageRanges",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         std::array<std::uint32_t, 2> words{};
         for (const Node& item : v.items()) {
             std::optional<int> bit;
             if (item.is_text() && item.text().starts_with("bit ")) {
                 auto n = detail::number_of_text(item.text().substr(4));
                 if (n && !whole_in(*n, 63)) return out_of(name, item, *n, "0 … 63");
                 if (n) bit = static_cast<int>(*n);
             } else if (auto n = item.as_number(); n && *n == std::floor(*n) && std::abs(*n) < 1e9) {
                 bit = glyphdata::code_page_bit(static_cast<int>(*n));
             }
             if (!bit) {
                 files::ReadError e = refused(Fault::info_unknown_code_page, value_text(item, item.as_number().value_or(0)));
                 e.name = name;
                 return e;
             }
             words[static_cast<std::size_t>(*bit / 32)] |= 1u << (*bit % 32);
         }
         r.tables.code_pages = words;
         return std::nullopt;
     }},
    // Size in pixels per em → behaviour bits, 16 bits each, by size.
    {"gasp Table",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_dict()) return std::nullopt;
         std::map<std::uint16_t, std::uint16_t> ranges;
         for (std::size_t i = 0; i < v.entries(); ++i) {
             auto ppem = detail::number_of_text(v.key(i));
             if (!ppem) {
                 files::ReadError e = refused(Fault::info_not_number, std::string(v.key(i)));
                 e.name = name;
                 e.value = 1;
                 return e;
             }
             if (!whole_in(*ppem, 65535)) {
                 files::ReadError e = refused(Fault::info_out_of_range, std::string(v.key(i)));
                 e.name = name;
                 e.within = "0 … 65535";
                 return e;
             }
             const Node& bits = v.value(i);
             auto n = bits.as_number();
             if (!n) return not_number(name, bits);
             if (!whole_in(*n, 65535)) return out_of(name, bits, *n, "0 … 65535");
             ranges[static_cast<std::uint16_t>(*ppem)] = static_cast<std::uint16_t>(*n);
         }
         r.tables.gasp.emplace(ranges.begin(), ranges.end());
         return std::nullopt;
     }},
    // Each record states its name ID, platform, encoding and language (16 bits each) and its
    // text; they follow the names of the font's properties.
    {"openTypeNameRecords",
     [](const Node& v, const char* name, Reading& r) -> Refusal {
         if (!v.is_array()) return std::nullopt;
         for (const Node& record : v.items()) {
             if (!record.is_dict()) continue;
             model::NameRecord out;
             for (auto [field, value] : {std::pair{"nameID", &out.id}, std::pair{"platformID", &out.platform},
                                         std::pair{"encodingID", &out.encoding}, std::pair{"languageID", &out.language}}) {
                 const Node* f = record.find(field);
                 if (!f) {
                     files::ReadError e = refused(Fault::info_missing_key, field);
                     e.name = name;
                     return e;
                 }
                 auto n = f->as_number();
                 if (!n) return not_number(fmt::format("{} {}", name, field), *f);
                 if (!whole_in(*n, 65535)) return out_of(fmt::format("{} {}", name, field), *f, *n, "0 … 65535");
                 *value = static_cast<std::uint16_t>(*n);
             }
             auto text = find_text(record, "string");
             if (!text) {
                 files::ReadError e = refused(Fault::info_missing_key, "string");
                 e.name = name;
                 return e;
             }
             out.text = std::move(*text);
             r.tables.names.push_back(std::move(out));
         }
         return std::nullopt;
     }},
};

// The OS/2, head, post and gasp values of the custom parameters of `owner` (the font, or an
// instance named `owner_name`), with what a .glyphs compiler derives for those it leaves out:
// editable embedding (bit 3), and no fsSelection bit but those of "Use Typo Metrics" and "Has
// WWS Names"; or the first value its field cannot hold.
std::expected<model::TableValues, files::ReadError> table_values(const Node& owner, std::vector<std::string>& said,
                                                                 std::string_view owner_name = {}) {
    model::TableValues out;
    Reading reading{out, said, owner_name.empty() ? std::string() : fmt::format("{}: ", owner_name)};
    for (const ParameterRow& row : PARAMETER_ROWS)
        if (const Node* v = custom_parameter(owner, row.name))
            if (auto fault = row.read(*v, row.name, reading)) return std::unexpected(std::move(*fault));
    auto flag = [&](const char* name) {
        const Node* v = custom_parameter(owner, name);
        auto n = v ? v->as_number() : std::nullopt;
        return n && *n != 0;
    };
    if (!out.fs_type) out.fs_type = std::uint16_t{1u << 3};
    std::uint16_t selection = out.selection.value_or(0);
    if (flag("Use Typo Metrics")) selection |= 1u << 7;
    if (flag("Has WWS Names")) selection |= 1u << 8;
    out.selection = selection;
    if (custom_parameter(owner, "isFixedPitch")) out.fixed_pitch = flag("isFixedPitch");
    out.zero_mark_widths = !automatic_behaviour_disabled(owner);
    const Node* propagate = custom_parameter(owner, "Propagate Anchors");
    auto propagate_value = propagate ? propagate->as_number() : std::nullopt;
    out.propagate_anchors = !propagate_value || *propagate_value != 0;
    if (flag("Don't use Production Names")) out.production_names = false;
    if (const Node* order = custom_parameter(owner, "glyphOrder"); order && order->is_array())
        for (const Node& name : order->items())
            if (name.is_text() && !name.text().empty()) out.glyph_order.emplace_back(name.text());
    return out;
}

// A text value of an instance: its custom parameter, else its format 3 property (first value).
std::optional<std::string> instance_text(const Node& inst, const char* parameter, const char* property) {
    if (const Node* v = custom_parameter(inst, parameter); v && v->is_text() && !v->text().empty()) return std::string(v->text());
    if (const Node* props = find_array(inst, "properties"))
        for (const Node& p : props->items()) {
            if (!p.is_dict() || find_text(p, "key").value_or("") != property) continue;
            if (auto v = find_text(p, "value")) return v;
            if (const Node* vals = find_array(p, "values"))
                for (const Node& x : vals->items())
                    if (x.is_dict())
                        if (auto v = find_text(x, "value")) return v;
        }
    return std::nullopt;
}

// The instance's "Replace Feature" parameters: each value is a feature's tag, a semicolon and
// the code that takes the place of that feature's code in the instance's binary.
std::vector<std::pair<std::string, std::string>> replaced_features(const Node& inst) {
    std::vector<std::pair<std::string, std::string>> out;
    const Node* params = find_array(inst, "customParameters");
    if (!params) return out;
    auto trimmed = [](std::string_view t) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
        return t;
    };
    for (const Node& p : params->items()) {
        if (!p.is_dict() || find_text(p, "name").value_or("") != "Replace Feature") continue;
        const Node* value = p.find("value");
        if (!value || !value->is_text()) continue;
        const std::string_view text = value->text();
        const std::size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos) continue;
        const std::string_view tag = trimmed(text.substr(0, semicolon));
        std::string_view code = text.substr(semicolon + 1);
        while (!code.empty() && std::isspace(static_cast<unsigned char>(code.front()))) code.remove_prefix(1);
        if (!tag.empty()) out.emplace_back(std::string(tag), std::string(code));
    }
    return out;
}

std::optional<model::Instance> convert_instance(const Reader& r, const Node& inst) {
    if (!instance_active(inst)) return std::nullopt;
    model::Instance out;
    out.name = find_text(inst, "name").value_or("");
    auto values = instance_axis_values(inst, r.v3, r.axes.size());
    for (std::size_t a = 0; a < std::min(values.size(), r.axes.size()); ++a)
        if (const model::Axis* axis = r.kept_axis(r.axes[a].tag)) out.location[r.axes[a].tag] = axis->to_user(values[a]);
    out.family = instance_text(inst, "familyName", "familyNames").value_or("");
    out.link_style = find_text(inst, "linkStyle").value_or("");
    out.bold = inst.find("isBold") && inst.find("isBold")->as_integer().value_or(0) != 0;
    out.italic = inst.find("isItalic") && inst.find("isItalic")->as_integer().value_or(0) != 0;
    out.linking_stated = true;
    out.style_map_family = instance_text(inst, "styleMapFamilyName", "styleMapFamilyNames").value_or("");
    out.style_map_style = instance_text(inst, "styleMapStyleName", "styleMapStyleNames").value_or("");
    for (auto [name, field] : detail::MASTER_METRIC_PARAMETERS)
        if (const Node* v = custom_parameter(inst, name))
            if (auto n = v->as_number(); n && std::isfinite(*n)) out.metrics.*field = *n;
    out.replaced_features = replaced_features(inst);
    return out;
}

// An instance whose value on a kept axis is not a finite number cannot be placed: "name (axis
// value)" for the note that leaves it out; none when every value is a number.
std::optional<std::string> unplaced_value(const Reader& r, const Node& node, const model::Instance& inst) {
    const std::vector<double> values = instance_axis_values(node, r.v3, r.axes.size());
    for (std::size_t a = 0; a < std::min(values.size(), r.axes.size()); ++a) {
        if (std::isfinite(values[a]) || !r.kept_axis(r.axes[a].tag)) continue;
        const std::string& axis = r.axes[a].name.empty() ? r.axes[a].tag : r.axes[a].name;
        return fmt::format("{} ({} {})", inst.name, axis, instance_value_text(node, r.v3, a));
    }
    return std::nullopt;
}

// --- what the font does not keep ---

using Left = model::ImportNotes::Left;

std::size_t size_of(const Node* v) {
    if (!v) return 0;
    if (v->is_array()) return v->items().size();
    if (v->is_dict()) return v->entries();
    return 0;
}

// The custom parameters of a dictionary that no field of the font takes, `read` naming those
// that one does; their names are added to `names`.
std::size_t unread_parameters(const Node& owner, std::initializer_list<std::string_view> read, std::vector<std::string>& names) {
    const Node* params = find_array(owner, "customParameters");
    if (!params) return 0;
    std::size_t n = 0;
    for (const Node& p : params->items()) {
        if (!p.is_dict()) continue;
        std::string name = find_text(p, "name").value_or("");
        if (std::find(read.begin(), read.end(), name) != read.end()) continue;
        ++n;
        names.push_back(std::move(name));
    }
    return n;
}

// The values the OS/2 and post tables take from a source: read with the font's information.
#define QUILLERY_OS2_PARAMETERS "fsType", "underlinePosition", "underlineThickness", "panose", "isFixedPitch", \
                                "Has WWS Names", "WWSFamilyName", "WWSSubfamilyName", "strikeoutSize", "strikeoutPosition", \
                                "subscriptXSize", "subscriptYSize", "subscriptXOffset", "subscriptYOffset", "superscriptXSize", \
                                "superscriptYSize", "superscriptXOffset", "superscriptYOffset"
#define QUILLERY_LINE_PARAMETERS "hheaAscender", "hheaDescender", "hheaLineGap", "typoAscender", "typoDescender", \
                                 "typoLineGap", "winAscent", "winDescent", "openTypeHheaCaretSlopeRise",      \
                                 "openTypeHheaCaretSlopeRun", "openTypeHheaCaretOffset"

// What the font dictionary (its glyph list aside) holds that the font does not: custom
// parameters, user data, the masters' guides, alignment zones and stems.
void count_left_in_font(const Node& top, bool v3, const std::vector<const Node*>& masters, model::ImportNotes& notes) {
    auto& left = notes;
    left.left_count(Left::custom_parameters) +=
        unread_parameters(top, {"Axes", "Variable Font Origin", "Axis Mappings", "license", "openTypeNameLicense",
                                "vendorID", "openTypeOS2VendorID", "licenseURL", "description", "Propagate Anchors", "trademark",
                                "sampleText", "compatibleFullName", "versionString", "openTypeNameRecords", "openTypeHeadFlags", "openTypeHeadLowestRecPPEM", "unicodeRanges",
                                "codePageRanges", "gasp Table", "Don't use Production Names", "glyphOrder", QUILLERY_OS2_PARAMETERS,
                                QUILLERY_LINE_PARAMETERS},
                          notes.custom_parameter_names);
    left.left_count(Left::user_data) += size_of(find_dict(top, "userData"));
    for (const Node* m : masters) {
        left.left_count(Left::custom_parameters) +=
            unread_parameters(*m, {"Master Name", "Axis Location", QUILLERY_OS2_PARAMETERS, QUILLERY_LINE_PARAMETERS},
                              notes.custom_parameter_names);
        left.left_count(Left::user_data) += size_of(find_dict(*m, "userData"));
        left.left_count(Left::guides) += size_of(find_array(*m, v3 ? "guides" : "guideLines"));
        if (v3) {
            // Format 3 keeps a master's zones as the overshoots of its metric values.
            if (const Node* values = find_array(*m, "metricValues"))
                for (const Node& v : values->items())
                    if (v.is_dict() && find_number(v, "over").value_or(0.0) != 0.0) ++left.left_count(Left::alignment_zones);
            left.left_count(Left::stems) += size_of(find_array(*m, "stemValues"));
        } else {
            left.left_count(Left::alignment_zones) += size_of(find_array(*m, "alignmentZones"));
            left.left_count(Left::stems) +=
                size_of(find_array(*m, "horizontalStems")) + size_of(find_array(*m, "verticalStems"));
        }
    }
    if (const Node* insts = find_array(top, "instances"))
        for (const Node& i : insts->items())
            if (i.is_dict() && instance_active(i))
                left.left_count(Left::custom_parameters) +=
                    unread_parameters(i, {"Axis Location", "familyName", "weightClass", "widthClass", "panose", "isFixedPitch",
                                                          "Replace Feature", "styleMapFamilyName", "styleMapStyleName",
                                                          "Don't use Production Names", QUILLERY_LINE_PARAMETERS, "underlinePosition",
                                                          "underlineThickness", "strikeoutSize", "strikeoutPosition", "subscriptXSize",
                                                          "subscriptYSize", "subscriptXOffset", "subscriptYOffset", "superscriptXSize",
                                                          "superscriptYSize", "superscriptXOffset", "superscriptYOffset"},
                                      notes.custom_parameter_names);
}

#undef QUILLERY_OS2_PARAMETERS
#undef QUILLERY_LINE_PARAMETERS

// What a glyph dictionary holds that its glyph does not: colours, notes, user data, metrics
// keys, and in its layers (those dropped too, which are counted where they are dropped)
// backgrounds, hints, guides and annotations.
void count_left_in_glyph(const Node& g, bool v3, model::ImportNotes& notes) {
    static constexpr std::array<std::string_view, 3> keys3 = {"metricLeft", "metricRight", "metricWidth"};
    static constexpr std::array<std::string_view, 3> keys2 = {"leftMetricsKey", "rightMetricsKey", "widthMetricsKey"};
    auto metrics_keys = [&](const Node& owner) {
        std::size_t n = 0;
        for (std::string_view k : v3 ? keys3 : keys2)
            if (auto t = find_text(owner, k); t && !t->empty()) ++n;
        return n;
    };
    auto colour = [](const Node& owner) -> std::size_t { return owner.find("color") ? 1 : 0; };
    notes.left_count(Left::colours) += colour(g);
    if (auto t = find_text(g, "note"); t && !t->empty()) ++notes.left_count(Left::notes);
    notes.left_count(Left::user_data) += size_of(find_dict(g, "userData"));
    notes.left_count(Left::metrics_keys) += metrics_keys(g);
    const Node* layers = find_array(g, "layers");
    if (!layers) return;
    for (const Node& l : layers->items()) {
        if (!l.is_dict()) continue;
        if (const Node* bg = find_dict(l, "background"))
            if (size_of(find_array(*bg, "shapes")) + size_of(find_array(*bg, "paths")) +
                    size_of(find_array(*bg, "components")) + size_of(find_array(*bg, "anchors")) !=
                0)
                ++notes.left_count(Left::background_layers);
        notes.left_count(Left::hints) += size_of(find_array(l, "hints"));
        notes.left_count(Left::guides) += size_of(find_array(l, v3 ? "guides" : "guideLines"));
        notes.left_count(Left::notes) += size_of(find_array(l, "annotations"));
        notes.left_count(Left::colours) += colour(l);
        notes.left_count(Left::user_data) += size_of(find_dict(l, "userData"));
        notes.left_count(Left::metrics_keys) += metrics_keys(l);
    }
}

// --- the glyph list ---

// The name a glyph dictionary is known by; none for an element the import passes over.
std::optional<std::string> glyph_name(const Node& g) {
    if (!g.is_dict()) return std::nullopt;
    const Node* n = g.find("glyphname");
    if (!n || !(n->is_text() || n->is_number())) return std::nullopt;
    return find_text(g, "glyphname").value_or("");
}

// One glyph as read, apart from the others; the font takes them in glyph order.
struct GlyphRead {
    std::string name;
    std::expected<model::Glyph, files::ReadError> glyph = std::unexpected(files::ReadError{});
    model::ImportNotes notes;
    std::optional<std::string> kern1, kern2;  // the kerning groups it belongs to
    std::vector<AlternateLayer> alternates;
};

void read_glyph(const Reader& r, const AlignmentTable* table, const Node& g, GlyphRead& out) {
    out.glyph = convert_glyph(r, table, g, out.name, out.notes, out.alternates);
    if (!out.glyph) {
        out.glyph.error().glyph = out.name;
        return;
    }
    count_left_in_glyph(g, r.v3, out.notes);
    out.kern1 = find_text(g, r.v3 ? "kernRight" : "rightKerningGroup");
    out.kern2 = find_text(g, r.v3 ? "kernLeft" : "leftKerningGroup");
}

// Adds the glyphs in order, or gives the first one's failure.
std::expected<void, files::ReadError> add_glyphs(Reader& r, std::vector<GlyphRead>& reads, Font& font) {
    for (GlyphRead& g : reads)
        if (!g.glyph) return std::unexpected(std::move(g.glyph.error()));
    font.glyphs.reserve(reads.size());
    for (GlyphRead& g : reads) {
        font.glyphs.push_back(std::move(*g.glyph));
        r.notes.add(std::move(g.notes));
        if (!g.alternates.empty()) r.alternates.emplace_back(font.glyphs.size() - 1, std::move(g.alternates));
        if (g.kern1 || g.kern2) r.kern_groups.push_back({font.glyphs.size() - 1, std::move(g.kern1), std::move(g.kern2)});
    }
    return {};
}

// The right-to-left kerning of every master beside its left-to-right kerning. A pair both list
// keeps the value of the direction its glyphs are read in: the right-to-left one for a pair of
// right-to-left glyphs, the left-to-right one for the others (A V, kerned apart in each list,
// is set left to right, and its right-to-left value is left out and counted).
void add_rtl_kerning(Reader& r, const Node& rtl, Font& font) {
    const auto directions = kerning_directions(font);
    auto dirs = [&](const std::string& side) -> std::uint8_t {
        auto it = directions.find(side);
        return it == directions.end() ? 0 : it->second;
    };
    for (auto& m : font.masters)
        for (const auto& [file_id, id] : r.ids) {
            if (id != m.id) continue;
            const Node* mk = find_dict(rtl, file_id);
            if (!mk) continue;
            for (std::size_t a = 0; a < mk->entries(); ++a) {
                if (!mk->value(a).is_dict()) continue;
                const std::string first = rtl_kerning_name_in(mk->key(a));
                const Node& seconds = mk->value(a);
                for (std::size_t b = 0; b < seconds.entries(); ++b) {
                    auto v = seconds.value(b).as_number();
                    if (!v) continue;
                    std::string second = rtl_kerning_name_in(seconds.key(b));
                    auto row = m.kerning.find(first);
                    if (row != m.kerning.end() && row->second.contains(second) && !right_to_left_pair(dirs(first), dirs(second))) {
                        ++r.notes.left_count(model::ImportNotes::Left::rtl_kerning);
                        continue;
                    }
                    m.kerning[first].insert_or_assign(std::move(second), *v);
                }
            }
        }
}

// The glyphs' kerning groups, and the right-to-left kerning of every master beside its
// left-to-right kerning. A glyph of a left-to-right or neutral script kerns with the glyph after
// it by its right side, a right-to-left glyph by its left side: the group of that side is its
// first-side group ("public.kern1."), the other its second-side group. (Format 2 names the
// groups of a right-to-left glyph by reading order already: its right group comes first.)
// Members keep glyph order.
void add_kern_groups(Reader& r, const Node& top, Font& font) {
    std::unordered_map<std::string_view, const std::vector<std::uint32_t>*> code_points;
    for (const auto& g : font.glyphs) code_points.emplace(g.name, &g.unicodes);
    for (auto& k : r.kern_groups) {
        const model::Glyph& g = font.glyphs[k.glyph];
        const std::uint8_t dirs = glyphdata::glyph_directions(g.name, g.unicodes, [&](std::string_view name) {
            auto it = code_points.find(name);
            return it == code_points.end() ? nullptr : it->second;
        });
        const bool rtl = r.v3 && right_to_left_pair(dirs, 0);
        const std::optional<std::string>& first = rtl ? k.left : k.right;
        const std::optional<std::string>& second = rtl ? k.right : k.left;
        if (first) font.groups[std::string(model::KERN1_PREFIX) + *first].push_back(g.name);
        if (second) font.groups[std::string(model::KERN2_PREFIX) + *second].push_back(g.name);
    }
    const Node* rtl = r.v3 ? find_dict(top, "kerningRTL") : nullptr;
    if (rtl) add_rtl_kerning(r, *rtl, font);
}

// The alternate layers as glyphs of their own, as glyphsLib makes them for a build: for each
// glyph and region its layers are tied to, a glyph drawn in each master by the layer tied to
// that region there, else by the glyph's own layer (an intermediate layer tied to it becomes
// an intermediate layer of the alternate), with the glyph's category, export flag, kerning
// groups and kerning, and in its components the alternates of the same region of the exported
// glyphs they name; and a rule that substitutes it for the glyph where the region holds (in
// "rvrn"). The alternate of a region from N up on the file's first axis is "a.BRACKET.N", of one
// up to N "a.REV_BRACKET.N", of any other "a.BRACKET.varAlt01", "…02", … in the glyph's order.
// Where a glyph's regions overlap, the narrower one's rule comes first and wins. A layer whose
// rules bound an axis that does not vary between the masters is left out, and counted.
void add_alternates(Reader& r, Font& font) {
    if (r.alternates.empty()) return;
    std::unordered_set<std::string> taken;
    for (const auto& g : font.glyphs) taken.insert(g.name);
    struct Made {
        std::size_t parent;
        std::vector<model::RuleCondition> box;
        model::Glyph glyph;
        double extent = 1.0;
    };
    std::vector<Made> made;
    for (auto& [gi, layers] : r.alternates) {
        const model::Glyph& parent = font.glyphs[gi];
        std::vector<std::vector<model::RuleCondition>> boxes;
        std::vector<std::vector<AlternateLayer*>> of;
        std::vector<std::optional<std::pair<bool, double>>> simple;  // (up to, value) of a one-sided first-axis bound
        for (AlternateLayer& a : layers) {
            std::vector<model::RuleCondition> box;
            std::optional<std::pair<bool, double>> one_sided;
            bool kept = true;
            for (const AlternateBound& b : a.bounds) {
                if (b.axis >= r.axes.size()) continue;
                const model::Axis* axis = r.kept_axis(r.axes[b.axis].tag);
                if (!axis) {
                    kept = false;
                    break;
                }
                auto user = [&](std::optional<double> design) -> std::optional<double> {
                    if (!design) return std::nullopt;
                    return axis->to_user(*design);
                };
                box.push_back({axis->tag, user(b.min), user(b.max)});
                // An end at the axis's own end is no bound.
                const std::optional<double> lo = box.back().min && *box.back().min != axis->min ? b.min : std::nullopt;
                const std::optional<double> hi = box.back().max && *box.back().max != axis->max ? b.max : std::nullopt;
                if (a.bounds.size() == 1 && b.axis == 0 && (lo.has_value() != hi.has_value()) && std::trunc(lo ? *lo : *hi) == (lo ? *lo : *hi))
                    one_sided = std::pair{hi.has_value(), lo ? *lo : *hi};
            }
            if (!kept || box.empty()) {
                ++r.notes.left_count(model::ImportNotes::Left::other_layers);
                continue;
            }
            auto same = std::find(boxes.begin(), boxes.end(), box);
            if (same == boxes.end()) {
                boxes.push_back(std::move(box));
                of.emplace_back();
                simple.push_back(one_sided);
                same = boxes.end() - 1;
            }
            of[static_cast<std::size_t>(same - boxes.begin())].push_back(&a);
        }
        int numbered = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            std::string name;
            if (simple[k]) name = fmt::format("{}.{}BRACKET.{}", parent.name, simple[k]->first ? "REV_" : "", static_cast<long long>(simple[k]->second));
            while (name.empty() || taken.contains(name)) name = fmt::format("{}.BRACKET.varAlt{:02}", parent.name, ++numbered);
            taken.insert(name);
            Made m{gi, boxes[k], model::Glyph::make(name)};
            m.glyph.export_ = parent.export_;
            m.glyph.stated = parent.stated;
            if (!parent.production.empty()) m.glyph.production = parent.production + name.substr(parent.name.size());
            for (const auto& master : font.masters) {
                auto own = std::find_if(of[k].begin(), of[k].end(), [&](const AlternateLayer* a) { return a->master == master.id && !a->brace; });
                if (own != of[k].end()) m.glyph.layers.insert_or_assign(master.id, std::move((*own)->layer));
                else if (auto it = parent.layers.find(master.id); it != parent.layers.end()) m.glyph.layers.insert_or_assign(master.id, it->second);
            }
            for (AlternateLayer* a : of[k])
                if (a->brace) m.glyph.layers.insert_or_assign(model::brace_key(*a->brace), std::move(a->layer));
            for (const auto& c : m.box) {
                const model::Axis* axis = r.kept_axis(c.axis);
                const double lo = axis->normalize(c.min.value_or(axis->min)), hi = axis->normalize(c.max.value_or(axis->max));
                m.extent *= std::max(0.0, hi - lo);
            }
            made.push_back(std::move(m));
        }
    }
    // Components name the alternates of their region.
    for (Made& m : made)
        for (auto& [key, layer] : m.glyph.layers)
            for (auto& c : layer.components) {
                auto alternate = std::find_if(made.begin(), made.end(), [&](const Made& o) {
                    return o.box == m.box && font.glyphs[o.parent].name == c.base && font.glyphs[o.parent].export_;
                });
                if (alternate != made.end()) c.base = alternate->glyph.name;
            }
    // The alternate kerns as its glyph does.
    for (const Made& m : made) {
        const std::string& parent = font.glyphs[m.parent].name;
        const std::string& alternate = m.glyph.name;
        for (auto& [group, members] : font.groups)
            if ((group.starts_with(model::KERN1_PREFIX) || group.starts_with(model::KERN2_PREFIX)) &&
                std::find(members.begin(), members.end(), parent) != members.end())
                members.push_back(alternate);
        for (auto& master : font.masters) {
            model::KerningMap added;
            for (const auto& [first, row] : master.kerning)
                for (const auto& [second, value] : row) {
                    if (first == parent) added[alternate][second == parent ? alternate : second] = value;
                    else if (second == parent) added[first][alternate] = value;
                }
            for (auto& [first, row] : added)
                for (auto& [second, value] : row) master.kerning[first].insert_or_assign(second, value);
        }
    }
    std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.extent < b.extent; });
    std::vector<std::size_t> by_name(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) { return made[a].glyph.name < made[b].glyph.name; });
    for (const Made& m : made) {
        model::Rule rule;
        rule.name = m.glyph.name;
        rule.subs = {{font.glyphs[m.parent].name, m.glyph.name}};
        const model::RuleCondition& first = m.box.front();
        const model::Axis* axis = r.kept_axis(first.axis);
        rule.axis = first.axis;
        rule.min = first.min.value_or(axis->min);
        rule.max = first.max.value_or(axis->max);
        if (m.box.size() > 1) rule.sets = {m.box};
        font.rules.push_back(std::move(rule));
    }
    for (std::size_t i : by_name) font.glyphs.push_back(std::move(made[i].glyph));
}

// The elements of a file's glyph list and its kerning dictionaries, still as text.
struct SplitGlyphs {
    const std::vector<std::string_view>& texts;
    const std::vector<std::pair<std::string_view, std::string_view>>& dicts;  // key → bytes
    bool retry = false;  // set when the list must be read the plain way after all
};

// The kerning of the master with file id `file_id` from the file's kerning dictionary.
model::KerningMap master_kerning(const Node& kerning, const std::string& file_id) {
    model::KerningMap out;
    if (const Node* mk = find_dict(kerning, file_id))
        for (std::size_t a = 0; a < mk->entries(); ++a) {
            if (!mk->value(a).is_dict()) continue;
            // Files list the pairs mostly in name order: each goes in at the end when it can.
            auto& row = out.try_emplace(out.end(), kerning_name_in(mk->key(a)))->second;
            const Node& seconds = mk->value(a);
            for (std::size_t b = 0; b < seconds.entries(); ++b)
                if (auto v = seconds.value(b).as_number()) row.insert_or_assign(row.end(), kerning_name_in(seconds.key(b)), *v);
        }
    return out;
}

// Each element is read and converted in one go on a worker thread, so that its dictionary is
// freed while still warm and no tree of the whole list is ever built. This gives what reading
// the list first gives as long as every glyph name is used once: a later duplicate would take
// the place of an earlier one and share its alignment flags. With a duplicate, or an element
// that does not read, `retry` is set.
//
// The kerning dictionaries are read on the same threads, first, each one whole; the kerning of
// the masters (in file order) goes to `kerning`. One that does not read sets `retry` too.
std::expected<void, files::ReadError> glyphs_in_texts(Reader& r, SplitGlyphs& split, const std::vector<std::string>* order,
                                                 unsigned workers, Font& font, std::vector<model::KerningMap>& kerning) {
    const std::size_t dicts = split.dicts.size();
    std::vector<GlyphRead> reads(split.texts.size());
    std::vector<char> named(split.texts.size(), 0);
    std::atomic<bool> unreadable = false;
    const std::string_view kerning_key = r.v3 ? "kerningLTR" : "kerning";
    threads::parallel_for(dicts + split.texts.size(), [&](std::size_t task) {
        if (unreadable.load(std::memory_order_relaxed)) return;
        if (task < dicts) {
            Doc doc;
            if (!detail::parse_top_value(split.dicts[task].second, doc)) {
                unreadable = true;
                return;
            }
            const Node& d = doc.root;
            if (split.dicts[task].first != kerning_key || !d.is_dict()) return;
            kerning.resize(r.ids.size());
            for (std::size_t m = 0; m < r.ids.size(); ++m) kerning[m] = master_kerning(d, r.ids[m].first);
            return;
        }
        const std::size_t i = task - dicts;
        thread_local Doc doc;
        if (!detail::parse_glyph_element(split.texts[i], doc)) {
            unreadable = true;
            return;
        }
        const Node& g = doc.root;
        auto name = glyph_name(g);
        if (!name) return;
        named[i] = 1;
        reads[i].name = std::move(*name);
        read_glyph(r, nullptr, g, reads[i]);
    }, {.workers = workers});
    if (unreadable) {
        split.retry = true;
        return {};
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!named[i]) continue;
        if (kept != i) reads[kept] = std::move(reads[i]);
        ++kept;
    }
    reads.resize(kept);
    // Views into the names once they have stopped moving.
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i)
        if (!at.emplace(reads[i].name, i).second) {
            split.retry = true;
            return {};
        }
    if (order) {
        // The listed glyphs in the list's order; a glyph the list leaves out is left out.
        std::vector<GlyphRead> ordered;
        ordered.reserve(reads.size());
        for (const std::string& name : *order)
            if (auto it = at.find(name); it != at.end() && !reads[it->second].name.empty())
                ordered.push_back(std::move(reads[it->second]));
        return add_glyphs(r, ordered, font);
    }
    return add_glyphs(r, reads, font);
}

// The glyphs in glyph order, with their kerning groups.
std::expected<void, files::ReadError> glyphs_in(Reader& r, const Node& top, const std::vector<std::string>* order,
                                           unsigned workers, SplitGlyphs* split, Font& font,
                                           std::vector<model::KerningMap>& kerning) {
    if (split) return glyphs_in_texts(r, *split, order, workers, font, kerning);
    const Node* glyph_list = find_array(top, "glyphs");
    if (!glyph_list) return {};
    std::unordered_map<std::string, const Node*> by_name;  // the last dictionary of each name
    std::vector<std::string> file_order;                    // names at their first place
    bool repeated = false;
    for (const Node& g : glyph_list->items())
        if (auto name = glyph_name(g)) {
            if (auto [it, fresh] = by_name.insert_or_assign(*name, &g); fresh) file_order.push_back(std::move(*name));
            else repeated = true;
        }
    // The alignment flags come from every glyph dictionary of the list, duplicates included. A
    // glyph only looks up the flags under its own name, so while every name is given once the
    // flags of a glyph are those of its own dictionary, read from it as its layers convert.
    AlignmentTable table;
    if (repeated)
        for (const Node& g : glyph_list->items()) detail::read_alignments(table, g);
    const std::vector<std::string>& glyph_order = order ? *order : file_order;
    std::vector<GlyphRead> reads;
    std::vector<const Node*> dicts;
    {
        std::unordered_set<std::string_view> seen;
        for (const std::string& name : glyph_order)
            if (auto it = by_name.find(name); it != by_name.end() && seen.insert(name).second) {
                reads.emplace_back().name = name;
                dicts.push_back(it->second);
            }
    }
    threads::parallel_for(reads.size(), [&](std::size_t i) {
        read_glyph(r, repeated ? &table : nullptr, *dicts[i], reads[i]);
    }, {.workers = workers});
    return add_glyphs(r, reads, font);
}

// The glyph dictionaries come from the tree, or, with `split`, from the bytes of each element
// of a glyph list the tree holds empty (see `glyphs_in`).
std::expected<Font, files::ReadError> import_tree(const Node& top, const std::string& path,
                                             const std::vector<std::string>* order, unsigned workers,
                                             SplitGlyphs* split = nullptr) {
    if (!top.is_dict()) return std::unexpected(refused(Fault::glyphs_invalid_plist));
    Reader r{top};
    r.v3 = top.find(".formatVersion") && top.find(".formatVersion")->as_integer() == 3;
    const Node* upm = top.find("unitsPerEm");
    if (!upm) return std::unexpected(refused(Fault::glyphs_no_upem));
    auto upm_value = upm->as_integer();
    if (!upm_value || *upm_value < 0 || *upm_value > 65535) return std::unexpected(refused(Fault::glyphs_invalid_upem));
    r.upm = static_cast<std::uint16_t>(*upm_value);
    r.axes = read_axes(top, r.v3);

    if (const Node* ms = find_array(top, "fontMaster"))
        for (const Node& m : ms->items())
            if (m.is_dict()) r.masters.push_back(&m);
    if (r.masters.empty()) return std::unexpected(refused(Fault::glyphs_no_master));
    for (std::size_t i = 0; i < r.masters.size(); ++i)
        r.ids.emplace_back(find_text(*r.masters[i], "id").value_or(""), master_id_text(i));

    Font font;
    const Names names = read_names(top, r.v3);
    // A version outside 0 to 65535 is read as the nearest end, and said so.
    auto version = [&](std::string_view key) {
        const std::int64_t v = top.find(key) ? top.find(key)->as_integer().value_or(0) : 0;
        const std::int64_t kept = std::clamp<std::int64_t>(v, 0, 65535);
        if (kept != v) r.notes.replaced.push_back(fmt::format("{} {} → {}", key, v, kept));
        return static_cast<std::uint16_t>(kept);
    };
    font.info.version_major = version("versionMajor");
    font.info.version_minor = version("versionMinor");
    font.info.upm = r.upm;
    font.info.family = names.first("familyNames").value_or(family_from_path(path));
    font.info.designer = names.first("designers").value_or("");
    font.info.manufacturer = names.first("manufacturers").value_or("");
    font.info.copyright = names.first("copyrights").value_or("");
    font.info.license = names.first("licenses").value_or("");
    font.info.designer_url = names.first("designerURL").value_or("");
    font.info.manufacturer_url = names.first("manufacturerURL").value_or("");
    font.info.license_url = names.first("licenseURL").value_or("");
    font.info.description = names.first("descriptions").value_or("");
    if (auto v = names.default_language("vendorID")) {
        std::string t = first_chars(trim(*v), 4);
        if (!t.empty()) font.info.vendor_id = t;
    }
    const std::vector<model::NameRecord> property_names = property_name_records(names);
    auto tables = table_values(top, r.notes.replaced);
    if (!tables) return std::unexpected(std::move(tables.error()));
    tables->names.insert(tables->names.begin(), property_names.begin(), property_names.end());
    font.info.tables = std::move(*tables);
    // The file's date ("2020-07-30 11:15:21 +0000") is the font's creation date; one that is no
    // date is refused, never left for another.
    if (auto date = find_text(top, "date"); date && !is_file_date(*date)) {
        files::ReadError e = refused(Fault::info_not_file_date, *date);
        e.name = "date";
        return std::unexpected(std::move(e));
    }
    if (auto date = find_text(top, "date")) {
        std::string created = date->substr(0, 19);
        created[4] = created[7] = '/';
        font.info.tables->created = created;
    }

    // Masters and their kerning.
    font.masters.clear();
    const Node* kerning = find_dict(top, r.v3 ? "kerningLTR" : "kerning");
    for (std::size_t i = 0; i < r.masters.size(); ++i) {
        auto converted = convert_master(r, *r.masters[i], i);
        if (!converted) return std::unexpected(std::move(converted.error()));
        model::Master m = std::move(*converted);
        // The Windows ascent and descent are distances: a negative one is taken as its distance,
        // as the UFO compilers' conversion takes it, and said.
        for (auto [name, field] : {std::pair{"winAscent", &model::LineMetrics::win_ascent}, std::pair{"winDescent", &model::LineMetrics::win_descent}})
            if (auto& v = m.declared.*field; v && *v < 0) {
                r.notes.replaced.push_back(fmt::format("{}: {} {} → {}", m.name, name, *v, -*v));
                v = -*v;
            }
        if (kerning) m.kerning = master_kerning(*kerning, r.ids[i].first);  // with `split`, read later
        font.masters.push_back(std::move(m));
    }

    const std::size_t default_index = default_master(r, top, font.masters);

    // Axes that vary between masters. The file holds design values; the model holds user
    // values, so every location read here goes through the axis's own map.
    if (font.masters.size() >= 2) {
        for (std::size_t a = 0; a < r.axes.size(); ++a) {
            const std::string& tag = r.axes[a].tag;
            double lo = INFINITY, hi = -INFINITY;
            std::vector<double> designs;
            for (const auto& m : font.masters)
                if (auto it = m.location.find(tag); it != m.location.end() && !std::isnan(it->second)) {
                    lo = std::min(lo, it->second);
                    hi = std::max(hi, it->second);
                    designs.push_back(it->second);
                }
            if (!(hi > lo)) continue;
            model::Axis axis;
            axis.tag = tag;
            axis.name = r.axes[a].name;
            axis.map = axis_map(r, top, a, designs);
            const auto& dm = font.masters[default_index].location;
            auto it = dm.find(tag);
            const double default_design = it != dm.end() ? it->second : lo;
            axis.min = axis.to_user(lo);
            axis.max = axis.to_user(hi);
            for (const auto& [user, design] : axis.map) {
                axis.min = std::min(axis.min, user);
                axis.max = std::max(axis.max, user);
            }
            // The axis spans the exported instances as well as the masters.
            if (const Node* insts = find_array(top, "instances"))
                for (const Node& i : insts->items()) {
                    if (!i.is_dict() || !instance_active(i)) continue;
                    auto values = instance_axis_values(i, r.v3, r.axes.size());
                    if (a >= values.size() || !std::isfinite(values[a])) continue;
                    const double user = axis.to_user(values[a]);
                    // Past what fvar can hold the instance is left outside the axis, where the
                    // build refuses it by name, not stretched to it.
                    if (!(std::abs(user) <= 32767.0)) continue;
                    axis.min = std::min(axis.min, user);
                    axis.max = std::max(axis.max, user);
                }
            axis.default_ = axis.to_user(default_design);
            r.kept.push_back(tag);
            r.model_axes.push_back(axis);
            font.axes.push_back(std::move(axis));
        }
    }
    for (auto& m : font.masters)
        for (const auto& axis : font.axes)
            if (auto it = m.location.find(axis.tag); it != m.location.end()) it->second = axis.to_user(it->second);
    if (default_index != 0) std::rotate(font.masters.begin(), font.masters.begin() + static_cast<std::ptrdiff_t>(default_index),
                                        font.masters.begin() + static_cast<std::ptrdiff_t>(default_index) + 1);
    for (auto& m : font.masters)
        std::erase_if(m.location, [&](const auto& kv) { return std::find(r.kept.begin(), r.kept.end(), kv.first) == r.kept.end(); });

    if (const Node* insts = find_array(top, "instances"))
        for (const Node& i : insts->items())
            if (i.is_dict())
                if (auto inst = convert_instance(r, i)) {
                    auto own = table_values(i, r.notes.replaced, inst->name);
                    if (!own) {
                        own.error().source = inst->name;
                        return std::unexpected(std::move(own.error()));
                    }
                    inst->panose = own->panose;
                    inst->fixed_pitch = own->fixed_pitch;
                    inst->production_names = own->production_names;
                    if (auto odd = unplaced_value(r, i, *inst)) {
                        r.notes.left_instances.push_back(std::move(*odd));
                        continue;
                    }
                    font.instances.push_back(std::move(*inst));
                }

    std::vector<model::KerningMap> split_kerning;  // by master in file order
    if (auto added = glyphs_in(r, top, order, workers, split, font, split_kerning); !added)
        return std::unexpected(added.error());
    if (split && split->retry) return std::unexpected(files::ReadError{});
    if (!split_kerning.empty())
        for (auto& m : font.masters)
            for (std::size_t i = 0; i < r.ids.size(); ++i)
                if (r.ids[i].second == m.id) m.kerning = std::move(split_kerning[i]);
    add_kern_groups(r, top, font);
    add_alternates(r, font);
    // Included files stay included: the build reads them beside the source file (or package),
    // or where an absolute path names them.
    if (std::error_code ec; !path.empty() && fs::exists(path, ec)) {
        fs::path source = fs::absolute(path, ec).lexically_normal();
        if (!source.has_filename()) source = source.parent_path();
        font.include_folder = source.parent_path().string();
    }
    auto origin = std::make_shared<model::FeatureOrigin>(feature_code(top, r.v3));
    font.features = origin->text;
    font.feature_origin = std::move(origin);
    r.notes.unread_includes = fea::unread_includes(font.features, font.include_folder);
    font.feature_writers = feature_writers(top, r.v3);
    font.reindex();
    if (auto fault = smart_component_fault(font)) return std::unexpected(std::move(*fault));

    // Keep the aligned flag only where automatic alignment reproduces the stored positions.
    for (const auto& [glyph, key] : loaded::aligned_would_move(font, workers))
        for (auto& c : font.glyphs[glyph].layers[key].components) c.aligned = false;
    count_left_in_font(top, r.v3, r.masters, r.notes);
    font.load_notes = std::move(r.notes);
    loaded::note_kerning_groups(font);
    loaded::finish(font, workers, /*aligned_checked=*/true);
    return font;
}

files::ReadError io_failure(const fs::path& path, std::error_code io) {
    files::ReadError e = refused(Fault::glyphs_io);
    e.file = path.string();
    e.io = io;
    return e;
}

// The glyph whose record in a file's glyph list holds the byte at `offset` (a glyph file of a
// package: its own glyph).
std::optional<std::string> glyph_at(std::string_view text, std::size_t offset, bool glyph_file) {
    const std::string_view plain = files::without_bom(text);
    if (glyph_file) return detail::glyph_name_in(plain);
    const auto split = detail::parse_top_splitting_glyphs(plain);
    if (!split) return std::nullopt;
    for (std::string_view element : split->glyphs) {
        const auto begin = static_cast<std::size_t>(element.data() - text.data());
        if (offset >= begin && offset < begin + element.size()) return detail::glyph_name_in(element);
    }
    return std::nullopt;
}

// Why a file's text is not one the reader takes: UTF-16, or bytes that are not UTF-8 (a glyph
// name of such bytes would be written into every source exported after), placed as an
// editor shows them and in the glyph whose record holds them.
std::optional<files::ReadError> not_text(std::string_view text, const std::string& path, bool glyph_file = false) {
    files::ReadError e;
    if (files::is_utf16(text)) {
        e.kind = Fault::utf16;
    } else if (auto at = files::invalid_utf8_at(text)) {
        e.kind = Fault::not_utf8;
        files::place_at(e, text, *at);
        e.glyph = glyph_at(text, *at, glyph_file);
    } else {
        return std::nullopt;
    }
    e.file = path;
    return e;
}

// The file's bytes, without the byte order mark an editor may have put first, when they are
// UTF-8 text.
std::expected<std::string, files::ReadError> read_file_text(const fs::path& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) return std::unexpected(io_failure(path, bytes.error()));
    const bool glyph_file = path.parent_path().filename() == "glyphs";
    if (auto refused = not_text(*bytes, path.string(), glyph_file)) return std::unexpected(std::move(*refused));
    files::strip_bom(*bytes);
    return std::move(*bytes);
}

// A file of a package; a fault in a glyph's file names the glyph.
std::expected<Value, files::ReadError> parse_file(const fs::path& path) {
    auto text = read_file_text(path);
    if (!text) return std::unexpected(text.error());
    auto v = parse_plist(*text);
    if (!v) {
        v.error().file = path.string();
        if (path.parent_path().filename() == "glyphs") v.error().glyph = detail::glyph_name_in(*text);
        return v;
    }
    return v;
}

}  // namespace

std::expected<Font, files::ReadError> import_text(std::string_view text, const std::string& path, unsigned workers) {
    if (auto refused = not_text(text, path)) return std::unexpected(std::move(*refused));
    text = files::without_bom(text);
    // The glyphs one at a time, also on one thread: each element's tree stays in the cache
    // from its reading to its conversion, where a tree of the whole file would not.
    if (auto split = detail::parse_top_splitting_glyphs(text)) {
        SplitGlyphs glyphs{split->glyphs, split->dicts};
        auto font = import_tree(split->top.root, path, nullptr, workers, &glyphs);
        if (!glyphs.retry) return font;
    }
    return import_text_whole(text, path, workers);
}

std::expected<Font, files::ReadError> import_text_whole(std::string_view text, const std::string& path, unsigned workers) {
    Doc doc;
    if (auto e = detail::parse_doc(text, doc)) {
        e->file = path;
        return std::unexpected(std::move(*e));
    }
    return import_tree(doc.root, path, nullptr, workers);
}

namespace {

std::expected<Font, files::ReadError> read_source(const std::string& path, unsigned workers) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        const fs::path dir(path);
        if (!fs::is_regular_file(dir / "fontinfo.plist", ec))
        {
            files::ReadError e = refused(Fault::not_glyphspackage);
            e.file = path;
            return std::unexpected(std::move(e));
        }
        auto info = parse_file(dir / "fontinfo.plist");
        if (!info) return std::unexpected(info.error());
        if (!info->is_dict()) return std::unexpected(refused(Fault::glyphs_invalid_plist));
        std::vector<std::string> order;
        bool have_order = false;
        if (fs::is_regular_file(dir / "order.plist", ec)) {
            auto o = parse_file(dir / "order.plist");
            if (!o) return std::unexpected(o.error());
            if (o->is_array()) {
                have_order = true;
                for (const Value& n : o->items)
                    if (n.is_text()) order.push_back(n.text);
            }
        }
        // The glyph files in name order, so that a package without an order reads the same each time.
        std::vector<fs::path> files_;
        for (fs::directory_iterator it(dir / "glyphs", ec), end; !ec && it != end; it.increment(ec))
            if (std::error_code kind; !it->is_directory(kind)) files_.push_back(it->path());  // the reader refuses what is no file
        // A glyph folder that cannot be listed (a link loop, no permission) must not read as no glyphs.
        if (ec && ec != std::errc::no_such_file_or_directory)
            return std::unexpected(io_failure(dir / "glyphs", ec));
        std::sort(files_.begin(), files_.end());
        // The glyph files are read as texts, each parsed and turned into a glyph on its own so
        // that no more than a few trees are alive at once; a package that needs the whole
        // reading (a name given twice, a file that does not parse) is read again the plain way.
        {
            std::vector<std::expected<std::string, files::ReadError>> texts(files_.size());
            threads::parallel_for(files_.size(), [&](std::size_t i) { texts[i] = read_file_text(files_[i]); },
                                  {.workers = workers});
            std::vector<std::string_view> views;
            views.reserve(texts.size());
            for (const auto& t : texts) {
                if (!t) return std::unexpected(t.error());
                views.push_back(*t);
            }
            const std::vector<std::pair<std::string_view, std::string_view>> no_dicts;
            SplitGlyphs split{views, no_dicts};
            Doc doc;
            detail::from_value(*info, doc);
            auto font = import_tree(doc.root, path, have_order ? &order : nullptr, workers, &split);
            if (!split.retry) return font;
        }
        // The glyph files are read side by side; the first one in name order that fails is the
        // one reported, as when they are read one after the other.
        std::vector<std::expected<Value, files::ReadError>> parsed(files_.size());
        threads::parallel_for(files_.size(), [&](std::size_t i) { parsed[i] = parse_file(files_[i]); }, {.workers = workers});
        Value glyphs;
        glyphs.kind = Kind::Array;
        glyphs.items.reserve(parsed.size());
        for (auto& g : parsed) {
            if (!g) return std::unexpected(std::move(g.error()));
            glyphs.items.push_back(std::move(*g));
        }
        parsed.clear();
        info->keys.push_back("glyphs");
        info->items.push_back(std::move(glyphs));
        Doc doc;
        detail::from_value(*info, doc);
        return import_tree(doc.root, path, have_order ? &order : nullptr, workers);
    }
    auto bytes = files::read_bytes(path);
    if (!bytes) return std::unexpected(io_failure(path, bytes.error()));
    return import_text(*bytes, path, workers);
}

// The glyph data the family keeps beside the source (a GlyphData.xml in the folder that holds
// the file or the package), taken into the glyphs' own categories and production names so that
// the font builds the same without it; a file that does not read (a folder, a device, a link
// that leads nowhere, a file too large) is said, with its place, and the built-in data alone
// classes the glyphs.
void take_folder_data(Font& font, const std::string& path) {
    fs::path source(path);
    if (source.filename().empty()) source = source.parent_path();
    const fs::path file = source.parent_path() / "GlyphData.xml";
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return;
    model::ImportNotes::GlyphData& note = font.load_notes.glyph_data;
    auto data = glyphdata::FolderData::read(file.string());
    if (!data) {
        note.fault = data.error().message_in(true);
        note.fault_fr = data.error().message_in(false);
        return;
    }
    note.read = true;
    note.classed = glyphdata::apply_folder_data(font, *data);
    note.doubled = data->doubled_names().size();
    if (note.doubled != 0) note.doubled_example = data->doubled_names().front();
}

}  // namespace

std::expected<Font, files::ReadError> import(const std::string& path, unsigned workers) {
    auto font = read_source(path, workers);
    if (font) take_folder_data(*font, path);
    return font;
}

}  // namespace quillery::glyphs
