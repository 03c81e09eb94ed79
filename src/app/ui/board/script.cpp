// The "board" lines of interface scripts: what a designer does on the Board view, by
// words, with a few French lines on standard error to read the outcome of a run back.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "app/script/words.h"
#include "app/ui/board/commands.h"
#include "core/edit/edit.h"
#include "core/planche/planche.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Drawing;

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Empty both when the line is too short and when the word is no decimal number, so the caller
// picks its own default or gives up.
std::optional<double> number_at(const std::vector<std::string>& w, std::size_t i) {
    if (i >= w.size()) return std::nullopt;
    return script::decimal_number(w[i]);
}

// Puts back names and paths that were split into words: with from = 1, "svg my file.svg" gives "my
// file.svg". A start past the end gives an empty string.
std::string joined_from(const std::vector<std::string>& w, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i) {
        if (i > from) out += ' ';
        out += w[i];
    }
    return out;
}

// Folds only the letters A to Z and compares other bytes as they are, so "TEXTE" matches "Texte"
// but "PORTÉE" does not match "Portée": the accented letter is made of UTF-8 bytes outside that
// range.
bool ascii_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (low(a[i]) != low(b[i])) return false;
    }
    return true;
}

// "tool NAME": a board tool by its label in either language.
void tool_words(const BoardSession& ctx, const std::vector<std::string>& w) {
    // Only the word w[1] is compared, so a label holding spaces matches only when it arrives as a
    // single word. A name found in no row leaves the current tool as it was.
    if (w.size() < 2) return;
    static constexpr std::tuple<std::string_view, std::string_view, BoardTool> rows[] = {
        {"Objets", "Objects", BoardTool::Objects}, {"Texte", "Text", BoardTool::Text},
        {"Portée", "Staff", BoardTool::Staff},     {"Repère (Alt : vertical)", "Guide (Alt: vertical)", BoardTool::Guide},
        {"Main", "Hand", BoardTool::Hand},         {"Zoom (Alt : réduire)", "Zoom (Alt: out)", BoardTool::Zoom},
    };
    for (const auto& [fr, en, tool] : rows)
        if (ascii_equal(w[1], fr) || ascii_equal(w[1], en)) {
            ctx.view.board_tool = tool;
            return;
        }
}

// "etool NAME": a drawing tool, else back to the Objects tool.
void drawing_tool_words(const BoardSession& ctx, const std::vector<std::string>& w) {
    using editview::Tool;
    static constexpr std::pair<std::string_view, Tool> names[] = {
        {"select", Tool::Select}, {"pen", Tool::Pen},       {"brush", Tool::Brush},   {"spiro", Tool::Spiro},
        {"eraser", Tool::Eraser}, {"pencil", Tool::Pencil}, {"smooth", Tool::Smooth}, {"rect", Tool::Rect},
    };
    // Names are matched exactly here, case included, unlike the labels of tool_words: "Pen" falls
    // through to the Objects tool, as does a bare "etool".
    if (w.size() > 1)
        for (auto [name, tool] : names)
            if (w[1] == name) {
                choose_drawing_tool(ctx, tool);
                return;
            }
    choose_board_tool(ctx, BoardTool::Objects);
}

// "apply [GLYPH|master]": the selected guides applied through the first selected staff.
void apply_words(const BoardSession& ctx, const std::vector<std::string>& w) {
    const BoardView& view = ctx.view;
    const Board& board = current_board(ctx);
    // The staff and the guides are copied out of the board, so apply_guides works on values that
    // changes to the items cannot disturb.
    std::optional<Staff> staff;
    std::vector<model::Guide> guides;
    for (std::size_t i : view.item_selection) {
        if (i >= board.items.size()) continue;
        if (const auto* s = std::get_if<Staff>(&board.items[i]); s && !staff) staff = *s;
        if (const auto* g = std::get_if<model::Guide>(&board.items[i])) guides.push_back(*g);
    }
    if (!staff) return;
    std::optional<std::string> target;
    // An empty target stands for the master: "apply" and "apply master" both leave it unset, while
    // "apply A" names A.
    if (w.size() > 1 && w[1] != "master") target = w[1];
    const std::size_t n = apply_guides(ctx, staff, guides, target);
    print_err(fmt::format("board apply : {} repères · {}\n", n, view.board_message));
}

// "send GLYPH [asis] [add]": the selection sent, on the staff under it unless "asis".
void send_words(const BoardSession& ctx, const std::vector<std::string>& w) {
    if (w.size() < 2) return;
    BoardView& view = ctx.view;
    view.target_name = w[1];
    // Both flags are rewritten on each send, so nothing carries over from an earlier one. The
    // words are searched in the whole line, in either order: "send A add" keeps the staff on and
    // turns replacing off.
    view.send_on_staff = std::ranges::find(w, "asis") == w.end();
    view.send_replace = std::ranges::find(w, "add") == w.end();
    const std::vector<std::size_t> items(view.item_selection.begin(), view.item_selection.end());
    const std::optional<Staff> staff = view.send_on_staff ? staff_under_selection(ctx) : std::nullopt;
    send_selection(ctx, items, staff);
    print_err(fmt::format("board send : {}\n", view.board_message));
}

// "dissolve N": the drawing N opened in the free drawing (a number out of range clamped).
void dissolve_words(const BoardSession& ctx, const std::vector<std::string>& w) {
    const auto n = number_at(w, 1);
    if (!n) return;
    std::size_t index = 0;
    // A double outside the range of size_t has no defined conversion, so the ends are clamped
    // before the cast: -3 and NaN give 0, 2.9 gives 2, and a huge value gives the largest index.
    // The number is a zero-based index into the items.
    if (std::isnan(*n) || *n <= 0.0) index = 0;
    else if (*n >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        index = std::numeric_limits<std::size_t>::max();
    else index = static_cast<std::size_t>(*n);
    open_in_free_drawing(ctx, index);
}

}  // namespace

