// The undo history, the road of a command and the touch that follows every change.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/brush_tool.h"
#include "app/app/filters.h"
#include "app/session/font_edit.h"
#include "app/app/fonts.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "core/align/align.h"
#include "core/align/rewritten.h"
#include "core/board/board.h"
#include "core/edit/edit.h"
#include "core/features/features.h"
#include "core/project/project.h"
#include "core/seam/seam.h"

namespace quillery::app {

namespace {

// The number of a board's mount name: "+" then digits, no overflow.
std::optional<std::uint64_t> mount_number(std::string_view name) {
    if (name.size() <= board::MOUNT_PREFIX.size() || !name.starts_with(board::MOUNT_PREFIX)) return std::nullopt;
    std::string_view rest = name.substr(board::MOUNT_PREFIX.size());
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool same_font(const model::Font& a, const model::Font& b) {
    // The project text covers every saved field; a change nobody saves is no change.
    auto ta = project::to_json(a);
    auto tb = project::to_json(b);
    return ta && tb && *ta == *tb;
}

}  // namespace

std::optional<std::size_t> App::open_glyph() const {
    return doc().edit_view.current_glyph_index(doc().font);
}

std::string App::edit_layer_id() const {
    const Document& d = doc();
    if (d.view == View::Edit && d.layer_override) {
        if (auto g = open_glyph(); g && d.font.glyphs[*g].layers.contains(*d.layer_override)) return *d.layer_override;
    }
    return d.master_id;
}

std::shared_ptr<const model::Layer> display_layer(const App& app, std::size_t glyph_index) {
    std::string id = app.edit_layer_id();
    const model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return nullptr;
    const auto it = font.glyphs[glyph_index].layers.find(id);
    if (it == font.glyphs[glyph_index].layers.end()) return nullptr;
    const model::Layer& layer = it->second;
    App::DisplayLayerCache& cache = app.display_layer_cache;
    if (cache.shown && cache.layer_id == id && cache.revision == app.revision && cache.glyph == glyph_index &&
        cache.source == layer) {
        return cache.shown;
    }
    // The inker the program installed turns the strokes into their outline (structural when
    // the brush allows it, sampled otherwise); without one the skeleton is drawn as it is.
    const model::Inker inker = model::inker();
    auto shown = std::make_shared<const model::Layer>(layer.ink && inker ? inker(layer) : layer);
    cache = App::DisplayLayerCache{std::move(id), app.revision, glyph_index, layer, shown};
    return shown;
}

std::vector<std::size_t> App::targets() const {
    const Document& d = doc();
    switch (d.view) {
        case View::Font: {
            std::vector<std::size_t> out;
            for (std::size_t i : d.fontview_state.grid_selection)
                if (i < d.font.glyphs.size()) out.push_back(i);
            return out;
        }
        case View::Poster:
        case View::Board:
        case View::Lab: return {};
        default: {
            if (auto g = open_glyph()) return {*g};
            return {};
        }
    }
}

std::string App::step_label() const {
    if (auto label = plantage::last_action_since(frame_start)) return *label;
    return lang::tr(english, "Modification", "Edit");
}

void App::push_undo(std::string label, Snapshot snapshot) {
    std::vector<UndoEntry>& undo = doc().undo;
    std::vector<UndoEntry>& redo = doc().redo;
    undo.push_back(UndoEntry{std::move(snapshot), std::move(label), services.clock->now()});
    if (undo.size() > undo_limit) undo.erase(undo.begin());
    redo.clear();
}

void App::checkpoint_font(std::string label) {
    // A step never holds a previewed drawing: the unfiltered one comes back first.
    app::cancel_preview(*this);
    push_undo(std::move(label), FontSnapshot{std::make_unique<model::Font>(doc().font)});
}

void App::checkpoint_layer(std::size_t glyph_index, std::string layer_id, std::string label) {
    app::cancel_preview(*this);
    const model::Font& font = doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto it = glyph.layers.find(layer_id);
    if (it == glyph.layers.end()) return;
    push_undo(fmt::format("{} · {}", label, glyph.name), LayerSnapshot{std::make_unique<model::Layer>(it->second), glyph.name, std::move(layer_id)});
}

void App::checkpoint() {
    std::string label = step_label();
    const std::size_t n = targets().size();
    if (n > 1) label = fmt::format("{} · {}\u00a0{}", label, n, lang::tr(english, "glyphes", "glyphs"));
    checkpoint_font(std::move(label));
}

void App::checkpoint_glyph(std::size_t glyph_index) { checkpoint_layer(glyph_index, edit_layer_id(), step_label()); }

void App::checkpoint_glyph_as(std::size_t glyph_index, std::string label) {
    checkpoint_layer(glyph_index, edit_layer_id(), std::move(label));
}

std::optional<Snapshot> App::apply_undo_entry(Snapshot snapshot) {
    // What is put back was never weighed against the index of who uses whom.
    doc().align_settled = 0;
    doc().keys_settled = 0;
    doc().features_settled = 0;
    model::Font& font = doc().font;
    std::string& master_id = doc().master_id;
    if (auto* whole = std::get_if<FontSnapshot>(&snapshot)) {
        if (!whole->font) return std::nullopt;
        auto previous = std::make_unique<model::Font>(std::move(font));
        font = std::move(*whole->font);
        font.reindex();
        if (!font.master(master_id)) master_id = font.masters.empty() ? std::string() : font.masters.front().id;
        return FontSnapshot{std::move(previous)};
    }
    auto& layer = std::get<LayerSnapshot>(snapshot);
    if (auto n = mount_number(layer.glyph); n && !font.glyph(layer.glyph)) {
        if (*n >= font.boards.size()) return std::nullopt;
        std::swap(*layer.layer, font.boards[static_cast<std::size_t>(*n)].canvas);
        return std::optional<Snapshot>(std::move(snapshot));
    }
    model::Glyph* glyph = font.glyph(layer.glyph);
    if (!glyph) return std::nullopt;
    auto it = glyph->layers.find(layer.layer_id);
    if (it == glyph->layers.end()) {
        glyph->layers.emplace(layer.layer_id, std::move(*layer.layer));
        return std::nullopt;
    }
    std::swap(it->second, *layer.layer);
    return std::optional<Snapshot>(std::move(snapshot));
}

namespace {

// Moves the newest entry of `from` to `to` through its restore. False when the entry
// could not be put back (it is dropped).
bool step_history(App& app, std::vector<UndoEntry>& from, std::vector<UndoEntry>& to, bool& applied) {
    if (from.empty()) return false;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    auto inverse = app.apply_undo_entry(std::move(entry.snapshot));
    applied = inverse.has_value();
    if (inverse) to.push_back(UndoEntry{std::move(*inverse), std::move(entry.label), entry.time});
    return true;
}

}  // namespace

bool App::undo_step() {
    app::cancel_preview(*this);
    // A field gesture's held step belongs to the state being left.
    pending_field.reset();
    undo_field = 0;
    bool applied = false;
    if (!step_history(*this, doc().undo, doc().redo, applied)) return false;
    if (!applied) {
        status = lang::tr(english, "Cette étape n’a pas pu être annulée : son glyphe ou son calque n’existe plus.",
                          "This step could not be undone: its glyph or layer is gone.");
    }
    return true;
}

bool App::redo_step() {
    app::cancel_preview(*this);
    pending_field.reset();
    undo_field = 0;
    bool applied = false;
    if (!step_history(*this, doc().redo, doc().undo, applied)) return false;
    if (!applied) {
        status = lang::tr(english, "Cette étape n’a pas pu être rétablie : son glyphe ou son calque n’existe plus.",
                          "This step could not be redone: its glyph or layer is gone.");
    }
    return true;
}

void App::undo_and_refresh() {
    if (!undo_step()) return;
    doc().edit_view.clear_selection();
    touch();
}

void App::redo_and_refresh() {
    if (!redo_step()) return;
    doc().edit_view.clear_selection();
    touch();
}

void App::go_to_history(std::size_t length) {
    const std::vector<UndoEntry>& undo = doc().undo;
    bool stepped = false;
    while (length < undo.size()) {
        if (!undo_step()) break;
        stepped = true;
    }
    while (length > undo.size()) {
        if (!redo_step()) break;
        stepped = true;
    }
    if (stepped) touch();
}

void App::drop_last_checkpoint() {
    if (!doc().undo.empty()) doc().undo.pop_back();
}

namespace {

// What a touch changed besides the edit it follows, when asked: the layers it rewrote as
// they were, and the feature text as it was.
struct TouchPriors {
    std::vector<align::Rewritten> layers;
    std::optional<std::string> features;
};

// Brings the indexes of who uses whom up to the font after a change of the listed glyphs:
// updated for those glyphs when they still describe the rest, rebuilt otherwise.
template <class Index>
void follow(Index& index, const model::Font& font, const std::vector<std::size_t>& changed) {
    if (index.matches(font, changed)) {
        for (std::size_t g : changed) index.update(font, g);
    } else {
        index.rebuild(font);
    }
}

std::vector<std::size_t> merged(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// Star nodes and live seams follow the drawing of the layer they sit in, in every layer of the
// given glyphs (all glyphs without a list). A layer they rewrote is listed as it was when asked
// and not listed already; a solve whose fingerprint matches changes nothing.
void solve_layers(model::Font& font, const std::vector<std::size_t>* glyphs, std::vector<align::Rewritten>* rewritten) {
    auto one = [&](std::size_t gi) {
        for (auto& [id, layer] : font.glyphs[gi].layers) {
            bool stars = false;
            for (const auto& c : layer.contours)
                stars = stars || std::any_of(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return n.star; });
            const std::vector<std::uint32_t> live = seam::seam_ids(layer.seams, true);
            if (!stars && live.empty()) continue;
            const bool listed = rewritten && std::any_of(rewritten->begin(), rewritten->end(), [&](const align::Rewritten& r) {
                return r.glyph == gi && r.layer_id == id;
            });
            std::optional<model::Layer> before;
            if (rewritten && !listed) before = layer;
            if (stars)
                for (auto& c : layer.contours) edit::solve_star_nodes(c);
            for (std::uint32_t sid : live) seam::solve_seam(layer, sid, false);
            if (before && !(*before == layer)) rewritten->push_back({gi, id, std::move(*before)});
        }
    };
    if (glyphs) {
        for (std::size_t gi : *glyphs)
            if (gi < font.glyphs.size()) one(gi);
    } else {
        for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) one(gi);
    }
}

// The touch after a change of the listed glyphs, or of anything when there is no list.
// `glyph_fields`: the listed glyphs' names, code points or export flags may have changed
// as well as their layers.
void retouch(App& app, const std::vector<std::size_t>* changed, TouchPriors* priors = nullptr, bool glyph_fields = false) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t previous = app.revision;
    ++app.revision;
    app.doc().modified = true;
    app.background.last_input = app.services.clock->now();
    // The generated feature blocks follow the glyph names first. Metric keys follow the drawing
    // ("=auto" keys measure it again, the memo of automatic spacing sparing the unchanged
    // glyphs), then component alignment, then star nodes and live seams. Each pass starts from
    // the change alone when the last touch of this font left it settled; otherwise it runs over
    // the whole font.
    Document& d = app.doc();
    model::Font& font = d.font;
    const bool from_change = changed && previous != 0;
    if (from_change) {
        follow(d.align_users, font, *changed);
        follow(d.key_users, font, *changed);
    } else {
        d.align_users.forget();
        d.key_users.forget();
    }

