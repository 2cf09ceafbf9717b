#include "skin/engine/commondata/CommonData.h"

#include "platform/classes/Component.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {
namespace {

bool BeingDestroyed(const TObject* object) {
  const auto* component = dynamic_cast<const TComponent*>(object);
  return component != nullptr && component->ComponentState().Contains(csDestroying);
}

// The section at a valid index of the tables, or null.
const TsGeneralData* SectionAt(const TacSkinTables* tables, Integer index) {
  return SectionIndexValid(tables, index) ? &tables->SectionTable()[static_cast<std::size_t>(index)] : nullptr;
}

bool IsHot(const TsGeneralData& section, Integer state) { return state > 0 && section.States > 1; }

}  // namespace

TsCommonData::TsCommonData(TPersistent* owner, bool withCache)
    : OwnerControl(dynamic_cast<TControl*>(owner)), OwnerObject(owner) {
  if (withCache) CacheBitmap = std::make_unique<TBitmap>(0, 0, pf32bit);
}

TsCommonData::~TsCommonData() = default;

TacSkinTables* TsCommonData::GetSkinManager() const { return TablesOrDefault(SkinManager); }

const TsGeneralData* TsCommonData::Section() const { return SectionAt(GetSkinManager(), SectionIndex); }

bool TsCommonData::Skinned(bool requireActive) const {
  const TacSkinTables* tables = GetSkinManager();
  if (SkinSection.empty() || tables == nullptr || !SectionIndexValid(tables, SectionIndex) ||
      BeingDestroyed(OwnerObject))
    return false;
  return !requireActive || tables->LoadedSkin().Active;
}

TColor TsCommonData::OwnColour() const {
  return OwnerControl != nullptr ? ColorToRGB(OwnerControl->Color()) : ColorToRGB(clBtnFace);
}

TColor TsCommonData::ParentColour(HWND window) const {
  if (OwnerControl != nullptr) {
    TWinControl* parent = OwnerControl->Parent();
    if (parent == nullptr) return KeyColour;
    if (SendSkinCommandToControl0(parent, scQueryHandled) == 1)
      return ColorToRGB(static_cast<TColor>(SendSkinCommandToControl(parent, scQueryBackgroundColour, KeyColour)));
    return ColorToRGB(parent->Color());
  }
  return WindowBackgroundColour(::GetParent(window));
}

TColor TsCommonData::GetBackgroundColour(Integer state, HWND window) {
  if (!Skinned()) return OwnColour();
  const TsGeneralData& section = *Section();
  const bool hot = IsHot(section, state);
  const TColor colour = ColorToRGB(hot ? section.HotColor : section.Color);
  const Integer transparency = hot ? section.HotTransparency : section.Transparency;
  if (transparency <= 0) return CustomColor ? OwnColour() : colour;
  if (OwnerControl == nullptr && window == nullptr) return ColorToRGB(clBtnFace);
  const TColor parent = ParentColour(window);
  if (transparency >= 100) return parent;
  return ColourOverParent(colour, parent, transparency);
}

void TsCommonData::PrepareCacheBitmap() {
  if (!CacheBitmap) CacheBitmap = std::make_unique<TBitmap>(0, 0, pf32bit);
  if (CacheBitmap->HandleType() != bmDIB || CacheBitmap->PixelFormat() != pf32bit) CacheBitmap->SetPixelFormat(pf32bit);
  if (OwnerControl == nullptr) return;
  if (CacheBitmap->Width() != OwnerControl->Width() || CacheBitmap->Height() != OwnerControl->Height())
    CacheBitmap->SetSize(OwnerControl->Width(), OwnerControl->Height());
}

namespace {

// The decision for a parent section i: look further through a mostly transparent parent, else
// take i when it gives its own font.
Integer DecideOpaqueSection(TControl* parent, Integer index, Integer fallback, TacSkinTables* tables,
                            Integer state) {
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(index)];
  const Integer transparency = IsHot(section, state) ? section.HotTransparency : section.Transparency;
  if (transparency > 50 && parent->Parent() != nullptr)
    return FindOpaqueParentSection(parent, fallback, tables, 0);
  return section.GiveOwnFont ? index : fallback;
}

}  // namespace

Integer FindOpaqueParentSection(TControl* control, Integer fallback, TacSkinTables* manager, Integer state) {
  if (control == nullptr || control->Parent() == nullptr) return fallback;
  TacSkinTables* tables = TablesOrDefault(manager);
  TWinControl* parent = control->Parent();
  if (auto* data = dynamic_cast<TsCommonData*>(GetObjectPropertyByName(parent, "SkinData"))) {
    if (data->SectionIndex >= 0 && SectionIndexValid(tables, data->SectionIndex))
      return DecideOpaqueSection(parent, data->SectionIndex, fallback, tables, state);
    if (data->SectionIndex >= 0) return fallback;
  }
  if (!parent->HandleAllocated()) return fallback;
  TacSectionInfo info;
  info.SkinIndex = -1;
  SendSkinCommand(parent->Handle(), scQuerySectionIndex, reinterpret_cast<NativeInt>(&info));
  if (!SectionIndexValid(tables, info.SkinIndex)) return fallback;
  return DecideOpaqueSection(parent, info.SkinIndex, fallback, tables, state);
}

}  // namespace tervane
