/*
 * Copies the caller's vertices and triangle indexes into GDI's own structures and has the system
 * fill them through a memory DC that holds the bitmap. Both public functions rest on the same
 * lookup, so the availability answer and the drawing agree. Outside Windows both simply answer
 * false.
 */
#include "platform/graphics/TriangleGradient.h"

#ifdef _WIN32
#include <vector>

#include "platform/system/Library.h"
#include "platform/core/Win32.h"
#endif

namespace tervane {

#ifdef _WIN32

namespace {

using TGradientFill = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

TGradientFill GradientFillEntry() {
  // Static like the entry below, because the function's address is good only while the DLL stays
  // loaded.
  static const TDynamicLibrary library("msimg32.dll");
  static const TGradientFill entry = library.Symbol<TGradientFill>("GradientFill");
  return entry;
}

}  // namespace

bool TriangleGradientAvailable() { return GradientFillEntry() != nullptr; }

bool FillTriangleGradient(TDib& bitmap, const TGradientVertex* vertices, std::size_t vertexCount,
                          const TGradientTriangle* triangles, std::size_t triangleCount) {
  const TGradientFill fill = GradientFillEntry();
  if (!fill || bitmap.Empty()) return false;
  // GDI gets these indexes unchanged, so each must be below vertexCount: with 4 vertices, 3 passes
  // and 4 refuses the whole call before anything is drawn.
  for (std::size_t i = 0; i < triangleCount; ++i)
    if (triangles[i].Vertex1 >= vertexCount || triangles[i].Vertex2 >= vertexCount ||
        triangles[i].Vertex3 >= vertexCount)
      return false;
  std::vector<TRIVERTEX> corners(vertexCount);
  for (std::size_t i = 0; i < vertexCount; ++i)
    corners[i] = {vertices[i].X,     vertices[i].Y,    vertices[i].Red,
                  vertices[i].Green, vertices[i].Blue, vertices[i].Alpha};
  std::vector<GRADIENT_TRIANGLE> mesh(triangleCount);
  for (std::size_t i = 0; i < triangleCount; ++i)
    mesh[i] = {triangles[i].Vertex1, triangles[i].Vertex2, triangles[i].Vertex3};
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return false;
  // The previous object is kept to be selected back before DeleteDC, which releases the bitmap
  // from the DC.
  HGDIOBJ old = ::SelectObject(dc, static_cast<HBITMAP>(bitmap.Handle()));
  // GDI may batch drawing, so GdiFlush below completes it before the pixels are read directly.
  const BOOL done = fill(dc, corners.data(), static_cast<ULONG>(corners.size()), mesh.data(),
                         static_cast<ULONG>(mesh.size()), GRADIENT_FILL_TRIANGLE);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::GdiFlush();
  return done != FALSE;
}

#else

bool TriangleGradientAvailable() { return false; }

bool FillTriangleGradient(TDib&, const TGradientVertex*, std::size_t, const TGradientTriangle*, std::size_t) {
  return false;
}

#endif

}  // namespace tervane
