// The layout tables (GSUB, GPOS, GDEF and the others the feature code writes): the font's own
// feature code with the code made from its kerning, anchors and rules, compiled.
#include <algorithm>
#include <exception>
#include <memory>

#include "core/compile/builder.h"
#include "core/fea/tree.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/threads/threads.h"

namespace quillery::compile::detail {

WrittenPlace written_place(std::string_view code, std::size_t written_from, std::size_t offset) {
    struct Open {
        const char* kind;
        std::string name;
        std::size_t line;
    };
    std::vector<Open> open;
    std::size_t line = 0;
    auto word_at = [](std::string_view text, std::size_t& at) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '{' && text[at] != ';') ++at;
        return text.substr(start, at - start);
    };
    offset = std::min(offset, code.size());
    for (std::size_t at = std::min(written_from, code.size()); at <= offset;) {
        ++line;
        std::size_t end = code.find('\n', at);
        if (end == std::string_view::npos) end = code.size();
        const std::string_view text = code.substr(at, end - at);
        std::size_t k = 0;
        const std::string_view first = word_at(text, k);
        if (first == "feature" || first == "lookup") {
            std::string name(word_at(text, k));
            if (text.find('{', k) != std::string_view::npos && text.find('}', k) == std::string_view::npos)
                open.push_back({first == "feature" ? "feature" : "lookup", std::move(name), line});
        } else if (first.starts_with("}") && !open.empty() && end < offset) {
            open.pop_back();  // a block closed before the fault's line
        }
        if (end >= offset) break;
        at = end + 1;
    }
    if (open.empty()) return {"", "", line};
    return {open.back().kind, open.back().name, line - open.back().line + 1};
}

namespace {

// The font's own code as "features.fea", the files it includes read by `included` (a file it
// includes asks from the folder of the source, not from the code's own name).
fea::Resolver own_code_resolver(const std::shared_ptr<const std::string>& text, const fea::Resolver& included) {
    return [own = fea::memory_resolver("features.fea", text), &included](std::string_view path, std::string_view from) {
        if (path == "features.fea") return own(path, from);
        return included(path, from == "features.fea" ? std::string_view() : from);
    };
}

// The GSUB of the font's own code (its includes in place) compiled alone; none where the code
// does not compile, whose fault the build of the whole code reports, or makes no GSUB.
std::optional<Bytes> own_substitutions(const std::string& code, const fea::GlyphMap& map, const fea::Resolver& included,
                                       const std::vector<fea::Axis>& axes) {
    auto text = std::make_shared<const std::string>(code);
    const fea::Resolver resolver = own_code_resolver(text, included);
    auto parsed = fea::parse(text, "features.fea", map, resolver, 1);
    if (parsed.has_errors() || !parsed.tree) return std::nullopt;
    auto compiled = fea::compile(*parsed.tree, map, {}, axes);
    if (!compiled) return std::nullopt;
    auto gsub = compiled->tables.find("GSUB");
    if (gsub == compiled->tables.end()) return std::nullopt;
    return std::move(gsub->second);
}

}  // namespace

