// The seam commands: deciding what the selection asks to sew, sewing it on the edited layer
// and the matching masters in one step, and unsewing.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/app/glyph_commands.h"
#include "app/app/seams.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace {

using lang::tr;

// Settings hold percents in single precision; NaN and negative go to 0, above 100 to 1.
double unit(float percent) {
    const double v = static_cast<double>(percent) / 100.0;
    // The negated comparison is what catches NaN, which fails every comparison; written as v <= 0
    // it would slip through. A setting of 35 gives 0.35, and 150 gives 1.
    return !(v > 0) ? 0.0 : v > 1 ? 1.0 : v;
}


// Whether another master received the same result is read from its contours' shapes.
using Signature = std::vector<std::pair<std::size_t, bool>>;
// Node counts and closed flags are compared, in contour order, and coordinates are left out:
// masters draw the same contours at different positions.
Signature signature(const model::Layer& layer) {
    Signature s;
    for (const auto& c : layer.contours) s.emplace_back(c.nodes.size(), c.closed);
    return s;
}

// Lists the contours an operation touches, so that other masters are compared only there. A
// conversion to Spiro touches a single one.
std::vector<std::size_t> involved(const SewRequest& r) {
    return std::visit(
        [](const auto& k) -> std::vector<std::size_t> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, SewRequest::Bridge>) return {k.contour_a, k.contour_b};
            else if constexpr (std::is_same_v<K, SewRequest::Tangent>) return {k.contour, k.target};
            else if constexpr (std::is_same_v<K, SewRequest::EdgeToEdge>) return {k.contour_a, k.contour_b};
            else return {k.contour};
        },
        r.kind);
}

// The caller must pass a valid contour index. A lone node is not an end, and n + 1 is compared
// with the size so that nothing is subtracted from an unsigned value.
bool is_open_end(const model::Layer& layer, std::size_t c, std::size_t n) {
    const model::Contour& k = layer.contours[c];
    return !k.closed && k.nodes.size() >= 2 && (n == 0 || n + 1 == k.nodes.size());
}

}  // namespace

seam::Params next_seam_params(const settings::Settings& s) {
    seam::Params p;
    p.tension = unit(s.seam_tension);
    p.ease = unit(s.seam_ease);
    // Any stored value other than 0 or 1 means Curvature.
    p.continuity = s.seam_continuity == 0   ? seam::Continuity::Angle
                   : s.seam_continuity == 1 ? seam::Continuity::Tangent
                                            : seam::Continuity::Curvature;
    p.live = s.seam_live;
    return p;
}

// Performs one request on one layer and returns the node to select afterwards, or nullopt when
// there is none. The number of parts matters only to a bridge and the radius only to an
// edge-to-edge seam. The layer may be changed even if the caller then rejects the result, so
// callers keep a copy to restore.
std::expected<std::optional<edit::NodeRef>, seam::SewError> sew_step(const SewRequest& request, std::uint32_t id,
                                                                          const seam::Params& params, double radius,
                                                                          std::uint8_t parts, model::Layer& layer) {
    using Out = std::expected<std::optional<edit::NodeRef>, seam::SewError>;
    return std::visit(
        [&](const auto& k) -> Out {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, SewRequest::Bridge>) {
                const auto got = seam::sew_bridge_parts(layer, k.contour_a, k.node_a, k.contour_b, k.node_b, id,
                                                        params, parts);
                if (!got) return std::unexpected(got.error());
                // The position reported by the bridge is used, not the indices of the request,
                // while the tangent below keeps the request's own contour and node.
                return edit::NodeRef{got->at.contour, got->at.node};
            } else if constexpr (std::is_same_v<K, SewRequest::Tangent>) {
                const auto got = seam::sew_tangent(layer, k.contour, k.node, k.target, id, params);
                if (!got) return std::unexpected(got.error());
                return edit::NodeRef{k.contour, k.node};
            } else if constexpr (std::is_same_v<K, SewRequest::EdgeToEdge>) {
                const auto got = seam::sew_edge(layer, k.contour_a, k.contour_b, id, params, radius);
                if (!got) return std::unexpected(got.error());
                return std::nullopt;
            } else {
                // make_spiro answers only yes or no, so a refusal is turned into the NotOnCurve
                // error to fit the common result type.
                if (!seam::make_spiro(layer, k.contour, id)) return std::unexpected(seam::SewError{seam::SewError::NotOnCurve});
                return std::nullopt;
            }
        },
        request.kind);
}

