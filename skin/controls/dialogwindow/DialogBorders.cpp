#include "skin/controls/dialogwindow/DialogBorders.h"

#include "skin/controls/dialogwindow/DialogWindow.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/ui/AnimationState.h"

namespace tervane {

TacDialogBorderForm::TacDialogBorderForm(TacDialogWnd& dialog) : dialog_(dialog), border_(*this) {}

bool TacDialogBorderForm::Visible() const {
  const HWND window = Window();
  return window && ::IsWindowVisible(window);
}

HWND TacDialogBorderForm::OwnerWindow() const { return dialog_.Handle(); }

Cardinal TacDialogBorderForm::OwnerFlags() const { return dialog_.DialogFlags; }

TacBorderFacts TacDialogBorderForm::BorderFacts() const {
  const TacFrameMetrics metrics(dialog_.FrameFacts());
  const TBitmap* cache = dialog_.SkinData() ? dialog_.SkinData()->CacheBitmap.get() : nullptr;
  TacBorderFacts facts = BorderFactsOf(metrics, cache ? TSize{cache->Width(), cache->Height()} : TSize{});
  facts.IconRect = dialog_.IconRect();
  facts.OwnerFlags = dialog_.DialogFlags;
  return facts;
}

TacClientHoleFacts TacDialogBorderForm::ClientHoleFacts() const {
  const TacFormFrameFacts facts = dialog_.FrameFacts();
  TacClientHoleFacts hole;
  hole.Left = dialog_.ClientOffsetX();
  hole.Top = dialog_.ClientOffsetY();
  hole.Client = facts.Client;
  // The dialog's skinned scroll bars lie beside its client: they show through the hole too.
  hole.VScrollWidth = facts.VScrollWidth;
  hole.HScrollHeight = facts.HScrollHeight;
  // Its own menu bar too, which the system draws and hit-tests in the dialog's window.
  if (const Integer menuBar = dialog_.MenuBarHeight(); menuBar > 0) {
    hole.MenuLineCount = 1;
    hole.MenuLineHeight = menuBar;
  }
  return hole;
}

TacClientHoleFacts TacDialogBorderForm::ResizingHoleFacts(TSize pending) const {
  // While the dialog is sized the hole keeps to what the border window's picture shows, as a
  // form's does: without the last client rectangle the hole would come out empty and the border
  // window would cover the dialog's controls.
  TacClientHoleFacts hole = ClientHoleFacts();
  hole.Showing = dialog_.PrevClientRect.IsEmpty();  // no size before this one
  hole.LastClient = dialog_.PrevClientRect;
  RECT window{};
  ::GetWindowRect(dialog_.Handle(), &window);
  hole.Window = {window.right - window.left, window.bottom - window.top};
  hole.NewSize = pending;
  // A dialog has no size constraints of the program's.
  hole.MinSize = {};
  return hole;
}

TacOwnerButtons TacDialogBorderForm::OwnerButtons() const {
  layout_ = dialog_.ButtonLayout();
  TacOwnerButtons buttons;
  buttons.Layout = &layout_;
  buttons.Answers = dialog_.TitleAnswers();
  buttons.Help = dialog_.Facts().HasSysMenu() && dialog_.Facts().HasHelpButton();
  return buttons;
}

TDib* TacDialogBorderForm::RepaintOwnerCache() {
  TBitmap* cache = dialog_.CurrentCache();
  if (!cache) return nullptr;
  // The border window selects the pixels into a DC of its own.
  cache->FreeContext();
  return &cache->Dib();
}

TDib* TacDialogBorderForm::OwnerWindowPicture() {
  TBitmap* cache = dialog_.CurrentCache();
  if (!cache) return nullptr;
  // The client area as the dialog shows it, copied in at its place and made opaque.
  PaintDialogToBitmap(dialog_, *cache, true);
  cache->FreeContext();
  return &cache->Dib();
}

bool TacDialogBorderForm::OwnerBlendOnMoving() {
  TsCommonData* data = dialog_.SkinData();
  const auto* manager = dynamic_cast<const TacSkinManagerCore*>(data ? data->GetSkinManager() : nullptr);
  const HWND window = dialog_.Handle();
  // A maximized or minimized dialog is not dragged away from its place.
  if (!manager || !manager->AnimEffects().BlendOnMoving.Active || ::IsZoomed(window) || ::IsIconic(window))
    return false;
  // The drag's move loop runs in the border window's routine, where no dispatch of the dialog's
  // is under way: a dialog that ends itself in the loop (a timer, a posted message) releases its
  // handler, which stays whole until the drag is over.
  const TacHandlerCore::TDispatchScope drag(dialog_.Lifetime());
  StartDialogBlendMoving(dialog_);
  return true;
}

bool TacDialogBorderForm::OwnerCacheFlagged() const {
  const TsCommonData* data = dialog_.SkinData();
  return data && (data->BackgroundChanged || !data->CacheBitmap);
}

void TacDialogBorderForm::FlagOwnerCache() {
  if (TsCommonData* data = dialog_.SkinData()) data->BackgroundChanged = true;
}

bool TacDialogBorderForm::OwnerHoldsBorderWindow() const {
  if (Application && Application->Terminated()) return true;
  // Printed into another DC, or shown by an animation of the skin engine: the border window keeps
  // what it shows.
  const TsCommonData* data = dialog_.SkinData();
  return (data && data->PrintTarget != nullptr) || AnimationPlaying();
}

TacBorderBlur TacDialogBorderForm::OwnerBlur() const {
  const TsCommonData* data = dialog_.SkinData();
  const auto* manager = dynamic_cast<const TacSkinManagerCore*>(data ? data->GetSkinManager() : nullptr);
  if (!manager) return {};
  return {manager->Effects().AllowAeroBluring && manager->LoadedSkin().AeroBlur, manager->LoadedSkin().FormOffset};
}

void TacDialogBorderForm::SetOwnerHotButton(Integer hitCode) { dialog_.SetHotButton(hitCode, true); }

void TacDialogBorderForm::StopOwnerAnimations() { dialog_.StopButtonAnimations(); }

namespace dialog_borders {

class TDialogAnimationOwner final : public TacTitleAnimationOwner {
 public:
  explicit TDialogAnimationOwner(TacDialogWnd& dialog) : dialog_(dialog) {}

