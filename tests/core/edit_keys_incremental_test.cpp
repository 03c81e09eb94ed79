// Metric keys weighed only where they can follow an edit, on a real family: after each of a
// series of edits, the font is exactly as applying the keys over the whole font leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/align/align.h"
#include "core/edit/edit.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/key_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::most_named;

using model::Font;

// Applies the keys one master at a time and adds up the results. A null list weighs all glyphs.
// The sum is settled only if every master settled, and changed can name a glyph once per master,
// so it may hold duplicates.
edit::KeysOutcome apply_all(Font& font, const std::vector<std::size_t>* glyphs) {
    edit::KeysOutcome sum;
    for (const std::string& id : model::master_ids(font.masters)) {
        edit::KeysOutcome one = edit::apply_metric_keys_in(font, id, glyphs, true);
        sum.count += one.count;
        sum.settled = sum.settled && one.settled;
        sum.changed.insert(sum.changed.end(), one.changed.begin(), one.changed.end());
    }
    return sum;
}

// A glyph with no key, no component and drawn contours, that no glyph takes as a component.
std::string plain_glyph(const Font& font, const std::string& m, std::size_t skip) {
    // Contours, components and keys are looked at in master m alone, but use as a component is
    // looked for in all layers of all glyphs. An edit to the glyph found thus reaches others
    // through keys only.
    for (const auto& g : font.glyphs) {
        auto it = g.layers.find(m);
        if (it == g.layers.end() || it->second.contours.empty() || !it->second.components.empty()) continue;
        if (it->second.lsb_key || it->second.rsb_key || it->second.width_key) continue;
        const bool used = std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const model::Glyph& u) {
            return std::any_of(u.layers.begin(), u.layers.end(), [&](const auto& e) {
                return std::any_of(e.second.components.begin(), e.second.components.end(),
                                   [&](const model::Component& c) { return c.base == g.name; });
            });
        });
        if (used) continue;
        // skip passes over that many matches: 0 gives the first plain glyph, 1 the second. If
        // there are too few, the result is an empty name.
        if (skip-- == 0) return g.name;
    }
    return {};
}

// Keys as a designer sets them: a few capitals take their left side from "H", a few
// lowercase letters from "n", and the composites from the one of the two matching their base.
void key_like_a_designer(Font& font) {
    for (const std::string& m : model::master_ids(font.masters)) {
        auto key = [&](const char* name, const char* text, bool right = false) {
            model::Glyph* g = font.glyph(name);
            // A name the font lacks, or a glyph without a layer in this master, is passed over.
            if (!g || !g->layers.contains(m)) return;
            (right ? g->layers.at(m).rsb_key : g->layers.at(m).lsb_key) = text;
        };
        for (const char* name : {"B", "D", "E", "F", "I", "K", "L", "P", "R"}) key(name, "=H");
        for (const char* name : {"m", "h", "r"}) key(name, "=n");
        key("m", "=n", true);
        for (auto& g : font.glyphs) {
            auto it = g.layers.find(m);
            if (it == g.layers.end() || it->second.components.empty()) continue;
            const std::string& base = it->second.components.front().base;
            // The first component alone decides. A base named "A" gives "=H"; one that starts with
            // a lowercase letter, a digit or nothing gives "=n".
            it->second.lsb_key = !base.empty() && base.front() >= 'A' && base.front() <= 'Z' ? "=H" : "=n";
        }
    }
}

