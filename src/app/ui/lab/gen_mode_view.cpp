// The Lab's generative mode in the window: the previews handed to its panels, what the panels
// report written back, the inspector's Before / After section, and the ghost painter.
#include <fmt/format.h>

#include "app/ui/lab/module_mode.h"
#include "app/ui/lab/gen_mode.h"
#include "app/lang/lang.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"
#include "app/ui/lab/gen.h"

namespace quillery::ui::lab {

namespace gen = quillery::ui::generative;

namespace {

// The pair is (ascender, descender), the order in which std::tie unpacks it below. A master id the
// font does not know gives 800 and -200, an em of 1000 units, so thumbnails still get a usable
// scale.
std::pair<double, double> vertical_metrics(const app::Session& session) {
    const model::Master* m = session.doc().font.master(session.doc().master_id);
    return m ? std::pair{m->ascender, m->descender} : std::pair{800.0, -200.0};
}

// An index past the glyph list and a glyph without a layer in the current master both count as 500
// units wide, so callers need no check of their own.
double advance(const app::Session& session, std::size_t g) {
    const model::Font& font = session.doc().font;
    if (g >= font.glyphs.size()) return 500.0;
    const auto it = font.glyphs[g].layers.find(session.doc().master_id);
    return it == font.glyphs[g].layers.end() ? 500.0 : it->second.width;
}

// The thumbnail of a cell: its stored result (busy when stale), else the faded source. Both
// outlines stay in the generative state for the frame, with the fills kept between frames.
Thumb cell_thumb(app::Session& session, LabState& lab, std::uint64_t drawing, gen::CellKey key, std::size_t glyph) {
    Thumb t;
    t.width = advance(session, glyph);
    const auto it = gen::lab_state(lab).thumbs.find(key);
    if (it != gen::lab_state(lab).thumbs.end()) {
        t.path = &it->second.path;
        t.fill = &it->second.fill;
        // A result whose key no longer matches the present drawing and settings is still shown,
        // with the busy mark over it, so a cell keeps its outline while a newer one is pending.
        t.busy = it->second.thumb != gen::thumb_key(session, lab, drawing, key);
        return t;
    }
    gen::LabGenState::Source& source = gen::source_entry(session, lab, glyph);
    t.path = &source.path;
    t.fill = &source.fill;
    t.faded = true;
    t.busy = true;
    return t;
}

}  // namespace

void generative_view(app::Session& session, LabState& lab) {
    // The previews are brought up to date first, because the thumbnails below point straight into
    // the stored results and must stay valid until draw_generative returns.
    gen::lab_state(lab).repaint_after = gen::update_previews(session, lab);
    const std::uint64_t drawing = gen::drawing_key(session, lab);
    const std::optional<std::size_t> lab_g = gen::lab_glyph(session, lab);
    // The cells follow this list, so a cell's position is not a glyph index: with drawn = {4, 9,
    // 17}, a click on cell 1 means glyph 9.
    const std::vector<std::size_t> drawn = gen::drawn_glyphs(session, lab);
    GenViewInput in;
    in.palette = &session.palette;
    in.english = session.english;
    std::tie(in.ascender, in.descender) = vertical_metrics(session);
    in.params = gen::lab_state(lab).params;
    in.from_background = gen::lab_state(lab).from_background;
    for (std::size_t g : drawn) {
        GenCell c;
        c.name = session.doc().font.glyphs[g].name;
        // An empty lab_g compares unequal to every index, so no cell is lit when the Lab has no
        // glyph.
        c.selected = lab_g == g;
        c.thumb = cell_thumb(session, lab, drawing, gen::CellKey::glyph(g), g);
        in.cells.push_back(std::move(c));
    }
    for (gen::GenStyle s : gen::STYLE_ORDER) {
        GenTile t;
        t.style = s;
        // Each tile shows the Lab glyph under a style key, apart from the glyph key its own cell
        // uses, so the two results are stored side by side.
        if (lab_g) t.thumb = cell_thumb(session, lab, drawing, gen::CellKey::of_style(s), *lab_g);
        in.tiles.push_back(t);
    }
    for (const gen::InflatePreset& p : gen::inflate_presets())
        in.presets.push_back(PresetChip{std::string(lang::tr(in.english, p.fr, p.en)), p.model});

    const GenViewActions out = draw_generative(in);
    // Written back on every frame without a test: draw_generative starts from the values it was
    // given, so an idle frame stores the same ones. A change reaches update_previews on the next
    // frame.
    gen::lab_state(lab).params = out.params;
    gen::lab_state(lab).from_background = out.from_background;
    if (out.clicked_cell && *out.clicked_cell < drawn.size())
        lab.glyph = session.doc().font.glyphs[drawn[*out.clicked_cell]].name;
}

void generative_before_after(app::Session& session, LabState& lab) {
    const std::optional<std::size_t> lab_g = ensure_lab_glyph(session, lab);
    if (!lab_g) return;
    const std::uint64_t drawing = gen::drawing_key(session, lab);
    BeforeAfterInput in;
    in.palette = &session.palette;
    in.english = session.english;
    in.glyph = session.doc().font.glyphs[*lab_g].name;
    in.style = gen::lab_state(lab).params.kind;
    std::tie(in.ascender, in.descender) = vertical_metrics(session);
    // This reference is held while cell_thumb may ask for the same glyph's source again, so the
    // entry must stay in place until the section is drawn.
    gen::LabGenState::Source& before = gen::source_entry(session, lab, *lab_g);
    in.before.path = &before.path;
    in.before.fill = &before.fill;
    in.before.width = advance(session, *lab_g);
    // True for a stale result as well, since only the presence of the key is tested.
    in.has_result = gen::lab_state(lab).thumbs.contains(gen::CellKey::glyph(*lab_g));
    in.after = cell_thumb(session, lab, drawing, gen::CellKey::glyph(*lab_g), *lab_g);
    before_after_tab(in);
}

void paint_ghost(const app::Session& session, const draw::GhostSource& ghost_of, ImDrawList* painter,
                 std::size_t glyph_index, float origin_x, float baseline, float scale, float caption_x, float caption_y) {
    if (!session.settings.show_ghost || !ghost_of) return;
    const model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    const auto it = font.glyphs[glyph_index].layers.find(session.doc().master_id);
    // A layer that holds only a width counts as not drawn, so its ghost still appears. A drawn
    // glyph shows one only with the ghost_always setting.
    const bool drawn = it != font.glyphs[glyph_index].layers.end() &&
                       (!it->second.contours.empty() || !it->second.components.empty());
    if (drawn && !session.settings.ghost_always) return;
    const draw::SharedGhost ghost = ghost_of(glyph_index, drawn);
    if (!ghost || !ghost->proposal) return;
    const std::string caption = fmt::format("{} · {}", lang::tr(session.english, "fantôme", "ghost"),
                                            ui::proposal_label(session.english, ghost->proposal->source));
    paint_ghost_outline(painter, session.palette, ghost->path, origin_x, baseline, scale, ImVec2(caption_x, caption_y),
                        caption);
}

}  // namespace quillery::ui::lab
