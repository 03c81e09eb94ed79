// Feature code that includes other files, made whole: each `include(file)` statement is
// replaced by the file's text, read beside the source, so that the code keeps working once it
// lives in a project with no folder of its own.
#include <system_error>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

namespace quillery::fea {

namespace fs = std::filesystem;

namespace {

// Nested deeper than this, a file almost certainly includes itself.
constexpr int max_depth = 50;

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool delimiter(char c) {
    return space(c) || c == '#' || c == '"' || c == '(' || c == ')' || c == '{' || c == '}' || c == '[' ||
           c == ']' || c == ';' || c == ',' || c == '<' || c == '>' || c == '\'' || c == '=';
}

// Whether `inner` (lexically normal, absolute) lies inside `folder`.
bool inside(const fs::path& inner, const fs::path& folder) {
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        if (f->empty()) continue;  // the empty element of a trailing separator
        if (i == inner.end() || *i != *f) return false;
    }
    return true;
}

struct Include {
    std::size_t begin = 0, end = 0;  // the statement's bytes, `include` to `)`
    std::string path;
};

// The next `include(...)` statement at or after `at`, comments and strings skipped.
std::optional<Include> next_include(std::string_view s, std::size_t at) {
    const std::size_t n = s.size();
    std::size_t p = at;
    while (p < n) {
        const char c = s[p];
        if (space(c)) {
            ++p;
        } else if (c == '#') {
            while (p < n && s[p] != '\n' && s[p] != '\r') ++p;
        } else if (c == '"') {
            const std::size_t close = s.find('"', p + 1);
            p = close == std::string_view::npos ? n : close + 1;
        } else if (delimiter(c)) {
            ++p;
        } else {
            const std::size_t start = p;
            while (p < n && !delimiter(s[p])) ++p;
            if (s.substr(start, p - start) != "include") continue;
            std::size_t q = p;
            while (q < n && space(s[q])) ++q;
            if (q >= n || s[q] != '(') continue;
            const std::size_t close = s.find(')', q + 1);
            if (close == std::string_view::npos) return std::nullopt;
            std::string_view path = s.substr(q + 1, close - q - 1);
            while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
            while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
            return Include{start, close + 1, std::string(path)};
        }
    }
    return std::nullopt;
}

void inline_into(std::string& out, std::string_view text, std::string_view from, const Resolver& resolver,
                 int depth) {
    std::size_t at = 0;
    while (auto inc = next_include(text, at)) {
        out.append(text.substr(at, inc->begin - at));
        at = inc->end;
        std::expected<std::shared_ptr<const std::string>, LoadError> loaded =
            std::unexpected(LoadError{inc->path, "too deep"});
        if (depth < max_depth) loaded = resolver(inc->path, from);
        if (!loaded) {
            // Kept as written: the compiler reports it where it stands.
            out.append(text.substr(inc->begin, inc->end - inc->begin));
            continue;
        }
        // The included text may end in a comment: the rest of the line must not join it.
        out.push_back('\n');
        std::string name = inc->path;
        if (!from.empty() && fs::path(name).is_relative()) name = (fs::path(from).parent_path() / name).string();
        inline_into(out, **loaded, name, resolver, depth + 1);
        out.push_back('\n');
    }
    out.append(text.substr(at));
}

}  // namespace

namespace {

// What stands at a path that is there but is no file to read, said for the designer.
std::string not_a_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    switch (status.type()) {
    case fs::file_type::directory: return lang::tr("c’est un dossier, pas un fichier", "it is a folder, not a file");
    case fs::file_type::character:
    case fs::file_type::block: return lang::tr("c’est un périphérique, pas un fichier", "it is a device, not a file");
    case fs::file_type::fifo: return lang::tr("c’est un tube nommé, pas un fichier", "it is a named pipe, not a file");
    case fs::file_type::socket: return lang::tr("c’est une prise réseau, pas un fichier", "it is a socket, not a file");
    default: return lang::tr("ce n’est pas un fichier ordinaire", "not a regular file");
    }
}

}  // namespace

Resolver folder_resolver(std::vector<fs::path> folders) {
    std::vector<fs::path> bases;
    for (const auto& f : folders) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(fs::absolute(f, ec), ec);
        if (!ec) bases.push_back(real.lexically_normal());
    }
    return [bases](std::string_view path, std::string_view from) -> std::expected<std::shared_ptr<const std::string>, LoadError> {
        const fs::path asked(path);
        const LoadError outside{std::string(path), lang::tr("hors du dossier de la source", "outside the source folder")};
        if (path.empty() || asked.is_absolute() || asked.has_root_name()) return std::unexpected(outside);
        // Relative to the including file first, then to each folder in turn.
        std::vector<fs::path> tries;
        if (!from.empty() && fs::path(from).has_parent_path()) tries.push_back(fs::path(from).parent_path() / asked);
        for (const auto& b : bases) tries.push_back(b / asked);
        bool refused = false;
        for (const auto& t : tries) {
            std::error_code ec;
            const fs::path plain = fs::absolute(t, ec).lexically_normal();
            if (ec) continue;
            // Both the path as written and where its links lead must stay inside a folder.
            const fs::path real = fs::weakly_canonical(plain, ec);
            auto within = [&](const fs::path& p) {
                for (const auto& b : bases)
                    if (inside(p, b)) return true;
                return false;
            };
            if (ec || !within(plain) || !within(real)) {
                refused = true;
                continue;
            }
            if (!fs::is_regular_file(real, ec)) {
                if (fs::exists(real, ec)) return std::unexpected(LoadError{std::string(path), not_a_file(real)});
                continue;
            }
            auto text = files::read_text(real);
            if (!text) return std::unexpected(LoadError{std::string(path), lang::io_reason(text.error())});
            return std::make_shared<const std::string>(std::move(*text));
        }
        if (refused) return std::unexpected(outside);
        return std::unexpected(LoadError{std::string(path), "absent"});
    };
}

std::string inline_includes(std::string_view text, std::string_view from, const Resolver& resolver) {
    std::string out;
    out.reserve(text.size());
    inline_into(out, text, from, resolver, 0);
    return out;
}

}  // namespace quillery::fea