std::string canvas_line(const BoardSession& ctx) {
    const Board& board = current_board(ctx);
    const BoardView& view = ctx.view;
    // Stays empty unless the free drawing has a contour and path_rect finds bounds for it; only
    // the first contour is measured.
    std::string first;
    if (!board.canvas.contours.empty()) {
        geom::BezPath path;
        board.canvas.contours.front().append_to(path);
        if (auto r = quillery::board::path_rect(path)) first = fmt::format(" · premier tracé x {:.0f} y {:.0f}", r->x0, r->y0);
    }
    return fmt::format("planche {} : {} objet(s), dessin libre {} contour(s){} · choisis {} objet(s), {} tracé(s){}\n",
                       board.name, board.items.size(), board.canvas.contours.size(),
                       board.canvas.ink ? ", encré" : "", view.item_selection.size(), view.path_selection.size(), first);
}

void scenario(const BoardSession& ctx, const std::vector<std::string>& w) {
    // Comes first so that the current_board calls below have a board to return; it runs even for
    // an empty line.
    ensure_board(ctx);
    if (w.empty()) return;
    BoardView& view = ctx.view;
    const std::string& command = w[0];
    // A missing or unreadable number counts as 0 here: "staff 200" places the staff at (200, 0).
    // Commands that must not assume a value call number_at themselves.
    auto at = [&](std::size_t i) { return number_at(w, i).value_or(0.0); };
    if (command == "new") {
        new_board(ctx);
        if (w.size() > 1) current_board(ctx).name = joined_from(w, 1);
    } else if (command == "svg") {
        if (w.size() < 2) return;
        const bool ok = import_svg_file(ctx, joined_from(w, 1));
        print_err(fmt::format("board svg : {}\n", ok ? view.board_message : std::string("échec")));
        view.fit_request = true;
    } else if (command == "fit") {
        view.fit_request = true;
    } else if (command == "text") {
        // Without a selection the text starts at the origin; otherwise it goes 1400 units under
        // the selection's lower edge, at its left: bounds starting at (50, 0) give (50, -1400).
        geom::Point p{0.0, 0.0};
        if (auto b = selection_bounds(ctx)) p = {b->x0, b->y0 - 1400.0};
        const auto upm = ctx.doc().font.info.upm;
        // A font whose units per em are 0 would give the text no size, so 1 is used.
        add_text(ctx, "Texte", "Text", joined_from(w, 1), ctx.doc().master_id, upm == 0 ? 1.0 : upm, p.x, p.y);
        // The new object is taken to be the last of the list, which holds as long as add_text
        // appends. Node indices belong to the former selection and are dropped with it.
        view.item_selection = {current_board(ctx).items.size() - 1};
        view.node_selection.clear();
        view.fit_request = true;
    } else if (command == "rect") {
        const auto x0 = number_at(w, 1), y0 = number_at(w, 2), x1 = number_at(w, 3), y1 = number_at(w, 4);
        if (!x0 || !y0 || !x1 || !y1) return;
        add_rectangle(ctx, "Rectangle", "Rectangle", edit::rect(*x0, *y0, *x1, *y1));
        view.item_selection = {current_board(ctx).items.size() - 1};
        view.node_selection.clear();
        view.fit_request = true;
    } else if (command == "tool") {
        tool_words(ctx, w);
    } else if (command == "etool") {
        drawing_tool_words(ctx, w);
    } else if (command == "staff") {
        add_staff(ctx, {at(1), at(2)});
        view.fit_request = true;
    } else if (command == "guide") {
        const double position = at(2);
        // Any word but "v" gives a horizontal guide: "guide v 300" sets x to 300 with angle 90,
        // "guide h 300" sets y to 300 with angle 0.
        const bool vertical = w.size() > 1 && w[1] == "v";
        add_guide(ctx, "Repère", "Guide",
                  vertical ? model::Guide{position, 0.0, 90.0, false} : model::Guide{0.0, position, 0.0, false});
        view.item_selection = {current_board(ctx).items.size() - 1};
        view.node_selection.clear();
    } else if (command == "glyph") {
        if (w.size() < 2) return;
        place_glyph(ctx, w[1], {at(2), at(3)});
        view.fit_request = true;
    } else if (command == "image") {
        if (w.size() < 2) return;
        place_image(ctx, w[1], {at(2), at(3)});
        view.fit_request = true;
    } else if (command == "apply") {
        apply_words(ctx, w);
    } else if (command == "canvas") {
        print_err(canvas_line(ctx));
    } else if (command == "select") {
        view.item_selection =
            app::board_item_indices(std::vector<std::string>(w.begin() + 1, w.end()), current_board(ctx).items.size());
        view.node_selection.clear();
    } else if (command == "export") {
        if (w.size() < 3) return;
        export_board_file(ctx, w[1], joined_from(w, 2));
    } else if (command == "delete") {
        delete_selection(ctx);
    } else if (command == "sendwin") {
        open_send_dialog(ctx);
        // Set after the dialog is opened, so the name given in the script wins over one the
        // opening may put there.
        if (w.size() > 1) view.target_name = w[1];
    } else if (command == "send") {
        send_words(ctx, w);
    } else if (command == "dissolve") {
        dissolve_words(ctx, w);
    } else if (command == "exportsel") {
        if (w.size() < 3) return;
        const bool ok = export_selection_file(ctx, w[1], joined_from(w, 2));
        print_err(fmt::format("export de la sélection {} {} : {}\n", w[1], w[2], ok ? "ok" : "échec"));
    } else if (command == "duplicate") {
        duplicate_selection(ctx);
    }
}

}  // namespace quillery::ui::board
