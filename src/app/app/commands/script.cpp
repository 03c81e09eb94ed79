// The words of interface scripts that no menu entry shares: documents, views, display
// switches, history and the probes that print on standard error (French lines, whatever
// the run). Commands of views that are not built yet do nothing, as any unknown word does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/dock.h"
#include "app/ghosts/ghosts.h"
#include "app/app/glyph_commands.h"
#include "app/app/glyphset.h"
#include "app/app/keys_backgrounds.h"
#include "app/ui/lab/module_mode.h"
#include "app/app/frame_parts.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/app/seams.h"
#include "app/ui/poster/glue.h"
#include "app/app/update_check.h"
#include "core/compile/compile.h"
#include "app/app/panels.h"
#include "app/ui/svgimport/glue.h"
#include "app/app/specimen_host.h"
#include "app/app/commands/commands.h"
#include "core/align/align.h"
#include "core/brush/brush.h"
#include "core/color/color.h"
#include "core/curvature/curvature.h"
#include "core/files/files.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/update/update.h"

namespace quillery::app::commands {

namespace {

// The argument at `i`, empty past the last.

// "on" unless the argument at `i` is "off".
bool switched_on(const Params& p, std::size_t i) { return p.words.size() <= i || p.words[i] != "off"; }

// Every name not listed ends in the Edit view, the empty one included, so the script line "view"
// alone also leads there. A misspelt name is therefore not reported.
View view_named(std::string_view name) {
    if (name == "font") return View::Font;
    if (name == "preview") return View::Preview;
    if (name == "collisions") return View::Collisions;
    if (name == "lab") return View::Lab;
    if (name == "poster") return View::Poster;
    if (name == "board" || name == "planche") return View::Board;
    return View::Edit;
}

// Writes the bytes by their count and not as a format, so a percent sign in a glyph name or a path
// is harmless. No line end is added: callers put their own after each line.
void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The display switch of the settings that a `show` word names; none for other words.
bool* display_switch(settings::Settings& s, std::string_view what) {
    // The result points into the settings passed in and is valid only as long as they are. The
    // words do not all match the names of the fields: "spacing" stands for witness_table. "solid"
    // is absent because it belongs to the document's edit view, and the "show" word handles it
    // when this function returns null.
    if (what == "fill") return &s.show_fill;
    if (what == "ghost") return &s.show_ghost;
    if (what == "rulers") return &s.show_rulers;
    if (what == "guides") return &s.show_guides;
    if (what == "coords") return &s.show_coords;
    if (what == "metrics") return &s.show_metrics;
    if (what == "witness") return &s.show_witness;
    if (what == "spacing") return &s.witness_table;
    if (what == "background") return &s.show_background;
    return nullptr;
}

// A copy of the active font as a project file; the document keeps its own path and state.
// Written beside the target and renamed over it, so a failed write leaves the old file whole.
void save_copy(Session& session, const std::string& path) {
    // Stays empty on success. Both failure messages contain at least a separator, so an empty
    // string can serve as the test for success below.
    std::string failure;
    // The variable declared in the first condition remains visible in the else branch. There it is
    // known to hold the JSON text, since the branch is reached only when the conversion succeeded.
    if (auto text = project::to_json(session.doc().font); !text) {
        failure = fmt::format("{} : {}", path, text.error());
    } else if (auto written = files::write_atomic(path, *text); !written) {
        failure = fmt::format("{} : {}", path, lang::io_reason(written.error(), false));
    }
    if (failure.empty()) return;
    // The failure goes to two places: the status line for someone at the window, and standard
    // error for a script run. Success prints nothing, unlike "savefont", which prints a line in
    // both cases.
    session.status = failure;
    print_err(fmt::format("erreur : {}\n", failure));
}

// 0 to 1; a value that is not a number counts as 0.
double unit_clamped(double value) {
    // NaN needs its own test because both comparisons below are false for it, and it would come
    // out unchanged. For other values, -0.5 gives 0, 0.3 stays 0.3, and 1.7 or infinity gives 1.
    if (std::isnan(value)) return 0.0;
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

// Sets the melt of the brush in the settings and, if the edited layer already carries ink, that of
// the layer too. A missing or unreadable value counts as 0.
void melt(Session& session, std::optional<double> value) {
    const double melt = unit_clamped(value.value_or(0.0));
    // Done before the search for a glyph, so the setting changes even when no glyph is open.
    // Strokes inked later then take the new value.
    session.settings.brush.melt = melt;
    const auto glyph = session.open_glyph();
    if (!glyph) return;
    model::Glyph& g = session.doc().font.glyphs[*glyph];
    // find and not operator[], which would create an empty layer under this key when the glyph has
    // none.
    auto it = g.layers.find(session.edit_layer_id());
    // A layer without ink is left without ink: this word adjusts an existing inking and never
    // starts one. The document is then not marked as changed either.
    if (it == g.layers.end() || !it->second.ink) return;
    it->second.ink->melt = melt;
    session.touch();
}

// Compares two names while ignoring the case of A to Z only. Other bytes must be equal, so the
// UTF-8 forms of "É" and "é" differ. Working on bytes makes the result independent of the locale.
bool same_ascii_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "brush NAME|N [skeleton]".
void choose_brush(settings::Settings& s, const std::vector<std::string>& words) {
    // The first word is tried as a preset name and then as an index counted from 0. If neither
    // fits, the brush stays as it was and the search for "skeleton" still takes place.
    if (!words.empty()) {
        const std::vector<brush::Brush> presets = brush::Brush::presets();
        std::optional<std::size_t> chosen;
        // The test of chosen in the loop condition stops at the first match, so the earlier of two
        // presets with the same name wins.
        for (std::size_t i = 0; i < presets.size() && !chosen; ++i)
            if (same_ascii_letters(presets[i].name, words[0])) chosen = i;
        if (!chosen) {
            // The bound is checked on the wide integer before the conversion to size_t, so a huge
            // number cannot be cut down to a valid index.
            if (auto n = unsigned_index(words[0]); n && *n < presets.size()) chosen = static_cast<std::size_t>(*n);
        }
        if (chosen) {
            // The brush and the number of its preset are written together, since the second tells
            // which preset the first came from.
            s.brush = presets[*chosen];
            s.brush_preset = *chosen;
        }
    }
    // Every word is searched, the first included, so "brush skeleton" turns the option on by
    // itself. Nothing in this word turns it off again.
    if (std::find(words.begin(), words.end(), "skeleton") != words.end()) s.brush_skeleton = true;
}

// An intermediate layer of the current glyph on the first axis, edited at once.
void brace(Session& session, std::optional<double> value) {
    const auto glyph = session.open_glyph();
    model::Font& font = session.doc().font;
    // The glyph index is optional and the font may have no axes. Both are tested before
    // font.axes.front(), which needs at least one axis.
    if (!glyph || font.axes.empty()) return;
    const model::Axis& axis = font.axes.front();
    // Without a readable value the layer is placed at the axis default. On an axis with default
    // 400, "brace 550" works at 550 and "brace" at 400.
    const double at = value.value_or(axis.default_);
    // A location that is not a number would be saved under a key no reader gives back.
    if (!std::isfinite(at)) return;
    // Only the first axis is named in the location, and the key of the layer is built from that
    // same location. The key and the interpolated drawing must come from one value, or the layer
    // would be stored under a place it does not show.
    model::Location location;
    location.emplace(axis.tag, at);
    const std::string key = model::brace_key(location);
    // The new layer starts as the interpolated drawing at that location, so it begins with the
    // shape the glyph already has there. This is worked out before the checkpoint and the
    // insertion, from the font as it stands.
    std::optional<model::Layer> layer = interp::Interpolator::make(font).layer(font.glyphs[*glyph], location);
    if (!layer) {
        const auto& layers = font.glyphs[*glyph].layers;
        auto it = layers.find(session.doc().master_id);
        // When interpolation gives nothing, the start is a copy of the current master's layer, or
        // an empty layer if the glyph has none. The copy matters because it is moved into the same
        // map below.
        layer = it != layers.end() ? it->second : model::Layer{};
    }
    // The checkpoint must precede the first change, so that undo returns to the glyph without this
    // layer.
    session.checkpoint();
    // insert_or_assign replaces a layer already stored under this key, so repeating the word at
    // the same place starts that layer afresh.
    font.glyphs[*glyph].layers.insert_or_assign(key, std::move(*layer));
    // Makes the new layer the one being edited, which a plain insertion would not do.
    session.doc().layer_override = key;
    session.touch();
}

// "color plan", "color make [components]", "color select N…".
void colour(Session& session, ui::side::ColourState& state, const std::vector<std::string>& words) {
    const auto glyph = session.open_glyph();
    if (!glyph || words.empty()) return;
    ui::editview::EditView& view = session.doc().edit_view;
    if (words[0] == "plan") {
        state.section_open = true;
        state.form_open = true;
    } else if (words[0] == "make") {
        // Reduces the selected nodes to their contours, each once. Selecting (2,0) and (2,1)
        // therefore passes on only contour 2.
        std::set<std::size_t> contours;
        for (const auto& [contour, node] : view.selected_nodes) contours.insert(contour);
        const bool components = std::find(words.begin(), words.end(), "components") != words.end();
        session.checkpoint();
        // A refusal is reported in the status line and is not fatal: the selection is cleared and
        // the document touched in either case.
        if (auto made = color::make_color_glyph(session.doc().font, *glyph, contours, components); !made)
            session.status = made.error();
        // The selection holds contour and node numbers, which may no longer fit once contours have
        // been moved to other layers or glyphs.
        view.clear_selection();
        session.touch();
    } else if (words[0] == "select") {
        // The new selection replaces the old one, where "seam select" adds to it. The clearing
        // happens before the layer is looked up, so a glyph without that layer ends with nothing
        // selected.
        view.selected_nodes.clear();
        const model::Glyph& g = session.doc().font.glyphs[*glyph];
        auto it = g.layers.find(session.edit_layer_id());
        if (it == g.layers.end()) return;
        const auto& contours = it->second.contours;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto n = unsigned_index(words[i]);
            // An unreadable or excessive number is skipped and the rest are still read. With three
            // contours, "color select 0 9 2" selects contours 0 and 2.
            if (!n || *n >= contours.size()) continue;
            const auto c = static_cast<std::size_t>(*n);
            // The selection has no entry for a whole contour, so a contour is chosen by selecting
            // each of its nodes. A contour without nodes adds nothing.
            for (std::size_t k = 0; k < contours[c].nodes.size(); ++k) view.selected_nodes.emplace(c, k);
        }
    }
}

void drop_master(Session& session, const std::string& name) {
    model::Font& font = session.doc().font;
    const auto found = std::find_if(font.masters.begin(), font.masters.end(),
                                    [&](const model::Master& m) { return m.name == name; });
    if (found == font.masters.end()) return;
    // Copied because the iterator points into the vector that remove_master is about to change,
    // and the id would otherwise be read through a stale reference.
    const std::string id = found->id;
    session.checkpoint();
    font.remove_master(id);
    // The document must not go on naming a master that is gone. It is set to the first master in
    // every case, even when the one removed was not the current one.
    session.doc().master_id = font.masters.front().id;
    session.touch();
}

void add_one_glyph(Session& session, const std::string& name) {
    model::Font& font = session.doc().font;
    // An empty name or one the font already has is ignored without a message. All the checks come
    // before the checkpoint, so a refused name leaves no empty step in the history.
    if (name.empty() || font.glyph_index(name)) return;
    if (auto refusal = compile::glyph_name_refusal(session.english, name)) {
        // The refusal is worded in the language of the interface, and the same text is printed for
        // the script run after the French prefix.
        session.status = *refusal;
        print_err(fmt::format("addglyph : {}\n", *refusal));
        return;
    }
    session.checkpoint();
    font.add_glyph(model::Glyph::make(name));
    font.reindex();
    session.touch();
}

// "metrickey gauche|droite|… KEY": the left, right or (any other word) width key.
void metric_key(Session& session, const std::vector<std::string>& words) {
    const auto glyph = session.open_glyph();
    if (!glyph || words.size() < 2) return;
    model::Glyph& g = session.doc().font.glyphs[*glyph];
    if (auto it = g.layers.find(session.edit_layer_id()); it != g.layers.end()) {
        // All three branches are fields of the same type, so the expression yields the field
        // itself and the reference writes into the layer. "metrickey droite n" stores "n" in
        // rsb_key, while "metrickey chasse n" falls to width_key.
        std::optional<std::string>& key = words[0] == "gauche"   ? it->second.lsb_key
                                          : words[0] == "droite" ? it->second.rsb_key
                                                                 : it->second.width_key;
        key = words[1];
    }
    session.touch();
}

// "component [align [off] [N]]": the alignment, then the current master's components.
void component(Session& session, const std::vector<std::string>& words) {
    const auto glyph = session.open_glyph();
    if (!glyph) {
        print_err("component : aucun glyphe actif\n");
        return;
    }
    std::string out;
    if (!words.empty() && words[0] == "align") {
        // Any word other than "off" in second place means on, so an index can only come third.
        // "component align off 2" releases component 2, and "component align 2" aligns without an
        // index.
        const bool on = words.size() < 2 || words[1] != "off";
        std::optional<std::size_t> index;
        // Limits the 64-bit number to what size_t can hold. Where size_t is narrower, a plain
        // conversion would wrap a very large number round to a small index that may exist.
        if (words.size() > 2)
            if (auto n = unsigned_index(words[2])) index = static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX));
        // An empty index is passed on as such, so align_component decides which components it
        // covers. The count it returns is what the line below prints.
        const std::size_t n = app::align_component(session, *glyph, index, on);
        out += fmt::format("component align : {} composant(s) {}\n", n, on ? "aligné(s)" : "désaligné(s)");
    }
    // Read after the alignment, so the list shows the new positions. It shows the layer of the
    // current master, which can differ from the layer being edited.
    const model::Glyph& g = session.doc().font.glyphs[*glyph];
    if (auto it = g.layers.find(session.doc().master_id); it != g.layers.end()) {
        const auto& components = it->second.components;
        for (std::size_t i = 0; i < components.size(); ++i)
            out += fmt::format("  {} {} {} ({}, {}){}\n", g.name, i, components[i].base, components[i].xform.e,
                               components[i].xform.f, components[i].aligned ? " aligné" : "");
        out += fmt::format("  chasse {}\n", it->second.width);
    }
    print_err(out);
}

