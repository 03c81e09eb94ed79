// The Liquid view's commands, Apply, matter and preview on the application state.
#include "app/app/liquid.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "core/interp/interp.h"
#include "core/liquid/liquid.h"

namespace quillery::ui::liquid {

namespace core = ::quillery::liquid;
using lang::tr;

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

std::optional<std::size_t> active_glyph(const app::App& app) {
    const auto& state = app.doc().liquid_view;
    if (!state.glyph) return std::nullopt;
    return app.doc().font.glyph_index(*state.glyph);
}

void ensure_base(model::Font& font, std::size_t glyph_index) {
    if (glyph_index >= font.glyphs.size()) return;
    model::Glyph& glyph = font.glyphs[glyph_index];
    if (!glyph.liquid.empty()) return;
    bool drawn = false;
    for (const auto& [id, layer] : glyph.layers) drawn |= !layer.contours.empty() || !layer.components.empty();
    if (drawn) core::capture_base(font, glyph_index);
    else glyph.liquid_base.clear();
}

model::LiquidStyle& style_mut(model::Font& font, std::string_view master_id) {
    if (auto it = font.liquid_masters.find(master_id); it != font.liquid_masters.end()) return it->second;
    if (!font.liquid) font.liquid = model::LiquidStyle{};
    return *font.liquid;
}

model::LiquidStyle& style_mut(app::App& app) { return style_mut(app.doc().font, app.doc().master_id); }

namespace {

// The font changed through `change` as one step kept only when it changed something; the
// status line stays as it was unless nothing changed.
bool font_step(app::App& app, const std::function<bool(model::Font&)>& change) {
    const std::string kept = app.status;
    return app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        if (!change(edit.whole())) return std::unexpected(std::string(tr("Rien n’a changé.", "Nothing changed.")));
        return kept;
    });
}

// The nodes of a "stroke" command: words of two or three numbers joined by commas.
std::vector<core::LiquidNode> parse_nodes(const std::vector<std::string>& words, double radius) {
    std::vector<core::LiquidNode> nodes;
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

void apply_to_glyph(app::App& app, std::size_t glyph_index) {
    model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    const std::string master = app.doc().master_id;
    const std::string name = font.glyphs[glyph_index].name;
    bool built = false;
    const bool changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        built = core::apply(edit.whole(), glyph_index, master);
        if (!built)
            return std::unexpected(fmt::format("{} : {}", name, tr("aucune silhouette liquide, rien n’a changé",
                                                                   "no liquid outline, nothing changed")));
        return fmt::format("{} : {}", name, tr("silhouette liquide posée dans le calque", "liquid outline written to the layer"));
    });
    if (!built) return;
    if (!changed) {
        // Written again as it was.
        app.status = fmt::format("{} : {}", name, tr("silhouette liquide posée dans le calque", "liquid outline written to the layer"));
        return;
    }
    const model::Glyph& glyph = app.doc().font.glyphs[glyph_index];
    const auto current = glyph.layers.find(master);
    if (current == glyph.layers.end()) return;
    for (const auto& m : app.doc().font.masters) {
        if (m.id == master) continue;
        const auto other = glyph.layers.find(m.id);
        if (other == glyph.layers.end() || other->second.contours.empty()) continue;
        if (auto reason = interp::incompatibility_in(current->second, other->second, !lang::english())) {
            app.status = fmt::format("{} : {} {} ({})", name,
                                     tr("silhouette posée, mais non interpolable avec le master",
                                        "outline written, but not interpolable with master"),
                                     m.name, *reason);
            break;
        }
    }
}

void apply_all(app::App& app) {
    const std::string master = app.doc().master_id;
    std::size_t written = 0;
    app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& font = edit.whole();
        for (std::size_t i = 0; i < font.glyphs.size(); ++i)
            if (!font.glyphs[i].liquid.empty() && core::apply(font, i, master)) ++written;
        return std::string();
    });
    app.status = fmt::format("{} {}", written, tr("glyphe(s) liquides posés dans le master", "liquid glyph(s) written to the master"));
}

void run_command(app::App& app, const std::vector<std::string>& words) {
    if (words.empty()) return;
    const std::string& command = words[0];
    const std::optional<std::string> arg = words.size() > 1 ? std::optional(words[1]) : std::nullopt;
    const std::optional<std::size_t> glyph = active_glyph(app);
    const std::string master = app.doc().master_id;

    if (command == "stroke") {
        if (!glyph) return;
        const auto nodes = parse_nodes(words, app.doc().font.liquid_style(master).radius);
        if (nodes.empty()) return;
        font_step(app, [&](model::Font& font) {
            ensure_base(font, *glyph);
            font.glyphs[*glyph].liquid.push_back(model::LiquidStroke{nodes});
            return true;
        });
    } else if (command == "clear") {
        if (!glyph) return;
        font_step(app, [&](model::Font& font) {
            font.glyphs[*glyph].liquid.clear();
            return true;
        });
    } else if (command == "base") {
        if (!glyph) return;
        font_step(app, [&](model::Font& font) {
            if (arg == "off") font.glyphs[*glyph].liquid_base.clear();
            else core::capture_base(font, *glyph);
            return true;
        });
    } else if (command == "apply") {
        if (glyph) apply_to_glyph(app, *glyph);
    } else if (command == "applyall") {
        apply_all(app);
    } else if (command == "tool") {
        app.doc().liquid_view.mode = arg == "move" ? Mode::Move : Mode::Draw;
    } else if (command == "master") {
        if (arg && app.doc().font.master(*arg)) app.doc().master_id = *arg;
    } else if (command == "own") {
        font_step(app, [&](model::Font& font) {
            if (arg == "off") font.liquid_masters.erase(master);
            else if (!font.liquid_masters.contains(master)) font.liquid_masters.emplace(master, font.liquid.value_or(model::LiquidStyle{}));
            return true;
        });
    } else if (command == "mirror") {
        font_step(app, [&](model::Font& font) {
            style_mut(font, master).mirror = arg != "off";
            return true;
        });
    } else {
        model::LiquidStyle probe;
        if (!style_field(probe, command)) return;
        const auto value = arg ? parse_number(*arg) : std::nullopt;
        if (!value) return;
        font_step(app, [&](model::Font& font) {
            *style_field(style_mut(font, master), command) = *value;
            return true;
        });
    }
}

