// Feature code made from the sources for the build: kerning from the kerning pairs and groups,
// mark attachment from anchors named X (bases), _X (marks) and X_1, X_2, ... (ligature
// components), cursive attachment from entry and exit anchors. Which of them the build makes, and
// whether after the font's own block of the feature or not at all beside it, follows the feature
// writers the source names (`generated_from_code`).
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/compile/detail.h"
#include "core/glyphdata/glyphdata.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/model/layer.h"
#include "core/threads/threads.h"

namespace quillery::compile::detail {

namespace {

// A glyph name the generated feature code writes bare.
bool fea_name_ok(std::string_view name) {
    return !name.empty() && name.size() <= 600 && std::all_of(name.begin(), name.end(), model::portable_name_char);
}

// Anchor and class names become parts of class and lookup names, which allow fewer characters.
bool ident_ok(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string g(std::string_view name) { return "\\" + std::string(name); }

std::string num(double v) { return std::to_string(font_round(v)); }

std::string anchor(double x, double y) { return "<anchor " + num(x) + " " + num(y) + ">"; }

// An anchor's coordinate is a 16-bit number in GPOS: past that range the anchor is refused by
// its glyph, its name and the value (and the master that holds it, in a variable font), never
// written into the code for the feature compiler to refuse at a line the designer never wrote.
void check_anchor(std::string_view glyph, std::string_view name, double v, std::string_view master) {
    const auto r = font_round(v);
    if (std::isfinite(v) && r >= -32768 && r <= 32767) return;
    Error e = table_fault(Error::Kind::anchor_out_of_range, "GPOS", {fmt::format("{}", v)});
    e.glyph = std::string(glyph);
    e.name = std::string(name);
    e.master = std::string(master);
    throw e;
}

// A value that varies between the masters is written as its deltas, which the item variation
// store holds in 16 bits. `values` holds each master's rounded value in the order of `masters`
// (`model` made from their locations); the first delta past that range is refused naming the
// masters it goes between, `what` naming the value (its kind, glyph and name: the anchor top of
// the glyph a).
void check_deltas(const interp::Model& model, const std::vector<KernMaster>& masters, const std::vector<std::int64_t>& values,
                  const Error& what) {
    std::vector<std::vector<double>> lists;
    lists.reserve(values.size());
    for (std::int64_t v : values) lists.push_back({static_cast<double>(v)});
    const auto deltas = rounded_deltas(model, lists);
    std::size_t base = 0;
    for (std::size_t k = 0; k < model.order.size(); ++k)
        if (model.regions[k].empty()) base = model.order[k];
    for (std::size_t k = 0; k < deltas.size(); ++k) {
        const int d = deltas[k][0];
        if (model.regions[k].empty() || (d >= -32768 && d <= 32767)) continue;
        const std::size_t to = model.order[k];
        Error e = what;
        e.table = "GPOS";
        e.master = masters[to].name;
        e.values = {masters[base].name, std::to_string(values[base]), masters[to].name, std::to_string(values[to]), std::to_string(d)};
        throw e;
    }
}

// The model of the masters' values, none in a font of one master.
std::optional<interp::Model> masters_model(const std::vector<KernMaster>& masters) {
    if (masters.size() < 2) return std::nullopt;
    std::vector<interp::NormLocation> locations;
    for (const auto& m : masters) locations.push_back(m.normalized);
    return interp::Model::make(locations);
}

// The code without comments and strings, for the search of feature blocks.
std::string bare_code(std::string_view code) {
    std::string out;
    bool comment = false, quoted = false;
    for (char c : code) {
        if (comment) {
            if (c == '\n') comment = false, out += '\n';
            continue;
        }
        if (quoted) {
            if (c == '"') quoted = false;
            continue;
        }
        if (c == '#') comment = true;
        else if (c == '"') quoted = true;
        else out += c;
    }
    return out;
}

bool defines_feature(const std::string& bare, std::string_view tag) {
    for (std::size_t at = bare.find("feature"); at != std::string::npos; at = bare.find("feature", at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(bare[at - 1])) || bare[at - 1] == '_' || bare[at - 1] == '.')) continue;
        std::size_t p = at + 7;
        if (p >= bare.size() || !std::isspace(static_cast<unsigned char>(bare[p]))) continue;
        while (p < bare.size() && std::isspace(static_cast<unsigned char>(bare[p]))) ++p;
        if (bare.compare(p, tag.size(), tag) != 0) continue;
        p += tag.size();
        while (p < bare.size() && std::isspace(static_cast<unsigned char>(bare[p]))) ++p;
        // "feature TAG useExtension {" opens a block too.
        if (bare.compare(p, 12, "useExtension") == 0) {
            p += 12;
            while (p < bare.size() && std::isspace(static_cast<unsigned char>(bare[p]))) ++p;
        }
        if (p < bare.size() && bare[p] == '{') return true;
    }
    return false;
}

// Whether the code declares a language system for the script.
bool declares_script(const std::string& bare, std::string_view tag) {
    for (std::size_t at = bare.find("languagesystem"); at != std::string::npos; at = bare.find("languagesystem", at + 1)) {
        std::size_t p = at + 14;
        while (p < bare.size() && std::isspace(static_cast<unsigned char>(bare[p]))) ++p;
        if (bare.compare(p, tag.size(), tag) == 0 && (p + tag.size() >= bare.size() || std::isspace(static_cast<unsigned char>(bare[p + tag.size()]))))
            return true;
    }
    return false;
}

// A top-level feature block of the font's code: its tag, where it begins (the word "feature")
// and ends (after its closing "} TAG;"), and whether it holds an insertion marker, a comment
// beginning "# Automatic Code" written straight in the block (not in a lookup block inside it),
// with whether rules stand before the first one and after it in the block.
struct FontBlock {
    std::string tag;
    std::size_t begin = 0, end = 0;
    bool marked = false, rules_before = false, rules_after = false;
};

std::vector<FontBlock> font_blocks(std::string_view code) {
    constexpr std::string_view marker = "# Automatic Code";
    std::vector<FontBlock> out;
    int depth = 0;  // braces open in the current feature block (0: outside any)
    int other = 0;  // braces open in another block at the top (a lookup, a table)
    FontBlock open;
    bool rules = false;  // rules met in the open block since it opened, or since its marker
    // The last three words before the current character, with where each begins: "feature TAG {"
    // or "feature TAG useExtension {" opens a block of the feature.
    std::string words[3], word;
    std::size_t starts[3] = {0, 0, 0}, word_start = 0;
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; };
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (word_char(c)) {
            if (word.empty()) word_start = i;
            word += c;
            continue;
        }
        if (!word.empty()) {
            if (depth > 0) rules = true;
            words[0] = std::move(words[1]), words[1] = std::move(words[2]), words[2] = std::exchange(word, {});
            starts[0] = starts[1], starts[1] = starts[2], starts[2] = word_start;
        }
        if (c == '#') {
            if (depth == 1 && code.substr(i).starts_with(marker) && !open.marked) {
                open.marked = true;
                open.rules_before = rules;
                rules = false;
            }
            while (i + 1 < code.size() && code[i + 1] != '\n') ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '}' && depth == 1) {
            // "} TAG;" closes the block: it ends after the semicolon.
            const std::size_t semicolon = code.find(';', i);
            open.end = semicolon == std::string_view::npos ? code.size() : semicolon + 1;
            open.rules_after = open.marked && rules;
            i = open.end - 1;
            out.push_back(std::exchange(open, {}));
            depth = 0;
            for (auto& w : words) w.clear();
            continue;
        }
        if (depth > 0) rules = true;
        if (c == '"') {
            while (i + 1 < code.size() && code[++i] != '"') {}
        } else if (c == '{') {
            if (depth > 0) ++depth;
            else if (other > 0) ++other;
            else if (words[1] == "feature" && !words[2].empty() && words[2] != "useExtension")
                open = FontBlock{.tag = words[2], .begin = starts[1]}, depth = 1, rules = false;
            else if (words[0] == "feature" && words[2] == "useExtension")
                open = FontBlock{.tag = words[1], .begin = starts[0]}, depth = 1, rules = false;
            else
                ++other;
        } else if (c == '}') {
            if (depth > 1) --depth;
            else if (other > 0) --other;
        }
    }
    return out;
}

// Whether a block of the feature `tag` in the code holds the insertion marker, which asks for
// the generated code there whatever the writer's mode.
bool marks_insertion(std::string_view code, std::string_view tag) {
    const auto blocks = font_blocks(code);
    return std::any_of(blocks.begin(), blocks.end(), [&](const FontBlock& b) { return b.marked && b.tag == tag; });
}

// Where the generated code of the feature `tag` goes, by the first block of the feature holding
// the insertion marker: before that block where only comments come before the marker, after it
// where rules do (rules on both sides of it keep their block whole, the generated code after
// it); none without a marker.
std::optional<Generated> marker_place(const std::vector<FontBlock>& blocks, std::string_view tag) {
    for (const FontBlock& b : blocks)
        if (b.marked && b.tag == tag) return b.rules_before ? Generated::after_font_block : Generated::before_font_block;
    return std::nullopt;
}

