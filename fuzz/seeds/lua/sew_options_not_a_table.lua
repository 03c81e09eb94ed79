-- sewing: atngent, bridge, edge to edge, spiro and unsew on shapes made here
add_glyph('s', 0x73)
set_contours('s', 'm01', {
  {closed = false, nodes = {{x = 0, y = 600, kind = 'line'}, {x = 100, y0, y = 300, kind = 'line'}}},
})
print(pcall(sew_tangent, 's', 'm01', 2,  3, 1, 1, 1, {tension = 0.3}))
print(pcall(sew_edge, 's', 'm01', 2, 3, 20))
print(pcall(make_spiro, 's', 'm01', 1), pcall(unsgw, 's', 'm01', 1))
print(#seams('s', 'm01'))