// "seam sew | unsew | slide D | spiro C | edge C C [R] | bridge C N C N | tangent T C N |
// continuity N | select C N", then the open glyph's seams.
void seam(App& app, const Params& p) {
    const auto glyph = app.open_glyph();
    const std::string second = arg(p, 0);
    // The indices after the sub-command, as many as are readable from the start.
    std::vector<std::size_t> at;
    // Reading stops at the first word that is not an index, so the positions in the list match
    // those on the line. Skipping it would shift the later numbers and pair a contour with the
    // wrong node. The sub-commands then check that the list is long enough.
    for (std::size_t i = 1; i < p.words.size(); ++i) {
        const auto n = unsigned_index(p.words[i]);
        if (!n) break;
        at.push_back(static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX)));
    }
    if (second == "sew") {
        sew_selection(app);
    } else if (second == "unsew") {
        unsew(app);
    } else if (second == "spiro") {
        if (!at.empty()) apply_sew_request(app, SewRequest{SewRequest::Spiro{at[0]}});
    } else if (second == "edge") {
        if (at.size() >= 2) {
            // The radius is read again from the words because it may have decimals. In "seam edge
            // 0 1 20" the list holds 0, 1 and 20, and only its first two entries serve as
            // contours. It goes to the settings before the request, which carries only the two
            // contours.
            if (p.words.size() > 3)
                if (const auto r = decimal_number(p.words[3])) app.settings.seam_radius = static_cast<float>(*r);
            apply_sew_request(app, SewRequest{SewRequest::EdgeToEdge{at[0], at[1]}});
        }
    } else if (second == "bridge") {
        if (at.size() >= 4) apply_sew_request(app, SewRequest{SewRequest::Bridge{at[0], at[1], at[2], at[3]}});
    } else if (second == "tangent") {
        if (at.size() >= 3) apply_sew_request(app, SewRequest{SewRequest::Tangent{at[0], at[1], at[2]}});
    } else if (second == "slide") {
        // The distance has to travel in number. If p were passed on unchanged, the first word
        // would be "slide", which path.slide_node cannot read as a value, and nothing would move.
        if (auto distance = p.words.size() > 1 ? decimal_number(p.words[1]) : std::nullopt)
            fire(app, "path.slide_node", Params{.source = p.source, .number = *distance});
    } else if (second == "continuity") {
        const auto n = p.words.size() > 1 ? unsigned_index(p.words[1]) : std::nullopt;
        // Only 0 and 1 are taken as they are. A missing, unreadable or larger number gives 2, and
        // the comparison before the conversion keeps 258 from being cut down to 2 by chance.
        app.settings.seam_continuity = n && *n <= 1 ? static_cast<std::uint8_t>(*n) : 2;
    } else if (second == "select" && p.words.size() > 2) {
        // Both numbers must be readable for the node to be added. The selection is not cleared, so
        // several "seam select" lines in a row build up the ends that "seam sew" then joins.
        const auto c = unsigned_index(p.words[1]);
        const auto n = unsigned_index(p.words[2]);
        if (c && n)
            app.doc().edit_view.selected_nodes.emplace(static_cast<std::size_t>(*c), static_cast<std::size_t>(*n));
    }
    if (glyph) {
        const model::Glyph& g = app.doc().font.glyphs[*glyph];
        // The report is printed after every sub-command, an unknown one included, so "seam" alone
        // serves as a probe. It ends with the status text, where a command leaves its explanation.
        if (auto it = g.layers.find(app.edit_layer_id()); it != g.layers.end()) {
            print_err(fmt::format("couture {} : {} couture(s), {} contour(s), {} à-coup(s) · {}\n", g.name,
                                  it->second.seams.size(), it->second.contours.size(),
                                  curvature::jumps(it->second).size(), app.status));
        }
    }
}

