// The entry points: validation and compilation of a parsed tree.
#include <fmt/format.h>

#include "core/fea/tree.h"
#include "core/lang/lang.h"

namespace quillery::fea {

// Runs the same build as compile, with the third argument true, and hands back the errors alone;
// the warnings and the compiled part of the output are dropped.
std::vector<Diagnostic> validate(const Document& tree, const GlyphMap& glyphs, const std::vector<Axis>& axes) {
    return build(tree, glyphs, true, {}, axes).errors;
}

// A single error fails the whole call: the compiled part and the warnings are then dropped, and
// the first error gives the summary text.
std::expected<Compiled, Error> compile(const Document& tree, const GlyphMap& glyphs,
                                       const std::vector<uint16_t>& existing_names, const std::vector<Axis>& axes) {
    BuildOutput out = build(tree, glyphs, false, existing_names, axes);
    if (!out.errors.empty()) {
        Error e;
        e.kind = out.internal_failure ? ErrorKind::internal : ErrorKind::feature_code;
        const Diagnostic& d = out.errors.front();
        const Source* source = nullptr;
        for (auto& s : tree.sources)
            if (s.name == d.file) source = &s;
        // Line and column are counted in the source's text, so a diagnostic whose file matches no
        // source gives its bare message.
        e.text = source ? describe(d, source->text, true) : d.message;
        e.text_fr = source ? describe(d, source->text, false) : d.message_fr;
        e.diagnostics = std::move(out.errors);
        return std::unexpected(std::move(e));
    }
    out.compiled.warnings = std::move(out.warnings);
    // A member of a local is not moved implicitly: without std::move the tables would be copied.
    return std::move(out.compiled);
}

std::expected<Compiled, Error> compile_text(std::string_view text, std::string_view file_name, const GlyphMap& glyphs,
                                            const Resolver& resolver, const std::vector<Axis>& axes) {
    // The tree lives only for this call: it reads the text in place.
    ParseResult parsed = parse_in_place(text, file_name, glyphs, resolver);
    if (parsed.has_errors() || !parsed.tree) {
        Error e;
        e.kind = ErrorKind::feature_code;
        // A null tree alone also leads here, and front() on an empty list is undefined; the texts
        // then stay empty.
        if (!parsed.diagnostics.empty()) {
            const Diagnostic& d = parsed.diagnostics.front();
            const Source* source = nullptr;
            if (parsed.tree)
                for (auto& s : parsed.tree->sources)
                    if (s.name == d.file) source = &s;
            e.text = source ? describe(d, source->text, true) : d.message;
            e.text_fr = source ? describe(d, source->text, false) : d.message_fr;
        }
        e.diagnostics = std::move(parsed.diagnostics);
        return std::unexpected(std::move(e));
    }
    // No name IDs are passed as taken, so numbering of new names starts at 256.
    return compile(*parsed.tree, glyphs, {}, axes);
}

}  // namespace quillery::fea
