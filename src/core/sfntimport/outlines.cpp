// Glyph outlines of an imported font: every glyph drawn at every master into cubic contours,
// compatible with the default master's or replaced by a copy of them, TrueType contours turned
// to the model's direction, and the components of TrueType composites rebuilt per master.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using cff::make_tag;
using model::NodeKind;
using sfnt::PathElement;

// Compares the sequence of element kinds and not the points. Paths that pass give contours with
// equal node counts, provided both are converted with the same decisions.
bool same_kinds(const sfnt::Path& a, const sfnt::Path& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind) return false;
    return true;
}

}  // namespace

// Without `decisions` each closed contour decides for itself whether its last node repeats the
// first, and the choices are returned. With them the choices of another path are followed. The
// default master is converted first and its decisions go to the others; otherwise a gap that is
// closed at one master and open at another would give different node counts.
PathContours contours_from_path(const sfnt::Path& path, const std::vector<bool>* decisions) {
    PathContours out;
    const std::size_t moves = static_cast<std::size_t>(
        std::count_if(path.begin(), path.end(), [](const PathElement& e) { return e.kind == PathElement::move_to; }));
    out.contours.reserve(moves);
    out.decisions.reserve(moves);
    std::size_t decided = 0;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i].kind != PathElement::move_to) {
            ++i;  // outside a contour
            continue;
        }
        // The contour's elements up to the next move or its close; its nodes are written in place.
        std::size_t end = i + 1, count = 1;
        for (; end < path.size() && path[end].kind != PathElement::move_to && path[end].kind != PathElement::close; ++end)
            count += path[end].kind == PathElement::line_to ? 1 : 3;
        model::Contour& c = out.contours.emplace_back();
        // The count has to match the calls of `put` below, which write through a bare pointer: one
        // node for the move, one for a line, and three for a quadratic or cubic curve.
        c.nodes.resize(count);
        model::Node* n = c.nodes.data();
        auto put = [&n](double x, double y, NodeKind kind) {
            n->x = x;
            n->y = y;
            n->kind = kind;
            ++n;
        };
        sfnt::Point last = path[i].p[0];
        put(last.x, last.y, NodeKind::Move);
        for (std::size_t j = i + 1; j < end; ++j) {
            const PathElement& e = path[j];
            switch (e.kind) {
            case PathElement::line_to:
                put(e.p[0].x, e.p[0].y, NodeKind::Line);
                last = e.p[0];
                break;
            case PathElement::quad_to: {
                const sfnt::Point q = e.p[0], p = e.p[1];
                // Raises the quadratic to a cubic with the same shape, each handle two thirds of
                // the way from its end point to the control point. From (0, 0) over (30, 60) to
                // (60, 0) the handles are (20, 40) and (40, 40).
                put(last.x + 2.0 / 3 * (q.x - last.x), last.y + 2.0 / 3 * (q.y - last.y), NodeKind::Off);
                put(p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y), NodeKind::Off);
                put(p.x, p.y, NodeKind::Curve);
                last = p;
                break;
            }
            case PathElement::curve_to:
                put(e.p[0].x, e.p[0].y, NodeKind::Off);
                put(e.p[1].x, e.p[1].y, NodeKind::Off);
                put(e.p[2].x, e.p[2].y, NodeKind::Curve);
                last = e.p[2];
                break;
            case PathElement::move_to:
            case PathElement::close: break;
            }
        }
        c.closed = end < path.size() && path[end].kind == PathElement::close;
        // An open contour, or a closed one with a single node, keeps its Move node and adds no
        // decision. Paths of the same kinds skip the same contours, so the decision index stays in
        // step.
        if (c.closed && c.nodes.size() >= 2) {
            bool drop;
            if (decisions) {
                drop = decided < decisions->size() && (*decisions)[decided];
                ++decided;
            } else {
                const auto& f = c.nodes.front();
                const auto& l = c.nodes.back();
                drop = std::abs(f.x - l.x) < 1e-6 && std::abs(f.y - l.y) < 1e-6;
            }
            out.decisions.push_back(drop);
            if (drop) {
                // A node's kind tells how the outline arrives at it. When the last node goes, the
                // first takes over its kind: Move, Off, Off, Curve becomes Curve, Off, Off.
                c.nodes.front().kind = c.nodes.back().kind;
                c.nodes.pop_back();
            } else {
                // The last node stays, so the close itself is a straight line that arrives at the
                // first node.
                c.nodes.front().kind = NodeKind::Line;
            }
        }
        // Past the close, elements before the next move belong to no contour.
        i = c.closed ? end + 1 : end;
    }
    return out;
}

