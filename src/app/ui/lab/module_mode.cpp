// The Lab's module mode on the session: its glyph, grid, previews, gradient, the apply
// operations, the "lab" script lines and the frames of the view, the options bar and the side
// panel.
#include "app/session/font_edit.h"
#include "app/ui/lab/module_mode.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "app/ui/lab/gen_mode.h"
#include "app/lang/lang.h"
#include "app/ui/lab/gen.h"
#include "core/modules/modules.h"
#include "core/project/records.h"

namespace quillery::ui::lab {

namespace {

// The undo gesture of a stroke on the grid editor (the sliders use their own widget ids).
constexpr std::uint64_t GRID_STROKE_FIELD = 0x1ab0'9e1d'0000'0001ULL;

// The whole word as a number; "inf" and "nan" are read as such, so that each command can
// saturate the one and refuse the other.
std::optional<double> number(std::string_view w) {
    // std::from_chars refuses a leading plus, so one is dropped first: "+5" reads as 5.
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // The parse has to end exactly at the end of the word, so "5px" gives none rather than 5. A
    // finite value too large for a double, such as "1e999", comes back with an error code and
    // gives none as well; it is not turned into infinity.
    if (ec != std::errc() || end != w.data() + w.size() || w.empty()) return std::nullopt;
    return v;
}
// A missing word and an unreadable one both give none, so the callers treat "shape" and "shape x"
// alike.
std::optional<double> arg(const std::vector<std::string>& words, std::size_t k) {
    if (k >= words.size()) return std::nullopt;
    return number(words[k]);
}

// A number made an unsigned count within [lo, hi]: the fraction dropped, infinities at the
// bounds; none for NaN.
std::optional<std::uint64_t> count_in(double v, std::uint64_t lo, std::uint64_t hi) {
    if (std::isnan(v)) return std::nullopt;
    const double t = std::trunc(v);
    // The bounds are compared as doubles before the cast, because converting a negative, infinite
    // or too large double to an unsigned integer is undefined. With [0, 255], -3 gives 0, 3.7
    // gives 3 and infinity gives 255.
    if (t <= static_cast<double>(lo)) return lo;
    if (t >= static_cast<double>(hi)) return hi;
    return static_cast<std::uint64_t>(t);
}
// NaN is refused before the clamp: its comparisons are all false, so std::clamp would hand it back
// unchanged. Infinities pass and land on a bound.
std::optional<double> within(std::optional<double> v, double lo, double hi) {
    if (!v || std::isnan(*v)) return std::nullopt;
    return std::clamp(*v, lo, hi);
}

// Null when the document's master identifier matches no master of the font; callers have to test
// it.
const model::Master* current_master(const app::Session& session) { return session.doc().font.master(session.doc().master_id); }
double cap_height(const app::Session& session) {
    const model::Master* m = current_master(session);
    return m ? m->cap_height : 700.0;
}

// Fingerprint of a style's corner values, used to tell whether the style is still the one the
// gradient was read from or written to. It hashes the exact bit patterns, so the smallest change
// of a corner gives other input, and 0.0 and -0.0 count as different.
std::uint64_t style_key(const modules::ModuleStyle& s) {
    std::vector<std::uint8_t> bytes;
    auto put = [&](double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        // Lowest byte first whatever the machine's own byte order, eight bytes per value, so the
        // values cannot run into one another.
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    for (double v : s.shape) put(v);
    for (double v : s.size) put(v);
    return modules::siphash13(bytes);
}

// A change of the font as one step, kept only when the font changed; the status line keeps
// what it said unless the change fails.
bool font_step(app::Session& session, const std::function<bool(model::Font&)>& change) {
    // Copied before the command runs, then returned as its success message: that is how the status
    // line stays as it was. A `change` that returns false takes the error path instead and its
    // message is shown.
    const std::string kept = session.status;
    return session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        if (!change(edit.whole()))
            return std::unexpected(std::string(lang::tr(session.english, "Rien n’a changé.", "Nothing changed.")));
        return kept;
    });
}

// A change inside a held gesture (a stroke on the grid, a slider's drag): the font as it was
// when the gesture began is held, and becomes the gesture's one step at its first change of the
// font; a gesture that changes nothing leaves no step. `change` tells whether it changed the
// font, which is what decides (the field steps' own check weighs only the family's records).
void gesture_step(app::Session& session, std::uint64_t field, const std::function<bool(model::Font&)>& change) {
    // A field other than the one in progress marks the start of a gesture. The whole font is
    // copied here, before `change` runs, so that undo goes back to the state before the first cell
    // or slider move. Later calls with the same field skip the copy.
    if (session.undo_field != field) {
        session.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(session.doc().font)},
                                           session.step_label(), session.services.clock->now()});
        session.undo_field = field;
    }
    // The held snapshot stays pending when nothing changed, ready for a later move of the same
    // gesture that does change the font.
    if (!change(session.doc().font)) return;
    session.touch();
    // The first real change turns the held snapshot into an undo step. In a stroke over cells A
    // and B, A pushes the step and empties pending_field; B finds nothing pending and just edits
    // the font, so a single undo takes back both. The document check keeps a snapshot held for
    // another document out of this one's history.
    if (session.pending_field && session.pending_field->document == session.doc().backup_id) {
        // The entry is moved out and the pending slot cleared before push_undo is called, so the
        // slot no longer holds it while the session records the step.
        app::UndoEntry entry = std::move(session.pending_field->entry);
        session.pending_field.reset();
        session.push_undo(std::move(entry.label), std::move(entry.snapshot));
    }
}

