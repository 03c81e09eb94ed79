// The top bar's view table, the document tabs' labels and what the bar asks (the bar
// itself: app/ui/topbar).
#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/app/panels.h"
#include "app/app/frame_parts.h"
#include "app/lang/lang.h"
#include "app/ui/topbar/topbar.h"

namespace quillery::app {

namespace {

struct ViewEntry {
    View view;
    const char* french;
    const char* english;
};

constexpr ViewEntry view_table[] = {
    {View::Font, "Fonte", "Font"},          {View::Edit, "Édition", "Edit"},
    {View::Preview, "Aperçu", "Preview"},   {View::Poster, "Affiche", "Poster"},
    {View::Board, "Planche", "Board"},      {View::Collisions, "Collisions", "Collisions"},
    {View::Cross, "Croisement", "Crossing"}, {View::Lab, "Labo", "Lab"},
};

}  // namespace

std::string_view view_name(View view) {
    switch (view) {
        case View::Font: return "Font";
        case View::Edit: return "Edit";
        case View::Preview: return "Preview";
        case View::Cross: return "Cross";
        case View::Collisions: return "Collisions";
        case View::Lab: return "Lab";
        case View::Poster: return "Poster";
        case View::Board: return "Board";
    }
    return "Font";
}

std::string_view view_label(bool english, View view) {
    for (const ViewEntry& e : view_table)
        if (e.view == view) return lang::tr(english, e.french, e.english);
    return {};
}

std::optional<View> view_from_option(std::string_view name) {
    static constexpr std::pair<std::string_view, View> names[] = {
        {"font", View::Font},   {"edit", View::Edit},         {"preview", View::Preview},
        {"cross", View::Cross}, {"collisions", View::Collisions}, {"lab", View::Lab},
        {"poster", View::Poster}, {"planche", View::Board},   {"board", View::Board},
    };
    for (const auto& [text, view] : names)
        if (text == name) return view;
    return std::nullopt;
}

std::vector<ui::draw::LogoLetter> logo_meshes() { return ui::draw::logo_meshes(ui::draw::wordmark_letters()); }

std::vector<View> view_tabs(const model::Font& font) {
    std::vector<View> tabs;
    for (const ViewEntry& e : view_table)
        if (e.view != View::Cross || font.cross) tabs.push_back(e.view);
    return tabs;
}

std::vector<ui::topbar::DocumentTab> document_tabs(const App& app) {
    std::vector<ui::topbar::NamedDocument> named;
    std::vector<bool> modified;
    for (const Document& document : app.documents) {
        ui::topbar::NamedDocument d;
        d.name = file_name_of(document.font, document.path);
        if (!document.path && document.font.masters.size() == 1) d.qualifier = document.font.masters.front().name;
        named.push_back(std::move(d));
        modified.push_back(document.modified);
    }
    const std::vector<std::string> labels = ui::topbar::disambiguated_labels(named);
    std::vector<ui::topbar::DocumentTab> tabs;
    for (std::size_t i = 0; i < labels.size(); ++i) tabs.push_back({labels[i], modified[i]});
    return tabs;
}

void top_bar(App& app, const theme::Palette& p) {
    std::vector<View> views;
    ui::topbar::Context context{.palette = &p,
                                .english = app.english,
                                .wordmark = &app.logo,
                                .settings = &app.settings,
                                .menu_bar =
                                    [&app] {
                                        menus::MenuCtx ctx;
                                        menus::menu_bar(app, ctx);
                                    },
                                .menu_titles = [&app] { return menus::top_menu_titles(app); },
                                .tabs =
                                    [&app, &views] {
                                        ui::topbar::Tabs tabs{.documents = document_tabs(app),
                                                              .active_document = app.active_index()};
                                        views = view_tabs(app.doc().font);
                                        for (std::size_t i = 0; i < views.size(); ++i) {
                                            tabs.views.emplace_back(view_label(app.english, views[i]));
                                            if (views[i] == app.doc().view) tabs.current_view = i;
                                        }
                                        return tabs;
                                    }};
    const ui::topbar::Actions actions = ui::topbar::draw(context);
    if (actions.view && *actions.view < views.size()) app.doc().view = views[*actions.view];
    if (actions.switch_to) {
        app.switch_document(*actions.switch_to);
    } else if (actions.close) {
        app.switch_document(*actions.close);
        app.close_document();
    }
    if (actions.new_font) app.new_document();
    if (actions.open) app.open_dialog();
    if (actions.recent) app.open_in_background(*actions.recent);
}

}  // namespace quillery::app
