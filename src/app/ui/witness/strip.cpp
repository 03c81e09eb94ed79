// The proof strip above the glyph editor's canvas: the proof text and word fields, the
// spacing switch, the close button, and the proof lines around the glyph being edited.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/witness/witness.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::witness {

namespace {

using theme::Family;
using theme::Palette;

constexpr float strip_min = 90.f;
constexpr float strip_max = 420.f;

// NaN and infinity are caught first because std::max and std::min would let a NaN through, and the
// child window would then get it as its height. Finite values are clamped: 30 gives 90, 1000 gives
// 420. Both the stored height and each dragged one pass through here.
float strip_height(float stored) {
    if (!std::isfinite(stored)) return 150.f;
    return std::min(std::max(stored, strip_min), strip_max);
}

// The width is worked out from the text because strip_header has to place the right-hand buttons
// before they are drawn. The text is passed as a begin and end pointer, so the view need not be
// null-terminated.
float button_width(std::string_view text) {
    ImFont* f = theme::font(Family::Proportional, 12.5f);
    return f->CalcTextSizeA(12.5f, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x + 2.f * theme::button_padding.x;
}

// A single-line field on `text`; true when it lost the keyboard focus this frame.
bool proof_field(bool english, const Palette& p, const char* id, std::string_view name, std::string& text, std::string_view hint,
                 float width) {
    ImGui::SetNextItemWidth(width);
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, p.u32(theme::FaintMark));
    const std::string hint_text(hint);
    // The field shows at most 1023 bytes. A longer `text` keeps its full length until an edit
    // replaces it with the buffer's content.
    char buffer[1024];
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    // This is true on every frame that changes the buffer, so `text` follows each keystroke, while
    // the function's own result waits for the field to be left.
    if (ImGui::InputTextWithHint(id, hint_text.c_str(), buffer, sizeof buffer)) text = buffer;
    ImGui::PopStyleColor();
    common::record_last_item(common::Role::TextField, name, true, false, true);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(lang::tr(english, "/? désigne le glyphe en cours, /nom un glyphe par son nom. Vide : "
                                                              "les témoins d’office.",
                                                     "/? is the current glyph, /name a glyph by its name. Empty: the "
                                                     "built-in proofs."))
                                    .c_str());
    // Callers turn this into a save, so the settings are written once per visit to the field and
    // not at each key. It is also true when the text was left unchanged.
    return ImGui::IsItemDeactivated();
}

// One glyph of a proof line, in its colours when it has colour layers.
void place_glyph(const Context& cx, ImDrawList* dl, std::size_t glyph, const std::string& layer, float x, float y,
                 float k) {
    const Palette& p = *cx.palette;
    // Colour layers win over the plain outline. A layer without a colour of its own takes the text
    // colour, and when neither mesh can be had nothing is drawn.
    if (auto coloured = cx.meshes->coloured(*cx.font, cx.revision, glyph, layer)) {
        for (const draw::ColouredMesh& m : **coloured)
            if (m.mesh.vertex_count() > 0)
                draw::place_mesh(dl, m.mesh, m.colour.value_or(p.u32(theme::StrongText)), x, y, k);
    } else if (auto mesh = cx.meshes->plain(*cx.font, cx.revision, glyph, layer)) {
        draw::place_mesh(dl, *mesh, p.u32(theme::StrongText), x, y, k);
    }
}