  HWND OwnerWindow() const override { return dialog_.Handle(); }
  HWND BorderWindow() const override { return dialog_.BorderWindow(); }
  TacSkinTables* SkinTables() const override {
    return dialog_.SkinData() ? dialog_.SkinData()->GetSkinManager() : nullptr;
  }
  bool GlowingAllowed() const override {
    const auto* manager = dynamic_cast<const TacSkinManagerCore*>(SkinTables());
    return manager && manager->Effects().AllowGlowing();
  }
  const TDib* ButtonBackground(TPoint& cacheOrigin) const override {
    if (const TacNonClientPainter* painter = dialog_.Painter(); painter && painter->ButtonsBackup()) {
      cacheOrigin = painter->ButtonsBackupArea().TopLeft();
      return painter->ButtonsBackup();
    }
    TBitmap* cache = dialog_.SkinData() ? dialog_.SkinData()->CacheBitmap.get() : nullptr;
    if (!cache || cache->Empty()) return nullptr;
    cache->FreeContext();
    cacheOrigin = {0, 0};
    return &cache->Dib();
  }
  bool OwnerIconic() const override { return ::IsIconic(dialog_.Handle()) != FALSE; }
  bool OwnerZoomed() const override { return ::IsZoomed(dialog_.Handle()) != FALSE; }
  TBitmap* UserGlyph(Integer) const override { return nullptr; }  // a dialog has no user buttons

 private:
  TacDialogWnd& dialog_;
};

}  // namespace dialog_borders

std::unique_ptr<TacTitleAnimationOwner> MakeDialogAnimationOwner(TacDialogWnd& dialog) {
  return std::make_unique<dialog_borders::TDialogAnimationOwner>(dialog);
}

}  // namespace tervane