namespace {

// The other masters whose layers hold the same contours where the operation looks.
std::vector<std::string> same_contours_elsewhere(const model::Font& font, const model::Glyph& glyph,
                                                 const std::string& layer_id, const model::Layer& before,
                                                 const std::vector<std::size_t>& contours) {
    std::vector<std::string> others;
    for (const model::Master& m : font.masters) {
        if (m.id == layer_id) continue;
        // A master without a layer in this glyph, or with a different number of contours, is
        // passed over, since an index could not be trusted to mean the same contour there.
        auto other = glyph.layers.find(m.id);
        if (other == glyph.layers.end() || other->second.contours.size() != before.contours.size()) continue;
        const bool same = std::all_of(contours.begin(), contours.end(), [&](std::size_t c) {
            // The bounds test must come first. As both layers have the same number of contours, it
            // covers the indexing of both. Contours outside the request may differ in their nodes
            // without excluding the master.
            return c < before.contours.size() && other->second.contours[c].nodes.size() == before.contours[c].nodes.size() &&
                   other->second.contours[c].closed == before.contours[c].closed;
        });
        if (same) others.push_back(m.id);
    }
    return others;
}

// The undo step's label and the status text of a sewing.
std::pair<const char*, const char*> sew_words(bool english, const SewRequest& request) {
    const char* kind_label = nullptr;
    const char* kind_text = nullptr;
    // The cases depend on the order of the alternatives in the request's variant: bridge, tangent,
    // edge to edge, then Spiro. Changing that order means changing these labels too.
    switch (request.kind.index()) {
        case 0:
            kind_label = lang::tr(english, "Coudre (Pont)", "Sew (Bridge)");
            kind_text = lang::tr(english, "Pont cousu", "Bridge sewn");
            break;
        case 1:
            kind_label = lang::tr(english, "Coudre (Tangence)", "Sew (Tangent)");
            kind_text = lang::tr(english, "Tangence cousue", "Tangent sewn");
            break;
        case 2:
            kind_label = lang::tr(english, "Coudre (Bord à bord)", "Sew (Edge to edge)");
            kind_text = lang::tr(english, "Contours réunis, jonction en congés", "Contours joined, filleted junction");
            break;
        default:
            kind_label = lang::tr(english, "Convertir en Spiro", "Convert to Spiro");
            kind_text = lang::tr(english, "Contour converti en Spiro\u00a0: déplacez ses points, les poignées suivent",
                                 "Contour converted to Spiro: move its points, the handles follow");
            break;
    }
    return {kind_label, kind_text};
}

}  // namespace

