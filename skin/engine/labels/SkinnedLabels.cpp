/*
 * Paints labels that have no window in the colours of the default manager's skin, looked up afresh
 * at each paint. Paint first settles the font colour and the section under a process-wide guard,
 * then paints the section's item behind the label, and the text drawing that follows reads the
 * section index Paint left. The shadowed label adds a blurred text mask mixed over the background,
 * with the text drawn on top. The shadow and kind objects only hold settings and invalidate their
 * label when one changes.
 */
#include "skin/engine/labels/SkinnedLabels.h"

#include <algorithm>

#include "platform/core/FlagGuard.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/ControlBackground.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// The key colour that means "no colour" in a skin.
constexpr TColor kNoColour = 0xFF00FF;

bool paintGuard = false;       // a label paint is adjusting its font
bool fontChangeGuard = false;  // a label is answering a font change

// The default manager's tables while its skin is active, else null.
TacSkinTables* ActiveTables() {
  TacSkinTables* tables = DefaultSkinTables();
  // Asked again on each use instead of being kept, so a skin switched off between two paints is
  // noticed at the next one.
  return tables != nullptr && tables->LoadedSkin().Active ? tables : nullptr;
}

const TsGeneralData* SectionAt(TacSkinTables* tables, Integer index) {
  // An index that names no section becomes null here, so callers test the pointer and need no
  // range check of their own.
  if (!SectionIndexValid(tables, index)) return nullptr;
  return &tables->SectionTable()[static_cast<std::size_t>(index)];
}

void SetFontColour(TFont& font, TColor colour) {
  // An equal colour leaves the font untouched, so repainting with an unchanged skin changes
  // nothing.
  if (font.Color() != colour) font.SetColor(colour);
}

bool BeingDestroyed(const TComponent& component) { return component.ComponentState().Contains(csDestroying); }

}  // namespace

// ---- TsCustomLabel ----

TsCustomLabel::TsCustomLabel(TComponent* owner) : TCustomLabel(owner) { SetTransparent(true); }

bool TsCustomLabel::PaintGuardSet() { return paintGuard; }

void TsCustomLabel::SetSkinSection(const AnsiString& value) {
  // Only the name is stored; the next paint turns it into an index, so a section may be named
  // before a skin is active.
  if (value == skinSection_) return;
  skinSection_ = value;
  Invalidate();
}

TFont* TsCustomLabel::GetCurrentFont() {
  TFont* font = Font();
  TacSkinTables* tables = ActiveTables();
  if (tables == nullptr) return font;
  const Integer index = FindOpaqueParentSection(this, -1, tables, 0);
  const TsGeneralData* section = SectionAt(tables, index);
  // Without an opaque parent section the skin's global text colour stands in, and the no-colour
  // key then leaves the font as it was.
  const TColor colour = section != nullptr ? section->StateProps[0].FontColor : GlobalTextColor(tables);
  if (colour != kNoColour) SetFontColour(*font, colour);
  return font;
}

void TsCustomLabel::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_FONTCHANGED:
      // A label's own paint changed its colour: nothing to redo.
      if (BeingDestroyed(*this) || fontChangeGuard || paintGuard) return;
      {
        // Held while the label resizes and invalidates, so a font change raised by either returns
        // at the test above instead of recursing.
        const TFlagGuard guard(fontChangeGuard);
        if (AutoSize()) AdjustBounds();
        Invalidate();
      }
      // The message ends here and the base class does not see it; the resize and the invalidation
      // above are the whole reaction.
      return;
    default: break;
  }
  TCustomLabel::WndProc(message);
  if (!IsSkinCommand(message) || BeingDestroyed(*this)) return;
  const Word command = SkinCommandOf(message);
  // LParam names the tables whose skin went away, and another manager's removal is ignored. The
  // test against 0 matters when there is no default manager: a null pointer would otherwise match
  // an LParam of 0.
  if (command == scSkinRemoved && message.LParam == reinterpret_cast<NativeInt>(DefaultSkinTables()) &&
      message.LParam != 0) {
    SetFontColour(*Font(), clWindowText);
  } else if (command == scReloadLook && ComponentState().Contains(csDesigning)) {
    Invalidate();
  }
}

