#pragma once
// The built-in glyph list (Windows): a process-wide alpha image list of 48 × 16 images, its five
// items the PNG files (8-bit alpha) linked into the program as the data resources "SF", "SR", "SD",
// "SE" and "SC", in that order, each kept as it was linked. A program that uses the skin library
// links them with tervane_add_skin_glyphs(target).

#include <array>
#include <memory>

#include "skin/engine/ui/AlphaImageList.h"

namespace tervane {

inline constexpr Integer kGlyphImageWidth = 48;
inline constexpr Integer kGlyphImageHeight = 16;
inline constexpr std::array<const char*, 5> kGlyphResourceNames{"SF", "SR", "SD", "SE", "SC"};

// Makes the list (no owner) from the resources of a module (null: the program) and builds its
// system image list. A missing resource raises EResNotFound naming it; an image that is not a
// 48 × 16 PNG with alpha raises EInvalidGraphic: the program was linked with the wrong glyphs.
std::unique_ptr<TsAlphaImageList> LoadGlyphImageList(void* module = nullptr);

}  // namespace tervane
