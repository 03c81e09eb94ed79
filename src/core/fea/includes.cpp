// Feature code that includes other files: the statements found, the files read where the
// font's source folder puts them, and the files copied beside an export.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

namespace quillery::fea {

namespace fs = std::filesystem;

namespace {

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

// The next `include(...)` statement at or after `at`, comments and strings skipped.
std::optional<IncludeStatement> next_include(std::string_view s, std::size_t at) {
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
            return IncludeStatement{start, close + 1, std::string(path)};
        }
    }
    return std::nullopt;
}

// Nested deeper than this, a file almost certainly includes itself.
constexpr int max_depth = 50;

void inline_into(Expanded& out, std::size_t file, std::string_view text, std::string_view from, const Resolver& resolver,
                 int depth) {
    std::size_t at = 0;
    const auto copy = [&](std::size_t begin, std::size_t end) {
        if (end <= begin) return;
        if (!out.stretches.empty() && out.stretches.back().file == file && out.stretches.back().end == out.text.size() &&
            out.stretches.back().from + (out.stretches.back().end - out.stretches.back().begin) == begin) {
            out.stretches.back().end += end - begin;
        } else {
            out.stretches.push_back({out.text.size(), out.text.size() + (end - begin), file, begin});
        }
        out.text.append(text.substr(begin, end - begin));
    };
    while (auto inc = next_include(text, at)) {
        copy(at, inc->begin);
        at = inc->end;
        std::expected<std::shared_ptr<const std::string>, LoadError> loaded =
            std::unexpected(LoadError{inc->path, "too many nested includes (does a file include itself?)",
                                      "trop d’inclusions imbriquées (un fichier s’inclut-il lui-même ?)"});
        if (depth < max_depth) loaded = resolver(inc->path, from);
        if (!loaded) {
            // Kept as written: the compiler reports it where it stands.
            if (!out.unread) out.unread = loaded.error();
            copy(inc->begin, inc->end);
            continue;
        }
        // The included text may end in a comment: the rest of the line must not join it.
        out.text.push_back('\n');
        std::string name = inc->path;
        if (!from.empty() && fs::path(name).is_relative()) name = (fs::path(from).parent_path() / name).string();
        out.files.push_back({inc->path, *loaded});
        inline_into(out, out.files.size() - 1, **loaded, name, resolver, depth + 1);
        out.text.push_back('\n');
    }
    copy(at, text.size());
}

// A file of `path` not read, for the cause given in both languages.
LoadError not_read(std::string_view path, const char* fr, const char* en) { return LoadError{std::string(path), en, fr}; }

// What stands at a path that is there but is no file to read, said for the designer.
LoadError not_a_file(std::string_view asked, const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    switch (status.type()) {
    case fs::file_type::directory: return not_read(asked, "c’est un dossier, pas un fichier", "it is a folder, not a file");
    case fs::file_type::character:
    case fs::file_type::block: return not_read(asked, "c’est un périphérique, pas un fichier", "it is a device, not a file");
    case fs::file_type::fifo: return not_read(asked, "c’est un tube nommé, pas un fichier", "it is a named pipe, not a file");
    case fs::file_type::socket: return not_read(asked, "c’est une prise réseau, pas un fichier", "it is a socket, not a file");
    default: return not_read(asked, "ce n’est pas un fichier ordinaire", "not a regular file");
    }
}

}  // namespace

std::pair<std::size_t, std::size_t> Expanded::origin(std::size_t offset) const {
    auto after = std::upper_bound(stretches.begin(), stretches.end(), offset,
                                  [](std::size_t o, const Stretch& s) { return o < s.begin; });
    if (after == stretches.begin()) return {0, 0};
    const Stretch& s = *std::prev(after);
    return {s.file, s.from + std::min(offset, s.end) - s.begin};
}

Expanded expand_includes(std::string_view text, std::string_view from, const Resolver& resolver) {
    Expanded out;
    out.text.reserve(text.size());
    out.files.push_back({"", std::make_shared<const std::string>(text)});
    inline_into(out, 0, *out.files.front().text, from, resolver, 0);
    return out;
}

std::vector<IncludeStatement> include_statements(std::string_view text) {
    std::vector<IncludeStatement> out;
    std::size_t at = 0;
    while (auto inc = next_include(text, at)) {
        at = inc->end;
        out.push_back(std::move(*inc));
    }
    return out;
}

namespace {

// The folder as the resolvers compare it: absolute, lexically normal, without a trailing
// separator; links resolved as far as the path exists.
fs::path real_folder(const fs::path& folder) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec).lexically_normal();
    if (ec) return {};
    if (!real.has_filename()) real = real.parent_path();
    return real;
}

}  // namespace

