// The cards above the grid that propose the next glyphs worth adding: accented letters that
// can be composed now, the marks other letters wait for, alternates of doubled characters
// and the usual ligatures.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/icons/icons.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::fontview {

namespace {

// The French texts put a no-break space after the singular count and before colons and
// semicolons; the English ones plain spaces.
std::string title_of(bool english, SuggestionKind kind, std::size_t n) {
    // The singular is a whole sentence of its own because the verb changes with the noun in both
    // languages; the plurals share one format string that puts the count in front.
    switch (kind) {
        case SuggestionKind::Composable:
            if (n == 1) return lang::tr(english, "1\u00a0lettre accentuée peut être composée",
                                        "1 accented letter can be composed");
            return fmt::format("{}\u00a0{}", n, lang::tr(english, "lettres accentuées peuvent être composées",
                                                         "accented letters can be composed"));
        case SuggestionKind::Waiting:
            if (n == 1) return lang::tr(english, "1\u00a0lettre accentuée attend ses signes",
                                        "1 accented letter is waiting for its marks");
            return fmt::format("{}\u00a0{}", n, lang::tr(english, "lettres accentuées attendent leurs signes",
                                                         "accented letters are waiting for their marks"));
        case SuggestionKind::Alternates:
            // The two languages part at 0: the English test n == 1 gives it the plural, the French
            // n < 2 the singular. The cards are built only for a list that is not empty, so n is
            // at least 1 when it comes from suggestion_cards.
            if (english) return fmt::format("{}\u00a0{}", n, n == 1 ? "doubled character without an alternate" : "doubled characters without an alternate");
            return fmt::format("{}\u00a0{}", n, n < 2 ? "caractère doublé sans alternative" : "caractères doublés sans alternative");
        case SuggestionKind::Ligatures:
            if (n == 1) return lang::tr(english, "1\u00a0ligature usuelle peut être préparée",
                                        "1 usual ligature can be prepared");
            return fmt::format("{}\u00a0{}", n, lang::tr(english, "ligatures usuelles peuvent être préparées",
                                                         "usual ligatures can be prepared"));
    }
    // Reached only by a value that none of the cases names; the title is then empty.
    return {};
}

// Turns one code point into its UTF-8 text, so that a character can stand in a card's list beside
// plain names: U+00E9 becomes the two bytes of "é".
std::string character_text(std::uint32_t c) {
    std::string out;
    files::append_utf8(out, c);
    return out;
}

// Fills in the fixed texts of a kind around the title and the items. The count n comes apart from
// the items because the two can differ: a Waiting card counts letters in its title but lists
// marks, and its last item may be a "… +3" that names no mark.
SuggestionCard card_of(bool english, SuggestionKind kind, std::size_t n, std::vector<std::string> items) {
    SuggestionCard card;
    card.kind = kind;
    card.title = title_of(english, kind, n);
    card.items = std::move(items);
    switch (kind) {
        case SuggestionKind::Composable:
            // The subtitle ends with a colon because the items are drawn on the line right below
            // it.
            card.subtitle = lang::tr(english, "à partir des bases et des signes déjà dessinés\u00a0:",
                                     "from the bases and marks already drawn:");
            card.button = lang::tr(english, "Composer", "Compose");
            card.hover = lang::tr(english, "Ajoute ces glyphes et les construit en composites\u00a0: base + signe placés sur les ancres. "
                                           "Les composants restent liés à leurs sources.",
                                  "Adds these glyphs and builds them as composites: base + mark set on the anchors. Components "
                                  "stay linked to their sources.");
            break;
        case SuggestionKind::Waiting:
            card.subtitle =
                lang::tr(english, "à dessiner, du plus utile au moins utile\u00a0:", "to draw, most useful first:");
            card.button = lang::tr(english, "Voir les signes", "Show the marks");
            card.hover = lang::tr(english, "Ajoute les signes manquants comme glyphes vides et montre la catégorie Signes diacritiques. "
                                           "Une fois un signe dessiné, les lettres qui l’utilisent sont proposées ici.",
                                  "Adds the missing marks as empty glyphs and shows the Marks category. Once a mark is drawn, "
                                  "the letters that use it are proposed here.");
            break;
        case SuggestionKind::Alternates:
            card.subtitle = lang::tr(english, "lettres, chiffres, ponctuation\u00a0; quand deux identiques se suivent, le second prend "
                                              "l’alternative\u00a0:",
                                     "letters, figures, punctuation; when two identical ones follow each other, the second takes "
                                     "the alternate:");
            card.button = lang::tr(english, "Créer les alternatives", "Create alternates");
            card.hover = lang::tr(english, "Crée X.alt1 pour chaque caractère, copie à modifier (un peu plus étroite, plus penchée, une "
                                           "attaque différente…). À la compilation, la feature calt remplace le second de deux "
                                           "caractères identiques qui se suivent\u00a0: ll, pp, 00, 2000, --, !!… Si une alternative "
                                           "reste identique, elle ne change rien.",
                                  "Creates X.alt1 for each character, a copy to modify (a bit narrower, more slanted, a "
                                  "different entry stroke…). At build time the calt feature replaces the second of two "
                                  "identical characters in a row: ll, pp, 00, 2000, --, !!… An alternate left identical "
                                  "changes nothing.");
            break;
        case SuggestionKind::Ligatures:
            card.subtitle =
                lang::tr(english, "à partir des lettres déjà dessinées\u00a0:", "from the letters already drawn:");
            card.button = lang::tr(english, "Composer", "Compose");
            card.hover = lang::tr(english, "Ajoute f_i, f_l, f_f… avec les lettres posées côte à côte en composants\u00a0; la jonction "
                                           "reste à dessiner. La feature liga est écrite d’elle-même à la compilation.",
                                  "Adds f_i, f_l, f_f… with the letters side by side as components; the join is still to "
                                  "draw. The liga feature is written by itself at build time.");
            break;
    }
    return card;
}

}  // namespace

