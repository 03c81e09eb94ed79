// The Liquid view's commands, Apply, matter and preview on the session.
#include "app/session/font_edit.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/tablet/tablet.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include <imgui.h>

#include "app/ui/lab/gen_mode.h"
#include "app/lang/lang.h"
#include "app/theme/theme.h"
#include "core/interp/interp.h"
#include "core/liquid/liquid.h"
#include "core/model/scan.h"

namespace quillery::ui::liquid {

namespace core = ::quillery::liquid;
using lang::tr;

// Accepts a word when the whole of it is a finite decimal number. std::from_chars does not take a
// leading plus, hence the skip; it does read words such as inf and nan, which the isfinite test
// turns away. So 12.5, +3 and 1e3 pass, while 12u and an empty word give nothing.
std::optional<double> parse_number(std::string_view word) {
    if (word.empty()) return std::nullopt;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (*first == '+') ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::size_t> active_glyph(const app::Session& session) {
    const auto& state = session.doc().liquid_view;
    if (!state.glyph) return std::nullopt;
    return session.doc().font.glyph_index(*state.glyph);
}

// Has to run before the first stroke is pushed: once the glyph holds strokes it returns early, so
// the drawing captured then is kept while more are added. The layers of all masters are looked at,
// and components count as drawing too. A glyph without any drawing loses a base left from earlier
// strokes.
void ensure_base(model::Font& font, std::size_t glyph_index) {
    if (glyph_index >= font.glyphs.size()) return;
    model::Glyph& glyph = font.glyphs[glyph_index];
    if (!glyph.liquid.empty()) return;
    bool drawn = false;
    for (const auto& [id, layer] : glyph.layers) drawn |= !layer.contours.empty() || !layer.components.empty();
    if (drawn) core::capture_base(font, glyph_index);
    else glyph.liquid_base.clear();
}

// Returns the style that an edit of this master has to change: the master's own if it has one,
// else the font's shared style, created with defaults on first use. An edit of the shared style
// therefore also concerns the other masters that have none of their own.
model::LiquidStyle& style_mut(model::Font& font, std::string_view master_id) {
    if (auto it = font.liquid_masters.find(master_id); it != font.liquid_masters.end()) return it->second;
    if (!font.liquid) font.liquid = model::LiquidStyle{};
    return *font.liquid;
}

model::LiquidStyle& style_mut(app::Session& session) { return style_mut(session.doc().font, session.doc().master_id); }

namespace {

// The font changed through `change` as one step kept only when it changed something; the
// status line stays as it was unless nothing changed.
bool font_step(app::Session& session, const std::function<bool(model::Font&)>& change) {
    const std::string kept = session.status;
    return session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        if (!change(edit.whole())) return std::unexpected(std::string(tr(session.english, "Rien n’a changé.", "Nothing changed.")));
        return kept;
    });
}

// The nodes of a "stroke" command: words of two or three numbers joined by commas.
std::vector<core::LiquidNode> parse_nodes(const std::vector<std::string>& words, double radius) {
    std::vector<core::LiquidNode> nodes;
    // Starts after the command word. With a default radius of 30, the word 10,20 gives a node of
    // radius 30, 10,20,5 gives radius 5, and 10 alone is skipped for having fewer than two
    // numbers. Numbers after the third are ignored.
    for (std::size_t w = 1; w < words.size(); ++w) {
        std::vector<double> numbers;
        std::string_view rest = words[w];
        while (true) {
            const auto comma = rest.find(',');
            if (auto v = parse_number(rest.substr(0, comma))) numbers.push_back(*v);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (numbers.size() < 2) continue;
        nodes.push_back({numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : radius});
    }
    return nodes;
}

// The style field a setter word names.
double* style_field(model::LiquidStyle& s, std::string_view word) {
    // The pointer leads into the style passed in, so the same lookup can test a word on a
    // throwaway style and write to the real one; it is valid as long as that style is.
    if (word == "mass") return &s.mass;
    if (word == "melt") return &s.melt;
    if (word == "tension") return &s.tension;
    if (word == "wobble") return &s.wobble;
    if (word == "smooth") return &s.smooth;
    if (word == "step") return &s.step;
    if (word == "radius") return &s.radius;
    if (word == "pmin") return &s.pressure_min;
    if (word == "pcurve") return &s.pressure_curve;
    if (word == "spacing") return &s.spacing;
    return nullptr;
}

// A 64-bit fingerprint of a sequence of words (FNV-1a over their bytes, then mixed).
class Fingerprint {
public:
    // With two overloads a bare int would be ambiguous, and a size may be on some platforms, which
    // is why the callers cast counts to std::uint64_t. The bytes are taken lowest first by
    // shifting, so the result does not depend on the machine's byte order.
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xFF;
            h_ *= 0x100000001B3ull;
        }
    }
    void add(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace

// Two results are told apart: built says whether there was an outline to write, changed whether
// the step altered the font. An outline equal to the stored one gets its success text set by hand.
// After a real change the new layer is compared with the other drawn masters, and the first
// mismatch replaces the message.
void apply_to_glyph(app::Session& session, std::size_t glyph_index) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    const std::string master = session.doc().master_id;
    const std::string name = font.glyphs[glyph_index].name;
    bool built = false;
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        built = core::apply(edit.whole(), glyph_index, master);
        if (!built)
            return std::unexpected(fmt::format("{} : {}", name, tr(session.english, "aucune silhouette liquide, rien n’a changé",
                                                                   "no liquid outline, nothing changed")));
        return fmt::format("{} : {}", name, tr(session.english, "silhouette liquide posée dans le calque", "liquid outline written to the layer"));
    });
    if (!built) return;
    if (!changed) {
        // Written again as it was.
        session.status = fmt::format("{} : {}", name, tr(session.english, "silhouette liquide posée dans le calque", "liquid outline written to the layer"));
        return;
    }
    const model::Glyph& glyph = session.doc().font.glyphs[glyph_index];
    const auto current = glyph.layers.find(master);
    if (current == glyph.layers.end()) return;
    for (const auto& m : session.doc().font.masters) {
        if (m.id == master) continue;
        const auto other = glyph.layers.find(m.id);
        if (other == glyph.layers.end() || other->second.contours.empty()) continue;
        if (auto reason = interp::incompatibility_in(current->second, other->second, !session.english)) {
            session.status = fmt::format("{} : {} {} ({})", name,
                                     tr(session.english, "silhouette posée, mais non interpolable avec le master",
                                        "outline written, but not interpolable with master"),
                                     m.name, *reason);
            break;
        }
    }
}