// What the build generates beside the font's own code, read from that code (`bare`: without its
// comments and strings) and from the writers the source names. A writer in the "append" mode
// adds its code after the font's own code; in any other mode (ufo2ft's default, "skip") a
// feature the font writes is left to it, unless its block holds the insertion marker, which
// places the generated code (`marker_place`). The mark writer makes mark, mkmk, abvm and blwm.
GeneratedFeatures generated_from_code(std::string_view code, const std::string& bare,
                                      const std::optional<std::vector<model::FeatureWriter>>& writers) {
    const std::vector<FontBlock> blocks = font_blocks(code);
    const auto how = [&](std::string_view writer, std::string_view tag) {
        const bool own = defines_feature(bare, tag);
        std::string_view mode;
        if (writers) {
            auto it = std::find_if(writers->begin(), writers->end(), [&](const model::FeatureWriter& w) { return w.class_name == writer; });
            if (it == writers->end()) return own ? Generated::font_code : Generated::left_out;
            mode = it->mode;
        }
        if (!own) return Generated::from_sources;
        if (mode == "append") return Generated::after_font_block;
        return marker_place(blocks, tag).value_or(Generated::font_code);
    };
    GeneratedFeatures out;
    out.kern = how("KernFeatureWriter", "kern");
    out.mark = how("MarkFeatureWriter", "mark");
    out.mkmk = how("MarkFeatureWriter", "mkmk");
    out.curs = how("CursFeatureWriter", "curs");
    out.abvm = how("MarkFeatureWriter", "abvm");
    out.blwm = how("MarkFeatureWriter", "blwm");
    out.dist = how("KernFeatureWriter", "dist");
    return out;
}

bool generates(Generated how) {
    return how == Generated::from_sources || how == Generated::after_font_block || how == Generated::before_font_block;
}

}  // namespace
}  // namespace quillery::compile::detail

namespace quillery::compile {

GeneratedFeatures generated_features(std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers) {
    return detail::generated_from_code(code, detail::bare_code(code), writers);
}

std::string generated_features_note(bool english, std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers,
                                    const std::vector<std::string>* built) {
    const GeneratedFeatures generated = generated_features(code, writers);
    const auto was_built = [&](std::string_view tag) { return std::find(built->begin(), built->end(), tag) != built->end(); };
    const auto mark_clause = [english](std::string_view tag, Generated how) {
        switch (how) {
        case Generated::font_code:
            return fmt::format(fmt::runtime(lang::tr(english, "{} est repris du code de la fonte", "{} is taken from the font's code")), tag);
        case Generated::after_font_block:
            return fmt::format(fmt::runtime(lang::tr(english, "{0} est généré d’après les ancres, à la suite du bloc {0} de la fonte",
                                                     "{0} is generated from the anchors, after the font's own {0} block")),
                               tag);
        case Generated::before_font_block:
            return fmt::format(fmt::runtime(lang::tr(english, "{0} est généré d’après les ancres, avant le bloc {0} de la fonte",
                                                     "{0} is generated from the anchors, before the font's own {0} block")),
                               tag);
        case Generated::left_out:
            return fmt::format(fmt::runtime(lang::tr(english, "{} n’est pas généré (la source ne le demande pas)",
                                                     "{} is not generated (the source does not ask for it)")),
                               tag);
        case Generated::from_sources: break;
        }
        return fmt::format(fmt::runtime(lang::tr(english, "{} est généré d’après les ancres", "{} is generated from the anchors")), tag);
    };
    std::string kern;
    switch (generated.kern) {
    case Generated::after_font_block:
        kern = lang::tr(english, "kern est généré d’après les paires de crénage, à la suite du bloc kern de la fonte",
                        "kern is generated from the kerning pairs, after the font's own kern block");
        break;
    case Generated::before_font_block:
        kern = lang::tr(english, "kern est généré d’après les paires de crénage, avant le bloc kern de la fonte",
                        "kern is generated from the kerning pairs, before the font's own kern block");
        break;
    case Generated::font_code:
        kern = lang::tr(english, "kern est repris du code de la fonte, sans les paires de crénage",
                        "kern is taken from the font's code, without the kerning pairs");
        break;
    case Generated::left_out:
        kern = lang::tr(english, "kern n’est pas généré (la source ne le demande pas)", "kern is not generated (the source does not ask for it)");
        break;
    case Generated::from_sources:
        kern = lang::tr(english, "kern est généré d’après les paires de crénage", "kern is generated from the kerning pairs");
        break;
    }
    // With the last build's features, whether the font gets a mkmk feature at all.
    std::string mkmk = mark_clause("mkmk", generated.mkmk);
    if (built && generated.mkmk == Generated::from_sources && !was_built("mkmk"))
        mkmk = was_built("abvm") || was_built("blwm")
                   ? lang::tr(english, "cette fonte n’a pas de mkmk : ses signes s’empilent dans abvm et blwm",
                              "this font gets no mkmk: its marks stack in abvm and blwm")
                   : lang::tr(english, "cette fonte n’a pas de mkmk : aucun de ses signes n’en reçoit un autre sur ses ancres",
                              "this font gets no mkmk: none of its marks takes another on its anchors");
    const char* between = lang::tr(english, " ; ", "; ");
    return fmt::format("{}{} {}{}{}{}{}.", lang::tr(english, "À la compilation", "At build time"), lang::tr(english, " :", ":"), kern,
                       between, mark_clause("mark", generated.mark), between, mkmk);
}

}  // namespace quillery::compile

