// Substitution lookups to feature code: single, multiple, alternate and ligature lookups become
// lookup blocks named "import" and their index, the GSUB features become feature blocks that
// call them per language system, and the parser of our feature compiler checks the result.
#include <algorithm>
#include <map>
#include <atomic>
#include <memory>

#include <fmt/format.h>

#include "core/fea/fea.h"
#include "core/model/font.h"
#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using cff::make_tag;

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\n\r\f\v");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t\n\r\f\v") - b + 1));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

std::string joined_names(const std::vector<std::string>& list, std::string_view sep) {
    std::string out;
    for (const auto& s : list) {
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

}  // namespace

// Named outside the file's own namespace: the substitution job's state, which the importer's
// header declares, keeps these.
namespace detail {
struct Translated {
    std::vector<std::string> rules;
    std::size_t unwritable = 0;
    std::optional<std::string> not_read;  // the kind name of a contextual lookup
};
}  // namespace detail

namespace {

using detail::Translated;

class Namer {
public:
    explicit Namer(const std::vector<std::string>& names) : names_(names), cache_(names.size()) {}
    // The feature-code name of a glyph identifier, or nothing.
    const std::optional<std::string>& operator()(std::uint32_t g) {
        static const std::optional<std::string> none;
        if (g >= names_.size()) return none;
        if (!cache_[g]) cache_[g] = fea_glyph_name(names_[g]);
        return *cache_[g];
    }

private:
    const std::vector<std::string>& names_;
    std::vector<std::optional<std::optional<std::string>>> cache_;
};

// The input glyphs already given a rule in the lookup being translated: only the first rule of
// an input is kept.
class SeenInputs {
public:
    SeenInputs() : bits_(0x10000 / 64, 0) {}
    // True the first time `g` is seen.
    bool first(std::uint16_t g) {
        std::uint64_t& word = bits_[g / 64];
        const std::uint64_t bit = std::uint64_t{1} << (g % 64);
        if (word & bit) return false;
        word |= bit;
        set_.push_back(g);
        return true;
    }
    bool first(std::u16string sequence) { return sequences_.insert(std::move(sequence)).second; }
    void clear() {
        for (const std::uint16_t g : set_) bits_[g / 64] = 0;
        set_.clear();
        sequences_.clear();
    }

private:
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint16_t> set_;
    std::set<std::u16string> sequences_;
};

Translated translate(const Lookup& lookup, Namer& name, std::size_t& budget, SeenInputs& seen) {
    Translated out;
    switch (lookup.type) {
    case 5: out.not_read = "contextuel"; return out;
    case 6: out.not_read = "contextuel chaîné"; return out;
    case 8: out.not_read = "inverse"; return out;
    default: break;
    }
    seen.clear();
    // Every rule counts against the budget; a rule whose input already has one is left out.
    auto emit = [&](std::string rule, bool first) {
        if (budget == 0) return false;
        --budget;
        if (first) out.rules.push_back(std::move(rule));
        return true;
    };
    std::string rule;
    for (const Span t : lookup.subtables) {
        const auto cov_t = at_offset(t, u16(t, 2), 4);
        const auto coverage = cov_t ? read_coverage(*cov_t) : std::nullopt;
        if (!coverage) continue;
        const std::uint16_t format = u16(t, 0);
        for (const auto& [g, k] : *coverage) {
            if (budget == 0) return out;
            const auto& input = name(g);
            switch (lookup.type) {
            case 1: {
                std::optional<std::uint32_t> output;
                if (format == 1 && t.size() >= 6) output = static_cast<std::uint16_t>(g + u16(t, 4));
                else if (format == 2 && t.size() >= 6) {
                    if (k < u16(t, 4) && fits(t, 6 + 2 * std::size_t{k}, 2)) output = u16(t, 6 + 2 * k);
                    else {
                        ++out.unwritable;
                        continue;
                    }
                } else
                    continue;
                const auto& o = name(*output);
                if (!input || !o) ++out.unwritable;
                else {
                    rule.assign("    sub ").append(*input).append(" by ").append(*o).append(";");
                    emit(rule, seen.first(g));
                }
                break;
            }
            case 2:
            case 3: {
                const std::size_t count = u16(t, 4);
                if (k >= count || !fits(t, 6, 2 * count)) continue;
                const auto seq = at_offset(t, u16(t, 6 + 2 * k), 2);
                if (!seq) continue;
                const std::size_t n = u16(*seq, 0);
                if (!fits(*seq, 2, 2 * n)) continue;
                bool ok = input.has_value();
                if (ok) rule.assign("    sub ").append(*input).append(lookup.type == 2 ? " by " : " from [");
                for (std::size_t i = 0; i < n && ok; ++i) {
                    const auto& o = name(u16(*seq, 2 + 2 * i));
                    if (!o) ok = false;
                    else rule.append(i == 0 ? "" : " ").append(*o);
                }
                if (lookup.type == 3 && n == 0) ok = false;
                if (!ok) ++out.unwritable;
                else {
                    if (lookup.type == 2 && n == 0) rule.append("NULL");
                    rule.append(lookup.type == 2 ? ";" : "];");
                    emit(rule, seen.first(g));
                }
                break;
            }
            case 4: {
                const std::size_t count = u16(t, 4);
                if (k >= count || !fits(t, 6, 2 * count)) continue;
                const auto set = at_offset(t, u16(t, 6 + 2 * k), 2);
                if (!set) continue;
                const std::size_t n = u16(*set, 0);
                if (!fits(*set, 2, 2 * n)) continue;
                for (std::size_t i = 0; i < n; ++i) {
                    const auto lig = at_offset(*set, u16(*set, 2 + 2 * i), 4);
                    if (!lig) continue;
                    const std::size_t components = u16(*lig, 2);
                    const std::size_t rest = components > 1 ? components - 1 : 0;
                    if (!fits(*lig, 4, 2 * rest)) continue;
                    bool ok = input.has_value();
                    std::u16string sequence(1, static_cast<char16_t>(g));
                    if (ok) rule.assign("    sub ").append(*input);
                    for (std::size_t c = 0; c < rest && ok; ++c) {
                        const std::uint16_t component = u16(*lig, 4 + 2 * c);
                        const auto& o = name(component);
                        if (o) {
                            rule.append(" ").append(*o);
                            sequence.push_back(static_cast<char16_t>(component));
                        } else
                            ok = false;
                    }
                    const auto& ligature = name(u16(*lig, 0));
                    if (!ok || !ligature) ++out.unwritable;
                    else {
                        rule.append(" by ").append(*ligature).append(";");
                        if (!emit(rule, seen.first(std::move(sequence)))) return out;
                    }
                }
                break;
            }
            default: return out;
            }
        }
    }
    return out;
}

// The body of one feature's block: its lookups for every language system (`pairs`), each taking
// the lookups of the nearest system the substitutions name; "aalt" lists the features of single
// and alternate substitutions instead. Empty when the feature has nothing to write.
// Per language system to write, the nearest system the substitutions name: the system itself,
// its script's default, the default script's for its language, or the default's; nothing when
// the substitutions do not name that one either.
std::vector<std::optional<LangSys>> nearest_systems(const std::vector<LangSys>& pairs, const std::set<LangSys>& gsub_systems,
                                                    const std::set<std::string>& gsub_scripts) {
    std::vector<std::optional<LangSys>> out;
    out.reserve(pairs.size());
    for (const auto& pair : pairs) {
        auto gsub_has = [&](const LangSys& s) { return gsub_systems.contains(s); };
        LangSys candidate;
        if (gsub_has(pair)) candidate = pair;
        else if (gsub_scripts.contains(pair.first)) candidate = {pair.first, "dflt"};
        else if (gsub_has({"DFLT", pair.second})) candidate = {"DFLT", pair.second};
        else candidate = {"DFLT", "dflt"};
        if (gsub_has(candidate)) out.emplace_back(std::move(candidate));
        else out.emplace_back();
    }
    return out;
}

std::vector<std::string> feature_lines(const std::string& tag, const std::map<LangSys, std::vector<std::uint16_t>>& by_system,
                                       const FeatureMap& map, const std::vector<LangSys>& pairs,
                                       const std::vector<std::optional<LangSys>>& nearest,
                                       const std::map<std::uint16_t, std::string>& blocks, const std::map<std::uint16_t, int>& kinds) {
    auto system_key = [](const LangSys& p) {
        return std::tuple<bool, const std::string&, bool, const std::string&>(p.first != "DFLT", p.first, p.second != "dflt", p.second);
    };
    struct Record {
        const LangSys* system;
        std::vector<std::uint16_t> lookups;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::vector<std::uint16_t> lookups;
        if (nearest[i])
            if (const auto it = by_system.find(*nearest[i]); it != by_system.end())
                for (auto l : it->second)
                    if (blocks.contains(l)) lookups.push_back(l);
        records.push_back({&pairs[i], std::move(lookups)});
    }
    if (std::all_of(records.begin(), records.end(), [](const Record& r) { return r.lookups.empty(); })) return {};
    std::vector<std::string> lines;
    if (tag == "aalt") {
        for (const auto& [other, other_systems] : map) {
            if (other == "aalt") continue;
            bool listed = false;
            for (const auto& [s, lookups] : other_systems)
                for (auto l : lookups)
                    if (const auto k = kinds.find(l); k != kinds.end() && (k->second == 1 || k->second == 3)) listed = true;
            if (listed) lines.push_back(fmt::format("    feature {};", other));
        }
    } else if (std::all_of(records.begin(), records.end(), [&](const Record& r) { return r.lookups == records[0].lookups; })) {
        for (auto l : records[0].lookups) lines.push_back(fmt::format("    lookup import{};", l));
    } else {
        std::stable_sort(records.begin(), records.end(),
                         [&](const Record& a, const Record& b) { return system_key(*a.system) < system_key(*b.system); });
        std::optional<std::string> script;
        for (const auto& r : records) {
            if (script != r.system->first) lines.push_back(fmt::format("    script {};", r.system->first));
            script = r.system->first;
            if (r.system->second != "dflt") lines.push_back(fmt::format("    language {} exclude_dflt;", r.system->second));
            for (auto l : r.lookups) lines.push_back(fmt::format("    lookup import{};", l));
        }
    }
    return lines;
}

// The report's notes on what was not read or not written.
void note_unread(ImportReport& report, const FeatureMap& map, const std::map<std::uint16_t, std::string>& not_read,
                 std::size_t unwritable, const std::vector<std::string>& filtered) {
    if (!not_read.empty()) {
        std::set<std::string> affected;
        for (const auto& [tag, by_system] : map)
            for (const auto& [s, lookups] : by_system)
                for (auto l : lookups)
                    if (not_read.contains(l)) affected.insert(tag);
        const std::string features = joined_names(std::vector<std::string>(affected.begin(), affected.end()), ", ");
        for (const char* kind : {"contextuel", "contextuel chaîné", "inverse"}) {
            const auto n = std::count_if(not_read.begin(), not_read.end(), [&](const auto& e) { return e.second == kind; });
            if (n == 0) continue;
            report.push_note(ImportNote::Kind::gsub_lookups, {kind, std::to_string(n), features});
        }
    }
    if (unwritable > 0)
        report.push_note(ImportNote::Kind::unwritable_substitutions, {std::to_string(unwritable)});
    if (!filtered.empty())
        report.push_note(ImportNote::Kind::mark_filtering, {joined_names(filtered, ", ")});
}

}  // namespace

namespace detail {

namespace {

// The lookups and features read, validated, after the font's own code; without a feature, the
// language systems alone, before it.
void write_imported_features(model::Font& font, const std::vector<std::string>& header, std::vector<Block>& list, bool any_feature,
                             bool checked_clean, const std::function<const fea::GlyphMap&()>& glyph_map, ImportReport& report) {
    std::vector<std::string> rejected;
    if (any_feature && !checked_clean) rejected = validate_import_blocks(header, list, glyph_map(), report);
    const bool header_refused = std::find(rejected.begin(), rejected.end(), "languagesystem") != rejected.end();
    const bool has_code = font.features.find_first_not_of(" \t\n\r\f\v") != std::string::npos;
    std::string previous = font.features;
    while (!previous.empty() && std::isspace(static_cast<unsigned char>(previous.back()))) previous.pop_back();

    if (std::any_of(list.begin(), list.end(), [](const Block& b) { return !b.is_lookup; })) {
        // The font's own code, then the comment, the language systems and the blocks, a blank
        // line between each.
        std::string text = has_code ? previous + "\n\n" : std::string();
        std::size_t size = text.size() + 256;
        for (const auto& line : header) size += line.size() + 1;
        for (const auto& b : list) size += b.text.size() + 2;
        text.reserve(size);
        text += "# Substitutions reprises de la fonte importée (simples, multiples, alternatives et ligatures ; les "
                "règles contextuelles ne sont pas reprises)";
        if (!header.empty()) text.append("\n\n").append(joined_names(header, "\n"));
        for (const auto& b : list) text.append("\n\n").append(b.text);
        font.features = std::move(text);
        font.auto_features = false;
        report.gsub_lookups = static_cast<std::uint64_t>(std::count_if(list.begin(), list.end(), [](const Block& b) { return b.is_lookup; }));
        report.feature_tags.clear();
        for (const auto& b : list)
            if (!b.is_lookup) {
                const auto w = words(b.text);
                report.feature_tags.push_back(w.size() > 1 ? w[1] : "?");
            }
    } else if (!header.empty() && !header_refused) {
        const std::string text =
            "# Systèmes d’écriture de la fonte importée : le crénage et les ancres jouent pour chacun\n" + joined_names(header, "\n");
        font.features = has_code ? text + "\n\n" + previous : text;
    }
}

// The header lines and the blocks joined as the parser reads them: blank lines between.
std::shared_ptr<std::string> joined_code(const std::vector<std::string>& header_lines, const std::vector<const std::string*>& blocks,
                                         std::vector<std::pair<std::size_t, std::size_t>>* spans = nullptr) {
    auto text = std::make_shared<std::string>(joined_names(header_lines, "\n"));
    for (const std::string* b : blocks) {
        if (!text->empty()) *text += "\n\n";
        if (spans) spans->emplace_back(text->size(), text->size() + b->size());
        *text += *b;
    }
    return text;
}

// The errors the parser, then (when it finds none) the validation, give for the code.
std::vector<fea::Diagnostic> code_errors(const std::shared_ptr<std::string>& text, const fea::GlyphMap& glyphs) {
    std::vector<fea::Diagnostic> errors;
    const fea::ParseResult parsed =
        fea::parse(text, sfnt::import_fea_name, glyphs, fea::memory_resolver(std::string(sfnt::import_fea_name), text));
    if (!parsed.tree) return errors;
    for (const auto& d : parsed.diagnostics)
        if (d.level == fea::Level::error) errors.push_back(d);
    if (errors.empty())
        for (const auto& d : fea::validate(*parsed.tree, glyphs))
            if (d.level == fea::Level::error) errors.push_back(d);
    return errors;
}

}  // namespace

// The lookups the GSUB features use are translated one by one, by as many threads as call
// `translate`, each with its own names and a whole budget; `finish` takes them in order: a
// lookup that would spend the rest of the budget is translated again with what is left, as
// one lookup after the other would have been.
//
// The code is checked in parts beside the translation: each lookup's block on its own (after
// the language systems), by the thread that wrote it, and then the feature blocks after
// stand-ins of the lookup blocks (each with its flags and first rule). A lookup block at the
// top level reads nothing that the blocks before it set (no class, mark class or language
// system of theirs), and a feature block reads of a lookup only that it is defined and holds
// a rule, so the whole code is without error when every part is. When a part has an error,
// the whole code is checked again as one, which names the blocks to leave out.
struct SubstitutionJob::State {
    const sfnt::Reader& reader;
    const std::vector<std::string>& glyph_names;
    const std::set<LangSys>& positioning_systems;
    FeatureMap map;
    std::set<LangSys> gsub_systems;
    std::set<std::string> gsub_scripts;
    std::set<LangSys> chosen;  // the language systems written
    std::vector<std::string> header;
    std::optional<Span> lookup_list;
    std::vector<std::uint16_t> order;  // the lookups the features use, ascending
    struct Done {
        std::optional<Lookup> lookup;
        Translated translated;
        std::size_t spent = 0;
        std::string block, stand_in;  // the lookup block, and its stand-in for the features' check
        bool clean = false;            // the block alone has no error
    };
    std::vector<Done> done;
    std::atomic<std::size_t> next{0};
};

SubstitutionJob::SubstitutionJob(const sfnt::Reader& reader, const std::vector<std::string>& glyph_names,
                                 const std::set<LangSys>& positioning_systems)
    : state_(std::make_unique<State>(reader, glyph_names, positioning_systems)) {}
SubstitutionJob::~SubstitutionJob() = default;

void SubstitutionJob::prepare() {
    State& st = *state_;
    const auto gsub = st.reader.directory().table(make_tag("GSUB"));
    if (gsub && gsub->size() >= 10) {
        const auto features = at_offset(*gsub, u16(*gsub, 6), 2);
        st.lookup_list = at_offset(*gsub, u16(*gsub, 8), 2);
        if (features && st.lookup_list) st.map = feature_lookup_map(at_offset(*gsub, u16(*gsub, 4), 2), *features);
    }
    std::set<std::uint16_t> referenced;
    for (const auto& [tag, by_system] : st.map)
        for (const auto& [system, lookups] : by_system) referenced.insert(lookups.begin(), lookups.end());
    st.order.assign(referenced.begin(), referenced.end());
    st.done.resize(st.lookup_list ? st.order.size() : 0);

    // Language systems.
    for (const auto& [tag, by_system] : st.map)
        for (const auto& [system, lookups] : by_system) {
            st.gsub_systems.insert(system);
            st.gsub_scripts.insert(system.first);
        }
    std::set<LangSys> all = st.gsub_systems;
    all.insert(st.positioning_systems.begin(), st.positioning_systems.end());
    if (std::any_of(all.begin(), all.end(), [](const LangSys& s) { return s.first != "DFLT"; })) {
        st.chosen = all;
        for (const auto& s : all) st.chosen.insert({s.first, "dflt"});
        st.chosen.insert({"DFLT", "dflt"});
    }
    st.header = language_system_lines(st.chosen);
}

namespace {

// The block of a translated lookup and its stand-in; nothing for a lookup without rules.
void write_block(const Lookup& lookup, std::uint16_t index, const Translated& t, std::string& block, std::string& stand_in) {
    block.clear();
    stand_in.clear();
    if (t.not_read || t.rules.empty()) return;
    std::vector<std::string> flags;
    if (lookup.flag & 0x0001) flags.push_back("RightToLeft");
    if (lookup.flag & 0x0002) flags.push_back("IgnoreBaseGlyphs");
    if (lookup.flag & 0x0004) flags.push_back("IgnoreLigatures");
    if (lookup.flag & 0x0008) flags.push_back("IgnoreMarks");
    const std::string flag_line = flags.empty() ? "" : fmt::format("    lookupflag {};\n", joined_names(flags, " "));
    block = fmt::format("lookup import{0} {{\n{1}{2}\n}} import{0};", index, flag_line, joined_names(t.rules, "\n"));
    stand_in = fmt::format("lookup import{0} {{\n{1}{2}\n}} import{0};", index, flag_line, t.rules.front());
}

}  // namespace

void SubstitutionJob::translate(const std::function<const fea::GlyphMap&()>& glyph_map) {
    State& st = *state_;
    Namer namer(st.glyph_names);
    SeenInputs seen_inputs;
    for (std::size_t i; (i = st.next.fetch_add(1)) < st.done.size();) {
        State::Done& d = st.done[i];
        d.lookup = read_lookup(*st.lookup_list, st.order[i], 7);
        if (!d.lookup) continue;
        std::size_t whole = max_layout_entries;
        d.translated = sfntimport::translate(*d.lookup, namer, whole, seen_inputs);
        d.spent = max_layout_entries - whole;
        write_block(*d.lookup, st.order[i], d.translated, d.block, d.stand_in);
        d.translated.rules = {};  // in the block now: freed by this thread
        if (!d.block.empty()) d.clean = code_errors(joined_code(st.header, {&d.block}), glyph_map()).empty();
    }
}

void SubstitutionJob::finish(model::Font& font, const std::function<const fea::GlyphMap&()>& glyph_map, ImportReport& report) {
    State& st = *state_;
    const FeatureMap& map = st.map;
    std::map<std::uint16_t, std::string> blocks;
    std::map<std::uint16_t, const State::Done*> block_parts;
    std::map<std::uint16_t, int> kinds;
    std::map<std::uint16_t, std::string> not_read;
    std::vector<std::string> filtered;  // lookups whose mark filtering set or attachment type was dropped
    std::size_t unwritable = 0;
    std::size_t budget = max_layout_entries;
    for (std::size_t i = 0; i < st.done.size(); ++i) {
        if (budget == 0) break;
        State::Done& d = st.done[i];
        const std::uint16_t index = st.order[i];
        if (!d.lookup) continue;
        const Lookup* lookup = &*d.lookup;
        if (d.spent >= budget) {
            Namer namer(st.glyph_names);
            SeenInputs seen_inputs;
            d.translated = sfntimport::translate(*lookup, namer, budget, seen_inputs);
            write_block(*lookup, index, d.translated, d.block, d.stand_in);
            d.clean = false;  // not checked alone: the whole code is
        } else {
            budget -= d.spent;
        }
        const Translated& t = d.translated;
        unwritable += t.unwritable;
        if (t.not_read) {
            not_read[index] = *t.not_read;
            continue;
        }
        if (d.block.empty()) continue;  // no rules
        if (lookup->flag & 0xFF10) filtered.push_back(std::to_string(index));
        blocks[index] = std::move(d.block);
        block_parts[index] = &d;
        kinds[index] = lookup->type;
    }
    if (budget == 0)
        report.push_note(ImportNote::Kind::gsub_cut, {std::to_string(max_layout_entries)});

    const std::set<LangSys>& gsub_systems = st.gsub_systems;
    const std::set<std::string>& gsub_scripts = st.gsub_scripts;
    const std::set<LangSys>& chosen = st.chosen;
    const std::vector<std::string>& header = st.header;

    // Feature blocks.
    std::vector<LangSys> pairs;
    if (!chosen.empty()) {
        // Sorted as the languagesystem lines are, so per-system records come out in that order.
        pairs.assign(chosen.begin(), chosen.end());
    } else {
        pairs.assign(gsub_systems.begin(), gsub_systems.end());
    }
    std::vector<Block> list;
    // The lookups' texts move to the list: the features ask only which lookups have a block.
    for (auto& [index, text] : blocks) list.push_back({true, index, std::move(text)});
    const std::vector<std::optional<LangSys>> nearest = nearest_systems(pairs, gsub_systems, gsub_scripts);
    for (const auto& [tag, by_system] : map) {
        const auto lines = feature_lines(tag, by_system, map, pairs, nearest, blocks, kinds);
        if (lines.empty()) continue;
        list.push_back({false, 0, fmt::format("feature {0} {{\n{1}\n}} {0};", tag, joined_names(lines, "\n"))});
    }
    const bool any_feature = std::any_of(list.begin(), list.end(), [](const Block& b) { return !b.is_lookup; });

    // Notes, before validation adds its own.
    note_unread(report, map, not_read, unwritable, filtered);

    // Every lookup block clean alone: the feature blocks after the stand-ins.
    bool checked_clean = false;
    if (any_feature && std::all_of(block_parts.begin(), block_parts.end(), [](const auto& e) { return e.second->clean; })) {
        std::vector<const std::string*> parts;
        for (const auto& [index, d] : block_parts) parts.push_back(&d->stand_in);
        for (const auto& b : list)
            if (!b.is_lookup) parts.push_back(&b.text);
        checked_clean = code_errors(joined_code(header, parts), glyph_map()).empty();
    }
    write_imported_features(font, header, list, any_feature, checked_clean, glyph_map, report);
    state_.reset();  // the translations are freed by this thread, beside the other stages
}

std::vector<std::string> validate_import_blocks(const std::vector<std::string>& header_lines, std::vector<Block>& blocks,
                                                const fea::GlyphMap& glyphs, ImportReport& report) {
    std::vector<std::string> rejected;
    std::string first_error;
    for (int round = 0; round < 8; ++round) {
        std::vector<const std::string*> texts;
        for (const auto& b : blocks) texts.push_back(&b.text);
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        const std::vector<fea::Diagnostic> errors = code_errors(joined_code(header_lines, texts, &spans), glyphs);
        if (errors.empty()) break;
        if (first_error.empty()) first_error = errors.front().message;
        std::set<std::size_t> bad;
        for (const auto& e : errors)
            for (std::size_t i = 0; i < spans.size(); ++i)
                if (e.begin >= spans[i].first && e.begin < spans[i].second) {
                    bad.insert(i);
                    break;
                }
        if (bad.empty()) {
            rejected.push_back("languagesystem");
            blocks.clear();
            break;
        }
        std::set<std::uint16_t> removed_lookups;
        for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
            const Block& b = blocks[*it];
            if (b.is_lookup) {
                rejected.push_back(fmt::format("lookup {}", b.lookup));
                removed_lookups.insert(b.lookup);
            } else {
                const auto w = words(b.text);
                rejected.push_back(w.size() > 1 ? w[1] : "?");
            }
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        for (auto& b : blocks) {
            if (b.is_lookup) continue;
            std::vector<std::string> kept;
            std::string_view rest = b.text;
            while (true) {
                const auto end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
                bool drop = false;
                for (auto l : removed_lookups) drop = drop || trim(line) == fmt::format("lookup import{};", l);
                if (!drop) kept.emplace_back(line);
                if (end == std::string_view::npos) break;
                rest.remove_prefix(end + 1);
            }
            b.text = joined_names(kept, "\n");
        }
        std::erase_if(blocks, [](const Block& b) {
            return !b.is_lookup && b.text.find("lookup import") == std::string::npos &&
                   b.text.find("    feature ") == std::string::npos;
        });
    }
    if (!rejected.empty()) {
        // The first 80 characters, not bytes: a cut inside a character would leave invalid UTF-8.
        std::string cut;
        std::size_t chars = 0;
        for (std::size_t i = 0; i < first_error.size() && chars < 80; ++chars) {
            std::size_t len = 1;
            const auto c = static_cast<unsigned char>(first_error[i]);
            if (c >= 0xF0) len = 4;
            else if (c >= 0xE0) len = 3;
            else if (c >= 0xC0) len = 2;
            cut += first_error.substr(i, len);
            i += len;
        }
        const std::string names = joined_names(rejected, ", ");
        report.push_note(ImportNote::Kind::rejected_blocks, {std::to_string(rejected.size()), names, cut});
    }
    return rejected;
}

}  // namespace detail

}  // namespace quillery::sfntimport