    // The feature code reads only names, code points and export flags of the glyphs.
    if (font.auto_features && !(from_change && !glyph_fields && d.features_settled == previous)) {
        if (priors) priors->features = font.features;
        features::regenerate(font);
        if (priors && *priors->features == font.features) priors->features.reset();
    }
    d.features_settled = font.auto_features ? app.revision : 0;

    // Keys rewrite only the layers that hold one, in the masters.
    const std::vector<std::string> masters = model::master_ids(font.masters);
    const bool keys_from_change =
        from_change && d.keys_settled == previous &&
        std::all_of(d.keys_unsettled.begin(), d.keys_unsettled.end(), [&](std::size_t g) { return g < font.glyphs.size(); });
    std::vector<std::size_t> weighed;  // the glyphs whose keys are weighed (all when whole)
    if (keys_from_change && d.key_users.any())
        weighed = edit::key_closure(d.align_users, d.key_users, merged(*changed, d.keys_unsettled));
    std::vector<align::Rewritten> keyed_layers;
    auto keep_keyed = [&](std::size_t gi) {
        for (const auto& [id, layer] : font.glyphs[gi].layers)
            if (layer.lsb_key || layer.rsb_key || layer.width_key) keyed_layers.push_back({gi, id, layer});
    };
    if (priors) {
        if (keys_from_change) {
            for (std::size_t gi : weighed) keep_keyed(gi);
        } else {
            for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) keep_keyed(gi);
        }
    }
    std::vector<std::size_t> keyed;  // the glyphs keys rewrote
    bool keys_settled = true;
    if (!keys_from_change || !weighed.empty()) {
        for (const std::string& id : masters) {
            edit::KeysOutcome outcome = edit::apply_metric_keys_in(font, id, keys_from_change ? &weighed : nullptr,
                                                                   app.settings.backdrop_follows);
            keys_settled = keys_settled && outcome.settled;
            keyed = merged(std::move(keyed), outcome.changed);
        }
    }
    if (priors)
        for (align::Rewritten& k : keyed_layers)
            if (std::binary_search(keyed.begin(), keyed.end(), k.glyph) &&
                !(font.glyphs[k.glyph].layers.at(k.layer_id) == k.before))
                priors->layers.push_back(std::move(k));