// Writes all glyphs with strokes within a single command, so they form one step. The counter
// follows what core::apply returns, and the status line is set after the command, once the count
// is known, in place of the empty text returned inside.
void apply_all(app::Session& session) {
    const std::string master = session.doc().master_id;
    std::size_t written = 0;
    session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (std::size_t i = 0; i < font.glyphs.size(); ++i)
            if (!font.glyphs[i].liquid.empty() && core::apply(font, i, master)) ++written;
        return std::string();
    });
    session.status = fmt::format("{} {}", written, tr(session.english, "glyphe(s) liquides posés dans le master", "liquid glyph(s) written to the master"));
}

// The words that change the font each go through one font step, while tool and master set plain
// document state. An absent argument compares unequal to off, so base, own and mirror by
// themselves switch the thing on, and tool without move selects Draw. Unknown words are ignored
// without a message.
void run_command(app::Session& session, const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& command = words[0];
    const std::optional<std::string> arg = words.size() > 1 ? std::optional(words[1]) : std::nullopt;
    const std::optional<std::size_t> glyph = active_glyph(session);
    const std::string master = session.doc().master_id;

    if (command == "stroke") {
        if (!glyph) return;
        const auto nodes = parse_nodes(words, session.doc().font.liquid_style(master).radius);
        if (nodes.empty()) return;
        font_step(session, [&](model::Font& font) {
            // The base must be captured ahead of the push_back, while the glyph still has no
            // strokes.
            ensure_base(font, *glyph);
            font.glyphs[*glyph].liquid.push_back(model::LiquidStroke{nodes});
            return true;
        });
    } else if (command == "clear") {
        if (!glyph) return;
        font_step(session, [&](model::Font& font) {
            font.glyphs[*glyph].liquid.clear();
            return true;
        });
    } else if (command == "base") {
        if (!glyph) return;
        font_step(session, [&](model::Font& font) {
            if (arg == "off") font.glyphs[*glyph].liquid_base.clear();
            else core::capture_base(font, *glyph);
            return true;
        });
    } else if (command == "apply") {
        if (glyph) apply_to_glyph(session, *glyph);
    } else if (command == "applyall") {
        apply_all(session);
    } else if (command == "tool") {
        session.doc().liquid_view.mode = arg == "move" ? Mode::Move : Mode::Draw;
    } else if (command == "master") {
        if (arg && session.doc().font.master(*arg)) session.doc().master_id = *arg;
    } else if (command == "own") {
        font_step(session, [&](model::Font& font) {
            // A new own style starts from a copy of the shared one, or from the defaults when
            // there is none. An own style that already exists is kept as it is; off erases it,
            // after which style_mut leads to the shared style again.
            if (arg == "off") font.liquid_masters.erase(master);
            else if (!font.liquid_masters.contains(master)) font.liquid_masters.emplace(master, font.liquid.value_or(model::LiquidStyle{}));
            return true;
        });
    } else if (command == "mirror") {
        font_step(session, [&](model::Font& font) {
            style_mut(font, master).mirror = arg != "off";
            return true;
        });
    } else {
        // The word is tried on a throwaway style first, so neither an unknown word nor an
        // unreadable number opens a font step. For mass 1.2 the probe finds a field, parse_number
        // gives 1.2, and the same lookup on the real style inside the step yields the place to
        // write.
        model::LiquidStyle probe;
        if (!style_field(probe, command)) return;
        const auto value = arg ? parse_number(*arg) : std::nullopt;
        if (!value) return;
        font_step(session, [&](model::Font& font) {
            *style_field(style_mut(font, master), command) = *value;
            return true;
        });
    }
}

void select_only(app::Session& session, NodeRef node) {
    auto& state = session.doc().liquid_view;
    state.selection = {node};
    state.active = node;
}

