/*
 * Ties one element to the skin: its section name is resolved into table indexes, and from these
 * come its colours, its kind of background and its answers about what lies behind it. The indexes
 * can outlive the tables they were found in, so the tables are fetched anew through GetSkinManager
 * and the indexes checked before use. A transparent element passes questions on to its parent, so
 * they can climb the control tree. BackgroundChanged is raised here when the cached look goes
 * stale but not lowered, which is left to the code that redraws the cache.
 */
#include "skin/engine/commondata/CommonData.h"

#include <algorithm>

#include "platform/classes/Component.h"
#include "platform/text/Locale.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/ScrollingWinControl.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/HueSaturation.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {
namespace {

// A null object, or one that is not a component, has no state flags and reads as false, so callers
// need not test for either.
bool InState(const TObject* object, TComponentStateFlag flag) {
  const auto* component = dynamic_cast<const TComponent*>(object);
  return component != nullptr && component->ComponentState().Contains(flag);
}

bool BeingDestroyed(const TObject* object) { return InState(object, csDestroying); }

// The manager as a component (the skin manager is one; a plain table store is not).
bool ManagerInState(const TacSkinTables* tables, TComponentStateFlag flag) {
  const auto* component = dynamic_cast<const TComponent*>(tables);
  return component != nullptr && component->ComponentState().Contains(flag);
}

bool SkinActive(const TacSkinTables* tables) { return tables != nullptr && tables->LoadedSkin().Active; }

// A manager's effect options decide; plain tables (no manager component) do not forbid it.
bool GlowAllowed(const TacSkinTables* tables) {
  const auto* manager = dynamic_cast<const TacSkinManagerCore*>(tables);
  return manager == nullptr || manager->Effects().AllowGlowing();
}

// The section at a valid index of the tables, or null.
const TsGeneralData* SectionAt(const TacSkinTables* tables, Integer index) {
  return SectionIndexValid(tables, index) ? &tables->SectionTable()[static_cast<std::size_t>(index)] : nullptr;
}

const TsMaskData* ImageAt(const TacSkinTables* tables, Integer index) {
  return ImageIndexValid(tables, index) ? &tables->ImageTable()[static_cast<std::size_t>(index)] : nullptr;
}

// State 0 is the normal look. A section with a single state does not count as hot in any state, so
// its hot values are passed over.
bool IsHot(const TsGeneralData& section, Integer state) { return state > 0 && section.States > 1; }

bool IsFormSkinner(const TObject* object) { return object != nullptr && object->IsClassByName("TsSkinProvider"); }

TWinControl* Windowed(TControl* control) { return dynamic_cast<TWinControl*>(control); }

}  // namespace

// The owner is kept twice: OwnerControl is null when the owner is not a control, and that null is
// what the methods branch on before they try the form skinner's path.
TsCommonData::TsCommonData(TPersistent* owner, bool withCache)
    : OwnerControl(dynamic_cast<TControl*>(owner)), OwnerObject(owner) {
  if (withCache) CacheBitmap = std::make_unique<TBitmap>(0, 0, pf32bit);
}

TsCommonData::~TsCommonData() { ReleaseGlow(); }

TacSkinTables* TsCommonData::GetSkinManager() const { return TablesOrDefault(SkinManager); }

const TsGeneralData* TsCommonData::Section() const { return SectionAt(GetSkinManager(), SectionIndex); }

TCustomForm* TsCommonData::SkinnedForm() const {
  if (OwnerControl != nullptr || !IsFormSkinner(OwnerObject)) return nullptr;
  // The static cast rests on the class name checked above: an object of that class is a component
  // owned by the form it skins.
  return dynamic_cast<TCustomForm*>(static_cast<TComponent*>(OwnerObject)->Owner());
}

// Callers dereference Section() straight after this returns true. That holds because the index is
// checked here against the same tables that Section reads.
bool TsCommonData::Skinned(bool requireActive) const {
  const TacSkinTables* tables = GetSkinManager();
  if (SkinSection.empty() || tables == nullptr || ManagerInState(tables, csDestroying) ||
      !SectionIndexValid(tables, SectionIndex) || BeingDestroyed(OwnerObject))
    return false;
  return !requireActive || SkinActive(tables);
}