namespace quillery::compile::detail {
namespace {

struct Anchors {
    std::string glyph;
    std::vector<std::pair<std::string, std::string>> list;  // name → anchor in feature code
    glyphdata::LayoutClass cls = glyphdata::LayoutClass::none;  // read only where the sources state classes
    bool above_below = false;  // a glyph of a script whose marks go into abvm and blwm
    bool elsewhere = true;     // a glyph whose marks go into mark and mkmk
};

// The code of a feature writer: what goes before the first of its features (classes, mark
// classes, the lookups of kerning) and each feature it makes, by tag, with the lookups it holds.
struct WriterCode {
    std::string defs;
    std::vector<std::pair<std::string, std::string>> features;
    bool empty() const { return features.empty(); }
};

// ---- scripts ----

// The scripts (ISO 15924 codes, lower case) that the shapers of Indic scripts, the Universal
// Shaping Engine and Khmer position with the above-base and below-base mark features (abvm,
// blwm) and kern with dist, each with its OpenType script tags.
struct ShapedScript {
    std::string_view code;
    std::string_view tags[2];
};
constexpr ShapedScript ABOVE_BELOW_SCRIPTS[] = {
    {"adlm", {"adlm"}}, {"ahom", {"ahom"}}, {"bali", {"bali"}}, {"batk", {"batk"}}, {"beng", {"bng2", "beng"}},
    {"brah", {"brah"}}, {"bugi", {"bugi"}}, {"buhd", {"buhd"}}, {"cakm", {"cakm"}}, {"cham", {"cham"}},
    {"chrs", {"chrs"}}, {"cpmn", {"cpmn"}}, {"deva", {"dev2", "deva"}}, {"diak", {"diak"}}, {"dogr", {"dogr"}},
    {"dupl", {"dupl"}}, {"egyp", {"egyp"}}, {"elym", {"elym"}}, {"gong", {"gong"}}, {"gonm", {"gonm"}},
    {"gran", {"gran"}}, {"gujr", {"gjr2", "gujr"}}, {"guru", {"gur2", "guru"}}, {"hano", {"hano"}}, {"hmng", {"hmng"}},
    {"hmnp", {"hmnp"}}, {"java", {"java"}}, {"kali", {"kali"}}, {"khar", {"khar"}}, {"khmr", {"khmr"}},
    {"khoj", {"khoj"}}, {"kits", {"kits"}}, {"knda", {"knd2", "knda"}}, {"kthi", {"kthi"}}, {"lana", {"lana"}},
    {"lepc", {"lepc"}}, {"limb", {"limb"}}, {"mahj", {"mahj"}}, {"maka", {"maka"}}, {"mand", {"mand"}},
    {"mani", {"mani"}}, {"marc", {"marc"}}, {"medf", {"medf"}}, {"mlym", {"mlm2", "mlym"}}, {"modi", {"modi"}},
    {"mong", {"mong"}}, {"mtei", {"mtei"}}, {"mult", {"mult"}}, {"nand", {"nand"}}, {"newa", {"newa"}},
    {"nhks", {"nhks"}}, {"orya", {"ory2", "orya"}}, {"ougr", {"ougr"}}, {"phag", {"phag"}}, {"phlp", {"phlp"}},
    {"plrd", {"plrd"}}, {"rjng", {"rjng"}}, {"rohg", {"rohg"}}, {"saur", {"saur"}}, {"shrd", {"shrd"}},
    {"sidd", {"sidd"}}, {"sind", {"sind"}}, {"sinh", {"sinh"}}, {"sogd", {"sogd"}}, {"sogo", {"sogo"}},
    {"soyo", {"soyo"}}, {"sund", {"sund"}}, {"sylo", {"sylo"}}, {"tagb", {"tagb"}}, {"takr", {"takr"}},
    {"tale", {"tale"}}, {"taml", {"tml2", "taml"}}, {"tavt", {"tavt"}}, {"telu", {"tel2", "telu"}}, {"tfng", {"tfng"}},
    {"tglg", {"tglg"}}, {"tibt", {"tibt"}}, {"tirh", {"tirh"}}, {"tnsa", {"tnsa"}}, {"toto", {"toto"}},
    {"vith", {"vith"}}, {"wcho", {"wcho"}}, {"yezi", {"yezi"}}, {"zanb", {"zanb"}},
};

bool declares_any_script(const std::string& bare) { return bare.find("languagesystem") != std::string::npos; }

// The language systems the code declares, in its order: (script, language).
std::vector<std::pair<std::string, std::string>> language_systems(const std::string& bare) {
    std::vector<std::pair<std::string, std::string>> out;
    auto word = [&](std::size_t& p) {
        while (p < bare.size() && std::isspace(static_cast<unsigned char>(bare[p]))) ++p;
        const std::size_t from = p;
        while (p < bare.size() && !std::isspace(static_cast<unsigned char>(bare[p])) && bare[p] != ';') ++p;
        return bare.substr(from, p - from);
    };
    for (std::size_t at = bare.find("languagesystem"); at != std::string::npos; at = bare.find("languagesystem", at + 1)) {
        std::size_t p = at + 14;
        std::string script = word(p), language = word(p);
        if (!script.empty() && !language.empty()) out.emplace_back(std::move(script), std::move(language));
    }
    return out;
}

// Whether the script tag is one HarfBuzz kerns with dist in place of kern.
bool dist_script(std::string_view tag) {
    if (tag == "mymr" || tag == "mym2") return true;
    return std::any_of(std::begin(ABOVE_BELOW_SCRIPTS), std::end(ABOVE_BELOW_SCRIPTS), [&](const ShapedScript& s) {
        return std::find(std::begin(s.tags), std::end(s.tags), tag) != std::end(s.tags);
    });
}

// The kern and dist features of the kerning lookup where the code declares scripts kerned with
// dist: kern for the default script and the other scripts, dist for those, each with its
// declared languages. Empty where it declares none.
std::vector<std::pair<std::string, std::string>> kern_and_dist_features(const std::string& bare, std::string_view lookup) {
    const auto systems = language_systems(bare);
    if (std::none_of(systems.begin(), systems.end(), [](const auto& s) { return dist_script(s.first); })) return {};
    std::string kern = "    script DFLT;\n    lookup " + std::string(lookup) + ";\n", dist;
    std::set<std::string> seen;
    for (const auto& [script, language] : systems) {
        if (script == "DFLT" || !seen.insert(script).second) continue;
        std::string& feature = dist_script(script) ? dist : kern;
        feature += "    script " + script + ";\n    lookup " + std::string(lookup) + ";\n";
        for (const auto& [other, lang] : systems)
            if (other == script && lang != "dflt") feature += "    language " + lang + ";\n";
    }
    return {{"kern", "\nfeature kern {\n" + kern + "} kern;\n"}, {"dist", "\nfeature dist {\n" + dist + "} dist;\n"}};
}

// The scripts of ABOVE_BELOW_SCRIPTS the font writes: those its code declares a language system
// for, all of them where it declares none.
std::set<std::string_view> above_below_scripts(const std::string& bare) {
    std::set<std::string_view> out;
    for (const ShapedScript& s : ABOVE_BELOW_SCRIPTS)
        if (!declares_any_script(bare) ||
            std::any_of(std::begin(s.tags), std::end(s.tags), [&](std::string_view t) { return !t.empty() && declares_script(bare, t); }))
            out.insert(s.code);
    return out;
}

// Whether a glyph takes its marks in abvm and blwm (a glyph of those scripts), in mark and mkmk
// (a glyph of any other, or of none), or in both, as ufo2ft's mark writer tells them: by the
// scripts of its characters (their Script_Extensions: a sign of several scripts, as the Vedic
// udatta of Devanagari and Latin, is in both; a character every script shares is of none) and
// by those of the characters from which the substitutions of the font's own code (`own_gsub`)
// reach it. A script reaches the glyphs of its characters and those the substitutions reach
// from them together with the glyphs of the shared characters, less those the shared ones reach
// alone; a glyph no script reaches, as an alternate no feature substitutes, is of none. A font
// with no character of those scripts takes every mark in mark and mkmk.
struct MarkScripts {
    bool above_below = false;
    bool elsewhere = true;
};
std::unordered_map<std::string_view, MarkScripts> mark_scripts(const std::vector<TtGlyph>& glyphs, const std::string& bare,
                                                               const Bytes* own_gsub) {
    std::unordered_map<std::string_view, MarkScripts> out;
    const std::set<std::string_view> scripts = above_below_scripts(bare);
    if (scripts.empty()) return out;
    const auto of_the_table = [](std::string_view code) {
        return std::any_of(std::begin(ABOVE_BELOW_SCRIPTS), std::end(ABOVE_BELOW_SCRIPTS), [&](const ShapedScript& s) { return s.code == code; });
    };
    // A flag per glyph: the glyphs of each script's characters (a script of the table the code
    // does not declare counts for neither side, and is left out), and those of the shared ones.
    const std::size_t n = glyphs.size();
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> of_script;
    std::vector<std::uint8_t> shared(n, 0);
    bool any_character = false;
    for (std::size_t i = 0; i < n; ++i)
        for (const std::uint32_t c : glyphs[i].unicodes) {
            const std::vector<std::string> scx = glyphdata::script_extensions_of_char(c);
            if (std::find(scx.begin(), scx.end(), "zyyy") != scx.end()) {
                shared[i] = 1;
                continue;
            }
            for (const std::string& x : scx) {
                const bool above_below = scripts.contains(x);
                if (!above_below && of_the_table(x)) continue;
                auto& set = of_script[x];
                if (set.empty()) set.assign(n, 0);
                set[i] = 1;
                any_character = any_character || above_below;
            }
        }
    if (!any_character) return out;
    if (own_gsub) {
        close_over_substitutions(*own_gsub, shared);
        for (auto& [x, set] : of_script) {
            std::vector<std::uint8_t> reached = set;
            for (std::size_t i = 0; i < n; ++i) reached[i] |= shared[i];
            close_over_substitutions(*own_gsub, reached);
            for (std::size_t i = 0; i < n; ++i)
                if (reached[i] && !shared[i]) set[i] = 1;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        MarkScripts m;
        bool other = false;
        for (const auto& [x, set] : of_script) {
            if (!set[i]) continue;
            if (scripts.contains(x)) m.above_below = true;
            else other = true;
        }
        m.elsewhere = other;
        if (m.above_below) out.emplace(glyphs[i].name, m);
    }
    return out;
}

bool marks_read_substitutions_of(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, std::string_view code,
                                 const std::string& bare) {
    const GeneratedFeatures generated = generated_from_code(code, bare, ufo::feature_writers(ufo.lib));
    if (!generates(generated.mark) && !generates(generated.mkmk) && !generates(generated.abvm) && !generates(generated.blwm)) return false;
    if (bare.find("sub") == std::string::npos) return false;
    const std::set<std::string_view> scripts = above_below_scripts(bare);
    return std::any_of(glyphs.begin(), glyphs.end(), [&](const TtGlyph& gl) {
        return std::any_of(gl.unicodes.begin(), gl.unicodes.end(), [&](std::uint32_t c) {
            const std::vector<std::string> scx = glyphdata::script_extensions_of_char(c);
            return std::any_of(scx.begin(), scx.end(), [&](const std::string& x) { return scripts.contains(x); });
        });
    });
}

// Whether a base's anchor takes its marks above the base (abvm) rather than below (blwm), by
// the anchor's name as the UFO compilers read it: the above names, else not a below one.
bool above_anchor(std::string_view name) {
    static constexpr std::string_view above[] = {"top", "topleft", "topright", "candra", "bindu", "candrabindu", "imatra"};
    static constexpr std::string_view below[] = {"bottom", "bottomleft", "bottomright", "nukta"};
    if (std::find(std::begin(above), std::end(above), name) != std::end(above)) return true;
    return !(std::find(std::begin(below), std::end(below), name) != std::end(below) || name.starts_with("bottom"));
}

// ---- glyph classes ----

// The glyph classes the sources state (public.openTypeCategories of the default master), by
// glyph name; none when they state none, and mark attachment then infers them from the anchors.
using StatedClasses = std::unordered_map<std::string_view, glyphdata::LayoutClass>;
std::optional<StatedClasses> stated_classes(const ufo::UfoFont& ufo) {
    const ufo::Plist* stated = ufo.lib.find(ufo::OPENTYPE_CATEGORIES_KEY);
    if (!stated || !stated->is_dict()) return std::nullopt;
    StatedClasses out;
    for (const auto& [name, word] : stated->dict)
        if (word.is_string())
            if (auto c = glyphdata::layout_class_of_word(word.text)) out.emplace(name, *c);
    return out;
}

// Whether the font's own code states GDEF's glyph classes.
bool states_glyph_classes(const std::string& bare) {
    const auto name_char = [&](std::size_t i) {
        return std::isalnum(static_cast<unsigned char>(bare[i])) || bare[i] == '_' || bare[i] == '.';
    };
    constexpr std::string_view word = "GlyphClassDef";
    for (std::size_t at = bare.find(word); at != std::string::npos; at = bare.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !name_char(at - 1)) && (end >= bare.size() || !name_char(end))) return true;
    }
    return false;
}

// GDEF's glyph classes as the sources state them, for the glyphs of the build, in their order.
std::string gdef_code(const std::vector<TtGlyph>& glyphs, const StatedClasses& classes) {
    using glyphdata::LayoutClass;
    std::string lists[4];  // base, ligature, mark, component
    for (const auto& gl : glyphs) {
        auto it = classes.find(gl.name);
        if (it == classes.end() || it->second == LayoutClass::none || !fea_name_ok(gl.name)) continue;
        std::string& list = lists[static_cast<int>(it->second) - 1];
        list += list.empty() ? "[" : " ";
        list += g(gl.name);
    }
    std::string out = "\ntable GDEF {\n    GlyphClassDef ";
    for (int k = 0; k < 4; ++k) {
        if (!lists[k].empty()) out += lists[k] + "]";
        out += k < 3 ? ", " : ";\n";
    }
    return out + "} GDEF;\n";
}

// ---- ligature carets ----

// A glyph's caret positions, in increasing order, each once: the x of its caret anchors
// ("caret_1", "caret_2"…) and the y of its vertical ones ("vcaret_1"…).
std::vector<std::int64_t> caret_positions(const std::vector<ufo::UfoAnchor>& anchors) {
    std::set<std::int64_t> out;
    for (const auto& a : anchors) {
        if (!a.name) continue;
        if (a.name->starts_with("caret_") && std::isfinite(a.x)) out.insert(font_round(a.x));
        else if (a.name->starts_with("vcaret_") && std::isfinite(a.y)) out.insert(font_round(a.y));
    }
    return {out.begin(), out.end()};
}

// GDEF's ligature carets, from the glyphs' caret anchors. In a variable font each caret takes
// every master's value, a master's carets taken in the same order (the default master's where
// a master lacks the glyph or places another number of carets), written as one variable value
// when they differ.
std::string caret_code(const std::vector<TtGlyph>& glyphs, const std::vector<KernMaster>& masters) {
    std::string lines;
    for (const auto& gl : glyphs) {
        const std::vector<std::int64_t> carets = caret_positions(gl.anchors);
        if (carets.empty() || !fea_name_ok(gl.name)) continue;
        for (const std::int64_t c : carets) check_anchor(gl.name, "caret", static_cast<double>(c), {});
        std::vector<std::vector<std::int64_t>> at(masters.size(), carets);
        for (std::size_t k = 0; k < masters.size() && masters.size() >= 2; ++k)
            if (const ufo::UfoGlyph* mg = masters[k].ufo->layers.empty() ? nullptr : masters[k].ufo->layers.front().find(gl.name))
                if (auto own = caret_positions(mg->anchors); own.size() == carets.size()) at[k] = std::move(own);
        lines += "    LigatureCaretByPos " + g(gl.name);
        for (std::size_t i = 0; i < carets.size(); ++i) {
            bool varies = false;
            for (const auto& m : at) varies = varies || m[i] != carets[i];
            if (!varies) {
                lines += ' ' + std::to_string(carets[i]);
                continue;
            }
            lines += " (";
            for (std::size_t k = 0; k < masters.size(); ++k) {
                check_anchor(gl.name, "caret", static_cast<double>(at[k][i]), masters[k].name);
                lines += (k ? " " : "") + masters[k].location + ':' + std::to_string(at[k][i]);
            }
            lines += ')';
        }
        lines += ";\n";
    }
    if (lines.empty()) return "";
    return "\ntable GDEF {\n" + lines + "} GDEF;\n";
}

// ---- kerning ----

// The kerning classes: members that are in the binary, each glyph in one class per side. Their
// definitions, with each group's class name in `class_names` and each member's group, per side,
// in `group_of`.
std::string kern_classes(const ufo::UfoFont& ufo, const std::unordered_set<std::string_view>& exported,
                         const std::unordered_map<std::string_view, std::uint8_t>& directions,
                         std::map<std::string, std::string, std::less<>>& class_names,
                         std::unordered_map<std::string_view, std::uint8_t>& class_directions,
                         std::unordered_map<std::string_view, std::string_view> (&group_of)[2]) {
    std::string defs;
    int counter = 0;
    for (const auto& [name, members] : ufo.groups) {
        bool first = name.starts_with("public.kern1."), second = name.starts_with("public.kern2.");
        if (!first && !second) continue;
        auto& taken = group_of[first ? 0 : 1];
        std::vector<std::string> kept;
        for (const auto& m : members)
            if (exported.contains(m) && fea_name_ok(m) && taken.try_emplace(m, name).second) kept.push_back(m);
        if (kept.empty()) continue;
        std::string cls = std::string(first ? "@q_kern1_" : "@q_kern2_") + std::to_string(counter++);
        defs += cls;
        defs += " = [";
        std::uint8_t& dirs = class_directions[name];
        for (const auto& m : kept) {
            defs += " \\";
            defs += m;
            if (auto it = directions.find(m); it != directions.end()) dirs |= it->second;
        }
        defs += " ];\n";
        class_names.emplace(name, cls);
    }
    return defs;
}

// A pair of right-to-left glyphs (a glyph or class whose glyphs are right to left, the other
// side right to left or neutral) moves the first glyph in reading order, the right one, by the
// value, and its advance with it, so that the pair closes up in right-to-left text; every other
// pair changes the first glyph's advance alone.
//
// Shapers apply the positioning of some scripts only where the font registers it for that
// script (HarfBuzz's Hebrew shaper): the kern feature is registered for the scripts of the
// right-to-left glyphs that the font's code does not declare a language system for.
// `dist_left_to_font`: the font's code writes dist itself and leaves no place in it for the
// pairs (no insertion marker), so the pairs go to kern alone, registered for every script.
WriterCode kern_code(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, const std::string& bare,
                      const std::unordered_set<std::string_view>& exported, const std::vector<KernMaster>& masters,
                      bool dist_left_to_font) {
    std::unordered_map<std::string_view, const std::vector<std::uint32_t>*> code_points;
    for (const auto& gl : glyphs) code_points.emplace(gl.name, &gl.unicodes);
    std::unordered_map<std::string_view, std::uint8_t> directions;
    for (const auto& gl : glyphs)
        directions.emplace(gl.name, glyphdata::glyph_directions(gl.name, gl.unicodes, [&](std::string_view name) {
                               auto it = code_points.find(name);
                               return it == code_points.end() ? nullptr : it->second;
                           }));
    std::map<std::string, std::string, std::less<>> class_names;
    std::unordered_map<std::string_view, std::uint8_t> class_directions;
    std::unordered_map<std::string_view, std::string_view> group_of[2];
    const std::string defs = kern_classes(ufo, exported, directions, class_names, class_directions, group_of);
    auto directions_of = [&](std::string_view s) -> std::uint8_t {
        const auto& from = s.starts_with("public.kern1.") || s.starts_with("public.kern2.") ? class_directions : directions;
        auto it = from.find(s);
        return it == from.end() ? 0 : it->second;
    };
    constexpr auto RTL = static_cast<std::uint8_t>(glyphdata::Direction::RightToLeft);
    constexpr auto LTR = static_cast<std::uint8_t>(glyphdata::Direction::LeftToRight);
    // A master's value for a pair that it does not list itself is what its own kerning gives
    // for it: the pair of the first glyph with the second's class, else of the first's class
    // with the second glyph, else of the two classes, else none (0).
    auto inherited = [&](const model::KerningMap& kerning, std::string_view first, std::string_view second) -> std::optional<double> {
        const bool first_group = first.starts_with("public.kern1."), second_group = second.starts_with("public.kern2.");
        std::string_view g1, g2;
        if (!first_group)
            if (auto it = group_of[0].find(first); it != group_of[0].end()) g1 = it->second;
        if (!second_group)
            if (auto it = group_of[1].find(second); it != group_of[1].end()) g2 = it->second;
        auto pair = [&](std::string_view a, std::string_view b) -> std::optional<double> {
            if (a.empty() || b.empty()) return std::nullopt;
            auto row = kerning.find(a);
            if (row == kerning.end()) return std::nullopt;
            auto v = row->second.find(b);
            return v != row->second.end() ? std::optional<double>(v->second) : std::nullopt;
        };
        if (g2.empty() && g1.empty()) return std::nullopt;
        if (auto v = pair(first, g2)) return v;
        if (auto v = pair(g1, second)) return v;
        return pair(g1, g2);
    };
    // Each side of a pair as the rules write it (a class or a glyph), or none; found once per
    // name and side, a name coming back in many pairs.
    using Side = std::optional<std::pair<std::string, bool>>;
    std::unordered_map<std::string_view, Side> sides[2];
    auto side = [&](std::string_view s, bool first) -> const Side& {
        auto [at, added] = sides[first ? 0 : 1].try_emplace(s);
        if (!added) return at->second;
        Side& out = at->second;
        if (s.starts_with("public.kern1.") || s.starts_with("public.kern2.")) {
            if (s.starts_with(first ? "public.kern2." : "public.kern1.")) return out;
            auto it = class_names.find(s);
            if (it == class_names.end()) return out;  // a group that is missing or empty
            out = std::pair{it->second, true};
            return out;
        }
        if (!exported.contains(s) || !fea_name_ok(s)) return out;
        out = std::pair{g(s), false};
        return out;
    };
    // A variable font kerns with every master's value at its location (what the master's own
    // kerning gives for the pair, 0 where it gives nothing), written as one variable value when
    // they differ.
    // A kerning value is a 16-bit number in GPOS: past that range the pair is refused by
    // name, never written clamped.
    auto fits = [&](std::string_view first, std::string_view second, double v) {
        if (!(font_round(v) >= -32768 && font_round(v) <= 32767 && std::isfinite(v)))
            throw Error{.kind = Error::Kind::kerning_out_of_range, .glyph = std::string(first), .table = "GPOS", .name = std::string(second),
                        .values = {fmt::format("{}", v)}};
        return v;
    };
    // `at` holds each master's value of the pair (none where it has none).
    std::string var;
    const std::optional<interp::Model> model = masters_model(masters);
    std::vector<std::int64_t> rounded(masters.size());
    auto value_text = [&](std::string_view first, std::string_view second, double value,
                          const std::vector<std::optional<double>>& at) -> const std::string& {
        const std::int64_t plain = font_round(fits(first, second, value));
        if (masters.size() < 2) return var = std::to_string(plain);
        var = "(";
        bool varies = false;
        for (std::size_t k = 0; k < masters.size(); ++k) {
            const double v = at[k] && std::isfinite(*at[k]) ? *at[k] : 0.0;
            const std::int64_t t = font_round(fits(first, second, v));
            rounded[k] = t;
            varies = varies || t != plain;
            if (var.size() > 1) var += ' ';
            var += masters[k].location;
            var += ':';
            var += std::to_string(t);
        }
        if (!varies) return var = std::to_string(plain);
        check_deltas(*model, masters, rounded,
                     Error{.kind = Error::Kind::kerning_delta_out_of_range, .glyph = std::string(first), .name = std::string(second)});
        var += ')';
        return var;
    };
    // The value record of a right-to-left pair: placement and advance.
    bool any_rtl = false;
    std::string rtl;
    auto rtl_text = [&](const std::string& v) -> const std::string& {
        rtl = "<";
        rtl += v;
        rtl += " 0 ";
        rtl += v;
        rtl += " 0>";
        return rtl;
    };
    // Every pair of any master, in name order, with the default master's value: the first
    // sides of all the masters, then for each the rows of the default master and of the
    // masters read side by side in their (shared) name order.
    std::vector<std::string_view> firsts;
    for (const auto& [first, row] : ufo.kerning) firsts.push_back(first);
    for (const auto& m : masters)
        for (const auto& [first, row] : m.ufo->kerning) firsts.push_back(first);
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    std::string gg, gc, cg, cc;
    auto rule = [](std::string& out, const char* head, const std::string& a, const std::string& b, const std::string& v) {
        out += head;
        out += a;
        out += ' ';
        out += b;
        out += ' ';
        out += v;
        out += ";\n";
    };
    // Class pairs form one matrix per subtable, first classes by second classes, which must
    // stay within the 16-bit offsets of the table: a new subtable starts, between two first
    // classes, before the matrix would outgrow a safe size. Each first class stays whole in
    // one subtable, so no pair is shadowed by the break.
    const std::size_t value_bytes = masters.size() < 2 ? 2 : 4;  // a variable value adds a device offset
    std::set<std::string_view> seconds;
    std::size_t rows = 0;
    using Cursor = std::pair<model::NameMap<double>::const_iterator, model::NameMap<double>::const_iterator>;
    std::vector<Cursor> cursors(masters.size() + 1);  // the default master's row, then each master's
    std::vector<std::optional<double>> at(masters.size());
    auto row_of = [](const model::KerningMap& kerning, std::string_view first) {
        auto f = kerning.find(first);
        return f != kerning.end() ? Cursor{f->second.begin(), f->second.end()} : Cursor{};
    };
    for (const std::string_view first : firsts) {
        const Side& a = side(first, true);
        if (!a) continue;
        cursors[0] = row_of(ufo.kerning, first);
        for (std::size_t k = 0; k < masters.size(); ++k) cursors[k + 1] = row_of(masters[k].ufo->kerning, first);
        std::string class_rows;
        std::set<std::string_view> class_seconds;
        for (;;) {
            // The next second side in name order, with the default master's value and each
            // master's.
            const std::string* next = nullptr;
            for (const auto& [it, end] : cursors)
                if (it != end && (!next || it->first < *next)) next = &it->first;
            if (!next) break;
            const std::string_view second = *next;
            double value = 0.0;
            if (cursors[0].first != cursors[0].second && cursors[0].first->first == second) value = cursors[0].first->second;
            else if (!masters.empty()) value = inherited(ufo.kerning, first, second).value_or(0.0);
            for (std::size_t k = 0; k < masters.size(); ++k) {
                const Cursor& c = cursors[k + 1];
                at[k] = c.first != c.second && c.first->first == second ? std::optional<double>(c.first->second)
                                                                        : inherited(masters[k].ufo->kerning, first, second);
            }
            for (auto& [it, end] : cursors)
                if (it != end && it->first == second) ++it;
            if (!std::isfinite(value)) continue;
            const Side& b = side(second, false);
            if (!b) continue;
            const std::uint8_t dirs = directions_of(first) | directions_of(second);
            const bool rtl_pair = (dirs & RTL) && !(dirs & LTR);
            any_rtl = any_rtl || rtl_pair;
            const std::string& v = rtl_pair ? rtl_text(value_text(first, second, value, at)) : value_text(first, second, value, at);
            if (!a->second && !b->second) rule(gg, "    pos ", a->first, b->first, v);
            else if (!a->second) rule(gc, "    enum pos ", a->first, b->first, v);
            else if (!b->second) rule(cg, "    enum pos ", a->first, b->first, v);
            else {
                rule(class_rows, "    pos ", a->first, b->first, v);
                class_seconds.insert(b->first);
            }
        }
        if (class_rows.empty()) continue;
        std::size_t joined = seconds.size();
        for (const auto& c : class_seconds) joined += seconds.contains(c) ? 0 : 1;
        if (rows > 0 && (rows + 2) * (joined + 1) * value_bytes > 40000) {
            cc += "    subtable;\n";
            seconds = std::move(class_seconds);
            rows = 1;
        } else {
            seconds.merge(class_seconds);
            ++rows;
        }
        cc += class_rows;
    }
    std::string pairs = gg + gc + cg + cc;
    if (pairs.empty()) return {};
    std::string scripts;
    if (any_rtl) {
        std::set<std::string> tags;
        for (const auto& gl : glyphs)
            if (exported.contains(gl.name))
                for (std::uint32_t c : gl.unicodes)
                    if (glyphdata::direction_of_char(c) == glyphdata::Direction::RightToLeft) tags.insert(glyphdata::script_tag_of_char(c));
        for (const auto& tag : tags) {
            std::string trimmed = tag;
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            if (trimmed.empty() || declares_script(bare, trimmed)) continue;
            scripts += "    script " + trimmed + ";\n    lookup q_kern;\n";
        }
    }
    // Glyph pairs come first so that they win over the class pairs they are exceptions to.
    WriterCode out{.defs = defs + "lookup q_kern {\n    lookupflag IgnoreMarks;\n" + pairs + "} q_kern;\n"};
    if (!dist_left_to_font) out.features = kern_and_dist_features(bare, "q_kern");
    if (out.features.empty()) out.features = {{"kern", "\nfeature kern {\n    lookup q_kern;\n" + scripts + "} kern;\n"}};
    return out;
}

// ---- marks ----

std::optional<std::pair<std::string, int>> ligature_anchor(const std::string& name) {
    auto at = name.rfind('_');
    if (at == std::string::npos || at == 0 || at + 1 >= name.size()) return std::nullopt;
    int n = 0;
    for (std::size_t i = at + 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
        n = n * 10 + (name[i] - '0');
        if (n > 1000) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return std::pair{name.substr(0, at), n};
}

// The classes of mark attachment in the order of their lookups, as ufo2ft's mark writer groups
// them: classes that share a mark glyph (among those the attachments use) go into different
// lookups, each class into the first lookup that takes it, in name order; then the lookups are
// ordered so that the one holding the class bottom comes last and the one holding top just
// before it, so that they apply last and win where a mark takes several; the others keep the
// order of their first class. `used`: each class the attachments use, with its mark glyphs.
std::vector<std::vector<std::string>> ordered_groups(const std::map<std::string, std::set<std::string>>& used) {
    std::vector<std::vector<std::string>> groups;
    std::vector<std::set<std::string>> group_glyphs;
    for (const auto& [x, members] : used) {
        std::size_t k = 0;
        for (; k < groups.size(); ++k)
            if (std::none_of(members.begin(), members.end(), [&](const std::string& m) { return group_glyphs[k].contains(m); })) break;
        if (k == groups.size()) groups.emplace_back(), group_glyphs.emplace_back();
        groups[k].push_back(x);
        group_glyphs[k].insert(members.begin(), members.end());
    }
    const auto rank = [](const std::vector<std::string>& g) {
        int r = 0;
        for (const auto& x : g) r = std::max(r, x == "bottom" ? 2 : x == "top" ? 1 : 0);
        return r;
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a < b;
    });
    return groups;
}

// With `stated`, the glyphs' classes are those the sources state: only a mark's `_X` anchors make
// mark classes, only a base takes marks on X, only a ligature on X_n; without, every glyph
// with an answered `_X` anchor is a mark and the others are bases and ligatures by their anchors.
// `want`: the features to make, of mark, mkmk, abvm and blwm; the features come in that order
// of their tags (abvm, blwm, mark, mkmk), as the mark writer inserts them.
WriterCode mark_code(const std::vector<Anchors>& glyphs, const std::set<std::string>& want, bool stated) {
    using glyphdata::LayoutClass;
    // Mark classes: X for every `_X` anchor that some other glyph answers with X or X_n.
    std::set<std::string> base_names;
    for (const auto& a : glyphs)
        for (const auto& [name, pos] : a.list) {
            if (name.starts_with("_")) continue;
            if (auto lig = ligature_anchor(name)) base_names.insert(lig->first);
            base_names.insert(name);
        }
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> classes;
    std::set<std::string> marks;
    for (const auto& a : glyphs)
        for (const auto& [name, pos] : a.list) {
            if (!name.starts_with("_") || (stated && a.cls != LayoutClass::mark)) continue;
            std::string x = name.substr(1);
            if (!ident_ok(x) || !base_names.contains(x)) continue;
            classes[x].push_back({a.glyph, pos});
            marks.insert(a.glyph);
        }
    WriterCode out;
    if (classes.empty()) return out;

    for (const auto& [x, members] : classes)
        for (const auto& [glyph, pos] : members) {
            out.defs += "markClass ";
            out.defs += glyph;
            out.defs += ' ';
            out.defs += pos;
            out.defs += " @q_MC_";
            out.defs += x;
            out.defs += ";\n";
        }

    // Per glyph, whether it is a mark, and whether it takes marks as a base, and as a ligature.
    std::vector<bool> is_mark(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        is_mark[i] = stated ? glyphs[i].cls == LayoutClass::mark : marks.contains(glyphs[i].glyph);
    auto takes_base = [&](std::size_t i) { return !is_mark[i] && (!stated || glyphs[i].cls == LayoutClass::base); };
    auto takes_ligature = [&](std::size_t i) { return !is_mark[i] && (!stated || glyphs[i].cls == LayoutClass::ligature); };
    // The classes the bases use, and those the ligatures use, with their mark glyphs: grouped
    // apart into the lookups of each kind.
    std::map<std::string, std::set<std::string>> base_used, liga_used;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (is_mark[i]) continue;
        for (const auto& [name, pos] : glyphs[i].list) {
            const auto lig = ligature_anchor(name);
            const std::string& x = lig ? lig->first : name;
            auto c = classes.find(x);
            if (c == classes.end() || (lig ? !takes_ligature(i) : !takes_base(i))) continue;
            auto& used = (lig ? liga_used : base_used)[x];
            for (const auto& m : c->second) used.insert(m.first);
        }
    }
    const auto base_groups = ordered_groups(base_used), liga_groups = ordered_groups(liga_used);
    const auto group_index = [](const std::vector<std::vector<std::string>>& groups) {
        std::map<std::string, std::size_t> out;
        for (std::size_t k = 0; k < groups.size(); ++k)
            for (const auto& x : groups[k]) out.emplace(x, k);
        return out;
    };
    const auto base_group_of = group_index(base_groups), liga_group_of = group_index(liga_groups);
    // Per anchor of a glyph that takes marks, the lookup of the class it names (none: npos), as a
    // base's anchor or as a ligature component's.
    constexpr std::size_t none = std::string::npos;
    struct Attachment {
        std::size_t group = none;
        std::optional<std::pair<std::string, int>> lig;
    };
    const bool want_attach = want.contains("mark") || want.contains("abvm") || want.contains("blwm");
    std::vector<std::vector<Attachment>> attachments(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size() && want_attach; ++i) {
        if (is_mark[i]) continue;
        for (const auto& [name, pos] : glyphs[i].list) {
            Attachment at{none, ligature_anchor(name)};
            if (at.lig) {
                if (auto g = liga_group_of.find(at.lig->first); g != liga_group_of.end() && takes_ligature(i)) at.group = g->second;
            } else if (auto g = base_group_of.find(name); g != base_group_of.end() && takes_base(i)) {
                at.group = g->second;
            }
            attachments[i].push_back(std::move(at));
        }
    }

    // The mark-to-base and mark-to-ligature lookups of a feature (`tag`: mark, abvm or blwm),
    // for the bases `include` takes, on the anchors `anchor_ok` takes, in `lookups`; the
    // feature's body. The mark-to-ligature lookups follow every mark-to-base one.
    auto attach_lookups = [&](const std::string& tag, const auto& include, const auto& anchor_ok, std::string& lookups) {
        const std::string prefix = tag == "mark" ? "q_" : "q_" + tag + "_";
        std::string feature;
        for (const bool liga : {false, true}) {
            const std::size_t count = (liga ? liga_groups : base_groups).size();
            for (std::size_t k = 0; k < count; ++k) {
                const std::string suffix = k ? "_" + std::to_string(k) : "";
                std::string rules;
                for (std::size_t i = 0; i < glyphs.size(); ++i) {
                    const auto& a = glyphs[i];
                    if (is_mark[i] || !include(i)) continue;
                    std::string attach;
                    std::map<int, std::string> components;
                    for (std::size_t j = 0; j < a.list.size(); ++j) {
                        const auto& [name, pos] = a.list[j];
                        const Attachment& at = attachments[i][j];
                        if (at.group != k || at.lig.has_value() != liga || !anchor_ok(name)) continue;
                        std::string& to = liga ? components[at.lig->second] : attach;
                        to += ' ';
                        to += pos;
                        to += " mark @q_MC_";
                        to += liga ? at.lig->first : name;
                    }
                    if (!attach.empty()) {
                        rules += "    pos base ";
                        rules += a.glyph;
                        rules += attach;
                        rules += ";\n";
                    }
                    if (!components.empty()) {
                        rules += "    pos ligature " + a.glyph;
                        const int last = components.rbegin()->first;
                        for (int c = 1; c <= last; ++c) {
                            if (c > 1) rules += " ligComponent";
                            auto it = components.find(c);
                            rules += it != components.end() ? it->second : " <anchor NULL>";
                        }
                        rules += ";\n";
                    }
                }
                if (rules.empty()) continue;
                const std::string name = prefix + (liga ? "mark2liga" : "mark2base") + suffix;
                lookups += "\nlookup " + name + " {\n" + rules + "} " + name + ";\n";
                feature += "    lookup " + name + ";\n";
            }
        }
        return feature;
    };
    // The mark-to-mark lookups of a feature (mkmk, abvm or blwm) for the marks `include` takes
    // as bases, on the anchors `anchor_ok` takes, in `lookups`; the feature's body. Each filters
    // the marks it attaches: the class's marks that `include` takes, and the marks it attaches to.
    auto mark_to_mark_lookups = [&](const std::string& tag, const auto& include, const auto& anchor_ok, std::string& lookups) {
        const std::string prefix = tag == "mkmk" ? "q_" : "q_" + tag + "_";
        std::string feature;
        std::unordered_map<std::string_view, std::size_t> index_of;
        for (std::size_t i = 0; i < glyphs.size(); ++i) index_of.emplace(glyphs[i].glyph, i);
        for (const auto& [x, members] : classes) {
            if (!anchor_ok(x)) continue;
            std::string rules;
            std::set<std::string> filter;
            for (auto& m : members)
                if (auto it = index_of.find(m.first); it != index_of.end() && include(it->second)) filter.insert(m.first);
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                const auto& a = glyphs[i];
                // A mark takes other marks only when it is itself attached: a glyph classed as
                // a mark whose own anchors name no mark class takes none.
                if (!is_mark[i] || !marks.contains(a.glyph) || !include(i)) continue;
                for (const auto& [name, pos] : a.list)
                    if (name == x) {
                        rules += "    pos mark ";
                        rules += a.glyph;
                        rules += ' ';
                        rules += pos;
                        rules += " mark @q_MC_";
                        rules += x;
                        rules += ";\n";
                        filter.insert(a.glyph);
                    }
            }
            if (rules.empty()) continue;
            const std::string name = prefix + "mark2mark_" + x, set = "@" + prefix + "MFS_" + x;
            lookups += "\nlookup " + name + " {\n    " + set + " = [";
            for (const auto& f : filter) lookups += " " + f;
            lookups += " ];\n    lookupflag UseMarkFilteringSet " + set + ";\n" + rules + "} " + name + ";\n";
            feature += "    lookup " + name + ";\n";
        }
        return feature;
    };
    const auto add_feature = [&](const std::string& tag, const std::string& lookups, const std::string& body) {
        if (!body.empty()) out.features.emplace_back(tag, lookups + "\nfeature " + tag + " {\n" + body + "} " + tag + ";\n");
    };
    // The glyphs of the scripts positioned above and below the base take their marks in abvm
    // and blwm, the others in mark and mkmk (a glyph of several scripts in both).
    const auto above = [](std::string_view name) { return above_anchor(name); };
    const auto below = [](std::string_view name) { return !above_anchor(name); };
    const auto any_anchor = [](std::string_view) { return true; };
    const auto in_script = [&](std::size_t i) { return glyphs[i].above_below; };
    const auto elsewhere = [&](std::size_t i) { return glyphs[i].elsewhere; };
    const bool above_below = std::any_of(glyphs.begin(), glyphs.end(), [](const Anchors& a) { return a.above_below; });
    for (const auto& [tag, side] : {std::pair<std::string, bool>{"abvm", true}, {"blwm", false}}) {
        if (!above_below || !want.contains(tag)) continue;
        std::string lookups, body;
        if (side) {
            body = attach_lookups(tag, in_script, above, lookups);
            body += mark_to_mark_lookups(tag, in_script, above, lookups);
        } else {
            body = attach_lookups(tag, in_script, below, lookups);
            body += mark_to_mark_lookups(tag, in_script, below, lookups);
        }
        add_feature(tag, lookups, body);
    }
    if (want.contains("mark")) {
        std::string lookups;
        const std::string body = attach_lookups("mark", elsewhere, any_anchor, lookups);
        add_feature("mark", lookups, body);
    }
    if (want.contains("mkmk")) {
        std::string lookups;
        const std::string body = mark_to_mark_lookups("mkmk", elsewhere, any_anchor, lookups);
        add_feature("mkmk", lookups, body);
    }
    if (out.features.empty()) out.defs.clear();
    return out;
}