namespace {

// The strokes of the glyph changed as one step; `change` returns whether it had anything to do.
void strokes_step(app::Session& session, std::size_t glyph_index,
                  const std::function<bool(std::vector<model::LiquidStroke>&, State&)>& change) {
    // The callback gets the strokes of the font under edit together with the view state. It has to
    // leave both alone when it returns false, since font_step then reports that nothing changed.
    if (glyph_index >= session.doc().font.glyphs.size()) return;
    auto& state = session.doc().liquid_view;
    font_step(session, [&](model::Font& font) { return change(font.glyphs[glyph_index].liquid, state); });
}

// The range checks come before the lookups, so a reference past the strokes gives false. The node
// of a one-node stroke counts as an end and not as an inner node; a stroke of three has the ends 0
// and 2 and the inner node 1.
bool is_end(const std::vector<model::LiquidStroke>& strokes, const NodeRef& r) {
    return r.first < strokes.size() && !strokes[r.first].nodes.empty() &&
           (r.second == 0 || r.second + 1 == strokes[r.first].nodes.size());
}

bool is_inner(const std::vector<model::LiquidStroke>& strokes, const NodeRef& r) {
    return r.first < strokes.size() && r.second > 0 && r.second + 1 < strokes[r.first].nodes.size();
}

}  // namespace

// The first stroke is turned so that its selected end comes last, the second so that its selected
// end comes first, then they are chained without an extra node. Selecting node 0 of a0 a1 a2 and
// the last node of b0 b1 gives a2 a1 a0 b1 b0. The far end of the chain becomes the selection.
void join_ends(app::Session& session, std::size_t glyph_index) {
    strokes_step(session, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        std::vector<NodeRef> ends;
        for (const auto& r : effective_selection(state, strokes))
            if (is_end(strokes, r)) ends.push_back(r);
        std::optional<std::pair<NodeRef, NodeRef>> pair;
        // With the ends 0:0, 0:2 and 1:0 selected, the first two are passed over for lying on one
        // stroke, and 0:2 is joined with 1:0. Writing i + 1 < size also copes with an empty list,
        // where size - 1 would wrap.
        for (std::size_t i = 0; i + 1 < ends.size() && !pair; ++i)
            if (ends[i].first != ends[i + 1].first) pair = std::pair{ends[i], ends[i + 1]};
        if (!pair) return false;
        const auto [first, second] = *pair;
        auto a = strokes[first.first].nodes;
        auto b = strokes[second.first].nodes;
        if (first.second == 0 && a.size() > 1) std::reverse(a.begin(), a.end());
        if (second.second + 1 == b.size() && b.size() > 1) std::reverse(b.begin(), b.end());
        a.insert(a.end(), b.begin(), b.end());
        strokes[first.first].nodes = std::move(a);
        // The merged nodes are stored before the erase. The index of the first stroke stays right
        // afterwards only while the second stroke lies behind it, which rests on the selection
        // being listed in ascending order.
        strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(second.first));
        const NodeRef last{first.first, strokes[first.first].nodes.size() - 1};
        state.selection = {last};
        state.active = last;
        return true;
    });
}

// The cut node is kept in both halves, so the strokes still meet there. A stroke of nodes 0 to 4
// cut at 1 and 3 becomes 0-1, 1-2-3 and 3-4. Ends are left out, as a cut there would split off a
// single node.
void cut_at_nodes(app::Session& session, std::size_t glyph_index) {
    strokes_step(session, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        std::vector<NodeRef> inner;
        for (const auto& r : effective_selection(state, strokes))
            if (is_inner(strokes, r)) inner.push_back(r);
        if (inner.empty()) return false;
        // Sorted and then walked backwards, so that a cut leaves the indices of those still to
        // come valid: lower nodes of the same stroke stay in place and new strokes are inserted
        // behind it.
        std::sort(inner.begin(), inner.end());
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
            const auto [s, f] = *it;
            auto& nodes = strokes[s].nodes;
            model::LiquidStroke rest{{nodes.begin() + static_cast<std::ptrdiff_t>(f), nodes.end()}};
            // The tail has been copied out already, and the stroke is shortened before the insert,
            // because inserting into strokes may move them and leave the reference to its nodes
            // dangling.
            nodes.resize(f + 1);
            strokes.insert(strokes.begin() + static_cast<std::ptrdiff_t>(s + 1), std::move(rest));
        }
        state.selection.clear();
        state.active.reset();
        return true;
    });
}

// A segment is listed by its start when both of its nodes are selected. With 0, 1 and 2 selected
// the starts are 0 and 1; working from the back adds a node between 1 and 2 first, then one
// between 0 and 1, giving five nodes. Position and radius are plain averages. The old indices no
// longer fit afterwards, so the selection is cleared.
void insert_midpoints(app::Session& session, std::size_t glyph_index) {
    strokes_step(session, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        const auto selected = effective_selection(state, strokes);
        std::vector<NodeRef> starts;
        for (const auto& r : selected)
            if (std::find(selected.begin(), selected.end(), NodeRef{r.first, r.second + 1}) != selected.end())
                starts.push_back(r);
        if (starts.empty()) return false;
        std::sort(starts.begin(), starts.end());
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            const auto [s, b] = *it;
            if (s >= strokes.size() || b + 1 >= strokes[s].nodes.size()) continue;
            auto& nodes = strokes[s].nodes;
            const auto& p = nodes[b];
            const auto& q = nodes[b + 1];
            const core::LiquidNode mid{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.r + q.r) / 2};
            nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(b + 1), mid);
        }
        state.selection.clear();
        state.active.reset();
        return true;
    });
}

