// The font-info window's rules and texts that need no window.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/lang/lang.h"
#include "app/ui/export/export.h"
#include "app/ui/info/info.h"
#include "core/edit/edit.h"
#include "core/features/features.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::ui::info {

namespace {

// A format chosen by the interface language at run time.
template <class... A>
std::string fmtr(std::string_view f, const A&... args) {
    // vformat reads the pattern while the program runs, so a pattern that does not fit its
    // arguments throws here instead of failing the build. The placeholders carry no numbers, so
    // both translations have to take the same values in the same order.
    return fmt::vformat(f, fmt::make_format_args(args...));
}


// The result is a view into the caller's text, cut from both ends without copying, so it lives no
// longer than that text.
std::string_view trim(std::string_view s) {
    // Spelled out byte by byte, so the test covers ASCII spaces and does not depend on the C
    // locale.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Decodes the UTF-8 character at `i`; a broken byte counts as one character of its own.
std::uint32_t next_char(std::string_view s, std::size_t& i) {
    // Callers must keep i below the size. The unsigned cast matters because a signed char would
    // make bytes from 0x80 up negative and the length tests below would misread them.
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx is two bytes, 1110xxxx three, 11110xxx four. A
    // stray continuation byte matches none of these and counts as one.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text falls back to one byte, which keeps the loop below
    // from reading past the end.
    if (i + static_cast<std::size_t>(len) > s.size()) len = 1;
    // The mask drops the length bits of the lead byte, and each later byte adds six bits. For C3
    // A9, 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 is 0xE9, the letter é.
    std::uint32_t c = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    // The step is at least one byte, and the loops that walk a text with this function rely on it
    // to end.
    i += static_cast<std::size_t>(len);
    return c;
}

std::string utf8(std::uint32_t c) {
    std::string out;
    files::append_utf8(out, static_cast<char32_t>(c));
    return out;
}

// Width is counted in decoded characters, not bytes: "Aé" is three bytes but two characters, so a
// width of 4 adds two spaces. A longer text is returned whole, not cut.
std::string pad_right(std::string_view s, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        next_char(s, i);
        ++chars;
    }
    std::string out(s);
    if (chars < width) out.append(width - chars, ' ');
    return out;
}

// Exact comparison of the three declared values; the extent of the drawing plays no part.
// report_warns uses it to spot masters that disagree.
bool same_values(const vmetrics::MasterMetrics& a, const vmetrics::MasterMetrics& b) {
    return a.ascender == b.ascender && a.descender == b.descender && a.line_gap == b.line_gap;
}

}  // namespace

std::string_view tab_label(bool english, InfoTab tab) {
    switch (tab) {
        case InfoTab::Font: return lang::tr(english, "FONTE", "FONT");
        case InfoTab::MastersAndAxes: return lang::tr(english, "MASTERS ET AXES", "MASTERS & AXES");
        case InfoTab::Instances: return "INSTANCES";
        case InfoTab::Features: return "FEATURES";
        case InfoTab::Kerning: return lang::tr(english, "CRÉNAGE", "KERNING");
        case InfoTab::Colours: return lang::tr(english, "COULEURS", "COLOURS");
    }
    // Reached just for a value outside the cases above.
    return "";
}

std::string_view tab_key(InfoTab tab) {
    // Indexed by the numeric value of the tab, so the order here has to follow the order of
    // InfoTab, and a new tab needs its key at the matching place.
    static constexpr std::string_view keys[] = {"font", "masters", "instances", "features", "kerning", "colours"};
    return keys[static_cast<std::size_t>(tab)];
}

std::optional<InfoTab> tab_from_key(std::string_view key) {
    // Searching through tab_key keeps the two directions in step without a second table. The match
    // is exact, case included, and an unknown key gives nullopt.
    for (InfoTab t : all_tabs)
        if (tab_key(t) == key) return t;
    return std::nullopt;
}