void TsCustomLabel::Paint() {
  SectionIndex = -1;
  // A paint that starts while another label holds the guard skips this block, keeps its font as it
  // is and paints no item, since its index stays -1.
  if (!BeingDestroyed(*this) && !paintGuard) {
    const TFlagGuard guard(paintGuard);
    TFont* current = GetCurrentFont();
    // GetCurrentFont here recolours and returns the label's own font, so the copy runs only when
    // an override answers a different one.
    if (current != Font()) Font()->Assign(current);
    // Comes after the parent's colour so that the label's own section, when it is found, has the
    // last word.
    if (TacSkinTables* tables = ActiveTables(); tables != nullptr && !skinSection_.empty()) {
      SectionIndex = SectionIndexOf(tables, skinSection_);
      if (const TsGeneralData* section = SectionAt(tables, SectionIndex))
        SetFontColour(*Font(), section->StateProps[0].FontColor);
    }
  }
  // The item has to be painted before the base class paints, or it would cover the text. The
  // parent's background is queried first and handed to the item painter.
  if (SectionIndex > 0 && Parent() != nullptr) {
    TsBackgroundQuery query;
    QueryControlBackground(query, Parent(), false);
    PaintSkinItemToDC(SectionIndex, skinSection_, BackgroundQueryToInfo(query), nullptr, Canvas()->Handle(),
                      TPoint{Left(), Top()}, Rect(0, 0, Width(), Height()), 0);
  }
  TCustomLabel::Paint();
  SectionIndex = -1;
}

void TsCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  if (Enabled() || ActiveTables() == nullptr) {
    TCustomLabel::DoDrawText(rect, flags);
    return;
  }
  const AnsiString text = TextToDraw(flags);
  TCanvas& canvas = *Canvas();
  canvas.SetFont(*Font());
  // By the 40 / 60 mix, black text on a white parent comes out at about 153 in each channel. The
  // colour is set after SetFont, which would otherwise replace it.
  const TColor mixed = static_cast<TColor>(
      BlendColours(ColorToRGB(Font()->Color()), ColorToRGB(ControlBackgroundColour(Parent())), 0.4));
  canvas.Font()->SetColor(mixed);
  canvas.DrawText(text, rect, flags);
}

// ---- TsShadow and TsKind ----

void TsShadow::SetBlurCount(Integer value) {
  if (value == blurCount_) return;
  blurCount_ = value;
  label_.Invalidate();
}

void TsShadow::SetDistance(Integer value) {
  if (value == distance_) return;
  distance_ = value;
  label_.Invalidate();
}

void TsShadow::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  SplitColour(color_);
  label_.Invalidate();
}

void TsShadow::SetMode(TsShadowMode value) {
  if (value == mode_) return;
  mode_ = value;
  // A paint in skin mode leaves the skin's colour in the split components; this puts the shadow's
  // own colour back until the next paint.
  SplitColour(color_);
  label_.Invalidate();
}

void TsShadow::SplitColour(TColor colour) {
  // The split works on a resolved RGB value, so a system colour constant can be passed, and color_
  // itself is not changed.
  const TColor rgb = ColorToRGB(colour);
  red_ = RedOf(rgb);
  green_ = GreenOf(rgb);
  blue_ = BlueOf(rgb);
}

void TsKind::SetKindType(TsKindType value) {
  if (value == kindType_) return;
  kindType_ = value;
  label_.Invalidate();
}

void TsKind::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  label_.Invalidate();
}

// ---- TsLabelFX ----