Resolver include_resolver(const fs::path& folder) {
    const fs::path base = folder.empty() ? fs::path() : real_folder(folder);
    return [base](std::string_view path, std::string_view from) -> std::expected<std::shared_ptr<const std::string>, LoadError> {
        const fs::path asked(path);
        auto read = [&](const fs::path& file) -> std::expected<std::shared_ptr<const std::string>, LoadError> {
            auto text = files::read_text(file);
            if (!text)
                return std::unexpected(LoadError{std::string(path), lang::io_reason(text.error(), true), lang::io_reason(text.error(), false)});
            return std::make_shared<const std::string>(std::move(*text));
        };
        const auto absent = [&](const fs::path& looked) {
            return LoadError{std::string(path), fmt::format("not found at {}", looked.string()),
                             fmt::format("introuvable à {}", looked.string())};
        };
        std::error_code ec;
        if (path.empty()) return std::unexpected(absent(base));
        if (asked.is_absolute()) {
            if (!fs::exists(asked, ec)) return std::unexpected(absent(asked));
            if (!fs::is_regular_file(asked, ec)) return std::unexpected(not_a_file(path, asked));
            return read(asked);
        }
        if (base.empty())
            return std::unexpected(not_read(path, "la fonte n’a pas de dossier où le lire", "the font has no folder to read it from"));
        // The source's folder first, as the compilers of our field read it; then the including
        // file's own folder.
        std::vector<fs::path> tries{base / asked};
        if (!from.empty() && fs::path(from).has_parent_path() && fs::path(from).is_absolute() &&
            fs::path(from).parent_path().lexically_normal() != base)
            tries.push_back(fs::path(from).parent_path() / asked);
        bool refused = false;
        for (std::size_t k = 0; k < tries.size(); ++k) {
            const fs::path plain = tries[k].lexically_normal();
            const fs::path real = fs::weakly_canonical(plain, ec);
            if (ec || !inside(plain, base) || !inside(real, base)) {
                refused = refused || k == 0;
                continue;
            }
            if (!fs::exists(real, ec)) continue;
            if (!fs::is_regular_file(real, ec)) return std::unexpected(not_a_file(path, real));
            return read(real);
        }
        if (refused)
            return std::unexpected(not_read(path, "hors du dossier de la source", "outside the source folder"));
        return std::unexpected(absent((base / asked).lexically_normal()));
    };
}

namespace {

// Each file the code includes, nested ones too, each path as written looked at once (at most
// 10,000 files): `read` is told of a file the resolver reads, `unread` of one it cannot.
void each_include(std::string_view code, const Resolver& resolve,
                  const std::function<void(const IncludeStatement&, const std::shared_ptr<const std::string>&)>& read,
                  const std::function<void(LoadError)>& unread) {
    std::set<std::string> seen;
    std::vector<std::shared_ptr<const std::string>> pending{std::make_shared<const std::string>(code)};
    for (std::size_t k = 0; k < pending.size() && k < 10'000; ++k) {
        const auto text = pending[k];
        for (const IncludeStatement& st : include_statements(*text)) {
            if (!seen.insert(st.path).second) continue;
            auto loaded = resolve(st.path, {});
            if (!loaded) {
                unread(std::move(loaded.error()));
                continue;
            }
            pending.push_back(*loaded);
            read(st, *loaded);
        }
    }
}

}  // namespace

std::expected<CopiedIncludes, lang::Text> copy_includes(std::string_view code, const fs::path& from, const fs::path& to) {
    CopiedIncludes out;
    const Resolver resolve = include_resolver(from);
    const fs::path source_folder = from.empty() ? fs::path() : real_folder(from);
    const fs::path target = real_folder(to);
    // Files in place already (the two folders are one) are left as they are.
    const bool same_folder = !source_folder.empty() && source_folder == target;
    std::vector<std::pair<fs::path, std::shared_ptr<const std::string>>> copies;  // relative target, text
    each_include(
        code, resolve,
        [&](const IncludeStatement& st, const std::shared_ptr<const std::string>& text) {
            // An absolute path is read where it names, from the export as from the source.
            if (!fs::path(st.path).is_absolute() && !same_folder) copies.emplace_back(fs::path(st.path).lexically_normal(), text);
        },
        [&](LoadError e) { out.unread.push_back(std::move(e)); });
    for (const auto& [place, text] : copies) {
        const fs::path file = target / place;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) return std::unexpected(lang::io_text(ec, file.parent_path().string()));
        if (auto done = files::write_atomic(file, *text); !done) return std::unexpected(lang::io_text(done.error(), file.string()));
        out.written.push_back(file);
    }
    return out;
}

std::vector<model::ImportNotes::UnreadInclude> unread_includes(std::string_view code, const fs::path& folder) {
    std::vector<model::ImportNotes::UnreadInclude> out;
    if (code.find("include") == std::string_view::npos) return out;
    each_include(
        code, include_resolver(folder), [](const IncludeStatement&, const std::shared_ptr<const std::string>&) {},
        [&](LoadError e) { out.push_back({std::move(e.path), std::move(e.cause), std::move(e.cause_fr)}); });
    return out;
}

}  // namespace quillery::fea