std::uint16_t clamp_version(VersionField field, double value) {
    // The units per em start at 16, so a font never gets zero from here; the two version numbers
    // may be 0.
    const double lo = field == VersionField::Upm ? 16 : 0;
    const double hi = field == VersionField::Major ? 99 : field == VersionField::Minor ? 999 : 16384;
    // NaN has no place in a range, so it takes the lowest value of the field.
    if (std::isnan(value)) return static_cast<std::uint16_t>(lo);
    // Clamping comes before the conversion, so the result fits 16 bits even for huge or infinite
    // input. For Upm, 70000 gives 16384 and 1000.5 gives 1001; for Minor, -3 gives 0.
    return static_cast<std::uint16_t>(std::round(std::min(hi, std::max(lo, value))));
}

// ---- Axes ----

std::string cut_tag(std::string_view text) {
    // The limit is four bytes, and the cut falls between characters: "weight" gives "weig", while
    // "abcé" gives "abc" because é would end at byte 5.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i;
        next_char(text, next);
        if (next > 4) break;
        end = next;
        i = next;
    }
    return std::string(text.substr(0, end));
}

// The axis at index is left out of the search, so an axis does not clash with its own tag. The
// comparison is exact, so tags that differ in case count as different. Nullopt means the tag can
// be used.
std::optional<std::string> tag_problem(bool english, const model::Font& font, std::size_t index, std::string_view tag) {
    if (tag.empty()) return std::string(lang::tr(english, "Un axe doit avoir une étiquette.", "An axis needs a tag."));
    for (std::size_t i = 0; i < font.axes.size(); ++i)
        if (i != index && font.axes[i].tag == tag)
            return fmt::format("{} « {} »", lang::tr(english, "Un autre axe a déjà l’étiquette",
                                                     "Another axis already has the tag"),
                               tag);
    return std::nullopt;
}

// A refused tag does not refuse the rest of the edit: the old tag is put back, the other values
// are stored, and the message is returned. Nullopt covers both a clean edit and an index past the
// end, which changes nothing.
std::optional<std::string> apply_axis_edit(bool english, model::Font& font, std::size_t index, model::Axis edited) {
    if (index >= font.axes.size()) return std::nullopt;
    // Copied because the locations are still keyed by the old tag after the axis has been given a
    // new one.
    const std::string old_tag = font.axes[index].tag;
    // Cut before the comparison, so typing a fifth letter after "wght" is not taken for a rename.
    edited.tag = cut_tag(edited.tag);
    std::optional<std::string> problem;
    if (edited.tag != old_tag) {
        problem = tag_problem(english, font, index, edited.tag);
        if (problem) {
            edited.tag = old_tag;
        } else {
            // Locations are keyed by tag, so a rename has to carry the value to the new key, or
            // the position would be lost and read as the default. A location without the old key
            // stays without one.
            auto move = [&](model::Location& loc) {
                auto it = loc.find(old_tag);
                if (it == loc.end()) return;
                const double v = it->second;
                loc.erase(it);
                loc[edited.tag] = v;
            };
            for (auto& m : font.masters) move(m.location);
            for (auto& i : font.instances) move(i.location);
        }
    }
    // The default wins over the limits: with a default of 400, a minimum of 500 becomes 400 and a
    // maximum of 300 becomes 400. So min <= default <= max holds when the axis is stored.
    edited.min = std::min(edited.min, edited.default_);
    edited.max = std::max(edited.max, edited.default_);
    font.axes[index] = std::move(edited);
    return problem;
}

void delete_axis(model::Font& font, std::size_t index) {
    if (index >= font.axes.size()) return;
    // The tag is copied first, since erasing the axis destroys its string and moves the next axis
    // into the same slot.
    const std::string tag = font.axes[index].tag;
    font.axes.erase(font.axes.begin() + static_cast<std::ptrdiff_t>(index));
    // The masters and instances drop their entry too. Otherwise a later axis with the same tag
    // would pick up the old positions.
    for (auto& m : font.masters) m.location.erase(tag);
    for (auto& i : font.instances) i.location.erase(tag);
}

