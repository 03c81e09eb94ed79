// The automatic feature code: everyday features read from glyph names (ligatures, composition,
// localised forms, small capitals, figures, fractions, alternates, stylistic sets, positional
// forms) and the STAT table from the axes. Every table is rebuilt per call from the exported
// glyphs; every existence test is a bisection in the sorted name set.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "core/collide/collide.h"
#include "core/cursive/cursive.h"
#include "core/features/features.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::features {

namespace {

using Lines = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;  // (source, target)

struct Dotted {
    std::string_view name, base, suffix;
};

struct Tables {
    std::vector<std::string> names;  // exported, sorted, unique
    std::vector<Dotted> dotted;      // in name order
    std::vector<std::string> figures;

    bool has(std::string_view name) const { return std::binary_search(names.begin(), names.end(), name, std::less<>{}); }

    // (base, whole name) of the dotted names with exactly this suffix and an exported base.
    Pairs pairs(std::string_view suffix) const {
        Pairs out;
        for (const auto& d : dotted)
            if (d.suffix == suffix && has(d.base)) out.emplace_back(std::string(d.base), std::string(d.name));
        std::ranges::sort(out);
        return out;
    }
};

constexpr const char* FIGURE_NAMES[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

Tables make_tables(const model::Font& font) {
    Tables t;
    for (const auto& g : font.glyphs)
        if (g.export_) t.names.push_back(g.name);
    std::ranges::sort(t.names);
    t.names.erase(std::unique(t.names.begin(), t.names.end()), t.names.end());
    for (const auto& n : t.names) {
        const std::size_t dot = n.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == n.size()) continue;
        const std::string_view whole = n, suffix = whole.substr(dot + 1);
        if (suffix.find('.') != std::string_view::npos) continue;
        t.dotted.push_back({whole, whole.substr(0, dot), suffix});
    }
    for (const char* f : FIGURE_NAMES)
        if (t.has(f)) t.figures.emplace_back(f);
    return t;
}

std::string sub(std::string_view from, std::string_view to, std::string_view indent = "    ") {
    return fmt::format("{}sub {} by {};", indent, from, to);
}

std::string join(const std::vector<std::string>& words, std::string_view sep = " ") {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += sep;
        out += words[i];
    }
    return out;
}

struct Output {
    std::vector<std::pair<std::string, Lines>> features;
    Lines classes;
    std::set<std::string> systems;

    void add(std::string tag, Lines body) {
        if (!body.empty()) features.emplace_back(std::move(tag), std::move(body));
    }
    // One rule per source: a second target for the same glyph (a.sc beside a.smcp) would make
    // the feature code refuse to compile, so the first in name order is kept.
    void add_pairs(std::string tag, const Pairs& pairs) {
        Lines body;
        std::set<std::string_view> sources;
        for (const auto& [a, b] : pairs)
            if (sources.insert(a).second) body.push_back(sub(a, b));
        add(std::move(tag), std::move(body));
    }
};

// ---- localised forms ----

void locl(const Tables& t, Output& out) {
    std::map<std::string, Pairs> groups;
    for (const auto& d : t.dotted) {
        if (d.suffix.size() != 7 || !d.suffix.starts_with("locl")) continue;
        const std::string_view code = d.suffix.substr(4);
        if (!std::ranges::all_of(code, [](char c) { return c >= 'A' && c <= 'Z'; }) || !t.has(d.base)) continue;
        groups[std::string(code)].emplace_back(std::string(d.base), std::string(d.name));
        out.systems.insert("latn " + std::string(code));
    }
    if (groups.empty()) return;
    Lines body = {"    script latn;"};
    for (const auto& [code, pairs] : groups) {
        body.push_back("    language " + code + ";");
        for (const auto& [a, b] : pairs) body.push_back(sub(a, b, "        "));
    }
    out.add("locl", std::move(body));
}

// ---- ligatures and composition ----

