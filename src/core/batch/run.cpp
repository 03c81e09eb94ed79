// The line runner, the executor and the commands that act on the state and font-wide switches.
#include <algorithm>
#include <exception>
#include <utility>

#include "core/align/align.h"
#include "core/batch/internal.h"
#include "core/features/features.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphdata/langues/langues.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::batch {

using detail::Command;
using detail::say;

namespace {

// Turns a line of text into a command run on a font, and takes its effects back if it fails.
// run_line splits the line, skips blanks and comments, sends direct commands straight to the
// executor and the rest through guarded. execute finds the word's entry, checks the drawings it
// reads, runs it and then applies the finishing steps. For commands that change layers alone, a
// Journal gathers the old contents; otherwise guarded copies the whole font. The select and master
// commands write to BatchState, which later lines read.
std::string chars_text(const std::vector<std::uint32_t>& chars) {
    std::string out;
    for (auto c : chars) files::append_utf8(out, c);
    return out;
}

// Separates by index rather than by whether text is present, so an empty item keeps its place: ""
// and "A" joined with ", " give ", A".
std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out.append(separator);
        out.append(items[i]);
    }
    return out;
}

}  // namespace

Result detail::select_command(Command& c) {
    const std::string_view kind = c.word(1);
    std::optional<std::vector<std::string>> targets;
    // No list at all means every glyph, which differs from an empty list. "select" alone and
    // "select all" both end here, and words after "all" are not read.
    if (c.words.size() < 2 || kind == "all") {
        targets = std::nullopt;
    } else if (kind == "upper" || kind == "lower" || kind == "digits") {
        const auto wanted = kind == "upper"   ? glyphdata::Category::Uppercase
                            : kind == "lower" ? glyphdata::Category::Lowercase
                                              : glyphdata::Category::Figure;
        // An empty list here targets nothing: a category without glyphs selects none of them.
        targets.emplace();
        for (const auto& glyph : c.font.glyphs)
            if (glyphdata::category(glyph) == wanted) targets->push_back(glyph.name);
    } else {
        // The names are stored without a lookup. The count in the answer comes from
        // target_indices, so it tells how many glyphs they resolve to.
        targets.emplace(c.words.begin() + 1, c.words.end());
    }
    c.state.targets = std::move(targets);
    return say(c.english, "{} glyphe(s) visé(s)", "{} glyph(s) targeted", target_indices(c.font, c.state.targets).size());
}

Result detail::master_command(Command& c) {
    // The rest of the line is the master: an id, else a name, spaces and all ("Condensed Bold").
    const std::string wanted =
        c.words.size() > 1 ? join(std::vector<std::string>(c.words.begin() + 1, c.words.end()), " ") : std::string();
    // Ids are tried over all masters before any name, so a master whose id is "Bold" is chosen
    // even if an earlier one is named "Bold".
    for (const auto& master : c.font.masters)
        if (master.id == wanted) {
            c.state.master = master.id;
            return fmt::format("master {}", master.id);
        }
    std::vector<std::string> named, names;
    // Gathers the ids that bear the wanted name and, for the error text, the distinct names of the
    // font. Two masters named "Bold" with ids m1 and m2 give the ambiguous error listing "m1, m2".
    // The state is written only when exactly one id matches.
    for (const auto& master : c.font.masters) {
        if (master.name == wanted) named.push_back(master.id);
        if (std::ranges::find(names, master.name) == names.end()) names.push_back(master.name);
    }
    if (named.size() > 1) return std::unexpected(Error{.kind = Error::Kind::ambiguous_master, .values = {wanted, join(named, ", ")}});
    if (named.empty()) return std::unexpected(Error{.kind = Error::Kind::unknown_master, .values = {wanted, join(names, ", ")}});
    c.state.master = named.front();
    return fmt::format("master {}", named.front());
}