// Moves an inner node half of the way to the middle between its neighbours; ends are passed over.
// With neighbours at x 0 and 40 and the node at 10, the middle is 20 and the result 15. The
// positions are returned instead of written, so that all nodes are reckoned from the old places
// and the order of the selection does not matter.
std::vector<SmoothedNode> smoothed_positions(const std::vector<NodeRef>& selected,
                                             const std::vector<model::LiquidStroke>& strokes) {
    std::vector<SmoothedNode> out;
    for (const auto& r : selected) {
        if (!is_inner(strokes, r)) continue;
        const auto& nodes = strokes[r.first].nodes;
        const auto& p = nodes[r.second];
        const auto& prev = nodes[r.second - 1];
        const auto& next = nodes[r.second + 1];
        out.push_back({r.first, r.second, p.x + 0.5 * ((prev.x + next.x) / 2 - p.x),
                       p.y + 0.5 * ((prev.y + next.y) / 2 - p.y)});
    }
    return out;
}

void smooth_nodes(app::Session& session, std::size_t glyph_index) {
    strokes_step(session, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        const auto moved = smoothed_positions(effective_selection(state, strokes), strokes);
        if (moved.empty()) return false;
        for (const auto& m : moved) {
            strokes[m.stroke].nodes[m.node].x = m.x;
            strokes[m.stroke].nodes[m.node].y = m.y;
        }
        return true;
    });
}

void delete_nodes(app::Session& session, std::size_t glyph_index) {
    strokes_step(session, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        const auto selected = effective_selection(state, strokes);
        if (selected.empty()) return false;
        std::map<std::size_t, std::vector<std::size_t>> by_stroke;
        for (const auto& [s, n] : selected) by_stroke[s].push_back(n);
        // Runs from the last stroke to the first, so that erasing an emptied stroke does not shift
        // those still to be handled. Within a stroke the nodes also go from the highest down,
        // after duplicates are dropped, as a repeated index would delete a neighbour as well.
        for (std::size_t s = strokes.size(); s-- > 0;) {
            auto& nodes = strokes[s].nodes;
            if (auto it = by_stroke.find(s); it != by_stroke.end()) {
                auto& list = it->second;
                std::sort(list.begin(), list.end());
                list.erase(std::unique(list.begin(), list.end()), list.end());
                for (auto n = list.rbegin(); n != list.rend(); ++n)
                    if (*n < nodes.size()) nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*n));
            }
            if (nodes.empty()) strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(s));
        }
        state.selection.clear();
        state.active.reset();
        return true;
    });
}

// Maps pressure to a share of the style's radius that runs from pressure_min up to 1, bent by
// pressure_curve. Radius 40, minimum 0.25 and pressure 0.5 give 25 with a curve of 1 and 17.5 with
// a curve of 2; full pressure gives 40. The local clamp returns the lower bound for a value that
// is not a number, so such a pressure acts like none at all.
double node_radius(const model::LiquidStyle& style, double pressure) {
    auto clamp = [](double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; };
    const double pm = clamp(style.pressure_min, 0.02, 1.0);
    const double p = clamp(pressure, 0.0, 1.0);
    const double gamma = clamp(style.pressure_curve, 0.2, 5.0);
    return style.radius * (pm + (1 - pm) * std::pow(p, gamma));
}