// Looks the name up at each call instead of keeping an index; none when no glyph is chosen or when
// the name is gone from the font.
std::optional<std::size_t> glyph_index(const app::Session& session, const LabState& lab) {
    const auto& name = lab.glyph;
    if (!name) return std::nullopt;
    return session.doc().font.glyph_index(*name);
}

// Stores the name behind the index. None or an index past the end clears the choice, and
// ensure_lab_glyph then picks a default the next time it runs.
void set_glyph(app::Session& session, LabState& lab, std::optional<std::size_t> g) {
    const auto& glyphs = session.doc().font.glyphs;
    if (g && *g < glyphs.size()) lab.glyph = glyphs[*g].name;
    else lab.glyph.reset();
}

// Spreads the start and end values over the corners according to the kind, replacing the shape and
// size corners of the style that style_mut gives for this master. The caller makes sure the grid
// exists and takes care of the undo step.
void write_gradient(modules::ModuleGrid& grid, const std::string& master, const ModuleGradient& g) {
    modules::ModuleStyle& s = modules::style_mut(grid, master);
    s.shape = gradient_corners(g.kind, g.shape_start, g.shape_end);
    s.size = gradient_corners(g.kind, g.size_start, g.size_end);
}

// Called after the gradient has been written, so that the next sync_module_gradient recognises the
// style as its own and leaves the panel's values alone. The key comes from the font after the
// write, not from the gradient.
void mark_applied(app::Session& session, LabState& lab) {
    const std::string& master = session.doc().master_id;
    const modules::ModuleGrid grid = shown_grid(session);
    lab.gradient.applied = std::pair{master, style_key(modules::style_for(grid, master))};
}

// Lights (or clears) one cell of the glyph's list; true when the list changed.
bool paint_cell(std::vector<Cell>& cells, Cell cell, bool light) {
    const bool has = std::find(cells.begin(), cells.end(), cell) != cells.end();
    if (light) {
        if (has) return false;
        cells.push_back(cell);
        return true;
    }
    if (!has) return false;
    std::erase(cells, cell);
    return true;
}

}  // namespace

std::optional<std::size_t> ensure_lab_glyph(app::Session& session, LabState& lab) {
    const model::Font& font = session.doc().font;
    const std::size_t n = font.glyphs.size();
    // A name that still resolves wins over the font view's selection, so selecting other glyphs
    // there does not move the Lab.
    if (auto g = glyph_index(session, lab)) return g;
    std::optional<std::size_t> pick;
    const auto& sel = session.doc().fontview_state.grid_selection;
    // The selection may hold an index past the end of the font, hence the check against n; in that
    // case the search goes on with the next rule.
    if (!sel.empty() && *sel.begin() < n) pick = *sel.begin();
    for (std::size_t i = 0; !pick && i < n; ++i)
        if (!font.glyphs[i].modules.empty() || !font.glyphs[i].liquid.empty()) pick = i;
    if (!pick && n > 0) pick = 0;
    // The pick is stored by name, so the following calls return at the first test. In an empty
    // font, pick is none and the stored name is cleared.
    set_glyph(session, lab, pick);
    return pick;
}

// Edits the font in place and records no undo step itself. The reference points into the font's
// own optional, so it must not be kept across anything that resets or replaces the grid or the
// font.
modules::ModuleGrid& grid_mut(app::Session& session) {
    auto& grid = session.doc().font.modules;
    if (!grid) grid = modules::ModuleGrid{};
    return *grid;
}

