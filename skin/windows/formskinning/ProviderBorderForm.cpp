#include "skin/windows/formskinning/ProviderBorderForm.h"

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
  return facts;
}

TacClientHoleFacts TacProviderBorderForm::ClientHoleFacts() const {
  const TacFrameMetrics metrics = provider_.FrameMetrics();
  const Integer lines = provider_.MenuLineVisible() ? provider_.MenuLineCount() : 0;
  TacClientHoleFacts hole;
  hole.Left = metrics.LeftFrameWidth();
  hole.Top = metrics.TopFrameHeight(lines);
  hole.Client = metrics.Facts().Client;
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

bool TacProviderBorderForm::OwnerModal() const {
  return provider_.Form() && provider_.Form()->FormState().Contains(fsModal);
}

}  // namespace tervane