// Collects, for one master, all that suggestion_cards needs, so the cards can be built again in
// another language or under another filter without searching the font. The result is a snapshot:
// it has to be computed again after the font or the master changes.
GlyphSuggestions compute_suggestions(const model::Font& font, std::string_view master_id) {
    GlyphSuggestions s;
    s.composable = glyphdata::composable_missing(font, master_id);
    // Not const, so that the list of marks can be moved out below. The number of waiting letters
    // and the list of marks come from this one call and so describe the same state of the font.
    glyphdata::MarksNeeded needed = glyphdata::marks_needed(font, master_id);
    s.waiting = needed.characters;
    s.marks = std::move(needed.marks);
    s.alternates = glyphdata::missing_alternate_names(font, master_id);
    s.ligatures = glyphdata::missing_ligature_names(font, master_id);
    // True as soon as one glyph has a contour or a component in this master; a layer that exists
    // but holds neither does not count. suggestion_cards uses it to hold back the alternates while
    // nothing is drawn.
    s.any_drawn = std::ranges::any_of(font.glyphs, [&](const model::Glyph& g) {
        auto it = g.layers.find(master_id);
        return it != g.layers.end() && (!it->second.contours.empty() || !it->second.components.empty());
    });
    return s;
}

// The argument matters for kind 1 alone, which passes with 0 or 1: (1, 1) is allowed and (1, 2) is
// not, while (3, 7) is allowed whatever its argument. A kind that is not listed shows no
// suggestions.
bool filter_allows_suggestions(std::uint8_t kind, std::uint8_t arg) {
    return kind == 0 || (kind == 1 && arg <= 1) || kind == 3 || kind == 5;
}