namespace {

// One component of a composite glyph: its base and its transformation.
struct Part {
    std::uint16_t glyph;
    // A point (x, y) of the base lands at (a * x + c * y + dx, b * x + d * y + dy).
    double a, b, c, d, dx, dy;
};

// The components of a composite glyph's record; none when the record is cut short, or a
// component is placed by points or names a glyph past `glyph_count`.
std::optional<std::vector<Part>> component_parts(Span record, std::size_t glyph_count) {
    std::vector<Part> parts;
    // The components follow the 10 bytes of contour count and bounding box.
    std::size_t at = 10;
    for (bool more = true; more;) {
        if (!fits(record, at, 4)) return std::nullopt;
        const std::uint16_t flags = u16(record, at), id = u16(record, at + 2);
        at += 4;
        const bool words = flags & 0x0001, xy = flags & 0x0002;
        Part p{id, 1, 0, 0, 1, 0, 0};
        if (!fits(record, at, words ? 4 : 2)) return std::nullopt;
        if (words) {
            p.dx = i16(record, at);
            p.dy = i16(record, at + 2);
            at += 4;
        } else {
            // Byte offsets are signed, so 0xF6 moves by -10.
            p.dx = static_cast<std::int8_t>(record[at]);
            p.dy = static_cast<std::int8_t>(record[at + 1]);
            at += 2;
        }
        // At most one of the three forms is read: one scale for both directions, a scale for each,
        // or a full matrix. Without a flag the identity from above stays. The values are 2.14, so
        // 0x2000 means 0.5.
        if (flags & 0x0008) {
            if (!fits(record, at, 2)) return std::nullopt;
            p.a = p.d = f2dot14(i16(record, at));
            at += 2;
        } else if (flags & 0x0040) {
            if (!fits(record, at, 4)) return std::nullopt;
            p.a = f2dot14(i16(record, at));
            p.d = f2dot14(i16(record, at + 2));
            at += 4;
        } else if (flags & 0x0080) {
            if (!fits(record, at, 8)) return std::nullopt;
            p.a = f2dot14(i16(record, at));
            p.b = f2dot14(i16(record, at + 2));
            p.c = f2dot14(i16(record, at + 4));
            p.d = f2dot14(i16(record, at + 6));
            at += 8;
        }
        // One component that can't be used rejects the whole glyph, so no composite comes back
        // with a part missing. The test on the id also lets import_components index the font's
        // glyphs with it directly.
        if (!xy || id >= glyph_count) return std::nullopt;
        parts.push_back(p);
        // A record whose flag is set on every component still ends the loop, because `at` grows
        // each round until the size check fails.
        more = flags & 0x0020;
    }
    return parts;
}

// The glyf records of a TrueType font, by glyph.
class GlyfRecords {
public:
    // Any early return leaves `entries_` at 0. Then `parts` gives nothing for every glyph and does
    // not touch the optional tables, so this count is what guards their use.
    explicit GlyfRecords(const sfnt::FontRef& file) {
        const auto head = file.table(make_tag("head"));
        loca_ = file.table(make_tag("loca"));
        glyf_ = file.table(make_tag("glyf"));
        if (!head || head->size() < 54 || !loca_ || !glyf_) return;
        long_ = u16(*head, 50) == 1;
        if (long_ ? loca_->size() % 4 != 0 : loca_->size() % 2 != 0) return;
        entries_ = loca_->size() / (long_ ? 4 : 2);
    }
    // The components of glyph `g` when it is a composite whose every component can be read.
    std::optional<std::vector<Part>> parts(std::size_t g, std::size_t glyph_count) const {
        // A glyph's end is the next loca entry, so the last entry closes the last glyph and is no
        // glyph itself.
        if (g + 1 >= entries_) return std::nullopt;
        const std::size_t from = entry(g), to = entry(g + 1);
        // Also covers a glyph without a record, whose two entries are equal.
        if (to > glyf_->size() || to < from || to - from < 2) return std::nullopt;
        const Span record = glyf_->subspan(from, to - from);
        // A negative contour count marks a composite.
        if (i16(record, 0) >= 0 || record.size() < 10) return std::nullopt;
        auto read = component_parts(record, glyph_count);
        if (!read || read->empty()) return std::nullopt;
        return read;
    }

private:
    // Short entries are stored halved. The caller keeps `i` below `entries_`.
    std::size_t entry(std::size_t i) const { return long_ ? u32(*loca_, 4 * i) : 2 * std::size_t{u16(*loca_, 2 * i)}; }
    std::optional<Span> loca_, glyf_;
    bool long_ = false;
    std::size_t entries_ = 0;
};

}  // namespace

