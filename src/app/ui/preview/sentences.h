// The preview's test sentences: the sample text built from the rows of the type history or
// a pangram, and the dock section that edits the sample and adds to it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/theme/theme.h"

namespace quillery::ui::preview {

// The sample with a sentence added: its trailing white space dropped, then a line feed and
// the sentence; the sentence alone when the sample is blank.
std::string with_sentence(std::string_view sample, std::string_view sentence);
// The 26 sentences of the history in the language asked, one per line.
std::string all_history_text(bool english);
// A line of test letters and a pangram, in the language asked.
std::string_view pangram(bool english);

// What the Test sentences section asked this frame.
struct SentenceActions {
    std::optional<std::size_t> add;  // a row of the history, to add to the sample
    bool all = false;                // every sentence in place of the sample
    bool pangram = false;
    bool edited = false;       // the text changed in the editor
    bool left_editor = false;  // the editor gave the keyboard back
};
// The dock's Test sentences section: the editor of `text` (the sample, or the document's
// temporary sample while there is one), the list of sentences to add, and the All
// sentences and Pangram buttons.
SentenceActions test_sentences_section(bool english, const theme::Palette& p, std::string& text);

struct PreviewState;
// The preview's upper region of the right dock, 10 points from the panel's edges: the Test
// sentences section editing `sample` (tab 0) or the axes and features of `state` (tab 1, no
// actions).
SentenceActions dock_upper(bool english, const theme::Palette& p, PreviewState& state, std::size_t tab, std::string& sample);

}  // namespace quillery::ui::preview
