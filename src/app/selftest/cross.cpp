// `--cross`: two fonts crossed into a third, saved as a project and compiled on request.
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "app/selftest/selftest.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/morph/morph.h"
#include "core/open/open.h"
#include "core/project/project.h"

namespace quillery::selftest {

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // The space goes before every name but the first, so an empty list gives an empty string.
    for (std::size_t i = 0; i < names.size(); ++i) out += (i > 0 ? " " : "") + names[i];
    return out;
}

}  // namespace

std::expected<void, std::string> run_cross(bool english, const std::string& font_a, const std::string& font_b,
                                           const std::string& output, const std::optional<std::string>& ttf,
                                           bool auto_swap) {
    auto a = open::open_font(font_a);
    if (!a) return std::unexpected(a.error().message_in(english));
    auto b = open::open_font(font_b);
    if (!b) return std::unexpected(b.error().message_in(english));

    // Timing starts after both fonts are open, so the figure covers the crossing and the optional
    // swap, not the reading of files.
    const auto start = std::chrono::steady_clock::now();
    morph::CrossResult crossing = morph::cross_fonts(*a, *b);
    // A reference, not a copy: the swap, the report, the save and the compilation all work on the
    // font inside the crossing result.
    model::Font& font = crossing.font;
    if (auto_swap) {
        const morph::AutoSwap swapped = morph::auto_swap(font, 0.075);
        print_line(fmt::format("  échange automatique : {}", joined(swapped.swapped)));
        if (!swapped.skipped.empty()) {
            print_line(fmt::format("  laissé(s) en transformation, un glyphe du même nom en « .morph » existe déjà : {}",
                                   joined(swapped.skipped)));
        }
    }
    const auto now = std::chrono::steady_clock::now();
    const long long ms =
        now < start ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    print_line(fmt::format("{} : {} glyphes croisés en {} ms, {} nœuds ajoutés, {} sans équivalent", font.info.family,
                           crossing.crossed, ms, crossing.added_nodes, crossing.no_counterpart.size()));
    // This list comes from cross_fonts and auto_swap is not given it, so it can still name glyphs
    // that were swapped just above.
    print_line(fmt::format("  échange conseillé pour {} glyphe(s) très tendu(s) : {}", crossing.strained.size(),
                           joined(crossing.strained)));
    std::size_t stuck = 0;
    std::string example;
    // Interpolation needs at least two masters; with fewer, the check is skipped and the count
    // stays 0.
    if (font.masters.size() >= 2) {
        const auto issues = interp::glyph_issues(font);
        stuck = issues.size();
        if (!issues.empty()) example = fmt::format(", par ex. {} : {}", issues.front().first, issues.front().second);
    }
    // Glyphs that cannot interpolate are only reported here; they do not stop the save.
    print_line(fmt::format("  {} glyphe(s) encore non interpolable(s){}", stuck, example));

    // The project is saved before compiling, so a font that fails to compile still leaves its
    // project on disk to be opened and corrected.
    if (auto saved = project::save(font, output); !saved) return std::unexpected(saved.error().text(english));
    if (!ttf) return {};
    auto bytes = compile::compile(font);
    if (!bytes) return std::unexpected(bytes.error().message_in(english));
    // A view of the compiled bytes without copying them; it is valid only while bytes lives.
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto written = files::write_atomic(*ttf, data); !written) return std::unexpected(error_text(written.error()));
    print_line(fmt::format("  fonte variable : {} ({} octets)", *ttf, bytes->size()));
    return {};
}

}  // namespace quillery::selftest
