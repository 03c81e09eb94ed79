// The application command lines of interface scripts ("action" lines): documents, views,
// history and the accessibility survey. Commands of views that are not built yet do
// nothing, as any unknown command does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "app/app/app.h"
#include "core/align/align.h"
#include "core/batch/batch.h"
#include "app/plantage/plantage.h"
#include "core/brush/brush.h"
#include "core/color/color.h"
#include "core/update/update.h"
#include "core/curvature/curvature.h"
#include "core/files/files.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/project/project.h"

namespace quillery::app {

namespace {

// Words at Unicode white space.
std::vector<std::string> scenario_words(std::string_view line) { return batch::split_words(line); }

// The words after the command joined with single spaces.
std::string rest_of(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1) out += ' ';
        out += words[i];
    }
    return out;
}

// Decimal digits with an optional leading "+" that fit 64 bits.
std::optional<std::uint64_t> unsigned_index(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// A 64-bit float in decimal syntax, an optional sign first; inf, infinity and NaN count.
std::optional<double> decimal_number(std::string_view word) {
    if (word.starts_with('+')) word.remove_prefix(1);
    if (word.empty() || word.starts_with('+')) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// The align words of scripts, in the order of the modes.
std::optional<std::uint8_t> align_mode(std::string_view word) {
    static constexpr std::string_view words[] = {"left", "hcenter", "right", "top", "vcenter", "bottom", "disth", "distv"};
    for (std::uint8_t i = 0; i < std::size(words); ++i)
        if (word == words[i]) return i;
    return std::nullopt;
}

View view_named(std::string_view name) {
    if (name == "font") return View::Font;
    if (name == "preview") return View::Preview;
    if (name == "collisions") return View::Collisions;
    if (name == "lab") return View::Lab;
    if (name == "poster") return View::Poster;
    if (name == "board" || name == "planche") return View::Board;
    return View::Edit;
}

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The display switch of the settings that a `show` word names; none for other words.
bool* display_switch(settings::Settings& s, std::string_view what) {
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
void save_copy_line(App& app, const std::string& path) {
    std::string failure;
    if (auto text = project::to_json(app.doc().font); !text) {
        failure = fmt::format("{} : {}", path, text.error());
    } else if (auto written = files::write_atomic(path, *text); !written) {
        lang::LanguageGuard french(false);
        failure = fmt::format("{} : {}", path, lang::io_reason(written.error()));
    }
    if (failure.empty()) return;
    // Scenario reports are French lines on standard error, whatever the run.
    app.status = failure;
    print_err(fmt::format("erreur : {}\n", failure));
}

// 0 to 1; a value that is not a number counts as 0.
double unit_clamped(double value) {
    if (std::isnan(value)) return 0.0;
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

void melt_line(App& app, std::optional<double> value) {
    const double melt = unit_clamped(value.value_or(0.0));
    app.settings.brush.melt = melt;
    const auto glyph = app.open_glyph();
    if (!glyph) return;
    model::Glyph& g = app.doc().font.glyphs[*glyph];
    auto it = g.layers.find(app.edit_layer_id());
    if (it == g.layers.end() || !it->second.ink) return;
    it->second.ink->melt = melt;
    app.touch();
}

bool same_ascii_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void brush_line(settings::Settings& s, const std::vector<std::string>& words) {
    if (words.size() > 1) {
        const std::vector<brush::Brush> presets = brush::Brush::presets();
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < presets.size() && !chosen; ++i)
            if (same_ascii_letters(presets[i].name, words[1])) chosen = i;
        if (!chosen) {
            if (auto n = unsigned_index(words[1]); n && *n < presets.size()) chosen = static_cast<std::size_t>(*n);
        }
        if (chosen) {
            s.brush = presets[*chosen];
            s.brush_preset = *chosen;
        }
    }
    if (std::find(words.begin(), words.end(), "skeleton") != words.end()) s.brush_skeleton = true;
}

// An intermediate layer of the current glyph on the first axis, edited at once.
void brace_line(App& app, std::optional<double> value) {
    const auto glyph = app.open_glyph();
    model::Font& font = app.doc().font;
    if (!glyph || font.axes.empty()) return;
    const model::Axis& axis = font.axes.front();
    const double at = value.value_or(axis.default_);
    // A location that is not a number would be saved under a key no reader gives back.
    if (!std::isfinite(at)) return;
    model::Location location;
    location.emplace(axis.tag, at);
    const std::string key = model::brace_key(location);
    std::optional<model::Layer> layer = interp::Interpolator::make(font).layer(font.glyphs[*glyph], location);
    if (!layer) {
        const auto& layers = font.glyphs[*glyph].layers;
        auto it = layers.find(app.doc().master_id);
        layer = it != layers.end() ? it->second : model::Layer{};
    }
    app.checkpoint();
    font.glyphs[*glyph].layers.insert_or_assign(key, std::move(*layer));
    app.doc().layer_override = key;
    app.touch();
}

void color_line(App& app, const std::vector<std::string>& words) {
    const auto glyph = app.open_glyph();
    if (!glyph || words.size() < 2) return;
    ui::editview::EditView& view = app.doc().edit_view;
    if (words[1] == "make") {
        std::set<std::size_t> contours;
        for (const auto& [contour, node] : view.selected_nodes) contours.insert(contour);
        const bool components = std::find(words.begin(), words.end(), "components") != words.end();
        app.checkpoint();
        if (auto made = color::make_color_glyph(app.doc().font, *glyph, contours, components); !made)
            app.status = made.error();
        view.clear_selection();
        app.touch();
    } else if (words[1] == "select") {
        view.selected_nodes.clear();
        const model::Glyph& g = app.doc().font.glyphs[*glyph];
        auto it = g.layers.find(app.edit_layer_id());
        if (it == g.layers.end()) return;
        const auto& contours = it->second.contours;
        for (std::size_t i = 2; i < words.size(); ++i) {
            const auto n = unsigned_index(words[i]);
            if (!n || *n >= contours.size()) continue;
            const auto c = static_cast<std::size_t>(*n);
            for (std::size_t k = 0; k < contours[c].nodes.size(); ++k) view.selected_nodes.emplace(c, k);
        }
    }
}

}  // namespace

void App::scenario_step(std::string_view line) {
    plantage::set_last_action(fmt::format("scénario : {}", line));
    const std::vector<std::string> words = scenario_words(line);
    if (words.empty()) return;
    const std::string& command = words[0];
    const std::string second = words.size() > 1 ? words[1] : std::string();

    if (command == "view") {
        doc().view = view_named(second);
    } else if (command == "export") {
        ui::export_::scenario_export(*this, std::vector<std::string>(words.begin() + 1, words.end()));
    } else if (command == "svg") {
        ui::svgimport::scenario_svg(*this, std::vector<std::string>(words.begin() + 1, words.end()));
    } else if (command == "text") {
        ui::editview::EditView& edit_view = doc().edit_view;
        edit_view.set_glyphs(ui::editview::glyph_names_for_text(rest_of(words), doc().font));
        ui::editview::shape_edit_text(edit_view, doc().font);
        doc().view = View::Edit;
    } else if (command == "compare") {
        ui::editview::EditView& edit_view = doc().edit_view;
        ui::editview::insert_compared(edit_view, ui::editview::compare_glyph_list(doc().font, rest_of(words)));
        doc().view = View::Edit;
    } else if (command == "a11y") {
        automation.a11y_survey = 1;
    } else if (command == "update") {
        // "update check": a check asked for by hand, without a window to wake.
        if (second == "check") update::start_check({}, true);
    } else if (command == "open") {
        open_path(rest_of(words));
    } else if (command == "openasync") {
        open_in_background(rest_of(words));
    } else if (command == "save") {
        save_copy_line(*this, rest_of(words));
    } else if (command == "dropmaster") {
        model::Font& font = doc().font;
        const std::string name = rest_of(words);
        const auto found = std::find_if(font.masters.begin(), font.masters.end(),
                                        [&](const model::Master& m) { return m.name == name; });
        if (found == font.masters.end()) return;
        const std::string id = found->id;
        checkpoint();
        font.remove_master(id);
        doc().master_id = font.masters.front().id;
        touch();
    } else if (command == "note") {
        doc().edit_view.note_text = rest_of(words);
    } else if (command == "show") {
        const bool on = words.size() < 3 || words[2] != "off";
        if (bool* field = display_switch(settings, second)) {
            *field = on;
        } else if (second == "solid") {
            doc().edit_view.solid_black = on;
        }
    } else if (command == "sample") {
        settings.sample = rest_of(words);
    } else if (command == "melt") {
        melt_line(*this, words.size() > 1 ? decimal_number(words[1]) : std::nullopt);
    } else if (command == "brush") {
        brush_line(settings, words);
    } else if (command == "brace") {
        brace_line(*this, words.size() > 1 ? decimal_number(words[1]) : std::nullopt);
    } else if (command == "color") {
        color_line(*this, words);
    } else if (command == "auto") {
        ui::filters::open(*this, ui::filters::automation_kind_named(second));
    } else if (command == "savefont") {
        const std::string file = rest_of(words);
        const bool ok = save_to_path(file);
        print_err(fmt::format("savefont {} : {}\n", file, ok ? "ok" : "échec"));
    } else if (command == "tab") {
        if (second == "close") {
            close_document();
        } else if (second == "next") {
            cycle_document(1);
        } else if (second == "prev") {
            cycle_document(-1);
        } else if (auto n = unsigned_index(second)) {
            switch_document(*n == 0 ? 0 : static_cast<std::size_t>(*n - 1));
        }
    } else if (command == "family") {
        doc().font.info.family = rest_of(words);
        touch();
    } else if (command == "addglyph") {
        model::Font& font = doc().font;
        if (second.empty() || font.glyph_index(second)) return;
        checkpoint();
        font.add_glyph(model::Glyph::make(second));
        font.reindex();
        touch();
    } else if (command == "panic") {
        // Tries the guard of the frame from a script; only where backups go to a test folder.
        if (services.environment->get("QUILLERY_SECOURS_DIR")) {
            throw std::runtime_error("erreur interne volontaire (essai du garde-fou)");
        }
    } else if (command == "filter") {
        filter_command(std::vector<std::string>(words.begin() + 1, words.end()));
    } else if (command == "font") {
        font_list_command(std::vector<std::string>(words.begin() + 1, words.end()));
    } else if (command == "language") {
        language_command(std::vector<std::string>(words.begin() + 1, words.end()));
    } else if (command == "background") {
        background_op(second == "swap" ? 1 : second == "clear" ? 2 : 0);
    } else if (command == "realign") {
        realign_backgrounds();
    } else if (command == "metrickey") {
        const auto glyph = open_glyph();
        if (!glyph || words.size() < 3) return;
        model::Glyph& g = doc().font.glyphs[*glyph];
        if (auto it = g.layers.find(edit_layer_id()); it != g.layers.end()) {
            std::optional<std::string>& key = second == "gauche" ? it->second.lsb_key
                                              : second == "droite" ? it->second.rsb_key
                                                                   : it->second.width_key;
            key = words[2];
        }
        touch();
    } else if (command == "components") {
        const std::size_t n = align::resolve_all(doc().font);
        touch();
        print_err(fmt::format("components resolve : {} calque(s) replacé(s)\n", n));
    } else if (command == "component") {
        const auto glyph = open_glyph();
        if (!glyph) {
            print_err("component : aucun glyphe actif\n");
            return;
        }
        std::string out;
        if (second == "align") {
            const bool on = words.size() < 3 || words[2] != "off";
            std::optional<std::size_t> index;
            if (words.size() > 3)
                if (auto n = unsigned_index(words[3])) index = static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX));
            const std::size_t n = align_component(*glyph, index, on);
            out += fmt::format("component align : {} composant(s) {}\n", n, on ? "aligné(s)" : "désaligné(s)");
        }
        const model::Glyph& g = doc().font.glyphs[*glyph];
        if (auto it = g.layers.find(doc().master_id); it != g.layers.end()) {
            const auto& components = it->second.components;
            for (std::size_t i = 0; i < components.size(); ++i)
                out += fmt::format("  {} {} {} ({}, {}){}\n", g.name, i, components[i].base, components[i].xform.e,
                                   components[i].xform.f, components[i].aligned ? " aligné" : "");
            out += fmt::format("  chasse {}\n", it->second.width);
        }
        print_err(out);
    } else if (command == "select") {
        std::set<std::size_t> chosen;
        for (std::size_t i = 1; i < words.size(); ++i)
            if (auto g = doc().font.glyph_index(words[i])) chosen.insert(*g);
        doc().fontview_state.grid_selection = std::move(chosen);
    } else if (command == "align") {
        if (auto mode = align_mode(second)) align_nodes(*mode);
    } else if (command == "seam") {
        const auto glyph = open_glyph();
        if (second == "slide") {
            if (auto distance = words.size() > 2 ? decimal_number(words[2]) : std::nullopt) slide_node(*distance);
        } else if (second == "continuity") {
            const auto n = words.size() > 2 ? unsigned_index(words[2]) : std::nullopt;
            settings.seam_continuity = n && *n <= 1 ? static_cast<std::uint8_t>(*n) : 2;
        } else if (second == "select" && words.size() > 3) {
            const auto c = unsigned_index(words[2]);
            const auto n = unsigned_index(words[3]);
            if (c && n)
                doc().edit_view.selected_nodes.emplace(static_cast<std::size_t>(*c), static_cast<std::size_t>(*n));
        }
        if (glyph) {
            const model::Glyph& g = doc().font.glyphs[*glyph];
            if (auto it = g.layers.find(edit_layer_id()); it != g.layers.end()) {
                print_err(fmt::format("couture {} : {} couture(s), {} contour(s), {} à-coup(s) · {}\n", g.name,
                                      it->second.seams.size(), it->second.contours.size(),
                                      curvature::jumps(it->second).size(), status));
            }
        }
    } else if (command == "curvature") {
        if (second == "comb") {
            settings.show_comb = words.size() < 3 || words[2] != "off";
        } else if (second == "tunni") {
            settings.show_tunni = words.size() < 3 || words[2] != "off";
        } else if (second == "harmonize") {
            settings.harmonize_handles = words.size() > 2 && words[2] == "handles";
            if (words.size() > 3) {
                if (auto value = decimal_number(words[3]); value && std::isfinite(static_cast<float>(*value)))
                    settings.harmonize_fidelity = std::clamp(static_cast<float>(*value), 0.f, 100.f);
            }
            harmonize_nodes();
        } else if (second == "balance") {
            balance_handles();
        } else if (second == "line") {
            smooth_line_curve_joins();
        }
        if (const auto glyph = open_glyph()) {
            const model::Glyph& g = doc().font.glyphs[*glyph];
            if (auto it = g.layers.find(edit_layer_id()); it != g.layers.end()) {
                const auto found = curvature::jumps(it->second);
                const auto line_curve = std::count_if(found.begin(), found.end(), [](const curvature::CurvatureJump& j) {
                    return j.line;
                });
                print_err(fmt::format("courbure {} : {} à-coup(s) ({} droite → courbe) · {}\n", g.name, found.size(),
                                      line_curve, status));
            }
        }
    } else if (command == "star") {
        toggle_star_node();
    } else if (command == "forms") {
        add_init_fina_forms();
    } else if (command == "anchors") {
        place_connection_anchors();
    } else if (command == "join") {
        join_touching_strokes();
    } else if (command == "join_selected_ends") {
        join_selected_ends();
    } else if (command == "guide") {
        add_symmetry_guide(second == "global", words.size() > 2 && words[2] == "v" ? 90.0 : 0.0);
    } else if (command == "cap") {
        if (second == "cut") {
            // A word that is no number reads as 0; a number that is not finite is refused by the command.
            set_node_stroke_param(words.size() > 2 ? decimal_number(words[2]).value_or(0.0) : 0.0);
        } else {
            set_node_stroke_param(std::nullopt);
        }
    } else if (command == "cancel_task") {
        cancel_task();
    } else if (command == "build_composites") {
        build_composites(second == "empty");
    } else if (command == "smooth_line_curve_joins") {
        smooth_line_curve_joins();
    } else if (command == "balance_handles") {
        balance_handles();
    } else if (command == "harmonize_nodes") {
        harmonize_nodes();
    } else if (command == "distribute_contours") {
        distribute_contours(second != "v");
    } else if (command == "duplicate_contours") {
        duplicate_contours();
    } else if (command == "scale_selection" || command == "rotate_selection") {
        if (auto value = decimal_number(second)) {
            if (command == "scale_selection") {
                scale_selection(*value);
            } else {
                rotate_selection(*value);
            }
        }
    } else if (command == "dock") {
        // The current view's tab; the dock brings it within the view's tabs when it draws.
        const std::size_t slot = dock_slot(doc().view);
        if (second == "bottom") {
            const auto n = words.size() > 2 ? unsigned_index(words[2]) : std::nullopt;
            dock_bottom_tab[slot] = n.value_or(0);
        } else {
            dock_top_tab[slot] = unsigned_index(second).value_or(0);
        }
    } else if (command == "script") {
        scripts_command(words, line);
    } else if (command == "kerning") {
        kerning_command(words);
    } else if (command == "vmetrics") {
        vmetrics_command(words);
    } else if (command == "palette") {
        show_info = true;
        info_tab = ui::info::InfoTab::Colours;
    } else if (command == "cmd") {
        console.open = true;
        run_console(rest_of(words));
    } else if (command == "history") {
        if (auto n = unsigned_index(second)) go_to_history(static_cast<std::size_t>(std::min<std::uint64_t>(*n, SIZE_MAX)));
        const std::vector<UndoEntry>& undo = doc().undo;
        const std::vector<UndoEntry>& redo = doc().redo;
        std::string out;
        const std::size_t u = undo.size();
        const std::size_t r = redo.size();
        for (std::size_t k = 0; k < r; ++k) {
            // The redo list's last entry is the next to redo; the one redone last comes first.
            out += fmt::format("historique {} (annulé) : {}\n", u + r - k, redo[k].label);
        }
        for (std::size_t k = u; k > 0; --k) {
            out += fmt::format("historique {}{} : {}\n", k, k == u ? " (courant)" : "", undo[k - 1].label);
        }
        print_err(out);
    }
}

}  // namespace quillery::app
