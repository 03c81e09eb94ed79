// The Add glyphs window and its texts.
#include "app/lang/lang.h"
#include "app/ui/addglyphs/addglyphs.h"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/common/common.h"
#include "core/files/files.h"
#include "core/model/font.h"

namespace quillery::ui::addglyphs {

namespace {

// The first `limit` characters joined by spaces.
std::string joined(const std::vector<std::uint32_t>& chars, std::size_t limit) {
    std::string out;
    // The loop stops at the shorter of the list and `limit`, so an empty list gives an empty
    // string and the separator goes only between characters: a limit of 2 on é, à, ç gives "é à".
    for (std::size_t i = 0; i < chars.size() && i < limit; ++i) {
        if (i > 0) out += ' ';
        files::append_utf8(out, chars[i]);
    }
    return out;
}

// The first ten characters joined by spaces, " …" when there are more.
std::string first_ten(const std::vector<std::uint32_t>& chars) {
    // The test is strict: exactly ten characters print without the ellipsis, eleven print as ten
    // followed by it.
    return joined(chars, 10) + (chars.size() > 10 ? " \u2026" : "");
}

// Passing the list's own size as the limit means nothing is cut; the rows use this for the tooltip
// of a shortened status.
std::string all_chars(const std::vector<std::uint32_t>& chars) { return joined(chars, chars.size()); }


}  // namespace

// Both lists keep the order of `entries`. Entries are compared with the font only, not with each
// other, so a new glyph given twice lands twice in `fresh`.
Split split_entries(const model::Font& font, const std::vector<RequestEntry>& entries) {
    Split s;
    for (const RequestEntry& e : entries) {
        // Either match is enough: an entry whose character the font already has under another name
        // counts as present. An entry without a code point is judged by its name alone, and the
        // `&&` keeps the empty code from being read.
        const bool present = font.glyph_index(e.name).has_value() || (e.code && font.glyph_for_char(*e.code));
        (present ? s.present : s.fresh).push_back(e);
    }
    return s;
}

Split split_request(const model::Font& font, std::string_view request) {
    return split_entries(font, glyphdata::parse_request(request));
}

// The two languages differ at zero: French takes the singular for 0 and 1, English for 1 alone, so
// 0 gives "glyphe" but "glyphs".
std::string_view glyph_noun(bool english, std::size_t n) {
    if (english) return n == 1 ? "glyph" : "glyphs";
    return n < 2 ? "glyphe" : "glyphes";
}

std::string to_draw_text(bool english, std::size_t k) {
    // The non-breaking space keeps the number and its noun on one line when the text wraps.
    return fmt::format("{}\u00a0{} {}", k, glyph_noun(english, k), lang::tr(english, "à dessiner", "to draw"));
}

std::string preview_text(bool english, const std::vector<RequestEntry>& fresh) {
    if (fresh.empty()) return lang::tr(english, "Rien de nouveau", "Nothing new");
    const std::size_t n = fresh.size();
    std::string names;
    // Only the first 40 names are listed, to bound the length of the text; 45 new entries give 40
    // names and then "… +5".
    for (std::size_t i = 0; i < n && i < 40; ++i) {
        if (i > 0) names += ' ';
        names += fresh[i].name;
    }
    if (n > 40) names += fmt::format(" \u2026 +{}", n - 40);
    // The French adjective agrees with the count while the English word doesn't change, so only
    // the French side tests `n`.
    const std::string_view word = lang::tr(english, (n < 2 ? "nouveau" : "nouveaux"), "new");
    return fmt::format("{}\u00a0{}{} {}", n, word, lang::colon(english), names);
}

std::string present_text(bool english, std::size_t n) {
    return fmt::format("{}\u00a0{}", n, lang::tr(english, "déjà dans la fonte", "already in the font"));
}

std::string add_button_text(bool english, std::size_t n) {
    const std::string_view add = lang::tr(english, "Ajouter", "Add");
    // Zero and one both give the bare word. Zero does occur: the window draws the button,
    // disabled, even when there is nothing to add.
    if (n < 2) return std::string(add);
    return fmt::format("{} {}\u00a0{}", add, n, lang::tr(english, "glyphes", "glyphs"));
}

std::string added_text(bool english, std::size_t n) {
    if (english) return fmt::format("{}\u00a0{}", n, n == 1 ? "glyph added" : "glyphs added");
    return fmt::format("{}\u00a0{}", n, n < 2 ? "glyphe ajouté" : "glyphes ajoutés");
}

std::string_view language_name(bool english, const Language& language) {
    return lang::tr(english, language.name_fr, language.name_en);
}

std::string language_status_text(bool english, const Coverage& c) {
    // Absent glyphs win over undrawn ones: with 3 absent and 5 undrawn, the text speaks of the 3
    // only. The undrawn ones show once nothing is absent, and "complete" needs both lists empty.
    if (!c.absent.empty()) {
        const std::size_t m = c.absent.size();
        if (english)
            return fmt::format("{}\u00a0{} missing{} {}", m, glyph_noun(english, m), lang::colon(english), first_ten(c.absent));
        return fmt::format("il manque {}\u00a0{}{} {}", m, glyph_noun(english, m), lang::colon(english), first_ten(c.absent));
    }
    if (!c.undrawn.empty())
        return fmt::format("{}{} {}", to_draw_text(english, c.undrawn.size()), lang::colon(english), first_ten(c.undrawn));
    return lang::tr(english, "complet", "complete");
}

std::string language_button_tip(bool english, const Coverage& c) {
    // `c.language` is dereferenced without a test, so the coverage passed in must point to a
    // language.
    const std::string_view name = language_name(english, *c.language);
    // The cases are tested in the same order as in language_status_text, so the tip and the status
    // cell of a row describe the same state.
    if (!c.absent.empty()) {
        const std::size_t m = c.absent.size();
        return fmt::format("{} {}\u00a0{} {}{} {}", lang::tr(english, "Ajouter les", "Add the"), m, glyph_noun(english, m),
                           lang::tr(english, "manquants", "missing"), lang::colon(english), name);
    }
    if (!c.undrawn.empty()) return fmt::format("{}{} {}", name, lang::colon(english), to_draw_text(english, c.undrawn.size()));
    return fmt::format("{}{} {}", name, lang::colon(english), lang::tr(english, "complet", "complete"));
}

std::vector<Coverage> sorted_status(const model::Font& font) {
    std::vector<Coverage> all = glyphdata::langues::language_status(font);
    // The partition has to be the stable one to keep the table order within each group: with A and
    // C complete, B lacking letters and D undrawn, A B C D becomes B D A C.
    std::ranges::stable_partition(all, [](const Coverage& c) { return !c.absent.empty() || !c.undrawn.empty(); });
    return all;
}

const std::vector<CharsetButton>& charset_buttons() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. Each
    // row follows the field order of CharsetButton: key, English, French. The key is what
    // charset_entries hands to glyphdata::charset, so it must be one that function knows.
    static const std::vector<CharsetButton> buttons = {
        {"upper", "Capitals A\u2013Z", "Capitales A\u2013Z"},
        {"lower", "Lowercase a\u2013z", "Minuscules a\u2013z"},
        {"digits", "Digits 0\u20139", "Chiffres 0\u20139"},
        {"ascii", "ASCII", "ASCII"},
        {"latin1", "Latin-1", "Latin-1"},
        {"latin", "Extended Latin (Europe)", "Latin étendu (Europe)"},
        {"latin-ext", "Latin Extended A and B", "Latin étendu A et B"},
        {"vietnamese", "Vietnamese", "Vietnamien"},
        {"greek", "Greek", "Grec"},
        {"cyrillic", "Cyrillic", "Cyrillique"},
        {"symbols", "Punctuation and symbols", "Ponctuation et symboles"},
    };
    return buttons;
}