// "curvature comb|tunni [off] | harmonize [handles] [fidelity] | balance | line", then the
// open glyph's curvature jumps.
void curvature_line(App& app, const Params& p) {
    const std::string second = arg(p, 0);
    if (second == "comb") {
        // Sets the display to the state asked for, where the menu entry flips it, so a script gets
        // the same result whatever the setting was before.
        app.settings.show_comb = switched_on(p, 1);
    } else if (second == "tunni") {
        app.settings.show_tunni = switched_on(p, 1);
    } else if (second == "harmonize") {
        // The second word must be exactly "handles" to turn this on, and anything else turns it
        // off. A fidelity always comes third: "curvature harmonize nodes 40" leaves the handles
        // out and sets 40.
        app.settings.harmonize_handles = p.words.size() > 1 && p.words[1] == "handles";
        if (p.words.size() > 2) {
            // The test applies to the value after narrowing, since a finite double such as 1e300
            // is too large for a float. Clamping comes last, so 150 becomes 100 and -5 becomes 0,
            // while an unreadable value keeps the former fidelity.
            if (auto value = decimal_number(p.words[2]); value && std::isfinite(static_cast<float>(*value)))
                app.settings.harmonize_fidelity = std::clamp(static_cast<float>(*value), 0.f, 100.f);
        }
        // The settings above have to be written first, because the command reads its mode and
        // fidelity from there and not from the words.
        fire(app, "path.harmonize", p);
    } else if (second == "balance") {
        fire(app, "path.balance_handles", p);
    } else if (second == "line") {
        fire(app, "path.line_curve_joins", p);
    }
    if (const auto glyph = app.open_glyph()) {
        const model::Glyph& g = app.doc().font.glyphs[*glyph];
        if (auto it = g.layers.find(app.edit_layer_id()); it != g.layers.end()) {
            const auto found = curvature::jumps(it->second);
            // Counts the jumps where a line meets a curve, a part of the total printed just before
            // it. "curvature line" is meant to bring this number down.
            const auto line_curve = std::count_if(found.begin(), found.end(), [](const curvature::CurvatureJump& j) {
                return j.line;
            });
            print_err(fmt::format("courbure {} : {} à-coup(s) ({} droite → courbe) · {}\n", g.name, found.size(),
                                  line_curve, app.status));
        }
    }
}

