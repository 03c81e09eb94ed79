// The font-info window's rules without a window: version clamps, axis tags and mappings,
// masters and instances, the vertical-metrics texts, kerning names and the panel texts.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "app/ui/info/info.h"
#include "core/compile/compile.h"
#include "core/edit/edit.h"
#include "core/features/features.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

using namespace ui::info;

TEST(InfoTexts, TabsInBothLanguages) {
    std::string fr, en;
    for (InfoTab t : all_tabs) {
        fr += std::string(tab_label(false, t)) + "|";
        en += std::string(tab_label(true, t)) + "|";
        EXPECT_EQ(tab_from_key(tab_key(t)), t);
    }
    EXPECT_EQ(fr, "FONTE|MASTERS ET AXES|INSTANCES|FEATURES|CRÉNAGE|COULEURS|");
    EXPECT_EQ(en, "FONT|MASTERS & AXES|INSTANCES|FEATURES|KERNING|COLOURS|");
}

TEST(InfoTexts, VersionClamps) {
    struct Case {
        VersionField field;
        double typed;
        std::uint16_t stored;
    };
    const Case cases[] = {{VersionField::Major, 150, 99},   {VersionField::Major, -3, 0},      {VersionField::Minor, 1000, 999},
                          {VersionField::Upm, 8, 16},       {VersionField::Upm, 20000, 16384}, {VersionField::Upm, 2048, 2048},
                          {VersionField::Upm, NAN, 16},     {VersionField::Minor, 12.5, 13},   {VersionField::Upm, 1e300, 16384}};
    for (const Case& c : cases) EXPECT_EQ(clamp_version(c.field, c.typed), c.stored) << c.typed;
}

model::Font two_axis_font() {
    model::Font f;
    f.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    f.axes.push_back(model::Axis{"wdth", "Width", 75, 100, 125, {}});
    f.masters[0].location = {{"wght", 400}, {"wdth", 100}};
    f.add_master("Bold", f.masters[0].id);
    f.masters[1].location = {{"wdth", 100}};  // no wght entry
    f.instances.push_back(model::Instance{"Medium", {{"wght", 500}}});
    return f;
}

TEST(InfoAxes, TagCutAtFourBytesOnCharacterBoundaries) {
    const std::pair<const char*, const char*> cases[] = {
        {"wghtx", "wght"}, {"wg", "wg"}, {"", ""}, {"éèàù", "éè"}, {"ab€x", "ab"}, {"a€", "a€"}, {"😀x", "😀"}};
    for (auto [in, out] : cases) EXPECT_EQ(cut_tag(in), out) << in;
}

TEST(InfoAxes, RenameMovesLocationsRefusesEmptyAndDuplicate) {
    model::Font f = two_axis_font();
    model::Axis edited = f.axes[0];
    edited.tag = "WGHTZ";
    EXPECT_FALSE(apply_axis_edit(true, f, 0, edited));
    EXPECT_EQ(f.axes[0].tag, "WGHT");
    EXPECT_EQ(f.masters[0].location, (model::Location{{"WGHT", 400}, {"wdth", 100}}));
    EXPECT_EQ(f.masters[1].location, (model::Location{{"wdth", 100}})) << "a master without the tag stays without it";
    EXPECT_EQ(f.instances[0].location, (model::Location{{"WGHT", 500}}));

    for (const char* bad : {"", "wdth"}) {
        const model::Font before = f;
        edited = f.axes[0];
        edited.tag = bad;
        edited.name = "Graisse";
        auto problem = apply_axis_edit(false, f, 0, edited);
        ASSERT_TRUE(problem) << bad;
        EXPECT_EQ(f.axes[0].tag, "WGHT") << bad;
        EXPECT_EQ(f.axes[0].name, "Graisse") << "the other fields still apply";
        EXPECT_EQ(f.masters, before.masters) << "nothing moved for " << bad;
        EXPECT_EQ(f.instances, before.instances);
    }
}

