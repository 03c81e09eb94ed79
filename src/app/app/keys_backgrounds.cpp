// Background commands (copy, swap, clear, realign the background image), metric keys and
// component alignment. Each keeps its undo step only when it changed the font.
#include <algorithm>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/session/font_edit.h"
#include "app/app/menu_commands.h"
#include "app/lang/lang.h"
#include "core/cursive/cursive.h"
#include "core/edit/edit.h"
#include "core/realign/realign.h"

namespace quillery::app {

namespace {

// In English the singular goes with 1 only, in French with 0 and 1.
bool singular(bool english, std::size_t n) { return lang::tr(english, n < 2, n == 1); }

}  // namespace

// The work happens in the callback, which run_target_layers_command calls with a layer to edit in
// place. The callback counts the layers that really differ afterwards, and the status is built
// from that count once the command has returned.
void background_op(Session& session, std::uint8_t mode) {
    std::size_t changed = 0;
    session.run_target_layers_command([&](model::Layer& layer) -> std::optional<std::string> {
        // Copied before the edit so the comparison below can tell a real change from an idle one:
        // swapping two identical drawings, or clearing an empty background, leaves the layer equal
        // and adds nothing to the count.
        const model::Layer before = layer;
        switch (mode) {
            case 0: layer.background = layer.contours; break;
            // Just the two outlines trade places; the switch leaves the layer's other fields as
            // they were, so a second swap restores the first state.
            case 1: std::swap(layer.contours, layer.background); break;
            // Modes other than 0 and 1 all land here, so a new mode needs its own case above or it
            // will erase the background.
            default: layer.background.clear(); break;
        }
        if (!(layer == before)) ++changed;
        return std::nullopt;
    });
    // The count is of the glyphs whose layer changed, not of the targets.
    const bool one = singular(session.english, changed);
    // Set after the command, so this count replaces a status the command may have left. With 0
    // changed, French takes the singular form and English the plural; with 1, both take the
    // singular.
    session.status = fmt::format("{}\u00a0{}", changed,
                         lang::tr(session.english, (one ? "arrière-plan modifié" : "arrière-plans modifiés"),
                                  (one ? "background changed" : "backgrounds changed")));
}

// Two counters choose the final message: processed counts the layers that had something to
// realign, realigned those where realign_layer returned a result. Overlaps are summed for the
// second group alone.
void realign_backgrounds(Session& session) {
    const char* none_en = "No background to realign (image or specimen piece)";
    const char* none_fr = "Aucun fond à recaler (image ou morceau de spécimen)";
    std::size_t processed = 0;
    std::size_t realigned = 0;
    double before_sum = 0.0;
    double after_sum = 0.0;
    const std::vector<model::ScanGlyph>& scans = session.doc().font.scans;
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) {
        session.status = lang::tr(session.english, none_fr, none_en);
        return;
    }
    // Read once before the command, so that each chosen glyph is edited on the same layer id.
    const std::string layer_id = session.edit_layer_id();
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            model::Layer* layer = edit.layer(g, layer_id);
            if (!layer) continue;
            const std::string& name = edit.font().glyphs[g].name;
            const model::ScanGlyph* piece = nullptr;
            for (const model::ScanGlyph& s : scans)
                if (s.name == name) {
                    // The first scan bearing the glyph's name settles the search. If it has no
                    // image, piece stays null and a later scan of the same name is not tried.
                    if (s.image) piece = &s;
                    break;
                }
            // A specimen piece is realigned only once it has been placed on this layer.
            if (!layer->image && !(piece && layer->scan_xform)) continue;
            // Counted before the attempt, so a layer whose background is already in place still
            // counts as processed and is not reported as having no background.
            ++processed;
            if (auto moved = realign::realign_layer(*layer, piece)) {
                ++realigned;
                before_sum += moved->before;
                after_sum += moved->after;
            }
        }
        // The text is empty because the real message depends on the counters and is written below,
        // after the command.
        return std::string();
    });
    session.doc().edit_view.clear_selection();
    if (processed == 0) {
        session.status = lang::tr(session.english, none_fr, none_en);
    } else if (realigned == 0) {
        session.status = lang::tr(session.english, "Fonds déjà bien posés\u00a0: rien n’a changé",
                                  "Backgrounds already in place: nothing changed");
    } else {
        // Cannot be zero in this branch. The mean is over the realigned layers: with 3 processed
        // and 2 realigned, overlaps of 0.60 and 0.80 becoming 0.90 and 0.94 give 2/3 and 70 % → 92
        // %.
        const double n = static_cast<double>(realigned);
        session.status = fmt::format("{} {}/{} · {} {:.0f}\u00a0% → {:.0f}\u00a0%", lang::tr(session.english, "Fonds recalés\u00a0:",
                                                                                             "Backgrounds realigned:"),
                             realigned, processed, lang::tr(session.english, "recouvrement moyen", "average overlap"),
                             before_sum / n * 100.0, after_sum / n * 100.0);
    }
}