// "history [N]": goes to the state of length N, then prints both lists.
void history(App& app, const Params& p) {
    // A script can go to a state and see the result in one line. Without a readable number nothing
    // moves and the lists are only printed.
    if (auto n = unsigned_index(arg(p, 0)))
        app.go_to_history(static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX)));
    // Taken after the move, because going to another state shifts entries between the two lists.
    const std::vector<UndoEntry>& undo = app.doc().undo;
    const std::vector<UndoEntry>& redo = app.doc().redo;
    std::string out;
    const std::size_t u = undo.size();
    const std::size_t r = redo.size();
    // With three entries to undo and two to redo, the first loop prints 5 and then 4, and the
    // second prints 3, marked as current, then 2 and 1. The numbers thus fall without a gap from
    // the newest state to the oldest, and each is the N that leads to its state.
    for (std::size_t k = 0; k < r; ++k) {
        // The redo list's last entry is the next to redo; the one redone last comes first.
        out += fmt::format("historique {} (annulé) : {}\n", u + r - k, redo[k].label);
    }
    // Counts from the size down to 1 and reads at k - 1. An unsigned counter tested for k >= 0
    // would never end.
    for (std::size_t k = u; k > 0; --k) {
        out += fmt::format("historique {}{} : {}\n", k, k == u ? " (courant)" : "", undo[k - 1].label);
    }
    print_err(out);
}