namespace {

// A press, drag or click of the Draw mode: a new stroke, its nodes spaced along the drag.
void draw_gesture(app::Session& session, const CanvasGesture& g, std::size_t gi, const model::LiquidStyle& style, double r) {
    State& state = session.doc().liquid_view;
    const double mass = std::max(style.mass, 0.05);
    auto strokes = [&]() -> std::vector<model::LiquidStroke>& { return session.doc().font.glyphs[gi].liquid; };
    if (g.drag_start && g.pointer) {
        // The order matters: first the checkpoint, while the font lacks the stroke, then the base,
        // while the glyph has no strokes, then the first node. Later nodes of the drag set no
        // checkpoint, so the whole stroke is a single step.
        session.checkpoint();
        ensure_base(session.doc().font, gi);
        strokes().push_back(model::LiquidStroke{{{g.pointer->x, g.pointer->y, r}}});
        state.drawing = strokes().size() - 1;
        state.active.reset();
        session.touch();
    } else if (g.dragging && state.drawing && g.pointer && *state.drawing < strokes().size()) {
        auto& nodes = strokes()[*state.drawing].nodes;
        const double spacing = std::clamp(style.spacing, 0.1, 1.0);
        // Nodes are spread by the pointer's travel, not by frames. With mass 1, radius 40, spacing
        // 0.25 and a scale of 0.5, the gap is the larger of 4 and 10, so 10. As the radius follows
        // the pressure, a lighter touch also sets nodes closer together.
        const double gap = std::max(2.0 / g.scale, mass * r * spacing);
        if (nodes.empty() || std::hypot(g.pointer->x - nodes.back().x, g.pointer->y - nodes.back().y) >= gap) {
            nodes.push_back({g.pointer->x, g.pointer->y, r});
            session.touch();
        }
    }
    if (g.drag_end) state.drawing.reset();
    if (g.click && g.pointer) {
        session.checkpoint();
        ensure_base(session.doc().font, gi);
        strokes().push_back(model::LiquidStroke{{{g.pointer->x, g.pointer->y, r}}});
        state.active = NodeRef{strokes().size() - 1, 0};
        session.touch();
    }
}

// A press, drag, click or double click of the Edit mode: selection, marquee and moves. `copy` is
// the glyph's strokes as the gesture began.
void edit_gesture(app::Session& session, const CanvasGesture& g, std::size_t gi, const std::vector<model::LiquidStroke>& copy) {
    State& state = session.doc().liquid_view;
    auto strokes = [&]() -> std::vector<model::LiquidStroke>& { return session.doc().font.glyphs[gi].liquid; };
    auto first_or_none = [&]() {
        if (state.selection.empty()) state.active.reset();
        else state.active = *state.selection.begin();
    };
    if (g.drag_start && g.pointer) {
        if (g.hovered) {
            const auto eff = effective_selection(state, copy);
            // A press on a node that is already selected leaves the selection as it is, so the
            // whole group can be dragged; otherwise Shift adds the node and a plain press selects
            // it alone.
            if (std::find(eff.begin(), eff.end(), *g.hovered) == eff.end()) {
                if (g.shift) {
                    state.selection.insert(*g.hovered);
                    state.active = *g.hovered;
                } else {
                    select_only(session, *g.hovered);
                }
            }
            session.checkpoint();
            state.moving = std::tuple{g.hovered->first, g.hovered->second, false};
            state.last_drag = {g.pointer->x, g.pointer->y};
        } else {
            if (!g.shift) {
                state.selection.clear();
                state.active.reset();
            }
            const geom::Point from = g.press_origin.value_or(*g.pointer);
            state.marquee = std::array<double, 4>{from.x, from.y, g.pointer->x, g.pointer->y};
        }
    } else if (g.dragging && g.pointer) {
        if (state.moving) {
            // Moves by the distance since the last handled position, then remembers the new one:
            // from 100,50 to 104,47 the nodes move by 4,-3. Without the update of last_drag the
            // same distance would be added again in the next frame.
            const double dx = g.pointer->x - state.last_drag[0], dy = g.pointer->y - state.last_drag[1];
            for (const auto& [s, n] : effective_selection(state, strokes())) {
                strokes()[s].nodes[n].x += dx;
                strokes()[s].nodes[n].y += dy;
            }
            state.last_drag = {g.pointer->x, g.pointer->y};
            session.touch();
        } else if (state.marquee) {
            (*state.marquee)[2] = g.pointer->x;
            (*state.marquee)[3] = g.pointer->y;
        }
    }
    if (g.drag_end) {
        state.moving.reset();
        if (state.marquee) {
            const auto m = *state.marquee;
            state.marquee.reset();
            std::set<NodeRef> inside;
            for (std::size_t s = 0; s < copy.size(); ++s)
                for (std::size_t n = 0; n < copy[s].nodes.size(); ++n) {
                    const auto& node = copy[s].nodes[n];
                    // The corners are ordered here because the rectangle can be drawn in any
                    // direction; nodes right on its edge count as inside.
                    if (node.x >= std::min(m[0], m[2]) && node.x <= std::max(m[0], m[2]) &&
                        node.y >= std::min(m[1], m[3]) && node.y <= std::max(m[1], m[3]))
                        inside.insert({s, n});
                }
            if (g.shift) state.selection.insert(inside.begin(), inside.end());
            else state.selection = std::move(inside);
            first_or_none();
        }
    }
    // Tested before the click, so a double click that also reports a click takes the whole stroke
    // instead of narrowing the selection to one node.
    if (g.double_click && g.hovered && g.hovered->first < copy.size()) {
        state.selection.clear();
        for (std::size_t n = 0; n < copy[g.hovered->first].nodes.size(); ++n) state.selection.insert({g.hovered->first, n});
        first_or_none();
    } else if (g.click) {
        if (g.hovered) {
            // With Shift the click toggles: erase returns 0 when the node was not selected, and
            // then it is added.
            if (!g.shift) state.selection = {*g.hovered};
            else if (!state.selection.erase(*g.hovered)) state.selection.insert(*g.hovered);
            first_or_none();
        } else if (!g.shift) {
            state.selection.clear();
            state.active.reset();
        }
    }
}

// Radii by Alt+wheel: one step per continuous gesture.
void wheel_gesture(app::Session& session, const CanvasGesture& g, std::size_t gi) {
    State& state = session.doc().liquid_view;
    auto strokes = [&]() -> std::vector<model::LiquidStroke>& { return session.doc().font.glyphs[gi].liquid; };
    if (g.wheel != 0.f) {
        std::vector<NodeRef> targets = effective_selection(state, strokes());
        if (g.hovered && std::find(targets.begin(), targets.end(), *g.hovered) == targets.end()) {
            select_only(session, *g.hovered);
            targets = {*g.hovered};
        }
        if (!targets.empty()) {
            // Consecutive frames with wheel movement share the checkpoint of the first; a frame
            // without movement ends the gesture, and the next turn starts a new step.
            if (!state.wheel_gesture) {
                session.checkpoint();
                state.wheel_gesture = true;
            }
            // A factor keeps the proportions between the nodes: a wheel of 40 multiplies the radii
            // by 1.1, so 20 becomes 22, and -40 brings it back, unless one of the limits 2 and 400
            // was reached.
            const double f = std::pow(1.1, g.wheel / 40.0);
            for (const auto& [s, n] : targets) strokes()[s].nodes[n].r = std::clamp(strokes()[s].nodes[n].r * f, 2.0, 400.0);
            session.touch();
        }
    } else {
        state.wheel_gesture = false;
    }
}

// The keys of the view: delete, select all, nudge, join, cut, insert, smooth, mode.
void key_gesture(app::Session& session, const CanvasGesture& g, std::size_t gi, const std::vector<model::LiquidStroke>& copy) {
    State& state = session.doc().liquid_view;
    auto strokes = [&]() -> std::vector<model::LiquidStroke>& { return session.doc().font.glyphs[gi].liquid; };
    if (g.remove) delete_nodes(session, gi);
    if (g.select_all) {
        state.selection.clear();
        for (std::size_t s = 0; s < copy.size(); ++s)
            for (std::size_t n = 0; n < copy[s].nodes.size(); ++n) state.selection.insert({s, n});
        if (state.selection.empty()) state.active.reset();
        else state.active = *state.selection.begin();
    }
    // The nudge writes to the strokes directly and so sets its own checkpoint, while the node
    // operations get their step from strokes_step. Without targets no checkpoint is set.
    if (g.nudge_x != 0 || g.nudge_y != 0) {
        const auto targets = effective_selection(state, strokes());
        if (!targets.empty()) {
            session.checkpoint();
            for (const auto& [s, n] : targets) {
                strokes()[s].nodes[n].x += g.nudge_x;
                strokes()[s].nodes[n].y += g.nudge_y;
            }
            session.touch();
        }
    }
    if (g.join) join_ends(session, gi);
    if (g.cut) cut_at_nodes(session, gi);
    if (g.insert) insert_midpoints(session, gi);
    if (g.smooth) smooth_nodes(session, gi);
    // apply_gesture has picked the mode before the keys are handled, so a switch takes effect with
    // the next gesture.
    if (g.mode) state.mode = *g.mode;
}

}  // namespace