// Returns a bounded copy: changing it leaves the font as it is, and a font without a grid does not
// gain one by being shown.
modules::ModuleGrid shown_grid(const app::Session& session) {
    const auto& grid = session.doc().font.modules;
    return modules::usable(grid ? *grid : modules::ModuleGrid{});
}

double effective_cell(const app::Session& session) { return modules::cell_side(shown_grid(session), cap_height(session)); }

std::optional<ModulePreview> module_preview(app::Session& session, LabState& lab, std::size_t g) {
    const model::Font& font = session.doc().font;
    if (g >= font.glyphs.size()) return std::nullopt;
    const auto& cells = font.glyphs[g].modules;
    if (cells.empty()) {
        // The entry is dropped along with the last cell, so a glyph without cells keeps no outline
        // in the cache.
        lab.previews.erase(g);
        return std::nullopt;
    }
    const modules::ModuleGrid grid = shown_grid(session);
    const double cap = cap_height(session);
    const std::string& master = session.doc().master_id;
    // The cache key is a hash over all the inputs of the build: the grid in its written form, the
    // master, the cells and the cap height. Whatever else comes to influence modules::build has to
    // be added here too, or an old outline would go on being shown.
    std::string text;
    project::rec::write_module_grid(text, grid);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Separator between the grid's text and the master's identifier, then between that and the
    // cells. The byte 0xFF does not occur in UTF-8 text, so two different splits cannot give the
    // same bytes.
    bytes.push_back(0xFF);
    bytes.insert(bytes.end(), master.begin(), master.end());
    bytes.push_back(0xFF);
    auto put = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The cells go in by count and in list order, so the same cells in another order give another
    // key and a rebuild.
    put(cells.size());
    for (const Cell& c : cells) {
        put(2);
        bytes.push_back(c.first);
        bytes.push_back(c.second);
    }
    put(std::bit_cast<std::uint64_t>(cap));
    const std::uint64_t key = modules::siphash13(bytes);
    // The index alone is not enough: after a reordering it may stand for another glyph. The key
    // decides, and an entry with a different key is overwritten below.
    if (auto it = lab.previews.find(g); it != lab.previews.end() && it->second.key == key)
        return it->second.preview;
    auto built = modules::build(grid, modules::style_for(grid, master), cells, modules::cell_side(grid, cap));
    // A failed build is not cached, so the next call tries again; an older entry may stay in the
    // map, but its key no longer matches.
    if (!built) return std::nullopt;
    ModulePreview pv;
    pv.width = built->width;
    pv.contours = built->contours.size();
    for (const auto& c : built->contours) {
        // Only on-curve points are counted; the control points of the curves are left out of
        // `nodes`.
        for (const auto& nd : c.nodes) pv.nodes += model::is_on_curve(nd.kind) ? 1 : 0;
        c.append_to(pv.path);
    }
    lab.previews[g] = PreviewEntry{key, pv};
    return pv;
}

// Runs before the gradient is shown or edited. An undo or a switch of master changes the key or
// the identifier and causes a new read; otherwise the panel's values stand.
void sync_module_gradient(app::Session& session, LabState& lab) {
    const std::string& master = session.doc().master_id;
    const modules::ModuleStyle s =
        session.doc().font.modules ? modules::style_for(*session.doc().font.modules, master) : modules::ModuleStyle{};
    const std::uint64_t key = style_key(s);
    ModuleGradient& g = lab.gradient;
    // Without this return each frame would replace the picked kind by one worked out from the
    // corners, and the start and end values by corners 0 and 3.
    if (g.applied && g.applied->first == master && g.applied->second == key) return;
    g.kind = gradient_kind_of(s.shape);
    // The first and last corners serve as the gradient's start and end; the corners between them
    // only help to tell the kind.
    g.shape_start = s.shape[0];
    g.shape_end = s.shape[3];
    g.size_start = s.size[0];
    g.size_end = s.size[3];
    g.applied = std::pair{master, key};
}

// Master and gradient are copied before the step. The change always reports true, so no "nothing
// changed" error arises here; whether a step is kept is left to run_font_command. mark_applied
// comes last since it reads the style just written.
void apply_module_gradient(app::Session& session, LabState& lab) {
    const std::string master = session.doc().master_id;
    const ModuleGradient g = lab.gradient;
    font_step(session, [&](model::Font& f) {
        if (!f.modules) f.modules = modules::ModuleGrid{};
        write_gradient(*f.modules, master, g);
        return true;
    });
    mark_applied(session, lab);
}

