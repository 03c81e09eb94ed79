// The Writing grid window's operations on the application, and the window in the frame.
#include "app/ui/grid/glue.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/platform/textures.h"
#include "app/ui/common/common.h"
#include "core/files/files.h"

namespace quillery::ui::grid {

namespace fs = std::filesystem;

namespace {

// Made afresh at each call from the font and master of the moment, so no stored sheet can fall
// behind an edit or a change of master.
qg::Grid sheet_of(const app::Session& session) { return qg::Grid::make(session.doc().font, session.doc().master_id); }

// The last component of a path when it is an ordinary name, bytes that are not UTF-8 replaced.
std::string file_name_of(const std::string& path) {
    // A path that ends in a separator has no file name and gives an empty text, as "." and ".."
    // do.
    const fs::path p(path);
    std::string name = p.has_filename() ? p.filename().string() : std::string();
    if (name == "." || name == "..") return {};
    std::string out;
    std::string_view rest = name;
    // Each pass copies the text before the bad byte, writes one replacement character and skips
    // that single byte, so the rest gets shorter every time and the loop ends.
    while (auto bad = files::invalid_utf8_at(rest)) {
        out.append(rest.substr(0, *bad));
        out += "\uFFFD";
        rest.remove_prefix(*bad + 1);
    }
    out.append(rest);
    return out;
}

// The photo as a grey texture named "grid-sheet", freed with its last holder.
void make_texture(GridWindowState& w) {
    // A photo without pixels leaves w.texture empty, so window tries again at the next frame and
    // meanwhile passes no texture on.
    const ShownPhoto shown = shown_photo(*w.image);
    if (shown.width == 0 || shown.height == 0) return;
    // Filled with 255 so that the alpha is already opaque; the loop writes only red, green and
    // blue. It relies on grey holding no more than width times height values.
    std::vector<std::uint8_t> rgba(shown.width * shown.height * 4, 255);
    for (std::size_t i = 0; i < shown.grey.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = shown.grey[i];
    w.texture = platform::shared_texture(platform::upload_rgba_texture(
        rgba, static_cast<unsigned>(shown.width), static_cast<unsigned>(shown.height), platform::Sampling::linear));
    // Kept with the texture because window divides the photo's size by it: a photo 4000 wide with
    // a step of 4 is shown from a texture 1000 wide.
    w.display_step = shown.step;
}

void save_dialog(app::Session& session) {
    const std::string proposed = sheet_file_name(session.english, session.doc().font.info.family);
    auto chosen = session.services.dialogs->save_file({app::FileFilter{"PDF", {"pdf"}}}, proposed);
    // Both the outer result and the path inside it can be empty; either way the command ends and
    // the status text stays as it was.
    if (!chosen || !*chosen) return;
    const std::string& path = **chosen;
    if (auto error = save_sheet_pdf(session, path)) {
        session.report_error(fmt::format("{} : {}", path, *error));
        return;
    }
    session.status = fmt::format("{} {}", lang::tr(session.english, "Grille enregistrée :", "Grid saved:"), path);
}

}  // namespace

void pick_filled_sheet(app::Session& session, GridWindowState& w) {
    auto chosen = session.services.dialogs->open_file(
        {app::FileFilter{"Image", {"png", "jpg", "jpeg", "tif", "tiff", "bmp"}}}, {},
        lang::tr(session.english, "Photo ou scan de la grille remplie", "Photo or scan of the filled grid"));
    if (!chosen || !*chosen) return;
    // Covers only a file that could not be read or loaded. A photo in which no grid is found
    // counts as imported, and its message goes to w.error for the window to show.
    if (auto error = import_filled_sheet(session, w, **chosen))
        session.report_error(fmt::format("{} : {}", **chosen, *error));
}

std::string today() {
    // Seconds since the Unix epoch, with no time zone applied here, so the day changes at midnight
    // UTC and not at local midnight.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return date_text(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::optional<std::string> save_sheet_pdf(app::Session& session, const std::string& path) {
    const std::vector<std::uint8_t> bytes = sheet_of(session).pdf(today(), !session.english);
    // The view covers the bytes of the PDF without copying them, so the vector has to live until
    // the write is done. The returned text is set only on failure.
    const auto written =
        files::write_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) return lang::io_reason(written.error(), session.english);
    return std::nullopt;
}

// Lays the sheet's characters side by side in the edit view, closes the grid window and explains
// the keys in the status.
void start_drawing_in_app(app::Session& session, GridWindowState& w) {
    model::Font& font = session.doc().font;
    bool missing = false;
    // Looks for a character without a glyph before anything is changed, so that a font which has
    // them all gets no checkpoint and is not touched.
    for (char32_t ch : qg::charset())
        if (!font.glyph_for_char(ch)) missing = true;
    std::vector<std::string> names;
    if (missing) {
        session.checkpoint();
        names = qg::glyph_names(font);
        session.touch();
    } else {
        names = qg::glyph_names(font);
    }
    editview::EditView& view = session.doc().edit_view;
    view.set_glyphs(std::move(names));
    view.side_by_side = true;
    view.square_grid = true;
    view.grid_mode = true;
    view.fit_pending = true;
    session.doc().view = app::View::Edit;
    w.open = false;
    const std::string keys = common::mac_shortcut("Shift+Tab");
    // fmt::runtime is needed because the language picks the format string while the program runs.
    // Each translation has to keep its single placeholder for the keys: fmt throws when a text
    // asks for an argument that is not there.
    session.status = fmt::format(
        fmt::runtime(lang::tr(session.english, "Grille d\u2019écriture\u00a0: zoomez où vous voulez et dessinez dans "
                                               "n\u2019importe quelle case\u00a0; Tab, {} ou les flèches passent à "
                                               "la case voisine, la vue suit.",
                              "Writing grid: zoom where you like and draw in any cell; Tab, {} or "
                              "the arrows move to the next cell, the view follows.")),
        keys);
}

std::size_t apply_drawn_sheet(app::Session& session, GridWindowState& w) {
    // Leaves before the checkpoint, so with nothing read neither the font nor the view changes and
    // the window stays open.
    if (w.readings.empty()) return 0;
    // A copy, because apply takes its list by move while the window keeps its own readings. The
    // names are gathered first for the same reason.
    std::vector<qg::CellReading> readings = w.readings;
    std::vector<std::string> names;
    names.reserve(readings.size());
    for (const qg::CellReading& r : readings) names.push_back(r.glyph.name);
    session.checkpoint();
    const std::size_t n = qg::apply(session.doc().font, std::move(readings), session.doc().master_id, w.draw_direct);
    session.touch();
    const std::string_view verb = w.draw_direct ? lang::tr(session.english, "glyphe(s) dessiné(s) depuis", "glyph(s) drawn from")
                                                : lang::tr(session.english, "fantôme(s) scan tiré(s) de", "scan ghost(s) taken from");
    // The number is what apply returned, while the edit view gets the name of every reading.
    session.status = fmt::format("{} {} {}", n, verb, w.sheet_name);
    session.doc().edit_view.set_glyphs(std::move(names));
    session.doc().view = app::View::Edit;
    w.open = false;
    return n;
}

// Returns a text only when the file cannot be read or loaded, and w is then unchanged. After that
// point the import counts as done, even when no grid is found.
std::optional<std::string> import_filled_sheet(app::Session& session, GridWindowState& w, const std::string& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) return lang::io_reason(bytes.error(), session.english);
    auto specimen = scan::Specimen::load(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!specimen) return specimen.error();
    w.open = true;
    w.sheet_name = file_name_of(path);
    w.texture.reset();
    w.readings.clear();
    // The key does not include the photo, so it has to be cleared with the old results; otherwise
    // a new photo with equal settings would look already read.
    w.read_key.clear();
    w.detection.reset();
    w.error.reset();
    auto found = qg::detect(*specimen);
    if (found) {
        w.detection = *found;
        // The photo's own threshold replaces the one in the window. It has to be set before
        // refresh_reading, which uses it both in the key and for the reading.
        w.threshold = w.threshold_edit = found->threshold;
    } else {
        w.error = found.error();
    }
    // Moved only now because detect needs the specimen above; from here on w.image holds it.
    w.image = std::make_shared<const scan::Specimen>(std::move(*specimen));
    refresh_reading(session, w);
    if (session.dump_state()) {
        const std::string report = import_report(w.detection, w.error, sheet_of(session).id, w.readings);
        std::fwrite(report.data(), 1, report.size(), stdout);
        std::fflush(stdout);
    }
    return std::nullopt;
}

