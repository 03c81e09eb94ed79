// The words of the batch language's errors, in both interface languages.
#include <ostream>

#include "core/batch/internal.h"
#include "core/model/glyph.h"

namespace quillery::batch {

namespace {

using K = Error::Kind;

// Yields an empty string when the index is past the end, so an error carrying fewer values than
// its message quotes is still worded. The fallback is static because the result is a reference: a
// local string would be gone when the caller reads it.
const std::string& error_value(const Error& e, std::size_t i) {
    static const std::string none;
    return i < e.values.size() ? e.values[i] : none;
}

std::string error_glyphs(const Error& e) {
    std::string out;
    for (std::size_t i = 0; i < e.glyphs.size(); ++i) out += (i ? " " : "") + e.glyphs[i];
    return out;
}

}  // namespace

// Only `detail` is filled, so the message reads the same in both languages, whichever one the text
// was made in.
Error Error::worded(std::string text) {
    Error e;
    e.kind = Kind::other;
    e.detail = std::move(text);
    return e;
}

std::string Error::message_in(bool english) const {
    // Fixes the language once for the whole switch. Both formats are filled from one argument list
    // in one order, and `fmt::vformat` checks them only at run time: a placeholder without an
    // argument throws, so a new message needs its placeholders in the same order in French and
    // English.
    const auto say = [english](std::string_view fr, std::string_view en, const auto&... args) {
        return detail::say(english, fr, en, args...);
    };
    const auto value = [&](std::size_t i) -> const std::string& { return error_value(*this, i); };
    switch (kind) {
    case K::not_a_number: return say("{} : « {} » n'est pas un nombre", "{}: \"{}\" is not a number", label, lang::quote(value(0)));
    case K::not_finite:
        return say("{} : « {} » n'est pas un nombre fini", "{}: \"{}\" is not a finite number", label, lang::quote(value(0)));
    case K::out_of_range:
        return say("{} : {} hors bornes ({} à {})", "{}: {} out of range ({} to {})", label, value(0), value(1), value(2));
    case K::out_of_range_strict:
        return say("{} : {} hors bornes (strictement entre {} et {})", "{}: {} out of range (strictly between {} and {})", label,
                   value(0), value(1), value(2));
    case K::unknown_master:
        return say("master « {} » inconnu : masters {}", "unknown master \"{}\": masters {}", lang::quote(value(0)), value(1));
    case K::ambiguous_master:
        return say("master « {} » ambigu : identifiants {}", "ambiguous master \"{}\": ids {}", lang::quote(value(0)), value(1));
    case K::unknown_language:
        return say("langue inconnue : « {} » (ex. polish, pl, polonais)", "unknown language: \"{}\" (e.g. polish, pl, polonais)",
                   lang::quote(value(0)));
    case K::language_usage: return lang::tr(english, "language list|add nom", "language list|add name");
    case K::not_available:
        return say("« {} » n’est pas encore disponible dans cette version", "\"{}\" is not available in this build yet",
                   lang::quote(word));
    case K::unknown_command: return say("commande inconnue : {}", "unknown command: {}", lang::quote(word));
    case K::non_finite_drawing: {
        // The count of bad glyphs is held as text and compared with the number of names kept: "12"
        // against 8 names adds an ellipsis after the list, "3" against 3 names adds none.
        const bool more = !values.empty() && value(0) != std::to_string(glyphs.size());
        return say("{} glyphe(s) à coordonnées non finies (NaN) dans le master {} ({}{}) : le dessin doit être réparé "
                   "avant « {} » (rouvrir le fichier le répare)",
                   "{} glyph(s) with non-finite coordinates (NaN) in master {} ({}{}): the drawing must be repaired "
                   "before \"{}\" (reopening the file repairs it)",
                   value(0), master, error_glyphs(*this), more ? " \u2026" : "", word);
    }
    // A refusal without French wording falls back on the English one.
    case K::command: return english || detail_fr.empty() ? detail : detail_fr;
    case K::internal: return values.empty() ? std::string(lang::tr(english, "erreur interne", "internal error")) : value(0);
    // Leaves the switch for the final return, which also gives a text for a kind that no case
    // handles.
    case K::other: break;
    }
    return detail;
}

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.message_in(true); }

// Fields that a message does not quote play no part: two `unknown_command` errors with the same
// word are equal even when their `master` differs.
bool operator==(const Error& a, const Error& b) {
    return a.kind == b.kind && a.message_in(true) == b.message_in(true) && a.message_in(false) == b.message_in(false);
}

bool operator==(const Error& a, std::string_view text) { return a.message_in(true) == text || a.message_in(false) == text; }

}  // namespace quillery::batch
