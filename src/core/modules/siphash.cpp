// SipHash-1-3 (one compression round, three finalisation rounds).
#include <bit>

#include "core/modules/modules.h"

namespace quillery::modules {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t m = 0;
        for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(bytes[i + static_cast<std::size_t>(b)]) << (8 * b);
        s.absorb(m);
    }
    std::uint64_t last = static_cast<std::uint64_t>(n & 0xFF) << 56;
    for (int b = 0; i + static_cast<std::size_t>(b) < n; ++b)
        last |= static_cast<std::uint64_t>(bytes[i + static_cast<std::size_t>(b)]) << (8 * b);
    s.absorb(last);
    s.v2 ^= 0xFF;
    for (int r = 0; r < 3; ++r) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace quillery::modules