// The proof lines around the current glyph, each fitted to its share of the strip's height.
void draw_proof_lines(const Context& cx, const std::array<std::string, 4>& witness, std::string_view word,
                      std::optional<char32_t> c, ImVec2 area_min, ImVec2 area_max, ImDrawList* dl) {
    const model::Font& font = *cx.font;
    const std::string master_id(cx.master_id);
    const std::string edited(cx.edited_layer_id);
    std::vector<ProofLine> lines;
    // Starting at 1 keeps the division by `widest` below defined when the lines are empty or have
    // no width.
    double widest = 1.0;
    // The caller must have checked that there is a current glyph, as `cx.current` is dereferenced
    // here.
    for (const auto& tokens : shown_lines(font, witness, word, *cx.current)) {
        lines.push_back(layout(font, tokens, master_id, edited));
        widest = std::max(widest, lines.back().width);
    }
    // These figures serve a font that lacks this master. Otherwise the room above the baseline is
    // 1.25 times the taller of x-height and cap height: 500 and 700 give 875. A cap height that is
    // not a number counts as absent.
    double top = 875.0, descender = -200.0;
    if (const model::Master* m = font.master(master_id)) {
        descender = m->descender;
        top = 1.25 * (std::isnan(m->cap_height) ? m->x_height : std::max(m->x_height, m->cap_height));
    }
    // A descender above the baseline adds no depth. With 875 above and -200 below, the extent is
    // 1075.
    const double extent = top + std::max(-descender, 0.0);
    const ImVec2 box_min(area_min.x + 20.f, area_min.y + 4.f), box_max(area_max.x - 20.f, area_max.y - 4.f);
    const double box_w = box_max.x - box_min.x, box_h = box_max.y - box_min.y;
    // Leaving here also keeps the line count from being zero in the next division.
    if (lines.empty() || box_w <= 0 || box_h <= 0) return;
    const double line_h = box_h / static_cast<double>(lines.size());
    const double scale = std::min(box_w / widest, line_h / std::max(extent, 1.0));
    const bool rtl = right_to_left(c);
    dl->PushClipRect(area_min, area_max, true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProofLine& line = lines[i];
        // The line is centred in its band, then the baseline lies `top` below the line's upper
        // edge. With a band of 100, an extent of 1075, a top of 875 and a scale of 0.08, the line
        // is 86 high, leaves 7 above it and has its baseline at 77.
        const double baseline =
            box_min.y + static_cast<double>(i) * line_h + (line_h - extent * scale) / 2.0 + top * scale;
        // A right-to-left line ends flush with the right edge. The token positions are still added
        // rightwards from `start`.
        const double start = rtl ? box_max.x - line.width * scale : box_min.x;
        for (std::size_t t = 0; t < line.tokens.size(); ++t) {
            const ProofToken& token = line.tokens[t];
            // Other tokens draw nothing, but they keep their index, which `line.positions` shares.
            if (token.kind != ProofToken::Kind::GlyphRef) continue;
            const model::Glyph& g = font.glyphs[token.glyph];
            // Only the token of the glyph being edited shows the edited layer, and only if that
            // glyph has it; the rest show the master. `layout` was given the same two ids.
            const std::string& layer = token.current && g.layers.contains(edited) ? edited : master_id;
            place_glyph(cx, dl, token.glyph, layer, static_cast<float>(start + line.positions[t] * scale),
                        static_cast<float>(baseline), static_cast<float>(scale));
        }
    }
    dl->PopClipRect();
}

// The header row: the class's proof text, the word, the spacing switch and the close button.
// The texts typed in this frame are in `witness` and `word` at once.
void strip_header(const Context& cx, ProofClass cls, std::array<std::string, 4>& witness, std::string& word,
                  StripActions& out) {
    const Palette& p = *cx.palette;
    const std::string_view title = class_title(cx.english, cls);
    // The class picks both the user's text and the built-in proof shown as its hint, so its value
    // must be a valid index into both arrays.
    const std::size_t k = static_cast<std::size_t>(cls);
    ImGui::SetCursorPosX(16.f);
    // The labels sit on the line of the fields' text.
    const float row_y = ImGui::GetCursorPosY();
    const auto label = [&](std::string_view text) {
        ImGui::SetCursorPosY(row_y + ImGui::GetStyle().FramePadding.y);
        common::tinted_label(p, text);
        ImGui::SameLine();
        // SameLine keeps the lowered height of the label, so the row's own height is set again for
        // the field that follows.
        ImGui::SetCursorPosY(row_y);
    };
    label(title);
    const float after_title = ImGui::GetContentRegionAvail().x;
    // The field takes 60% of what remains once 320 is set aside for the rest of the row, within
    // 160 to 420. With 820 left it gets 300; with 400 left the share is 48, so it gets 160.
    const float field_w = std::min(std::max((after_title - 320.f) * 0.6f, 160.f), 420.f);
    // `|=` evaluates its right side every time, so the field is drawn even when `save` is already
    // set.
    out.save |= proof_field(cx.english, p, "##witness-text", title, witness[k], BUILT_IN_PROOFS[k], field_w);
    if (witness[k] != (*cx.witness)[k]) out.text = std::pair{cls, witness[k]};
    ImGui::SameLine();
    const std::string_view word_label = lang::tr(cx.english, "Mot", "Word");
    label(word_label);
    out.save |= proof_field(cx.english, p, "##witness-word", word_label, word, "Hamburg/?", 160.f);
    if (word != cx.word) out.word = word;
    // The right end, from the right edge leftwards.
    const std::string_view spacing = lang::tr(cx.english, "Approches", "Spacing");
    const float right = ImGui::GetWindowContentRegionMax().x - 12.f;
    const float close_w = button_width("×");
    const float chip_w = button_width(spacing);
    // The chip's left edge is counted back from the right end: with 988 there, a close button of
    // 30 and a chip of 80, it starts at 870. The 8 between them equals the item spacing set in
    // strip_contents.
    ImGui::SameLine(std::max(right - close_w - 8.f - chip_w, ImGui::GetCursorPosX()));
    const common::Response chip = common::with_tooltip(
        common::chip(p, std::string(spacing) + "##witness-spacing", cx.table_shown), cx.table_shown,
        lang::tr(cx.english, "Tableau des approches et des chasses des lettres de la bande",
                 "Table of sidebearings and widths of the letters in the band"));
    if (chip.clicked) {
        out.toggle_table = true;
        out.save = true;
    }
    ImGui::SameLine();
    if (common::palette_button(p, "×##witness-close").clicked) {
        out.close = true;
        out.save = true;
    }
    // This names the element recorded last, so it has to stay directly after the close button.
    if (common::Element* e = common::registry().latest())
        common::announce(*e, lang::tr(cx.english, "Fermer les témoins", "Close the proofs"));
}