TEST(MetricKeysIncremental, MatchesTheWholeFontOnSignika) {
    auto imported = glyphs::import((test::corpus_dir() / "signika/Signika.glyphs").string());
    ASSERT_TRUE(imported);
    Font whole = std::move(*imported);
    whole.reindex();
    key_like_a_designer(whole);
    // The first pass settles the keys and the second must find nothing left to do. Otherwise the
    // pass over the whole font would later make leftover changes that the pass over the closure
    // misses, and the two fonts would differ for reasons other than the edit.
    ASSERT_TRUE(apply_all(whole, nullptr).settled);
    ASSERT_EQ(apply_all(whole, nullptr).count, 0u) << "the keys start settled";
    // Copied after settling, so both fonts start equal. The two user tables are built once on this
    // copy and from then on only updated for the edited glyph.
    Font some = whole;
    const std::string m = whole.masters.front().id;
    align::Users users;
    edit::KeyUsers keys;
    users.rebuild(some);
    keys.rebuild(some);
    ASSERT_TRUE(keys.any());

    const std::string named = most_named(whole, m);
    ASSERT_FALSE(named.empty());
    // A composite keyed on its left side only: its outline follows its components' bases,
    // and its width follows its left key.
    std::string composite, base;
    for (const auto& g : whole.glyphs) {
        auto it = g.layers.find(m);
        if (it == g.layers.end() || it->second.components.empty() || !it->second.lsb_key || it->second.rsb_key ||
            it->second.width_key)
            continue;
        const model::Glyph* b = whole.glyph(it->second.components.front().base);
        // The base needs contours of its own in this master, since the edits below work by moving
        // its outline.
        if (!b || !b->layers.contains(m) || b->layers.at(m).contours.empty()) continue;
        composite = g.name;
        base = b->name;
        break;
    }
    ASSERT_FALSE(composite.empty()) << "Signika has a keyed composite";
    const std::string chained = plain_glyph(whole, m, 0), end = plain_glyph(whole, m, 1);
    ASSERT_FALSE(chained.empty());
    ASSERT_FALSE(end.empty());

    auto layer = [&](Font& f, const std::string& g) -> model::Layer& { return f.glyph(g)->layers.at(m); };
    // Builds an edit that shifts the nodes right of x = 100 and leaves the rest, so the drawing
    // changes width. With -8 a node at 300 goes to 292 and one at 100 stays. It refers to the
    // local helper, so it can't outlive the test.
    auto widen = [&](const std::string& g, double by) {
        return [=, &layer](Font& f) {
            for (auto& c : layer(f, g).contours)
                for (auto& n : c.nodes)
                    if (n.x > 100) n.x += by;
        };
    };
    struct Edit {
        const char* what;
        std::string glyph;
        std::function<void(Font&)> apply;
        bool others_follow;  // some other glyph's keys must move
    };
    // The edits build on one another and their order matters: a link from chained to composite is
    // made, used by moving the base, cut, and the base moved again. The last entry changes
    // chained, which the left key of end names by then.
    const std::vector<Edit> edits = {
        {"the glyph the most keys name moves left", named,
         [&](Font& f) { layer(f, named).transform(model::Affine::translate(-23, 0)); }, true},
        {"a base under a keyed composite grows", base,
         [&](Font& f) { layer(f, base).transform(model::Affine::translate(-17, 0)); }, true},
        {"a key naming a glyph that names another: a chain", chained,
         [&](Font& f) { layer(f, chained).lsb_key = "=|" + composite; }, false},
        {"the chain's far end moves", base, [&](Font& f) { layer(f, base).transform(model::Affine::translate(9, 0)); }, true},
        {"the chain is cut", chained, [&](Font& f) { layer(f, chained).lsb_key.reset(); }, false},
        {"the far end moves again: the cut link stays", base,
         [&](Font& f) { layer(f, base).transform(model::Affine::translate(-4, 0)); }, true},
        {"a width key and an other-side key on one glyph", end,
         [&](Font& f) {
             layer(f, end).width_key = "=" + named + "+12";
             layer(f, end).lsb_key = "=|" + chained;
         },
         false},
        {"the glyphs they name change", named,
         [&](Font& f) {
             layer(f, named).width += 31;
             widen(named, -8)(f);
         },
         true},
        {"an automatic key, then its own drawing", chained,
         [&](Font& f) {
             layer(f, chained).rsb_key = "=auto";
             widen(chained, 14)(f);
         },
         true},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.apply(whole);
        e.apply(some);
        const std::size_t gi = *some.glyph_index(e.glyph);
        // Both tables must still match the font when told which glyph was edited, even where the
        // edit has just set or removed a key. update then takes in the new state, and it has to
        // run before the closure is computed from the tables.
        ASSERT_TRUE(keys.matches(some, {gi}));
        ASSERT_TRUE(users.matches(some, {gi}));
        keys.update(some, gi);
        users.update(some, gi);
        const auto closure = edit::key_closure(users, keys, {gi});
        // The glyph the most keys name reaches a third of the family; the others a few glyphs.
        EXPECT_LT(closure.size(), some.glyphs.size() / (e.glyph == named ? 2 : 10)) << "only what can follow is weighed";
        const edit::KeysOutcome full = apply_all(whole, nullptr);
        const edit::KeysOutcome part = apply_all(some, &closure);
        EXPECT_TRUE(full.settled);
        EXPECT_TRUE(part.settled);
        EXPECT_EQ(part.count, full.count);
        if (e.others_follow) {
            // Guards against an edit that moves nothing else, after which the partial pass would
            // have nothing to miss.
            EXPECT_TRUE(std::any_of(full.changed.begin(), full.changed.end(), [&](std::size_t g) { return g != gi; }))
                << "the edit moves other glyphs' metrics";
        }
        // Compares all that the project format writes, so a difference in an outline or a key
        // fails as well as one in the metrics.
        EXPECT_EQ(project::to_json(some), project::to_json(whole));
    }
}

}  // namespace
}  // namespace quillery