// ---- cursive attachment ----

enum class Dir { none, ltr, rtl };

Dir direction(std::uint32_t cp) {
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
        (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF))
        return Dir::rtl;
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) ||
        (cp >= 0x370 && cp <= 0x58F) || (cp >= 0x900 && cp <= 0x1FFF) || (cp >= 0x2C00 && cp <= 0x2DFF) ||
        (cp >= 0x3040 && cp <= 0xD7FF) || (cp >= 0x10000 && cp <= 0x107FF))
        return Dir::ltr;
    return Dir::none;
}

// `master`: the name of the master whose anchors these are, in a variable font. `text` writes an
// entry or exit anchor of a glyph, from its default master's position, as the rules give it
// (varying with the masters' positions in a variable font, as the mark anchors do).
using AnchorText = std::function<std::string(const TtGlyph&, const std::string&, double, double)>;
WriterCode curs_code(const std::vector<TtGlyph>& glyphs, std::string_view master, const AnchorText& text) {
    bool any_ltr = false;
    for (const auto& gl : glyphs)
        for (auto cp : gl.unicodes)
            if (direction(cp) == Dir::ltr) any_ltr = true;
    std::string ltr, rtl;
    for (const auto& gl : glyphs) {
        if (!fea_name_ok(gl.name)) continue;
        std::optional<std::pair<double, double>> entry, exit;
        for (const auto& a : gl.anchors) {
            if (!a.name || !std::isfinite(a.x) || !std::isfinite(a.y)) continue;
            auto& taken = *a.name == "entry" ? entry : exit;
            if ((*a.name != "entry" && *a.name != "exit") || taken) continue;
            check_anchor(gl.name, *a.name, a.x, master);
            check_anchor(gl.name, *a.name, a.y, master);
            taken = std::pair{a.x, a.y};
        }
        if (!entry && !exit) continue;
        std::string rule = "    pos cursive " + g(gl.name) + " " + (entry ? text(gl, "entry", entry->first, entry->second) : "<anchor NULL>") +
                           " " + (exit ? text(gl, "exit", exit->first, exit->second) : "<anchor NULL>") + ";\n";
        bool is_ltr = any_ltr && std::any_of(gl.unicodes.begin(), gl.unicodes.end(), [](std::uint32_t cp) { return direction(cp) == Dir::ltr; });
        (is_ltr ? ltr : rtl) += rule;
    }
    std::string out, feature;
    if (!ltr.empty()) {
        out += "\nlookup q_curs_ltr {\n    lookupflag IgnoreMarks;\n" + ltr + "} q_curs_ltr;\n";
        feature += "    lookup q_curs_ltr;\n";
    }
    if (!rtl.empty()) {
        out += "\nlookup q_curs_rtl {\n    lookupflag RightToLeft IgnoreMarks;\n" + rtl + "} q_curs_rtl;\n";
        feature += "    lookup q_curs_rtl;\n";
    }
    if (feature.empty()) return {};
    return {.features = {{"curs", out + "\nfeature curs {\n" + feature + "} curs;\n"}}};
}