// Builds the cards in the order they are shown, three at most. Letters that can be composed now
// push out both the Waiting and the Alternates card; ligatures depend on neither. An empty result
// means there is nothing to propose.
std::vector<SuggestionCard> suggestion_cards(bool english, const GlyphSuggestions& s, std::uint8_t filter_kind) {
    std::vector<SuggestionCard> cards;
    if (!s.composable.empty()) {
        std::vector<std::string> items;
        for (std::uint32_t c : s.composable) items.push_back(character_text(c));
        cards.push_back(card_of(english, SuggestionKind::Composable, s.composable.size(), std::move(items)));
    } else if (s.waiting > 0 && (filter_kind == 0 || filter_kind == 3)) {
        std::vector<std::string> items;
        // Lists the first eight marks in the order they were given, which the subtitle presents as
        // most useful first, so sorting them here would make that text wrong.
        for (std::size_t i = 0; i < std::min<std::size_t>(8, s.marks.size()); ++i) {
            std::string name = s.marks[i];
            // Shortens the name for display only: "acutecomb" is shown as "acute". The full name
            // stays in s.marks, which is what has to be used to create the glyph.
            if (name.ends_with("comb")) name.resize(name.size() - 4);
            items.push_back(std::move(name));
        }
        // With 11 marks the list ends in "… +3". The test also guards the subtraction, which is
        // unsigned and would wrap round to a huge number below 8.
        if (s.marks.size() > 8) items.push_back(fmt::format("… +{}", s.marks.size() - 8));
        cards.push_back(card_of(english, SuggestionKind::Waiting, s.waiting, std::move(items)));
    }
    // Alternates come after the accented letters: they wait until none is left to compose and at
    // least one glyph is drawn.
    if (s.composable.empty() && !s.alternates.empty() && s.any_drawn) {
        std::vector<std::string> items;
        for (const std::string& name : s.alternates) {
            // A name that stands for a character is shown as that character; one without a
            // character keeps its glyph name, so the items stay as many as the title says.
            const auto c = glyphdata::char_for_name(name);
            items.push_back(c ? character_text(*c) : name);
        }
        cards.push_back(card_of(english, SuggestionKind::Alternates, s.alternates.size(), std::move(items)));
    }
    if (!s.ligatures.empty()) {
        std::vector<std::string> items;
        // Taken by value because the next line edits the name and s is const.
        for (std::string name : s.ligatures) {
            // Drops every underscore, so "f_f_i" is listed as "ffi", the letters the ligature
            // stands for.
            std::erase(name, '_');
            items.push_back(std::move(name));
        }
        cards.push_back(card_of(english, SuggestionKind::Ligatures, s.ligatures.size(), std::move(items)));
    }
    return cards;
}

// Joins the items with single spaces and stops after 24: 30 items give the first 24 and then " …
// +6". A Waiting card has nine items at most, its own "… +" included, so it is never cut a second
// time here. No items give an empty line.
std::string card_items_line(const std::vector<std::string>& items) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(items.size(), 24);
    for (std::size_t i = 0; i < shown; ++i) out += (i ? " " : "") + items[i];
    if (items.size() > 24) out += fmt::format(" … +{}", items.size() - 24);
    return out;
}