TEST(InfoAxes, BoundsFollowTheDefault) {
    struct Case {
        double min, def, max;
        double out_min, out_def, out_max;
    };
    const Case cases[] = {{100, 1000, 900, 100, 1000, 1000}, {500, 400, 900, 400, 400, 900}, {100, 400, 300, 100, 400, 400}};
    for (const Case& c : cases) {
        model::Font f = two_axis_font();
        model::Axis a = f.axes[0];
        a.min = c.min, a.default_ = c.def, a.max = c.max;
        apply_axis_edit(true, f, 0, a);
        EXPECT_EQ(f.axes[0].min, c.out_min);
        EXPECT_EQ(f.axes[0].default_, c.out_def);
        EXPECT_EQ(f.axes[0].max, c.out_max);
    }
}

TEST(InfoAxes, DeleteAndKnownAxes) {
    model::Font f = two_axis_font();
    std::vector<std::string_view> missing;
    for (const auto& k : known_axes())
        if (std::ranges::none_of(f.axes, [&](const model::Axis& a) { return a.tag == k.tag; })) missing.push_back(k.name);
    EXPECT_EQ(missing, (std::vector<std::string_view>{"Optical Size", "Slant"}));
    f.masters[1].location["slnt"] = -5;
    add_known_axis(f, known_axes()[3]);
    EXPECT_EQ(f.axes.back().tag, "slnt");
    EXPECT_EQ(f.axes.back().max, 0);
    EXPECT_EQ(f.masters[1].location.at("slnt"), 0) << "replaces a value already there";
    EXPECT_FALSE(f.instances[0].location.contains("slnt"));
    delete_axis(f, 0);
    EXPECT_EQ(f.axes.size(), 2u);
    EXPECT_FALSE(f.masters[0].location.contains("wght"));
    EXPECT_FALSE(f.instances[0].location.contains("wght"));
}