// Works in stages: a trial on a copy, the undo checkpoint, the edited layer, then each matching
// master. Returns false with the font as it was when there is no open glyph, no layer, no free id
// or a refused seam.
bool apply_sew_request(Session& session, const SewRequest& request) {
    const auto glyph_index = session.open_glyph();
    if (!glyph_index) {
        session.status = tr(session.english, "Aucun glyphe actif.", "No active glyph.");
        return false;
    }
    model::Font& font = session.doc().font;
    model::Glyph& glyph = font.glyphs[*glyph_index];
    const std::string layer_id = session.edit_layer_id();
    auto it = glyph.layers.find(layer_id);
    if (it == glyph.layers.end()) return false;

    // The trial, on a copy: a refusal changes nothing and leaves no step.
    const model::Layer before = it->second;
    model::Layer trial = before;
    // The id is taken for the whole glyph and reused on every master, which lets unsew remove the
    // seam from all layers with a single id.
    const auto id = seam::next_id(glyph);
    if (!id) {
        session.status = id.error().message(session.english);
        return false;
    }
    const seam::Params params = next_seam_params(session.settings);
    // The comparison also sends NaN to 0, since NaN is not greater than 0.
    const double radius = session.settings.seam_radius > 0 ? static_cast<double>(session.settings.seam_radius) : 0.0;
    std::uint8_t parts = 1;
    // A default-constructed expected<void> means success, so the branches below write to it only
    // to store an error or the result of sew_tangent.
    std::expected<void, seam::SewError> tried;
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, SewRequest::Bridge>) {
                // Passing nullopt leaves the number of pieces to the bridge. The number it settles
                // on is then imposed on every layer: if the trial makes 2, the masters also get 2,
                // and their node counts stay alike.
                const auto got = seam::sew_bridge_parts(trial, k.contour_a, k.node_a, k.contour_b, k.node_b, *id,
                                                        params, std::nullopt);
                if (got) parts = got->parts;
                else tried = std::unexpected(got.error());
            } else if constexpr (std::is_same_v<K, SewRequest::Tangent>) {
                tried = seam::sew_tangent(trial, k.contour, k.node, k.target, *id, params);
            } else if constexpr (std::is_same_v<K, SewRequest::EdgeToEdge>) {
                const auto got = seam::sew_edge(trial, k.contour_a, k.contour_b, *id, params, radius);
                if (!got) tried = std::unexpected(got.error());
            } else {
                if (!seam::make_spiro(trial, k.contour, *id)) tried = std::unexpected(seam::SewError{seam::SewError::NotOnCurve});
            }
        },
        request.kind);
    if (!tried) {
        session.status = tried.error().message(session.english);
        return false;
    }

    // The other masters that hold the same contours where the operation looks.
    const std::vector<std::size_t> contours = involved(request);
    // The structure reached by the trial is the yardstick: a master counts as sewn only if it ends
    // with the same one.
    const Signature result = signature(trial);
    const std::vector<std::string> others = same_contours_elsewhere(font, glyph, layer_id, before, contours);

    const auto [kind_label, kind_text] = sew_words(session.english, request);
    // The checkpoint must precede the first real change. One layer is enough when no other master
    // follows; otherwise the whole font is recorded so that a single undo reverts every master.
    if (others.empty()) session.checkpoint_layer(*glyph_index, layer_id, kind_label);
    else session.checkpoint_font(kind_label);

    // The real layer receives what the trial did, the number of pieces now imposed.
    model::Layer& real = font.glyphs[*glyph_index].layers.at(layer_id);
    const auto sewn = sew_step(request, *id, params, radius, parts, real);
    if (!sewn) {
        // The trial said yes; should the layer still refuse, nothing is kept.
        real = before;
        // The checkpoint was already taken, so it is dropped; otherwise the user would have an
        // undo step that changes nothing.
        session.drop_last_checkpoint();
        session.status = sewn.error().message(session.english);
        return false;
    }
    // Starts at one for the edited layer, which has just been sewn.
    std::size_t count = 1;
    for (const std::string& m : others) {
        model::Layer& layer = font.glyphs[*glyph_index].layers.at(m);
        // Kept because sew_step works directly on the layer. A master that refuses, or accepts but
        // ends with a different structure, gets its contours back and is not counted.
        model::Layer copy = layer;
        const auto done = sew_step(request, *id, params, radius, parts, layer);
        if (done && signature(layer) == result) ++count;
        else layer = std::move(copy);
    }

    // The old selection holds contour and node indices from before the sewing, which may now point
    // elsewhere. Only the node returned for the edited layer, if there is one, is selected again.
    session.doc().edit_view.clear_selection();
    if (*sewn) session.doc().edit_view.selected_nodes.insert(**sewn);
    session.touch_glyphs({*glyph_index});

    const std::size_t masters = font.masters.size();
    std::string text = fmt::format("{} · {}\u00a0{}", kind_text, count, count == 1 ? "master" : "masters");
    // The test also protects the unsigned subtraction: an edited layer that is not a master's can
    // bring count above the number of masters. With 4 masters and 3 sewn, the text reads "Bridge
    // sewn · 3 masters · 1 master left (different contours)". A layer id containing a brace leaves
    // the last part out.
    if (count < masters && layer_id.find('{') == std::string::npos) {
        const std::size_t left = masters - count;
        text += fmt::format(" · {}\u00a0{}", left,
                            left == 1 ? tr(session.english, "master laissé (contours différents)", "master left (different contours)")
                                      : tr(session.english, "masters laissés (contours différents)", "masters left (different contours)"));
    }
    session.status = std::move(text);
    return true;
}

