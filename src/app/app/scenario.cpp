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
#include "core/update/update.h"
#include "core/curvature/curvature.h"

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
        open_now(rest_of(words));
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