TEST(InfoAxes, MappingTextBothWays) {
    EXPECT_EQ(mapping_joined({{400, 380}, {700, 712.5}}), "400:380 700:712.5");
    EXPECT_EQ(mapping_number(380.0000004), "380");
    EXPECT_EQ(mapping_number(-2.5000000001), "-2.5000000001");
    EXPECT_EQ(mapping_number(0.5), "0.5");
    EXPECT_EQ(mapping_number(-0.0000001), "0");
    using Map = std::vector<std::pair<double, double>>;
    struct Case {
        const char* text;
        std::optional<Map> result;
    };
    const Case cases[] = {
        {"400:380", std::nullopt},
        {"400:380 700:712.5 junk", Map{{400, 380}, {700, 712.5}}},
        {"", Map{}},
        {"  \t ", Map{}},
        {"junk", std::nullopt},
        {"1e2:-5 \u00a0700:7E2", Map{{100, -5}, {700, 700}}},
        {"900:900 100:100", Map{{900, 900}, {100, 100}}},
        {"a:1 1:b 2:2 3:3", Map{{2, 2}, {3, 3}}},
        {"1::2 3:4 5:6", Map{{3, 4}, {5, 6}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_mapping(c.text), c.result) << c.text;
}

TEST(InfoMasters, DeleteAddAndInstances) {
    model::Font f = two_axis_font();
    std::string current = f.masters[1].id;
    delete_master(f, f.masters[0].id, current);
    EXPECT_EQ(current, f.masters[1 - 1].id) << "another master deleted: the current one stays";
    EXPECT_EQ(f.masters.size(), 1u);
    delete_master(f, f.masters[0].id, current);
    EXPECT_EQ(f.masters.size(), 1u) << "the last master stays";

    model::Font g = two_axis_font();
    current = g.masters[0].id;
    const std::string bold = g.masters[1].id;
    delete_master(g, current, current);
    EXPECT_EQ(current, bold) << "the current master deleted: the first remaining one";

    EXPECT_FALSE(new_master_status(true, model::Font{}, "Regular"));
    EXPECT_EQ(*new_master_status(false, g, "Regular"),
              "Nouveau master à la même position d'axe que « Regular »\u00a0: donnez-lui sa position dans la liste "
              "ci-dessus avant de dessiner.");

    model::Font h = two_axis_font();
    add_instance(h);
    EXPECT_EQ(h.instances.back().name, "Regular");
    EXPECT_EQ(h.instances.back().location, (model::Location{{"wdth", 100}, {"wght", 400}}));
    EXPECT_EQ(instance_per_master(h), 1u) << "Regular is taken already, Bold is added";
    EXPECT_EQ(h.instances.back().name, "Bold");
    EXPECT_EQ(instance_per_master(h), 0u);
    // Added again, the instance takes a name no other has, one the export does not fold onto
    // another's file either.
    for (const char* expected : {"Regular 2", "Regular 3"}) {
        add_instance(h);
        EXPECT_EQ(h.instances.back().name, expected);
    }
    h.instances.back().name = "Regular-4";
    add_instance(h);
    EXPECT_EQ(h.instances.back().name, "Regular 3");
    h.instances.push_back(model::Instance{"Régular 4", {}});
    add_instance(h);
    EXPECT_EQ(h.instances.back().name, "Regular 5");

    const std::pair<double, double> rounding[] = {{412.6, 413}, {412.5, 413}, {-0.5, -1}, {412.4, 412}};
    for (auto [in, out] : rounding) EXPECT_EQ(instance_value(in), out);
}

TEST(InfoMasters, SameStemWarning) {
    model::Font f = two_axis_font();
    f.masters[0].name = "Regular";
    EXPECT_FALSE(same_stem_as_any({}, "Bold"));
    EXPECT_FALSE(same_name_warning(true, f));
    f.instances.push_back(model::Instance{"Bold", {}});
    EXPECT_EQ(*same_name_warning(true, f),
              "Instance and master with the same name Bold: if you export both, the master's file gets the -Master suffix.");
    f.instances.back().name = "B old!";  // the same file stem
    EXPECT_TRUE(same_stem_as_any(f.instances, "Bold"));
    f.instances.push_back(model::Instance{"Régular", {}});
    EXPECT_EQ(*same_name_warning(false, f),
              "Instance et master de même nom Regular, Bold\u00a0: si vous exportez les deux, le fichier du master prend "
              "le suffixe -Master.");
}

vmetrics::Report one_master(double asc, double desc, double gap, double top, double bottom) {
    vmetrics::Report r;
    r.masters.push_back(vmetrics::MasterMetrics{"m01", "Regular", "Aring", "g", top, bottom, asc, desc, gap});
    r.upm = 1000;
    r.target = 1.25;
    r.recommended = {880, -240, 130};
    return r;
}

TEST(InfoVmetrics, MasterLinesAndReport) {
    model::Font f;
    f.glyphs.push_back(model::Glyph::make("Aring", 0x00C5));
    f.glyphs.push_back(model::Glyph::make("g", 'g'));
    f.glyphs.push_back(model::Glyph::make("alef", 0x05D0));
    f.glyphs.push_back(model::Glyph::make("nbsp", 0x00A0));
    f.reindex();
    EXPECT_EQ(glyph_label(f, "Aring"), "Å (Aring)");
    EXPECT_EQ(glyph_label(f, "Aring (Bold)"), "Å (Aring (Bold))");
    EXPECT_EQ(glyph_label(f, "alef"), "alef");
    EXPECT_EQ(glyph_label(f, "nbsp"), "nbsp");
    EXPECT_EQ(glyph_label(f, "missing"), "missing");

    auto r = one_master(800, -200, 0, 880, -250);
    EXPECT_EQ(master_line(true, f, r.masters[0], 1000),
              "Regular: ascender 800, descender \u2212200, line gap 0 → 1.00 em; top 880 Å (Aring), bottom \u2212250 g (g); "
              "130 units of overlap between two lines");
    EXPECT_EQ(master_line(false, f, r.masters[0], 1000),
              "Regular : ascendante 800, descendante \u2212200, interligne 0 → 1,00 em ; sommet 880 Å (Aring), bas \u2212250 g "
              "(g) ; chevauchement de 130 unités entre deux lignes");
    EXPECT_TRUE(report_warns(r));
    EXPECT_EQ(vertical_metrics_report(true, f, r),
              "At the default line height (1.00 em), Å (Aring) on one line overlaps g (g) on the line above by 130 units: "
              "the declared ascender (800) is below the top of the drawing (880). Recommended for every master: ascender "
              "880, descender \u2212240, line gap 130 (1.25 em).");

    auto exact = one_master(880, -250, 0, 880, -250);
    EXPECT_NE(master_line(true, f, exact.masters[0], 1000).find("0 units of air"), std::string::npos);
    EXPECT_FALSE(report_warns(exact));
    exact.masters[0].top_glyph.clear();
    EXPECT_EQ(master_line(false, f, exact.masters[0], 1000), "Regular : aucun glyphe de texte dessiné");

    // Two masters that disagree: the master note and the consistency sentence; the scope of
    // a family with other open styles.
    auto two = one_master(800, -200, 0, 880, -250);
    two.masters.push_back(two.masters[0]);
    two.masters[1].name = "Bold";
    two.masters[1].line_gap = 50;
    two.others = {"Italic"};
    const std::string text = vertical_metrics_report(true, f, two);
    EXPECT_NE(text.find("by 130 units (master Regular):"), std::string::npos) << text;
    EXPECT_NE(text.find("The masters do not declare the same values: the styles jump when mixed on a line. Recommended for "
                        "every master and style of the family:"),
              std::string::npos)
        << text;
    EXPECT_EQ(apply_label(true, two), "Apply to the masters and the open styles");
    EXPECT_EQ(apply_label(false, exact), "Appliquer aux masters");
    EXPECT_EQ(em_ratio_text(false, 1250, 1000), "1,25 em");
    EXPECT_EQ(em_ratio_text(true, 1250, 1000), "1.25 em");
    EXPECT_EQ(signed_number(-12.5), "\u221212.5");
    EXPECT_EQ(applied_status(false, 2), "Métriques verticales appliquées à 2 fonte(s)");
}

TEST(InfoKerning, NamesFilterAndStatus) {
    EXPECT_EQ(display_name("public.kern1.O"), "@O");
    EXPECT_EQ(display_name("public.kern2.O"), "@O");
    EXPECT_EQ(display_name("public.kern1."), "@");
    EXPECT_EQ(display_name("public.kern3.O"), "public.kern3.O");
    EXPECT_EQ(entry_name("  @O ", true), "public.kern1.O");
    EXPECT_EQ(entry_name("@O", false), "public.kern2.O");
    EXPECT_EQ(entry_name("  ", true), "");
    const std::string f = lower_filter(" AV ");
    EXPECT_EQ(f, "av");
    EXPECT_TRUE(pair_matches_filter(f, "T", "AVE"));
    EXPECT_FALSE(pair_matches_filter(f, "A", "V")) << "each name is tested on its own";
    EXPECT_TRUE(pair_matches_filter(lower_filter("kern1"), "public.kern1.O", "V"));
    EXPECT_FALSE(pair_matches_filter(lower_filter("@o"), "public.kern1.O", "V"));
    EXPECT_TRUE(pair_matches_filter("", "x", "y"));

    model::Font font;
    font.masters[0].name = "Bold";
    EXPECT_EQ(kerning_title(true, font, font.masters[0].id), "KERNING PAIRS — BOLD");
    font.masters[0].name = "Straße";
    EXPECT_EQ(kerning_title(false, font, font.masters[0].id), "PAIRES DE CRÉNAGE — STRASSE");
    EXPECT_EQ(kerning_title(true, font, "nope"), "KERNING PAIRS — ");

    EXPECT_EQ(cleanup_status(true, edit::KerningCleanup{}), "0 pair(s) removed : 0 zero, 0 missing, 0 redundant, 0 below threshold");
    EXPECT_EQ(cleanup_status(false, edit::KerningCleanup{1, 2, 3, 4}),
              "10 paire(s) retirée(s) : 1 à zéro, 2 sans glyphe, 3 redondante(s), 4 sous le seuil");
}

TEST(InfoKerning, ProposalAndPlanTexts) {
    kern::ProposedGroup g;
    g.name = "public.kern1.A";
    for (int i = 0; i < 3; ++i) g.existing.push_back("e" + std::to_string(i));
    for (int i = 0; i < 30; ++i) g.added.push_back("p" + std::to_string(i));
    std::string expected = "e0* e1* e2*";
    for (int i = 0; i < 21; ++i) expected += " p" + std::to_string(i);
    expected += " … (33)";
    EXPECT_EQ(proposal_members_text(g), expected);
    g.existing.clear();
    g.added = {"Agrave", "Aacute"};
    EXPECT_EQ(proposal_row_text(true, g), "R @A  Agrave Aacute");
    g.name = "public.kern2.A";
    EXPECT_EQ(proposal_row_text(false, g), "G @A  Agrave Aacute");
    EXPECT_EQ(proposal_status(true, 2, 5), "2 kerning group(s) · 5 glyph(s) placed");

    const kern::CompressReport r{100, 10, 4, 80, 24};
    EXPECT_EQ(plan_summary(true, r), "100 pairs → 10 group pairs + 4 exceptions (80 removed, 24 after)");
    EXPECT_EQ(plan_status(false, r), "100 paires → 10 paires de groupes + 4 exceptions");
    EXPECT_EQ(class_line("@A", "@V", -80), "@A               @V                  -80");
    EXPECT_EQ(exception_line(false, kern::ExceptionPair{"A", "Vé", -60, -80}),
              "A                Vé                  -60   classe -80");
}

// What the Features tab says of kern, mark and mkmk is the build's own reading of the font's
// code (a block in a comment or a string, or one of a longer tag, is none) and of the feature
// writers its source names: without any, a block of the font's own replaces the generated one;
// "append" adds the generated code after it; the insertion marker in the block places it before
// the block (only comments before the marker) or after it; a writer the source leaves out makes
// nothing.
TEST(InfoFeatures, TheNoteOnGeneratedFeaturesFollowsTheFontsOwnBlocksAndWriters) {
    using compile::Generated;
    using Writers = std::optional<std::vector<model::FeatureWriter>>;
    constexpr Generated sources = Generated::from_sources, after = Generated::after_font_block, own = Generated::font_code,
                        none = Generated::left_out, before = Generated::before_font_block;
    const std::string all = "kern is generated from the kerning pairs; mark is generated from the anchors; mkmk is "
                            "generated from the anchors.";
    const std::string kern_block = "languagesystem DFLT dflt;\nfeature kern {\n    pos A V -50;\n} kern;\n";
    const std::string mark_blocks = "feature mark { pos base a <anchor 0 0> mark @TOP; } mark;\nfeature  mkmk\n{\n} mkmk;\n";
    const Writers append = std::vector<model::FeatureWriter>{{"KernFeatureWriter", "append"}, {"MarkFeatureWriter", "append"}};
    const Writers skip = std::vector<model::FeatureWriter>{{"KernFeatureWriter", "skip"}, {"MarkFeatureWriter", ""}};
    const Writers kern_only = std::vector<model::FeatureWriter>{{"KernFeatureWriter", "append"}};
    struct Case {
        std::string code;
        Writers writers;
        compile::GeneratedFeatures expected;
        std::string english;
    };
    const Case cases[] = {
        {"", std::nullopt, {}, "At build time: " + all},
        {kern_block, std::nullopt, {own, sources, sources, sources},
         "At build time: kern is taken from the font's code, without the kerning pairs; mark is generated from the "
         "anchors; mkmk is generated from the anchors."},
        {kern_block, append, {after, sources, sources, none},
         "At build time: kern is generated from the kerning pairs, after the font's own kern block; mark is generated "
         "from the anchors; mkmk is generated from the anchors."},
        {kern_block + mark_blocks, skip, {own, own, own, none},
         "At build time: kern is taken from the font's code, without the kerning pairs; mark is taken from the font's "
         "code; mkmk is taken from the font's code."},
        {mark_blocks, append, {sources, after, after, none},
         "At build time: kern is generated from the kerning pairs; mark is generated from the anchors, after the font's "
         "own mark block; mkmk is generated from the anchors, after the font's own mkmk block."},
        {mark_blocks, std::nullopt, {sources, own, own, sources},
         "At build time: kern is generated from the kerning pairs; mark is taken from the font's code; mkmk is taken "
         "from the font's code."},
        {mark_blocks, kern_only, {sources, own, own, none},
         "At build time: kern is generated from the kerning pairs; mark is taken from the font's code; mkmk is taken "
         "from the font's code."},
        {"", kern_only, {sources, none, none, none},
         "At build time: kern is generated from the kerning pairs; mark is not generated (the source does not ask for "
         "it); mkmk is not generated (the source does not ask for it)."},
        // The insertion marker in the font's block asks for the generated code, whatever the mode; not
        // without its space, nor in another feature's block.
        {"feature kern {\n    # Automatic Code\n    pos A V -50;\n} kern;\n", skip, {before, sources, sources, none},
         "At build time: kern is generated from the kerning pairs, before the font's own kern block; mark is generated "
         "from the anchors; mkmk is generated from the anchors."},
        {"feature mark {\n    # automatic\n    # Automatic Code End\n} mark;\nfeature mkmk {\n    pos mark a <anchor 0 0> mark @TOP;\n"
         "    # Automatic Code\n} mkmk;\n", skip, {sources, before, after, none},
         "At build time: kern is generated from the kerning pairs; mark is generated from the anchors, before the font's "
         "own mark block; mkmk is generated from the anchors, after the font's own mkmk block."},
        {"feature kern useExtension {\n    pos A V -50; # Automatic Code here\n} kern;\nfeature mark {\n    #Automatic Code\n} mark;\n"
         "feature liga { # Automatic Code\n} liga;\nfeature mkmk { } mkmk;\n",
         std::nullopt, {after, own, own, sources},
         "At build time: kern is generated from the kerning pairs, after the font's own kern block; mark is taken from "
         "the font's code; mkmk is taken from the font's code."},
        {"# feature kern {\nfeature kernx { } kernx;\nname \"feature mark {\";\nfeature curs { } curs;\n", std::nullopt,
         {sources, sources, sources, own}, "At build time: " + all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const compile::GeneratedFeatures got = compile::generated_features(c.code, c.writers);
        EXPECT_EQ(std::tuple(got.kern, got.mark, got.mkmk, got.curs), std::tuple(c.expected.kern, c.expected.mark, c.expected.mkmk, c.expected.curs));
        EXPECT_EQ(compile::generated_features_note(true, c.code, c.writers), c.english);
    }
    EXPECT_EQ(compile::generated_features_note(false, cases[2].code, cases[2].writers),
              "À la compilation\u00a0: kern est généré d’après les paires de crénage, à la suite du bloc kern de la "
              "fonte\u00a0; mark est généré d’après les ancres\u00a0; mkmk est généré d’après les ancres.");
    EXPECT_EQ(compile::generated_features_note(false, cases[7].code, cases[7].writers),
              "À la compilation\u00a0: kern est généré d’après les paires de crénage\u00a0; mark n’est pas généré (la "
              "source ne le demande pas)\u00a0; mkmk n’est pas généré (la source ne le demande pas).");
}

// With the features of the font's last build, the note says whether the font gets a mkmk feature:
// marks that stack only in abvm and blwm, or take no other mark on their anchors, make none; a
// mkmk the font's own block writes is the font's whatever was built.
TEST(InfoFeatures, TheNoteSaysWhetherTheLastBuildHasAMkmkFeature) {
    const std::string mkmk_block = "feature mkmk {\n    pos mark a <anchor 0 0> mark @TOP;\n} mkmk;\n";
    struct Case {
        std::string code;
        std::vector<std::string> built;
        const char* english;
        const char* french;
    };
    const Case cases[] = {
        {"", {"abvm", "blwm", "kern", "mark", "mkmk"}, "mkmk is generated from the anchors.", "mkmk est généré d’après les ancres."},
        {"", {"abvm", "blwm", "dist", "mark"}, "this font gets no mkmk: its marks stack in abvm and blwm.",
         "cette fonte n’a pas de mkmk\u00a0: ses signes s’empilent dans abvm et blwm."},
        {"", {"kern", "liga", "mark"}, "this font gets no mkmk: none of its marks takes another on its anchors.",
         "cette fonte n’a pas de mkmk\u00a0: aucun de ses signes n’en reçoit un autre sur ses ancres."},
        {"", {}, "this font gets no mkmk: none of its marks takes another on its anchors.",
         "cette fonte n’a pas de mkmk\u00a0: aucun de ses signes n’en reçoit un autre sur ses ancres."},
        {mkmk_block, {"abvm", "mark"}, "mkmk is taken from the font's code.", "mkmk est repris du code de la fonte."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        const std::string english = compile::generated_features_note(true, c.code, std::nullopt, &c.built);
        const std::string french = compile::generated_features_note(false, c.code, std::nullopt, &c.built);
        EXPECT_TRUE(english.ends_with(std::string("; ") + c.english)) << english;
        EXPECT_TRUE(french.ends_with(std::string("\u00a0; ") + c.french)) << french;
    }
    // Before any build, the note says what the build generates.
    EXPECT_TRUE(compile::generated_features_note(true, "", std::nullopt).ends_with("mkmk is generated from the anchors."));
}

TEST(InfoFeatures, SizesSnippetsAndGeneratedBlock) {
    const std::pair<std::size_t, const char*> sizes[] = {{2000, "2 ko"}, {51200, "50 ko"}, {1536, "2 ko"}, {1535, "1 ko"}, {0, "0 ko"}};
    for (auto [bytes, text] : sizes) EXPECT_EQ(size_text(bytes), text) << bytes;
    std::string code = "x";
    append_snippet(code, "liga");
    EXPECT_EQ(code, "x\nfeature liga {\n    sub f i by fi;\n} liga;\n");
    EXPECT_EQ(generated_header(true, "a\nb\n"), "Generated block (2\u00a0lines)");
    EXPECT_EQ(generated_header(true, "a\n"), "Generated block (1\u00a0line)");
    EXPECT_EQ(generated_header(false, "a"), "Bloc généré (1\u00a0ligne)");

    model::Font f;
    f.glyphs.push_back(model::Glyph::make("a", 'a'));
    f.glyphs.push_back(model::Glyph::make("a.sc"));
    f.reindex();
    f.features = "feature ss01 { sub a by a.sc; } ss01;\n";
    f.auto_features = true;
    features::regenerate(f);
    const std::string generated = generated_part(f);
    EXPECT_FALSE(generated.empty());
    EXPECT_EQ(generated + features::user_features(f), f.features);
    // After the designer's language systems, the blocks are the part between them and the rest.
    f.features = "languagesystem DFLT dflt;\nfeature ss01 { sub a by a.sc; } ss01;\n";
    features::regenerate(f);
    const std::string middle = generated_part(f);
    EXPECT_TRUE(middle.starts_with(features::AUTO_BEGIN)) << f.features;
    EXPECT_EQ("languagesystem DFLT dflt;\n" + middle + "feature ss01 { sub a by a.sc; } ss01;\n", f.features);
    f.auto_features = false;
    features::regenerate(f);
    EXPECT_TRUE(generated_part(f).empty());
}

}  // namespace
}  // namespace quillery