// The words handed to the commands that read the line's first word too.
std::vector<std::string> with_word(std::string_view word, const std::vector<std::string>& rest) {
    // Some commands expect the whole line, the word included: "kerning" followed by two more words
    // becomes a list of three. A command that expects only the arguments must not be given this
    // list, or each position would be off by one.
    std::vector<std::string> out{std::string(word)};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

using Run = std::function<void(App&, const Params&)>;

// Builds a command with an id, a word and an action, and no label or shortcut. The id and the word
// are views, so callers pass literals that last as long as the table.
Command word_command(std::string_view id, std::string_view word, Run run) {
    return {.id = id, .run = std::move(run), .word = word};
}

// Views, text and comparisons, exports and imports, saving, and the views that read their
// own words.
void add_script_views_and_files(std::vector<Command>& out) {
    // A script can change the view without opening or altering anything else, since only the view
    // of the active document is written.
    out.push_back(word_command("script.view", "view", [](App& app, const Params& p) {
        app.doc().view = view_named(arg(p, 0));
    }));
    out.push_back(word_command("script.export", "export", [](App& app, const Params& p) {
        ui::export_::scenario_export(app.export_state, p.words);
    }));
    out.push_back(word_command("script.svg", "svg", [](App& app, const Params& p) {
        ui::svgimport::scenario_svg(app, app.svg_paste, p.words);
    }));
    out.push_back(word_command("script.text", "text", [](App& app, const Params& p) {
        ui::editview::EditView& edit_view = app.doc().edit_view;
        // The glyph names must be set before the text is shaped, because shape_edit_text works on
        // what the edit view holds. The switch to the Edit view comes last, once the line is
        // ready.
        edit_view.set_glyphs(ui::editview::glyph_names_for_text(joined_words(p.words), app.doc().font));
        ui::editview::shape_edit_text(edit_view, app.doc().font);
        app.doc().view = View::Edit;
    }));
    out.push_back(word_command("script.compare", "compare", [](App& app, const Params& p) {
        ui::editview::EditView& edit_view = app.doc().edit_view;
        // The compared glyphs are inserted into the edit view, where "text" replaces what it
        // holds. Leaving the grid and switching to Edit make the result visible.
        ui::editview::insert_compared(edit_view,
                                      ui::editview::compare_glyph_list(app.doc().font, joined_words(p.words)));
        edit_view.grid_mode = false;
        app.doc().view = View::Edit;
    }));
    out.push_back(word_command("script.a11y", "a11y", [](App& app, const Params&) { app.automation.a11y_survey = 1; }));
    // "update check": a check asked for by hand, without a window to wake.
    out.push_back(word_command("script.update", "update", [](App&, const Params& p) {
        if (arg(p, 0) == "check") update::start_check({}, true);
    }));
    out.push_back(word_command("script.open_async", "openasync", [](App& app, const Params& p) {
        app.open_in_background(joined_words(p.words));
    }));
    // "save" writes a copy and leaves the document's path alone, whereas "savefont" below goes
    // through the application's own save. The words are joined so that a path of several words can
    // be given as it is.
    out.push_back(word_command("script.save_copy", "save", [](App& app, const Params& p) {
        save_copy(app, joined_words(p.words));
    }));
    out.push_back(word_command("script.save_font", "savefont", [](App& app, const Params& p) {
        const std::string file = joined_words(p.words);
        const bool ok = app.save_to_path(file);
        print_err(fmt::format("savefont {} : {}\n", file, ok ? "ok" : "échec"));
    }));
    out.push_back(word_command("script.drop_master", "dropmaster", [](App& app, const Params& p) {
        drop_master(app, joined_words(p.words));
    }));
    out.push_back(word_command("script.poster", "poster", [](App& app, const Params& p) {
        ui::poster::script_command(app, app.poster_state, p.words);
    }));
    // The lab receives two callbacks, one that opens the liquid glyph and one that runs liquid
    // commands, so it need not know those parts directly. Both capture the application by
    // reference and so must not outlive it.
    out.push_back(word_command("script.lab", "lab", [](App& app, const Params& p) {
        ui::lab::run_command(app, app.lab, p.words,
                             {.open = [&app] { ensure_liquid_glyph_open(app); },
                              .run = [&app](const std::vector<std::string>& words) { ui::liquid::run_command(app, words); }});
    }));
    out.push_back(word_command("script.note", "note", [](App& app, const Params& p) {
        app.doc().edit_view.note_text = joined_words(p.words);
    }));
}

// Display switches, the sample, inks and brushes, tabs, references, the family and new glyphs.
void add_script_settings_and_fonts(std::vector<Command>& out) {
    out.push_back(word_command("script.show", "show", [](App& app, const Params& p) {
        const bool on = switched_on(p, 1);
        const std::string what = arg(p, 0);
        // A null pointer means that the word is not a setting. Only then is "solid" tried, and any
        // other word is ignored.
        if (bool* field = display_switch(app.settings, what)) {
            *field = on;
        } else if (what == "solid") {
            app.doc().edit_view.solid_black = on;
        }
    }));
    out.push_back(word_command("script.sample", "sample", [](App& app, const Params& p) {
        app.settings.sample = joined_words(p.words);
        // The document may hold a sample of its own for the preview. It is dropped so that the
        // text just given is not hidden by it.
        app.doc().preview.sample_override.reset();
    }));
    out.push_back(word_command("script.melt", "melt", [](App& app, const Params& p) {
        melt(app, p.words.empty() ? std::nullopt : decimal_number(p.words[0]));
    }));
    out.push_back(word_command("script.brush", "brush", [](App& app, const Params& p) {
        choose_brush(app.settings, p.words);
    }));
    out.push_back(word_command("script.brace", "brace", [](App& app, const Params& p) {
        // An absent or unreadable value reaches brace as nullopt and means the axis default, while
        // the same case in "melt" above means 0.
        brace(app, p.words.empty() ? std::nullopt : decimal_number(p.words[0]));
    }));
    out.push_back(word_command("script.color", "color", [](App& app, const Params& p) { colour(app, app.colour, p.words); }));
    out.push_back(word_command("script.tab", "tab", [](App& app, const Params& p) {
        const std::string second = arg(p, 0);
        if (second == "close") {
            fire(app, "file.close", p);
        } else if (second == "next") {
            fire(app, "file.next_font", p);
        } else if (second == "prev") {
            fire(app, "file.previous_font", p);
        } else if (auto n = unsigned_index(second)) {
            // Scripts count tabs from 1 and documents are indexed from 0, so "tab 3" opens
            // document 2. Zero is handled apart, because subtracting 1 from an unsigned 0 would
            // give the largest number there is.
            app.switch_document(*n == 0 ? 0 : static_cast<std::size_t>(*n - 1));
        }
    }));
    out.push_back(word_command("script.grid", "grid", [](App& app, const Params& p) {
        ui::grid::script_command(app, app.grid_window, p.words);
    }));
    out.push_back(word_command("script.specimen", "specimen", [](App& app, const Params& p) {
        ui::specimen::specimen_command(app::specimen_host(app), p.words);
    }));
    out.push_back(word_command("script.ghostfont", "ghostfont", [](App& app, const Params& p) {
        app::set_reference_font(app, joined_words(p.words));
    }));
    out.push_back(word_command("script.classic", "classic", [](App& app, const Params& p) {
        const std::string wanted = joined_words(p.words);
        // Compares names without regard to the case of A to Z. The sizes are compared first, since
        // std::equal with one end iterator would otherwise read past a shorter second name.
        const auto same = [](std::string_view a, std::string_view b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                       const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                       return lower(x) == lower(y);
                   });
        };
        // Stops at the first entry with the wanted name and passes its index, not its name. If
        // none matches, the present reference stays.
        for (std::size_t i = 0; i < FREE_COLLECTION.size(); ++i) {
            if (same(FREE_COLLECTION[i].name, wanted)) {
                app::set_collection_reference(app, i);
                break;
            }
        }
    }));
    out.push_back(word_command("script.cursive", "cursive", [](App& app, const Params&) {
        app::create_handwritten_font(app);
    }));
    out.push_back(word_command("script.family", "family", [](App& app, const Params& p) {
        app.doc().font.info.family = joined_words(p.words);
        app.touch();
    }));
    out.push_back(word_command("script.add_glyph", "addglyph", [](App& app, const Params& p) {
        add_one_glyph(app, arg(p, 0));
    }));
}