// Reads the cells again only when the threshold, the parameters, the session's revision or the
// master has changed, which makes it cheap enough for window to call at every frame.
void refresh_reading(app::Session& session, GridWindowState& w) {
    const std::string key = read_key(w.threshold, w.params, session.revision, session.doc().master_id);
    if (key == w.read_key) return;
    // Stored even when there is no photo or no detection, so the frames that follow stop at the
    // comparison above.
    w.read_key = key;
    if (!w.image || !w.detection) return;
    qg::ReadParams params = w.params;
    // Set on a copy: the threshold lives in w.threshold, and the window's parameters are not
    // altered by a reading.
    params.threshold = w.threshold;
    w.readings = qg::read(session.doc().font, *w.image, *w.detection, sheet_of(session), params);
}

void script_command(app::Session& session, GridWindowState& w, const std::vector<std::string>& words) {
    const std::string first = words.empty() ? std::string() : words[0];
    // Puts a path that was split at its spaces together again: the words import, my, scan.png give
    // "my scan.png".
    const auto joined = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) {
            if (!out.empty()) out += ' ';
            out += words[i];
        }
        return out;
    };
    if (first == "fill") {
        start_drawing_in_app(session, w);
    } else if (first == "apply") {
        // The word may stand anywhere in the command, and the choice stays in w afterwards.
        for (const std::string& word : words)
            if (word == "ghost") w.draw_direct = false;
        apply_drawn_sheet(session, w);
    } else if (first == "import") {
        const bool contours = words.size() > 1 && words.back() == "contours";
        // A closing "contours" is left out of the path: import, a, b.png, contours gives "a
        // b.png".
        const std::string path = joined(1, contours ? words.size() - 1 : words.size());
        if (!contours) {
            w.params.skeletonize = true;
            if (auto error = import_filled_sheet(session, w, path)) session.report_error(*error);
        } else {
            // "contours" reads this import as outlines and leaves the window's own choice as it
            // was: the readings stand for the window's settings until one of them changes.
            const bool strokes = w.params.skeletonize;
            w.params.skeletonize = false;
            const auto error = import_filled_sheet(session, w, path);
            // Restored before the error is looked at, so the window's choice returns whether the
            // import worked or not.
            w.params.skeletonize = strokes;
            if (error) {
                session.report_error(*error);
            } else {
                // Without this the key would still describe a reading as outlines, and the next
                // frame would read the cells again as strokes. After a failed import the old key
                // and readings still belong together, so it is left alone.
                w.read_key = read_key(w.threshold, w.params, session.revision, session.doc().master_id);
            }
        }
    } else if (first == "pdf") {
        if (auto error = save_sheet_pdf(session, joined(1, words.size()))) session.report_error(*error);
    } else {
        w.open = true;
    }
}

