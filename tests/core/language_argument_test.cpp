// The constructions, the boolean operations, the seams, the skeleton modes, the instances, the
// WOFF reader, the collision scan and the derived masters word their texts in the language
// they are given; the font reader, the
// project's save, the UFO export, the hinting, the colour tables and the checked instance
// word theirs in both languages, for the place that shows them to choose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/collide/collide.h"
#include "core/color/color.h"
#include "core/construct/construct.h"
#include "core/derive/derive.h"
#include "core/geom/geom.h"
#include "core/hint/hint.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/progress/progress.h"
#include "core/project/project.h"
#include "core/seam/seam.h"
#include "core/sfnt/sfnt.h"
#include "core/skeletonize/skeletonize.h"
#include "core/ufo/ufo.h"
#include "core/woff/woff.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// Counter-clockwise for a positive side. A side of NaN leaves the first corner finite and makes
// the three others non-finite, which the geom case below relies on.
geom::BezPath outline_square(double x, double y, double side) {
    geom::BezPath p;
    p.move_to({x, y});
    p.line_to({x + side, y});
    p.line_to({x + side, y + side});
    p.line_to({x, y + side});
    p.close_path();
    return p;
}

// Two rectangles that the scan pairs, in the font's one master.
model::Font scan_rectangles() {
    model::Font f;
    // Drops whatever glyphs a default font starts with, so that A and B are the whole font.
    f.glyphs.clear();
    for (const char* name : {"A", "B"}) {
        model::Layer layer;
        layer.width = 500;
        // The outline sticks out of its width of 500 by 40 on each side. Set side by side without
        // kerning, the second glyph starts at 500 - 40 = 460 while the first ends at 540, an
        // overlap of 80.
        layer.contours.push_back(
            test::contour({test::on(-40, 0), test::on(540, 0), test::on(540, 700), test::on(-40, 700)}));
        test::add(f, name).layers[f.masters[0].id] = layer;
    }
    f.reindex();
    return f;
}

// A master at wght 700 named "Bold" beside one at the default.
model::Font bold_beside_regular() {
    model::Font f;
    // The axis runs from 100 to 900 with its default at 400, so the first master sits at the
    // default and Bold does not.
    f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
    f.masters[0].location = {{"wght", 400}};
    // The new master goes second, so masters[1] below is Bold. The first one keeps its default id,
    // which the derive cases pass as "m01".
    f.add_master("Bold", "m02");
    f.masters[1].location = {{"wght", 700}};
    return f;
}

