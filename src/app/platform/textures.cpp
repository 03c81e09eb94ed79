// RGBA textures for the OpenGL renderer.
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "app/platform/textures.h"

namespace quillery::platform {

// Uploads pixels as OpenGL textures and ties their lifetime to shared handles. A name from
// upload_rgba_texture can go to shared_texture, whose last holder calls free_texture. Uploading
// needs a current context and leaves the new texture bound.
std::uint32_t upload_rgba_texture(std::span<const std::uint8_t> rgba, unsigned w, unsigned h, Sampling sampling) {
    if (w == 0 || h == 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    const GLint filter = sampling == Sampling::nearest ? GL_NEAREST : GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps; only level 0 is uploaded, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

void free_texture(std::uint32_t name) {
    // A handle may outlive the window, when no context is left to delete in.
    if (name == 0 || glfwGetCurrentContext() == nullptr) return;
    const GLuint texture = name;
    glDeleteTextures(1, &texture);
}

std::shared_ptr<const std::uint64_t> shared_texture(std::uint32_t name) {
    // The deleter frees the texture before the number that names it.
    return std::shared_ptr<const std::uint64_t>(new std::uint64_t(name), [](const std::uint64_t* handle) {
        free_texture(static_cast<std::uint32_t>(*handle));
        delete handle;
    });
}

}  // namespace quillery::platform
