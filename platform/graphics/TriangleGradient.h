#pragma once
// Gouraud-shaded triangles drawn into a DIB by the system's triangle gradient fill (msimg32's
// GradientFill, looked up by name on first use and kept until the program ends). Other systems
// have none: there the call draws nothing and answers false.

#include <cstddef>

#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// A corner: its position and 16-bit colour channels (the 8-bit value shifted left by 8).
struct TGradientVertex {
  Integer X = 0;
  Integer Y = 0;
  Word Red = 0;
  Word Green = 0;
  Word Blue = 0;
  Word Alpha = 0;
};

// Three indexes into the vertex list.
struct TGradientTriangle {
  LongWord Vertex1 = 0;
  LongWord Vertex2 = 0;
  LongWord Vertex3 = 0;
};

// True when the system has a triangle gradient fill.
bool TriangleGradientAvailable();

// Fills the triangles on the bitmap; false (nothing drawn) without the system function, for an
// empty bitmap, or when the function fails. Indexes must lie inside the vertex list.
bool FillTriangleGradient(TDib& bitmap, const TGradientVertex* vertices, std::size_t vertexCount,
                          const TGradientTriangle* triangles, std::size_t triangleCount);

}  // namespace tervane