std::optional<Error> Build::compile_layout(const std::vector<TtGlyph>& named) {
    std::vector<std::string> names;
    names.reserve(named.size());
    for (auto& g : named) names.push_back(g.name);
    // The glyph map is made on a thread of its own while the code is written, when there are
    // processors for it.
    fea::GlyphMap map;
    std::exception_ptr map_fault;
    auto make_map = [&] {
        try {
            map = fea::GlyphMap::from_names(names);
        } catch (...) {
            map_fault = std::current_exception();
        }
    };
    // The font's code with its includes put in place, each read where the source's folder puts
    // it: the writers look at the whole of it (its language systems, its features), and the
    // compiler reads it.
    const fea::Resolver included = fea::include_resolver(ufo.include_folder);
    const fea::Expanded expanded = fea::expand_includes(ufo.features, {}, included);
    LayoutCode layout;
    // Where mark attachment reads the scripts of the glyphs from the substitutions of the
    // font's own code, that code is compiled alone, on the map, while the code is written.
    const bool own_first = marks_read_substitutions(ufo, named, expanded.text);
    std::optional<Bytes> own_gsub;
    const OwnSubstitutions compile_own = [&]() -> const Bytes* {
        own_gsub = own_substitutions(expanded.text, map, included, fea_axes);
        return own_gsub ? &*own_gsub : nullptr;
    };
    auto write_code = [&] {
        layout = layout_code(ufo, named, expanded.text, kern_masters, own_first ? compile_own : OwnSubstitutions{});
        if (variable_code)
            if (std::string more = variable_code(named); !more.empty()) {
                const std::size_t begin = layout.code.size();
                if (!layout.code.empty() && layout.code.back() != '\n') layout.code += '\n';
                layout.code += more;
                layout.written.emplace_back(begin, layout.code.size());
            }
    };
    if (own_first) {
        make_map();
        if (map_fault) std::rethrow_exception(map_fault);
        write_code();
    } else if (threads::worker_count(0) > 1) {
        threads::beside(make_map, write_code);
    } else {
        make_map();
        write_code();
    }
    if (map_fault) std::rethrow_exception(map_fault);
    const std::string& code = layout.code;
    // A fault in the code the build writes, which no source holds, is named by the block of
    // that code it falls in; one in the font's own code by its place there.
    // The compiler's words go in both languages, English first (`said`), and are chosen where
    // the error is shown.
    using Said = std::pair<std::string, std::string>;
    auto fault_at = [&](std::size_t offset, const Said& said) -> std::optional<Error> {
        for (const auto& [begin, end] : layout.written)
            if (offset >= begin && offset < end) {
                const WrittenPlace place = written_place(code, begin, offset);
                return Error{.kind = Error::Kind::source_feature_code, .line = place.line, .name = place.name,
                             .values = {std::string("written ") + place.kind, said.first, said.second}};
            }
        return std::nullopt;
    };
    // The offset in the font's code whole (`expanded.text`) of one in the code compiled.
    const auto whole_offset = [&](std::size_t offset) {
        std::size_t before = 0;
        for (const auto& [begin, end] : layout.written)
            if (end <= offset) before += end - begin;
        return std::min(offset - std::min(offset, before), expanded.text.size());
    };
    // The offset in the font's own code, or the fault named by the included file it is in
    // and the line there.
    const auto own_offset = [&](std::size_t offset, const Said& said) -> std::expected<std::size_t, Error> {
        const auto [file, at] = expanded.origin(whole_offset(offset));
        if (file == 0) return std::min(at, ufo.features.size());
        const std::string& text = *expanded.files[file].text;
        return std::unexpected(Error{.kind = Error::Kind::included_feature_code,
                                     .line = files::place_of(text, std::min(at, text.size())).line,
                                     .name = expanded.files[file].path, .values = {said.first, said.second}});
    };
    if (code.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    // The code is read on this thread alone: the outlines' loops keep the other processors
    // busy meanwhile, and parts read on more threads came out slower (and slower to free).
    // An include left as written (its file could not be read) is tried again, so that the
    // compiler says why where it stands.
    auto text = std::make_shared<const std::string>(code);
    const fea::Resolver resolver = own_code_resolver(text, included);
    auto parsed = fea::parse(text, "features.fea", map, resolver, 1);
    // The compiler words its diagnostics in both languages, and an error of the build holds
    // both: English in `values` and `detail`, French after it in `values` and in `detail_fr`.
    const auto said_of = [](const fea::Diagnostic& d) { return Said{d.message_in(true), d.message_in(false)}; };
    // A fault in a file the compiler read itself is named by that file and its own line.
    const auto in_included = [&](const fea::Diagnostic& d) -> std::optional<Error> {
        if (d.file == "features.fea" || !parsed.tree) return std::nullopt;
        for (const auto& source : parsed.tree->sources)
            if (source.name == d.file)
                return Error{.kind = Error::Kind::included_feature_code,
                             .line = files::place_of(source.text, std::min(d.begin, source.text.size())).line,
                             .name = d.file, .values = {d.message_in(true), d.message_in(false)}};
        return std::nullopt;
    };
    // A fault of the code, or a warning, placed where it is: in a file the code includes, in the
    // code the build writes, or at its line of the font's own code ("features.fea:12:5: …").
    const auto placed = [&](const fea::Diagnostic& d) -> Error {
        if (auto there = in_included(d)) return std::move(*there);
        const Said said = said_of(d);
        if (d.file == "features.fea")
            if (auto written = fault_at(d.begin, said)) return std::move(*written);
        const auto begin = own_offset(d.begin, said);
        if (!begin) return begin.error();
        fea::Diagnostic own = d;
        own.begin = *begin, own.end = std::max(own.begin, own_offset(d.end, said).value_or(own.begin));
        return Error{.kind = Error::Kind::feature_code, .line = files::place_of(ufo.features, own.begin).line,
                     .values = {said.first, said.second}, .detail = fea::describe(own, ufo.features, true),
                     .detail_fr = fea::describe(own, ufo.features, false)};
    };
    std::vector<std::uint16_t> existing;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}) existing.push_back(static_cast<std::uint16_t>(id));
    for (const auto& [id, text] : extra_names) existing.push_back(static_cast<std::uint16_t>(id));
    if (parsed.has_errors() || !parsed.tree) {
        if (parsed.diagnostics.empty()) return Error{.kind = Error::Kind::feature_code};
        return placed(parsed.diagnostics.front());
    }
    auto compiled = fea::compile(*parsed.tree, map, existing, fea_axes);
    if (!compiled) {
        Error e{.kind = compiled.error().kind == fea::ErrorKind::internal ? Error::Kind::internal_cause : Error::Kind::feature_code,
                .detail = compiled.error().text_in(true), .detail_fr = compiled.error().text_in(false)};
        if (const auto& said = compiled.error().diagnostics; !said.empty() && e.kind == Error::Kind::feature_code)
            if (auto there = in_included(said.front())) return there;
        if (const auto& said = compiled.error().diagnostics; !said.empty() && said.front().file == "features.fea") {
            const Said words = said_of(said.front());
            if (e.kind == Error::Kind::feature_code)
                if (auto written = fault_at(said.front().begin, words)) return written;
            fea::Diagnostic own = said.front();
            const auto begin = own_offset(own.begin, words);
            // A fault of the program keeps its own words.
            if (!begin) return e.kind == Error::Kind::feature_code ? begin.error() : e;
            own.begin = *begin, own.end = std::max(own.begin, own_offset(own.end, words).value_or(own.begin));
            e.detail = fea::describe(own, ufo.features, true);
            e.detail_fr = fea::describe(own, ufo.features, false);
            e.line = files::place_of(ufo.features, own.begin).line;
            e.values = {words.first, words.second};
        }
        return e;
    }
    features = std::move(*compiled);
    // What the compiler passed over and built on without, said once the binary is made.
    for (const fea::Diagnostic& d : features.warnings) feature_warnings.push_back(placed(d));
    return std::nullopt;
}

}  // namespace quillery::compile::detail
