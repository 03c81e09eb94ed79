// The texture cache of placed images, keyed by a hash of the PNG bytes.
#include "app/ui/draw/draw.h"

namespace quillery::ui::draw {

std::uint64_t bytes_hash(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    h ^= bytes.size();
    h *= 1099511628211ull;
    return h;
}

ImageCache::~ImageCache() {
    for (auto& [key, entry] : entries_) {
        if (entry.texture && free_) free_(*entry.texture);
    }
}

std::optional<ImTextureID> ImageCache::texture(const std::string& key, std::span<const std::uint8_t> png,
                                               std::uint32_t w, std::uint32_t h, std::uint64_t revision,
                                               const std::string& name, const Decoder& decode) {
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.revision == revision) return it->second.texture;
    const std::uint64_t hash = bytes_hash(png);
    if (it != entries_.end() && it->second.hash == hash) {
        it->second.revision = revision;
        return it->second.texture;
    }
    ++decodes_;
    Entry entry{hash, revision, std::nullopt};
    if (std::optional<Grey> grey = decode(png); grey && grey->w == w && grey->h == h) entry.texture = make_(*grey, name);
    if (it != entries_.end()) {
        if (it->second.texture && free_) free_(*it->second.texture);
        it->second = entry;
    } else {
        entries_.emplace(key, entry);
    }
    return entry.texture;
}

}  // namespace quillery::ui::draw