void apply_gesture(app::Session& session, const CanvasGesture& g, double pressure) {
    const auto glyph_index = active_glyph(session);
    if (!glyph_index) return;
    const std::size_t gi = *glyph_index;
    const model::LiquidStyle style = session.doc().font.liquid_style(session.doc().master_id);
    // A copy, because the handlers may change the strokes while the marquee, the double click and
    // select all read them as they were when this call began.
    const std::vector<model::LiquidStroke> copy = session.doc().font.glyphs[gi].liquid;
    if (session.doc().liquid_view.mode == Mode::Draw) {
        draw_gesture(session, g, gi, style, node_radius(style, pressure));
    } else {
        edit_gesture(session, g, gi, copy);
    }
    wheel_gesture(session, g, gi);
    key_gesture(session, g, gi, copy);
}

std::optional<LiquidPreview> preview_outline(app::Session& session, PreviewCache& cache, std::size_t glyph_index) {
    const model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size() || font.glyphs[glyph_index].liquid.empty()) {
        if (glyph_index < font.glyphs.size()) cache.erase(font.glyphs[glyph_index].name);
        return std::nullopt;
    }
    const model::Glyph& glyph = font.glyphs[glyph_index];
    const std::string& master = session.doc().master_id;
    const model::LiquidStyle style = font.liquid_style(master);
    const auto layer = glyph.layers.find(master);
    const double width = layer != glyph.layers.end() ? layer->second.width : 0.0;
    const auto base_it = glyph.liquid_base.find(master);
    // Has to live as long as base, which refers to it when the master has no captured drawing;
    // this way neither case copies contours.
    const std::vector<model::Contour> no_base;
    const auto& base = base_it != glyph.liquid_base.end() ? base_it->second : no_base;

    Fingerprint f;
    // Counts go in ahead of the contents, so the same numbers split differently are hashed
    // differently, such as strokes of 2 and 1 nodes against 1 and 2.
    f.add(std::uint64_t(base.size()));
    for (const auto& c : base) {
        f.add(std::uint64_t(c.nodes.size()));
        for (const auto& n : c.nodes) f.add(n.x), f.add(n.y);
    }
    f.add(std::uint64_t(glyph.liquid.size()));
    for (const auto& s : glyph.liquid) {
        f.add(std::uint64_t(s.nodes.size()));
        for (const auto& n : s.nodes) f.add(n.x), f.add(n.y), f.add(n.r);
    }
    for (double v : {style.mass, style.melt, style.tension, style.wobble, style.smooth, style.step, width}) f.add(v);
    f.add(std::uint64_t(style.mirror ? 1 : 0));
    const std::uint64_t fingerprint = f.value();

    // The cache holds one entry per glyph name, whatever the master, and a new fingerprint
    // replaces it. canvas_frame asks for the shown glyph and the whole strip in each frame, so a
    // hit here saves building them all again.
    if (auto it = cache.find(glyph.name); it != cache.end() && it->second.fingerprint == fingerprint)
        return LiquidPreview{it->second.path, it->second.width, it->second.contours, it->second.nodes};

    const auto built = core::build_with(glyph.liquid, base, style, width);
    if (!built) return std::nullopt;
    LiquidPreview preview;
    preview.width = built->second;
    preview.contours = built->first.size();
    for (const auto& c : built->first) {
        c.append_to(preview.path);
        for (const auto& n : c.nodes) preview.nodes += model::is_on_curve(n.kind) ? 1 : 0;
    }
    cache.insert_or_assign(glyph.name, PreviewCacheEntry{preview.path, fingerprint, preview.width,
                                                                             preview.contours, preview.nodes});
    return preview;
}