    // Only the changed glyphs, those keys moved and their users can move when everything
    // else was settled by the last touch.
    std::vector<align::Rewritten>* rewritten = priors ? &priors->layers : nullptr;
    align::Resolution resolution;
    if (from_change && d.align_settled == previous) {
        resolution = align::resolve_glyphs(font, d.align_users.closure(merged(*changed, keyed)), rewritten);
    } else {
        resolution = align::resolve_font(font, rewritten);
    }
    d.align_settled = resolution.settled ? app.revision : 0;
    // A layer alignment rewrote may make its own keys, or keys naming it, drift again.
    d.keys_settled = keys_settled ? app.revision : 0;
    d.keys_unsettled = std::move(resolution.glyphs);
    if (from_change) {
        const std::vector<std::size_t> drawn = merged(*changed, keyed);
        solve_layers(font, &drawn, rewritten);
    } else {
        solve_layers(font, nullptr, rewritten);
    }
    if (app.services.environment->get("QUILLERY_PROFILE")) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(stderr, "touch · features et clés : %lld ms\n", static_cast<long long>(ms.count()));
    }
}

}  // namespace

void settle_font(model::Font& font, bool backdrop_follows) {
    if (font.auto_features) features::regenerate(font);
    for (const std::string& id : model::master_ids(font.masters))
        edit::apply_metric_keys_in(font, id, nullptr, backdrop_follows);
    align::resolve_font(font, nullptr);
    solve_layers(font, nullptr, nullptr);
}