std::vector<RequestEntry> charset_entries(std::string_view key) {
    std::vector<RequestEntry> out;
    // Nothing is filtered here: characters the font already has are included, and add_glyphs drops
    // them when it splits the entries again.
    for (std::uint32_t c : glyphdata::charset(key)) out.push_back({glyphdata::name_for_char(c), c});
    return out;
}

namespace {

// One row per language: its name, what it still lacks, and a button that adds what is absent.
void language_rows(bool english, const model::Font& font, const theme::Palette& p, Actions& actions) {
    for (const Coverage& c : sorted_status(font)) {
        // Each row has a button with the same label, so the language key is pushed to keep their
        // ImGui ids apart. Both ends of the key are passed because a string view need not end with
        // a null.
        ImGui::PushID(c.language->key.data(), c.language->key.data() + c.language->key.size());
        common::field_label(p, language_name(english, *c.language), 92.f);
        ImGui::SameLine(0.f, 0.f);
        const bool complete = c.absent.empty() && c.undrawn.empty();
        // The status cell takes the remaining width less 76 for the button, and at least 40 when
        // the window is very narrow.
        const float w = std::max(ImGui::GetContentRegionAvail().x - 76.f, 40.f);
        const ImVec2 at = ImGui::GetCursorPos();
        // The dummy reserves the cell and is the item tested for hovering. The hover has to be
        // read before the label is drawn, since the label then becomes the last item.
        ImGui::Dummy(ImVec2(w, 22.f));
        const bool hovered = ImGui::IsItemHovered();
        ImGui::SetCursorPos(ImVec2(at.x, at.y + 3.f));
        // Ten characters can be wider than the cell; the clip keeps them from running under the
        // button.
        ImGui::PushClipRect(ImGui::GetCursorScreenPos(),
                            ImVec2(ImGui::GetCursorScreenPos().x + w, ImGui::GetCursorScreenPos().y + 22.f), true);
        common::colored_label(p[complete ? theme::SecondaryText : theme::Text], language_status_text(english, c));
        ImGui::PopClipRect();
        // The list the status text is quoting, so the tooltip completes what is on screen. For a
        // complete language it is the empty undrawn list and no tooltip shows.
        const auto& list = c.absent.empty() ? c.undrawn : c.absent;
        if (hovered && list.size() > 10) ImGui::SetTooltip("%s", all_chars(list).c_str());
        // Drawing the label moved the cursor, so the button is placed from the saved corner, at
        // the right end of the cell.
        ImGui::SetCursorPos(ImVec2(at.x + w, at.y));
        // A language whose glyphs all exist but are partly undrawn has nothing to add, so its
        // button is disabled too.
        ImGui::BeginDisabled(c.absent.empty());
        const common::Response r =
            common::with_tooltip(common::palette_button(p, lang::tr(english, "Ajouter",
                                                                    "Add")), false, language_button_tip(english, c));
        ImGui::EndDisabled();
        // The pointer is read after this loop's list is gone, so it must refer to a language
        // stored outside the Coverage values.
        if (r.clicked) actions.language = c.language;
        ImGui::PopID();
    }
}

}  // namespace