void options_frame(app::Session& session) {
    State& state = session.doc().liquid_view;
    const model::Font& font = session.doc().font;
    const auto gi = active_glyph(session);
    OptionsInput in;
    in.palette = &theme::current_palette();
    in.english = session.english;
    in.glyph = gi.has_value();
    in.mode = state.mode;
    for (const auto& g : font.glyphs) in.drawn += g.liquid.empty() ? 0 : 1;
    const model::LiquidStyle style = font.liquid_style(session.doc().master_id);
    in.radius = style.radius;
    in.mirror = style.mirror;
    if (gi) {
        const model::Glyph& g = font.glyphs[*gi];
        in.has_strokes = !g.liquid.empty();
        in.selected = effective_selection(state, g.liquid).size();
        // Melting is offered when any master has a drawing to melt into, or when a base is already
        // held, since it must then be possible to switch it off.
        for (const auto& [id, layer] : g.layers) in.melt_shown |= !layer.contours.empty() || !layer.components.empty();
        in.melt_shown |= !g.liquid_base.empty();
        in.melt = !g.liquid_base.empty();
    }
    const OptionsActions a = options_bar(in);
    if (a.mode) state.mode = *a.mode;
    if (a.apply && gi) apply_to_glyph(session, *gi);
    if (a.apply_all) apply_all(session);
    if (gi) {
        if (a.join) join_ends(session, *gi);
        if (a.cut) cut_at_nodes(session, *gi);
        if (a.insert) insert_midpoints(session, *gi);
        if (a.smooth) smooth_nodes(session, *gi);
        if (a.remove) delete_nodes(session, *gi);
    }
    if (a.radius) {
        // One step for the whole drag of the field.
        if (session.undo_field != a.radius_field) {
            // The font is copied before the write below, as the copy is the state an undo returns
            // to. While undo_field still names this field, later changes skip this: dragging
            // through 30, 31 and 32 makes one copy.
            session.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(session.doc().font)},
                                               session.step_label(), session.services.clock->now()});
            session.undo_field = a.radius_field;
        }
        style_mut(session).radius = *a.radius;
        session.touch();
        session.settle_field_step();
    }
    if (a.radius_done) session.end_field_gesture(a.radius_field);
    const std::string master = session.doc().master_id;
    if (a.mirror)
        font_step(session, [&](model::Font& f) {
            auto& s = style_mut(f, master);
            s.mirror = !s.mirror;
            return true;
        });
    if (a.melt && gi)
        font_step(session, [&](model::Font& f) {
            auto& g = f.glyphs[*gi];
            // The base itself is the switch: an empty one means the strokes stand alone, so
            // turning melting off throws the captured drawing away and turning it on captures
            // anew.
            if (!g.liquid_base.empty()) g.liquid_base.clear();
            else core::capture_base(f, *gi);
            return true;
        });
}

void write_matter(app::Session& session, const model::LiquidStyle& style, ImGuiID field) {
    const std::string master = session.doc().master_id;
    // With field 0 there is no drag to join, so the change is a full step by itself. Any other ID
    // gathers the changes of one drag in the same way as the radius in options_frame, until
    // matter_frame sees field_done and ends the series.
    if (field == 0) {
        font_step(session, [&](model::Font& f) {
            style_mut(f, master) = style;
            return true;
        });
        return;
    }
    if (session.undo_field != field) {
        session.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(session.doc().font)},
                                           session.step_label(), session.services.clock->now()});
        session.undo_field = field;
    }
    style_mut(session) = style;
    session.touch();
    session.settle_field_step();
}

void matter_frame(app::Session& session) {
    const model::Font& font = session.doc().font;
    const std::string master = session.doc().master_id;
    MatterInput in;
    in.palette = &theme::current_palette();
    in.english = session.english;
    in.style = font.liquid_style(master);
    for (const auto& m : font.masters) {
        const model::LiquidStyle s = font.liquid_style(m.id);
        in.masters.push_back({m.name, m.id == master, font.liquid_masters.contains(m.id), s.mass, s.melt});
    }
    const MatterActions a = matter_panel(in);
    if (a.style) write_matter(session, *a.style, a.field);
    if (a.field_done) session.end_field_gesture(a.field_done);
    if (a.toggle_own)
        font_step(session, [&](model::Font& f) {
            if (f.liquid_masters.contains(master)) f.liquid_masters.erase(master);
            else f.liquid_masters.emplace(master, f.liquid.value_or(model::LiquidStyle{}));
            return true;
        });
}

namespace {

// The layer's placed image when the Background switch is on, then the glyph's scan piece when
// the Scan switch is on, as the glyph editor shows them; nothing before textures can be made.
std::vector<Backdrop> backdrops(app::Session& session, std::size_t glyph_index) {
    std::vector<Backdrop> out;
    if (!session.image_textures) return out;
    const model::Font& font = session.doc().font;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    const auto layer = glyph.layers.find(session.doc().master_id);
    // The scan takes its placement from the layer, so without a layer there is no backdrop of
    // either kind.
    if (layer == glyph.layers.end()) return out;
    auto add = [&](const scan::ScanImage& image, const geom::Affine& m, const std::string& key, const std::string& name,
                   std::uint8_t alpha) {
        const auto decode = [&image](std::span<const std::uint8_t>) -> std::optional<draw::ImageCache::Grey> {
            auto grey = image.decode();
            if (!grey) return std::nullopt;
            return draw::ImageCache::Grey{grey->width, grey->height, std::move(grey->pixels)};
        };
        const auto texture = session.image_textures->texture(key, image.png, image.w, image.h, session.revision, name, decode);
        if (texture) out.push_back({*texture, image.corners(m), alpha});
    };
    if (session.settings.show_background && layer->second.image) {
        // The suffix keeps the image and the scan of one glyph apart in the texture cache, where
        // the scan uses the bare name.
        const std::string key = glyph.name + "#image";
        add(*layer->second.image, geom::Affine{}, key, "image-" + key, 110);
    }
    if (session.settings.show_scan) {
        for (const scan::ScanGlyph& s : font.scans) {
            if (s.name != glyph.name || !s.image) continue;
            add(*s.image, layer->second.scan_xform.value_or(geom::Affine{}), s.name, "scan-" + s.name, 70);
            break;
        }
    }
    return out;
}

}  // namespace

