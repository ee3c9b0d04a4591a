#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gl/GL.h"

namespace engine {

// Reads a w x h RGBA block of `framebuffer` (PACK_ALIGNMENT 1). GL gives the bottom row
// first; `topFirst` flips it into image order. The previous binding is restored.
std::vector<uint8_t> readFramebufferRGBA(GLuint framebuffer, int w, int h, bool topFirst);

// Writes top-row-first RGBA pixels as an 8-bit RGBA PNG. False (with a message on stderr)
// when the file cannot be written or the size does not match.
bool writePNG(const std::string& path, int w, int h, const std::vector<uint8_t>& rgbaTopFirst);

}  // namespace engine
