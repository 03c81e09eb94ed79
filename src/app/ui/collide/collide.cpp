/*
 * Scans a font for glyph pairs that touch and turns the findings into the rows and sentences of a
 * pairs table. scan_pairs_thread sends partial reports through a BatchChannel, whose mutex guards
 * the waiting list; the reader takes them, and add_batch appends them to a ScanResult that
 * sort_pairs can put in order. Fixes are matched to pairs by both names, in order, and that match
 * decides what counts as settled. The text functions work from their arguments alone, in French or
 * English.
 */
#include "app/lang/lang.h"
#include "app/ui/collide/collide.h"

#include <fmt/format.h>

#include <cmath>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"

namespace quillery::ui::collide {

void BatchChannel::send(BatchReport report) {
    const std::scoped_lock lock(mutex_);
    reports_.push_back(std::move(report));
}

std::vector<BatchReport> BatchChannel::take() {
    const std::scoped_lock lock(mutex_);
    // Swaps the list for an empty one under the lock, so each report is handed out once, in the
    // order sent; with nothing waiting the result is empty.
    return std::exchange(reports_, {});
}

std::expected<ScanResult, std::string> scan_pairs_thread(bool english, model::Font font, std::string master,
                                                         double tolerance, progress::Progress& progress,
                                                         std::shared_ptr<BatchChannel> batches) {
    // font and master are the function's own values, so edits elsewhere do not reach a running
    // scan. The callback holds batches by reference and must not be called once scan_with has
    // returned, as batches is then reset.
    auto result = quillery::collide::scan_with(
        font, master, progress, [&batches](BatchReport report) { batches->send(std::move(report)); }, tolerance);
    batches.reset();
    if (!result) return std::unexpected(result.error().text(english));
    return std::move(*result);
}

void sort_pairs(std::vector<ScanPair>& pairs) {
    std::ranges::stable_sort(pairs, [](const ScanPair& a, const ScanPair& b) {
        // Largest overlap first, then the names in byte order, so the result does not depend on
        // which batch came first: 30 goes before two 12s, and those are ordered by name.
        if (a.overlap != b.overlap) return a.overlap > b.overlap;
        if (a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });
}

void add_batch(ScanResult& result, BatchReport report) {
    // Appended without sorting or looking for duplicates, so sort_pairs has to run again for an
    // ordered list.
    result.pairs.insert(result.pairs.end(), std::make_move_iterator(report.pairs.begin()),
                        std::make_move_iterator(report.pairs.end()));
    result.cleared.insert(result.cleared.end(), std::make_move_iterator(report.cleared.begin()),
                          std::make_move_iterator(report.cleared.end()));
    result.scanned += report.scanned;
}

namespace {

struct ViewPairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
        // The two names are mixed unevenly, so (A, V) and (V, A), which are different pairs,
        // normally get different hashes.
        const std::size_t a = std::hash<std::string_view>{}(p.first);
        return a ^ (std::hash<std::string_view>{}(p.second) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

}  // namespace

Summary summarize(const ScanResult* result, const std::vector<Fix>& fixes) {
    if (!result) return {};
    // Holds views into the fixes, not copies, so it must not outlive them; it is gone when the
    // call returns.
    std::unordered_set<std::pair<std::string_view, std::string_view>, ViewPairHash> answered;
    answered.reserve(fixes.size());
    for (const Fix& f : fixes) answered.emplace(f.first, f.second);
    Summary s{result->scanned, result->pairs.size(), 0};
    if (answered.empty()) return s;
    // Counts pairs, not fixes: with three pairs and fixes for two of them plus one absent pair,
    // settled is 2. Two fixes for the same pair count once.
    for (const ScanPair& p : result->pairs) {
        if (answered.contains({p.first, p.second})) ++s.settled;
    }
    return s;
}

std::string_view task_label(bool english) { return lang::tr(english, "Balayage des paires", "Scanning pairs"); }

std::string failure_status(bool english, std::string_view label, std::string_view error) {
    return fmt::format("{}{} {}", label, lang::colon(english), error);
}

std::string_view cancel_status(bool english) {
    return lang::tr(english, "Balayage des paires annulé : le tableau ne montre que les paires déjà balayées.",
                    "Pair scan cancelled: the table only shows the pairs scanned so far.");
}

std::string scan_line(bool english, std::uint64_t scanned, std::uint64_t last_ms) {
    return fmt::format("{} {} · {} · {} ms", scanned, lang::tr(english, "paires balayées", "pairs scanned"),
                       lang::tr(english, "crénage compris", "kerning applied"), last_ms);
}

std::size_t NamePairHash::operator()(const std::pair<std::string, std::string>& p) const {
    return ViewPairHash{}(std::pair<std::string_view, std::string_view>(p.first, p.second));
}

AnsweredSet answered_set(const std::vector<Fix>& fixes) {
    AnsweredSet out;
    out.reserve(fixes.size());
    for (const Fix& f : fixes) out.emplace(f.first, f.second);
    return out;
}

// Gives positions in pairs, in the same order, so they stop being right once the pairs are sorted
// again.
std::vector<std::size_t> visible_indices(const AnsweredSet& answered, const std::vector<ScanPair>& pairs,
                                         CollideFilter filter) {
    std::vector<std::size_t> out;
    out.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (filter != CollideFilter::All) {
            const bool settled = answered.contains({pairs[i].first, pairs[i].second});
            // A pair is kept when its state equals the one asked for: under Settled the answered
            // pairs, under any other filter but All the unanswered ones.
            if (settled != (filter == CollideFilter::Settled)) continue;
        }
        out.push_back(i);
    }
    return out;
}

// Both names must match in order, and the first fix wins if a pair appears twice.
std::optional<FixKind> answer_of(const std::vector<Fix>& fixes, std::string_view first, std::string_view second) {
    for (const Fix& f : fixes)
        if (f.first == first && f.second == second) return f.kind;
    return std::nullopt;
}

std::vector<std::string> editor_line(const model::Font& font, std::string_view first, std::string_view second,
                                     std::optional<FixKind> answer) {
    const std::string a(first), b(second);
    // The new glyph stands before its neighbour, with the plain one at the end to compare: f and i
    // give f.short, i, f.
    if (answer == FixKind::Alternate) return {a + ".short", b, a};
    if (answer == FixKind::Ligature) {
        const std::string ligature = a + "_" + b;
        // The ligature is added only when the font holds it: f and i give f, i, f_i, or else just
        // f, i.
        if (font.glyph(ligature)) return {a, b, ligature};
    }
    return {a, b};
}

namespace {

// Halves away from zero, and a rounded value of zero written without its sign.
double whole(double value) {
    const double r = std::round(value);
    // A small negative such as -0.4 rounds to -0, which compares equal to 0 but would print with a
    // minus sign.
    return r == 0.0 ? 0.0 : r;
}

}  // namespace

std::string kern_text(double kern) {
    if (kern == 0.0) return "0";
    // Rounded beforehand because the format alone takes halves to the even number: 12.5 gives +13,
    // not +12.
    return fmt::format("{:+.0f}", whole(kern));
}

std::string overlap_text(double overlap) { return fmt::format("{:.0f} u", whole(overlap)); }

std::string_view contact_text(bool english, double bottom, double top, std::optional<double> x_height) {
    if (x_height) {
        // Tried in this order, with one unit of slack. For an x-height of 500, a contact from 499
        // up is above, one ending at 1 or lower is below, and one from -1 to 501 is within; 100 to
        // 700 falls to the last answer, as does a font without an x-height.
        const double x = *x_height;
        if (bottom >= x - 1.0) return lang::tr(english, "au-dessus de la hauteur d'x", "above the x-height");
        if (top <= 1.0) return lang::tr(english, "sous la ligne de base", "below the baseline");
        if (bottom >= -1.0 && top <= x + 1.0) return lang::tr(english, "dans la hauteur d'x", "within the x-height");
    }
    return lang::tr(english, "sur plusieurs zones", "across several zones");
}

std::string state_text(bool english, std::optional<FixKind> answer, bool untouched) {
    // Without an answer the untouched flag is not looked at.
    if (!answer) return std::string(lang::tr(english, "à traiter", "to do"));
    const std::string_view kind =
        *answer == FixKind::Ligature ? std::string_view("ligature") : lang::tr(english, "remplacement", "alternate");
    const std::string_view state =
        untouched ? lang::tr(english, "à dessiner", "to draw") : lang::tr(english, "dessiné", "drawn");
    return fmt::format("{} · {}", kind, state);
}

std::string cleared_pair_text(const ScanPair& pair) {
    return fmt::format("{}·{} ({:+.0f})", pair.first, pair.second, whole(pair.kern));
}

std::vector<std::string> footer_items(bool english, std::uint64_t found, std::uint64_t settled,
                                      const std::vector<ScanPair>& cleared) {
    // The counts are unsigned, so settled is capped at found before the subtraction: 3 found and 5
    // settled give 0 to do instead of wrapping round to a huge number.
    std::vector<std::string> out = {
        fmt::format("{} {}", found - std::min(found, settled), lang::tr(english, "à traiter", "to do")),
        fmt::format("{} {}", settled, lang::tr(english, "réglées", "settled"))};
    if (!cleared.empty()) {
        std::string listed;
        // Four pairs at most are named, while the number in front counts them all: 6 cleared pairs
        // show 6, four names and the ellipsis.
        for (std::size_t i = 0; i < std::min<std::size_t>(cleared.size(), 4); ++i) {
            if (i > 0) listed += ", ";
            listed += cleared_pair_text(cleared[i]);
        }
        out.push_back(fmt::format("{} {} : {}{}", cleared.size(),
                                  lang::tr(english, "paire(s) passent grâce au crénage", "pair(s) clear thanks to kerning"),
                                  listed, cleared.size() >= 5 ? "…" : ""));
    }
    return out;
}

std::string_view empty_message(bool english, std::uint64_t scanned) {
    // Separates a table that is empty because nothing was scanned from one where pairs were
    // scanned and none touched.
    if (scanned == 0) return lang::tr(english, "Aucun glyphe dessiné dans ce master.", "No glyph drawn in this master.");
    return lang::tr(english, "Aucune paire ne se touche à cette tolérance.", "No pair touches at this tolerance.");
}

std::vector<std::string> languages_note(bool english, std::string_view first, std::string_view second,
                                        std::optional<FixKind> answer) {
    std::vector<std::string> out;
    // Matters only for a ligature; the note on an alternate is the same with or without an i.
    const bool dotted = quillery::collide::involves_i(first) || quillery::collide::involves_i(second);
    const std::string ligature = std::string(first) + "_" + std::string(second);
    if (answer == FixKind::Ligature && dotted) {
        out.push_back(lang::tr(english, fmt::format("La ligature {} est exclue en turc, azéri, tatar de Crimée, kazakh et tatar.", ligature),
                               fmt::format("The ligature {} is excluded in Turkish, Azeri, Crimean Tatar, Kazakh and Tatar.", ligature)));
    } else if (answer == FixKind::Ligature) {
        out.push_back(lang::tr(english, fmt::format("La ligature {} vaut pour toutes les langues.", ligature),
                               fmt::format("The ligature {} applies in every language.", ligature)));
    } else if (answer == FixKind::Alternate) {
        out.push_back(lang::tr(english, fmt::format("Le remplacement {}.short devant {} vaut pour toutes les langues.", first, second),
                               fmt::format("The alternate {}.short before {} applies in every language.", first, second)));
    } else {
        out.push_back(std::string(lang::tr(english, "Aucune réponse pour cette paire.", "No answer for this pair.")));
    }
    // Added whatever the answer, so the list always has two entries: the note on this pair, then
    // the general rule.
    out.push_back(std::string(lang::tr(english, 
        "Règle : une ligature qui contient i (ou une variante i.xxx) est désactivée dans les langues où i et ı sont deux "
        "lettres (TRK, AZE, CRT, KAZ, TAT) ; les remplacements valent partout.",
        "Rule: a ligature that contains i (or an i.xxx variant) is switched off in the languages where i and ı are two "
        "letters (TRK, AZE, CRT, KAZ, TAT); alternates apply everywhere.")));
    return out;
}

}  // namespace quillery::ui::collide