Actions window(bool english, const model::Font& font, std::string& request, const theme::Palette& p) {
    Actions actions;
    ImGui::SetNextWindowSize(ImVec2(460.f, 0.f), ImGuiCond_FirstUseEver);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x / 2.f, viewport->Pos.y + viewport->Size.y / 2.f),
                            ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    // The part after ### alone forms the window's id, so switching language changes the title
    // without making it a new window.
    const std::string title = lang::tr(english, "Ajouter des glyphes###add-glyphs", "Add glyphs###add-glyphs");
    // End must be called even when Begin returns false. The early return still carries
    // `actions.open`, which Begin clears when the close button is clicked.
    if (!ImGui::Begin(title.c_str(), &actions.open, ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::End();
        return actions;
    }
    common::section_title(p, lang::tr(english, "Jeux de caractères", "Character sets"));
    const float right = ImGui::GetWindowContentRegionMax().x;
    bool first = true;
    for (const CharsetButton& b : charset_buttons()) {
        const std::string_view label = lang::tr(english, b.french, b.english);
        if (!first) {
            const float w = ImGui::CalcTextSize(label.data(), label.data() + label.size()).x + 24.f;
            // GetItemRectMax is in screen coordinates and `right` is relative to the window, hence
            // the subtraction. With the previous button ending at 300, a gap of 6 and a width of
            // 100, the next one would end at 406: it stays on the line if `right` is 452 and wraps
            // if it is 400.
            if (ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 6.f + w < right) ImGui::SameLine(0.f, 6.f);
        }
        first = false;
        if (common::palette_button(p, label).clicked) actions.entries = charset_entries(b.key);
    }

    common::section_title(p, lang::tr(english, "Caractères, plages ou noms", "Characters, ranges or names"));
    const ImGuiIO& io = ImGui::GetIO();
    // The `false` turns key repeat off, so holding Enter asks once.
    const bool command_enter = (io.KeyCtrl || io.KeySuper) && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                                              ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
    // An empty field takes the keyboard so that typing can start at once, but not while another
    // item is active, which would take the focus from a control in use.
    if (request.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    char buffer[4096];
    // At most 4095 bytes are copied, leaving room for the terminator ImGui needs. `request` itself
    // is written back only when the field reports an edit.
    const std::size_t n = std::min(request.size(), sizeof buffer - 1);
    std::copy_n(request.data(), n, buffer);
    buffer[n] = 0;
    const float line = ImGui::GetTextLineHeight();
    if (ImGui::InputTextMultiline("##add-request", buffer, sizeof buffer,
                                  ImVec2(-1.f, line * 3.f + ImGui::GetStyle().FramePadding.y * 2.f)))
        request = buffer;
    common::record_last_item(common::Role::TextField, lang::tr(english, "Caractères, plages ou noms",
                                                               "Characters, ranges or names"),
                             true, false, true);
    if (request.empty()) {
        // The hint, drawn over the empty field.
        const ImVec2 at = ImGui::GetItemRectMin();
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + ImGui::GetStyle().FramePadding.x, at.y + ImGui::GetStyle().FramePadding.y),
                                            p.u32(theme::SecondaryText), "a-z A-Z 0-9  éàç  eacute f_i a.sc  U+20AC");
    }
    // The entries as typed this frame.
    const Split now = split_request(font, request);
    if (!now.fresh.empty() || !now.present.empty()) {
        common::colored_label(p[theme::Text], preview_text(english, now.fresh));
        if (!now.present.empty()) common::tinted_label(p, present_text(english, now.present.size()));
    }
    ImGui::Dummy(ImVec2(1.f, 4.f));
    ImGui::BeginDisabled(now.fresh.empty());
    const std::string add_text = add_button_text(english, now.fresh.size());
    const common::StyledText text{add_text, p[theme::OnAccent]};
    const bool add = common::custom_button(text, p[theme::Accent], p[theme::Accent], p[theme::Accent].scaled(0.85f)).clicked;
    ImGui::EndDisabled();
    ImGui::SameLine(0.f, 8.f);
    ImGui::AlignTextToFramePadding();
    common::tinted_label(p, common::mac_shortcut("Ctrl+Enter"));
    // BeginDisabled stops the button but not the keyboard shortcut, so the emptiness test is
    // repeated here. Only the new entries are handed over.
    if ((add || command_enter) && !now.fresh.empty()) actions.entries = now.fresh;
    ImGui::Dummy(ImVec2(1.f, 4.f));
    common::paragraph(p, lang::tr(english, "Plages (a-z), points de code (U+00E9), noms de glyphes (eacute, f_i, a.sc) ou caractères à "
                                           "la suite. Les lettres accentuées sont construites en composites dès que la lettre de base et "
                                           "le signe existent.",
                                  "Ranges (a-z), code points (U+00E9), glyph names (eacute, f_i, a.sc) or characters in a "
                                  "row. Accented letters are built as composites as soon as the base letter and the mark exist."));

    common::section_title(p, lang::tr(english, "Langues", "Languages"));
    if (ImGui::BeginChild("##languages", ImVec2(0.f, 210.f))) language_rows(english, font, p, actions);
    // EndChild is required whatever BeginChild returned; only the rows are skipped when the child
    // isn't visible.
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(1.f, 4.f));
    common::paragraph(p, lang::tr(english, "Lettres requises par chaque langue, capitales comprises. Les lettres accentuées deviennent des "
                                           "composites si leur base et leur signe existent ; А, Ο et les autres lettres grecques ou cyrilliques "
                                           "de même dessin qu'une latine en reprennent le glyphe.",
                                  "Letters each language needs, capitals included. Accented letters become composites if their base "
                                  "and mark exist; А, Ο and the other Greek or Cyrillic letters drawn like a Latin one reuse its glyph."));
    ImGui::End();
    return actions;
}

}  // namespace quillery::ui::addglyphs