Result detail::language_command(Command& c) {
    namespace langues = glyphdata::langues;
    // The same two forms are listed in is_direct, which lets them run without the guard; the two
    // conditions have to change together.
    if (c.words.size() < 2 || c.word(1) == "list") {
        std::vector<std::string> lines;
        for (const auto& coverage : langues::language_status(c.font))
            lines.push_back(language_status_line(coverage.language->key, coverage.absent, coverage.undrawn, c.english));
        return join(lines, "\n");
    }
    if (c.word(1) == "add") {
        // Word 1 is "add", so there are at least two words and begin() + 2 is at most end(). The
        // rest is joined with spaces, which allows names of several words; "add" alone looks up an
        // empty name.
        std::vector<std::string> parts(c.words.begin() + 2, c.words.end());
        const std::string name = join(parts, " ");
        const auto* language = langues::language(name);
        if (!language)
            return std::unexpected(Error{.kind = Error::Kind::unknown_language, .values = {name}});
        const auto added = langues::add_language(c.font, *language);
        return say(c.english, "{} : {} glyphe(s) ajouté(s), dont {} composite(s)", "{}: {} glyph(s) added, {} of them composite",
                   language->key, added.size(), count_composites(c.font, c.master, added));
    }
    return std::unexpected(Error{.kind = Error::Kind::language_usage});
}

Result detail::autofeatures_command(Command& c) {
    // Only "off" switches the features off; any other word, or none, switches them on.
    if (c.word(1) == "off") {
        c.font.auto_features = false;
        return std::string(lang::tr(c.english, "features automatiques désactivées", "automatic features off"));
    }
    // The finishing steps regenerate the features at once.
    c.font.auto_features = true;
    return std::string(lang::tr(c.english, "features automatiques activées", "automatic features on"));
}

// Says complete only when both lists are empty, and otherwise names the parts that have
// characters. Two missing and one to draw give "key: 2 missing ..; 1 to draw .", with the
// characters themselves in place of the dots. French takes a space before the semicolon, hence the
// two separators.
std::string language_status_line(std::string_view key, const std::vector<std::uint32_t>& missing,
                                 const std::vector<std::uint32_t>& to_draw, bool english) {
    if (missing.empty() && to_draw.empty()) return say(english, "{} : complet", "{}: complete", key);
    std::vector<std::string> parts;
    if (!missing.empty())
        parts.push_back(say(english, "{} manquant(s) {}", "{} missing {}", missing.size(), chars_text(missing)));
    if (!to_draw.empty())
        parts.push_back(say(english, "{} à dessiner {}", "{} to draw {}", to_draw.size(), chars_text(to_draw)));
    return say(english, "{} : {}", "{}: {}", key, join(parts, english ? "; " : " ; "));
}

Result detail::not_available(std::string_view word) {
    return std::unexpected(Error{.kind = Error::Kind::not_available, .word = std::string(word)});
}

// Picks the lines that run without a copy or a journal. Nothing restores the state after them, so
// a command listed here must not write to it before its own checks have passed. An empty line
// counts as direct, since it has nothing to undo.
bool is_direct(const Words& words) {
    if (words.empty()) return true;
    const std::string& first = words[0];
    if (first == "select" || first == "master") return true;
    return first == "language" && (words.size() == 1 || words[1] == "list");
}

// Needs at least one word, since at(0) throws on an empty list; run_line returns before that can
// happen. The master is resolved once and shared through the Command, and the em is raised to at
// least 1, so ranges such as 0 to upm never collapse.
Result execute(model::Font& font, BatchState& state, const Words& words, Journal* journal, bool english) {
    Command c{font, state, words, resolve_master(font, state),
              std::max(1.0, static_cast<double>(font.info.upm)), journal, english};
    const std::string& word = words.at(0);
    const Word* entry = find_word(word);

    // A word the language lacks meets the guard too: the drawing is said first.
    if (!entry || entry->reads_drawing) {
        const auto bad = non_finite_glyphs(font, c.master, target_indices(font, state.targets));
        if (!bad.empty()) {
            // Names at most eight glyphs but passes the full number on: with 20 bad glyphs the
            // error holds 8 names and the value "20".
            std::vector<std::string> first(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, bad.size())));
            return std::unexpected(Error{.kind = Error::Kind::non_finite_drawing, .word = word, .master = c.master,
                                         .glyphs = std::move(first), .values = {std::to_string(bad.size())}});
        }
    }

    if (!entry) return std::unexpected(Error{.kind = Error::Kind::unknown_command, .word = word});
    Result result = entry->run ? entry->run(c) : detail::not_available(word);
    if (!result) {
        // The place of the fault: the line's command and the master it worked in.
        if (result.error().word.empty()) result.error().word = word;
        if (result.error().master.empty()) result.error().master = c.master;
        return result;
    }

    // The finishing steps.
    if (journal) journal->keep_components(font);
    align::resolve_all(font);
    if (font.auto_features) features::regenerate(font);
    font.reindex();
    return result;
}

