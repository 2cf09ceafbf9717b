/*
 * Ties process-wide skinning state to the lifetime of one object, published through a file-local
 * pointer that SkinGlyphs reads.
 */
#include "skin/engine/startup/SkinLibrary.h"

#include "platform/graphics/TriangleGradient.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/library/SkinStrings.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane {
namespace {

TacSkinLibrary* current = nullptr;

}  // namespace

TacSkinLibrary::TConstants::TConstants() {
  // Runs in the first member's constructor, so a second library throws before it changes anything.
  if (current != nullptr) throw EInvalidOperation("The skin library is already started");
  SkinStrings().Load();
}

TacSkinLibrary::TConstants::~TConstants() { SkinStrings().Clear(); }

TacSkinLibrary::TPngClass::TPngClass() { RegisterPNGGraphic(); }

TacSkinLibrary::TPngClass::~TPngClass() { UnregisterPNGGraphic(); }

// constants_ and pngClass_ are default-constructed in declaration order, the strings first and the
// PNG class just before the glyphs.
TacSkinLibrary::TacSkinLibrary()
    : scrollBarWidth_(::GetSystemMetrics(SM_CXHSCROLL)),
      messageNumber_(InitSkinMessaging()),
      gradientFill_(TriangleGradientAvailable()),
      glyphs_(LoadGlyphImageList()),
      themeEntry_(std::make_unique<TacThemeEntry>()) {
  SetActiveThemeEntry(themeEntry_.get());
  current = this;
}

TacSkinLibrary::~TacSkinLibrary() {
  ReleaseAllGlowEffects(false);
  // Members are destroyed after this body, so SkinGlyphs already throws while the glyph list is
  // freed.
  current = nullptr;
  SetActiveThemeEntry(nullptr);
}

TacSkinLibrary* TacSkinLibrary::Current() { return current; }

TsAlphaImageList& SkinGlyphs() {
  if (current == nullptr) throw EInvalidOperation("The skin library is not started");
  return current->Glyphs();
}

}  // namespace tervane