void sew_selection(Session& session) {
    const auto glyph_index = session.open_glyph();
    if (!glyph_index) return;
    const model::Glyph& glyph = session.doc().font.glyphs[*glyph_index];
    auto it = glyph.layers.find(session.edit_layer_id());
    if (it == glyph.layers.end()) return;
    const model::Layer& layer = it->second;
    std::vector<edit::NodeRef> chosen;
    // The selection may hold indices this layer does not have, so each one is checked before use,
    // and off-curve points are ignored: two points selected along with their handles still count
    // as two.
    for (const auto& [c, n] : session.doc().edit_view.selected_nodes)
        if (c < layer.contours.size() && n < layer.contours[c].nodes.size() &&
            model::is_on_curve(layer.contours[c].nodes[n].kind))
            chosen.emplace_back(c, n);
    if (chosen.size() != 2) {
        session.status = tr(session.english, "Sélectionnez deux bouts de tracés ouverts (Pont), ou utilisez l’outil Couture (J)\u00a0: clic sur un "
                    "point, puis sur le tracé où il doit atterrir.",
                    "Select two ends of open paths (Bridge), or use the Seam tool (J): click a point, then the path it "
                    "should land on.");
        return;
    }
    const auto [a, i] = chosen[0];
    const auto [b, j] = chosen[1];
    const bool end_a = is_open_end(layer, a, i);
    const bool end_b = is_open_end(layer, b, j);
    const bool closed_a = layer.contours[a].closed;
    const bool closed_b = layer.contours[b].closed;
    std::optional<SewRequest> request;
    // Tested before the same-contour case, so the two ends of a single open path also make a
    // bridge. Any other pair on one contour falls through to the message below.
    if (end_a && end_b) {
        request = SewRequest{SewRequest::Bridge{a, i, b, j}};
    } else if (a == b) {
    } else if (end_a != end_b) {
        // Exactly one of the nodes is a free end here. The request takes the other node's contour
        // first, then the contour and node of the end: if node 5 ends path 0 and the other node
        // lies on contour 2, it is Tangent{2, 0, 5}.
        if (closed_a || !end_a) request = SewRequest{SewRequest::Tangent{a, b, j}};
        else request = SewRequest{SewRequest::Tangent{b, a, i}};
    } else if (closed_a && closed_b) {
        // Neither node is an end, and they only serve to name the two closed contours; their own
        // indices are not used.
        request = SewRequest{SewRequest::EdgeToEdge{a, b}};
    }
    // Reached by two nodes of the same contour that are not both ends, and by inner nodes of two
    // contours of which at least one is open.
    if (!request) {
        session.status = tr(session.english, "Pour une Tangence, utilisez l’outil Couture (J)\u00a0: clic sur le point, puis sur le tracé où il "
                    "doit atterrir.",
                    "For a Tangent seam, use the Seam tool (J): click the point, then the path it should land on.");
        return;
    }
    apply_sew_request(session, *request);
}

void unsew(Session& session) {
    const auto chosen = app::selected_seam(session);
    if (!chosen) {
        session.status = tr(session.english, "Sélectionnez un nœud cousu (pointillés orange).", "Select a sewn node (orange dashes).");
        return;
    }
    const auto glyph_index = session.open_glyph();
    if (!glyph_index) return;
    // The loop below goes through every layer of the glyph, so the checkpoint covers the font and
    // not just the edited layer. It comes after both early returns, which therefore leave no undo
    // step.
    session.checkpoint_font(tr(session.english, "Découdre", "Unsew"));
    // apply_sew_request gives a seam the same id on each master it sews, so the id of the selected
    // one is enough to find it in the other layers.
    for (auto& [id, layer] : session.doc().font.glyphs[*glyph_index].layers) seam::unsew(layer, chosen->id);
    session.touch_glyphs({*glyph_index});
    session.status = tr(session.english, "Décousu\u00a0: le tracé reste, il n’est plus recalculé.",
                "Unsewn: the path stays, it is no longer recalculated.");
}

}  // namespace quillery::app
