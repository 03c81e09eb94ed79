// Every statement form of feature code, compiled by us and by the peer compiler in the same run:
// the tables, dumped by the peer's ttx, must be equal. The snippets live in tests/core/fea_forms/;
// the peer compiles all of them in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path forms_dir() { return fs::path(QUILLERY_SOURCE_DIR) / "tests" / "core" / "fea_forms"; }

std::vector<std::string> form_names() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(forms_dir()))
        if (e.path().extension() == ".fea") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Snippets the peer refuses on purpose: ours must refuse them too.
struct Outcome {
    std::string status;  // as the peer script reports it, or "no-peer"
    std::string details;
    std::string our_error;
};

struct Batch {
    bool peer_missing = false;
    std::string failure;  // the batch itself could not run
    std::map<std::string, Outcome> outcomes;
};

bool peer_available() {
    auto run = test::run_program({"/usr/bin/python3", "-c", "import fontTools.feaLib.builder"});
    return run.status == 0;
}

const Batch& batch() {
    static const Batch result = [] {
        Batch b;
        if (!peer_available()) {
            b.peer_missing = true;
            return b;
        }
        test::TempDir dir;
        const auto order = test::fealib_case_glyph_order();
        const auto map = fea::GlyphMap::from_names(order);
        test::write_file(dir / "base.ttf", test::minimal_sfnt(order, {}, nullptr));
        std::map<std::string, std::string> our_errors;
        for (auto& name : form_names()) {
            const fs::path src = forms_dir() / (name + ".fea");
            auto text = files::read_text(src);
            if (!text) {
                b.failure = "cannot read " + src.string();
                return b;
            }
            test::write_file(dir / (name + ".fea"), *text);
            // Snippets named variable_* or bad_variable_* are compiled for the font the peer script
            // gives them: weight 200..1000 and width 100..200, both at their minimum by default.
            std::vector<fea::Axis> axes;
            if (name.starts_with("variable_") || name.starts_with("bad_variable_")) axes = {{"wght", 200, 200, 1000, {}}, {"wdth", 100, 100, 200, {}}};
            auto compiled = fea::compile_text(*text, name + ".fea", map, fea::file_resolver(), axes);
            if (compiled) {
                test::write_file(dir / (name + ".ttf"), test::minimal_sfnt(order, compiled->tables, &*compiled));
            } else {
                std::string e = compiled.error().text;
                if (!compiled.error().diagnostics.empty()) e += ": " + compiled.error().diagnostics[0].message;
                our_errors[name] = e;
            }
        }
        const fs::path script = fs::path(QUILLERY_SOURCE_DIR) / "tests" / "core" / "fea_peer.py";
        auto run = test::run_program({"/usr/bin/python3", script.string(), dir.path().string()});
        if (run.status != 0) {
            b.failure = "the peer script failed: " + run.err;
            return b;
        }
        std::istringstream in(run.out);
        Outcome* current = nullptr;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("@@ ", 0) == 0) {
                auto sp = line.find(' ', 3);
                std::string name = line.substr(3, sp - 3);
                current = &b.outcomes[name];
                current->status = line.substr(sp + 1);
                if (auto it = our_errors.find(name); it != our_errors.end()) current->our_error = it->second;
            } else if (current) {
                current->details += line + "\n";
            }
        }
        return b;
    }();
    return result;
}

