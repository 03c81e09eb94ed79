// The Add glyphs window: character sets, a typed request of characters, ranges, code
// points and names with the preview of what is new, and the languages with their coverage.
// It draws from the font and the request it is handed and returns what was asked; adding
// works on the session (app/ui/addglyphs/session.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/langues/langues.h"

namespace quillery::model {
struct Font;
}

namespace quillery::ui::addglyphs {

using glyphdata::RequestEntry;
using glyphdata::langues::Coverage;
using glyphdata::langues::Language;

// The request's entries, in order: those the font has neither by name nor by character,
// and the others.
struct Split {
    std::vector<RequestEntry> fresh;
    std::vector<RequestEntry> present;
};
Split split_request(const model::Font& font, std::string_view request);
Split split_entries(const model::Font& font, const std::vector<RequestEntry>& entries);

// "glyph" / "glyphs" (French "glyphe" below 2).
std::string_view glyph_noun(bool english, std::size_t n);
// "3 glyphs to draw".
std::string to_draw_text(bool english, std::size_t k);
// "2 new: eacute egrave", "Nothing new".
std::string preview_text(bool english, const std::vector<RequestEntry>& fresh);
// "1 already in the font".
std::string present_text(bool english, std::size_t n);
// "Add", or "Add 45 glyphs".
std::string add_button_text(bool english, std::size_t n);
// "3 glyphs added".
std::string added_text(bool english, std::size_t n);
// The status cell of a language row and the hover text of its Add button.
std::string language_status_text(bool english, const Coverage& coverage);
std::string language_button_tip(bool english, const Coverage& coverage);
std::string_view language_name(bool english, const Language& language);
// The language list: languages with something missing or undrawn first, table order kept.
std::vector<Coverage> sorted_status(const model::Font& font);

// The key and the label of each character set button, in order.
struct CharsetButton {
    std::string_view key;
    std::string_view english;
    std::string_view french;
};
const std::vector<CharsetButton>& charset_buttons();
// The entries of a character set: every code point named by its standard name.
std::vector<RequestEntry> charset_entries(std::string_view key);

// The window: whether it is open and the request typed in it (kept when it closes without
// adding).
struct State {
    bool open = false;
    std::string request;
};

struct Actions {
    std::optional<std::vector<RequestEntry>> entries;  // to add
    const Language* language = nullptr;                // to add
    bool open = true;                                   // the close button was not clicked
};

// The window, when `open`; `request` is the typed request it edits.
Actions window(bool english, const model::Font& font, std::string& request, const theme::Palette& p);

}  // namespace quillery::ui::addglyphs