void ligatures(const model::Font& font, const Tables& t, Output& out) {
    std::set<std::string, std::less<>> fix_names;
    for (const auto& f : font.fixes)
        if (f.kind == collide::FixKind::Ligature) fix_names.insert(f.first + "_" + f.second);
    for (std::string_view family : {"liga", "dlig", "hlig"}) {
        std::vector<std::pair<std::vector<std::string>, std::string>> kept;
        for (const auto& n : t.names) {
            const std::size_t dot = n.find('.');
            std::string_view base = n;
            if (dot == std::string::npos) {
                if (family != "liga") continue;
            } else {
                if (family == "liga" || std::string_view(n).substr(dot + 1) != family) continue;
                base = std::string_view(n).substr(0, dot);
            }
            if (base.find('_') == std::string_view::npos || fix_names.contains(n)) continue;
            std::vector<std::string> parts;
            bool ok = true;
            for (std::size_t start = 0;;) {
                const std::size_t end = std::min(base.find('_', start), base.size());
                const std::string_view piece = base.substr(start, end - start);
                if (piece.empty() || !t.has(piece)) {
                    ok = false;
                    break;
                }
                parts.emplace_back(piece);
                if (end == base.size()) break;
                start = end + 1;
            }
            if (ok) kept.emplace_back(std::move(parts), n);
        }
        std::ranges::stable_sort(kept, [](const auto& a, const auto& b) {
            if (a.first.size() != b.first.size()) return a.first.size() > b.first.size();
            return a.second < b.second;
        });
        Lines body;
        for (const auto& [parts, name] : kept) body.push_back(sub(join(parts), name));
        out.add(std::string(family), std::move(body));
    }
}

std::size_t word_count(std::string_view line) {
    std::size_t words = 0;
    bool in = false;
    for (char c : line) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (!space && !in) ++words;
        in = !space;
    }
    return words;
}

Lines ccmp(const model::Font& font, const Tables& t) {
    std::unordered_map<std::uint32_t, std::string_view> by_code;
    for (const auto& g : font.glyphs)
        if (g.export_)
            for (auto cp : g.unicodes) by_code.emplace(cp, g.name);
    struct Candidate {
        std::uint32_t code;
        std::vector<std::string> parts;
        std::string_view name;
    };
    std::vector<Candidate> candidates;
    for (const auto& g : font.glyphs) {
        if (!g.export_ || g.unicodes.empty()) continue;
        const auto sequence = glyphdata::ccmp_sequence(g.unicodes.front());
        if (!sequence) continue;
        std::vector<std::string> parts;
        bool ok = true;
        for (auto cp : *sequence) {
            if (auto it = by_code.find(cp); it != by_code.end()) {
                parts.emplace_back(it->second);
                continue;
            }
            std::string conventional = glyphdata::name_for_char(cp);
            if (!t.has(conventional)) {
                ok = false;
                break;
            }
            parts.push_back(std::move(conventional));
        }
        if (!ok || parts.size() < 2 || parts.front() == g.name) continue;
        candidates.push_back({g.unicodes.front(), std::move(parts), g.name});
    }
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) { return a.code < b.code; });
    std::set<std::vector<std::string>> seen;
    Lines lines;
    for (const auto& c : candidates)
        if (seen.insert(c.parts).second) lines.push_back(sub(join(c.parts), c.name));
    std::ranges::sort(lines, [](const std::string& a, const std::string& b) {
        const std::size_t wa = word_count(a), wb = word_count(b);
        if (wa != wb) return wa > wb;
        return a < b;
    });
    return lines;
}

// ---- small capitals ----

// The first character of `text` and its length in bytes; a broken sequence reads as U+FFFD.
std::pair<UChar32, std::size_t> first_char(std::string_view text) {
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    return {c < 0 ? 0xFFFD : c, static_cast<std::size_t>(i)};
}

// The full upper-case mapping of the first character (ß gives SS) followed by the rest.
std::string capital_form(std::string_view base) {
    const auto [c, length] = first_char(base);
    UChar in[2];
    std::int32_t in_length = 0;
    U16_APPEND_UNSAFE(in, in_length, c);
    UChar upper[16];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = u_strToUpper(upper, 16, in, in_length, "", &status);
    if (U_FAILURE(status) || n <= 0) return std::string(base);
    char bytes[64];
    std::int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(bytes, sizeof bytes, &written, upper, n, &status);
    if (U_FAILURE(status)) return std::string(base);
    return std::string(bytes, static_cast<std::size_t>(written)) + std::string(base.substr(length));
}

bool begins_with_capital(std::string_view base) {
    if (base.empty()) return false;
    if (base.front() >= 'A' && base.front() <= 'Z') return true;
    return u_hasBinaryProperty(first_char(base).first, UCHAR_UPPERCASE);
}

