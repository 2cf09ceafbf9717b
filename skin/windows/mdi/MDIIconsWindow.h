#pragma once
// The window that keeps a maximized MDI child's buttons over its parent's menu line while the
// system runs the menu loop (Windows): the system draws the menu bar itself then, over the
// skinner's menu line, and the buttons would go. A borderless, non-activating form (Tag -98,
// named "acMDIIcons") shown at the right end of the menu line that copies that place from the
// parent skinner's cache; it goes when the loop ends.

#include "platform/core/Geometry.h"
#include "platform/core/Messages.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

// Width of the icons window: room for the three child buttons.
inline constexpr Integer kMDIIconsWidth = 60;

class TacMDIIconsWindow : public TObject {
 public:
  // Made, placed and shown (not activated) over the skinner's menu line.
  explicit TacMDIIconsWindow(TsSkinProvider& parentSkinner);
  ~TacMDIIconsWindow() override;
  TacMDIIconsWindow(const TacMDIIconsWindow&) = delete;
  TacMDIIconsWindow& operator=(const TacMDIIconsWindow&) = delete;

  TForm& Form() const { return *form_; }
  // Where it lies on the screen: at the right end of the first menu line, SM_CYMENU + 3 high.
  static TRect ScreenPlace(TsSkinProvider& parentSkinner);

 private:
  // Paints itself (`PaintMDIIconsForm`) and passes the rest on.
  void WindowProc(TMessage& message);
  // Its place copied from the skinner's cache.
  void Paint(HDC dc);

  TsSkinProvider& skinner_;
  TacOwnedForm form_;
  TWndMethod ownProc_;
};

}  // namespace tervane
