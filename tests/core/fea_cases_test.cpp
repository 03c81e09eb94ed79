// The peer compiler's test cases: our tables, dumped by ttx, must equal its dumps line for line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "fea_sfnt.h"
#include "support/test_support.h"

namespace quillery {
namespace {

const std::filesystem::path cases_dir() { return test::corpus_dir() / "fealib"; }

std::vector<std::string> fea_cases_case_names() {
    std::vector<std::string> out;
    std::ifstream in(cases_dir() / "cases-shared.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> lines_without_header(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("<ttFont", 0) == 0) continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // ttx versions annotate the "no name" ID 0xFFFF differently ("None", "missing from name
        // table"): the note is not part of the table.
        if (auto at = line.find("value=\"65535\"/>  <!--"); at != std::string::npos) line.resize(at + 15);
        out.push_back(line);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Cases whose tables still differ, with the reason.
const std::map<std::string, std::string> known_differences = {
    {"spec8a",
     "the dump comes from a later feaLib that keeps each glyph's alternates of aalt in the order they are met; ours, "
     "like the installed fontTools that fontmake runs, give them in glyph order (FeaForms compares that case with "
     "the installed peer)"},
    {"variable_mark_anchor",
     "the dump comes from a later feaLib whose regions reach the axis ends; ours, like the installed fontTools, "
     "stop at the outermost master, as the outlines' model does"},
    {"variable_scalar_valuerecord",
     "the dump comes from a later feaLib whose regions reach the axis ends; ours, like the installed fontTools, "
     "stop at the outermost master, as the outlines' model does"},
};

class FeaCase : public ::testing::TestWithParam<std::string> {};

TEST_P(FeaCase, TablesEqualThePeerDump) {
    const std::string name = GetParam();
    auto known = known_differences.find(name);
    // QUILLERY_FEA_ALL_CASES=1 runs the known differences too, to see where they stand.
    if (known != known_differences.end() && !std::getenv("QUILLERY_FEA_ALL_CASES")) GTEST_SKIP() << known->second;
    const auto order = test::fealib_case_glyph_order();
    const auto map = fea::GlyphMap::from_names(order);
    const auto fea_path = cases_dir() / "data" / (name + ".fea");
    auto parsed = fea::parse_file(fea_path, map);
    ASSERT_FALSE(parsed.has_errors()) << parsed.diagnostics[0].message << " at " << parsed.diagnostics[0].begin;
    // The variable cases' font has two axes: weight 200..1000 and width 100..200, both at their minimum by default.
    std::vector<fea::Axis> axes;
    if (name.rfind("variable_", 0) == 0) axes = {{"wght", 200, 200, 1000, {}}, {"wdth", 100, 100, 200, {}}};
    auto compiled = fea::compile(*parsed.tree, map, {}, axes);
    ASSERT_TRUE(compiled.has_value()) << compiled.error().text;

    auto expected_text = files::read_text(cases_dir() / "data" / (name + ".ttx"));
    ASSERT_TRUE(expected_text.has_value());
    std::vector<std::string> tags;
    for (const char* t : {"head", "name", "BASE", "GDEF", "GSUB", "GPOS", "OS/2", "STAT", "hhea", "vhea"})
        if (expected_text->find(std::string("\n  <") + (std::string(t) == "OS/2" ? "OS_2" : t) + ">") != std::string::npos)
            tags.push_back(t);

    test::TempDir dir;
    test::write_file(dir / "case.ttf", test::minimal_sfnt(order, compiled->tables, &*compiled));
    std::vector<std::string> argv = {"/usr/bin/python3", "-m", "fontTools.ttx", "-q", "-o", (dir / "out.ttx").string()};
    for (auto& t : tags) {
        argv.push_back("-t");
        argv.push_back(t);
    }
    argv.push_back((dir / "case.ttf").string());
    auto run = test::run_program(argv);
    ASSERT_EQ(run.status, 0) << run.err;
    auto ours_text = files::read_text(dir / "out.ttx");
    ASSERT_TRUE(ours_text.has_value());
    auto ours = lines_without_header(*ours_text), expected = lines_without_header(*expected_text);
    std::size_t i = 0;
    while (i < ours.size() && i < expected.size() && ours[i] == expected[i]) ++i;
    EXPECT_TRUE(i == ours.size() && i == expected.size())
        << "first difference at line " << i + 1 << "\n  ours:     " << (i < ours.size() ? ours[i] : "<end>")
        << "\n  expected: " << (i < expected.size() ? expected[i] : "<end>") << "\n" << [&] {
               std::string ctx;
               for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 8 && k < ours.size(); ++k) ctx += "  o| " + ours[k] + "\n";
               for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 8 && k < expected.size(); ++k) ctx += "  e| " + expected[k] + "\n";
               return ctx;
           }();
}

INSTANTIATE_TEST_SUITE_P(Fealib, FeaCase, ::testing::ValuesIn(fea_cases_case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace quillery