// The guard of the frame, font lists, languages, kerning and metrics, components and the
// selection, seams and caps, tasks, the dock, the palette and the history.
void add_script_font_and_window_words(std::vector<Command>& out) {
    // Tries the guard of the frame from a script; only where backups go to a test folder.
    out.push_back(word_command("script.panic", "panic", [](App& app, const Params&) {
        // Without the variable the word does nothing. With it, the exception leaves the command
        // uncaught here, which is the point: it must reach the guard of the frame.
        if (app.services.environment->get("QUILLERY_SECOURS_DIR"))
            throw std::runtime_error("erreur interne volontaire (essai du garde-fou)");
    }));
    out.push_back(word_command("script.font_list", "font", [](App& app, const Params& p) {
        ui::fontview::font_list_command(app, p.words);
    }));
    out.push_back(word_command("script.language", "language", [](App& app, const Params& p) {
        ui::fontview::language_command(app, p.words);
    }));
    out.push_back(word_command("script.kerning", "kerning", [](App& app, const Params& p) {
        // kerning_command and vmetrics_command read the line from its first word, so the word that
        // the table has taken off is put back in front.
        ui::info::kerning_command(app, app.info, with_word("kerning", p.words));
    }));
    out.push_back(word_command("script.vmetrics", "vmetrics", [](App& app, const Params& p) {
        ui::info::vmetrics_command(app, with_word("vmetrics", p.words));
    }));
    out.push_back(word_command("script.metric_key", "metrickey", [](App& app, const Params& p) {
        metric_key(app, p.words);
    }));
    out.push_back(word_command("script.components", "components", [](App& app, const Params&) {
        const std::size_t n = align::resolve_all(app.doc().font);
        app.touch();
        print_err(fmt::format("components resolve : {} calque(s) replacé(s)\n", n));
    }));
    out.push_back(word_command("script.component", "component", [](App& app, const Params& p) {
        component(app, p.words);
    }));
    out.push_back(word_command("script.select", "select", [](App& app, const Params& p) {
        // The set is built apart and then replaces the grid selection as a whole. Names the font
        // does not have are skipped, a name given twice counts once, and "select" alone empties
        // the selection.
        std::set<std::size_t> chosen;
        for (const std::string& name : p.words)
            if (auto g = app.doc().font.glyph_index(name)) chosen.insert(*g);
        app.doc().fontview_state.grid_selection = std::move(chosen);
    }));
    // seam, curvature_line and history already have the signature of a command's action, so they
    // are stored as they are, without a lambda around them.
    out.push_back(word_command("script.seam", "seam", seam));
    out.push_back(word_command("script.curvature", "curvature", curvature_line));
    // "cap cut ANGLE" (a word that is no number reads as 0; a number that is not finite is
    // refused by the command), else round ends.
    out.push_back(word_command("script.cap", "cap", [](App& app, const Params& p) {
        if (arg(p, 0) == "cut") {
            // "cap cut 30" passes 30, while "cap cut" alone passes 0, a cut at angle zero. That
            // differs from the nullopt of the other branch, which asks for round ends.
            app::set_node_stroke_param(app, p.words.size() > 1 ? decimal_number(p.words[1]).value_or(0.0) : 0.0);
        } else {
            app::set_node_stroke_param(app, std::nullopt);
        }
    }));
    out.push_back(word_command("script.cancel_task", "cancel_task", [](App& app, const Params&) { app.cancel_task(); }));
    // The current view's tab; the dock brings it within the view's tabs when it draws.
    out.push_back(word_command("script.dock", "dock", [](App& app, const Params& p) {
        // Tabs are remembered per view, so the slot comes from the view of the active document. A
        // script should therefore choose its view before its tab.
        const std::size_t slot = dock_slot(app.doc().view);
        if (arg(p, 0) == "bottom") {
            // The bottom dock takes its number from the second word and the top dock from the
            // first: "dock bottom 2" against "dock 2". A missing or unreadable number selects tab
            // 0 in both.
            const auto n = p.words.size() > 1 ? unsigned_index(p.words[1]) : std::nullopt;
            app.dock.bottom_tab[slot] = n.value_or(0);
        } else {
            app.dock.top_tab[slot] = unsigned_index(arg(p, 0)).value_or(0);
        }
    }));
    out.push_back(word_command("script.palette", "palette", [](App& app, const Params&) {
        // Two fields are needed: one shows the information window and the other chooses its tab.
        // Setting the tab alone would leave a closed window closed.
        app.info.show_info = true;
        app.info.info_tab = ui::info::InfoTab::Colours;
    }));
    out.push_back(word_command("script.history", "history", history));
}

}  // namespace

// Each helper appends its own group and depends on nothing from the others, so a new word can go
// into whichever group suits it. Its id and word should not repeat one already in the table, since
// both serve to find a command.
void add_script(std::vector<Command>& out) {
    add_script_views_and_files(out);
    add_script_settings_and_fonts(out);
    add_script_font_and_window_words(out);
}

}  // namespace quillery::app::commands
