#pragma once
// What the skinned dialog hands to window skinning's shared pieces (Windows): the extended-borders
// window (TacBorderForm) with the dialog handler as its owner, showing the handler's whole-window
// cache (frame, title and shadow) around the dialog, whose own region keeps only its client area;
// and the owner a title button's fade asks about the dialog.

#include <memory>

#include "skin/windows/animation/TitleButtonAnimation.h"
#include "skin/windows/borderwindow/BorderForm.h"

namespace tervane {

class TacDialogWnd;

// `ExtBorder`: the dialog's extended-borders window.
class TacDialogBorderForm final : private TacBorderOwner {
 public:
  explicit TacDialogBorderForm(TacDialogWnd& dialog);

  void UpdateBorderWindow(bool repaint, Byte alpha) { border_.UpdateBorderWindow(repaint, alpha); }
  // The border window, null while the dialog is hidden.
  HWND Window() const { return border_.BorderWindowHandle(); }
  bool Visible() const;
  Integer HitTest(TPoint screen) const { return border_.HitTest(screen); }
  TacBorderForm& Border() { return border_; }

 private:
  HWND OwnerWindow() const override;
  Cardinal OwnerFlags() const override;
  TacBorderFacts BorderFacts() const override;
  TacClientHoleFacts ClientHoleFacts() const override;
  TacClientHoleFacts ResizingHoleFacts(TSize pending) const override;
  TacOwnerButtons OwnerButtons() const override;
  TDib* RepaintOwnerCache() override;
  TDib* OwnerWindowPicture() override;
  bool OwnerBlendOnMoving() override;
  void SetOwnerHotButton(Integer hitCode) override;
  void StopOwnerAnimations() override;
  bool OwnerModal() const override { return false; }
  bool OwnerCacheFlagged() const override;
  void FlagOwnerCache() override;
  bool OwnerHoldsBorderWindow() const override;
  bool OwnerRaisedOnlyWhileActive() const override { return true; }
  TacBorderBlur OwnerBlur() const override;

  TacDialogWnd& dialog_;
  mutable TacTitleButtonLayout layout_;  // the last layout handed out, which the caller points to
  TacBorderForm border_;                 // last: it asks the owner from its construction on
};

// The dialog as the owner of its title buttons' fades.
std::unique_ptr<TacTitleAnimationOwner> MakeDialogAnimationOwner(TacDialogWnd& dialog);

}  // namespace tervane