void App::touch() { retouch(*this, nullptr); }

void App::touch_glyphs(const std::vector<std::size_t>& changed) { retouch(*this, &changed); }

bool App::run_font_command(const CommandOperation& operation) {
    app::cancel_preview(*this);
    // The step is pending until the operation has changed something.
    std::string label = step_label();
    const std::size_t n = targets().size();
    if (n > 1) label = fmt::format("{} · {}\u00a0{}", label, n, lang::tr(english, "glyphes", "glyphs"));
    FontEdit edit(doc().font);
    auto outcome = operation(edit);
    if (!outcome) {
        edit.revert();
        status = outcome.error();
        return false;
    }
    if (!edit.changed()) {
        status = lang::tr(english, "Rien n’a changé.", "Nothing changed.");
        return false;
    }
    const std::optional<std::vector<std::size_t>> reached = edit.reached();
    const std::optional<std::pair<std::size_t, std::string>> one = edit.one_layer();
    const bool glyph_fields = edit.features_follow();
    if (!reached || !one) {
        push_undo(std::move(label), FontSnapshot{edit.before()});
        if (reached) retouch(*this, &*reached, nullptr, glyph_fields);
        else touch();
    } else {
        // One layer reached: the step is that layer alone when the touch changed nothing
        // else; otherwise the font as it was, its other changes put back.
        TouchPriors priors;
        retouch(*this, &*reached, &priors, glyph_fields);
        const bool alone = !priors.features && std::all_of(priors.layers.begin(), priors.layers.end(), [&](const auto& r) {
            return r.glyph == one->first && r.layer_id == one->second;
        });
        if (alone) {
            push_undo(std::move(label), edit.layer_step());
        } else {
            auto before = edit.before();
            for (align::Rewritten& r : priors.layers)
                if (!(r.glyph == one->first && r.layer_id == one->second))
                    before->glyphs[r.glyph].layers.insert_or_assign(r.layer_id, std::move(r.before));
            if (priors.features) before->features = std::move(*priors.features);
            push_undo(std::move(label), FontSnapshot{std::move(before)});
        }
    }
    status = *outcome;
    return true;
}

