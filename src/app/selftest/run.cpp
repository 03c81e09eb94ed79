// `--selftest`: the whole road from the demonstration font to shaped text, without a window.
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app/selftest/selftest.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"

namespace quillery::selftest {

namespace fs = std::filesystem;

namespace {

// The view borrows the vector's bytes for the length of the write, without a copy. A failure
// returns the system's reason alone, without the path.
std::expected<void, std::string> write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = files::write_atomic(path, data); !written) return std::unexpected(error_text(written.error()));
    return {};
}

// Advances as the failure message lists them: always with a decimal point (690.0).
std::string advance_list(std::span<const sfnt::ShapedGlyph> run) {
    std::string out = "[";
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (i > 0) out += ", ";
        std::string text = vmetrics::number_text(run[i].x_advance);
        // A text "690" becomes "690.0", while one that already has a point or an exponent stays as
        // it is. Non-finite values are left out, since ".0" after them would not read as a number.
        if (std::isfinite(run[i].x_advance) && text.find_first_of(".eE") == std::string::npos) text += ".0";
        out += text;
    }
    return out + "]";
}

std::string unexpected_shaping(std::span<const sfnt::ShapedGlyph> run, const sfnt::Compiled& font) {
    const std::vector<std::string> names = shaped_names(run, font);
    return fmt::format("shaping inattendu : {} {}", list_form(names), advance_list(run));
}

}  // namespace

// The sizes are compared first because the loop indexes `b` with the count of `a`. Order matters:
// the same glyphs in another order are not equal.
bool same_glyphs(std::span<const model::Glyph> a, std::span<const model::Glyph> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Gives one name per shaped glyph, in the order of the run, so a name and an advance at the same
// index belong together.
std::vector<std::string> shaped_names(std::span<const sfnt::ShapedGlyph> run, const sfnt::Compiled& font) {
    std::vector<std::string> out;
    out.reserve(run.size());
    for (const sfnt::ShapedGlyph& g : run) out.push_back(font.own_name(g.glyph));
    return out;
}

// The steps build on each other and the first failure ends the run; files written before it stay
// in the folder.
std::expected<void, std::string> run(bool english, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(error_text(ec));
    // The folder is tested itself rather than assumed from the absence of an error above. The
    // query reuses `ec` without reading it: a path that cannot be examined also counts as not a
    // directory.
    if (!fs::is_directory(folder, ec)) return std::unexpected(error_text(std::make_error_code(std::errc::not_a_directory)));

    // Kept const, so both rereadings are compared with, and every build starts from, the same
    // font.
    const model::Font demo = demo::font();

    const fs::path project_path = folder / "demo.quillery";
    if (auto saved = project::save(demo, project_path); !saved) return std::unexpected(saved.error().text(english));
    auto reread = project::load(project_path);
    if (!reread) return std::unexpected(reread.error().message_in(english));
    // The counts and then the glyphs themselves must match; the masters are only counted in the
    // line printed below.
    if (reread->glyphs.size() != demo.glyphs.size() || !same_glyphs(reread->glyphs, demo.glyphs))
        return std::unexpected("relecture du fichier .quillery différente");
    print_line(fmt::format("ok  {} ({} glyphes, {} masters)", project_path.string(), reread->glyphs.size(),
                           reread->masters.size()));

    // The export returns the path of the designspace it wrote, and that path is what gets imported
    // next.
    auto designspace = ufo::export_sources(demo, (folder / "sources").string(), false);
    if (!designspace) return std::unexpected(designspace.error().text(english));
    auto sources = ufo::import_designspace(*designspace);
    if (!sources) return std::unexpected(sources.error().message_in(english));
    // This road is checked by its numbers of glyphs and masters, not glyph by glyph as the project
    // file is above.
    if (sources->glyphs.size() != demo.glyphs.size() || sources->masters.size() != demo.masters.size())
        return std::unexpected("relecture designspace différente");
    print_line(fmt::format("ok  {}", *designspace));

    // The time printed for the variable font covers its compilation and the writing of its file,
    // since the clock is read again only after both.
    const auto start = std::chrono::steady_clock::now();
    // Filled by the compiler and handed to `sfnt::Compiled` further down, together with the binary
    // it describes.
    std::vector<std::string> order;
    auto variable = compile::compile(demo, {.glyph_order = &order});
    if (!variable) return std::unexpected(variable.error().message_in(english));
    if (auto w = write_bytes(folder / "QuilleryDemo-Variable.ttf", *variable); !w) return w;
    print_line(fmt::format("ok  QuilleryDemo-Variable.ttf  {} octets, {} ms", variable->size(), elapsed_ms(start)));

    // Each instance is compiled from the demonstration font at its own location, not cut from the
    // variable binary, and its name becomes part of the file name.
    for (const model::Instance& instance : demo.instances) {
        auto bytes = compile::compile_instance(demo, instance.location, instance.name);
        if (!bytes) return std::unexpected(bytes.error().message_in(english));
        const std::string name = fmt::format("QuilleryDemo-{}.ttf", instance.name);
        if (auto w = write_bytes(folder / name, *bytes); !w) return w;
        print_line(fmt::format("ok  {}  {} octets", name, bytes->size()));
    }

    // Takes over both the binary and the glyph order, so it must come after the file is written
    // and its size printed: neither variable may be read for its contents from here on.
    auto compiled = sfnt::Compiled::create(std::move(*variable), std::move(order));
    if (!compiled) return std::unexpected(compiled.error().text(english));
    const auto regular = compiled->shape_in("Ho", {}, {});
    const std::vector<std::string> names = shaped_names(regular, *compiled);
    // The names are compared first: when they are exactly "H" and "o" the run has two glyphs, so
    // `front()` is valid on the right of the `||`. The advance of "H" must be exactly 690.
    if (names != std::vector<std::string>{"H", "o"} || regular.front().x_advance != 690.0)
        return std::unexpected(unexpected_shaping(regular, *compiled));
    // A named variable because the span below points at it and must not outlive it.
    const sfnt::VariationSetting bold{"wght", 700.f};
    const auto heavy = compiled->shape_in("Ho", {}, std::span(&bold, 1));
    // A font that shaped "Ho" at its default always has these glyphs: an empty run is a fault.
    if (heavy.empty()) return std::unexpected(unexpected_shaping(heavy, *compiled));
    // Both advances are those of the first glyph, "H", not of the whole word.
    print_line(fmt::format("ok  shaping « Ho » : avance {} (Regular), {} (Bold) ; features {}",
                           vmetrics::number_text(regular.front().x_advance),
                           vmetrics::number_text(heavy.front().x_advance), list_form(compiled->features())));
    return {};
}

}  // namespace quillery::selftest
