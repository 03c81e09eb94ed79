// Hand-off links written and read back, source documents, and the texts of the request
// handling. Uses nothing but the core and ICU, so the fuzz target builds it alone.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "core/passerelle/passerelle.h"
#include "core/files/files.h"

namespace quillery::passerelle {

#ifndef QUILLERY_DESKTOP_ID
#define QUILLERY_DESKTOP_ID "app.marblecove.Quillery"
#endif
#ifndef QUILLERY_CONTROL_DESKTOP_ID
#define QUILLERY_CONTROL_DESKTOP_ID "app.marblecove.QuilleryControl"
#endif

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every maximal invalid sequence becomes U+FFFD.
std::string lossy(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    bool in_bad = false;
    while (i < bytes.size()) {
        std::int32_t next = static_cast<std::int32_t>(i);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(bytes.data()), next, static_cast<std::int32_t>(bytes.size()), c);
        if (c >= 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(next) - i));
            in_bad = false;
        } else if (!in_bad) {
            out += "\xEF\xBF\xBD";
            in_bad = true;
        }
        i = static_cast<std::size_t>(next);
    }
    return out;
}

std::string decode_value(std::string_view value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 && hex_value(value[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return lossy(bytes);
}

// Splits at runs of Unicode white space, empty pieces dropped.
std::vector<std::string> split_white(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    std::int32_t i = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!piece.empty()) out.push_back(std::exchange(piece, {}));
        } else {
            piece.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::uint32_t read_code(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 16);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return 0;
    return value;
}

std::string joined_names(const Request& request) {
    std::string out;
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        if (i > 0) out += ' ';
        out += request.names[i];
    }
    return out;
}

std::string quoted_item(std::string_view item, bool english) {
    return english ? fmt::format("\u201c{}\u201d", item) : fmt::format("\u00ab\u00a0{}\u00a0\u00bb", item);
}

}  // namespace

std::string_view scheme(Side side) { return side == Side::Application ? "quillery" : "quillery-control"; }

std::string identifier(Side side) {
    const char* variable = side == Side::Application ? "QUILLERY_PASSERELLE_QUILLERY" : "QUILLERY_PASSERELLE_CONTROL";
    if (const char* value = std::getenv(variable); value != nullptr && files::is_valid_utf8(value)) return value;
    return side == Side::Application ? QUILLERY_DESKTOP_ID : QUILLERY_CONTROL_DESKTOP_ID;
}

std::string encode(std::string_view value) {
    std::string out;
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~' || c == '/') {
            out.push_back(ch);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::optional<std::string> request_url(Side side, const Request& request) {
    if (request.names.empty()) return std::nullopt;
    std::vector<std::string> parts;
    if (request.file) parts.push_back("fichier=" + encode(*request.file));
    if (!request.family.empty()) parts.push_back("famille=" + encode(request.family));
    parts.push_back("noms=" + encode(joined_names(request)));
    if (std::any_of(request.codes.begin(), request.codes.end(), [](std::uint32_t c) { return c != 0; })) {
        std::string codes;
        for (std::size_t i = 0; i < request.codes.size(); ++i) codes += fmt::format("{}{:X}", i ? " " : "", request.codes[i]);
        parts.push_back("codes=" + encode(codes));
    }
    std::string url = fmt::format("{}://glyphes?", scheme(side));
    for (std::size_t i = 0; i < parts.size(); ++i) url += (i ? "&" : "") + parts[i];
    return url;
}

std::optional<Request> parse_request(Side side, std::string_view url) {
    const std::string prefix = fmt::format("{}://", scheme(side));
    if (!url.starts_with(prefix)) return std::nullopt;
    const auto question = url.find('?');
    std::string_view query = question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
    Request request;
    while (true) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const auto eq = piece.find('=');
        const std::string_view key = piece.substr(0, eq);
        const std::string value = eq == std::string_view::npos ? std::string() : decode_value(piece.substr(eq + 1));
        if (key == "fichier") {
            if (!value.empty()) request.file = value;
        } else if (key == "famille") {
            request.family = value;
        } else if (key == "noms") {
            request.names = split_white(value);
        } else if (key == "codes") {
            request.codes.clear();
            for (const std::string& p : split_white(value)) request.codes.push_back(read_code(p));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    if (!request.file && request.names.empty()) return std::nullopt;
    return request;
}

bool is_source_document(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::string_view kinds[] = {"ufo", "glyphs", "quillery", "sorrelwyn", "designspace", "glyphspackage"};
    return std::find(std::begin(kinds), std::end(kinds), ext) != std::end(kinds);
}

std::string found_text(const Request& request, bool english) {
    return fmt::format("{} {}", english ? "From Quillery Control:" : "Depuis Quillery Control\u00a0:", joined_names(request));
}

std::string missing_text(const Request& request, std::string_view family, bool english) {
    return fmt::format("{} {} {}.", quoted_item(joined_names(request), english), english ? "is not in" : "est introuvable dans",
                       family);
}

std::string timeout_text(const Request& request, bool english) {
    std::string font = request.family;
    if (font.empty() && request.file) font = std::filesystem::path(*request.file).stem().string();
    return english ? fmt::format("Open the source of {} in Quillery to edit {}.", quoted_item(font, true),
                                 quoted_item(joined_names(request), true))
                   : fmt::format("Ouvrez la source de {} dans Quillery pour modifier {}.", quoted_item(font, false),
                                 quoted_item(joined_names(request), false));
}

std::string family_key(std::string_view family) {
    std::string out;
    std::int32_t i = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(family.data());
    const auto n = static_cast<std::int32_t>(family.size());
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c < 0 || !u_isalnum(c)) continue;
        const UChar32 lower = u_tolower(c);
        char buffer[4];
        std::int32_t len = 0;
        UBool error = false;
        U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), len, 4, lower, error);
        if (!error) out.append(buffer, static_cast<std::size_t>(len));
    }
    return out;
}

}  // namespace quillery::passerelle