// The result tells whether the font changed, not whether an outline was built: an outline
// identical to the one in the layer returns false and still sets the success message.
bool apply_module_glyph(app::Session& session, std::size_t g) {
    const std::string master = session.doc().master_id;
    if (g >= session.doc().font.glyphs.size()) return false;
    const std::string name = session.doc().font.glyphs[g].name;
    const bool english = session.english;
    const std::string written =
        fmt::format("{}{}", name,
                    lang::tr(english, "\u00a0: contour en modules posé dans le calque", " : module outline written to the layer"));
    // Set inside the command and read after it, to tell two cases apart that both leave `changed`
    // false: no outline to write, and an outline that was already there.
    bool built = false;
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        // Names the glyph the step covers before modules::apply writes to the font; the rest of
        // the font is not part of this step.
        edit.glyph(g);
        built = modules::apply(session.doc().font, g, master);
        if (!built)
            return std::unexpected(fmt::format("{}{}", name,
                                               lang::tr(english, "\u00a0: aucun contour en modules à poser (aucune cellule allumée "
                                                                 "dans la grille)",
                                                        " : no module outline to write (no lit cell inside the grid)")));
        return written;
    });
    // Written again as it stood: no step, and the status still says where the outline is.
    if (built) session.status = written;
    return changed;
}

std::size_t apply_module_all(app::Session& session) {
    const std::string master = session.doc().master_id;
    const bool english = session.english;
    std::size_t count = 0;
    // Holds `count` by reference and builds the text when called, so it gives the final count
    // although it is defined while the count is still 0.
    auto message = [&] {
        return fmt::format("{} {}", count,
                           lang::tr(english, "glyphe(s) en modules posés dans le master", "module glyph(s) written to the master"));
    };
    session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Font& f = edit.whole();
        for (std::size_t i = 0; i < f.glyphs.size(); ++i)
            if (!f.glyphs[i].modules.empty() && modules::apply(f, i, master)) ++count;
        // With nothing written the command ends as a failure, so no step is recorded; the status
        // then reads 0 glyphs.
        if (count == 0) return std::unexpected(message());
        return message();
    });
    // The count also when the outlines were already there (no step then).
    session.status = message();
    return count;
}

namespace {

// "mode generative" (or "gen"); "mode liquid", which opens the Liquid tool's glyph and leaves
// the mode as it was; any other word is the module mode.
void choose_mode(LabState& lab, const std::vector<std::string>& words, const LiquidWords& liquid) {
    const std::string m = words.size() > 1 ? words[1] : "";
    if (m == "generative" || m == "gen") lab.generative = true;
    else if (m != "liquid") lab.generative = false;
    else if (liquid.open) liquid.open();
}

}  // namespace

