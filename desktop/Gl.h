#pragma once
// Small owners of OpenGL objects and the shader compiler the renderers share. Every function
// here needs a current context.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace desktop {

// Compiles and links a program; throws std::runtime_error with the driver's log on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource);

// An RGBA8 colour buffer with a 24-bit depth buffer that a frame is drawn into, then shown in the
// window (scaled to it) or read back for a screenshot.
class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffers `size` pixels large (nothing when they are already).
    void Resize(glm::ivec2 size);
    glm::ivec2 size() const { return size_; }
    void Bind() const;
    // Copies the frame into the window's own framebuffer of `windowPixels`.
    void Present(glm::ivec2 windowPixels) const;
    // The frame's pixels, RGBA, top row first (as image files store them).
    void ReadPixels(std::vector<std::uint8_t>& rgba) const;

private:
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    glm::ivec2 size_{0};
};

// Writes RGBA pixels (top row first) as a PNG; false with `error` set when the file cannot be
// written.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, glm::ivec2 size, std::string* error);

}  // namespace desktop
