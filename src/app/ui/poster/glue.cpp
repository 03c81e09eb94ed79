// The Poster view's operations on the session (glue.h).
#include "app/ui/poster/glue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "core/files/files.h"
#include "core/model/layer.h"
#include "core/poster/card/card.h"

namespace quillery::ui::poster {

namespace qp = quillery::poster;

// Unsigned arithmetic wraps, so a large string hash times 31 is well defined. Two glyphs under one
// key get different values (h * 31 + 5 and h * 31 + 6), but different keys may still collide, and
// it is the equality of MeshKey that tells those apart.
std::size_t MeshKeyHash::operator()(const MeshKey& k) const noexcept {
    return std::hash<std::string>{}(k.key) * 31u + k.glyph;
}

namespace {

// A page without items, used while no font is compiled to typeset a specimen. The empty item list
// matters: specimen_poster looks at it to decide whether the page may still be replaced.
qp::Poster placeholder(bool english) {
    qp::Poster p;
    p.name = lang::tr(english, "Spécimen", "Specimen");
    p.width = 210.0;
    p.height = 297.0;
    p.margins = {15.0, 15.0, 15.0, 15.0};
    p.grid = qp::PageGrid{6, 5.0, 0, 5.0, 14.0, true};
    p.background = {255, 255, 255};
    return p;
}

bool has_compiled(app::Session& session) { return static_cast<bool>(session.doc().preview.compiled); }

std::string building_notice(bool english) {
    return lang::tr(english, "La fonte compile : l'affiche viendra dès qu'elle sera prête.",
                    "The font is building: the poster will follow as soon as it is ready.");
}

std::string export_notice(bool english) {
    return lang::tr(english, "La fonte compile encore : l'export partira dès qu'elle sera prête.",
                    "The font is still building: export will start as soon as it is ready.");
}

// Runs, in the order they were asked for, what waited for the font build.
void run_waiting(app::Session& session, PosterView& view) {
    // The queue is kept whole until a compiled font exists, so calling this again while the build
    // runs costs nothing and loses nothing.
    if (view.waiting.empty() || !has_compiled(session)) return;
    // The queue is emptied before any request runs. add_card_posters and export_poster both call
    // specimen_poster, which comes back here, and both queue again when view.waiting is not empty;
    // with the requests still in it they would be put back instead of carried out.
    std::vector<Waiting> queue = std::move(view.waiting);
    view.waiting.clear();
    bool card_ran = false;
    for (Waiting& w : queue) {
        if (auto* request = std::get_if<NewPoster>(&w)) {
            // Drops the building notice once, before the first card. Later cards leave the status
            // alone, so a message set by an export between two cards survives.
            if (!card_ran) session.status.clear();
            card_ran = true;
            add_card_posters(session, view, *request);
        } else if (auto* e = std::get_if<ExportRequest>(&w)) {
            export_poster(session, view, e->kind, e->path);
        }
    }
}

}  // namespace

// Opens an undo step: keeps a copy of the font as it is before the change. Each caller then edits
// the posters and closes the step with settle_step. A step still open is settled first, so its
// changes get their own undo entry and label.
void hold_step(app::Session& session, PosterView& view, std::string_view french, std::string_view english) {
    settle_step(session, view);
    session.cancel_preview();
    // The whole font is copied, not only its posters, because settle_step hands this copy to the
    // undo stack as a FontSnapshot.
    view.step_before = std::make_unique<model::Font>(session.doc().font);
    view.step_label = std::string(lang::tr(session.english, french, english));
    // Ties the step to this document, so that settle_step can drop it if another document has
    // become current in the meantime.
    view.step_document = session.doc().backup_id;
    view.step_field = 0;
}

// Closes the open step and returns true only when an undo entry was pushed. Without an open step
// it does nothing, so it can be called at any time.
bool settle_step(app::Session& session, PosterView& view) {
    if (!view.step_before) return false;
    std::unique_ptr<model::Font> before = std::move(view.step_before);
    view.step_before.reset();
    view.step_field = 0;
    // Only the posters are compared: an edit that leaves them equal to the copy adds no undo
    // entry, and neither does a step begun in another document. This lets callers open a step
    // before knowing whether their change will have any effect.
    if (view.step_document != session.doc().backup_id || before->posters == session.doc().font.posters) return false;
    session.push_undo(std::move(view.step_label), app::FontSnapshot{std::move(before)});
    session.touch();
    return true;
}

// Puts the view in a state the other functions rely on: at least one poster, poster_index within
// range, a positive resolution, and a selection that names an existing item or is empty. It also
// carries out what waited for the font, so most operations here begin with it.
void specimen_poster(app::Session& session, PosterView& view) {
    std::vector<qp::Poster>& posters = session.doc().font.posters;
    if (posters.empty()) {
        if (auto made = card_posters(session, NewPoster{})) {
            // Added without hold_step, so the first specimen is not an undo step of its own.
            for (qp::Poster& p : *made) posters.push_back(std::move(p));
        }
        if (posters.empty()) {
            posters.push_back(placeholder(session.english));
            view.specimen_pending = true;
        }
    }
    if (view.specimen_pending && has_compiled(session)) {
        view.specimen_pending = false;
        // Replaces the page only if it is still alone and empty; a poster that has received items,
        // or has been joined by another, is kept. The flag is already cleared, so the replacement
        // is tried once.
        if (posters.size() == 1 && posters[0].items.empty()) {
            if (auto made = card_posters(session, NewPoster{}); made && !made->empty()) {
                posters[0] = std::move(made->front());
                view.fitted = false;
            }
        }
    }
    run_waiting(session, view);
    std::vector<qp::Poster>& now = session.doc().font.posters;
    if (now.empty()) now.push_back(placeholder(session.english));
    // The list cannot be empty here, so size() - 1 does not wrap. With three posters an index of 5
    // becomes 2.
    if (view.poster_index >= now.size()) view.poster_index = now.size() - 1;
    // Written as a negation so that NaN, which fails every comparison, is also replaced by 300.
    if (!(view.png_dpi > 0)) view.png_dpi = 300;
    if (view.selection && *view.selection >= now[view.poster_index].items.size()) view.selection.reset();
}

// The reference points into the posters vector: adding a poster may move the elements, so fetch it
// again after any call that can do so.
qp::Poster& current_poster(app::Session& session, PosterView& view) {
    specimen_poster(session, view);
    return session.doc().font.posters[view.poster_index];
}

// Builds the posters of a request without adding them to the document. The result is empty
// (nullopt) only while there is no compiled font; otherwise it holds one poster, or two for a type
// card, front first.
std::optional<std::vector<qp::Poster>> card_posters(app::Session& session, const NewPoster& request) {
    const auto& compiled = session.doc().preview.compiled;
    if (!compiled) return std::nullopt;
    const qp::CompiledTypesetter font(compiled);
    const qp::card::CardInfo info = qp::card::CardInfo::from_font(session.doc().font, session.doc().master_id,
                                                                  compiled->features(), session.english);
    std::vector<qp::Poster> out;
    switch (request.kind) {
        case NewPoster::Kind::Specimen: out.push_back(qp::card::specimen(info, font)); break;
        case NewPoster::Kind::SpecimenSized: {
            // The specimen is composed first and only its page size is replaced afterwards; the
            // items stay as composed.
            qp::Poster p = qp::card::specimen(info, font);
            p.width = request.width;
            p.height = request.height;
            out.push_back(std::move(p));
            break;
        }
        case NewPoster::Kind::TypeCard: {
            auto [front, back] = qp::card::type_card(info, font, request.a4);
            out.push_back(std::move(front));
            out.push_back(std::move(back));
            break;
        }
    }
    return out;
}

// Adds the requested posters as one undo step and shows the first of them. Without a compiled font
// the request is queued, and run_waiting calls back here once there is one.
void add_card_posters(app::Session& session, PosterView& view, const NewPoster& request) {
    specimen_poster(session, view);
    // A request also waits when others are already queued, which keeps them in the order they were
    // asked for.
    if (!view.waiting.empty() || !has_compiled(session)) {
        view.waiting.push_back(request);
        session.status = building_notice(session.english);
        return;
    }
    auto made = card_posters(session, request);
    if (!made || made->empty()) return;
    // The step is opened only once the posters exist, so a failed build leaves no open step
    // behind.
    hold_step(session, view, "Nouvelle affiche", "New poster");
    std::vector<qp::Poster>& posters = session.doc().font.posters;
    const std::size_t first = posters.size();
    for (qp::Poster& p : *made) {
        const std::string base = p.name;
        const auto taken = [&](const std::string& name) {
            return std::any_of(posters.begin(), posters.end(), [&](const qp::Poster& q) { return q.name == name; });
        };
        // Names are kept distinct by numbering from 2, always on the original name: with
        // "Specimen" and "Specimen 2" present, the new one becomes "Specimen 3". Posters added
        // earlier in this loop are checked too.
        for (int counter = 2; taken(p.name); ++counter) p.name = fmt::format("{} {}", base, counter);
        posters.push_back(std::move(p));
    }
    // For a type card this is the front, since the back was pushed after it.
    view.poster_index = first;
    view.selection.reset();
    view.fitted = false;
    settle_step(session, view);
}

// Renders the current poster, or all of them for "pdf-all", to memory and then writes the file.
// The outcome, good or bad, goes both to the view's export message and to the session status.
void export_poster(app::Session& session, PosterView& view, std::string_view kind, const std::string& path) {
    specimen_poster(session, view);
    // Kind and path are copied into the queue because the caller's strings may be gone when the
    // font is ready. The poster is not recorded: the export takes whichever one is current when it
    // finally runs.
    if (!view.waiting.empty() || !has_compiled(session)) {
        view.waiting.push_back(ExportRequest{std::string(kind), path});
        view.export_message = export_notice(session.english);
        session.status = view.export_message;
        return;
    }
    const qp::CompiledTypesetter font(session.doc().preview.compiled);
    const std::vector<qp::Poster>& posters = session.doc().font.posters;
    const qp::Poster& poster = posters[view.poster_index];
    std::vector<std::uint8_t> bytes;
    std::string label;
    if (kind == "pdf" || kind == "pdf-all") {
        std::vector<const qp::Poster*> pages;
        if (kind == "pdf") {
            pages.push_back(&poster);
        } else {
            for (const qp::Poster& p : posters) pages.push_back(&p);
        }
        bytes = qp::pdf_pages(pages, font, view.export_options);
        label = kind == "pdf" ? std::string("PDF") : fmt::format("PDF {} {}", posters.size(), "pages");
    } else if (kind == "svg") {
        const std::string text = qp::svg(poster, font, view.export_options);
        bytes.assign(text.begin(), text.end());
        label = "SVG";
    } else {
        // Any kind other than the PDF and SVG ones ends up here. The resolution has a floor of 36:
        // 20 is raised to 36, 300 is used as it is. A failed rendering reports its error and
        // leaves before anything is written.
        auto png = qp::png_opts(poster, font, view.export_options, std::max(view.png_dpi, 36.0), session.english);
        if (!png) {
            view.export_message = png.error();
            session.status = view.export_message;
            return;
        }
        bytes = std::move(*png);
        // Upper-cases ASCII letters only, without depending on the locale: "png" is reported as
        // "PNG".
        for (char c : kind) label.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    const auto written = files::write_atomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) {
        view.export_message =
            fmt::format("{} {}", lang::tr(session.english, "Échec d'écriture :", "Write failed:"), path);
    } else {
        // Integer division rounds the size down, so 2047 bytes are reported as 1 and anything
        // under 1024 as 0.
        view.export_message =
            fmt::format("{} {} · {} Ko", label, lang::tr(session.english, "écrit", "written"), bytes.size() / 1024);
    }
    session.status = view.export_message;
}

// ---- Editing ----

namespace {

// Applies one change to one item of the current poster as an undo step. An index out of range does
// nothing. A change that does not suit the item, such as a typeface on a rectangle, leaves the
// posters equal, and settle_step then records nothing.
template <class F>
void edit_item(app::Session& session, PosterView& view, std::size_t index, std::string_view french,
               std::string_view english, F&& change) {
    qp::Poster& poster = current_poster(session, view);
    if (index >= poster.items.size()) return;
    hold_step(session, view, french, english);
    // The item is looked up again through the session after hold_step, instead of through the
    // reference used for the range check.
    change(session.doc().font.posters[view.poster_index].items[index]);
    settle_step(session, view);
}

}  // namespace

// The flag is the state before the toggle: true removes the tag from the frame, false adds it.
void toggle_feature(app::Session& session, PosterView& view, std::size_t item, bool on, std::string_view tag) {
    edit_item(session, view, item, "Fonctionnalité", "Feature", [&](Item& it) {
        auto* frame = std::get_if<qp::TextFrame>(&it);
        if (!frame) return;
        if (on) {
            // Removes every occurrence of the tag, so a list holding it twice is cleared of both.
            std::erase(frame->features, std::string(tag));
        } else {
            frame->features.emplace_back(tag);
        }
    });
}

void set_item_face(app::Session& session, PosterView& view, std::size_t item, qp::Face face) {
    edit_item(session, view, item, "Fonte du cadre", "Frame typeface", [&](Item& it) {
        if (auto* frame = std::get_if<qp::TextFrame>(&it)) frame->face = face;
    });
}

void set_item_align(app::Session& session, PosterView& view, std::size_t item, qp::Align align) {
    edit_item(session, view, item, "Alignement", "Alignment", [&](Item& it) {
        if (auto* frame = std::get_if<qp::TextFrame>(&it)) frame->align = align;
    });
}

void set_item_master(app::Session& session, PosterView& view, std::size_t item, std::string_view master_id) {
    // Resolved before the step so that the frame gets the master's id and its axis values
    // together. An id the font lacks gives an empty location.
    auto location = master_location(session.doc().font, master_id);
    edit_item(session, view, item, "Master du cadre", "Frame master", [&](Item& it) {
        if (auto* frame = std::get_if<qp::TextFrame>(&it)) {
            frame->master = std::string(master_id);
            frame->vars = std::move(location);
        }
    });
}

// The counterpart of set_item_master for a named instance. Both write the same two fields, so
// choosing an instance replaces the master chosen before, and the other way round.
void set_item_instance(app::Session& session, PosterView& view, std::size_t item, std::string_view name) {
    std::vector<std::pair<std::string, float>> location;
    const auto& instances = session.doc().font.instances;
    const auto found = std::ranges::find(instances, name, &model::Instance::name);
    if (found != instances.end()) {
        for (const auto& [tag, value] : found->location) location.emplace_back(tag, static_cast<float>(value));
    }
    edit_item(session, view, item, "Instance du cadre", "Frame instance", [&](Item& it) {
        if (auto* frame = std::get_if<qp::TextFrame>(&it)) {
            // The field holds the instance's name here, not a master id. The name is stored even
            // when no instance matches; the location is then empty.
            frame->master = std::string(name);
            frame->vars = std::move(location);
        }
    });
}

// Exchanges the two items and leaves those between them in place: moving 0 to 2 in A B C gives C B
// A. Equal or out-of-range indices return before a step is opened.
void move_item(app::Session& session, PosterView& view, std::size_t from, std::size_t to) {
    qp::Poster& poster = current_poster(session, view);
    if (from >= poster.items.size() || to >= poster.items.size() || from == to) return;
    hold_step(session, view, "Ordre des éléments", "Order of items");
    std::vector<Item>& items = session.doc().font.posters[view.poster_index].items;
    std::swap(items[from], items[to]);
    // The selection is an index, so it has to be changed for the moved item to stay selected.
    if (view.selection == from) view.selection = to;
    settle_step(session, view);
}

// Axis values are narrowed to float, the type a frame's vars hold. An unknown master gives an
// empty list, not an error.
std::vector<std::pair<std::string, float>> master_location(const model::Font& font, std::string_view master_id) {
    std::vector<std::pair<std::string, float>> out;
    if (const model::Master* m = font.master(master_id)) {
        for (const auto& [tag, value] : m->location) out.emplace_back(tag, static_cast<float>(value));
    }
    return out;
}

// Only builds the frame; the caller adds it to a poster. It takes the document's current master
// and that master's location, so the text is set in the master being worked on.
qp::TextFrame new_text_frame(app::Session& session, double x, double y, double w, double h, double size,
                             std::string text) {
    qp::TextFrame frame;
    frame.x = x;
    frame.y = y;
    frame.w = w;
    frame.h = h;
    frame.size = size;
    frame.text = std::move(text);
    frame.master = session.doc().master_id;
    frame.vars = master_location(session.doc().font, frame.master);
    frame.leading = 0;
    frame.tracking = 0;
    frame.align = qp::Align::Left;
    frame.features.clear();
    frame.color = {17, 17, 17};
    frame.face = qp::Face::Font;
    return frame;
}

// ---- Interface scripts ----

namespace {

// The word's number in the C decimal syntax (exponents, "inf", "nan"); none when the word is
// missing or is not a number as a whole.
std::optional<double> number_arg(const std::vector<std::string>& words, std::size_t i) {
    if (i >= words.size() || words[i].empty()) return std::nullopt;
    const char* begin = words[i].c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Rejects a word without any number as well as one with something after it: "12" passes,
    // "12pt" does not. An exponent too large comes back as infinity, which callers have to refuse
    // themselves.
    if (end == begin || *end != '\0') return std::nullopt;
    return v;
}

// Truncated toward zero; negative values and NaN give 0, values past the largest index the
// largest index.
std::size_t as_index(double v) {
    // The negated test catches NaN along with zero and negative values; converting NaN or a
    // negative number such as -3 to an unsigned integer would be undefined.
    if (!(v > 0)) return 0;
    // On 64-bit targets the largest index rounds up to 2^64 as a double, so the comparison must be
    // >=: that value itself no longer fits. Below it, 2.9 becomes 2.
    if (v >= static_cast<double>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(v);
}

// Both bounds are included, and NaN is outside every range because both comparisons fail.
bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

const std::string& word_at(const std::vector<std::string>& words, std::size_t i) {
    // Static, so the reference returned for a missing word stays valid after the call.
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

// One change of the current poster as one step.
template <class F>
void poster_change(app::Session& session, PosterView& view, std::string_view french, std::string_view english,
                   F&& change) {
    // Must come before the step: it guarantees a poster at poster_index, and carries out queued
    // requests, which open steps of their own.
    specimen_poster(session, view);
    hold_step(session, view, french, english);
    change(session.doc().font.posters[view.poster_index]);
    settle_step(session, view);
}

void append_item(app::Session& session, PosterView& view, Item item, std::string_view french,
                 std::string_view english) {
    poster_change(session, view, french, english, [&](qp::Poster& p) { p.items.push_back(std::move(item)); });
    // The new item is last in the list, so its index is the new size minus one.
    view.selection = session.doc().font.posters[view.poster_index].items.size() - 1;
}

// "grid columns gutter baseline".
void script_grid(app::Session& session, PosterView& view, const std::vector<std::string>& words) {
    const auto columns = number_arg(words, 1);
    const auto gutter = number_arg(words, 2);
    const auto baseline = number_arg(words, 3);
    // The panel's ranges: 1 to 24 columns (fewer than one counts as one), a gutter of 0 to
    // 30 mm, a baseline of 0 to 72 pt; anything else leaves the grid alone.
    if (columns && !(std::isfinite(*columns) && *columns < 25)) return;
    if (gutter && !within(*gutter, 0, 30)) return;
    if (baseline && !within(*baseline, 0, 72)) return;
    poster_change(session, view, "Grille", "Grid", [&](qp::Poster& p) {
        // Columns are truncated, then raised to at least 1: "grid 0" and "grid -2" give 1, "grid
        // 24.9" gives 24. All values were checked above, so a refused one leaves the other two
        // unapplied as well. A word that is not a number counts as absent and its setting is kept.
        if (columns) p.grid.columns = std::max<std::size_t>(as_index(*columns), 1);
        if (gutter) p.grid.gutter = *gutter;
        if (baseline) p.grid.baseline = *baseline;
    });
}

// The first N numbers after a script word, or nothing when one is missing or not a number.
template <std::size_t N>
std::optional<std::array<double, N>> leading_numbers(const std::vector<std::string>& words) {
    std::array<double, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
        // Offset by one because words[0] is the keyword.
        const auto n = number_arg(words, i + 1);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    return v;
}

// "text x y width height size words…": a text frame.
void script_text(app::Session& session, PosterView& view, const std::vector<std::string>& words) {
    const auto numbers = leading_numbers<5>(words);
    if (!numbers) return;
    const auto& v = *numbers;
    // Finite positions, sizes within the element panel's ranges.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !within(v[2], 0.5, 2000) || !within(v[3], 0, 2000) ||
        !within(v[4], 2, 600))
        return;
    std::string text;
    // Word 0 is the keyword and words 1 to 5 are the numbers, so the text starts at 6. The words
    // are joined by single spaces; with none left the frame is added with empty text.
    for (std::size_t i = 6; i < words.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    append_item(session, view, new_text_frame(session, v[0], v[1], v[2], v[3], v[4], std::move(text)), "Cadre de texte",
                "Text frame");
}

// "rect x y width height": a black rectangle.
void script_rect(app::Session& session, PosterView& view, const std::vector<std::string>& words) {
    const auto numbers = leading_numbers<4>(words);
    if (!numbers) return;
    const auto& v = *numbers;
    // Zero height is accepted while the width needs at least 0.5; negative sizes and NaN are
    // refused by the range test.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !within(v[2], 0.5, 2000) || !within(v[3], 0, 2000)) return;
    qp::ShapeItem shape;
    shape.kind = qp::ShapeKind::Rect;
    shape.x = v[0];
    shape.y = v[1];
    shape.w = v[2];
    shape.h = v[3];
    shape.fill = qp::Rgb{17, 17, 17};
    shape.stroke.reset();
    shape.stroke_width = 0.3;
    append_item(session, view, Item{std::move(shape)}, "Rectangle", "Rectangle");
}

}  // namespace

// Runs one script line, the keyword first and its arguments after. Unknown keywords and unusable
// arguments are ignored without a message. The posters are prepared before anything else, so the
// branches can index the current poster directly.
void script_command(app::Session& session, PosterView& view, const std::vector<std::string>& words) {
    specimen_poster(session, view);
    if (words.empty()) return;
    const std::string& keyword = words[0];
    const std::string& first = word_at(words, 1);
    if (keyword == "new") {
        // An unknown or missing paper name falls back to the default request instead of being
        // refused.
        if (auto row = paper_named(first)) {
            add_card_posters(session, view, NewPoster{NewPoster::Kind::SpecimenSized, PAPER_FORMATS[*row].width,
                                            PAPER_FORMATS[*row].height, false});
        } else {
            add_card_posters(session, view, NewPoster{});
        }
    } else if (keyword == "card") {
        const bool a4 = first.size() == 2 && (first[0] == 'a' || first[0] == 'A') && first[1] == '4';
        add_card_posters(session, view, NewPoster{NewPoster::Kind::TypeCard, 0, 0, a4});
    } else if (keyword == "bleed") {
        const bool off = first == "off";
        // Every word but "off", including none, turns the 3.0 bleed and the crop marks on. These
        // are export options of the view, not part of the poster, so no undo step is made.
        view.export_options.bleed = off ? 0.0 : 3.0;
        view.export_options.crop_marks = !off;
    } else if (keyword == "landscape") {
        const bool wanted = first != "off";
        poster_change(session, view, "Orientation", "Orientation", [&](qp::Poster& p) {
            // Swaps only when the orientation differs: 210 × 297 becomes 297 × 210 for
            // "landscape", and repeating the command changes nothing and adds no undo entry.
            if (landscape(p) != wanted) std::swap(p.width, p.height);
        });
        view.fitted = false;
    } else if (keyword == "format") {
        const auto row = paper_named(first);
        if (!row) return;
        // The orientation is read before set_paper changes the size, so a landscape poster stays
        // landscape in its new format.
        poster_change(session, view, "Format", "Format", [&](qp::Poster& p) { set_paper(p, *row, landscape(p)); });
        view.fitted = false;
    } else if (keyword == "show") {
        const auto n = number_arg(words, 1);
        if (!n) return;
        // Numbers start at 0: "show 1" shows the second poster, and a negative number the first.
        // Past the end the view is left as it is.
        const std::size_t i = as_index(*n);
        if (i >= session.doc().font.posters.size()) return;
        view.poster_index = i;
        view.selection.reset();
        view.fitted = false;
    } else if (keyword == "select") {
        const auto n = number_arg(words, 1);
        const std::size_t count = session.doc().font.posters[view.poster_index].items.size();
        view.selection.reset();
        // The old selection is already cleared, so "select" without a number, or with one past the
        // last item, simply deselects.
        if (n && as_index(*n) < count) view.selection = as_index(*n);
    } else if (keyword == "grid") {
        script_grid(session, view, words);
    } else if (keyword == "face") {
        if (!view.selection) return;
        // Anything but "bold" or "label", including no word, goes back to the font's own face.
        const qp::Face face = first == "bold" ? qp::Face::LabelBold : first == "label" ? qp::Face::Label : qp::Face::Font;
        set_item_face(session, view, *view.selection, face);
    } else if (keyword == "text") {
        script_text(session, view, words);
    } else if (keyword == "rect") {
        script_rect(session, view, words);
    } else if (keyword == "export") {
        // Needs a kind and at least one word of path. The path is put back together from the
        // remaining words, so it may contain spaces.
        if (words.size() < 3) return;
        std::string path;
        for (std::size_t i = 2; i < words.size(); ++i) {
            if (i > 2) path += ' ';
            path += words[i];
        }
        export_poster(session, view, first, path);
    }
}

}  // namespace quillery::ui::poster