// Snippets whose tables differ from the installed peer's on purpose, with the reason.
const std::map<std::string, std::string> departures = {
    {"lookup_ext", "useExtension is honoured here (extension lookups, as the syntax says); the installed peer reads "
                   "the keyword and ignores it"},
    {"aalt_extension", "as lookup_ext, for aalt and for a feature it names"},
    {"aalt_extension_lookups", "as lookup_ext: a named extension lookup and an extension feature reached through aalt"},
    {"aalt_undefined_feature", "a feature aalt names that the code does not define (half) is passed over with a "
                               "warning, as the newer peer does; the installed one refuses the code"},
    {"gsub_chain_inline_ligature", "inline ligatures of one chain share a lookup when they agree, as the newer peer "
                                   "that made the shared cases' dumps does; the installed one makes a lookup per rule"},
    {"gpos_chain", "class numbers of equal-sized classes in contextual format 2: the installed peer orders them by "
                   "descending names, the newer peer that made the shared cases' dumps (which we follow) ascending"},
    {"gpos_mark_base", "subtable breaks in mark attachment lookups are kept, as the newer peer does (shared case "
                       "MarkLigPosSubtable); the installed peer ignores them with a warning"},
    {"gpos_cursive_subtable", "subtable breaks in cursive lookups are kept, as the newer peer does; the installed peer "
                              "ignores them with a warning"},
    {"feature_duplicate_lookup_refs", "a lookup named twice in a feature is listed once, and language systems whose "
                                      "features hold the same lookups in another order share one record, as the newer "
                                      "peer does; the installed peer lists every reference and keeps a record per order"},
    {"feature_shared_lookups_reordered", "as feature_duplicate_lookup_refs: one record per feature tag and set of lookups"},
    {"gsub_chain_inline_multiple", "inline multiple substitutions of one chain share a lookup when they agree, back to "
                                   "the last subtable break, as the newer peer does; the installed one makes a lookup per rule"},
    {"gsub_chain_inline_multiple_shared", "as gsub_chain_inline_multiple"},
    {"gsub_chain_inline_multiple_conflict", "as gsub_chain_inline_multiple: a rule that replaces a glyph otherwise takes "
                                            "a lookup of its own, and a subtable break starts afresh"},
    {"gsub_chain_inline_multiple_formats", "as gsub_chain_inline_multiple"},
    {"gpos_ignore_merged_format_measure", "as gsub_chain_format_measure, for ignore rules beside positioning rules of "
                                          "the same context: format 3 subtables sharing their coverages are smaller than "
                                          "the one of format 2 the installed peer keeps"},
    {"gsub_chain_format_measure", "a contextual format is chosen by the size of the whole lookup, shared coverages "
                                  "counted once, as the newer peer does; the installed peer measures each subtable "
                                  "apart and here keeps format 1 on a tie"},
    {"variable_markclass_reused", "the installed peer overwrites a mark class's variable anchor with its default "
                                  "value the first time it writes it, so later lookups lose the variation; the newer "
                                  "peer, like ours, keeps it in every lookup"},
    {"variable_scalar_constant", "a variable value that is the same at every master is written as a plain value, as "
                                 "the newer peer does; the installed peer adds a device that points at no variation"},
    {"subtable_before_rules", "a subtable statement before the first rule of a feature has no subtable to end and is "
                              "left alone; the installed peer fails on it with an internal error"},
    {"table_os2", "the minimal test font has no OS/2 table for the overrides to reach; the font builder's OS/2 "
                  "table is checked against the peer by FeaBuildPeers"},
    {"gpos_cursive_subtable_named", "as gpos_cursive_subtable, in named lookups with their own flags, one of them "
                                    "also reached from contextual rules"},
    {"gpos_cursive_null_ends", "as gpos_cursive_subtable: a glyph given again after the break keeps its place in "
                               "the first subtable with the later anchors"},
    {"feature_shared_lookup_blocks", "as feature_duplicate_lookup_refs, over several blocks of one feature, with "
                                     "include_dflt, exclude_dflt and a required feature"},
    {"feature_shared_lookups_gpos", "as feature_duplicate_lookup_refs, in positioning features"},
    {"aalt_shared_lookups", "as feature_duplicate_lookup_refs: a feature naming its lookup twice; the alternates "
                            "gathered from the features are the installed peer's"},
    {"gsub_chain_inline_multiple_named", "as gsub_chain_inline_multiple, in a named lookup with ignore rules; rules "
                                         "after it, or under another lookup flag, start a lookup of their own"},
    {"gsub_chain_inline_multiple_null", "as gsub_chain_inline_multiple, for deletions; a class deleted in context is "
                                        "one rule, as the newer peer does (shared case "
                                        "chain_context_multi_subst_class); the installed one makes a rule per glyph"},
    {"gsub_chain_inline_single_agree", "inline single substitutions that give a glyph the same replacement share a "
                                       "lookup, as the newer peer does; the installed one shares only when the "
                                       "glyphs differ"},
    {"gsub_chain_inline_mixed_kinds", "as gsub_chain_inline_multiple and gsub_chain_inline_single_agree: one lookup "
                                      "per kind of inline substitution in the chain"},
    {"gsub_ignore_merged_inline_multiple", "as gsub_chain_inline_multiple, between ignore rules of the same lookup"},
    {"syntax_chain_sub_classes", "as gsub_chain_format_measure: four format 3 subtables sharing their coverages "
                                 "are smaller than the one of format 2 the installed peer keeps"},
    {"variable_chain_inline_conflicts", "an inline variable value equal to one the chain's lookup already holds "
                                        "for the glyph shares it, as plain values do; the installed peer stores each "
                                        "variable value afresh, so that equal values never match"},
    {"variable_markclass_glyphs", "as variable_markclass_reused: the installed peer keeps the variation for the "
                                  "first glyph of the mark class only"},
};