void select_only(app::App& app, NodeRef node) {
    auto& state = app.doc().liquid_view;
    state.selection = {node};
    state.active = node;
}

namespace {

// The strokes of the glyph changed as one step; `change` returns whether it had anything to do.
void strokes_step(app::App& app, std::size_t glyph_index,
                  const std::function<bool(std::vector<model::LiquidStroke>&, State&)>& change) {
    if (glyph_index >= app.doc().font.glyphs.size()) return;
    auto& state = app.doc().liquid_view;
    font_step(app, [&](model::Font& font) { return change(font.glyphs[glyph_index].liquid, state); });
}

bool is_end(const std::vector<model::LiquidStroke>& strokes, const NodeRef& r) {
    return r.first < strokes.size() && !strokes[r.first].nodes.empty() &&
           (r.second == 0 || r.second + 1 == strokes[r.first].nodes.size());
}

bool is_inner(const std::vector<model::LiquidStroke>& strokes, const NodeRef& r) {
    return r.first < strokes.size() && r.second > 0 && r.second + 1 < strokes[r.first].nodes.size();
}

}  // namespace

void join_ends(app::App& app, std::size_t glyph_index) {
    strokes_step(app, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        std::vector<NodeRef> ends;
        for (const auto& r : effective_selection(state, strokes))
            if (is_end(strokes, r)) ends.push_back(r);
        std::optional<std::pair<NodeRef, NodeRef>> pair;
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
        strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(second.first));
        const NodeRef last{first.first, strokes[first.first].nodes.size() - 1};
        state.selection = {last};
        state.active = last;
        return true;
    });
}

void cut_at_nodes(app::App& app, std::size_t glyph_index) {
    strokes_step(app, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        std::vector<NodeRef> inner;
        for (const auto& r : effective_selection(state, strokes))
            if (is_inner(strokes, r)) inner.push_back(r);
        if (inner.empty()) return false;
        std::sort(inner.begin(), inner.end());
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
            const auto [s, f] = *it;
            auto& nodes = strokes[s].nodes;
            model::LiquidStroke rest{{nodes.begin() + static_cast<std::ptrdiff_t>(f), nodes.end()}};
            nodes.resize(f + 1);
            strokes.insert(strokes.begin() + static_cast<std::ptrdiff_t>(s + 1), std::move(rest));
        }
        state.selection.clear();
        state.active.reset();
        return true;
    });
}

void insert_midpoints(app::App& app, std::size_t glyph_index) {
    strokes_step(app, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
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

void smooth_nodes(app::App& app, std::size_t glyph_index) {
    strokes_step(app, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        const auto moved = smoothed_positions(effective_selection(state, strokes), strokes);
        if (moved.empty()) return false;
        for (const auto& m : moved) {
            strokes[m.stroke].nodes[m.node].x = m.x;
            strokes[m.stroke].nodes[m.node].y = m.y;
        }
        return true;
    });
}

void delete_nodes(app::App& app, std::size_t glyph_index) {
    strokes_step(app, glyph_index, [](std::vector<model::LiquidStroke>& strokes, State& state) {
        const auto selected = effective_selection(state, strokes);
        if (selected.empty()) return false;
        std::map<std::size_t, std::vector<std::size_t>> by_stroke;
        for (const auto& [s, n] : selected) by_stroke[s].push_back(n);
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

std::optional<LiquidPreview> preview_outline(app::App& app, std::size_t glyph_index) {
    const model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size() || font.glyphs[glyph_index].liquid.empty()) {
        if (glyph_index < font.glyphs.size()) app.liquid_cache.erase(font.glyphs[glyph_index].name);
        return std::nullopt;
    }
    const model::Glyph& glyph = font.glyphs[glyph_index];
    const std::string& master = app.doc().master_id;
    const model::LiquidStyle style = font.liquid_style(master);
    const auto layer = glyph.layers.find(master);
    const double width = layer != glyph.layers.end() ? layer->second.width : 0.0;
    const auto base_it = glyph.liquid_base.find(master);
    const std::vector<model::Contour> no_base;
    const auto& base = base_it != glyph.liquid_base.end() ? base_it->second : no_base;

    Fingerprint f;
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

    if (auto it = app.liquid_cache.find(glyph.name); it != app.liquid_cache.end() && it->second.fingerprint == fingerprint)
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
    app.liquid_cache.insert_or_assign(glyph.name, app::App::LiquidCacheEntry{preview.path, fingerprint, preview.width,
                                                                             preview.contours, preview.nodes});
    return preview;
}

}  // namespace quillery::ui::liquid

namespace quillery::ui::editview {

void sync_liquid_glyph(app::App& app) {
    app::Document& doc = app.doc();
    auto& state = doc.liquid_view;
    EditView& ev = doc.edit_view;
    const bool known = state.glyph && doc.font.glyph_index(*state.glyph).has_value();
    if (!known || state.glyph == state.synced) {
        if (ev.current < ev.edit_line.size()) {
            const std::string& name = ev.edit_line[ev.current];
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
    state.synced = state.glyph;
}

}  // namespace quillery::ui::editview
