#include "skin/windows/formskinning/ProviderBorderForm.h"

#include "platform/ui/windows/Application.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/animation/MoveBlend.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/formskinning/SkinChange.h"

namespace tervane {

TacProviderBorderForm::TacProviderBorderForm(TsSkinProvider& provider) : provider_(provider), border_(*this) {}

HWND TacProviderBorderForm::OwnerWindow() const {
  TCustomForm* form = provider_.Form();
  return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

TacBorderFacts TacProviderBorderForm::BorderFacts() const {
  const TacFrameMetrics metrics = provider_.FrameMetrics();
  const TBitmap* cache = provider_.SkinData()->CacheBitmap.get();
  TacBorderFacts facts = BorderFactsOf(metrics, cache ? TSize{cache->Width(), cache->Height()} : TSize{});
  facts.IconRect = provider_.IconRect();
  facts.OwnerFlags = provider_.FormFlags;
  // The grip the cache shows is dragged on the border window, which lies over it.
  const TSize grip = provider_.GripImageSize();
  facts.GripShown = provider_.GripVisible();
  facts.GripImage = grip.cx > 0 && grip.cy > 0;
  if (facts.GripImage && cache) facts.GripPosition = metrics.GripPosition(facts.Size, grip);
  return facts;
}

TacClientHoleFacts TacProviderBorderForm::ClientHoleFacts() const {
  const TacFrameMetrics metrics = provider_.FrameMetrics();
  const Integer lines = provider_.MenuLineVisible() ? provider_.MenuLineCount() : 0;
  TacClientHoleFacts hole;
  hole.Left = metrics.LeftFrameWidth();
  hole.Top = metrics.TopFrameHeight(lines);
  hole.Client = metrics.Facts().Client;
  // The form's skinned scroll bars lie beside its client: they show through the hole too.
  hole.VScrollWidth = metrics.Facts().VScrollWidth;
  hole.HScrollHeight = metrics.Facts().HScrollHeight;
  hole.MenuLineCount = lines;
  hole.MenuLineHeight = metrics.MenuLineHeight();
  return hole;
}

TacOwnerButtons TacProviderBorderForm::OwnerButtons() const {
  layout_ = provider_.TitleButtonLayout(provider_.FrameMetrics());
  TacOwnerButtons buttons;
  buttons.Layout = &layout_;
  if (provider_.SkinnedSysMenu()) buttons.Answers = provider_.SkinnedSysMenu()->Answers();
  buttons.Help = provider_.Form() && provider_.Form()->BorderIcons().Contains(biHelp);
  return buttons;
}

TDib* TacProviderBorderForm::RepaintOwnerCache() {
  TBitmap* cache = provider_.CurrentCache();
  if (!cache) return nullptr;
  // The border window selects the pixels into a DC of its own.
  cache->FreeContext();
  return &cache->Dib();
}

bool TacProviderBorderForm::OwnerCacheFlagged() const {
  return provider_.SkinData()->BackgroundChanged || !provider_.SkinData()->CacheBitmap;
}

TDib* TacProviderBorderForm::OwnerWindowPicture() {
  // Not while the skinner paints its cache: the picture would replace the cache under that paint.
  // Asked for the cache meanwhile, the skinner puts the rebuild off and has its frame, and this
  // window with it, painted again once it is done.
  if (!provider_.CurrentCache() || provider_.RebuildingCache()) return nullptr;
  // The form and its controls painted over the frame: the cache becomes that picture until the
  // form's look is flagged as changed again.
  if (auto picture = provider_.MakeFormBitmap(true)) provider_.SkinData()->CacheBitmap = std::move(picture);
  TBitmap* cache = provider_.SkinData()->CacheBitmap.get();
  if (!cache || cache->Empty()) return nullptr;
  cache->FreeContext();
  return &cache->Dib();
}

bool TacProviderBorderForm::OwnerSkinLoading() const { return SkinLoading(); }

bool TacProviderBorderForm::OwnerBlendOnMoving() {
  const HWND window = OwnerWindow();
  const TacBlendOnMoving& blend = AnimEffectsOf(provider_).BlendOnMoving;
  if (!window || !blend.Active || ::IsZoomed(window) || ::IsIconic(window)) return false;
  // Under composition a form that would not fade is moved by the system as it is.
  if (DwmCompositionEnabled() && (blend.BlendValue == 255 || !provider_.AllowBlendOnMoving)) return false;
  StartBlendOnMoving(provider_);
  return true;
}

Integer TacProviderBorderForm::ExtHitTest(TPoint screen) {
  if (!provider_.OnExtHitTest) return 0;
  TMessage message{WM_NCHITTEST, 0,
                   static_cast<LPARAM>(MAKELONG(static_cast<WORD>(screen.X), static_cast<WORD>(screen.Y))), 0};
  provider_.OnExtHitTest(message);
  return static_cast<Integer>(message.Result);
}

bool TacProviderBorderForm::OwnerStayOnTop() const {
  TCustomForm* form = provider_.Form();
  return form && !form->ComponentState().Contains(csDestroying) &&
         !provider_.ComponentState().Contains(csDestroying) && form->FormStyle() == fsStayOnTop;
}

Byte TacProviderBorderForm::OwnerPushAlpha(Byte requested) const {
  const TCustomForm* form = provider_.Form();
  return form && form->AlphaBlend() ? form->AlphaBlendValue() : requested;
}

bool TacProviderBorderForm::OwnerMainForm() const {
  return Application && provider_.Form() && Application->MainForm() == provider_.Form();
}

TacBorderSnap TacProviderBorderForm::OwnerSnap() const {
  const TacSkinTables* tables = provider_.FrameMetrics().Facts().Manager;
  return {provider_.ScreenSnap, provider_.SnapBuffer, tables ? tables->LoadedSkin().AlignOffset : 0};
}

TacBorderBlur TacProviderBorderForm::OwnerBlur() const {
  const TacSkinTables* tables = provider_.FrameMetrics().Facts().Manager;
  const auto* manager = dynamic_cast<const TsSkinManager*>(tables);
  if (!manager) return {};
  return {manager->Effects().AllowAeroBluring && tables->LoadedSkin().AeroBlur, tables->LoadedSkin().FormOffset};
}

TacClientHoleFacts TacProviderBorderForm::ResizingHoleFacts(TSize pending) const {
  TacClientHoleFacts hole = ClientHoleFacts();
  TCustomForm* form = provider_.Form();
  if (!form) return hole;
  hole.Showing = form->FormState().Contains(fsShowing);
  hole.LastClient = provider_.PreviousClientRect();
  hole.Window = {form->Width(), form->Height()};
  hole.NewSize = pending;
  hole.MinSize = {form->Constraints()->MinWidth(), form->Constraints()->MinHeight()};
  return hole;
}

bool TacProviderBorderForm::OwnerHoldsBorderWindow() const {
  if (Application && Application->Terminated()) return true;
  // A skinner or form on its way out: the skinner frees its border form itself as it goes.
  TCustomForm* form = provider_.Form();
  if (!form || form->ComponentState().Contains(csDestroying) || provider_.ComponentState().Contains(csDestroying))
    return true;
  const TsCommonData& data = *provider_.SkinData();
  // Printed into another DC, shown by an animation of the skin engine, inside an update bracket or
  // updating: the picture would be of a look in the making. (The screen object never realigns the
  // forms, which it does not align, so there is no such pass to wait for.)
  return data.PrintTarget != nullptr || AnimationPlaying() || provider_.ShowAnimationRunning ||
         (data.SkinState & ssInsideUpdate) != 0 || data.Updating || !provider_.DrawNonClientArea();
}

void TacProviderBorderForm::FlagOwnerCache() { provider_.SkinData()->BackgroundChanged = true; }

bool TacProviderBorderForm::OwnerSkinLive() const {
  if (!Application || Application->ComponentState().Contains(csDestroying)) return false;
  const TsCommonData* data = provider_.SkinData();
  const auto* manager = data ? dynamic_cast<const TacSkinManagerCore*>(data->GetSkinManager()) : nullptr;
  return manager && manager->Active();
}

bool TacProviderBorderForm::OwnerModal() const {
  return provider_.Form() && provider_.Form()->FormState().Contains(fsModal);
}

}  // namespace tervane
