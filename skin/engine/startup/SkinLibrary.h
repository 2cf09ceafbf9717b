#pragma once
// The skin library's start-up and end (Windows): one explicit call, made once before any skinned
// form is created, that sets up in a fixed order what the skinning code relies on, and an end in
// the reverse order. Nothing of it runs from a static initialiser, so no file's start-up depends on
// another file's.
//
// Order: the constants (the 59 strings, the scroll-bar arrow width), the skin command message
// number, the system's gradient fill, the PNG picture class (so a ".png" loads through TPicture),
// the glyph list (an alpha image list of the five built-in glyphs), the visual-theme entry. A step that fails (a missing glyph resource raises
// EResNotFound) undoes the steps before it and the error goes to the caller. The end frees every
// glow halo first (their windows must not outlive the library).

#include <memory>

#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/startup/GlyphList.h"

namespace tervane {

class TacSkinLibrary {
 public:
  // Runs the start-up; raises EInvalidOperation when a skin library is already running.
  TacSkinLibrary();
  ~TacSkinLibrary();
  TacSkinLibrary(const TacSkinLibrary&) = delete;
  TacSkinLibrary& operator=(const TacSkinLibrary&) = delete;

  // The running library, or null.
  static TacSkinLibrary* Current();

  TsAlphaImageList& Glyphs() { return *glyphs_; }
  const TacThemeEntry& ThemeEntry() const { return *themeEntry_; }
  // GetSystemMetrics(SM_CXHSCROLL) at start-up; the skinned scroll bars size their arrows by it.
  Integer ScrollBarWidth() const { return scrollBarWidth_; }
  UINT MessageNumber() const { return messageNumber_; }
  bool GradientFillAvailable() const { return gradientFill_; }

 private:
  // The steps as objects, so that a failing step leaves the earlier ones to be undone.
  struct TConstants {
    TConstants();
    ~TConstants();
  };
  struct TPngClass {
    TPngClass();
    ~TPngClass();
  };

  TConstants constants_;
  Integer scrollBarWidth_ = 0;
  UINT messageNumber_ = 0;
  bool gradientFill_ = false;
  TPngClass pngClass_;
  std::unique_ptr<TsAlphaImageList> glyphs_;
  std::unique_ptr<TacThemeEntry> themeEntry_;
};

// The glyph list of the running skin library (EInvalidOperation when none runs).
TsAlphaImageList& SkinGlyphs();

}  // namespace tervane