// The font's code with the code of the writers (each with whether the font's insertion markers
// place it) put in it as ufo2ft's writers put theirs, one writer after the other: a feature whose
// block holds the marker goes before that block (only comments before the marker) or after it,
// and the features of the same writer before it that no marker places go just before it; the
// other features go at the end. What comes before a writer's features (its classes and lookups)
// goes before the first of them. `tail` ends the code.
LayoutCode placed(std::string_view code, const std::vector<std::pair<const WriterCode*, bool>>& writers, const std::string& tail) {
    const std::vector<FontBlock> blocks = font_blocks(code);
    // The code as a list of parts: stretches of the font's code, each block whole, and written
    // texts between them.
    struct Part {
        std::size_t from = 0, to = 0;             // of the font's code, when `text` is none
        const std::string* text = nullptr;       // a written text
        std::size_t block = std::string::npos;   // the block of `blocks` it is
    };
    std::vector<Part> parts;
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].begin > at) parts.push_back({at, blocks[b].begin});
        parts.push_back({blocks[b].begin, blocks[b].end, nullptr, b});
        at = blocks[b].end;
    }
    if (at < code.size()) parts.push_back({at, code.size()});
    const auto part_of = [&](std::size_t b) {
        return static_cast<std::size_t>(std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.block == b; }) - parts.begin());
    };
    for (const auto& [writer, use_markers] : writers) {
        if (writer->empty()) continue;
        const auto& features = writer->features;
        std::vector<std::size_t> indices;
        std::vector<bool> inserted(features.size());
        for (std::size_t ix = 0; ix < features.size(); ++ix) {
            if (!use_markers) break;
            const auto marked = std::find_if(blocks.begin(), blocks.end(), [&](const FontBlock& b) { return b.marked && b.tag == features[ix].first; });
            if (marked == blocks.end()) continue;
            const std::size_t index = part_of(static_cast<std::size_t>(marked - blocks.begin())) + (marked->rules_before ? 1 : 0);
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(index), Part{.text = &features[ix].second});
            indices.push_back(index);
            inserted[ix] = true;
            // The features before it that no marker placed come just before it (the writer's
            // earlier places counted one further each, as ufo2ft counts them).
            for (std::size_t i = ix; i-- > 0;) {
                if (inserted[i]) break;
                parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(index), Part{.text = &features[i].second});
                for (auto& j : indices) ++j;
                indices.insert(indices.begin(), index);
                inserted[i] = true;
            }
        }
        for (std::size_t ix = 0; ix < features.size(); ++ix)
            if (!inserted[ix]) {
                indices.push_back(parts.size());
                parts.push_back(Part{.text = &features[ix].second});
            }
        if (!writer->defs.empty())
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(*std::min_element(indices.begin(), indices.end())), Part{.text = &writer->defs});
    }
    if (!tail.empty()) parts.push_back(Part{.text = &tail});
    LayoutCode out;
    std::size_t room = code.size();
    for (const Part& p : parts) room += p.text ? p.text->size() + 1 : 0;
    out.code.reserve(room);
    for (const Part& p : parts) {
        if (!p.text) {
            out.code.append(code.substr(p.from, p.to - p.from));
            continue;
        }
        const std::size_t begin = out.code.size();
        if (!out.code.empty() && out.code.back() != '\n') out.code += '\n';
        out.code += *p.text;
        if (!out.written.empty() && out.written.back().second == begin) out.written.back().second = out.code.size();
        else out.written.emplace_back(begin, out.code.size());
    }
    return out;
}

}  // namespace