// Draws one card at the cursor and reports what was clicked; it neither adds glyphs nor hides
// anything itself, which is left to the caller. The buttons come first because the width left for
// the text depends on where they start.
CardClicks suggestion_card(bool english, const theme::Palette& p, const SuggestionCard& card) {
    CardClicks clicks;
    // Keeps the widgets of different cards apart: each has the same hide button, and the
    // Composable and Ligatures cards share the label "Compose". This holds as long as no two cards
    // of one kind are drawn in the same place.
    ImGui::PushID(static_cast<int>(card.kind));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 start(origin.x + 10.f, origin.y);
    // The width of the content inside the frame. With 500 points available it is 458, and the
    // frame runs from 10 to 488, which leaves 12 free on the right. The floor of 120 keeps the
    // width from shrinking to nothing or turning negative in a narrow window.
    const float row = std::max(ImGui::GetContentRegionAvail().x - 10.f - 32.f, 120.f);
    const ImVec2 inner(start.x + 10.f, start.y + 6.f);

    // The fill goes under the content, drawn once the content's height is known.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    // Right to left: the hide button, 8 points, the action button, 8 + 4 points, the text.
    const float hide_x = inner.x + row - 24.f;
    ImGui::SetCursorScreenPos(ImVec2(hide_x, inner.y));
    if (common::with_tooltip(common::icon_button(icons::Icon::Close, p[theme::SecondaryText]), false,
                             lang::tr(english, "Masquer pour cette fonte (le menu Glyphe garde les commandes)",
                                      "Hide for this font (the Glyph menu keeps the commands)"))
            .clicked)
        clicks.hide = true;
    ImFont* button_font = theme::font(theme::Family::Proportional, 12.5f);
    // The width has to be known before the button is drawn, since the button is placed from its
    // right edge: the label measured at 12.5 points plus the padding on both sides.
    const float button_w =
        button_font->CalcTextSizeA(12.5f, FLT_MAX, 0.f, card.button.data(), card.button.data() + card.button.size()).x +
        2.f * theme::button_padding.x;
    const float button_x = hide_x - 8.f - button_w;
    ImGui::SetCursorScreenPos(ImVec2(button_x, inner.y));
    const theme::Rgba accent = p[theme::Accent];
    // The accent at 85 percent, its alpha unchanged. The cast drops the fraction, so a channel of
    // 101 becomes 85.
    const theme::Rgba pressed{static_cast<std::uint8_t>(accent.r * 0.85f), static_cast<std::uint8_t>(accent.g * 0.85f),
                              static_cast<std::uint8_t>(accent.b * 0.85f), accent.a};
    const common::StyledText label{card.button, p[theme::OnAccent]};
    // Named by what it says, as a reader of the screen looks for it; the explanation is
    // only its hover text.
    const common::Response action = common::custom_button(label, accent, accent, pressed);
    if (action.hovered) {
        ImGui::BeginTooltip();
        // Breaks the explanation at 30 times the font size; without it each text would be a single
        // very long line.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.f);
        ImGui::TextUnformatted(card.hover.data(), card.hover.data() + card.hover.size());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    if (action.clicked) clicks.action = true;

    const float text_right = button_x - 4.f - 8.f;
    ImGui::SetCursorScreenPos(inner);
    // Cuts text that is too wide at text_right, so that it does not run under the action button.
    // The height of 1000 only has to exceed that of the text, and the last argument keeps the
    // clipping already in force.
    ImGui::PushClipRect(inner, ImVec2(text_right, inner.y + 1000.f), true);
    // The group turns the labels into one item, so the rectangle read after EndGroup covers them
    // all and not just the last.
    ImGui::BeginGroup();
    common::styled_label({card.title, p[theme::StrongText], theme::Family::Semibold, 12.5f});
    ImGui::Dummy(ImVec2(0.f, 2.f));
    ImGui::PushTextWrapPos(text_right);
    common::tinted_label(p, card.subtitle);
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.f, 2.f));
    common::colored_label(p[theme::Text], card_items_line(card.items));
    ImGui::EndGroup();
    ImGui::PopClipRect();
    // The frame reaches at least 24 points below the top of the content, the room kept for the
    // buttons, and then 6 more: text ending 50 below that top gives a bottom at 56.
    const float bottom = std::max(ImGui::GetItemRectMax().y, inner.y + 24.f) + 6.f;

    // Channel 0 is painted before channel 1, so the fill and border added now end up beneath the
    // text and buttons. The merge has to happen before the function returns, or the window's later
    // drawing would stay in the split list.
    dl->ChannelsSetCurrent(0);
    const ImVec2 frame_max(inner.x + row + 10.f, bottom);
    dl->AddRectFilled(start, frame_max, p.u32(theme::Faint), 3.f);
    dl->AddRect(start, frame_max, p.u32(theme::Border), 3.f, 0, 1.f);
    dl->ChannelsMerge();

    // The cursor still stands where the text group left it. It goes back to the card's left edge
    // under the frame, and the dummy adds a gap of 6 and makes the layout count the card's height.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    ImGui::Dummy(ImVec2(1.f, 6.f));
    ImGui::PopID();
    return clicks;
}

}  // namespace quillery::ui::fontview