void strip_contents(const Context& cx, StripActions& out) {
    const Palette& p = *cx.palette;
    const model::Font& font = *cx.font;
    const std::optional<std::size_t> current = cx.current;
    const std::optional<char32_t> c = current ? glyph_char(font, *current) : std::nullopt;
    // Without a current glyph the header still appears, for the class Others, and the proof lines
    // are left out.
    const ProofClass cls = current ? proof_class(c) : ProofClass::Others;
    // The header edits these copies and the proof lines read them, so a keystroke shows in the
    // same frame although the settings change only after drawing.
    std::array<std::string, 4> witness = *cx.witness;
    std::string word(cx.word);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.f, 0.f));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    strip_header(cx, cls, witness, word, out);
    ImGui::PopStyleVar();

    // The drawing area: the rest of the strip.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 area_min(window->Pos.x, ImGui::GetCursorScreenPos().y);
    const ImVec2 area_max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (current && area_max.y > area_min.y) draw_proof_lines(cx, witness, word, c, area_min, area_max, dl);
    dl->AddLine(ImVec2(area_min.x, area_max.y - 0.5f), ImVec2(area_max.x, area_max.y - 0.5f), p.u32(theme::Border));
}

}  // namespace

// Nothing in the session changes here: proof_strip applies the returned actions. The context's
// palette, font, meshes and witness pointers are used without a null check.
StripActions draw_strip(const Context& context) {
    const Palette& p = *context.palette;
    StripActions out;
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID id = ImGui::GetID("##witness-strip-height");
    // The height kept in ImGui's storage wins over the setting, which only supplies the value
    // until one is stored. This carries a drag from frame to frame.
    float h = strip_height(storage->GetFloat(id, strip_height(context.stored_height)));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
    ImGui::BeginChild("##witness-strip", ImVec2(0.f, h), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    strip_contents(context, out);
    ImGui::EndChild();
    // The lower edge drags the height.
    const float w = ImGui::GetItemRectSize().x;
    ImGui::InvisibleButton("##witness-resize", ImVec2(std::max(w, 1.f), 4.f));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    // The child is already laid out with the old height, so the dragged one shows from the next
    // frame.
    if (ImGui::IsItemActive()) h = strip_height(h + ImGui::GetIO().MouseDelta.y);
    const ImVec2 edge = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(edge.x, edge.y + 0.5f), ImVec2(edge.x + w, edge.y + 0.5f),
                                        p.u32(theme::Border));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    storage->SetFloat(id, h);
    // Drags of up to half a point from the setting stay in the storage only. The negated test also
    // holds when the setting is NaN, so the fallback of 150 is reported and replaces it.
    if (!(std::fabs(h - context.stored_height) <= 0.5f)) out.height = h;
    return out;
}

}  // namespace quillery::ui::witness