TsLabelFX::TsLabelFX(TComponent* owner)
    : TsCustomLabel(owner),
      shadow_(std::make_unique<TsShadow>(*this)),
      kind_(std::make_unique<TsKind>(*this)),
      shadowImage_(std::make_unique<TBitmap>(0, 0, pf32bit)) {
  SectionIndex = -1;
}

TsLabelFX::~TsLabelFX() = default;

TsLabelFX::TShadowLook TsLabelFX::CurrentShadow() {
  TShadowLook look;
  switch (shadow_->Mode()) {
    // The blur of 0 in this result is what DoDrawText takes as "no shadow". The split components
    // keep their earlier values.
    case smNone: return look;
    case smSkin1:
      // A skin whose Shadow1Blur is -1 defines no shadow, so the label's own settings are used, as
      // they are without an active skin.
      if (TacSkinTables* tables = ActiveTables(); tables != nullptr && tables->LoadedSkin().Shadow1Blur != -1) {
        const TsSkinData& skin = tables->LoadedSkin();
        look = {skin.Shadow1Color, std::min<Integer>(skin.Shadow1Blur, kMaxShadowBlur),
                std::clamp<Integer>(skin.Shadow1Offset, -kMaxShadowDistance, kMaxShadowDistance)};
        break;
      }
      [[fallthrough]];
    case smCustom: look = {shadow_->Color(), shadow_->BlurCount(), shadow_->Distance()}; break;
  }
  // BuildShadowImage mixes with these components and not with look.Colour, so this must run before
  // it in each paint.
  shadow_->SplitColour(look.Colour);
  return look;
}

TColor TsLabelFX::TextColour(Integer& textSection) {
  textSection = -1;
  switch (kind_->KindType()) {
    case ktStandard: return Color();
    case ktCustom: return kind_->Color();
    case ktSkin: break;
  }
  // For ktSkin the order is the label's own section, then the left text colour of GLOBALINFO
  // unless it is -1, then the kind's colour.
  TacSkinTables* tables = ActiveTables();
  if (tables == nullptr) return kind_->Color();
  if (!SkinSection().empty()) textSection = SectionIndexOf(tables, SkinSection());
  if (SectionIndexValid(tables, textSection)) return kind_->Color();  // the skinned text output colours it
  // The caller takes 0 and above as a section to draw with, so an index that failed the check must
  // not be passed on.
  textSection = -1;
  const TsGeneralData* global = SectionAt(tables, SectionIndexOf(tables, "GLOBALINFO"));
  if (global != nullptr && global->StateProps[0].TCLeft != -1) return global->StateProps[0].TCLeft;
  return kind_->Color();
}

void TsLabelFX::DoDrawText(TRect& rect, UINT flags) {
  if (ComponentState().Contains(csLoading) || (shadow_->Mode() == smNone && SectionIndex < 0)) {
    TsCustomLabel::DoDrawText(rect, flags);
    return;
  }
  const TShadowLook look = CurrentShadow();
  // Stored before the branches below because measuring, the shadow picture and the final text all
  // use the same reach.
  reach_ = ShadowReach(look.Distance, look.Blur);
  if (!Enabled()) {
    // Engraved, without a shadow: the platform's disabled look.
    TCustomLabel::DoDrawText(rect, flags);
    return;
  }
  const AnsiString text = TextToDraw(flags);
  TCanvas& canvas = *Canvas();
  canvas.SetFont(*Font());
  canvas.Brush()->SetStyle(bsClear);

  Integer textSection = -1;
  const TColor colour = TextColour(textSection);
  const bool shadowed = look.Colour != clNone && look.Blur != 0;
  // Measuring must draw nothing, so it leaves before the picture is built. The growth added to the
  // rectangle makes room for the insets taken off again when painting.
  if ((flags & DT_CALCRECT) || !shadowed) {
    canvas.Font()->SetColor(colour);
    canvas.DrawText(text, rect, flags);
    if ((flags & DT_CALCRECT) && shadowed) {
      rect.Right += reach_.Growth();
      rect.Bottom += reach_.Growth();
    }
    return;
  }

  BuildShadowImage(text, rect, flags, look);
  {
    // The picture already holds the background with the shadow mixed in, so a plain copy over the
    // canvas loses nothing. The text has to follow it.
    TCanvasLock lock(*shadowImage_->Canvas());
    ::BitBlt(canvas.Handle(), 0, 0, shadowImage_->Width(), shadowImage_->Height(), shadowImage_->Canvas()->Handle(),
             0, 0, SRCCOPY);
  }
  // With TopLeft -3 and RightBottom 5, a rectangle from 0 to 100 becomes 3 to 95 on both axes.
  TRect inner = rect;
  inner.Left -= reach_.TopLeft;
  inner.Top -= reach_.TopLeft;
  inner.Right -= reach_.RightBottom;
  inner.Bottom -= reach_.RightBottom;
  if (textSection >= 0) {
    WriteSectionText(canvas, text.c_str(), Enabled(), nullptr, false, textSection, flags, inner);
  } else {
    canvas.Font()->SetColor(colour);
    canvas.DrawText(text, inner, flags);
  }
}

