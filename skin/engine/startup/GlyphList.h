#pragma once
// The built-in glyph list (Windows): five 48 × 16 PNG images with 8-bit alpha, linked into the
// program as the data resources "SF", "SR", "SD", "SE" and "SC" and read in that order at the skin
// library's start-up. A program that uses the skin library links them with
// tervane_add_skin_glyphs(target).

#include <array>
#include <memory>

#include "skin/engine/ui/PngGraphic.h"

namespace tervane {

class TacGlyphList {
 public:
  static constexpr Integer ImageWidth = 48;
  static constexpr Integer ImageHeight = 16;
  static constexpr std::array<const char*, 5> ResourceNames{"SF", "SR", "SD", "SE", "SC"};

  // Reads the five images from the resources of a module (null: the program). A missing one raises
  // EResNotFound naming it; an image of another size raises EInvalidGraphic.
  explicit TacGlyphList(void* module = nullptr);

  Integer Count() const { return static_cast<Integer>(images_.size()); }
  TPNGGraphic& Image(Integer index) { return *images_.at(static_cast<std::size_t>(index)); }

 private:
  std::array<std::unique_ptr<TPNGGraphic>, 5> images_;
};

}  // namespace tervane
