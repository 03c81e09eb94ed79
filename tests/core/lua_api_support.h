// The small font and the table runner the script-function tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/align/align.h"
#include "core/construct/construct.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"

namespace quillery::lua_test {

using namespace std::chrono_literals;

inline model::Contour polygon(std::initializer_list<std::pair<double, double>> points) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : points) c.nodes.push_back(model::Node{.x = x, .y = y, .kind = model::NodeKind::Line});
    return c;
}

// Two masters; "a" has no layer in m02; "Aacute" is built of aligned components; "o" is a
// ring whose counter runs the other way and carries a tangent seam; "l" is an 80-unit stem.
inline model::Font small_font() {
    model::Font font;
    font.info.family = "Essai";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 400, 900, {}});
    font.masters[0].location["wght"] = 400;
    model::Master bold;
    bold.id = "m02";
    bold.name = "Bold";
    bold.location["wght"] = 700;
    font.masters.push_back(bold);

    auto add = [&](std::string name, std::optional<std::uint32_t> cp) -> model::Glyph& {
        font.glyphs.push_back(model::Glyph::make(std::move(name), cp));
        return font.glyphs.back();
    };
    {
        auto& g = add("A", 0x41);
        for (auto [id, w] : {std::pair{"m01", 600.0}, std::pair{"m02", 640.0}}) {
            auto& l = g.layers[id];
            l.width = w;
            l.contours.push_back(polygon({{0, 0}, {w, 0}, {w / 2, 700}}));
            l.anchors.push_back(model::Anchor{"top", w / 2, 700});
        }
    }
    {
        auto& g = add("a", 0x61);
        auto& l = g.layers["m01"];
        l.width = 500;
        l.contours.push_back(polygon({{100, 0}, {400, 0}, {400, 500}, {100, 500}}));
        l.anchors.push_back(model::Anchor{"top", 250, 500});
    }
    {
        auto& g = add("acutecomb", 0x301);
        for (const char* id : {"m01", "m02"}) {
            auto& l = g.layers[id];
            l.contours.push_back(polygon({{-40, 720}, {40, 720}, {60, 800}}));
            l.anchors.push_back(model::Anchor{"_top", 0, 700});
        }
    }
    {
        auto& g = add("Aacute", 0xC1);
        for (const char* id : {"m01", "m02"}) {
            auto& l = g.layers[id];
            l.components.push_back(model::Component{"A", {}, true});
            l.components.push_back(model::Component{"acutecomb", {}, true});
        }
    }
    {
        auto& g = add("o", 0x6F);
        auto& l = g.layers["m01"];
        l.width = 500;
        l.contours = *construct::ring(construct::Oval{250, 250, 200, 250, 0.5523}, 80, 40);
        l.contours[0].nodes[2].seam = 3;
        model::Seam seam;
        seam.id = 3;
        seam.kind = seam::SeamKind::Tangent;
        seam.params = {seam::Continuity::Curvature, 0.45, 0.2, true};
        seam.target = 1;
        l.seams.push_back(seam);
    }
    {
        auto& g = add("l", 0x6C);
        for (const char* id : {"m01", "m02"}) {
            auto& l = g.layers[id];
            l.width = 280;
            l.contours.push_back(polygon({{100, 0}, {180, 0}, {180, 700}, {100, 700}}));
        }
    }
    font.reindex();
    align::resolve_all(font);
    return font;
}

// Prints values in one line: tables with their keys sorted, strings quoted.
inline const std::string prelude = R"(
local function dump(v)
  if type(v) == 'string' then return string.format('%q', v) end
  if type(v) ~= 'table' then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
function show(...)
  local t = table.pack(...)
  local parts = {}
  for i = 1, t.n do parts[i] = dump(t[i]) end
  print(table.concat(parts, ' '))
end
function try(f, ...)
  local ok, e = pcall(f, ...)
  if not ok then print('error: ' .. tostring(e)) end
end
)";

struct Row {
    std::string code;
    std::string en;       // the printed output, without its last line feed
    std::string fr = {};  // when it differs from the English one
    bool changed = false;
    bool prefix = false;  // the output begins with `en` (or `fr`); the rest is another module's wording
};

struct Ran {
    std::string output;
    bool changed = false;
    model::Font font;
};

inline Ran run(const model::Font& font, const std::string& code, std::string_view language = "en") {
    auto r = lua::run_hosted(font, prelude + code, language, 10s, lua::ScriptHost{});
    if (auto* s = std::get_if<lua::ScriptSuccess>(&r)) return {s->output, s->changed, std::move(s->font)};
    ADD_FAILURE() << code << "\n" << std::get<lua::ScriptFailure>(r).message;
    return {};
}

inline void check_rows(const model::Font& font, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        for (const char* language : {"en", "fr"}) {
            const Ran r = run(font, row.code, language);
            const std::string& want = std::string_view(language) == "fr" && !row.fr.empty() ? row.fr : row.en;
            // An empty expectation stands for a run that prints nothing.
            if (row.prefix)
                EXPECT_TRUE(r.output.starts_with(want)) << language << ": " << row.code << "\n" << r.output;
            else
                EXPECT_EQ(r.output, want.empty() ? want : want + "\n") << language << ": " << row.code;
            EXPECT_EQ(r.changed, row.changed) << language << ": " << row.code;
            // A run that made no change hands back the font it was given.
            if (!row.changed && !r.changed) {
                EXPECT_TRUE(r.font.glyphs == font.glyphs && r.font.info == font.info && r.font.masters == font.masters)
                    << language << ": " << row.code;
            }
        }
    }
}

}  // namespace quillery::lua_test
