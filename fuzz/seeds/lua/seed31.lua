-- curve tools, shapes and ink
add_glyph('o', 0x6F)
set_contours('o', 'm01', shape_ring{cx = 250, cy = 250, rx = 200, ry = 250, flank = 60, head = 40})
print(#curvature_jumps('o', 'm01'), slide_node('o', 'm01', 1, 4, 20), harmonize('o', 'm01', 'handles', 0.5))
print(balance_handles('o', 'm01'), curve_to_line('o', 'm01'))
print(#shape_ring_arc{cx = 0, cy = 0, rx = 100, flank = 20, a0 = 0, a1 = 270})
print(#shape_band{ax = 0, ay = 0, bx = 100, by = 100, width = 20, cut_a = 0})
print(pcall(shape_stroke, {width = 20, path = {{cx = 0, cy = 0, rx = 50, a0 = 0, a1 = 3000}}}))
local t = tangent_ovals{cx1 = 0, cy1 = 0, rx1 = 50, cx2 = 200, cy2 = 0, rx2 = 80, s2 = -1}
print(t and t.a1, t and t.p2.x)
set_ink('o', 'm01', {nib = 'broad', angle = 30})
print(#ink_cut('o', 'm01', {x = 250}), ink_thickness('o', 'm01', 60, 250), #ink_corners('o', 'm01', 10))
print(ink_stroke_end('o', 'm01', 0, 0), pcall(import_svg, 'o', 'm01', 'none.svg'))
