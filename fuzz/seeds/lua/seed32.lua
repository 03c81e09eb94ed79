-- family: axes, masters, instances, metrics, kerning
add_axis{tag = 'wght', min = 100, default = 400, max = 900}
print(add_axis{tag = 'wdth', min = 75, default = 100, max = 125})
local m = add_master{name = 'Bold', position = {wght = 900}}
set_master(m, {ascender = 820, italic_angle = -8, position = {wdth = 80}})
print(add_instance{name = 'Mid', position = {wght = 600}}, #instances(), remove_instance('Mid'))
add_glyph('n', 0x6E) set_contours('n', 'm01', shape_band{ax = 100, ay = 0, bx = 100, by = 500, width = 80})
kern('m01', 'n', 'n', -20) set_group('public.kern1.n', {'n'})
print(compress_kerning('m01', 0).after, #propose_kern_groups('m01', 0.2, true).kern1)
print(space_classes('m01', {values = {['lower stem'] = 50}}).spaced, kerning('m01').n)
local v = vertical_metrics(1.2) set_vertical_metrics(v.recommended.ascender, v.recommended.descender, 0)
print(zones('m01').baseline, #zone_check('m01', 3), rule_check('m01').lower, rule_stems('m01', {tol = 5}).done)
print(remove_master(m), current_master(), #masters(), #axes())
