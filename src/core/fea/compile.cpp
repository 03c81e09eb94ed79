// The entry points: validation and compilation of a parsed tree.
#include <fmt/format.h>

#include "core/fea/tree.h"
#include "core/lang/lang.h"

namespace quillery::fea {

std::vector<Diagnostic> validate(const Document& tree, const GlyphMap& glyphs, const std::vector<Axis>& axes) {
    return build(tree, glyphs, true, {}, axes).errors;
}

std::expected<Compiled, Error> compile(const Document& tree, const GlyphMap& glyphs,
                                       const std::vector<uint16_t>& existing_names, const std::vector<Axis>& axes) {
    BuildOutput out = build(tree, glyphs, false, existing_names, axes);
    if (!out.errors.empty()) {
        Error e;
        e.kind = out.internal_failure ? ErrorKind::internal : ErrorKind::feature_code;
        const Diagnostic& d = out.errors.front();
        const std::string* text = nullptr;
        for (auto& s : tree.sources)
            if (s.name == d.file) text = s.text.get();
        e.text = text ? describe(d, *text) : d.message;
        e.diagnostics = std::move(out.errors);
        return std::unexpected(std::move(e));
    }
    out.compiled.warnings = std::move(out.warnings);
    return std::move(out.compiled);
}

std::expected<Compiled, Error> compile_text(std::string_view text, std::string_view file_name, const GlyphMap& glyphs,
                                            const Resolver& resolver, const std::vector<Axis>& axes) {
    auto shared = std::make_shared<const std::string>(text);
    ParseResult parsed = parse(shared, file_name, glyphs, resolver);
    if (parsed.has_errors() || !parsed.tree) {
        Error e;
        e.kind = ErrorKind::feature_code;
        if (!parsed.diagnostics.empty()) {
            const Diagnostic& d = parsed.diagnostics.front();
            const std::string* src = nullptr;
            if (parsed.tree)
                for (auto& s : parsed.tree->sources)
                    if (s.name == d.file) src = s.text.get();
            e.text = src ? describe(d, *src) : d.message;
        }
        e.diagnostics = std::move(parsed.diagnostics);
        return std::unexpected(std::move(e));
    }
    return compile(*parsed.tree, glyphs, {}, axes);
}

}  // namespace quillery::fea
