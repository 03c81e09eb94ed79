// Scripts a designer would write, shared by the tests that run them from the command line
// and those that run them from the window and as a plug-in. Paths the scripts read or write
// are written into their text.
#pragma once

#include <filesystem>
#include <string>

namespace quillery::designer {

// Every glyph but .notdef renamed with a ".alt1" suffix.
inline std::string rename_with_suffix() {
    return R"(
for _, name in ipairs(font.glyphs) do
  if name ~= '.notdef' then
    assert(rename_glyph(name, name .. '.alt1'), name)
  end
end)";
}

// Sidebearings set from a table: outlines shifted, widths set, in every master.
inline std::string sidebearings_from_a_table() {
    return R"(
local sidebearings = {H = {62, 62}, O = {41, 43}, n = {55, 48}, o = {39, 39}, l = {60, 60}}
for name, sb in pairs(sidebearings) do
  for _, m in ipairs(font.masters) do
    local l = layer(name, m.id)
    if l and #l.contours > 0 then
      local left, right = math.huge, -math.huge
      for _, c in ipairs(l.contours) do
        for _, n in ipairs(c.nodes) do left = math.min(left, n.x) right = math.max(right, n.x) end
      end
      local shift = sb[1] - left
      for _, c in ipairs(l.contours) do
        for _, n in ipairs(c.nodes) do n.x = n.x + shift end
      end
      set_contours(name, m.id, l.contours)
      set_width(name, m.id, right + shift + sb[2])
    end
  end
end)";
}

// "top" anchors on a few lowercase letters, then accented glyphs built on them.
inline std::string accents_on_anchors() {
    return R"(
local bases = {'a', 'e', 'o', 'u', 'n'}
local made = {}
for _, base in ipairs(bases) do
  for _, m in ipairs(font.masters) do
    local l = layer(base, m.id)
    set_anchor(base, m.id, 'top', math.floor(l.width / 2 + 0.5), m.x_height + 10)
  end
  local name = base .. 'acute.alt'
  assert(add_glyph(name))
  for _, m in ipairs(font.masters) do
    set_components(name, m.id, {{base = base}, {base = 'acutecomb'}})
  end
  made[#made + 1] = name
end
print(align_components(made, true)))";
}

// A ring drawn by the shape functions and an SVG icon imported, each into a new glyph.
inline std::string ring_and_icon(const std::filesystem::path& icon) {
    return R"(
assert(add_glyph('roundel'))
assert(add_glyph('house'))
for _, m in ipairs(font.masters) do
  local weight = 40 + (m.location.wght or 400) / 10
  set_contours('roundel', m.id, shape_ring{cx = 320, cy = 350, rx = 280, ry = 360, flank = weight, head = weight * 0.8})
  set_width('roundel', m.id, 640)
  import_svg('house', m.id, ')" +
           icon.string() + R"(')
  set_width('house', m.id, m.cap_height + 100)
end)";
}

// Small capitals: "x.sc" for each lowercase letter, its capital as a scaled component to
// the x-height, an smcp feature that substitutes them, and the compiled font exported.
inline std::string small_caps(const std::filesystem::path& exported) {
    return R"(
local subs = {}
for c = string.byte('a'), string.byte('z') do
  local lower = string.char(c)
  local upper, name = lower:upper(), lower .. '.sc'
  if glyph(upper) and glyph(lower) and not glyph(name) then
    assert(add_glyph(name))
    for _, m in ipairs(font.masters) do
      local s = (m.x_height + 20) / m.cap_height
      set_components(name, m.id, {{base = upper, aligned = false, xform = {s, 0, 0, s, 0, 0}}})
      set_width(name, m.id, math.floor(layer(upper, m.id).width * s + 0.5))
    end
    subs[#subs + 1] = '  sub ' .. lower .. ' by ' .. name .. ';'
  end
end
set_features(features() .. '\nfeature smcp {\n' .. table.concat(subs, '\n') .. '\n} smcp;\n')
print(#subs, export_ttf(')" +
           exported.string() + R"(') > 0))";
}

// The kerning pairs of a CSV file (left,right,value after a header line) set in every
// master, the kerning compressed without tolerance, and the project saved.
inline std::string kerning_from_csv(const std::filesystem::path& csv, const std::filesystem::path& saved) {
    return R"(
local rows = 0
local f = assert(io.open(')" +
           csv.string() + R"('))
local header = true
for line in f:lines() do
  if header then
    header = false
  else
    local left, right, value = line:match('^%s*([^,%s]+)%s*,%s*([^,%s]+)%s*,%s*(-?%d+)')
    if left then
      for _, m in ipairs(font.masters) do kern(m.id, left, right, tonumber(value)) end
      rows = rows + 1
    end
  end
end
f:close()
for _, m in ipairs(font.masters) do compress_kerning(m.id, 0) end
save(')" + saved.string() +
           R"(')
print(rows))";
}

// A single master made into a family: a weight axis, a bold master 10 % wider, a named
// instance between them, exported as a variable font.
inline std::string widened_bold_master(const std::filesystem::path& exported) {
    return R"(
add_axis{tag = 'wght', name = 'Weight', min = 200, default = 200, max = 700}
local bold = add_master{name = 'Wide', position = {wght = 700}}
for _, name in ipairs(font.glyphs) do
  local l = layer(name, bold)
  if l then
    if #l.contours > 0 then
      for _, c in ipairs(l.contours) do
        for _, n in ipairs(c.nodes) do n.x = n.x * 1.1 end
      end
      set_contours(name, bold, l.contours)
    end
    set_width(name, bold, math.floor(l.width * 1.1 + 0.5))
  end
end
add_instance{name = 'Medium', position = {wght = 500}}
print(bold, export_ttf(')" +
           exported.string() + R"(') > 0))";
}

}  // namespace quillery::designer