void small_capitals(const Tables& t, Output& out) {
    Pairs smcp, c2sc;
    for (const auto& d : t.dotted) {
        if (d.suffix != "sc" && d.suffix != "smcp" && d.suffix != "c2sc") continue;
        const std::string base(d.base), name(d.name);
        if (begins_with_capital(base) || d.suffix == "c2sc") {
            if (t.has(base)) c2sc.emplace_back(base, name);
            continue;
        }
        if (t.has(base)) smcp.emplace_back(base, name);
        const std::string capital = capital_form(base);
        if (capital != base && t.has(capital)) c2sc.emplace_back(capital, name);
    }
    for (Pairs* p : {&smcp, &c2sc}) {
        std::ranges::sort(*p);
        p->erase(std::unique(p->begin(), p->end()), p->end());
    }
    out.add_pairs("smcp", smcp);
    out.add_pairs("c2sc", c2sc);
}

// ---- figures ----

struct FigureStyles {
    Lines lnum, onum, pnum, tnum;
};

FigureStyles figure_styles(const Tables& t) {
    FigureStyles s;
    for (const auto& f : t.figures) {
        const std::string osf = f + ".osf", tf = f + ".tf", tosf = f + ".tosf";
        const bool has_osf = t.has(osf), has_tf = t.has(tf), has_tosf = t.has(tosf);
        if (has_osf) {
            s.onum.push_back(sub(f, osf));
            s.lnum.push_back(sub(osf, f));
        }
        if (has_tf && has_tosf) {
            s.onum.push_back(sub(tf, tosf));
            s.lnum.push_back(sub(tosf, tf));
        }
        if (has_tf) {
            s.tnum.push_back(sub(f, tf));
            s.pnum.push_back(sub(tf, f));
        }
        if (has_osf && has_tosf) {
            s.tnum.push_back(sub(osf, tosf));
            s.pnum.push_back(sub(tosf, osf));
        }
    }
    return s;
}

void fractions(const Tables& t, Output& out) {
    if (t.figures.empty()) return;
    std::vector<std::string> numr, dnom;
    for (const auto& f : t.figures) {
        if (!t.has(f + ".numr") || !t.has(f + ".dnom")) return;
        numr.push_back(f + ".numr");
        dnom.push_back(f + ".dnom");
    }
    out.classes.push_back("@FIG = [" + join(t.figures) + "];");
    out.classes.push_back("@FIG_NUMR = [" + join(numr) + "];");
    out.classes.push_back("@FIG_DNOM = [" + join(dnom) + "];");
    const std::string bar = t.has("fraction") ? "fraction" : t.has("slash") ? "slash" : "";
    if (bar.empty()) return;
    Lines body;
    if (bar == "fraction" && t.has("slash")) body.push_back("    sub slash by fraction;");
    body.push_back("    sub @FIG' " + bar + " by @FIG_NUMR;");
    body.push_back("    sub @FIG' @FIG_NUMR by @FIG_NUMR;");
    body.push_back("    sub " + bar + " @FIG' by @FIG_DNOM;");
    body.push_back("    sub @FIG_DNOM @FIG' by @FIG_DNOM;");
    out.add("frac", std::move(body));
}

void ordinals(const Tables& t, Output& out) {
    if (t.figures.empty() || (!t.has("ordfeminine") && !t.has("ordmasculine"))) return;
    if (std::ranges::none_of(out.classes, [](const std::string& l) { return l.starts_with("@FIG ="); }))
        out.classes.push_back("@FIG = [" + join(t.figures) + "];");
    Lines body;
    if (t.has("ordfeminine") && t.has("a")) body.push_back("    sub @FIG a' by ordfeminine;");
    if (t.has("ordmasculine") && t.has("o")) body.push_back("    sub @FIG o' by ordmasculine;");
    out.add("ordn", std::move(body));
}

// ---- contextual alternates ----

