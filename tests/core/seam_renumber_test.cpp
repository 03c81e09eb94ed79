// Seam targets kept in step with the contour list after contours are removed, replaced or
// inserted.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/model/seam_targets.h"

namespace quillery {
namespace {

using model::Contour;
using model::Layer;
using model::Node;
using seam::Seam;

constexpr std::uint64_t NONE = std::numeric_limits<std::uint64_t>::max();

// n one-node contours; contour i's node carries the mark marks[i] (0: none).
Layer seam_renumber_layer_with(std::size_t n, const std::vector<std::uint32_t>& marks = {}) {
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

Seam tangent(std::uint32_t id, std::optional<std::uint64_t> target) {
    Seam s;
    s.id = id;
    s.kind = seam::SeamKind::Tangent;
    s.target = target;
    return s;
}

struct RenumberCase {
    const char* what;
    std::size_t before;
    std::vector<std::optional<std::size_t>> moved;
    std::size_t after;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> seams;  // (id, target), NONE: no target
    std::vector<std::pair<std::uint32_t, std::uint64_t>> want;
};

TEST(SeamRenumber, TargetsFollowTheirContours) {
    const std::optional<std::size_t> gone;
    const std::vector<RenumberCase> cases{
        {"B (2) joined into A (0); the rest move down", 4, {0, 1, 0, 2}, 3,
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, {{1, 0}, {2, 1}, {3, 0}, {4, 2}}},
        {"B (0) before A (2): the joined contour lands at 1", 3, {1, 0, 1}, 2,
         {{1, 0}, {2, 1}, {3, 2}}, {{1, 1}, {2, 0}, {3, 1}}},
        {"union of 1 and 3 appended after the others", 5, {0, 3, 1, 3, 2}, 4,
         {{1, 1}, {2, 3}, {3, 4}, {4, 0}}, {{1, 3}, {2, 3}, {3, 2}, {4, 0}}},
        {"a merged stroke inserted at 2 in place of 2 and 5", 7, {0, 1, 2, 3, 4, 2, 5}, 6,
         {{1, 5}, {2, 6}, {3, 3}}, {{1, 2}, {2, 5}, {3, 3}}},
        {"a removed target with nothing in its place drops the seam", 3, {0, gone, 1}, 2,
         {{1, 1}, {2, 2}}, {{2, 1}}},
        {"seams without a target stay as they are", 2, {gone, 0}, 1,
         {{1, NONE}, {2, 1}}, {{1, NONE}, {2, 0}}},
        {"a target past the old end stays past the new end", 3, {0, gone, 1}, 2,
         {{1, 3}, {2, 9}}, {{1, 2}, {2, 8}}},
        {"inserting contours pushes a bad target further out", 2, {0, 3}, 4,
         {{1, 2}, {2, 1}}, {{1, 4}, {2, 3}}},
        {"a bad target at the top of the range does not wrap", 1, {0}, 3,
         {{1, NONE - 1}}, {{1, NONE}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l = seam_renumber_layer_with(c.after);
        for (auto [id, t] : c.seams) l.seams.push_back(tangent(id, t == NONE ? std::nullopt : std::optional(t)));
        seam::renumber_targets(l, std::span<const std::optional<std::size_t>>(c.moved));
        std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
        for (const Seam& s : l.seams) got.emplace_back(s.id, s.target.value_or(NONE));
        EXPECT_EQ(got, c.want);
    }
}

TEST(SeamRenumber, DroppedSeamLeavesNoMarkUnlessAnotherRecordBearsItsId) {
    const std::vector<std::optional<std::size_t>> moved{0, 1, std::nullopt};
    // Seam 5 rests the node of contour 0 on contour 2, which goes away; seam 6 stays.
    Layer l = seam_renumber_layer_with(2, {5, 6});
    l.seams = {tangent(5, 2), tangent(6, 0)};
    seam::renumber_targets(l, moved);
    ASSERT_EQ(l.seams.size(), 1u);
    EXPECT_EQ(l.seams[0].id, 6u);
    EXPECT_FALSE(l.contours[0].nodes[0].seam);
    EXPECT_EQ(l.contours[1].nodes[0].seam, 6u);

    // A file may hold two records with one id: the mark stays for the one that survives.
    Layer dup = seam_renumber_layer_with(2, {5, 0});
    dup.seams = {tangent(5, 2), tangent(5, 1)};
    seam::renumber_targets(dup, moved);
    ASSERT_EQ(dup.seams.size(), 1u);
    EXPECT_EQ(dup.seams[0].target, 1u);
    EXPECT_EQ(dup.contours[0].nodes[0].seam, 5u);
}

}  // namespace
}  // namespace quillery
