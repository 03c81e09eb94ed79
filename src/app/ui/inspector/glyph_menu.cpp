// The Glyph menu's guides and background image, which the inspector's sections use too, and
// the bounds the Transform section shows.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/session/font_edit.h"
#include "app/session/session.h"
#include "app/ui/common/common.h"
#include "app/ui/inspector/host.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/scan/scan.h"

namespace quillery::app {

namespace {

// Sets the image between the two heights, centred on the advance.
void fit_image(scan::ScanImage& image, double width, double top, double bottom) {
    const double h = image.h == 0 ? 1.0 : static_cast<double>(image.h);
    image.scale = (top - bottom) / h;
    image.y = top;
    image.x = std::round((width - static_cast<double>(image.w) * image.scale) / 2.0);
}

}  // namespace

double guide_angle_through(geom::Point a, geom::Point b) {
    double angle = std::atan2(b.y - a.y, b.x - a.x) * 57.29577951308232;
    if (angle < 0.0) angle += 180.0;
    angle = std::round(angle * 10.0) / 10.0;
    if (std::abs(angle - 180.0) <= 1e-6) angle = 0.0;
    return angle;
}

std::optional<geom::Rect> layer_contour_bounds(const Session& session, std::size_t glyph_index) {
    const model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return std::nullopt;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    const Document& d = session.doc();
    const bool override_here = d.view == View::Edit && d.layer_override && glyph.layers.contains(*d.layer_override);
    auto it = glyph.layers.find(override_here ? *d.layer_override : d.master_id);
    if (it == glyph.layers.end()) return std::nullopt;
    // An inked layer is measured as drawn, from the display layer inked once per change.
    if (it->second.ink && it->first == session.edit_layer_id()) {
        if (const auto drawn = session.display_layer(glyph_index)) return edit::selection_bounds(*drawn, {});
    }
    return edit::selection_bounds(it->second, {});
}

void add_symmetry_guide(Session& session, bool global, double angle) {
    const auto g = session.open_glyph();
    if (!g) {
        session.status =
            lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition.", "Open a glyph in the Edit view.");
        return;
    }
    model::Font& font = session.doc().font;
    const std::string layer_id = session.edit_layer_id();
    model::Glyph& glyph = font.glyphs[*g];
    auto it = glyph.layers.find(layer_id);
    const model::Master* master = font.master(session.doc().master_id);
    double x = 0.0;
    double y = 0.0;
    std::optional<geom::Rect> box;
    if (it != glyph.layers.end() && !session.doc().edit_view.selected_nodes.empty())
        box = edit::selection_bounds(it->second, session.doc().edit_view.selected_nodes);
    if (box) {
        x = box->center().x;
        y = box->center().y;
    } else {
        x = it != glyph.layers.end() ? it->second.width / 2.0 : 0.0;
        y = (master ? master->x_height : 500.0) / 2.0;
    }
    const model::Guide guide{std::round(x), std::round(y), angle, false};
    ui::editview::EditView& view = session.doc().edit_view;
    if (global) {
        model::Master* target = font.master_mut(session.doc().master_id);
        if (!target) return;
        session.checkpoint_font(session.step_label());
        target->guides.push_back(guide);
        view.clear_selection();
        view.selected_guide = ui::editview::GuideRef{1, target->guides.size() - 1};
    } else {
        if (it == glyph.layers.end()) {
            session.status = lang::tr(session.english, "Ce glyphe n’a pas de dessin dans le calque édité.",
                                      "This glyph has no drawing in the edited layer.");
            return;
        }
        session.checkpoint_layer(*g, layer_id, session.step_label());
        it->second.guides.push_back(guide);
        view.clear_selection();
        view.selected_guide = ui::editview::GuideRef{0, it->second.guides.size() - 1};
    }
    session.settings.show_guides = true;
    session.touch();
}

void background_image_action(Session& session, std::uint8_t mode) {
    const std::vector<std::size_t> chosen = session.targets();
    const std::string layer_id = session.edit_layer_id();
    const model::Master* master = session.doc().font.master(session.doc().master_id);
    const double cap = master ? master->cap_height : 700.0;
    const double ascender = master ? master->ascender : 800.0;
    const double descender = master ? master->descender : -200.0;
    session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        std::size_t done = 0;
        for (std::size_t i : chosen) {
            model::Layer* layer = edit.layer(i, layer_id);
            if (!layer || !layer->image) continue;
            scan::ScanImage& image = *layer->image;
            switch (mode) {
                case 0: layer->image.reset(); break;
                case 1: fit_image(image, layer->width, cap, 0.0); break;
                case 2: fit_image(image, layer->width, ascender, descender); break;
                default: image.xform.reset(); break;
            }
            ++done;
        }
        if (done == 0)
            return std::unexpected(lang::tr(session.english, std::string("Aucune image placée dans le calque édité."),
                                            std::string("No placed image in the edited layer.")));
        return std::string();
    });
    session.doc().edit_view.clear_selection();
}

void place_background_image(Session& session) {
    const auto g = session.open_glyph();
    if (!g) {
        session.status =
            lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition.", "Open a glyph in the Edit view.");
        return;
    }
    auto chosen = session.services.dialogs->open_file({{"Images", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}});
    if (!chosen) {
        session.report_error(chosen.error());
        return;
    }
    if (!*chosen) return;
    const auto bytes = files::read_bytes(**chosen);
    if (!bytes) {
        session.report_error(bytes.error().message());
        return;
    }
    auto image = scan::ScanImage::from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!image) {
        session.report_error(image.error());
        return;
    }
    const model::Master* master = session.doc().font.master(session.doc().master_id);
    const double ascender = master ? master->ascender : 800.0;
    const double descender = master ? master->descender : -200.0;
    // Placed and fitted on the open glyph alone, as one step: the fit must not reach the other
    // glyphs the view targets, nor leave a step that undoes only half of the placement.
    const bool placed = session.run_glyph_command(*g, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
        layer.image = std::move(*image);
        fit_image(*layer.image, layer.width, ascender, descender);
        return std::string(
            lang::tr(session.english,
                     "Image placée\u00a0: réglez-la dans le panneau latéral, puis Glyphe › Image de "
                     "fond › Vectoriser.",
                     "Image placed: adjust it in the side panel, then Glyph › Background image › Trace."));
    });
    if (placed) session.doc().edit_view.clear_selection();
}

void guide_through_selected_nodes(Session& session) {
    const auto g = session.open_glyph();
    if (!g) return;
    const std::string layer_id = session.edit_layer_id();
    model::Glyph& glyph = session.doc().font.glyphs[*g];
    auto it = glyph.layers.find(layer_id);
    std::vector<geom::Point> points;
    if (it != glyph.layers.end()) {
        const model::Layer& layer = it->second;
        for (const auto& [c, n] : session.doc().edit_view.selected_nodes) {
            if (c >= layer.contours.size() || n >= layer.contours[c].nodes.size()) continue;
            const model::Node& node = layer.contours[c].nodes[n];
            points.push_back({node.x, node.y});
        }
    }
    if (points.size() != 2) {
        session.status = lang::tr(session.english, "Sélectionnez exactement deux nœuds.", "Select exactly two nodes.");
        return;
    }
    session.checkpoint_layer(*g, layer_id, session.step_label());
    it->second.guides.push_back(model::Guide{points[0].x, points[0].y, guide_angle_through(points[0], points[1]), false});
    session.doc().edit_view.selected_guide = ui::editview::GuideRef{0, it->second.guides.size() - 1};
    session.settings.show_guides = true;
    session.touch();
}

}  // namespace quillery::app
