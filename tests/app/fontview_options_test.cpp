// The Font view's options bar: the summary at its end, the selection count and the size
// chips, in both languages.
#include <gtest/gtest.h>

#include "app/ui/fontview/options.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery {
namespace {

namespace fv = ui::fontview;

model::Glyph glyph(const char* name, std::optional<int> contours, const char* master = "m01") {
    model::Glyph g = model::Glyph::make(name);
    if (contours) {
        model::Layer& layer = g.layers[master];
        layer.contours.resize(static_cast<std::size_t>(*contours));
    }
    return g;
}

TEST(FontViewOptions, SummaryCountsGlyphsEmptiesAndMastersInBothLanguages) {
    const std::vector<model::Master> one(1);
    std::vector<model::Master> two(2);
    two[1].id = "m02";
    const std::vector<model::Glyph> single = {glyph("a", 0)};
    // With a drawn glyph, an empty layer, a missing layer and a glyph drawn in another master.
    const std::vector<model::Glyph> four = {glyph("a", 2), glyph("b", 0), glyph("c", std::nullopt),
                                            glyph("d", 1, "m02")};
    model::Glyph with_component = glyph("e", 0);
    with_component.layers["m01"].components.resize(1);
    struct Case {
        bool english;
        double upm;
        const std::vector<model::Master>* masters;
        std::vector<model::Glyph> glyphs;
        const char* master;
        const char* want;
    };
    const Case cases[] = {
        {true, 1000, &one, single, "m01", "1\u00a0glyph · 1 empty · 1 master · UPM\u00a01000"},
        {false, 1000, &one, single, "m01", "1\u00a0glyphe · 1 vide · 1 master · UPM\u00a01000"},
        {true, 2048, &two, four, "m01", "4\u00a0glyphs · 3 empty · 2 masters · UPM\u00a02048"},
        {false, 2048, &two, four, "m01", "4\u00a0glyphes · 3 vides · 2 masters · UPM\u00a02048"},
        {true, 1000, &one, {with_component}, "m01", "1\u00a0glyph · 0 empty · 1 master · UPM\u00a01000"},
        {false, 1000, &one, {with_component}, "m01", "1\u00a0glyphe · 0 vide · 1 master · UPM\u00a01000"},
        // A master no glyph is drawn in: every glyph counts as empty.
        {true, 1000, &one, four, "nowhere", "4\u00a0glyphs · 4 empty · 1 master · UPM\u00a01000"},
        {false, 1000, &one, {}, "m01", "0\u00a0glyphe · 0 vide · 1 master · UPM\u00a01000"},
        {true, 1000, &one, {}, "m01", "0\u00a0glyphs · 0 empty · 1 master · UPM\u00a01000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fv::summary_text(c.english, c.upm, *c.masters, c.glyphs, c.master), c.want);
    }
}

TEST(FontViewOptions, SelectionCount) {
    const std::tuple<std::size_t, bool, const char*> cases[] = {
        {1, true, "1\u00a0selected"},  {3, true, "3\u00a0selected"},
        {1, false, "1\u00a0sélectionné"}, {3, false, "3\u00a0sélectionnés"},
    };
    for (const auto& [n, english, want] : cases)
        EXPECT_EQ(fv::selected_text(english, n), want);
}

TEST(FontViewOptions, SizeChipShowsSelectedWithinLessThanOnePoint) {
    const std::tuple<float, float, bool> cases[] = {
        {92.f, 92.f, true}, {92.5f, 92.f, true}, {91.2f, 92.f, true}, {93.f, 92.f, false},
        {93.5f, 92.f, false}, {91.f, 92.f, false}, {84.f, 64.f, false}, {128.f, 128.f, true},
    };
    for (const auto& [cell, value, selected] : cases)
        EXPECT_EQ(fv::size_chip_selected(cell, value), selected) << cell << " vs " << value;
}

}  // namespace
}  // namespace quillery
