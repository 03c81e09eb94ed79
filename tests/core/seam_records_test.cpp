// Fresh seam ids and the texts of refused sewing.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"

namespace quillery {
namespace {

using model::Contour;
using model::Layer;
using model::Node;
using seam::Seam;

// n one-node contours; contour i's node carries the mark marks[i] (0: none).
Layer layer_with(std::size_t n, const std::vector<std::uint32_t>& marks = {}) {
    Layer l;
    for (std::size_t i = 0; i < n; ++i) {
        Contour c;
        Node node;
        node.x = static_cast<double>(i);
        if (i < marks.size() && marks[i] != 0) node.seam = marks[i];
        c.nodes.push_back(node);
        l.contours.push_back(c);
    }
    return l;
}

TEST(SeamErrors, EachRefusalSpeaksBothLanguages) {
    struct Text {
        seam::SewError::Code code;
        const char* en;
        const char* fr;
    };
    const std::vector<Text> texts{
        {seam::SewError::NotOpenEnds, "Bridge: choose two ends of open paths (for two closed contours, use Edge to edge).",
         "Pont : choisissez deux bouts de tracés ouverts (pour deux contours fermés, ce sera Bord à bord)."},
        {seam::SewError::SameEnd, "Bridge: the two ends must differ.", "Pont : les deux bouts doivent être différents."},
        {seam::SewError::NotOnCurve, "Tangent: choose an on-curve node.", "Tangence : choisissez un nœud sur la courbe."},
        {seam::SewError::SameContour, "Tangent: the target must be another contour.",
         "Tangence : la cible doit être un autre contour."},
        {seam::SewError::NotClosed, "Edge to edge: choose two closed contours.",
         "Bord à bord : choisissez deux contours fermés."},
        {seam::SewError::NoContact, "Edge to edge: the two contours do not touch.",
         "Bord à bord : les deux contours ne se touchent pas."},
        {seam::SewError::Unsolved, "The seam could not be solved; nothing was sewn.",
         "La couture n’a pas pu être résolue : rien n’a été cousu."},
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Text& t = texts[i];
        EXPECT_EQ(static_cast<std::size_t>(t.code), i) << "the codes are numbered in this order";
        const seam::SewError e{t.code};
        EXPECT_EQ(e.message(true), t.en);
        EXPECT_EQ(e.message(false), t.fr);
    }
}

TEST(SeamIds, NextIdLooksAtRecordsAndMarksOfEveryLayer) {
    auto with_seam = [](std::uint32_t id) {
        Layer l = layer_with(1);
        Seam s;
        s.id = id;
        l.seams.push_back(s);
        return l;
    };
    const Layer empty = layer_with(2);
    const Layer orphan_mark = layer_with(2, {0, 7});  // its seam was dropped, the mark stayed
    const Layer five = with_seam(5), nine = with_seam(9);
    const Layer last = with_seam(std::numeric_limits<std::uint32_t>::max());
    const Layer last_mark = layer_with(1, {std::numeric_limits<std::uint32_t>::max()});
    struct Case {
        const char* what;
        std::vector<const Layer*> layers;
        std::optional<std::uint32_t> want;  // none: refused
    };
    const std::vector<Case> cases{
        {"no layers", {}, 1},
        {"no seams, no marks", {&empty}, 1},
        {"a mark left behind", {&empty, &orphan_mark}, 8},
        {"5 in one master, 9 in another", {&five, &nine}, 10},
        {"9 in one master, 5 in another", {&nine, &five}, 10},
        {"the last id in a record", {&five, &last}, std::nullopt},
        {"the last id on a node", {&last_mark}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = seam::next_id(std::span<const Layer* const>(c.layers));
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *c.want);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().code, seam::SewError::Unsolved);
        }
    }
    model::Glyph g = model::Glyph::make("a");
    g.layers.emplace("m01", five);
    g.layers.emplace("m02", orphan_mark);
    EXPECT_EQ(seam::next_id(g), 8u);
}

}  // namespace
}  // namespace quillery