// Departures in how features list their lookups only: through the tables, every language system
// must still reach the same set of lookups per feature as with the installed peer.
const std::set<std::string> listing_departures = {"feature_duplicate_lookup_refs", "feature_shared_lookups_reordered",
                                                  "feature_shared_lookup_blocks", "feature_shared_lookups_gpos",
                                                  "aalt_shared_lookups"};
// Departures in how a lookup is written, not in what it holds: none of our lookups may come out
// bigger than the installed peer's.
const std::set<std::string> no_bigger_departures = {"gsub_chain_format_measure", "gpos_ignore_merged_format_measure", "syntax_chain_sub_classes", "gpos_chain",
                                                    "variable_scalar_constant"};

// Departures in extension lookups only: once both sides' extensions are replaced by the lookups
// they hold, the tables must be equal.
const std::set<std::string> extension_departures = {"lookup_ext", "aalt_extension", "aalt_extension_lookups"};

// One test over every snippet, so that the peer runs once (each test of a parameterised suite is
// a process of its own under CTest).
TEST(FeaForms, EverySnippetCompilesAsThePeerDoes) {
    const Batch& b = batch();
    if (b.peer_missing) GTEST_SKIP() << "fontTools is not installed for /usr/bin/python3: no peer to compare with";
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    for (const auto& name : form_names()) {
        SCOPED_TRACE(name);
        auto it = b.outcomes.find(name);
        if (it == b.outcomes.end()) {
            ADD_FAILURE() << "no report from the peer script";
            continue;
        }
        const Outcome& o = it->second;
        if (auto d = departures.find(name); d != departures.end()) {
            std::printf("[ departure ] %s: %s\n", name.c_str(), d->second.c_str());
            // A departure snippet that the installed peer compiles alike no longer shows what
            // its reason says: ours has fallen back to the installed peer's behaviour.
            EXPECT_NE(o.status, "equal") << "the departure is no longer seen: " << d->second;
            if (listing_departures.contains(name)) {
                EXPECT_NE(o.details.find("same lookups for every language system and feature"), std::string::npos)
                    << "a language system reaches other lookups than with the peer:\n" << o.details;
            }
            if (extension_departures.contains(name)) {
                EXPECT_NE(o.details.find("same lookups once the extensions are unwrapped"), std::string::npos)
                    << "the tables differ in more than their extension lookups:\n" << o.details;
            }
            if (no_bigger_departures.contains(name)) {
                EXPECT_NE(o.details.find("no lookup bigger than the peer's"), std::string::npos)
                    << "a lookup is bigger than the peer's:\n" << o.details;
            }
            continue;
        }
        // Snippets named bad_* are refused by both compilers.
        const bool refusal = name.rfind("bad_", 0) == 0;
        EXPECT_EQ(o.status, refusal ? "both-refused" : "equal")
            << "ours: " << (o.our_error.empty() ? "compiled" : o.our_error) << "\n" << o.details;
    }
}

}  // namespace
}  // namespace quillery
