#pragma once
// Vertex layouts shared by the renderer, sprites and atlases. Tightly packed: the renderer
// uploads arrays of these as they are.

#include "engine/base/Geometry.h"

namespace engine {

struct Vertex3F {
    float x = 0, y = 0, z = 0;
};

struct Tex2F {
    float u = 0, v = 0;
};

struct V3F_C4B_T2F {
    Vertex3F vertices;
    Color4B colors;
    Tex2F texCoords;
};

// A plain vertex as the renderer writes it: opaque white and at depth 0, so neither is stored.
struct V2F_T2F {
    float x = 0, y = 0;
    Tex2F texCoords;
};

// The four corners of a sprite; drawn as a strip tl, bl, tr, br.
struct QuadV3F_C4B_T2F {
    V3F_C4B_T2F tl, bl, tr, br;
};

static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex must stay tightly packed");
static_assert(sizeof(V2F_T2F) == 16, "plain vertex must stay tightly packed");
static_assert(sizeof(QuadV3F_C4B_T2F) == 96, "quad must stay tightly packed");

}  // namespace engine