void TsCommonData::TellOwnerOfSkin(TacSkinTables* manager) {
  const bool found = manager != nullptr && !manager->SectionTable().empty() && SectionIndexValid(manager, SectionIndex);
  PerformSkinCommand(OwnerControl, found ? scReloadLook : scSkinRemoved, reinterpret_cast<NativeInt>(manager));
}

void TsCommonData::SetSkinManager(TacSkinTables* value) {
  // A manager destroyed since reads as none, but what was found in it is still to be dropped.
  if (value == SkinManager && !SkinManager.Expired()) return;
  // Stored before the indexes are updated, because UpdateIndexes finds the tables through
  // GetSkinManager.
  SkinManager = value == DefaultSkinTables() ? nullptr : value;
  // A loading owner keeps its old indexes for now; AfterLoaded resolves them through
  // SelectDefaultSection.
  if (OwnerControl != nullptr && InState(OwnerControl, csLoading)) return;
  if (value != nullptr && !value->SectionTable().empty())
    UpdateIndexes();
  else
    SectionIndex = -1;
  if (IsFormSkinner(OwnerObject)) return;
  if (OwnerControl != nullptr && OwnerControl->Parent() != nullptr && !BeingDestroyed(OwnerControl))
    TellOwnerOfSkin(value);
}

void TsCommonData::SetSkinSection(const AnsiString& value) {
  if (value == SkinSection) return;
  // After this the name is no longer empty, so SelectDefaultSection keeps it instead of choosing a
  // default for the control kind.
  SkinSection = value.empty() ? AnsiString("UNKNOWN") : AnsiUpperCase(value);
  TacSkinTables* manager = GetSkinManager();
  if (manager != nullptr && !manager->SectionTable().empty())
    UpdateIndexes();
  else
    SectionIndex = -1;
  if (OwnerControl != nullptr) {
    // The indexes are already up to date at this point; a loading, dying or parentless owner
    // misses just the notice and the release of the glow.
    if (InState(OwnerControl, csLoading) || InState(OwnerControl, csReading) || BeingDestroyed(OwnerControl) ||
        OwnerControl->Parent() == nullptr)
      return;
    TellOwnerOfSkin(manager);
    ReleaseGlow();
  } else if (IsFormSkinner(OwnerObject)) {
    BackgroundChanged = true;
  }
}

void TsCommonData::SetCustomColor(bool value) {
  if (value == CustomColor) return;
  CustomColor = value;
  // For a skinned owner, switching the flag off brings the section's colour back at once, while
  // switching it on leaves the present colour in place and merely repaints.
  if (OwnerControl != nullptr && !InState(OwnerControl, csLoading)) ApplySkinColours(true);
}

void TsCommonData::SetCustomFont(bool value) {
  if (value == CustomFont) return;
  CustomFont = value;
  if (OwnerControl != nullptr && !InState(OwnerControl, csLoading)) ApplySkinColours(true);
}

void TsCommonData::UpdateIndexes() {
  BackgroundChanged = true;
  TacSkinTables* manager = GetSkinManager();
  // With an inactive skin the index becomes -1 and the element reads as not skinned. Its name is
  // kept, so a later update can find the section again.
  SectionIndex = SkinActive(manager) ? SectionIndexOf(manager, SkinSection) : -1;
  // Reads the section through SectionIndex, so it has to follow the assignment above.
  UpdateBackgroundKind();
  SkinState = 0;
  if (const TsGeneralData* section = SectionAt(manager, SectionIndex)) {
    BorderMaskIndex = section->BordersMaskIndex;
    TextureIndex = InheritedTextureIndexOf(manager, SectionIndex, SkinSection, "PATTERN");
    HotTextureIndex = InheritedTextureIndexOf(manager, SectionIndex, SkinSection, "HOTPATTERN");
    // Comes after BorderMaskIndex is stored, since HasOwnLook judges the mask through that field.
    UpdateTransparencyState(false);
  } else {
    TextureIndex = -1;
    HotTextureIndex = -1;
  }
}

