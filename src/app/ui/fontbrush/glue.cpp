// The Font brush window on the application: one brush for every inked layer of the edited
// master, applied live, kept by Apply as one step or written back by Cancel.
#include "app/ui/fontbrush/glue.h"

#include <memory>

#include <fmt/format.h>

#include "core/brush/brush.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"

namespace quillery::ui::fontbrush {

namespace {

// The layers of the entries' glyphs take the brushes they had in `opening` (every layer,
// every contour still there); true when something changed.
bool write_back(model::Font& font, const model::Font& opening, const std::vector<Entry>& entries) {
    // Glyphs are matched by name, layers by key and contours by index; whatever has no counterpart
    // in `opening` is left alone. Just the brushes are copied, so outline edits made since opening
    // survive. The result tells `cancel` whether a parked document was really modified.
    bool changed = false;
    for (const Entry& e : entries) {
        model::Glyph* glyph = font.glyph(e.glyph);
        const model::Glyph* before = opening.glyph(e.glyph);
        if (!glyph || !before) continue;
        for (auto& [key, layer] : glyph->layers) {
            auto old = before->layers.find(key);
            if (old == before->layers.end()) continue;
            if (layer.ink != old->second.ink) {
                layer.ink = old->second.ink;
                changed = true;
            }
            const std::size_t n = std::min(layer.contours.size(), old->second.contours.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (layer.contours[i].ink == old->second.contours[i].ink) continue;
                layer.contours[i].ink = old->second.contours[i].ink;
                changed = true;
            }
        }
    }
    return changed;
}

// Whether the entries' glyphs carry other brushes than at opening.
bool brushes_changed(const model::Font& font, const model::Font& opening, const std::vector<Entry>& entries) {
    // Walks the same glyphs, layers and contours as `write_back` and answers whether that would
    // change something. The two must stay in step, or an undo step could be pushed for nothing or
    // be left out.
    for (const Entry& e : entries) {
        const model::Glyph* glyph = font.glyph(e.glyph);
        const model::Glyph* before = opening.glyph(e.glyph);
        if (!glyph || !before) continue;
        for (const auto& [key, layer] : glyph->layers) {
            auto old = before->layers.find(key);
            if (old == before->layers.end()) continue;
            if (layer.ink != old->second.ink) return true;
            const std::size_t n = std::min(layer.contours.size(), old->second.contours.size());
            for (std::size_t i = 0; i < n; ++i)
                if (layer.contours[i].ink != old->second.contours[i].ink) return true;
        }
    }
    return false;
}

// Other undo entries were pushed in the document since the window opened.
bool steps_between(const app::Document& doc, const State& s) {
    // The count alone is not enough: with 5 entries at opening, dropping one and pushing another
    // gives 5 again, and only the newest entry's time shows the difference.
    if (doc.undo.size() != s.undo_count) return true;
    if (doc.undo.empty()) return s.undo_time.has_value();
    return !s.undo_time || doc.undo.back().time != *s.undo_time;
}

const char* step_label(bool english) { return lang::tr(english, "Pinceau de la fonte", "Font brush"); }

// The entries still name glyphs that have the edited layer in the window's document.
bool still_matches(const app::Session& session, const State& s) {
    // An entry whose glyph was renamed or removed, or which lost the layer, makes this false, and
    // `frame_window` then cancels. Glyphs added since opening do not matter.
    if (session.doc().backup_id != s.document) return false;
    for (const Entry& e : s.entries) {
        const model::Glyph* g = session.doc().font.glyph(e.glyph);
        if (!g || !g->layers.contains(s.layer_id)) return false;
    }
    return true;
}

// Must come last in `commit` and `cancel`, which both read `opening` and `entries`. Dropping
// `opening` also frees a copy of the whole font. The sample text and the two checkboxes are kept
// for the next opening.
void close(State& s) {
    s.open = false;
    s.opening.reset();
    s.entries.clear();
    s.applied.reset();
}

// The code points of a UTF-8 text; a byte that starts no sequence stands for itself.
std::vector<std::uint32_t> code_points(std::string_view text) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the sequence length, and the masks below strip
        // them. For é, bytes C3 A9, the length is 2, the first byte leaves 3, and 3 shifted by 6
        // with 29 hex added makes E9.
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        std::uint32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // The bound on `i + k` stops at the end of the text, so a sequence cut short there is read
        // from the bytes it has.
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

}  // namespace

bool open(app::Session& session, State& s) {
    // Opening twice first writes the earlier brushes back; otherwise the live trial brushes would
    // be recorded as the opening state and Cancel could no longer restore the real ones.
    if (s.open) cancel(session, s);
    const std::string layer_id = session.edit_layer_id();
    std::vector<Entry> entries;
    for (const model::Glyph& g : session.doc().font.glyphs) {
        auto it = g.layers.find(layer_id);
        if (it == g.layers.end() || !it->second.ink) continue;
        Entry e{g.name, *it->second.ink, {}};
        // A contour without its own brush still gets an empty slot, so index i here matches
        // contour i in `apply_live`.
        for (const model::Contour& c : it->second.contours) e.stroke_brushes.push_back(c.ink);
        entries.push_back(std::move(e));
    }
    // Nothing in `s` has been filled in yet, so a refusal leaves the window closed with just a
    // status message.
    if (entries.empty()) {
        session.status = lang::tr(session.english,
            "Aucun calque encré dans ce master : encrez des tracés ouverts ou squelettisez le dessin d'abord.",
            "No inked layer in this master: ink open paths or skeletonise the drawing first.");
        return false;
    }
    const app::Document& doc = session.doc();
    // Has to read `entries` before the next line moves them away.
    s.brush = most_common_brush(entries);
    s.entries = std::move(entries);
    s.layer_id = layer_id;
    s.document = doc.backup_id;
    s.opening = doc.font;
    s.undo_count = doc.undo.size();
    s.undo_time = doc.undo.empty() ? std::nullopt : std::optional(doc.undo.back().time);
    // With nothing recorded as applied, the next `frame_window` applies the brush at once, so the
    // inked layers take the most common brush even before the user touches a setting.
    s.applied.reset();
    s.factor = 1.0;
    s.open = true;
    return true;
}

// Stroke widths are worked out from the entries saved at opening, and layer widths from `s.brush`,
// not from what the layers now hold, so repeated calls do not add up: a width of 20 at factor 2
// and then 1.5 ends at 30, not 60. No undo step is pushed here; that is left to `commit`.
void apply_live(app::Session& session, State& s) {
    if (!s.open || session.doc().backup_id != s.document) return;
    const auto [thin, thick] = scaled_widths(s.brush, s.factor);
    model::Brush applied = s.brush;
    applied.min = thin;
    applied.max = thick;
    model::Font& font = session.doc().font;
    for (const Entry& e : s.entries) {
        model::Glyph* g = font.glyph(e.glyph);
        if (!g) continue;
        auto it = g->layers.find(s.layer_id);
        if (it == g->layers.end()) continue;
        model::Layer& layer = it->second;
        layer.ink = applied;
        // Contours may have been added or removed since opening; those beyond the saved list keep
        // their brush.
        const std::size_t n = std::min(layer.contours.size(), e.stroke_brushes.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<model::Brush>& own = e.stroke_brushes[i];
            // A stroke whose brush equals its layer's opening brush has no difference to keep, so
            // it is cleared like one without a brush. Others keep their ratio: a 30–90 stroke in a
            // 20–60 layer becomes 60–180 when the layer goes to 40–120.
            if (!s.keep_own || !own || same_brush(*own, e.brush)) layer.contours[i].ink.reset();
            else layer.contours[i].ink = proportional_brush(*own, e.brush, thin, thick, s.brush);
        }
    }
    session.touch();
}

void commit(app::Session& session, State& s) {
    if (!s.open) return;
    // Without the opening font, or with another document in front, there is nothing to commit
    // against, and `cancel` handles putting the brushes back.
    if (session.doc().backup_id != s.document || !s.opening) {
        cancel(session, s);
        return;
    }
    // Settings changed in the same frame as the click on Apply have not reached the layers yet,
    // since `frame_window` applies before it draws the window.
    apply_live(session, s);
    const auto [thin, thick] = scaled_widths(s.brush, s.factor);
    model::Font& font = session.doc().font;
    if (s.all_masters) {
        for (const model::Master& m : font.masters) {
            // The edited master was already done by `apply_live`; scaling it here would enlarge it
            // a second time.
            if (m.id == s.layer_id) continue;
            for (const Entry& e : s.entries) {
                model::Glyph* g = font.glyph(e.glyph);
                if (!g) continue;
                auto it = g->layers.find(m.id);
                if (it == g->layers.end() || !it->second.ink) continue;
                model::Layer& layer = it->second;
                // Live application leaves the other masters alone, so this is still the layer's
                // brush from before the commit. It is copied because the strokes below are
                // compared and scaled against it while the layer gets a new one.
                const model::Brush lb = *layer.ink;
                // The reference is the edited master's brush at opening. If that was 20–60 and
                // becomes 30–90, a 40–120 layer in another master becomes 60–180.
                const model::Brush n = proportional_brush(lb, e.brush, thin, thick, s.brush);
                for (model::Contour& c : layer.contours) {
                    // Strokes are measured against their own layer's old brush and carried to its
                    // new widths, so they keep their ratio within this master.
                    if (!s.keep_own || !c.ink || same_brush(*c.ink, lb)) c.ink.reset();
                    else c.ink = proportional_brush(*c.ink, lb, n.min, n.max, s.brush);
                }
                layer.ink = n;
            }
        }
        session.touch();
    }
    // Applying a setting that leaves the brushes as they were adds no undo step.
    if (brushes_changed(font, *s.opening, s.entries)) {
        if (!steps_between(session.doc(), s)) {
            session.push_undo(step_label(session.english), app::FontSnapshot{std::make_unique<model::Font>(*s.opening)});
        } else {
            // Steps came between: the step writes back only the brushes, never undoes them.
            auto before = std::make_unique<model::Font>(font);
            // The snapshot starts as the current font and gets the old brushes, so undoing this
            // step keeps the edits made in between.
            write_back(*before, *s.opening, s.entries);
            session.push_undo(step_label(session.english), app::FontSnapshot{std::move(before)});
        }
    }
    session.status = fmt::format("{} {} {:.0f}–{:.0f} · {} {}", lang::tr(session.english, "Pinceau de la fonte :", "Font brush:"),
                             s.brush.name, thin, thick, s.entries.size(),
                             lang::tr(session.english, "calque(s) encré(s)", "inked layer(s)"));
    close(s);
}

// Besides the Cancel button, this is reached when the window is opened again, when the entries no
// longer match, and when `commit` finds another document.
void cancel(app::Session& session, State& s) {
    if (!s.open) return;
    if (s.opening) {
        if (session.doc().backup_id == s.document) {
            model::Font& font = session.doc().font;
            if (brushes_changed(font, *s.opening, s.entries)) {
                // Only when other steps came between does the write-back become a step of
                // its own; otherwise the session never left one.
                if (steps_between(session.doc(), s))
                    session.push_undo(step_label(session.english), app::FontSnapshot{std::make_unique<model::Font>(font)});
                write_back(font, *s.opening, s.entries);
                session.doc().edit_view.clear_selection();
                session.touch();
            }
        } else if (app::Document* parked = session.document_with_id(s.document)) {
            if (write_back(parked->font, *s.opening, s.entries)) parked->modified = true;
        }
    }
    close(s);
}

// Runs the same steps as the window: open, set the brush and factor, apply live. Without the word
// apply the window stays open on the result.
void run_command(app::Session& session, State& s, const std::vector<std::string>& words) {
    if (!open(session, s)) return;
    const Words asked = read_words(words);
    if (asked.factor) s.factor = *asked.factor;
    if (!asked.preset.empty())
        if (auto preset = preset_named(asked.preset)) s.brush = *preset;
    apply_live(session, s);
    // Recorded so the next `frame_window` does not apply the same setting again; the tuple must
    // list the same values in the same order as `wanted` there. It comes before `commit`, whose
    // `close` clears it.
    s.applied = std::tuple(s.brush, s.factor, s.keep_own);
    if (asked.apply) commit(session, s);
}

void frame_window(app::Session& session, State& s) {
    if (!s.open) return;
    // Checked before the live application, so a setting is not pushed into a document or glyphs
    // the entries no longer describe.
    if (!still_matches(session, s)) {
        cancel(session, s);
        return;
    }
    const auto wanted = std::tuple(s.brush, s.factor, s.keep_own);
    // The layers are rewritten only when the brush, factor or stroke choice differs from the last
    // application, not on each frame. `all_masters` is left out because it matters to `commit`
    // alone.
    if (!s.applied || *s.applied != wanted) {
        s.applied = wanted;
        apply_live(session, s);
    }
    View view;
    view.inked_layers = s.entries.size();
    view.layer_id = s.layer_id;
    view.english = session.english;
    const model::Font& font = session.doc().font;
    if (const model::Master* m = font.master(session.doc().master_id)) {
        view.ascender = m->ascender;
        view.descender = m->descender;
    }
    model::Brush trial = s.brush;
    // The same computation as in `apply_live`, so the sample shows the widths the layers receive.
    std::tie(trial.min, trial.max) = scaled_widths(s.brush, s.factor);
    for (std::uint32_t cp : code_points(s.sample)) {
        // The limit of 14 counts layers that are drawn; characters without a glyph, ink or
        // contours are skipped and use none of it.
        if (view.preview.size() >= 14) break;
        const auto index = font.glyph_for_char(cp);
        if (!index) continue;
        const auto& layers = font.glyphs[*index].layers;
        auto it = layers.find(s.layer_id);
        if (it == layers.end() || !it->second.ink || it->second.contours.empty()) continue;
        // Inking works on a copy, so the preview leaves the font untouched.
        model::Layer copy = it->second;
        copy.ink = trial;
        view.preview.push_back(brush::inked(copy));
    }
    const Action action = window(s, view, session.palette);
    // Handled after the window is drawn, since both calls close the state and clear the entries.
    // Apply wins if both were reported in one frame.
    if (action.apply) commit(session, s);
    else if (action.cancel) cancel(session, s);
}

}  // namespace quillery::ui::fontbrush