bool App::run_glyph_command(std::size_t glyph_index,
                            const std::function<std::expected<std::string, std::string>(model::Layer&)>& operation,
                            std::optional<std::string> given_label) {
    app::cancel_preview(*this);
    model::Font& font = doc().font;
    if (glyph_index >= font.glyphs.size()) {
        status = lang::tr(english, "Aucun glyphe choisi.", "No glyph selected.");
        return false;
    }
    std::string layer_id = edit_layer_id();
    std::string label = given_label ? std::move(*given_label) : step_label();
    model::Glyph& glyph = font.glyphs[glyph_index];
    auto it = glyph.layers.find(layer_id);
    if (it == glyph.layers.end()) {
        status = lang::tr(english, "Ce glyphe n’a pas de dessin dans le calque édité.",
                          "This glyph has no drawing in the edited layer.");
        return false;
    }
    // The pending step: the one layer the operation may change, as it was.
    model::Layer original = it->second;
    auto outcome = operation(it->second);
    if (!outcome) {
        it->second = std::move(original);
        status = outcome.error();
        return false;
    }
    bool same = false;
    if (board::mounted_index(glyph.name)) {
        model::Font before = font;
        before.glyphs[glyph_index].layers.insert_or_assign(layer_id, original);
        same = same_font(before, font);
    } else {
        same = project::same_saved(original, it->second);
    }
    if (same) {
        status = lang::tr(english, "Rien n’a changé.", "Nothing changed.");
        return false;
    }
    std::string step = fmt::format("{} · {}", label, glyph.name);
    push_undo(std::move(step), LayerSnapshot{std::make_unique<model::Layer>(std::move(original)), glyph.name, std::move(layer_id)});
    touch_glyphs({glyph_index});
    status = *outcome;
    return true;
}

bool App::move_targets(double dx, double dy) {
    const std::vector<std::size_t> chosen = targets();
    const std::string layer_id = edit_layer_id();
    return run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        if (chosen.empty()) return std::unexpected(lang::tr(english, std::string("Aucun glyphe choisi."),
                                                            std::string("No glyph selected.")));
        if (!std::isfinite(dx) || !std::isfinite(dy))
            return std::unexpected(lang::tr(english, std::string("Le décalage n’est pas un nombre."),
                                            std::string("The offset is not a number.")));
        std::size_t moved = 0;
        for (std::size_t i : chosen) {
            model::Layer* layer = edit.layer(i, layer_id);
            if (!layer) continue;
            layer->transform(model::Affine::translate(dx, dy));
            ++moved;
        }
        if (english) return fmt::format("{} {} moved", moved, moved == 1 ? "glyph" : "glyphs");
        return fmt::format("{} {} déplacé{}", moved, moved < 2 ? "glyphe" : "glyphes", moved < 2 ? "" : "s");
    });
}

namespace {

// Whether the font still holds what the step would put back.
bool step_unchanged(const model::Font& font, const Snapshot& snapshot) {
    if (const auto* layer = std::get_if<LayerSnapshot>(&snapshot)) {
        const model::Glyph* glyph = font.glyph(layer->glyph);
        if (!glyph) return false;
        auto it = glyph->layers.find(layer->layer_id);
        return it != glyph->layers.end() && project::same_saved(*layer->layer, it->second);
    }
    // Whole-font steps of fields edit the family's records (names, axes, masters with their
    // kerning, instances, groups, feature code, the liquid matter), never the glyphs; those
    // are what is weighed.
    const auto& whole = std::get<FontSnapshot>(snapshot);
    if (!whole.font) return false;
    const model::Font& w = *whole.font;
    return w.info == font.info && w.axes == font.axes && w.masters == font.masters && w.instances == font.instances &&
           w.groups == font.groups && w.features == font.features && w.auto_features == font.auto_features &&
           w.liquid == font.liquid && w.liquid_masters == font.liquid_masters;
}

}  // namespace

void App::hold_field_step(UndoEntry entry) { pending_field = PendingFieldStep{std::move(entry), doc().backup_id}; }

bool App::settle_field_step() {
    if (!pending_field) return false;
    if (pending_field->document != doc().backup_id) {
        pending_field.reset();
        return false;
    }
    if (step_unchanged(doc().font, pending_field->entry.snapshot)) return false;
    UndoEntry entry = std::move(pending_field->entry);
    pending_field.reset();
    push_undo(std::move(entry.label), std::move(entry.snapshot));
    return true;
}

void App::end_field_gesture(std::uint64_t id) {
    if (undo_field == 0 || undo_field != id) return;
    undo_field = 0;
    pending_field.reset();
}

}  // namespace quillery::app
