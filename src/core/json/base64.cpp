// Strict Base64 decoding: the standard alphabet with canonical "=" padding and zero spare
// bits, so that every accepted text is exactly what the writer would produce.
#include "core/json/json.h"

namespace quillery::json {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

struct DecodeTable {
    std::uint8_t v[256];
    constexpr DecodeTable() : v{} {
        for (auto& x : v) x = kInvalid;
        constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(a[i])] = static_cast<std::uint8_t>(i);
    }
};
constexpr DecodeTable kTable;

files::ReadError failure(files::ReadError::Kind kind, std::uint64_t value, std::size_t offset = 0) {
    files::ReadError e;
    e.kind = kind;
    e.value = value;
    e.offset = offset;
    return e;
}

files::ReadError invalid_symbol(std::size_t offset, unsigned char byte) {
    return failure(files::ReadError::Kind::base64_symbol, byte, offset);
}

}  // namespace

std::expected<std::string, files::ReadError> base64_decode(std::string_view text) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t len = text.size();
    const std::size_t rem = len % 4;
    // A stray last byte (a line break, say) is named before anything else.
    if (rem == 1) {
        unsigned char last = in[len - 1];
        if (last != kPad && kTable.v[last] == kInvalid) return std::unexpected(invalid_symbol(len - 1, last));
    }
    // Whole quads except the last one, which may hold padding.
    std::size_t body = len - rem;
    if (rem == 0) body = body >= 4 ? body - 4 : 0;

    std::string out;
    out.reserve(len / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t m = kTable.v[in[i + k]];
            if (m == kInvalid) return std::unexpected(invalid_symbol(i + k, in[i + k]));
            v = (v << 6) | m;
        }
        out.push_back(static_cast<char>(v >> 16));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        out.push_back(static_cast<char>(v & 0xFF));
    }

    // The last, possibly partial, quad.
    std::size_t morsels = 0, padding = 0, first_pad = 0;
    unsigned char last_symbol = 0;
    std::uint8_t m[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; body + k < len; ++k) {
        unsigned char b = in[body + k];
        if (b == kPad) {
            if (k < 2) return std::unexpected(invalid_symbol(body + k, b));
            if (padding == 0) first_pad = k;
            ++padding;
            continue;
        }
        if (padding > 0) return std::unexpected(invalid_symbol(body + first_pad, kPad));
        last_symbol = b;
        std::uint8_t v = kTable.v[b];
        if (v == kInvalid) return std::unexpected(invalid_symbol(body + k, b));
        m[morsels++] = v;
    }
    if (len != 0 && morsels < 2) return std::unexpected(failure(files::ReadError::Kind::base64_length, body + morsels));
    if ((padding + morsels) % 4 != 0) return std::unexpected(failure(files::ReadError::Kind::base64_padding, 0));
    std::size_t bytes = morsels * 6 / 8;
    std::uint32_t v = (std::uint32_t{m[0]} << 26) | (std::uint32_t{m[1]} << 20) | (std::uint32_t{m[2]} << 14) |
                      (std::uint32_t{m[3]} << 8);
    std::uint32_t mask = bytes == 0 ? ~0u : (~0u >> (bytes * 8));
    if (morsels > 0 && (v & mask) != 0)
        return std::unexpected(failure(files::ReadError::Kind::base64_last_symbol, last_symbol, body + morsels - 1));
    for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>((v >> (24 - 8 * k)) & 0xFF));
    return out;
}

}  // namespace quillery::json