void TsCommonData::UpdateBackgroundKind() {
  BackgroundKind = 0;
  const TsGeneralData* section = Section();
  if (section == nullptr) return;
  if (section->ImagePercent > 0) BackgroundKind |= bkTextured;
  // Just the first entry of the gradient is looked at, and a Mode outside 0 to 2 adds no
  // dependence on size. An image share above 0 together with a Mode 2 gradient gives 4 | 1 | 2 =
  // 7.
  if (section->GradientPercent != 0 && section->GradientArray && !section->GradientArray->empty()) {
    switch ((*section->GradientArray)[0].Mode) {
      case 0: BackgroundKind |= bkDependsOnHeight; break;
      case 1: BackgroundKind |= bkDependsOnWidth; break;
      case 2: BackgroundKind |= bkDependsOnWidth | bkDependsOnHeight; break;
      default: break;
    }
  }
}

bool TsCommonData::HasOwnLook() {
  TacSkinTables* manager = GetSkinManager();
  const TsGeneralData* section = Section();
  if (section == nullptr) return false;
  if (const TsMaskData* mask = ImageAt(manager, BorderMaskIndex)) {
    // The two sides are summed: borders of 12 and 9 make 21 and count as a look of their own,
    // while 10 and 10 do not.
    if ((mask->DrawMode & dmPaintCentre) != 0 || mask->BorderLeft + mask->BorderRight > 20 ||
        mask->BorderTop + mask->BorderBottom > 20)
      return true;
  }
  const Integer transparency = section->Transparency;
  if (transparency >= 1 && transparency <= 99) return true;
  // An opaque section with neither image nor gradient is a flat fill, whatever its colour.
  if (transparency == 0) return section->ImagePercent != 0 || section->GradientPercent != 0;
  if (transparency != 100) return false;
  if (const TsMaskData* pattern = ImageAt(manager, section->PatternIndex); pattern && pattern->DrawMode == 10)
    return true;
  // With no parent to compare with, a fully transparent element counts as having its own look.
  // Otherwise it is as plain as the parent that shows through it.
  if (OwnerControl == nullptr || OwnerControl->Parent() == nullptr) return true;
  // The 0 merely asks for the parent's state; a 1, as UpdateTransparencyState sends to children,
  // makes the receiver evaluate its own again.
  return (PerformSkinCommand(OwnerControl->Parent(), scQuerySkinState, 0) & ssPlainBackground) == 0;
}

void TsCommonData::UpdateTransparencyState(bool notifyChildren) {
  // An owner that is neither a panel, a scrolling control nor a form skinner is left with the bit
  // clear, and so NeedsStateRepaint is true for it.
  SkinState &= static_cast<Word>(~ssPlainBackground);
  if (OwnerControl != nullptr) {
    if ((dynamic_cast<TPanel*>(OwnerControl) != nullptr || dynamic_cast<TScrollingWinControl*>(OwnerControl) != nullptr) &&
        !HasOwnLook())
      SkinState |= ssPlainBackground;
    // The owner's own bit is settled before the children are told, because a fully transparent
    // child asks its parent for that bit in HasOwnLook.
    if (TWinControl* windowed = Windowed(OwnerControl); notifyChildren && windowed != nullptr)
      for (Integer i = 0; i < windowed->ControlCount(); ++i)
        PerformSkinCommand(windowed->Controls(i), scQuerySkinState, 1);
  } else if (IsFormSkinner(OwnerObject)) {
    TCustomForm* form = SkinnedForm();
    // An MDI parent form is not marked as plain, even when its section is a flat fill.
    if (!HasOwnLook() && (form == nullptr || form->FormStyle() != fsMDIForm)) SkinState |= ssPlainBackground;
  }
}

bool TsCommonData::NeedsStateRepaint() const { return (SkinState & ssPlainBackground) == 0 || IsHighlighted(); }

bool TsCommonData::IsHighlighted() const {
  if (OwnerControl == nullptr || BeingDestroyed(OwnerControl) || !OwnerControl->Enabled() ||
      InState(OwnerControl, csDesigning))
    return false;
  if (Focused) return true;
  // Holding the window focus decides at once: a panel with the focus is not highlighted even if
  // the mouse is above it, and the hover test below is not reached.
  if (TWinControl* windowed = Windowed(OwnerControl);
      windowed != nullptr && windowed->HandleAllocated() && windowed->Handle() == ::GetFocus())
    return dynamic_cast<TCustomPanel*>(OwnerControl) == nullptr;
  return MouseAbove && !IsKindWithoutHover(ControlKind);
}

