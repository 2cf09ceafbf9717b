#pragma once
// TacMenuSupport (Windows): the skin manager's menu options (`MenuSupport`), which the menu skinner
// and the popup-menu windows read: the popups' opacity, the section of the icon column, and the
// vertical extra line beside a popup with its width and font. Stored values only here.

#include "platform/classes/Persistent.h"
#include "platform/ui/graphics/Graphics.h"

namespace tervane {

class TacMenuSupport : public TPersistent {
  TERVANE_CLASS(TacMenuSupport, TPersistent)

 public:
  TacMenuSupport() = default;

  // Copies every option.
  void Assign(const TPersistent* source) override;

  // The popup windows' opacity, used by the popup-menu window handler.
  Byte AlphaBlend = 255;
  // The section of the icon column; the manager's Loaded makes an empty one "ICOLINE".
  AnsiString IcoLineSkin;
  bool UseExtraLine = false;
  Integer ExtraLineWidth = 32;
  TFont& ExtraLineFont() { return extraLineFont_; }
  const TFont& ExtraLineFont() const { return extraLineFont_; }
  // Takes a copy of the font.
  void SetExtraLineFont(const TFont& font) { extraLineFont_.Assign(&font); }

 private:
  TFont extraLineFont_;
};

}  // namespace tervane