// Runs one frame: brings the texture and readings up to date, draws, and only then carries out
// what was clicked, since those operations change the data the inputs point to.
void window(app::Session& session, GridWindowState& w, platform::Frame&) {
    if (!w.open) return;
    if (w.image && !w.texture) make_texture(w);
    refresh_reading(session, w);
    const qg::Grid sheet = sheet_of(session);

    WindowInputs in;
    in.palette = &session.palette;
    in.english = session.english;
    in.sheet = &sheet;
    in.master_id = session.doc().master_id;
    // When no master has the current id, the ascender and descender keep the defaults of
    // WindowInputs.
    for (const model::Master& m : session.doc().font.masters)
        if (m.id == session.doc().master_id) in.ascender = m.ascender, in.descender = m.descender;
    in.has_photo = w.image != nullptr;
    if (w.texture && w.image) {
        in.texture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*w.texture));
        in.texture_w = w.image->w / w.display_step;
        in.texture_h = w.image->h / w.display_step;
        in.display_step = w.display_step;
    }
    in.sheet_name = w.sheet_name;
    in.error = &w.error;
    in.detection = &w.detection;
    in.readings = &w.readings;
    // The controls write straight into w. The readings were refreshed before the drawing, so a
    // changed setting shows its effect at the next frame.
    const WindowEdits edits{&w.params, &w.draw_direct, &w.threshold, &w.threshold_edit};
    const WindowActions out = draw_window(in, edits, true);

    bool open = out.open;
    if (out.save) save_dialog(session);
    if (out.fill) {
        start_drawing_in_app(session, w);
        open = w.open;
    }
    if (out.import) pick_filled_sheet(session, w);
    if (out.create) {
        apply_drawn_sheet(session, w);
        open = w.open;
    }
    // Closing the window makes open false while w.open is still true; filling or applying makes
    // w.open false. Either one is enough to close it.
    w.open = open && w.open;
}

}  // namespace quillery::ui::grid