namespace detail {

OutlineJob::OutlineJob(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
                       std::size_t default_index, std::size_t chunk_glyphs)
    : reader_(reader), font_(font), masters_(masters), default_index_(default_index),
      truetype_(reader.directory().table(make_tag("glyf")).has_value()),
      keep_starts_(truetype_ && masters.size() > 1), chunk_glyphs_(std::max<std::size_t>(chunk_glyphs, 1)) {
    const std::size_t n = font.glyphs.size();
    // Rounds up, so 10 glyphs in chunks of 4 give 3 chunks, the last with 2 glyphs.
    chunks_.resize(n / chunk_glyphs_ + (n % chunk_glyphs_ != 0 ? 1 : 0));
    // The composites that get their components back lose their contours then: they are drawn
    // only for their contour starts and compatibility. The glyphs of "x" and "H" keep theirs,
    // which measure the heights first.
    if (truetype_) {
        const GlyfRecords records(reader.directory());
        // Stays empty for fonts without glyf, and `draw` tests for that before it indexes.
        composite_.assign(n, false);
        for (std::size_t g = 0; g < n; ++g) {
            const auto& u = font.glyphs[g].unicodes;
            if (std::find(u.begin(), u.end(), U'x') != u.end() || std::find(u.begin(), u.end(), U'H') != u.end()) continue;
            // The same test as in import_components. They have to agree: a glyph marked here gets
            // layers without contours and depends on that function to fill them.
            composite_[g] = records.parts(g, n).has_value();
        }
    }
}

// Writes to this chunk's own entry and to the glyphs in its range, and to nothing that another
// chunk writes. The results are joined in `finish`.
void OutlineJob::draw(std::size_t chunk) {
    Chunk& out = chunks_[chunk];
    const std::size_t begin = chunk * chunk_glyphs_, end = std::min(font_.glyphs.size(), begin + chunk_glyphs_);
    const std::size_t n_masters = masters_.size();
    if (keep_starts_) {
        out.starts.resize(n_masters);
        for (auto& m : out.starts) {
            m.begin.reserve(end - begin);
            m.elements.reserve(end - begin);
        }
    }
    // Has to run for every glyph at every master in glyph order, empty paths included, because the
    // entries are found by glyph index later. `begin` gets the number of starts after each glyph,
    // that is, where the next one begins.
    auto keep_starts = [&](std::size_t m, const sfnt::Path& path) {
        if (!keep_starts_) return;
        DrawnStarts::Master& x = out.starts[m];
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i].kind == PathElement::move_to) x.starts.push_back({static_cast<std::uint32_t>(i), path[i].p[0]});
        x.begin.push_back(static_cast<std::uint32_t>(x.starts.size()));
        x.elements.push_back(static_cast<std::uint32_t>(path.size()));
    };
    // One located font per master: the location is set up once per run of glyphs, not once per
    // glyph, and each run draws with fonts of its own.
    std::vector<sfnt::Reader> located;
    located.reserve(n_masters);
    for (const auto& m : masters_) located.push_back(reader_.located(sfnt::Coords(m.coords.begin(), m.coords.end())));
    std::vector<sfnt::Path> paths(n_masters);
    for (std::size_t g = begin; g < end; ++g) {
        const auto glyph = static_cast<std::uint32_t>(g);
        for (std::size_t m = 0; m < n_masters; ++m) {
            located[m].outline_into(glyph, paths[m]);
            keep_starts(m, paths[m]);
        }
        const sfnt::Path& base = paths[default_index_];
        model::Glyph& glyph_out = font_.glyphs[g];
        // The layer gets its width and no contours. The paths were still needed for the starts
        // kept above and for the comparison here.
        if (!composite_.empty() && composite_[g]) {
            bool any_incompatible = false;
            for (std::size_t m = 0; m < n_masters; ++m) {
                any_incompatible = any_incompatible || (m != default_index_ && (paths[m].empty() || !same_kinds(paths[m], base)));
                model::Layer layer;
                layer.width = located[m].advance(glyph);
                glyph_out.layers[masters_[m].id] = std::move(layer);
            }
            if (!base.empty() && any_incompatible) ++out.incompatible;
            continue;
        }
        PathContours defaults = contours_from_path(base);
        // Masters drawn like the default take its contours: copies, the last one taking them over.
        std::size_t last_default = default_index_;
        // Finds the last master that takes the default's contours. Moving them out any earlier
        // would leave a later one empty. With masters 0 to 3, the default at 1 and an incompatible
        // master 3, master 1 copies and master 3 takes them over.
        for (std::size_t m = default_index_ + 1; m < n_masters; ++m)
            if (paths[m].empty() || !same_kinds(paths[m], base)) last_default = m;
        bool any_incompatible = false;
        for (std::size_t m = 0; m < n_masters; ++m) {
            model::Layer layer;
            layer.width = located[m].advance(glyph);
            const bool incompatible_here = m != default_index_ && (paths[m].empty() || !same_kinds(paths[m], base));
            if (m == default_index_ || incompatible_here) {
                any_incompatible = any_incompatible || incompatible_here;
                if (m == last_default) layer.contours = std::move(defaults.contours);
                else layer.contours = defaults.contours;
            } else {
                // The decisions are still there even after `last_default` has moved the contours
                // away, since that move leaves them alone.
                layer.contours = contours_from_path(paths[m], &defaults.decisions).contours;
            }
            // Reversed on the layer and not on `defaults`, so contours shared by several masters
            // are turned once each. All masters are turned alike and stay compatible.
            if (truetype_)
                for (auto& c : layer.contours) c.reverse();
            glyph_out.layers[masters_[m].id] = std::move(layer);
        }
        // Counts glyphs, not masters. An empty default is left out, since it has no outline to be
        // incompatible with.
        if (!base.empty() && any_incompatible) ++out.incompatible;
    }
}