void canvas_frame(app::Session& session, PreviewCache& cache, const draw::GhostSource& ghost_of) {
    State& state = session.doc().liquid_view;
    const auto gi = active_glyph(session);
    CanvasInput in;
    in.palette = &theme::current_palette();
    in.english = session.english;
    in.keyboard_free = !ImGui::GetIO().WantTextInput;
    in.mode = state.mode;
    in.marquee = state.marquee;
    const model::Font& font = session.doc().font;
    const std::string& master = session.doc().master_id;
    if (const model::Master* m = font.master(master)) {
        in.ascender = m->ascender;
        in.descender = m->descender;
        in.x_height = m->x_height;
        in.cap_height = m->cap_height;
    }
    // Full pressure is the default, and with it node_radius returns the style's radius, so input
    // without pressure draws at the set size. In Auto the touch force goes first, then the tablet
    // if it reports a value.
    double pressure = 1.0;
    if (gi) {
        const model::Glyph& g = font.glyphs[*gi];
        in.glyph = g.name;
        if (!g.unicodes.empty()) in.code_point = g.unicodes.front();
        in.strokes = g.liquid;
        const auto eff = effective_selection(state, g.liquid);
        in.selected = {eff.begin(), eff.end()};
        in.mass = std::max(font.liquid_style(master).mass, 0.05);
        if (auto layer = g.layers.find(master); layer != g.layers.end()) {
            in.width = layer->second.width;
            in.drawing = font.layer_path(layer->second, master);
            in.in_font = !layer->second.contours.empty() || !layer->second.components.empty();
        }
        in.preview = preview_outline(session, cache, *gi);
        in.backdrops = backdrops(session, *gi);
        in.shown = gi;
        for (std::size_t index : strip_glyphs(font.glyphs, gi))
            in.strip.push_back({index, font.glyphs[index].name, preview_outline(session, cache, index)});
        if (session.settings.pressure == settings::Pressure::Auto) {
            if (state.touch_force) pressure = *state.touch_force;
            else if (auto p = app::tablet_pressure(session.services.clock->now())) pressure = *p;
        }
    }
    // The ghost proposal of the shown glyph, painted by the canvas over its metric lines and
    // background images and under the drawing, in the placement it fits the glyph into; its
    // caption under the canvas's header lines.
    if (gi) {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const std::size_t glyph = *gi;
        // The cursor position was read before canvas() draws and moves it on, and is copied in
        // with the glyph index. The session and ghost_of are held by reference, so the closure
        // must not outlive this call.
        in.ghost = [&session, &ghost_of, glyph, min](ImDrawList* dl, float ox, float oy, float s) {
            ui::lab::paint_ghost(session, ghost_of, dl, glyph, ox, oy, s, min.x + 20.f, min.y + 68.f);
        };
    }
    const CanvasGesture g = canvas(in);
    apply_gesture(session, g, pressure);
    // Checked against the font as it is after the gesture. The name is all that is stored here;
    // sync_liquid_glyph later finds that it differs from synced and moves the edit view along.
    if (g.strip_pick && *g.strip_pick < session.doc().font.glyphs.size()) {
        state.glyph = session.doc().font.glyphs[*g.strip_pick].name;
        state.active.reset();
    }
}

}  // namespace quillery::ui::liquid

namespace quillery::ui::editview {

// Keeps two views on one glyph, with synced telling which side moved. If the liquid view still
// shows what was last synced, or names a glyph the font lacks, the edit view leads and its current
// glyph is taken over. Otherwise the liquid view leads: with synced a, glyph b and an edit line of
// a, b, c, the edit view moves to index 1. A glyph missing from the line replaces the line with
// itself alone.
void sync_liquid_glyph(app::Session& session) {
    app::Document& doc = session.doc();
    auto& state = doc.liquid_view;
    EditView& ev = doc.edit_view;
    const bool known = state.glyph && doc.font.glyph_index(*state.glyph).has_value();
    if (!known || state.glyph == state.synced) {
        if (ev.current < ev.edit_line.size()) {
            const std::string& name = ev.edit_line[ev.current];
            // Selected nodes are numbered within the old glyph, so the selection is dropped, but
            // only when the glyph really changes.
            if (doc.font.glyph_index(name) && state.glyph != name) {
                state.glyph = name;
                state.active.reset();
                state.selection.clear();
            }
        }
    } else {
        const auto it = std::find(ev.edit_line.begin(), ev.edit_line.end(), *state.glyph);
        if (it == ev.edit_line.end()) {
            ev.set_glyphs({*state.glyph});
        } else if (const auto i = static_cast<std::size_t>(it - ev.edit_line.begin()); i != ev.current) {
            ev.set_current(i);
            ev.clear_selection();
        }
    }
    // Recorded in both cases; without it the next call would take the same difference for a new
    // move of the liquid view.
    state.synced = state.glyph;
}

}  // namespace quillery::ui::editview