// Each case provokes a refusal, or asks for a label, and returns its words in the language given.
// Words such as "made" stand for an unexpected success: they match neither text, so the comparison
// fails and shows what happened.
TEST(LanguageArgument, WordsFollowTheLanguageAsked) {
    struct Case {
        const char* module;
        std::function<std::string(bool english)> words;
        const char* en;
        const char* fr;
    };
    const std::vector<Case> cases{
        {"construct",
         [](bool english) {
             // The first piece is horizontal and the second rises by 10 over 100, so their
             // directions differ where they meet at (100, 0). The message numbers the pieces from
             // 1.
             const auto r = construct::stroke({construct::LinePiece{0, 0, 100, 0}, construct::LinePiece{100, 0, 200, 10}},
                                              10, 10, 0.55, {}, {});
             return r ? std::string("made") : r.error().text(english);
         },
         "skeleton: pieces 1 and 2 are not tangent", "squelette : les morceaux 1 et 2 ne sont pas tangents"},
        {"geom",
         [](bool english) {
             const auto r = geom::boolean_op(outline_square(0, 0, std::nan("")), outline_square(5, 5, 10), geom::FillRule::NonZero,
                                             geom::BoolOp::Union);
             return r ? std::string("made") : r.error().text(english);
         },
         "non-finite coordinate", "coordonnée non finie"},
        {"seam", [](bool english) { return seam::SewError{seam::SewError::SameEnd}.message(english); },
         "Bridge: the two ends must differ.", "Pont : les deux bouts doivent être différents."},
        {"skeletonize", [](bool english) { return skeletonize::mode_label(skeletonize::Mode::Faithful, english); },
         "Faithful", "Fidèle"},
        {"skeletonize hint", [](bool english) { return skeletonize::mode_hint(skeletonize::Mode::Exact, english); },
         "As close as possible to the original drawing, at the cost of many nodes.",
         "Le dessin d’origine au plus près, au prix de nombreux nœuds."},
        {"interp",
         [](bool english) {
             model::Font f;
             f.axes.push_back({"wght", "Weight", 100, 400, 900, {}});
             // The sole master is at 700 while the axis defaults to 400, so no master is left to
             // start the instance from.
             f.masters[0].location = {{"wght", 700}};
             // This call takes the language itself and its error is a plain string, unlike the
             // errors that keep both texts until text(english) is called.
             const auto r = interp::instance(f, {}, "X", english);
             return r ? std::string("made") : r.error();
         },
         "no master sits at the default location of the axes", "aucun master n’est à l’emplacement par défaut des axes"},
        {"woff",
         [](bool english) {
             // A WOFF header takes 44 bytes, so 43 are one too few, and zeros do not carry the
             // signature either.
             const auto r = woff::unwoff1(std::vector<std::uint8_t>(43, 0));
             return r ? std::string("read") : woff::text(r.error(), english);
         },
         "not a WOFF file", "pas un fichier WOFF"},
        {"collide",
         [](bool english) {
             const model::Font f = scan_rectangles();
             // The report callback throws. The scan has to turn the exception into an error and
             // not let it escape, and the exception's own words, "disk full", stay untranslated in
             // both texts.
             const auto r = collide::scan_with(
                 f, f.masters[0].id, progress::none(),
                 [](collide::BatchReport) { throw std::runtime_error("disk full"); }, 0.0, {.count = 2, .start = {}});
             return r ? std::string("scanned") : r.error().text(english);
         },
         "a worker of the scan failed: disk full", "un fil de calcul du balayage a échoué : disk full"},
        {"derive",
         [](bool english) {
             model::Font f = bold_beside_regular();
             // The new name "Bold 2" is free; it is the place, wght 700, that is taken. The master
             // named in the message is the one already there.
             const auto r = automate::weight_master_p(f, "m01", "Bold 2", 700, {}, true, progress::none());
             return r ? std::string("made") : r.error().text(english);
         },
         "a master already exists at wght 700: \"Bold\"", "un master existe déjà à wght 700 : « Bold »"},
        {"derive axis",
         [](bool english) {
             // This font has no inked layer, since nothing in it was skeletonised, so there is no
             // brush to build the axis from.
             model::Font f = bold_beside_regular();
             const auto r = automate::weight_axis_from_brush(f, "m01", true, true, 0.6, 1.6, true);
             return r ? std::string("made") : r.error().text(english);
         },
         "no inked layer in this master: skeletonise the drawing first (Path › Skeletonise the drawing)",
         "aucun calque encré dans ce master : squelettisez d'abord le dessin (Tracé › Squelettiser le dessin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // The case runs again for each language and rebuilds its input, so the second text does
        // not depend on the first call.
        for (const bool english : {true, false}) {
            EXPECT_EQ(c.words(english), english ? c.en : c.fr) << (english ? "English" : "French");
        }
    }
}

// These errors carry both languages at once, so one comparison checks the pair. An unexpected
// success gives an empty Text, which equals none of the written texts.
TEST(LanguageArgument, RefusalsComeInBothLanguages) {
    test::TempDir dir;
    // A plain file takes the name that the ufo case will want for its folder: family "Sans" and
    // the master's style. The export must refuse and leave it there.
    test::write_file(dir / "Sans-Regular.ufo", "not a folder");
    model::Font same_place = bold_beside_regular();
    // Both masters now sit at wght 400, which makes the instance of the last case ambiguous. This
    // is done before the names are read and the cases are built.
    same_place.masters[1].location = {{"wght", 400}};
    const std::pair<std::string, std::string> both_masters{same_place.masters[0].name, same_place.masters[1].name};
    struct Case {
        const char* module;
        std::function<lang::Text()> refusal;
        lang::Text expected;
    };
    // Some lambdas capture dir and same_place by reference, so both have to live until the loop at
    // the end has run.
    const std::vector<Case> cases{
        {"sfnt",
         [] {
             // Three bytes cannot hold the four-byte tag that opens an sfnt file, so reading fails
             // at byte 0.
             const auto r = sfnt::Compiled::create(sfnt::Bytes{0, 1, 0});
             return r ? lang::Text{} : r.error();
         },
         {"An offset was out of bounds (sfnt header, byte 0)", "Un décalage sort des limites (en-tête sfnt, octet 0)"}},
        {"project",
         [] {
             const auto r = project::save(model::Font{}, "");
             return r ? lang::Text{} : r.error();
         },
         {"the path names no file", "le chemin ne nomme aucun fichier"}},
        {"ufo",
         [&] {
             model::Font f;
             f.info.family = "Sans";
             const auto r = ufo::export_sources(f, dir.path().string(), false);
             return r ? lang::Text{} : r.error();
         },
         {(dir / "Sans-Regular.ufo").string() + " : already exists and is not a UFO folder; nothing was deleted",
          (dir / "Sans-Regular.ufo").string() + " : existe déjà et n’est pas un dossier UFO ; rien n’a été supprimé"}},
        {"hint",
         [&] {
             // The one candidate path does not exist, so no program can be run and the font bytes
             // do not matter. The same words are expected in both languages.
             const auto r = hint::ttfautohint_from({(dir / "nowhere").string()}, std::vector<std::uint8_t>(10), {});
             return r ? lang::Text{} : r.error();
         },
         {"ttfautohint introuvable", "ttfautohint introuvable"}},
        {"color",
         [] {
             // 300 palettes of 300 colours make 90,000 entries, above the limit of 65,535. The
             // thousands separator in the message also follows the language.
             const auto r = color::cpal_v0(std::vector<std::vector<model::Rgba>>(300, std::vector<model::Rgba>(300)));
             return r ? lang::Text{} : r.error();
         },
         {"CPAL table too large: 300 palettes of 300 colours (65,535 colours at most)",
          "table CPAL trop grande : 300 palettes de 300 couleurs (65 535 couleurs au plus)"}},
        {"interp",
         [&] {
             // The expected texts come from same_location_message itself, so this row checks that
             // the refusal names these two masters in this order, and not the wording.
             const auto r = interp::checked_instance(same_place, {}, "X");
             return r ? lang::Text{} : r.error();
         },
         {interp::same_location_message(both_masters, true), interp::same_location_message(both_masters, false)}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.refusal(), c.expected) << c.module;
}

}  // namespace
}  // namespace quillery