std::size_t update_metric_keys(Session& session, bool loud) {
    model::Font& font = session.doc().font;
    const std::vector<std::string> masters = model::master_ids(font.masters);
    bool any_key = false;
    for (const model::Glyph& g : font.glyphs) {
        for (const auto& [id, layer] : g.layers)
            if (layer.lsb_key || layer.rsb_key || layer.width_key) {
                // Leaves the loop over layers; the test after it leaves the loop over glyphs.
                any_key = true;
                break;
            }
        if (any_key) break;
    }
    // Returning here spares a font without keys the full copy made further down.
    if (!any_key) {
        if (loud)
            session.status = lang::tr(session.english, "Aucune clé de métrique\u00a0: tapez =H, =|H ou =H+10 dans les champs Clés du panneau Propriétés.",
                                      "No metric key: type =H, =|H or =H+10 in the Keys fields of the Properties panel.");
        return 0;
    }
    // The quiet path edits the font but pushes no undo step, sets no modified flag, leaves the
    // revision alone and writes no status. A caller that needs one of these has to see to it
    // itself.
    if (!loud) {
        std::size_t n = 0;
        for (const std::string& id : masters) n += edit::apply_metric_keys(font, id, session.settings.backdrop_follows);
        return n;
    }
    // The step is pending until a metric moved.
    const std::string label = session.step_label();
    // apply_metric_keys edits the font in place, so the snapshot must be taken before the loop. It
    // is handed to the undo step if something moved, and otherwise freed on return.
    auto before = std::make_unique<model::Font>(font);
    std::size_t n = 0;
    // The counts of the masters are added up: 2 in one master and 3 in another are reported as 5.
    for (const std::string& id : masters) n += edit::apply_metric_keys(font, id, session.settings.backdrop_follows);
    ++session.revision;
    if (n > 0) {
        session.push_undo(label, FontSnapshot{std::move(before)});
        session.doc().modified = true;
    }
    const bool one = singular(session.english, n);
    session.status = fmt::format("{}\u00a0{}", n,
                         lang::tr(session.english, (one ? "métrique mise à jour d’après les clés" : "métriques mises à jour d’après les clés"),
                                  (one ? "metric updated from keys" : "metrics updated from keys")));
    return n;
}

// Collects the components whose flag differs before touching anything, so the calls that return 0
// leave neither an undo step nor a change.
std::size_t align_component(Session& session, std::size_t glyph_index, std::optional<std::size_t> component, bool aligned) {
    model::Font& font = session.doc().font;
    const std::string master = session.doc().master_id;
    if (glyph_index >= font.glyphs.size()) return 0;
    auto it = font.glyphs[glyph_index].layers.find(master);
    if (it == font.glyphs[glyph_index].layers.end()) return 0;
    std::vector<std::size_t> concerned;
    const std::vector<model::Component>& components = it->second.components;
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Without an index, the whole list is considered. An index past the end matches nothing
        // and ends in the return of 0 below.
        if (component && *component != i) continue;
        // For flags true, false, false and a request to align them all, indices 1 and 2 are kept
        // and the result is 2.
        if (components[i].aligned != aligned) concerned.push_back(i);
    }
    if (concerned.empty()) return 0;
    std::string label = aligned ? lang::tr(session.english, "Aligner un composant", "Align component")
                                : lang::tr(session.english, "Désaligner un composant", "Unalign component");
    // A layer step keeps only the edited layer: with an override edited, the master's layer
    // that changes here needs the whole font.
    if (session.edit_layer_id() == master) {
        session.checkpoint_layer(glyph_index, master, std::move(label));
    } else {
        session.checkpoint_font(std::move(label));
    }
    // The iterator was found before the checkpoint, so the checkpoint must leave the live layer
    // map in place. The flags change after it, so that the saved state holds the old values.
    for (std::size_t i : concerned) it->second.components[i].aligned = aligned;
    session.touch();
    return concerned.size();
}