// The number of an "alt" suffix ("alt2" gives 2), or nothing when it is not one.
std::optional<std::uint64_t> repeat_number(std::string_view suffix) {
    if (!suffix.starts_with("alt")) return std::nullopt;
    std::string_view rest = suffix.substr(3);
    if (rest.empty() || rest == "+" || rest == "-") return std::nullopt;
    if (rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

void repeats(const Tables& t, Output& out) {
    std::map<std::string_view, std::vector<std::pair<std::uint64_t, std::string_view>>> groups;
    for (const auto& d : t.dotted)
        if (auto n = repeat_number(d.suffix); n && t.has(d.base)) groups[d.base].emplace_back(*n, d.name);
    if (groups.empty()) return;
    Lines body = {"    lookup calt_repeat {"};
    for (auto& [base, alternates] : groups) {
        std::ranges::stable_sort(alternates, [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string_view previous = base;
        for (const auto& [n, name] : alternates) {
            body.push_back(fmt::format("        sub {} {}' by {};", previous, base, name));
            previous = name;
        }
    }
    body.push_back("    } calt_repeat;");
    out.add("calt", std::move(body));
}

bool joining(std::uint32_t cp) {
    return (cp >= 0x0600 && cp <= 0x077F) || (cp >= 0x07C0 && cp <= 0x07FF) || (cp >= 0x08A0 && cp <= 0x08FF) ||
           (cp >= 0x1800 && cp <= 0x18AF) || (cp >= 0xFB50 && cp <= 0xFEFF);
}

void positional(const model::Font& font, const Tables& t, const std::map<std::string_view, Pairs>& forms, Output& out) {
    if (std::ranges::all_of(forms, [](const auto& f) { return f.second.empty(); })) return;
    std::vector<std::string> letters;
    std::unordered_map<std::string_view, const model::Glyph*> exported;
    for (const auto& g : font.glyphs) {
        if (!g.export_) continue;
        exported.emplace(g.name, &g);
        const auto c = glyphdata::category(g);
        if (c == glyphdata::Category::Uppercase || c == glyphdata::Category::Lowercase || cursive::is_lowercase_like(g))
            letters.push_back(g.name);
    }
    out.classes.push_back("@LETTER = [" + join(letters) + "];");
    Lines body;
    for (std::string_view form : {"isol", "medi", "fina", "init"}) {
        std::vector<std::string> sources, targets;
        for (const auto& [base, name] : forms.at(form)) {
            auto it = exported.find(base);
            if (it != exported.end() && std::ranges::any_of(it->second->unicodes, joining)) continue;
            sources.push_back(base);
            targets.push_back(name);
        }
        if (sources.empty()) continue;
        std::string upper(form);
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        const std::string src = "@" + upper + "_SRC", dst = "@" + upper + "_DST";
        out.classes.push_back(src + " = [" + join(sources) + "];");
        out.classes.push_back(dst + " = [" + join(targets) + "];");
        body.push_back(fmt::format("    lookup calt_{} {{", form));
        if (form == "isol") {
            body.push_back(fmt::format("        ignore sub @LETTER {}';", src));
            body.push_back(fmt::format("        ignore sub {}' @LETTER;", src));
            body.push_back(fmt::format("        sub {}' by {};", src, dst));
        } else if (form == "medi") {
            body.push_back(fmt::format("        sub @LETTER {}' @LETTER by {};", src, dst));
        } else if (form == "fina") {
            body.push_back(fmt::format("        ignore sub {}' @LETTER;", src));
            body.push_back(fmt::format("        sub {}' by {};", src, dst));
        } else {
            body.push_back(fmt::format("        ignore sub @LETTER {}';", src));
            body.push_back(fmt::format("        sub {}' by {};", src, dst));
        }
        body.push_back(fmt::format("    }} calt_{};", form));
    }
    (void)t;
    out.add("calt", std::move(body));
}

// ---- STAT ----

struct Named {
    std::string_view tag;
    double value;
    const char* name;
};

constexpr Named VALUE_NAMES[] = {
    {"wght", 100, "Thin"},           {"wght", 200, "ExtraLight"},     {"wght", 300, "Light"},
    {"wght", 400, "Regular"},        {"wght", 500, "Medium"},         {"wght", 600, "SemiBold"},
    {"wght", 700, "Bold"},           {"wght", 800, "ExtraBold"},      {"wght", 900, "Black"},
    {"wdth", 50, "UltraCondensed"},  {"wdth", 62.5, "ExtraCondensed"}, {"wdth", 75, "Condensed"},
    {"wdth", 87.5, "SemiCondensed"}, {"wdth", 100, "Normal"},         {"wdth", 112.5, "SemiExpanded"},
    {"wdth", 125, "Expanded"},       {"wdth", 150, "ExtraExpanded"},  {"wdth", 200, "UltraExpanded"},
    {"ital", 0, "Roman"},            {"ital", 1, "Italic"},           {"slnt", 0, "Upright"},
};

std::string quoted_text(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '"', '\'');
    return out;
}

// "{:.0}": halves away from zero, and never "-0".
std::string no_decimals(double v) {
    const double r = std::round(v);
    return fmt::format("{}", r == 0 ? 0LL : static_cast<long long>(r));
}

Lines stat(const model::Font& font) {
    Lines lines = {"table STAT {", "    ElidedFallbackName { name \"Regular\"; };"};
    for (std::size_t i = 0; i < font.axes.size(); ++i)
        lines.push_back(fmt::format("    DesignAxis {} {} {{ name \"{}\"; }};", font.axes[i].tag, i, quoted_text(font.axes[i].name)));
    for (const auto& axis : font.axes) {
        std::vector<double> values;
        for (const auto& inst : font.instances)
            if (auto it = inst.location.find(axis.tag); it != inst.location.end()) values.push_back(it->second);
        for (const auto& m : font.masters)
            if (auto it = m.location.find(axis.tag); it != m.location.end()) values.push_back(it->second);
        values.push_back(axis.default_);
        std::ranges::sort(values);
        std::vector<double> kept;
        for (double v : values)
            if (kept.empty() || !(std::abs(v - kept.back()) < 0.5)) kept.push_back(v);
        for (double v : kept) {
            std::string name;
            for (const auto& n : VALUE_NAMES)
                if (n.tag == axis.tag && std::abs(v - n.value) < 0.5) {
                    name = n.name;
                    break;
                }
            if (name.empty() && font.axes.size() == 1 && !font.instances.empty())
                for (const auto& inst : font.instances)
                    if (auto it = inst.location.find(axis.tag); it != inst.location.end() && std::abs(it->second - v) < 0.5) {
                        name = inst.name;
                        break;
                    }
            if (name.empty()) name = axis.tag == "opsz" ? no_decimals(v) + "pt" : axis.name + " " + no_decimals(v);
            const std::string location = std::abs(v - std::round(v)) <= 0.000001 ? no_decimals(v) : fmt::format("{}", v);
            const bool elidable = std::abs(v - axis.default_) < 0.5 &&
                                  (axis.tag == "wght" || axis.tag == "wdth" || axis.tag == "ital" || axis.tag == "slnt" ||
                                   axis.tag == "opsz");
            lines.push_back(fmt::format("    AxisValue {{ location {} {}; name \"{}\";{} }};", axis.tag, location, quoted_text(name),
                                        elidable ? " flag ElidableAxisValueName;" : ""));
        }
    }
    lines.push_back("} STAT;");
    return lines;
}

// ---- language systems ----

struct ScriptRange {
    std::uint32_t first, last;
    const char* tag;
};

constexpr ScriptRange SCRIPTS[] = {
    {0x0370, 0x03FF, "grek"}, {0x1F00, 0x1FFF, "grek"}, {0x0400, 0x052F, "cyrl"}, {0x0590, 0x05FF, "hebr"},
    {0xFB1D, 0xFB4F, "hebr"}, {0x0600, 0x06FF, "arab"}, {0x0750, 0x077F, "arab"}, {0xFB50, 0xFDFF, "arab"},
    {0xFE70, 0xFEFF, "arab"}, {0x3040, 0x30FF, "kana"}, {0x3400, 0x4DBF, "hani"}, {0x4E00, 0x9FFF, "hani"},
    {0x1100, 0x11FF, "hang"}, {0xAC00, 0xD7AF, "hang"}, {0x0530, 0x058F, "armn"}, {0xFB13, 0xFB17, "armn"},
    {0x10A0, 0x10FF, "geor"}, {0x1C90, 0x1CBF, "geor"}, {0x2D00, 0x2D2F, "geor"}, {0x0E00, 0x0E7F, "thai"},
    {0x0E80, 0x0EFF, "lao"},  {0x0900, 0x097F, "dev2"}, {0x0900, 0x097F, "deva"}, {0xA8E0, 0xA8FF, "dev2"},
    {0x0980, 0x09FF, "bng2"}, {0x0980, 0x09FF, "beng"}, {0x0B80, 0x0BFF, "tml2"}, {0x0B80, 0x0BFF, "taml"},
    {0x13A0, 0x13FF, "cher"}, {0xAB70, 0xABBF, "cher"}, {0x2D30, 0x2D7F, "tfng"}, {0x1200, 0x139F, "ethi"},
    {0x2D80, 0x2DDF, "ethi"}, {0xAB00, 0xAB2F, "ethi"},
};

void scripts(const model::Font& font, Output& out) {
    bool matched[std::size(SCRIPTS)] = {};
    for (const auto& g : font.glyphs) {
        if (!g.export_) continue;
        for (auto cp : g.unicodes)
            for (std::size_t r = 0; r < std::size(SCRIPTS); ++r)
                if (!matched[r] && cp >= SCRIPTS[r].first && cp <= SCRIPTS[r].last) matched[r] = true;
    }
    for (std::size_t r = 0; r < std::size(SCRIPTS); ++r)
        if (matched[r]) out.systems.insert(std::string(SCRIPTS[r].tag) + " dflt");
}

}  // namespace

std::string generate(const model::Font& font, std::string_view context) {
    const Tables t = make_tables(font);
    Output out;
    locl(t, out);
    ligatures(font, t, out);
    small_capitals(t, out);
    FigureStyles styles = figure_styles(t);
    for (const char* tag : {"sups", "subs", "sinf", "numr", "dnom"}) out.add_pairs(tag, t.pairs(tag));
    fractions(t, out);
    out.add("lnum", std::move(styles.lnum));
    out.add("onum", std::move(styles.onum));
    out.add("pnum", std::move(styles.pnum));
    out.add("tnum", std::move(styles.tnum));
    ordinals(t, out);
    repeats(t, out);
    for (const char* tag : {"case"}) out.add_pairs(tag, t.pairs(tag));
    {
        Pairs salt = t.pairs("salt");
        for (const char* s : {"alt", "alt1"}) {
            Pairs more = t.pairs(s);
            salt.insert(salt.end(), more.begin(), more.end());
        }
        std::ranges::sort(salt);
        salt.erase(std::unique(salt.begin(), salt.end()), salt.end());
        // A glyph with several alternates (a.alt and a.alt1) offers them all: one rule "from"
        // the list, since two single substitutions of one glyph do not compile.
        Lines body;
        for (std::size_t i = 0; i < salt.size();) {
            std::size_t j = i;
            std::vector<std::string> targets;
            while (j < salt.size() && salt[j].first == salt[i].first) targets.push_back(salt[j++].second);
            body.push_back(targets.size() == 1 ? sub(salt[i].first, targets[0])
                                               : fmt::format("    sub {} from [{}];", salt[i].first, join(targets)));
            i = j;
        }
        out.add("salt", std::move(body));
    }
    for (const char* tag : {"swsh", "titl", "hist"}) out.add_pairs(tag, t.pairs(tag));
    for (int n = 1; n <= 20; ++n) {
        const std::string tag = fmt::format("ss{:02}", n);
        out.add_pairs(tag, t.pairs(tag));
    }
    std::map<std::string_view, Pairs> forms;
    for (std::string_view form : {"isol", "medi", "fina", "init"}) {
        forms[form] = t.pairs(form);
        out.add_pairs(std::string(form), forms[form]);
    }
    positional(font, t, forms, out);
    if (Lines c = ccmp(font, t); !c.empty()) out.features.insert(out.features.begin(), {"ccmp", std::move(c)});
    if (!font.axes.empty() && context.find("table STAT") == std::string_view::npos) {
        Lines s = stat(font);
        out.classes.insert(out.classes.end(), s.begin(), s.end());
    }
    scripts(font, out);

    if (out.features.empty() && out.classes.empty()) return {};
    Lines lines;
    // The DFLT statement must be the first language system of the whole text. When the code
    // after this block declares it, any statement written here would stand before it and the
    // text would not compile: the designer's declarations then govern alone. The block stands
    // after the designer's language systems, so it declares DFLT only when no other code
    // declares a language system.
    constexpr std::string_view DFLT = "languagesystem DFLT dflt;";
    const bool later_dflt = context.find(DFLT) != std::string_view::npos && !context.starts_with(DFLT);
    auto system = [&](std::string_view s) {
        std::string line = fmt::format("languagesystem {};", s);
        if (!later_dflt && context.find(line) == std::string_view::npos) lines.push_back(std::move(line));
    };
    if (context.find("languagesystem") == std::string_view::npos) system("DFLT dflt");
    system("latn dflt");
    for (const auto& s : out.systems) system(s);
    lines.insert(lines.end(), out.classes.begin(), out.classes.end());
    for (auto& [tag, body] : out.features) {
        lines.push_back("");
        lines.push_back("feature " + tag + " {");
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("} " + tag + ";");
    }
    return join(lines, "\n");
}

}  // namespace quillery::features
