// Textures of the OpenGL renderer, made and freed in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace quillery::platform {

// `rgba` holds w × h pixels, 4 bytes each, rows from the top. Returns the texture's name, 0
// when there is nothing to upload or no texture was made.
enum class Sampling { linear, nearest };
std::uint32_t upload_rgba_texture(std::span<const std::uint8_t> rgba, unsigned w, unsigned h, Sampling sampling);
// Frees a texture made above; does nothing once the window and its context are gone.
void free_texture(std::uint32_t name);
// The texture's name held by whoever draws it, freed with its last holder.
std::shared_ptr<const std::uint64_t> shared_texture(std::uint32_t name);

}  // namespace quillery::platform