bool marks_read_substitutions(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, std::string_view code) {
    return marks_read_substitutions_of(ufo, glyphs, code, bare_code(code));
}

LayoutCode layout_code(const ufo::UfoFont& ufo, const std::vector<TtGlyph>& glyphs, std::string_view code,
                       const std::vector<KernMaster>& masters, const OwnSubstitutions& own_gsub) {
    const std::string bare = bare_code(code);
    const auto writers = ufo::feature_writers(ufo.lib);
    const GeneratedFeatures generated = generated_from_code(code, bare, writers);
    // The kerning writer leaves a dist feature of the font's own to it, as any feature it makes,
    // unless the block marks the place of the generated code or the writer appends.
    const bool appends = writers && std::any_of(writers->begin(), writers->end(), [](const model::FeatureWriter& w) {
        return w.class_name == "KernFeatureWriter" && w.mode == "append";
    });
    const bool dist_left_to_font = defines_feature(bare, "dist") && !marks_insertion(code, "dist") && !appends;
    std::unordered_set<std::string_view> exported;
    for (const auto& gl : glyphs) exported.insert(gl.name);
    std::set<std::string> want_marks;
    for (const auto& [tag, how] : {std::pair{"mark", generated.mark}, {"mkmk", generated.mkmk}, {"abvm", generated.abvm}, {"blwm", generated.blwm}})
        if (generates(how)) want_marks.insert(tag);
    const std::optional<StatedClasses> classes = stated_classes(ufo);
    // The scripts of the glyphs are read on the marks' thread, where the font's own
    // substitutions are compiled (beside the kerning).
    std::unordered_map<std::string_view, MarkScripts> scripts_of;
    // In a variable font each coordinate of an anchor takes every master's value (the default
    // master's where a master lacks the glyph or the anchor), as one variable value when they
    // differ. `drawn` holds the glyph in each master (null where a master lacks it).
    // The default master's name, for the messages (none in a font of one master).
    std::string_view default_master;
    if (masters.size() >= 2)
        for (const auto& m : masters)
            if (m.ufo == &ufo) default_master = m.name;
    const std::optional<interp::Model> model = masters_model(masters);
    auto anchor_text = [&](const std::vector<const ufo::UfoGlyph*>& drawn, const std::string& glyph, const std::string& name, double x,
                           double y) {
        check_anchor(glyph, name, x, default_master);
        check_anchor(glyph, name, y, default_master);
        if (masters.size() < 2) return anchor(x, y);
        std::string vx = "(", vy = "(";
        const std::size_t room = 2 + masters.size() * (masters.front().location.size() + 8);
        vx.reserve(room);
        vy.reserve(room);
        bool varies_x = false, varies_y = false;
        const std::int64_t rx = font_round(x), ry = font_round(y);
        std::vector<std::int64_t> xs(masters.size()), ys(masters.size());
        for (std::size_t k = 0; k < masters.size(); ++k) {
            double mx = x, my = y;
            if (const ufo::UfoGlyph* mg = drawn[k])
                for (const auto& an : mg->anchors)
                    if (an.name && *an.name == name && std::isfinite(an.x) && std::isfinite(an.y)) {
                        mx = an.x, my = an.y;
                        check_anchor(glyph, name, mx, masters[k].name);
                        check_anchor(glyph, name, my, masters[k].name);
                        break;
                    }
            const std::int64_t tx = font_round(mx), ty = font_round(my);
            xs[k] = tx, ys[k] = ty;
            varies_x = varies_x || tx != rx;
            varies_y = varies_y || ty != ry;
            if (vx.size() > 1) vx += ' ', vy += ' ';
            vx += masters[k].location, vx += ':', vx += std::to_string(tx);
            vy += masters[k].location, vy += ':', vy += std::to_string(ty);
        }
        const auto what = [&] {
            return Error{.kind = Error::Kind::anchor_delta_out_of_range, .glyph = std::string(glyph), .name = std::string(name)};
        };
        if (varies_x) check_deltas(*model, masters, xs, what());
        if (varies_y) check_deltas(*model, masters, ys, what());
        std::string out;
        out.reserve(12 + (varies_x ? vx.size() : 8) + (varies_y ? vy.size() : 8));
        out += "<anchor ";
        if (varies_x) out += vx, out += ')';
        else out += std::to_string(rx);
        out += ' ';
        if (varies_y) out += vy, out += ')';
        else out += std::to_string(ry);
        out += '>';
        return out;
    };
    // One glyph's anchors as the rules write them, none when it has none to write.
    auto glyph_anchors = [&](const TtGlyph& gl) -> std::optional<Anchors> {
        if (!fea_name_ok(gl.name)) return std::nullopt;
        std::vector<const ufo::UfoGlyph*> drawn(masters.size(), nullptr);
        Anchors a{g(gl.name), {}};
        if (auto it = scripts_of.find(gl.name); it != scripts_of.end()) a.above_below = it->second.above_below, a.elsewhere = it->second.elsewhere;
        if (classes)
            if (auto it = classes->find(gl.name); it != classes->end()) a.cls = it->second;
        std::set<std::string> seen;
        bool found = false;
        for (const auto& an : gl.anchors) {
            if (!an.name || !std::isfinite(an.x) || !std::isfinite(an.y)) continue;
            if (*an.name == "entry" || *an.name == "exit") continue;
            const std::string& n = *an.name;
            bool ok = n.starts_with("_") ? ident_ok(std::string_view(n).substr(1)) : ident_ok(n);
            if (!ok || !seen.insert(n).second) continue;
            if (!found && masters.size() >= 2) {
                for (std::size_t k = 0; k < masters.size(); ++k)
                    drawn[k] = masters[k].ufo->layers.empty() ? nullptr : masters[k].ufo->layers.front().find(gl.name);
                found = true;
            }
            a.list.push_back({n, anchor_text(drawn, gl.name, n, an.x, an.y)});
        }
        if (a.list.empty()) return std::nullopt;
        return a;
    };
    // The glyphs' anchors are written side by side, in runs of glyphs; a fault is the first
    // glyph's in the glyph order, as when they were written one after the other.
    auto gathered_anchors = [&] {
        constexpr std::size_t run = 128;
        const std::size_t runs = (glyphs.size() + run - 1) / run;
        std::vector<std::vector<Anchors>> written(runs);
        std::vector<std::exception_ptr> faults(runs);
        threads::parallel_for(runs, [&](std::size_t r) {
            try {
                for (std::size_t i = r * run, end = std::min(glyphs.size(), i + run); i < end; ++i)
                    if (auto a = glyph_anchors(glyphs[i])) written[r].push_back(std::move(*a));
            } catch (...) {
                faults[r] = std::current_exception();
            }
        }, {.workers = std::min(4u, threads::worker_count(0))});
        std::vector<Anchors> anchors;
        for (std::size_t r = 0; r < runs; ++r) {
            if (faults[r]) std::rethrow_exception(faults[r]);
            for (auto& a : written[r]) anchors.push_back(std::move(a));
        }
        return anchors;
    };
    // The mark attachment is written on a thread of its own while the kerning, the larger
    // part, is written here; a fault of the kerning comes first, as when it was written first.
    WriterCode marks, kerning, cursive;
    std::exception_ptr marks_fault;
    auto write_marks = [&] {
        try {
            scripts_of = mark_scripts(glyphs, bare, own_gsub ? own_gsub() : nullptr);
            marks = mark_code(gathered_anchors(), want_marks, classes.has_value());
        } catch (...) {
            marks_fault = std::current_exception();
        }
    };
    auto write_kerning = [&] {
        if (generates(generated.kern) || generates(generated.dist)) {
            kerning = kern_code(ufo, glyphs, bare, exported, masters, dist_left_to_font);
            std::erase_if(kerning.features, [&](const auto& f) { return !generates(f.first == "dist" ? generated.dist : generated.kern); });
        }
        auto cursive_text = [&](const TtGlyph& gl, const std::string& name, double x, double y) {
            std::vector<const ufo::UfoGlyph*> drawn(masters.size(), nullptr);
            if (masters.size() >= 2)
                for (std::size_t k = 0; k < masters.size(); ++k)
                    drawn[k] = masters[k].ufo->layers.empty() ? nullptr : masters[k].ufo->layers.front().find(gl.name);
            return anchor_text(drawn, gl.name, name, x, y);
        };
        if (generates(generated.curs)) cursive = curs_code(glyphs, default_master, cursive_text);
    };
    if (!want_marks.empty())
        threads::beside(write_marks, write_kerning);
    else
        write_kerning();
    if (marks_fault) std::rethrow_exception(marks_fault);
    // The glyph classes the sources state make GDEF's, unless the font's own code states them,
    // and the caret anchors its ligature carets, unless the code places carets or the writers
    // the source names leave out the GDEF writer, which alone makes carets.
    std::string tail;
    if (classes && !states_glyph_classes(bare)) tail += gdef_code(glyphs, *classes);
    const bool gdef_writer = !writers || std::any_of(writers->begin(), writers->end(), [](const model::FeatureWriter& w) {
        return w.class_name == "GdefFeatureWriter";
    });
    if (gdef_writer && bare.find("LigatureCaretBy") == std::string::npos) tail += caret_code(glyphs, masters);
    // A writer in the "append" mode puts its code at the end; in any other its features go where
    // the font's blocks place them.
    const auto placing = [&](std::string_view writer) {
        if (!writers) return true;
        auto it = std::find_if(writers->begin(), writers->end(), [&](const model::FeatureWriter& w) { return w.class_name == writer; });
        return it == writers->end() || it->mode != "append";
    };
    return placed(code, {{&kerning, placing("KernFeatureWriter")}, {&marks, placing("MarkFeatureWriter")},
                         {&cursive, placing("CursFeatureWriter")}},
                  tail);
}

}  // namespace quillery::compile::detail