// To be called once every chunk is drawn. The chunks are joined in order, which restores the glyph
// order of the whole font.
std::size_t OutlineJob::finish(DrawnStarts& starts) {
    starts.masters.clear();
    std::size_t incompatible = 0;
    for (const Chunk& c : chunks_) incompatible += c.incompatible;
    // With a single master or no glyf table `starts` stays empty, and import_components then keeps
    // the offsets of the records.
    if (!keep_starts_) return incompatible;
    starts.masters.resize(masters_.size());
    for (std::size_t m = 0; m < masters_.size(); ++m) {
        DrawnStarts::Master& x = starts.masters[m];
        std::size_t total = 0;
        for (const Chunk& c : chunks_) total += c.starts.empty() ? 0 : c.starts[m].starts.size();
        x.starts.reserve(total);
        x.begin.reserve(font_.glyphs.size() + 1);
        x.elements.reserve(font_.glyphs.size());
        // The leading 0 makes `begin` one longer than the glyph count, so glyph g owns the starts
        // from begin[g] up to begin[g + 1].
        x.begin.push_back(0);
        for (const Chunk& c : chunks_) {
            if (c.starts.empty()) continue;
            const DrawnStarts::Master& part = c.starts[m];
            const auto offset = static_cast<std::uint32_t>(x.starts.size());
            x.starts.insert(x.starts.end(), part.starts.begin(), part.starts.end());
            // The chunk counted from its own first start. If 5 starts come from earlier chunks,
            // its value 2 becomes 7.
            for (const std::uint32_t b : part.begin) x.begin.push_back(offset + b);
            x.elements.insert(x.elements.end(), part.elements.begin(), part.elements.end());
        }
    }
    return incompatible;
}

std::size_t import_outlines(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
                            std::size_t default_index, DrawnStarts& starts) {
    // Draws the whole font as one chunk, so the located fonts are set up once. A font without
    // glyphs has no chunks and goes straight to `finish`.
    OutlineJob job(reader, font, masters, default_index, std::max<std::size_t>(font.glyphs.size(), 1));
    for (std::size_t c = 0; c < job.chunks(); ++c) job.draw(c);
    return job.finish(starts);
}