void TsCommonData::ApplySkinColours(bool repaint) {
  if (!Skinned() || !IsSkinColouredKind(ControlKind) || OwnerControl == nullptr) return;
  // A windowed owner without a handle is passed over, so a call made that early has no effect and
  // must be repeated once the handle exists.
  if (TWinControl* windowed = Windowed(OwnerControl); windowed != nullptr && !windowed->HandleAllocated()) return;
  const TsGeneralData& section = *Section();
  // Hue is shifted first and saturation changed on the result; an offset of 0 leaves the section's
  // colour as it is.
  const auto recolour = [this](TColor colour) {
    if (HueOffset != 0) colour = ShiftColourHue(HueOffset, colour);
    if (Saturation != 0) colour = static_cast<TColor>(ChangeColourSaturation(Saturation, static_cast<LongWord>(colour)));
    return colour;
  };
  if (!CustomColor) {
    const TColor colour = recolour(section.Color);
    if (colour != OwnerControl->Color()) OwnerControl->SetColor(colour);
  }
  if (!CustomFont) {
    const TColor colour = recolour(section.FontColor);
    if (colour != OwnerControl->Font()->Color()) OwnerControl->Font()->SetColor(colour);
  }
  if (repaint) Invalidate();
}

void TsCommonData::AfterLoaded() {
  // Runs before the Skinned test, which needs the section name and index that are settled here.
  SelectDefaultSection();
  if (!Skinned() || OwnerControl == nullptr || OwnerControl->Parent() == nullptr || InState(OwnerControl, csLoading))
    return;
  if (Windowed(OwnerControl) != nullptr) NotifyParentFormOfChange(OwnerControl);
  ApplySkinColours(false);
}

void TsCommonData::SelectDefaultSection() {
  if (!SkinSection.empty()) {
    UpdateIndexes();
    return;
  }
  const AnsiString section = DefaultSectionOfKind(ControlKind);
  // A kind without a default section falls back on the owner's class name, upper-cased by
  // SetSkinSection, so a section named after the class is found. Without an owner object the empty
  // name goes through and is stored as UNKNOWN.
  SetSkinSection(!section.empty() || OwnerObject == nullptr ? section : AnsiString(OwnerObject->ClassName()));
}

// Converted, not the raw Color: callers paint and blend with it, and a system colour's value
// (0xFF0000xx) is no colour to paint with.
TColor TsCommonData::OwnColour() const {
  if (OwnerControl != nullptr) return ColorToRGB(OwnerControl->Color());
  if (TCustomForm* form = SkinnedForm()) return ColorToRGB(form->Color());
  return ColorToRGB(clBtnFace);
}