void TsLabelFX::BuildShadowImage(const AnsiString& text, const TRect& rect, UINT flags, const TShadowLook& look) {
  // The picture covers the canvas from its origin to the text rectangle's far corner, so that a
  // text placed lower (a centred or bottom layout) keeps its whole shadow.
  const Integer width = std::max<Integer>(0, rect.Right);
  // Clamped at 0 so that an empty or negative rectangle gives an empty picture instead of a
  // negative size.
  const Integer height = std::max<Integer>(0, rect.Bottom);
  TBitmap& image = *shadowImage_;
  image.SetSize(width, height);
  {
    TCanvas& picture = *image.Canvas();
    TCanvasLock lock(picture);
    // White text on black makes a mask: brightness stands for how much shadow a pixel gets,
    // whatever the final colour.
    picture.Brush()->SetColor(0);
    picture.Brush()->SetStyle(bsSolid);
    picture.FillRect(Rect(0, 0, width, height));
    picture.Brush()->SetStyle(bsClear);
    picture.SetFont(*Font());
    picture.Font()->SetColor(0xFFFFFF);
    TRect inner = rect;
    inner.Left -= reach_.TopLeft;
    inner.Top -= reach_.TopLeft;
    inner.Right -= reach_.RightBottom;
    inner.Bottom -= reach_.RightBottom;
    // The insets match those of the visible text, so the shadow lies exactly Distance pixels right
    // and down of it, or left and up when negative.
    inner.Offset(look.Distance, look.Distance);
    picture.DrawText(text, inner, flags);
    ::GdiFlush();
  }
  // GDI may batch its drawing, hence the flush before the pixels are read. The mask must be taken
  // now, because the same bitmap is overwritten with the background next.
  blurBuffer_.Build(image.Dib(), look.Blur);

  if (Transparent()) {
    // What the parent painted under the label is what the shadow darkens.
    TCanvasLock lock(*image.Canvas());
    ::BitBlt(image.Canvas()->Handle(), 0, 0, width, height, Canvas()->Handle(), 0, 0, SRCCOPY);
    ::GdiFlush();
  } else {
    // An opaque label has its own colour behind the shadow, so nothing is read back from the
    // canvas.
    TCanvasLock lock(*image.Canvas());
    image.Canvas()->Brush()->SetColor(Color());
    image.Canvas()->Brush()->SetStyle(bsSolid);
    image.Canvas()->FillRect(Rect(0, 0, width, height));
    ::GdiFlush();
  }
  ComposeShadow(image.Dib(), blurBuffer_, RGBColor(shadow_->Red(), shadow_->Green(), shadow_->Blue()));
  needRebuild_ = false;
}

}  // namespace tervane