namespace {

Result guarded(model::Font& font, BatchState& state, const Words& words, const Executor& executor, bool english) {
    // The guard: a failed command, or one that throws, leaves no trace. A command that changes
    // only its target layers is undone from the journal of those layers, which costs what it
    // touched rather than the whole font.
    const bool journaled = detail::changes_layers_only(words);
    // Filled only when the journal cannot undo the command, so the cost of copying the font is
    // paid just then. Whether it holds a value also tells the rollback below which way to go.
    std::optional<model::Font> font_copy;
    if (!journaled) font_copy = font;
    // Copied in both cases, because the journal records layers and components but nothing of the
    // state.
    BatchState state_copy = state;
    Journal journal;
    Result result;
    // An exception becomes an ordinary error result, so thrown and returned failures go through
    // the same rollback below.
    try {
        result = executor(font, state, words, journaled ? &journal : nullptr, english);
    } catch (const std::exception& e) {
        result = std::unexpected(Error{.kind = Error::Kind::internal, .values = {e.what()}});
    } catch (...) {
        result = std::unexpected(Error{.kind = Error::Kind::internal});
    }
    if (!result) {
        if (font_copy)
            font = std::move(*font_copy);
        else
            journal.put_back(font);
        state = std::move(state_copy);
    }
    return result;
}

Result run_line(model::Font& font, BatchState& state, std::string_view line, const Executor& executor, bool english) {
    const Words words = split_words(line);
    // A blank line or one starting with # succeeds with an empty message, and the executor is not
    // called.
    if (words.empty() || words[0].starts_with('#')) return std::string();
    if (is_direct(words)) return executor(font, state, words, nullptr, english);
    return guarded(font, state, words, executor, english);
}

}  // namespace

// An unknown word answers false, so guarded falls back to the full copy of the font.
bool detail::changes_layers_only(const Words& words) {
    if (words.empty()) return false;
    const Word* entry = find_word(words[0]);
    return entry && entry->layers_only;
}

// Has to be called before the layer is edited, since it stores a copy of what it is given. Glyphs
// are recorded by index, so the command must not add, remove or reorder them while the journal is
// in use.
void Journal::keep(const model::Font& font, std::size_t glyph, std::string_view key,
                           const model::Layer& layer) {
    if (seen.size() < font.glyphs.size()) seen.resize(font.glyphs.size(), false);
    // One master per command: the first visit of a glyph holds its layer as it was.
    if (seen[glyph]) return;
    seen[glyph] = true;
    layers.push_back(Saved{glyph, std::string(key), layer});
}

void Journal::keep_components(const model::Font& font) {
    // The finishing steps move aligned components only.
    auto aligned = [](const model::Component& c) { return c.aligned; };
    // Goes through the layers of all masters, not just the current one, because resolve_all works
    // on the whole font. Component lists alone are copied, which leaves the outlines out of the
    // cost.
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        for (const auto& [key, layer] : font.glyphs[i].layers)
            if (std::any_of(layer.components.begin(), layer.components.end(), aligned))
                components.push_back(Placed{i, key, layer.components});
}

void Journal::put_back(model::Font& font) {
    // Components go back first and whole layers second. The component lists were taken after the
    // command had edited its layers, so for a layer in both lists the saved layer must have the
    // last word; the other order would bring the command's components back. The contents are moved
    // out, so a journal serves for one rollback.
    for (auto& placed : components) font.glyphs[placed.glyph].layers[placed.key].components = std::move(placed.components);
    for (auto& saved : layers) font.glyphs[saved.glyph].layers[saved.key] = std::move(saved.layer);
    font.reindex();
}

// Same path as run, guard included, but with the caller's executor in place of execute. That
// executor receives a null journal for direct and fully copied commands.
Result run_with(model::Font& font, BatchState& state, std::string_view line, const Executor& executor, bool english) {
    return run_line(font, state, line, executor, english);
}

Result run(model::Font& font, BatchState& state, std::string_view line, bool english) {
    return run_line(font, state, line, execute, english);
}

}  // namespace quillery::batch