std::span<const KnownAxis> known_axes() {
    // The numbers run minimum, default, maximum. The table is static, so the span returned stays
    // valid after the call.
    static constexpr KnownAxis axes[] = {
        {"wght", "Weight", 100, 400, 900},
        {"wdth", "Width", 75, 100, 125},
        {"opsz", "Optical Size", 8, 14, 144},
        {"slnt", "Slant", -12, 0, 0},
    };
    return axes;
}

void add_known_axis(model::Font& font, const KnownAxis& axis) {
    font.axes.push_back(model::Axis{std::string(axis.tag), std::string(axis.name), axis.min, axis.default_, axis.max, {}});
    // Masters get an explicit position at the default. Instances get no entry here, and
    // position_on reads a missing one as the same default.
    for (auto& m : font.masters) m.location[std::string(axis.tag)] = axis.default_;
}

std::string mapping_number(double value) {
    // A value within 1e-6 of a whole number is written without decimals, so 399.9999999 reads 400.
    // Passing through an integer also turns negative zero into a plain 0.
    const double whole = std::round(value);
    if (std::fabs(value - whole) <= 1e-6) return fmt::format("{}", static_cast<long long>(whole));
    return vmetrics::number_text(value);
}

std::vector<std::string> mapping_text(const std::vector<std::pair<double, double>>& map) {
    std::vector<std::string> out;
    for (const auto& [u, d] : map) out.push_back(mapping_number(u) + ":" + mapping_number(d));
    return out;
}

// Gives the form that parse_mapping reads, such as "100:0 400:80 900:1000". An empty map gives an
// empty text.
std::string mapping_joined(const std::vector<std::pair<double, double>>& map) {
    std::string out;
    for (const std::string& piece : mapping_text(map)) out += (out.empty() ? "" : " ") + piece;
    return out;
}

// Blank text returns an empty map, which is a valid answer, while nullopt means the text was
// refused. Pieces that are not a pair of numbers are passed over: "100:0 x 900:1000" still gives
// two pairs.
std::optional<std::vector<std::pair<double, double>>> parse_mapping(std::string_view text) {
    std::vector<std::pair<double, double>> pairs;
    std::size_t i = 0;
    // Tells a field left empty from one that holds text but no usable pair; both end with no
    // pairs.
    bool blank = true;
    while (i < text.size()) {
        // Pieces are cut at Unicode white space.
        std::size_t start = i;
        std::size_t end = i;
        while (end < text.size()) {
            std::size_t next = end;
            // Whole characters are decoded because some separators, such as the no-break space,
            // take several bytes in UTF-8.
            const std::uint32_t c = next_char(text, next);
            if (u_isUWhiteSpace(static_cast<UChar32>(c))) break;
            end = next;
        }
        // Two separators in a row make an empty piece, which does not count as content.
        if (end > start) {
            blank = false;
            const std::string piece(text.substr(start, end - start));
            // The split is at the first colon. In "1:2:3" the second half is "2:3", where the
            // number stops early and the piece is dropped.
            const std::size_t colon_at = piece.find(':');
            if (colon_at != std::string::npos) {
                const std::string a = piece.substr(0, colon_at), b = piece.substr(colon_at + 1);
                char* ea = nullptr;
                char* eb = nullptr;
                const double u = std::strtod(a.c_str(), &ea);
                const double d = std::strtod(b.c_str(), &eb);
                // strtod stops at the first character it cannot use, so the end pointers must
                // reach the end of each half: "400abc" fails. An empty half would pass that test,
                // hence the separate check, and isfinite turns away "inf" and "nan", which strtod
                // accepts.
                const bool ok = !a.empty() && !b.empty() && ea == a.c_str() + a.size() && eb == b.c_str() + b.size() &&
                                std::isfinite(u) && std::isfinite(d) && !a.starts_with(' ') && !b.starts_with(' ');
                if (ok) pairs.emplace_back(u, d);
            }
        }
        i = end;
        // Steps over the one separator that ended the piece, which may be more than one byte long.
        if (i < text.size()) next_char(text, i);
    }
    // A single pair is refused: a mapping is either empty or has two pairs or more.
    if (pairs.size() == 1) return std::nullopt;
    if (pairs.empty() && !blank) return std::nullopt;
    return pairs;
}