TColor TsCommonData::ParentColour(HWND window) const {
  if (OwnerControl != nullptr) {
    TWinControl* parent = OwnerControl->Parent();
    if (parent == nullptr) return KeyColour;
    // Asked first because the result of a command the parent does not handle would otherwise be
    // read as a colour; a 0, for instance, would mean black.
    if (SendSkinCommandToControl0(parent, scQueryHandled) == 1) {
      const auto answer = static_cast<TColor>(SendSkinCommandToControl(parent, scQueryBackgroundColour, KeyColour));
      // A parent that answers without a colour of its own is taken by its Color.
      if (answer != KeyColour) return ColorToRGB(answer);
    }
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
  // At 0 nothing of the parent shows, so it is not asked, and at 100 the section's own colour
  // plays no part. Just the values between need both colours. A custom colour therefore counts
  // here on an opaque section alone.
  if (transparency <= 0) return CustomColor ? OwnColour() : colour;
  if (OwnerControl == nullptr && window == nullptr) return ColorToRGB(clBtnFace);
  const TColor parent = ParentColour(window);
  if (transparency >= 100) return parent;
  return ColourOverParent(colour, parent, transparency);
}

void TsCommonData::AnswerBackgroundQuery(TsBackgroundQuery& query, Integer state, HWND window) {
  const auto answerWithCache = [&] {
    query.Kind = bqBitmap;
    // A paint-through answer leaves pixels in the asker's context, read from (X, Y) of the cache.
    // Otherwise the asker gets a pointer to the cache, which this object still owns, so it must
    // not be kept beyond the cache's life or a resize.
    if (query.PaintThrough != 0) {
      if (query.DC != nullptr)
        ::BitBlt(static_cast<HDC>(query.DC), query.R.Left, query.R.Top, query.R.Width(), query.R.Height(),
                 CacheBitmap->Canvas()->Handle(), query.X, query.Y, SRCCOPY);
    } else {
      query.Bmp = &CacheBitmap->Dib();
      // The cache begins at the element's own corner, so the origin is (0, 0); an asker placed
      // inside the element adds its own position to it.
      query.X = 0;
      query.Y = 0;
    }
  };
  const auto answerWithColour = [&](TColor colour) {
    query.Kind = bqColour;
    query.Color = colour;
  };
  if (!Skinned() || CustomColor) return answerWithColour(OwnColour());
  TacSkinTables* manager = GetSkinManager();
  const TsGeneralData& section = *Section();
  const bool normal = state == 0;
  const Integer transparency = normal ? section.Transparency : section.HotTransparency;
  const Integer gradient = normal ? section.GradientPercent : section.HotGradientPercent;
  const Integer image = normal ? section.ImagePercent : section.HotImagePercent;

  // A gradient or image exists as finished pixels in the cache alone. Without a cache the answer
  // is KeyColour, which ParentColour reads as no colour given.
  if (transparency == 0 && (gradient > 0 || image > 0)) {
    if (!CacheBitmap) return answerWithColour(KeyColour);
    query.Color = GlobalColor(manager);
    return answerWithCache();
  }
  if (transparency == 0) {
    answerWithColour(GetBackgroundColour(state, nullptr));
    // The answer stays a flat colour; the cache is handed over beside it for an asker that can use
    // it, and may be null.
    query.Bmp = CacheBitmap ? &CacheBitmap->Dib() : nullptr;
    if (query.PaintThrough != 0 && query.DC != nullptr)
      FillRectSolid(static_cast<HDC>(query.DC), query.R, query.Color);
    return;
  }
  // A partly transparent section mixes its own look with its parent's, so no single colour could
  // answer for it and the cache must.
  if (transparency != 100) {
    if (!CacheBitmap) return answerWithColour(KeyColour);
    return answerWithCache();
  }
  // A fully transparent element can still have a look, such as a mask that paints its centre. Its
  // cache answers only while it is current; a stale one would hand out old pixels, so the question
  // goes to the parent instead.
  if ((SkinState & ssPlainBackground) == 0 && CacheBitmap && !BackgroundChanged) return answerWithCache();

  // Fully transparent: what lies behind the element is what lies behind its parent, moved by the
  // element's place there. A paint-through needs the place before the question (the parent copies
  // from X, Y); a bitmap answer gets it added to the parent's own origin.
  const auto passOn = [&](TPoint offset, const auto& ask) {
    const bool paintThrough = query.PaintThrough != 0;
    // Example: an asker copying from (5, 5) of an element at (10, 20) makes the parent copy from
    // (15, 25).
    if (paintThrough) {
      query.X += offset.X;
      query.Y += offset.Y;
    }
    ask();
    // Example: the parent answers with its cache at (0, 0), and an element at (10, 20) passes that
    // on as (10, 20). Through several transparent parents the offsets add up.
    if (query.Kind == bqBitmap && !paintThrough) {
      query.X += offset.X;
      query.Y += offset.Y;
    }
  };
  if (OwnerControl != nullptr && OwnerControl->Parent() != nullptr) {
    return passOn({OwnerControl->Left(), OwnerControl->Top()}, [&] {
      QueryControlBackground(query, OwnerControl->Parent(), query.PaintThrough != 0);
    });
  }
  if (TCustomForm* form = SkinnedForm(); form != nullptr && form->Parent() != nullptr) {
    return passOn({form->Left(), form->Top()},
                  [&] { QueryControlBackground(query, form->Parent(), query.PaintThrough != 0); });
  }
  if (window != nullptr && ::GetParent(window) != nullptr) {
    HWND parent = ::GetParent(window);
    query.PaintThrough = 0;
    QueryWindowBackground(query, parent, false);
    // Without a control there is no Left and Top to use, so the place is measured: the window's
    // screen rectangle, taken into the parent's client coordinates, gives the offset in its upper
    // left corner.
    if (query.Kind == bqBitmap) {
      RECT bounds;
      ::GetWindowRect(window, &bounds);
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
      query.X += bounds.left;
      query.Y += bounds.top;
    }
    return;
  }
  answerWithColour(GlobalColor(DefaultSkinTables()));
}

void TsCommonData::GetParentBackgroundInfo(TsBackgroundInfo& info) {
  if (Skinned() && OwnerControl != nullptr) {
    TsBackgroundQuery query;
    if (OwnerControl->Parent() != nullptr) {
      QueryControlBackground(query, OwnerControl->Parent(), false);
    } else if (TWinControl* windowed = Windowed(OwnerControl); windowed != nullptr && windowed->HandleAllocated()) {
      QueryWindowBackground(query, ::GetParent(windowed->Handle()), false);
    }
    // A skinned owner with neither a parent nor a window handle has asked nobody, and the query is
    // then converted just as it was constructed.
    info = BackgroundQueryToInfo(query);
    return;
  }
  info.X = 0;
  info.Y = 0;
  info.Color = GetBackgroundColour(0, nullptr);
  info.Ready = false;
}

void GetWindowParentBackgroundInfo(HWND window, TsBackgroundInfo& info) {
  info.Ready = false;
  HWND parent = window != nullptr ? ::GetParent(window) : nullptr;
  if (parent == nullptr) {
    info = DefaultBackgroundInfo;
    return;
  }
  TsBackgroundQuery query;
  QueryWindowBackground(query, parent, false);
  info = BackgroundQueryToInfo(query);
}

void TsCommonData::PrepareCacheBitmap() {
  // An element constructed without a cache gets one at its first painting.
  if (!CacheBitmap) CacheBitmap = std::make_unique<TBitmap>(0, 0, pf32bit);
  // Pixels are read and written directly at four bytes each, as the border painter does, so
  // another format would make those addresses wrong.
  if (CacheBitmap->HandleType() != bmDIB || CacheBitmap->PixelFormat() != pf32bit) CacheBitmap->SetPixelFormat(pf32bit);
  if (OwnerControl == nullptr) return;
  // Resized on a difference alone, so a cache of the right size keeps the pixels already painted
  // in it.
  if (CacheBitmap->Width() != OwnerControl->Width() || CacheBitmap->Height() != OwnerControl->Height())
    CacheBitmap->SetSize(OwnerControl->Width(), OwnerControl->Height());
}

Integer TsCommonData::MaxBorderWidth() const {
  const TsMaskData* mask = ImageAt(GetSkinManager(), BorderMaskIndex);
  if (mask == nullptr || (mask->DrawMode & dmNoStateZero) != 0) return 0;
  // One number stands for all four sides: borders of 3, 5, 3 and 4 give 5.
  return std::max({mask->BorderLeft, mask->BorderTop, mask->BorderRight, mask->BorderBottom});
}

void TsCommonData::BeginUpdate() {
  ++UpdateCount;
  // Set again at each nested call, which does no harm, as EndUpdate clears both flags only once
  // the count is back at 0.
  Updating = true;
  SkinState |= ssInsideUpdate;
  if (OwnerControl != nullptr) {
    PerformSkinCommand(OwnerControl, scUpdateBegun);
  } else if (TCustomForm* form = SkinnedForm(); form != nullptr && form->HandleAllocated()) {
    SendSkinCommand(form->Handle(), scUpdateBegun);
  }
}

void TsCommonData::EndUpdate(bool repaint) {
  // An inner EndUpdate leaves the element updating: the outer update is not over.
  if (UpdateCount > 0) --UpdateCount;
  // The count is not taken below 0, so a surplus call cannot cancel out a later BeginUpdate.
  if (UpdateCount > 0) return;
  Updating = false;
  SkinState &= static_cast<Word>(~ssInsideUpdate);
  if (OwnerControl != nullptr) {
    PerformSkinCommand(OwnerControl, scUpdateEnded);
  } else if (TCustomForm* form = SkinnedForm(); form != nullptr && form->HandleAllocated()) {
    SendSkinCommand(form->Handle(), scUpdateEnded);
  }
  // Comes last, since a redraw made while Updating is still set would find IsUpdating true and
  // could be put off.
  if (repaint) Invalidate();
}

bool TsCommonData::IsUpdating() const {
  const TacSkinTables* manager = GetSkinManager();
  if (manager == nullptr || ManagerInState(manager, csDesigning)) return false;
  // A plain element that is not highlighted goes by its own flag and does not ask its parent. For
  // other controls the parent's update counts too, and it is asked last, after the cheaper tests.
  if (!NeedsStateRepaint()) return Updating;
  if (OwnerControl != nullptr) {
    if (BeingDestroyed(OwnerControl)) return Updating;
    if (Updating) return true;
    return OwnerControl->Parent() != nullptr &&
           SendSkinCommandToControl(OwnerControl->Parent(), scQueryUpdating) == 1;
  }
  if (TCustomForm* form = SkinnedForm(); form != nullptr && form->Parent() != nullptr)
    return SendSkinCommandToControl(form->Parent(), scQueryUpdating) == 1;
  return false;
}

bool TsCommonData::ParentIsPatterned() const {
  if (OwnerControl == nullptr) return false;
  TWinControl* parent = OwnerControl->Parent();
  if (parent == nullptr || !parent->HandleAllocated()) return false;
  return SendSkinCommand(parent->Handle(), scQueryPatterned) == 1;
}

bool TsCommonData::MustRepaintWithParent() const {
  // True is the cautious answer: at worst the element is painted once more, whereas a wrong false
  // would leave an old picture on the screen.
  if (PaintAtOnce || !Skinned() || OwnerControl == nullptr || !OwnerControl->Enabled()) return true;
  // An opaque section hides its parent, so a change of the parent's look cannot show in it.
  if (Section()->Transparency <= 0) return false;
  return ParentIsPatterned();
}

void TsCommonData::Invalidate() {
  if (OwnerControl != nullptr) {
    if (BeingDestroyed(OwnerControl) || InState(OwnerControl, csLoading)) return;
    // Raised before the test for painting, so a control that cannot paint now still carries the
    // mark that its look is out of date when it next does.
    BackgroundChanged = true;
    if (!ControlCanPaint(OwnerControl)) return;
    if (TWinControl* windowed = Windowed(OwnerControl)) {
      if (windowed->HandleAllocated())
        ::RedrawWindow(windowed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    } else {
      // A control without a window has no handle to redraw through and has to repaint itself.
      OwnerControl->Repaint();
    }
  } else if (TCustomForm* form = SkinnedForm()) {
    BackgroundChanged = true;
    if (form->HandleAllocated())
      ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
}

void TsCommonData::ReleaseGlow() {
  // -1 means that no halo is shown. The id is reset below, so a second release, such as the
  // destructor's after an earlier one, does nothing.
  if (GlowId == -1) return;
  ReleaseGlowEffect(GlowId);
  GlowId = -1;
}

namespace {

TRect ClipBoxOfWindow(HWND window) {
  const TWindowDC dc(window);
  // Zeroed first, so a failed call leaves an empty rectangle instead of stray values; WindowRectOf
  // does the same.
  RECT clip{};
  ::GetClipBox(dc.Handle(), &clip);
  return Rect(clip.left, clip.top, clip.right, clip.bottom);
}

// The result is in screen coordinates, as the halo's element rectangle is for controls without a
// window too.
TRect WindowRectOf(HWND window) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  return Rect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

}  // namespace

void TsCommonData::UpdateGlow(bool onlyIfNone, HWND window) {
  TacSkinTables* manager = GetSkinManager();
  const TsGeneralData* section = Section();
  if (manager == nullptr || !GlowAllowed(manager) || section == nullptr || section->Glow < 1) return;
  TRect element;
  TRect visible;
  HWND host = nullptr;
  if (OwnerControl != nullptr) {
    // Pressed on this control (not anywhere on the screen): the halo goes while it is held.
    const bool pressed = OwnerControl->ControlState().Contains(csLButtonDown);
    if (!MouseAbove || pressed || (onlyIfNone && GlowId != -1)) {
      ReleaseGlow();
      return;
    }
    TCustomForm* form = GetParentForm(OwnerControl);
    if (form == nullptr || !form->HandleAllocated()) return;
    // A form placed inside another control is shown in that control's window, so the halo goes
    // there; a form of its own hosts it itself.
    host = form->Parent() != nullptr && form->Parent()->HandleAllocated() ? form->Parent()->Handle() : form->Handle();
    // An MDI child's halo lies over the MDI parent form, the window the child is shown in.
    if (form->FormStyle() == fsMDIChild) {
      TCustomForm* main = Application != nullptr ? Application->MainForm() : nullptr;
      if (main != nullptr && main->FormStyle() == fsMDIForm && main->HandleAllocated()) host = main->Handle();
    }
    if (TWinControl* windowed = Windowed(OwnerControl)) {
      if (!windowed->HandleAllocated()) return;
      // The whole window, its frame included: the halo surrounds what shows of the control.
      element = WindowRectOf(windowed->Handle());
      visible = ClipBoxOfWindow(windowed->Handle());
    } else {
      TWinControl* parent = OwnerControl->Parent();
      if (parent == nullptr || !parent->HandleAllocated()) return;
      // A control without a window has no window rectangle to ask for, so its place is worked out
      // from its position in the parent's client area.
      const TPoint origin = parent->ClientToScreen(TPoint{OwnerControl->Left(), OwnerControl->Top()});
      element = Bounds(origin.X, origin.Y, OwnerControl->Width(), OwnerControl->Height());
      // The parent's visible part, in the element's own coordinates and within its size.
      TRect clip = ClipBoxOfWindow(parent->Handle());
      const TRect client = ClientRectInWindow(parent->Handle());
      // Example across: a parent clip from 0 to 300, a client area starting at 4 and a control at
      // Left 50, 100 wide, are shifted by -54 to -54 and 246, which the lines below narrow to 0
      // and 100.
      clip.Offset(-client.Left - OwnerControl->Left(), -client.Top - OwnerControl->Top());
      visible = Rect(std::max<Integer>(clip.Left, 0), std::max<Integer>(clip.Top, 0),
                     std::min<Integer>(clip.Right, OwnerControl->Width()),
                     std::min<Integer>(clip.Bottom, OwnerControl->Height()));
    }
  } else {
    if (window == nullptr) return;
    element = WindowRectOf(window);
    visible = ClipBoxOfWindow(window);
    host = TopLevelAncestor(window);
  }
  // The old halo goes after the last early return and before GlowId is overwritten, as its id
  // would otherwise be lost and the halo could no longer be released.
  ReleaseGlow();
  GlowId = CreateGlowEffect(element, visible, SkinSection, manager, host, 255, section->GlowMargin, "GLOW");
}

namespace {

// The decision for a parent section i: look further through a mostly transparent parent, else
// take i when it gives its own font.
Integer DecideOpaqueSection(TControl* parent, Integer index, Integer fallback, TacSkinTables* tables,
                            Integer state) {
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(index)];
  const Integer transparency = IsHot(section, state) ? section.HotTransparency : section.Transparency;
  // Exactly 50 still ends the search, and so does a more transparent parent with nothing above it.
  // The 0 passed on means that state applies to the nearest parent alone; those further up are
  // judged by their normal look.
  if (transparency > 50 && parent->Parent() != nullptr)
    return FindOpaqueParentSection(parent, fallback, tables, 0);
  // The search ends here even if the section gives no font of its own; the fallback is then taken
  // without looking further up.
  return section.GiveOwnFont ? index : fallback;
}

}  // namespace

// Works together with DecideOpaqueSection, each calling the other. A round moves one parent up, so
// the search ends at the latest at a control without a parent.
Integer FindOpaqueParentSection(TControl* control, Integer fallback, TacSkinTables* manager, Integer state) {
  if (control == nullptr || control->Parent() == nullptr) return fallback;
  TacSkinTables* tables = TablesOrDefault(manager);
  TWinControl* parent = control->Parent();
  if (auto* data = dynamic_cast<TsCommonData*>(GetObjectPropertyByName(parent, "SkinData"))) {
    if (data->SectionIndex >= 0 && SectionIndexValid(tables, data->SectionIndex))
      return DecideOpaqueSection(parent, data->SectionIndex, fallback, tables, state);
    // A section that these tables do not hold ends the search. Skin data without a section, at -1,
    // goes on to the question below, like a parent without skin data.
    if (data->SectionIndex >= 0) return fallback;
  }
  if (!parent->HandleAllocated()) return fallback;
  TacSectionInfo info;
  // Set before asking, so a parent that does not fill in the answer leads to the fallback.
  info.SkinIndex = -1;
  SendSkinCommand(parent->Handle(), scQuerySectionIndex, reinterpret_cast<NativeInt>(&info));
  if (!SectionIndexValid(tables, info.SkinIndex)) return fallback;
  return DecideOpaqueSection(parent, info.SkinIndex, fallback, tables, state);
}

}  // namespace tervane