void run_command(app::Session& session, LabState& lab, const std::vector<std::string>& words,
                 const LiquidWords& liquid) {
    // A script line can come before any frame has been drawn, so the glyph and the gradient are
    // brought up to date here. "shape 3", for example, sets the shape values but keeps the kind
    // and the sizes, which have to be those of the current master.
    ensure_lab_glyph(session, lab);
    sync_module_gradient(session, lab);
    if (words.empty()) return;
    const std::string& w = words[0];
    // Taken before the command acts, and after ensure_lab_glyph, so it is none only in a font
    // without glyphs.
    const std::optional<std::size_t> g = glyph_index(session, lab);
    ModuleGradient& grad = lab.gradient;
    if (w == "dir") {
        const std::string d = words.size() > 1 ? words[1] : "";
        // A missing or unknown direction counts as no gradient; it does not leave the old one in
        // place.
        grad.kind = d == "horizontal" ? GradientKind::Horizontal
                    : d == "vertical" ? GradientKind::Vertical
                    : d == "diagonal" ? GradientKind::Diagonal
                                      : GradientKind::None;
        apply_module_gradient(session, lab);
    } else if (w == "shape") {
        const auto a = within(arg(words, 1), 1.0, 12.0);
        if (!a) return;
        grad.shape_start = *a;
        // A missing or unreadable second value repeats the first: "shape 3" gives 3 to 3, and
        // "shape 0.5 20" is held to 1 to 12.
        grad.shape_end = within(arg(words, 2), 1.0, 12.0).value_or(*a);
        apply_module_gradient(session, lab);
    } else if (w == "size") {
        const auto a = within(arg(words, 1), 5.0, 200.0);
        if (!a) return;
        // Sizes are typed as percentages and stored as factors: "size 50 300" is clamped to 50 and
        // 200, then stored as 0.5 and 2.0.
        grad.size_start = *a / 100;
        grad.size_end = within(arg(words, 2), 5.0, 200.0).value_or(*a) / 100;
        apply_module_gradient(session, lab);
    } else if (w == "grid") {
        font_step(session, [&](model::Font& f) {
            if (!f.modules) f.modules = modules::ModuleGrid{};
            modules::ModuleGrid& grid = *f.modules;
            // The dimensions already in the font are bounded first, because a value that is
            // missing or NaN below keeps the current one.
            modules::bound_dimensions(grid);
            // Columns, rows and rows below are read separately, and each keeps its value when its
            // word is missing or unreadable. "grid 12.9 inf" gives 12 columns and MAX_ROWS rows
            // and leaves the rows below alone; "grid 0" gives 1 column.
            if (auto v = arg(words, 1)) grid.cols = count_in(*v, 1, modules::MAX_COLS).value_or(grid.cols);
            if (auto v = arg(words, 2)) grid.rows = count_in(*v, 1, modules::MAX_ROWS).value_or(grid.rows);
            if (auto v = arg(words, 3))
                grid.below = count_in(*v, 0, modules::MAX_BELOW).value_or(grid.below);
            return true;
        });
    } else if (w == "bridge" || w == "fillet") {
        // The two share the same reading and differ in their upper bound: "bridge 3" stores 1.0,
        // "fillet 3" stores 0.5. These are plain values, not percentages as for "size".
        const auto v = within(arg(words, 1), 0.0, w == "bridge" ? 1.0 : 0.5);
        if (!v) return;
        font_step(session, [&](model::Font& f) {
            if (!f.modules) f.modules = modules::ModuleGrid{};
            (w == "bridge" ? f.modules->bridge : f.modules->fillet) = *v;
            return true;
        });
    } else if (w == "diagonals") {
        // Anything but the exact word "off" turns the diagonals on, including no word at all.
        const bool on = !(words.size() > 1 && words[1] == "off");
        font_step(session, [&](model::Font& f) {
            if (!f.modules) f.modules = modules::ModuleGrid{};
            f.modules->diagonals = on;
            return true;
        });
    } else if (w == "glyph") {
        if (words.size() < 2) return;
        // An unknown name clears the choice, so the next frame or line falls back to the default
        // pick.
        const auto found = session.doc().font.glyph_index(words[1]);
        if (found) lab.glyph = words[1];
        else lab.glyph.reset();
    } else if (w == "cells") {
        if (words.size() < 2 || !g) return;
        std::vector<std::string> lines;
        std::string_view rest = words[1];
        // Splits the pattern at each bar and keeps empty pieces: "a||b" gives three lines with an
        // empty one in the middle, so a blank row holds its place. The last piece has no bar after
        // it; substr then takes all that is left and the loop ends.
        while (true) {
            const auto bar = rest.find('|');
            lines.emplace_back(rest.substr(0, bar));
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
        const auto cells = modules::cells_from_pattern(lines);
        font_step(session, [&](model::Font& f) {
            // The pattern replaces the glyph's whole list of cells; it is not added to the cells
            // already lit.
            f.glyphs[*g].modules = cells;
            return true;
        });
    } else if (w == "toggle") {
        if (!g) return;
        const auto c = arg(words, 1), r = arg(words, 2);
        if (!c || !r) return;
        // Cells are stored as bytes, so both numbers are held to 0 to 255 before the cast: "toggle
        // 3.7 -1" means column 3, row 0. The grid's own size is not checked here, so a cell
        // outside it can be lit.
        const auto col = count_in(*c, 0, 255), row = count_in(*r, 0, 255);
        if (!col || !row) return;
        const Cell cell{static_cast<std::uint8_t>(*col), static_cast<std::uint8_t>(*row)};
        font_step(session, [&](model::Font& f) {
            auto& cells = f.glyphs[*g].modules;
            const bool has = std::find(cells.begin(), cells.end(), cell) != cells.end();
            return paint_cell(cells, cell, !has);
        });
    } else if (w == "apply") {
        if (g) apply_module_glyph(session, *g);
    } else if (w == "applyall") {
        apply_module_all(session);
    } else if (w == "mode") {
        choose_mode(lab, words, liquid);
        run_gen_command(session, lab, words);
    } else if (w == "gen") {
        run_gen_command(session, lab, words);
    } else if (w == "liquid") {
        // The first word is dropped, and words is known not to be empty here, so begin() + 1 is
        // valid even for "liquid" alone, which passes an empty list.
        if (liquid.run) liquid.run(std::vector<std::string>(words.begin() + 1, words.end()));
    }
}

// ---- Frames ----

namespace {

// Gathers a frame's input, draws the editor, then applies what the pointer did. The press decides
// whether the whole stroke lights or clears, and lab.paint carries that decision from frame to
// frame until the stroke ends.
void grid_editor_frame(app::Session& session, LabState& lab, ImVec2 min, ImVec2 max) {
    const std::optional<std::size_t> g = glyph_index(session, lab);
    const modules::ModuleGrid grid = shown_grid(session);
    EditorInput in;
    in.palette = &session.palette;
    in.english = session.english;
    in.cols = grid.cols;
    in.rows = grid.rows;
    in.below = grid.below;
    in.cell = effective_cell(session);
    in.painting = lab.paint != Paint::None;
    in.current = g;
    if (g) {
        const model::Glyph& glyph = session.doc().font.glyphs[*g];
        in.glyph = glyph.name;
        if (!glyph.unicodes.empty()) in.code_point = glyph.unicodes.front();
        in.cells = glyph.modules;
        in.preview = module_preview(session, lab, *g);
        // The strip's previews come through the same cache, so an unchanged strip costs key checks
        // and no new outlines.
        for (std::size_t i : strip_glyphs(session.doc().font.glyphs, g))
            in.strip.push_back({i, session.doc().font.glyphs[i].name, module_preview(session, lab, i)});
    }
    const EditorActions a = grid_editor(in, min, max);
    if (g && a.press) {
        const bool lit = std::find(in.cells.begin(), in.cells.end(), *a.press) != in.cells.end();
        // Pressing an unlit cell lights it; pressing a lit one, or any cell with Alt held, clears.
        // With Alt on an unlit cell nothing changes yet, but the stroke then clears the lit cells
        // it is dragged over.
        const bool light = !lit && !a.alt;
        lab.paint = light ? Paint::Light : Paint::Clear;
        gesture_step(session, GRID_STROKE_FIELD,
                     [&](model::Font& f) { return paint_cell(f.glyphs[*g].modules, *a.press, light); });
    } else if (g && a.drag && lab.paint != Paint::None) {
        const bool light = lab.paint == Paint::Light;
        gesture_step(session, GRID_STROKE_FIELD,
                     [&](model::Font& f) { return paint_cell(f.glyphs[*g].modules, *a.drag, light); });
    }
    // Tested apart from press and drag, so that a stroke that starts and ends in the same frame is
    // closed too. Ending the gesture lets the next stroke have its own undo step.
    if (a.end) {
        lab.paint = Paint::None;
        session.end_field_gesture(GRID_STROKE_FIELD);
    }
    // Comes after the painting, which used the index taken at the start of the frame; the new
    // glyph is shown from the next frame on.
    if (a.strip_pick) set_glyph(session, lab, a.strip_pick);
}

// Expects the gradient to be in step with the current master already, which is why the view calls
// sync_module_gradient first.
StyleInput style_input(const app::Session& session, const LabState& lab) {
    const model::Font& font = session.doc().font;
    const std::string& master = session.doc().master_id;
    const ModuleGradient& g = lab.gradient;
    StyleInput in;
    in.palette = &session.palette;
    in.english = session.english;
    in.kind = g.kind;
    in.shape_start = g.shape_start;
    in.shape_end = g.shape_end;
    in.size_start = g.size_start;
    in.size_end = g.size_end;
    in.fillet = font.modules ? font.modules->fillet : 0.0;
    // Whether this master has a style of its own; apply_style uses it to choose between dropping
    // that style and making one.
    in.current_own = font.modules && font.modules->per_master.contains(master);
    for (const model::Master& m : font.masters) {
        const bool own = font.modules && font.modules->per_master.contains(m.id);
        const modules::ModuleStyle s = font.modules ? modules::style_for(*font.modules, m.id) : modules::ModuleStyle{};
        in.masters.push_back({m.name, m.id == master, own, s.shape[0], s.shape[3], s.size[0]});
    }
    return in;
}

// Applies what the style panel asked: the gradient and the fillet as one step per drag or
// click, the master's own style made or dropped.
void apply_style(app::Session& session, LabState& lab, const StyleInput& in, const StyleActions& a) {
    const model::Font& font = session.doc().font;
    const std::string master = session.doc().master_id;
    if (a.values) {
        ModuleGradient& w = lab.gradient;
        // `kind` is read without a test: the panel has to set it whenever it sets `values`. The
        // four values are shape start, shape end, size start and size end, in that order.
        w.kind = *a.kind;
        w.shape_start = (*a.values)[0];
        w.shape_end = (*a.values)[1];
        w.size_start = (*a.values)[2];
        w.size_end = (*a.values)[3];
        // A field of 0 is a single click and makes its own step. Any other field is the slider
        // being dragged, and its frames are gathered into one step.
        if (a.field == 0) {
            apply_module_gradient(session, lab);
        } else {
            const ModuleGradient copy = w;
            gesture_step(session, a.field, [&](model::Font& f) {
                if (!f.modules) f.modules = modules::ModuleGrid{};
                // The grid is compared before and after the write, so a slider held still reports
                // no change and makes no step.
                const modules::ModuleGrid before = *f.modules;
                write_gradient(*f.modules, master, copy);
                return !(before == *f.modules);
            });
            // Needed on each frame of the drag: without it the next sync would see an unknown
            // style and read the gradient back from its corners while the slider is still held.
            mark_applied(session, lab);
        }
    }
    if (a.fillet) {
        const double v = *a.fillet;
        gesture_step(session, a.field, [&](model::Font& f) {
            // Creating the grid counts as a change even when the fillet equals the default,
            // because the font now has a grid it did not have.
            const bool created = !f.modules;
            if (created) f.modules = modules::ModuleGrid{};
            const bool changed = created || f.modules->fillet != v;
            f.modules->fillet = v;
            return changed;
        });
    }
    // The gesture is closed after the last values have been written, so they belong to its step,
    // and before the own style is toggled, which is a step of its own.
    if (a.field_done) session.end_field_gesture(a.field_done);
    if (a.toggle_own) {
        // A new own style starts as a copy of the shared one, which the master then stops
        // following.
        const modules::ModuleStyle shared = font.modules ? font.modules->style : modules::ModuleStyle{};
        const bool own = in.current_own;
        font_step(session, [&](model::Font& f) {
            if (!f.modules) f.modules = modules::ModuleGrid{};
            if (own) f.modules->per_master.erase(master);
            else f.modules->per_master[master] = shared;
            return true;
        });
        // With its own style gone, the master's gradient has to be read again from the style that
        // now applies; clearing the mark forces that at the next sync.
        if (own) lab.gradient.applied.reset();
    }
}

}  // namespace

void view(app::Session& session, LabState& lab) {
    ensure_lab_glyph(session, lab);
    const ViewArea area = view_area();
    if (lab.generative) {
        generative_view(session, lab);
        return;
    }
    // The order matters: sync first, so the panel shows the current master's values; then the
    // panel's changes; then the grid editor, which reads the font again and so shows the new style
    // in the same frame.
    sync_module_gradient(session, lab);
    const StyleInput style = style_input(session, lab);
    apply_style(session, lab, style, style_column(style, area));
    grid_editor_frame(session, lab, area.editor_min(), area.editor_max());
}

namespace {

// The options bar in generative mode.
void generative_options_bar(app::Session& session, LabState& lab, std::optional<std::size_t> g) {
    const generative::LabGenState& state = generative::lab_state(lab);
    GenBarInput in;
    in.palette = &session.palette;
    in.english = session.english;
    // Identifier and name go together: the bar shows the name and hands back the identifier.
    for (const model::Master& m : session.doc().font.masters) in.masters.emplace_back(m.id, m.name);
    in.master = session.doc().master_id;
    in.drawn = generative::drawn_glyphs(session, lab).size();
    in.seed = state.params.seed;
    in.all_masters = state.all_masters;
    in.computing = generative::computing(lab);
    if (state.worker) {
        in.done = state.worker->done();
        in.total = state.worker->total();
    }
    in.apply_waiting = state.apply_pending.has_value();
    const GenBarActions a = generative_bar(in);
    if (a.generative) lab.generative = *a.generative;
    // The master is switched before the apply actions below, so an apply in the same frame goes to
    // the newly chosen master.
    if (a.master) session.doc().master_id = *a.master;
    if (a.apply_glyph && g) generative::apply_to_glyph(session, lab, *g);
    if (a.apply_all) generative::request_apply_to_all(session, lab);
    if (a.cancel_apply) generative::cancel_apply(lab);
    if (a.seed) generative::lab_state(lab).params.seed = *a.seed;
    // Takes the place of a seed typed in the same frame, since it is assigned after it.
    if (a.shuffle) generative::lab_state(lab).params.seed = generative::shuffle_seed(std::chrono::system_clock::now());
    if (a.all_masters) generative::lab_state(lab).all_masters = *a.all_masters;
}

}  // namespace

void options_bar(app::Session& session, LabState& lab) {
    const std::optional<std::size_t> g = ensure_lab_glyph(session, lab);
    if (lab.generative) {
        generative_options_bar(session, lab, g);
        return;
    }
    const model::Font& font = session.doc().font;
    const modules::ModuleGrid grid = shown_grid(session);
    BarInput in;
    in.palette = &session.palette;
    in.english = session.english;
    in.generative = lab.generative;
    for (const model::Master& m : font.masters) in.masters.emplace_back(m.id, m.name);
    in.master = session.doc().master_id;
    in.can_apply_glyph = g && !font.glyphs[*g].modules.empty();
    for (const model::Glyph& gl : font.glyphs) in.with_cells += gl.modules.empty() ? 0 : 1;
    in.cols = grid.cols;
    in.rows = grid.rows;
    in.below = grid.below;
    in.cell = effective_cell(session);
    in.cap_height = cap_height(session);
    in.diagonals = grid.diagonals;
    // Thin means a bridge below 0.99; the small margin keeps a value just under 1 from showing as
    // thin.
    in.thin_bridges = grid.bridge < 0.99;
    const BarActions a = apply_bar(in);
    if (a.generative) lab.generative = *a.generative;
    if (a.master) session.doc().master_id = *a.master;
    if (a.apply_glyph && g) apply_module_glyph(session, *g);
    if (a.apply_all) apply_module_all(session);
    // The changes start from the bounded grid that the bar displayed, and several of them in one
    // frame become a single step.
    modules::ModuleGrid next = grid;
    bool changed = false;
    if (a.cols) next.cols = *a.cols, changed = true;
    if (a.rows) next.rows = *a.rows, changed = true;
    if (a.below) next.below = *a.below, changed = true;
    if (a.toggle_diagonals) next.diagonals = !next.diagonals, changed = true;
    // Switches between 1.0 and 0.5 and does not remember other values: a bridge of 0.8 set by a
    // script counts as thin, goes to 1.0 and comes back as 0.5.
    if (a.toggle_thin) next.bridge = in.thin_bridges ? 1.0 : 0.5, changed = true;
    if (changed)
        font_step(session, [&](model::Font& f) {
            // The masters' own styles are taken from the font as it stands now, while the rest
            // comes from the copy made at the start of the frame.
            if (f.modules) next.per_master = f.modules->per_master;
            f.modules = next;
            return true;
        });
}

void side_tab(app::Session& session, LabState& lab, std::size_t tab) {
    const std::optional<std::size_t> g = ensure_lab_glyph(session, lab);
    if (!g) return;
    const model::Font& font = session.doc().font;
    const modules::ModuleGrid grid = shown_grid(session);
    if (tab == 0) {
        if (lab.generative) {
            generative_before_after(session, lab);
        } else {
            SectionInput in;
            in.palette = &session.palette;
            in.english = session.english;
            in.glyph = font.glyphs[*g].name;
            in.has_previous = *g > 0;
            in.has_next = *g + 1 < font.glyphs.size();
            in.preview = module_preview(session, lab, *g);
            in.rows = grid.rows;
            in.below = grid.below;
            in.cell = effective_cell(session);
            const int step = preview_tab(in);
            // The previous and next steps stop at the ends of the font without wrapping round; the
            // bounds are tested again here before the index is moved.
            if (step < 0 && *g > 0) set_glyph(session, lab, *g - 1);
            if (step > 0 && *g + 1 < session.doc().font.glyphs.size()) set_glyph(session, lab, *g + 1);
        }
    } else if (!lab.generative) {
        std::size_t with_cells = 0;
        for (const model::Glyph& gl : font.glyphs) with_cells += gl.modules.empty() ? 0 : 1;
        TilesInput in;
        in.palette = &session.palette;
        in.english = session.english;
        in.current = g;
        in.cell = effective_cell(session);
        in.below = grid.below;
        // Full height of the grid in font units, the rows below the baseline included: 10 rows and
        // 2 below with a cell of 70 give 840.
        in.grid_height = static_cast<double>(grid.rows + grid.below) * in.cell;
        for (std::size_t i = 0; i < font.glyphs.size(); ++i)
            in.tiles.push_back({font.glyphs[i].name, module_preview(session, lab, i), !font.glyphs[i].modules.empty()});
        if (auto picked = glyphs_tab(in, with_cells)) set_glyph(session, lab, picked);
    }
}

}  // namespace quillery::ui::lab