// ---- joined scripts ----

namespace {

// A whole-font command whose status is the operation's count, changed or not.
// The count is the message even when nothing changed: "0 glyphs without connection anchors"
// tells the designer more than "Nothing changed".
void run_count_command(Session& session, const std::function<std::string(model::Font&)>& operation) {
    // Kept outside the callback so the text survives the command and can be shown when it reports
    // no change.
    std::string message;
    const bool changed = session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        message = operation(edit.whole());
        return message;
    });
    if (!changed) session.status = message;
}

}  // namespace

void add_init_fina_forms(Session& session) {
    run_count_command(session, [&](model::Font& font) {
        // The full suffix list is passed, so initial and final forms are requested in a single
        // call. Automatic features are then switched on whatever the count is.
        const std::size_t n =
            cursive::add_forms(font, {std::begin(cursive::FORM_SUFFIXES), std::end(cursive::FORM_SUFFIXES)});
        // The touch that follows then wires the new forms into the contextual alternates.
        font.auto_features = true;
        return fmt::format("{} {}", n,
                           lang::tr(session.english, "forme(s) initiale(s) et finale(s) créée(s), branchées en calt par les features "
                                                     "automatiques",
                                    "initial and final form(s) created, wired into calt by the automatic features"));
    });
}

void place_connection_anchors(Session& session) {
    const std::string master = session.doc().master_id;
    run_count_command(session, [&](model::Font& font) {
        const double height = cursive::connect_height(font, master);
        // The layers are those of the master the height was read from.
        std::string_view id = master;
        // If the current master's id is not in the font's list, the first master is used, which
        // requires a non-empty list. The id is a view into that string or the local copy, so
        // neither may change while it is in use.
        if (std::none_of(font.masters.begin(), font.masters.end(), [&](const model::Master& m) { return m.id == master; }))
            id = font.masters.front().id;
        const std::size_t n = cursive::connection_anchors(font, id, height);
        const bool one = singular(session.english, n);
        // The height is rounded for display alone: anchors placed at 250.4 are reported at 250.
        return fmt::format("{}\u00a0{} {:.0f}", n,
                           lang::tr(session.english, (one ? "glyphe avec ancres entry et exit à la hauteur"
                                    : "glyphes avec ancres entry et exit à la hauteur"),
                                    (one ? "glyph with entry and exit anchors at height"
                                    : "glyphs with entry and exit anchors at height")),
                           height);
    });
}

// Takes no master or height: the operation receives the font as a whole, whichever master is being
// edited.
void remove_connection_anchors(Session& session) {
    run_count_command(session, [&](model::Font& font) {
        const std::size_t n = cursive::remove_connection_anchors(font);
        const bool one = singular(session.english, n);
        return fmt::format("{}\u00a0{}", n,
                           lang::tr(session.english, (one ? "glyphe sans ancres de liaison" : "glyphes sans ancres de liaison"),
                                    (one ? "glyph without connection anchors" : "glyphs without connection anchors")));
    });
}

// Unlike placing, no height is read here and no master is chosen; the recomputation works from the
// font alone.
void refresh_connection_anchors(Session& session) {
    run_count_command(session, [&](model::Font& font) {
        const std::size_t n = cursive::refresh_connection_anchors(font);
        const bool one = singular(session.english, n);
        return fmt::format("{}\u00a0{}", n,
                           lang::tr(session.english, (one ? "glyphe aux ancres de liaison recalculées"
                                    : "glyphes aux ancres de liaison recalculées"),
                                    (one ? "glyph with recomputed connection anchors"
                                    : "glyphs with recomputed connection anchors")));
    });
}

}  // namespace quillery::app
