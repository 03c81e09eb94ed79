// The Edit family: undo and redo, and the alignment of the selected nodes.
#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/app/glyph_commands.h"

namespace quillery::app::commands {

namespace {

// The modes of `app::align_nodes` in order, by the word scripts and the canvas name them.
struct AlignMode {
    std::string_view id;
    std::string_view word;
    std::string_view english;
    std::string_view french;
};
constexpr AlignMode align_modes[] = {
    {"edit.align_nodes.left", "left", "Left", "À gauche"},
    {"edit.align_nodes.hcenter", "hcenter", "Center horizontally", "Centrer en largeur"},
    {"edit.align_nodes.right", "right", "Right", "À droite"},
    {"edit.align_nodes.top", "top", "Top", "En haut"},
    {"edit.align_nodes.vcenter", "vcenter", "Center vertically", "Centrer en hauteur"},
    {"edit.align_nodes.bottom", "bottom", "Bottom", "En bas"},
    {"edit.align_nodes.disth", "disth", "Distribute horizontally", "Répartir en largeur"},
    {"edit.align_nodes.distv", "distv", "Distribute vertically", "Répartir en hauteur"},
};

}  // namespace

void add_edit(std::vector<Command>& out) {
    out.push_back({.id = "edit.undo", .english = "Undo", .french = "Annuler", .shortcut = "Ctrl+Z",
                   .run = [](App& app, const Params&) { app.undo_and_refresh(); }, .repeat = true});
    out.push_back({.id = "edit.redo", .english = "Redo", .french = "Rétablir", .shortcut = "Ctrl+Shift+Z",
                   .run = [](App& app, const Params&) { app.redo_and_refresh(); }, .repeat = true});
    for (std::uint8_t mode = 0; mode < std::size(align_modes); ++mode) {
        const AlignMode& m = align_modes[mode];
        out.push_back({.id = m.id, .english = m.english, .french = m.french,
                       .run = [mode](App& app, const Params&) { app::align_nodes(app, mode); }});
    }
    // "align left": the mode by its word; a word that names none does nothing.
    out.push_back({.id = "edit.align_nodes", .run = [](App& app, const Params& p) {
                       if (p.words.empty()) return;
                       for (const AlignMode& m : align_modes)
                           if (m.word == p.words.front()) fire(app, m.id, p);
                   },
                   .word = "align"});
}

// The id of an alignment mode as `app::align_nodes` numbers them; empty past the last.
std::string_view align_nodes_id(std::uint8_t mode) {
    return mode < std::size(align_modes) ? align_modes[mode].id : std::string_view();
}

}  // namespace quillery::app::commands