// ---- Masters and instances ----

double position_on(const model::Location& location, const model::Axis& axis) {
    // A location need not name each axis; a missing entry means the axis sits at its default.
    auto it = location.find(axis.tag);
    return it == location.end() ? axis.default_ : it->second;
}

// Halves go away from zero: 450.5 gives 451 and -12.5 gives -13.
double instance_value(double value) { return std::round(value); }

void delete_master(model::Font& font, std::string_view id, std::string& current_master) {
    // The last master is kept, so this call does not leave a font without one.
    if (font.masters.size() >= 2) font.remove_master(id);
    // The selection moves to the first master left when it pointed at the deleted one. The id is
    // read again after the removal, so it must not be a view into the removed master.
    if (current_master == id && !font.masters.empty()) current_master = font.masters.front().id;
}

std::optional<std::string> new_master_status(bool english, const model::Font& font, std::string_view source_name) {
    // Without axes there is no position to set, so there is no message.
    if (font.axes.empty()) return std::nullopt;
    return fmt::format("{} « {} »{} {}",
                       lang::tr(english, "Nouveau master à la même position d'axe que",
                                "New master at the same axis position as"),
                       source_name, lang::colon(english),
                       lang::tr(english, "donnez-lui sa position dans la liste ci-dessus avant de dessiner.",
                                "set its position in the list above before drawing."));
}

void add_instance(model::Font& font) {
    model::Instance inst;
    // A name no instance has, nor folds to at export ("Regular", then "Regular 2", ...).
    inst.name = "Regular";
    for (int k = 2; same_stem_as_any(font.instances, inst.name); ++k) inst.name = fmt::format("Regular {}", k);
    // The instance starts at the default of each axis, written out instead of left to position_on.
    for (const auto& a : font.axes) inst.location[a.tag] = a.default_;
    font.instances.push_back(std::move(inst));
}

std::size_t instance_per_master(model::Font& font) {
    // Returns how many instances were added. The list grows inside the loop, so two masters with
    // one name give one instance, and a second call right after adds nothing.
    std::size_t added = 0;
    for (const auto& m : font.masters) {
        // Here the names are compared as written, not by file stem as in add_instance.
        const bool taken = std::ranges::any_of(font.instances, [&](const model::Instance& i) { return i.name == m.name; });
        if (taken) continue;
        font.instances.push_back(model::Instance{m.name, m.location});
        ++added;
    }
    return added;
}

bool same_stem_as_any(const std::vector<model::Instance>& instances, std::string_view name) {
    // Names are compared as export would write them, so two that differ on screen can still match.
    // The stem of the name asked about is worked out once, outside the search.
    const std::string stem = export_::file_stem(name);
    return std::ranges::any_of(instances, [&](const model::Instance& i) { return export_::file_stem(i.name) == stem; });
}

std::optional<std::string> same_name_warning(bool english, const model::Font& font) {
    // Collects the masters whose file stem meets that of an instance, joined as "Regular, Bold";
    // an empty list means no warning.
    std::string names;
    for (const auto& m : font.masters)
        if (same_stem_as_any(font.instances, m.name)) names += (names.empty() ? "" : ", ") + m.name;
    if (names.empty()) return std::nullopt;
    return fmt::format("{} {}{} {}", lang::tr(english, "Instance et master de même nom",
                                              "Instance and master with the same name"),
                       names, lang::colon(english),
                       lang::tr(english, "si vous exportez les deux, le fichier du master prend le suffixe -Master.",
                                "if you export both, the master's file gets the -Master suffix."));
}

