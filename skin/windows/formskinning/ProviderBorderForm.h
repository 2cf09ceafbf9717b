/*
 * Links a form skinner and its border window in both directions. Calls from the skinner go
 * straight to `border_`, which asks back through the private overrides for sizes, pictures and
 * state; these are read from the skinner at each call, so only the title button layout is kept
 * here.
 */
#pragma once
// The extended-borders window of a form skinner: the border window (TacBorderForm) with the form
// skinner as its owner. It shows the skinner's whole-window cache, placed around the form.

#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

class TacProviderBorderForm final : public TacBorderFormSlot, private TacBorderOwner {
 public:
  explicit TacProviderBorderForm(TsSkinProvider& provider);

  void UpdateBorderWindow(bool repaint, Byte alpha) override { border_.UpdateBorderWindow(repaint, alpha); }
  HWND Window() const override { return border_.BorderWindowHandle(); }
  Integer HitTest(TPoint screen) const override { return border_.HitTest(screen); }
  bool UpdateLocked() const override { return border_.UpdateLocked(); }
  void SetUpdateLocked(bool value) override { border_.SetUpdateLocked(value); }
  void CreateBorderWindow() override { border_.CreateBorderWindow(); }
  void FreeBorderWindow() override { border_.FreeBorderWindow(); }
  TRect PlaceAroundForm() const override { return border_.PlaceAroundOwner(); }
  TPoint FormPlace() const override { return border_.OwnerPlace(); }
  void ApplyRegion() override { border_.ApplyRegion(); }
  // False leaves out the redraw: a skin change calls this just after pushing the old look into the
  // border window.
  void ApplyRegionWithoutRedraw() override { border_.ApplyRegion(false); }
  bool BlurBehind() const override { return OwnerBlur().On; }
  void RestorePunchedRegion() override { border_.RestorePunchedRegion(); }
  void ApplyResizingRegion(TSize pending) override { border_.ApplyResizingRegion(pending); }
  // Ownership of the window's form passes to the caller.
  std::unique_ptr<TForm, TacFormDeleter> DetachWindow() override { return border_.DetachBorderWindow(); }
  const TacBorderForm& BorderForm() const { return border_; }

 private:
  HWND OwnerWindow() const override;
  Cardinal OwnerFlags() const override { return provider_.FormFlags; }
  TacBorderFacts BorderFacts() const override;
  TacClientHoleFacts ClientHoleFacts() const override;
  // Each call overwrites `layout_`, so a layout from an earlier call changes under whoever still
  // points to it.
  TacOwnerButtons OwnerButtons() const override;
  TDib* RepaintOwnerCache() override;
  bool OwnerCacheFlagged() const override;
  // Replaces the skinner's cache with a print of the whole form; null while that cache is being
  // rebuilt or does not exist.
  TDib* OwnerWindowPicture() override;
  bool OwnerSkinLoading() const override;
  TDeferredDeletion* OwnerLifetime() override { return &provider_.Lifetime(); }
  bool OwnerBlendOnMoving() override;
  void SetOwnerHotButton(Integer hitCode) override { provider_.SetHotButton(hitCode, true); }
  void StopOwnerAnimations() override { provider_.StopButtonAnimations(); }
  void FlagOwnerCache() override;
  bool OwnerSkinLive() const override;
  bool OwnerModal() const override;
  // 0 without a handler. Coordinates are packed as 16-bit words, so x = -5 travels as 0xFFFB and
  // must be read back signed.
  Integer ExtHitTest(TPoint screen) override;
  bool OwnerStayOnTop() const override;
  bool OwnerSharesBorderWindow() const override { return true; }
  // The form's own alpha wins: with `AlphaBlend` on and a value of 200, a requested 255 becomes
  // 200.
  Byte OwnerPushAlpha(Byte requested) const override;
  bool OwnerMainForm() const override;
  TacBorderSnap OwnerSnap() const override;
  TacBorderBlur OwnerBlur() const override;
  void OwnerDoubleClick(Integer hitCode, TPoint screen) override { provider_.BorderDoubleClick(hitCode, screen); }
  TacClientHoleFacts ResizingHoleFacts(TSize pending) const override;
  // True also when the form is gone or being destroyed, so later checks can rely on a live form.
  bool OwnerHoldsBorderWindow() const override;

  TsSkinProvider& provider_;
  mutable TacTitleButtonLayout layout_;  // the last layout handed out, which the caller points to
  TacBorderForm border_;                 // last: it asks the owner from its construction on
};

}  // namespace tervane