// Reads contours from the layers, so it has to run after the outlines are drawn and before
// import_components clears those of composites.
void measure_heights(model::Font& font, std::size_t default_index) {
    if (default_index >= font.masters.size()) return;
    auto measure = [&](char32_t c, double model::Master::*field) {
        // A positive height at the default master leaves the values of all masters as they are.
        if (font.masters[default_index].*field > 0) return;
        const auto index = font.glyph_for_char(c);
        if (!index) return;
        const model::Glyph& glyph = font.glyphs[*index];
        for (auto& master : font.masters) {
            const auto layer = glyph.layers.find(master.id);
            if (layer == glyph.layers.end()) continue;
            std::optional<double> top;
            for (const auto& contour : layer->second.contours)
                for (const auto& n : contour.nodes) top = std::max(top.value_or(n.y), n.y);
            // The top is the highest node, off-curve ones included. A glyph without nodes, or one
            // that stays at or below the baseline, changes nothing.
            if (top && *top > 0) master.*field = round_half_away(*top);
        }
    };
    measure(U'x', &model::Master::x_height);
    measure(U'H', &model::Master::cap_height);
}

// Handles the glyphs from `begin` up to `end`, cut at the glyph count. `starts` has to cover the
// whole font and not just this range, because a component may name any glyph.
void import_components(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
                       std::size_t default_index, const DrawnStarts& starts, std::size_t begin, std::size_t end) {
    const GlyfRecords records(reader.directory());
    const std::size_t glyph_count = font.glyphs.size();

    for (std::size_t g = begin; g < glyph_count && g < end; ++g) {
        const auto read = records.parts(g, glyph_count);
        if (!read) continue;
        const std::vector<Part>& parts = *read;

        model::Glyph& glyph = font.glyphs[g];
        for (std::size_t m = 0; m < masters.size(); ++m) {
            std::vector<std::pair<double, double>> offsets;
            // The record holds the offsets of the default master. They also serve at other masters
            // wherever no offset can be found below.
            for (const Part& p : parts) offsets.emplace_back(p.dx, p.dy);
            if (m != default_index && m < starts.masters.size()) {
                // The composite's path at this master is its parts' paths one after the other:
                // each part's offset is where its first move lands in it.
                const std::size_t whole_size = starts.masters[m].elements[g];
                const auto whole = starts.of(m, g);
                std::vector<std::optional<std::pair<double, double>>> own;
                std::size_t index = 0;
                // `index` is the element at which the current part should begin in the composite.
                // Parts of 12 and 9 elements begin at 0 and 12, and the whole must have 21.
                for (const Part& p : parts) {
                    const auto part = starts.of(m, p.glyph);
                    const std::size_t part_size = starts.masters[m].elements[p.glyph];
                    std::optional<std::pair<double, double>> offset;
                    // The binary search relies on the starts being in element order, as `draw`
                    // records them.
                    const auto at = std::lower_bound(whole.begin(), whole.end(), index,
                                                     [](const DrawnStarts::Start& s, std::size_t i) { return s.element < i; });
                    // The offset can be read when the part opens with a move and the composite has
                    // a move at exactly the expected element.
                    if (part_size > 0 && !part.empty() && part.front().element == 0 && at != whole.end() && at->element == index) {
                        const double x = part.front().p.x, y = part.front().p.y;
                        // Takes the part's transformed first point away from where it landed. An
                        // unscaled part that starts at (50, 0) and lands at (350, 120) has the
                        // offset (300, 120).
                        offset = std::pair(round_half_away(at->p.x - (p.a * x + p.c * y)),
                                           round_half_away(at->p.y - (p.b * x + p.d * y)));
                    }
                    // Pushed even when empty, so `own` stays parallel to `parts`.
                    own.push_back(offset);
                    index += part_size;
                }
                // If the sizes do not add up, the composite is not its parts in sequence and the
                // starts found may belong to other contours. All offsets of the record then stay.
                // Otherwise each part that was found replaces its own.
                if (whole_size > 0 && index == whole_size)
                    for (std::size_t k = 0; k < parts.size(); ++k)
                        if (own[k]) offsets[k] = *own[k];
            }
            auto layer = glyph.layers.find(masters[m].id);
            if (layer == glyph.layers.end()) continue;
            // Components take the place of contours, so a glyph drawn only for its height, such as
            // a composite "x", loses them here.
            layer->second.contours.clear();
            layer->second.components.clear();
            for (std::size_t k = 0; k < parts.size(); ++k) {
                const Part& p = parts[k];
                model::Component component;
                component.base = font.glyphs[p.glyph].name;
                component.xform = {p.a, p.b, p.c, p.d, offsets[k].first, offsets[k].second};
                layer->second.components.push_back(std::move(component));
            }
        }
    }
}

}  // namespace detail

}  // namespace quillery::sfntimport