// ---- Vertical metrics ----

std::string signed_number(double value) {
    // Negative values get the typographic minus U+2212, and the digits come from the positive
    // value: -250 reads −250. This is for display, as strtod does not read that sign.
    if (value < 0) return "\u2212" + vmetrics::number_text(-value);
    return vmetrics::number_text(value);
}

std::string em_ratio_text(bool english, double span, double upm) {
    // Two decimals: 1200 over 1000 units gives "1.20 em", or "1,20 em" in French. Zero units per
    // em shows 0.00 instead of dividing.
    std::string text = fmt::format("{:.2f} em", upm != 0 ? span / upm : 0.0);
    if (!english) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string glyph_label(const model::Font& font, std::string_view text) {
    // The text may carry a note after the glyph name, starting at " (". The lookup uses the part
    // before it, or the whole text when there is none, and the label keeps the note.
    const std::size_t cut = text.find(" (");
    const model::Glyph* g = font.glyph(text.substr(0, cut));
    if (!g || g->unicodes.empty()) return std::string(text);
    const std::uint32_t c = g->unicodes.front();
    // Surrogates and values past 0x10FFFF are not characters, and this is settled before ICU or
    // utf8 sees the value.
    const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    // The character is shown for visible code points below U+0530 or in U+2000 to U+20FF, so
    // U+00C9 on a glyph named Eacute gives "É (Eacute)". Others keep the name alone.
    const bool plain = valid && c > 0x20 && !(c >= 0x7F && c <= 0x9F) && !u_isUWhiteSpace(static_cast<UChar32>(c)) &&
                       (c < 0x530 || (c >= 0x2000 && c <= 0x20FF));
    if (!plain) return std::string(text);
    return fmt::format("{} ({})", utf8(c), text);
}

std::string master_line(bool english, const model::Font& font, const vmetrics::MasterMetrics& m, double upm) {
    // An empty top glyph stands for a master with nothing drawn to measure, so the line stops at
    // its name.
    if (m.top_glyph.empty())
        return fmt::format("{} : {}", m.name,
                           lang::tr(english, "aucun glyphe de texte dessiné", "no text glyph drawn"));
    // A positive overlap means that two lines collide, and zero or less is the air between them,
    // so -40 reads as 40 units of air.
    const double diff = m.overlap();
    // At an overlap of 0 the negation gives negative zero; adding 0.0 makes it positive, so no
    // stray sign can reach the text.
    const std::string verdict =
        diff > 0 ? fmtr(lang::tr(english, "chevauchement de {} unités entre deux lignes",
                                 "{} units of overlap between two lines"),
                               signed_number(diff))
                 : fmtr(lang::tr(english, "{} unités d'air entre deux lignes", "{} units of air between two lines"),
                               signed_number(-diff + 0.0));
    return fmtr(lang::tr(english,
                         "{} : ascendante {}, descendante {}, interligne {} → {} ; sommet {} {}, bas {} {} ; {}",
                         "{}: ascender {}, descender {}, line gap {} → {}; top {} {}, bottom {} {}; {}"),
                       m.name, signed_number(m.ascender), signed_number(m.descender), signed_number(m.line_gap),
                       em_ratio_text(english, m.leading(), upm), signed_number(m.top), glyph_label(font, m.top_glyph),
                       signed_number(m.bottom), glyph_label(font, m.bottom_glyph), verdict);
}

std::string vertical_metrics_report(bool english, const model::Font& font, const vmetrics::Report& report) {
    std::string out;
    // Points into the report, which outlives it. With >= the last of several equal masters is
    // kept: overlaps of 30, 50 and 50 pick the third.
    const vmetrics::MasterMetrics* worst = nullptr;
    for (const auto& m : report.masters)
        if (!worst || m.overlap() >= worst->overlap()) worst = &m;
    // Touching lines, with an overlap of exactly 0, are not reported.
    if (worst && !worst->top_glyph.empty() && worst->overlap() > 0) {
        // The master is named when there is more than one to choose from.
        const std::string note =
            report.masters.size() > 1 ? fmt::format(" (master {})", worst->name) : std::string();
        out += fmtr(lang::tr(english,
                             "À l'interligne par défaut ({}), {} d'une ligne chevauche {} de la ligne du dessus de {} "
                             "unités{} : l'ascendante déclarée ({}) est sous le sommet du dessin ({}).",
                             "At the default line height ({}), {} on one line overlaps {} on the line above by {} "
                             "units{}: the declared ascender ({}) is below the top of the drawing ({})."),
                           em_ratio_text(english, worst->leading(), report.upm), glyph_label(font, worst->top_glyph),
                           glyph_label(font, worst->bottom_glyph), signed_number(worst->overlap()), note,
                           signed_number(worst->ascender), signed_number(worst->top));
        out += ' ';
    }
    if (report.masters.size() >= 2 && !report.uniform())
        out += lang::tr(english,
                        "Les masters ne déclarent pas les mêmes valeurs : les styles sautent quand ils se mélangent sur "
                        "une ligne. ",
                        "The masters do not declare the same values: the styles jump when mixed on a line. ");
    const auto& r = report.recommended;
    // The scope widens from the masters to the family when the report holds other styles.
    const std::string scope = report.others.empty()
                                  ? lang::tr(english, "tous les masters", "every master")
                                  : lang::tr(english, "tous les masters et styles de la famille",
                                             "every master and style of the family");
    out += fmtr(lang::tr(english, "Recommandé pour {} : ascendante {}, descendante {}, interligne {} ({}).",
                         "Recommended for {}: ascender {}, descender {}, line gap {} ({})."),
                       scope, signed_number(r.ascender), signed_number(r.descender), signed_number(r.line_gap),
                       em_ratio_text(english, r.leading(), report.upm));
    return out;
}

bool report_warns(const vmetrics::Report& report) {
    // Comparing each master with the first is enough, since equality with it makes them all equal.
    // A font with one master can warn through overlap alone, and an empty report does not warn.
    for (std::size_t i = 0; i < report.masters.size(); ++i) {
        if (report.masters[i].overlap() > 0) return true;
        if (i > 0 && !same_values(report.masters[i], report.masters[0])) return true;
    }
    return false;
}

// False when there is nothing to apply to, or when the report says its values are already in
// place.
bool report_applicable(const vmetrics::Report& report) { return !report.masters.empty() && !report.applied(); }

std::string apply_label(bool english, const vmetrics::Report& report) {
    if (!report.others.empty())
        return lang::tr(english, "Appliquer aux masters et aux styles ouverts",
                        "Apply to the masters and the open styles");
    return lang::tr(english, "Appliquer aux masters", "Apply to the masters");
}

std::string applied_status(bool english, std::size_t fonts) {
    return fmtr(lang::tr(english, "Métriques verticales appliquées à {} fonte(s)",
                         "Vertical metrics applied to {} font(s)"),
                fonts);
}

// ---- Kerning ----

std::string display_name(std::string_view name) {
    // The 13 has to equal the length of both prefixes, since substr cuts there. The "@" does not
    // tell which side the group is on, so entry_name needs that as an argument.
    if (name.size() >= 13 && (name.starts_with(model::KERN1_PREFIX) || name.starts_with(model::KERN2_PREFIX)))
        return "@" + std::string(name.substr(13));
    return std::string(name);
}

std::string entry_name(std::string_view text, bool first) {
    // Trimmed first, so a space typed before "@" does not hide the group mark.
    text = trim(text);
    // The reverse of display_name: "@A" becomes the prefix of the chosen side followed by "A".
    // Text without "@" is taken as a glyph name.
    if (text.starts_with('@'))
        return std::string(first ? model::KERN1_PREFIX : model::KERN2_PREFIX) + std::string(text.substr(1));
    return std::string(text);
}

std::string lower_filter(std::string_view filter) {
    std::string out(trim(filter));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(out);
    // toUTF8String appends, so the trimmed text has to go before the result is written; u already
    // holds its own decoded copy.
    out.clear();
    // The root locale gives the same result in each interface language, where Turkish rules would
    // change the letter I.
    u.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool pair_matches_filter(std::string_view filter, std::string_view first, std::string_view second) {
    if (filter.empty()) return true;
    // The two names are lowered here but the filter is not, so it must have been through
    // lower_filter already: "AV" typed in capitals would find nothing otherwise.
    return lower_filter(first).find(filter) != std::string::npos || lower_filter(second).find(filter) != std::string::npos;
}

std::vector<PairRow> master_pairs(const model::Font& font, std::string_view master_id) {
    std::vector<PairRow> rows;
    const model::Master* m = font.master(master_id);
    // An unknown master gives an empty list, not an error.
    if (!m) return rows;
    // Flattens the two-level table into one row per pair, in the table's own order: A with V and T
    // gives two rows.
    for (const auto& [first, row] : m->kerning)
        for (const auto& [second, value] : row) rows.push_back(PairRow{first, second, value});
    return rows;
}

std::string kerning_title(bool english, const model::Font& font, std::string_view master_id) {
    // Stays empty for an unknown master, and the title then ends after the dash.
    std::string name;
    if (const model::Master* m = font.master(master_id)) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(m->name);
        u.toUpper(icu::Locale::getRoot()).toUTF8String(name);
    }
    return fmt::format("{} — {}", lang::tr(english, "PAIRES DE CRÉNAGE", "KERNING PAIRS"), name);
}

std::string cleanup_status(bool english, const edit::KerningCleanup& c) {
    // The total is the sum of the four reasons, so it is right as long as a removed pair is
    // counted under one of them: 2, 1, 3 and 4 give 10.
    const std::size_t total = c.zero + c.missing + c.redundant + c.below_threshold;
    return fmtr(lang::tr(english,
                         "{} paire(s) retirée(s) : {} à zéro, {} sans glyphe, {} redondante(s), {} sous le seuil",
                         "{} pair(s) removed : {} zero, {} missing, {} redundant, {} below threshold"),
                       total, c.zero, c.missing, c.redundant, c.below_threshold);
}

std::string proposal_members_text(const kern::ProposedGroup& group) {
    std::vector<std::string> all;
    // Members already in the group come first and carry a star; the proposed ones follow without
    // it.
    for (const auto& e : group.existing) all.push_back(e + "*");
    for (const auto& p : group.added) all.push_back(p);
    std::string out;
    for (std::size_t i = 0; i < all.size() && i < 24; ++i) out += (i ? " " : "") + all[i];
    // The number is the full count, not the remainder: 30 members show 24 names and then (30).
    if (all.size() > 24) out += fmt::format(" … ({})", all.size());
    return out;
}

std::string proposal_row_text(bool english, const kern::ProposedGroup& group) {
    // A group of the first kind stands first in a pair, so its right side is the one that meets
    // the next glyph: R, or D in French. Any other name is shown as the left side.
    const bool first = group.name.size() >= 13 && group.name.starts_with(model::KERN1_PREFIX);
    const std::string_view side = first ? lang::tr(english, "D", "R") : lang::tr(english, "G", "L");
    return fmt::format("{} {}  {}", side, display_name(group.name), proposal_members_text(group));
}

std::string proposal_status(bool english, std::size_t groups, std::size_t placed) {
    return fmtr(lang::tr(english, "{} groupe(s) de crénage · {} glyphe(s) rangé(s)",
                         "{} kerning group(s) · {} glyph(s) placed"),
                groups, placed);
}

std::string plan_summary(bool english, const kern::CompressReport& r) {
    return fmtr(lang::tr(english, "{} paires → {} paires de groupes + {} exceptions ({} retirées, {} après)",
                         "{} pairs → {} group pairs + {} exceptions ({} removed, {} after)"),
                       r.before, r.classes, r.exceptions, r.removed, r.after);
}

std::string plan_status(bool english, const kern::CompressReport& r) {
    return fmtr(lang::tr(english, "{} paires → {} paires de groupes + {} exceptions",
                         "{} pairs → {} group pairs + {} exceptions"),
                       r.before, r.classes, r.exceptions);
}

std::string class_line(std::string_view first, std::string_view second, double value) {
    // Two columns of 16 characters, then the number set right in 6, so "-40" gets three spaces
    // before it. A name longer than 16 pushes the rest along.
    return fmt::format("{} {} {:>6}", pad_right(first, 16), pad_right(second, 16), vmetrics::number_text(value));
}

std::string exception_line(bool english, const kern::ExceptionPair& e) {
    // Built on class_line so that exceptions and group pairs line up; the value the classes would
    // give follows at the end.
    return fmt::format("{}   {} {}", class_line(e.first, e.second, e.value), lang::tr(english, "classe", "class"),
                       vmetrics::number_text(e.class_value));
}

// ---- Feature code ----

std::string size_text(std::size_t bytes) {
    // Halves round up: 1.5 ko reads 2 ko.
    return fmt::format("{} ko", (bytes + 512) / 1024);
}

std::string generated_part(const model::Font& font) {
    // Kept in a local string because code, head and tail below are views into it.
    const std::string user = features::user_features(font);
    const std::string_view text = font.features, code = user;
    // The blocks stand where the rebuild puts them (after the designer's language systems), or
    // in front of the code, as older texts have them.
    for (const std::size_t at : {features::generated_place(user), std::size_t{0}}) {
        const std::string_view head = code.substr(0, at), tail = code.substr(at);
        // The generated text is what lies between head and tail. The size test stops them from
        // sharing characters: with head "ab" and tail "bc", the text "abc" matches at both ends
        // but is shorter than the code.
        if (text.size() >= code.size() && text.starts_with(head) && text.ends_with(tail))
            return std::string(text.substr(head.size(), text.size() - code.size()));
    }
    // Neither place fits the text, so no part of it can be told apart as generated.
    return std::string();
}

std::string generated_header(bool english, std::string_view generated) {
    // A last line counts with or without its newline: "a\nb" and "a\nb\n" are both 2, and an empty
    // text is 0.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < generated.size();) {
        const std::size_t nl = generated.find('\n', i);
        ++lines;
        if (nl == std::string_view::npos) break;
        i = nl + 1;
    }
    // French keeps the singular for 0 and 1, English for 1 alone: "0 ligne" but "0 lines".
    const std::string_view word = lang::tr(english, (lines < 2 ? "ligne" : "lignes"), (lines == 1 ? "line" : "lines"));
    return fmt::format("{} ({}\u00a0{})", lang::tr(english, "Bloc généré", "Generated block"), lines, word);
}

void append_snippet(std::string& features, std::string_view tag) {
    // Puts the block on a line of its own when the existing code does not end with a newline.
    if (!features.empty() && !features.ends_with('\n')) features += '\n';
    // The tag is written at both ends of the block, as the feature syntax requires. A tag outside
    // the three here adds no block.
    if (tag == "liga") features += "feature liga {\n    sub f i by fi;\n} liga;\n";
    else if (tag == "ss01") features += "feature ss01 {\n    sub a by a.ss01;\n} ss01;\n";
    else if (tag == "smcp") features += "feature smcp {\n    sub a by a.sc;\n} smcp;\n";
}

}  // namespace quillery::ui::info
