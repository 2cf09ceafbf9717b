// The painting handlers of TsSkinableMenus: popup items (with the frame of their popup window),
// dividers, caption items and menu bar items.

#include <algorithm>
#include <optional>

#include "platform/system/SysLocale.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/SkinWords.h"
#include "skin/windows/menus/MenuBitmaps.h"
#include "skin/windows/menus/PopupItemLayout.h"
#include "skin/windows/menus/SkinableMenus.h"

namespace tervane {

namespace {

constexpr UINT kTextFlags = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP;

UINT AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

TMenuItem* NextVisibleItem(const TMenuItem* item) {
  const TMenuItem* parent = item->Parent();
  if (parent == nullptr) return nullptr;
  for (Integer i = parent->IndexOf(item) + 1; i < parent->Count(); ++i)
    if (parent->Items(i)->Visible()) return parent->Items(i);
  return nullptr;
}

// The glyph a skinned system menu shows for a standard command (Webdings).
const char* SystemCommandGlyph(NativeInt command) {
  switch (command) {
    case 0xF020:
      return "0";
    case 0xF030:
      return "1";
    case 0xF060:
      return "r";
    case 0xF120:
      return "2";
    default:
      return nullptr;
  }
}

// Stops the enumeration at the first face, which answers 0 for it.
int CALLBACK StopAtFirstFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 0; }

bool FontFamilyInstalled(const char* family) {
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynA(wanted.lfFaceName, family, LF_FACESIZE);
  TScreenDC screen;
  return ::EnumFontFamiliesExA(screen.Handle(), &wanted, StopAtFirstFace, 0, 0) == 0;
}

bool IsSystemMenuItem(TMenuItem* item) {
  const TMenu* menu = item->GetParentMenu();
  return menu != nullptr && menu->Name() == "SysMenu";
}

// An item's look without its content: the level's background at its place with MENUITEM's state
// over all of it, so that a disabled item, a divider and a normal item show the same ground (a
// skin whose MENUITEM is opaque hides the icon column and the frame's inner edge behind items).
void PaintItemGround(TsSkinManager& manager, TBitmap& image, const TRect& area, TBitmap& background, TPoint at,
                     Integer state) {
  if (area.IsEmpty()) return;
  CopyToDC(image.Canvas()->Handle(), area, background, at);
  const Integer section = SectionIndexOf(&manager, "MENUITEM");
  if (!SectionIndexValid(&manager, section)) {
    // A skin without the items' section still shows which item is chosen.
    if (state > 0) FillRectSolid(image.Canvas()->Handle(), area, clHighlight);
    return;
  }
  const TsBackgroundInfo behind{&background.Dib(), at.X - area.Left, at.Y - area.Top, KeyColour, true};
  PaintSkinItemByIndex(section, "MENUITEM", behind, -1, -1, &manager, image.Dib(), {0, 0}, area, state);
}

// An item's text in its section's colours, or in the system's menu colours when the skin lacks
// the section: a skin without the menus' sections shows plain menus, not items without captions.
void WriteItemText(TCanvas& canvas, const char* text, bool enabled, TsSkinManager& manager, bool hot,
                   Integer section, UINT format, TRect rect) {
  if (SectionIndexValid(&manager, section)) {
    WriteSectionText(canvas, text, enabled, &manager, hot, section, format, rect);
    return;
  }
  if (text == nullptr) return;
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(!enabled ? clGrayText : hot ? clHighlightText : clMenuText);
  canvas.DrawText(text, rect, format);
}

TacMenuLineSource* menuLineSource = nullptr;

}  // namespace

void SetMenuLineSource(TacMenuLineSource* source) { menuLineSource = source; }
TacMenuLineSource* MenuLineSource() { return menuLineSource; }

const char* SystemCommandGlyphFont() {
  // Marlett has the same window-command symbols at the same letters; Wine, for one, ships it and no
  // Webdings, where the letters themselves would show.
  static const char* const family = FontFamilyInstalled("Webdings") ? "Webdings" : "Marlett";
  return family;
}

void TsSkinableMenus::PaintPopupFrame(HDC windowDC, const TRect& rect, TMenuItem* item, Integer extraLine,
                                      bool firstColumn, bool rightToLeft, TBitmap& background) {
  TacPopupItemPlace place;
  place.Item = rect;
  place.Level = {background.Width(), background.Height()};
  place.ExtraLineSpace = extraLine;
  place.FirstColumn = firstColumn;
  place.FirstVisible = IsFirstVisibleItem(item);
  place.LastVisible = IsLastVisibleItem(item);
  place.BorderWidth = BorderWidth;
  place.SkinBorderWidth = SkinBorderWidth();
  place.RightToLeft = rightToLeft;
  for (const TRect& strip : PopupFrameStrips(place)) CopyToDC(windowDC, strip, background, strip.TopLeft());
}

void TsSkinableMenus::DrawPopupItem(TObject* sender, TCanvas* target, const TRect& shownRect,
                                    TOwnerDrawState state) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || target == nullptr || !manager_.SkinActive()) return;
  TCanvas& canvas = *target;
  const bool firstColumn = !ItemInLaterColumn(item);
  TCanvasLock lock(canvas);
  const bool selected = state.Contains(odSelected);
  const bool hot = item->Enabled() && (selected || state.Contains(odHotLight));
  const bool rightToLeft = MenuItemReadsRightToLeft(item, TMenuItemPlace::Popup);

  // The popup window's size, or the level's measured one on a canvas of no window.
  const HWND window = ::WindowFromDC(canvas.Handle());
  // A popup window laid out right to left (its owner's layout, or asked for) would mirror the
  // item a second time, its text back to front: the item is drawn on the window's plain
  // coordinates, mirrored here by its menu's reading order alone. A canvas of no window keeps its
  // layout: without the window's width the item could not be put back at its place.
  std::optional<TUnmirroredLayout> plainLayout;
  if (window != nullptr) plainLayout.emplace(canvas.Handle());
  TRect rect = shownRect;
  if (plainLayout && plainLayout->WasMirrored()) {
    RECT client{};
    ::GetClientRect(window, &client);
    rect = MirroredIn(shownRect, client.right - client.left);
  }
  TSize level;
  if (window != nullptr) {
    RECT windowRect{};
    ::GetWindowRect(window, &windowRect);
    level = {windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
  } else {
    level = {PopupWidth(canvas, item) + 2 * BorderWidth, PopupHeight(canvas, item) + 2 * BorderWidth};
  }
  TacPopupBitmap* entry = FindPopupBitmap(item, level.cx, window, level.cy);
  if (entry != nullptr && window != nullptr && entry->Window != window &&
      (entry->Image->Width() != level.cx || entry->Image->Height() != level.cy || entry->Window == nullptr ||
       !::IsWindow(entry->Window))) {
    // Made for a window that is gone or for another size: the level shows again, made anew.
    DropPopupBitmap(entry);
    entry = FindPopupBitmap(item, level.cx, window, level.cy);
  }
  TBitmap* background = entry != nullptr ? entry->Image.get() : nullptr;
  const Integer extraLine = ExtraLineSpace(entry);

  if (window != nullptr && background != nullptr) {
    TWindowDC windowDC(window);
    const TUnmirroredLayout plainWindowLayout(windowDC.Handle());
    PaintPopupFrame(windowDC.Handle(), rect, item, extraLine, firstColumn, rightToLeft, *background);
  } else if (window == nullptr && Application != nullptr) {
    MSG queued{};
    if (!::PeekMessageA(&queued, Application->Handle(), kPopupPaintMessage, kPopupPaintLastMessage, PM_NOREMOVE))
      ::PostMessageA(Application->Handle(), kPopupPaintMessage, 0, reinterpret_cast<LPARAM>(item));
  }

  const TsMenuItemType type = PopupItemType(item->Caption());
  if (type == smDivider && background != nullptr) {
    lastItemType_ = smDivider;
    DrawDivider(canvas, rect, *entry, *background, rightToLeft);
  } else if (type == smCaption && background != nullptr) {
    lastItemType_ = smCaption;
    DrawCaptionItem(canvas, rect, *entry, *background, item, rightToLeft);
  } else if (type == smNormal) {
    lastItemType_ = smNormal;
  }
  if (type == smNormal && background != nullptr) {
    TacPopupItemPlace place;
    place.Item = rect;
    place.Level = {background->Width(), background->Height()};
    place.ExtraLineSpace = extraLine;
    place.FirstColumn = firstColumn;
    place.RightToLeft = rightToLeft;
    // Hidden items are not in the system's menu: the column ends at the last item shown, and the
    // item after this one on the screen is the next visible one, whatever hidden items lie between.
    place.LastVisible = IsLastVisibleItem(item);
    const TMenuItem* next = NextVisibleItem(item);
    place.NextStartsColumn = next != nullptr && next->Break() != mbNone;
    // A break on the first item shown starts no new column: no gap lies left of it, and its left
    // edge minus 4 would be the frame's.
    place.StartsColumn = item->Break() != mbNone && !IsFirstVisibleItem(item);
    for (const TacImageCopy& fill : PopupColumnFills(place))
      CopyToDC(canvas.Handle(), fill.Target, *background, fill.Source);

    const TacItemImagePlace imagePlace = PopupItemImagePlace(place);
    if (imagePlace.Size.cx > 0 && imagePlace.Size.cy > 0) {
      TBitmap image(imagePlace.Size.cx, imagePlace.Size.cy, pf32bit);
      TDib& pixels = image.Dib();
      const TRect whole{0, 0, imagePlace.Size.cx, imagePlace.Size.cy};
      PaintItemGround(manager_, image, whole, *background, imagePlace.BackgroundAt,
                      item->Enabled() && selected ? 1 : 0);
      // A disabled item is dimmed towards its own ground, not the bare level behind it.
      std::optional<TDib> ground;
      if (!item->Enabled()) ground.emplace(pixels);

      const TSize glyph = MenuItemGlyphSize(item);
      const bool rightToLeft = place.RightToLeft;
      TacItemPartsFacts facts;
      facts.RightToLeft = rightToLeft;
      facts.Image = imagePlace.Size;
      facts.Glyph = glyph;
      facts.Margin = Margin;
      facts.Spacing = Spacing;
      const TsBackgroundInfo onImage{&pixels, 0, 0, KeyColour, true};

      TCustomImageList* images = MenuItemImages(item);
      // The check mark, unless a picture of the item's own shows the check (on a pressed backdrop).
      if (item->Checked() && !item->HasBitmap() && images == nullptr) {
        Integer check = item->RadioItem() ? ImageIndexOf(&manager_, "GLOBALINFO", "RADIOCHECKED")
                                          : ImageIndexOf(&manager_, "GLOBALINFO", "CHECK");
        if (!ImageIndexValid(&manager_, check)) check = ImageIndexOf(&manager_, "GLOBALINFO", "BOXCHECKED");
        if (ImageIndexValid(&manager_, check)) {
          const TsMaskData& mark = manager_.ImageTable()[static_cast<std::size_t>(check)];
          facts.CheckFrame = {MaskFrameWidth(mark), MaskFrameHeight(mark)};
          const TPoint at = PopupItemParts(facts).Check;
          DrawMaskImage(pixels, at, item->Enabled() && selected ? 1 : 0, onImage, mark, mbNormal);
        }
      }

      TCanvas& imageCanvas = *image.Canvas();
      const TacItemParts parts = PopupItemParts(facts);
      const Integer textSection = SectionIndexOf(&manager_, "MENUITEM");
      // A checked item with a picture shows it on a pressed button.
      auto paintPressedBackdrop = [&] {
        if (!item->Checked()) return;
        const Integer pressed = SectionIndexOf(&manager_, "SPEEDBUTTON_SMALL");
        if (!SectionIndexValid(&manager_, pressed)) return;
        TDib under(pixels);
        PaintSkinItemByIndex(pressed, "SPEEDBUTTON_SMALL", {&under, 0, 0, KeyColour, true}, -1, -1, &manager_, pixels,
                             {0, 0},
                             {parts.Glyph.X - 1, parts.Glyph.Y - 1, parts.Glyph.X + glyph.cx + 1,
                              parts.Glyph.Y + glyph.cy + 1},
                             2);
      };
      if (images != nullptr) {
        paintPressedBackdrop();
        images->Draw(&imageCanvas, parts.Glyph.X, parts.Glyph.Y, item->ImageIndex(), true);
      } else if (item->HasBitmap()) {
        TBitmap& bitmap = *item->Bitmap();
        paintPressedBackdrop();
        if (bitmap.PixelFormat() == pf32bit) {
          CopyNonKeyPixels(pixels, bitmap.Dib(), parts.Glyph.X, KeyColour, parts.Glyph.Y);
        } else {
          imageCanvas.Draw(parts.Glyph.X, parts.Glyph.Y, bitmap);
        }
      } else if (const char* symbol = IsSystemMenuItem(item) ? SystemCommandGlyph(item->Tag()) : nullptr) {
        imageCanvas.Font()->SetName(SystemCommandGlyphFont());
        imageCanvas.Font()->SetCharset(SYMBOL_CHARSET);
        imageCanvas.Font()->SetSize(10);
        imageCanvas.Font()->SetStyle({});
        const Integer h = imageCanvas.TextHeight(symbol);
        const Integer top = (imagePlace.Size.cy - h) / 2;
        const Integer right = imagePlace.Size.cx;
        if (rightToLeft) {
          WriteItemText(imageCanvas, symbol, item->Enabled(), manager_, hot, textSection,
                           DT_RIGHT | DT_SINGLELINE, {right - h - 4, top, right - 4, top + h});
        } else {
          WriteItemText(imageCanvas, symbol, item->Enabled(), manager_, hot, textSection,
                           DT_LEFT | DT_SINGLELINE, {4, top, h + 14, top + h});
        }
      }

      SetItemFont(imageCanvas, item);
      TFontStyles style = imageCanvas.Font()->Style();
      if (state.Contains(odDefault)) {
        style.Include(fsBold);
      } else {
        style.Exclude(fsBold);
      }
      imageCanvas.Font()->SetStyle(style);
      AnsiString caption = item->Caption();
      UINT flags = kTextFlags;
      if (!caption.empty() && caption.front() == '\x08') {
        // A caption led by a backspace goes to the right edge.
        caption = caption.substr(1) + "      ";
        flags |= DT_RIGHT;
      } else if (rightToLeft) {
        // Mirrored: the caption ends at the glyph column.
        flags |= DT_RIGHT;
      } else {
        flags |= AlignmentFlag(Alignment);
      }
      const UINT reading = rightToLeft ? DT_RTLREADING : 0;
      flags |= reading;
      if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
      WriteItemText(imageCanvas, caption.c_str(), item->Enabled(), manager_, hot, textSection, flags, parts.Text);

      const AnsiString shortCut = ShortCutToText(item->ShortCut());
      if (!shortCut.empty()) {
        TRect measured;
        imageCanvas.DrawText(shortCut, measured, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
        facts.TextWidth = measured.Width();
        WriteItemText(imageCanvas, shortCut.c_str(), item->Enabled(), manager_, hot, textSection,
                         DT_VCENTER | DT_SINGLELINE | reading, PopupItemParts(facts).ShortCut);
      }

      if (OnDrawItem) OnDrawItem(item, &imageCanvas, whole, state, smNormal);

      if (ground) {
        // Disabled: 40 % of the item over 60 % of its ground.
        BlendWithKeyColour(pixels, 0, 0, KeyPixel, 0.4, {0, 0, whole.Right - 1, whole.Bottom - 1}, *ground);
      }
      CopyToDC(canvas.Handle(), {imagePlace.At.X, imagePlace.At.Y, imagePlace.At.X + imagePlace.Size.cx,
                                 imagePlace.At.Y + imagePlace.Size.cy},
               image, {0, 0});
      if (item->MenuIndex() == 0)
        for (const TacImageCopy& strip : PopupExtraLineCopy(place))
          CopyToDC(canvas.Handle(), strip.Target, *background, strip.Source);
    }
  }
  // The program's own painting gets the DC and the rectangle as the system gave them.
  plainLayout.reset();
  if (item->OnDrawItem) item->OnDrawItem(item, &canvas, shownRect, selected);
}

void TsSkinableMenus::DrawDivider(TCanvas& canvas, const TRect& rect, const TacPopupBitmap& entry, TBitmap& background,
                                  bool rightToLeft) {
  const Integer extraLine = ExtraLineSpace(&entry);
  const TSize size{rect.Width(), rect.Height()};
  if (size.cx <= 0 || size.cy <= 0) return;
  // Right to left, the extra line and the icon column are at the item's right: the line mirrored.
  TRect line = DividerLine(size, extraLine, iconColumnWidth_, Margin, Spacing);
  if (rightToLeft) line = MirroredIn(line, size.cx);
  const Integer section = SectionIndexOf(&manager_, "DIVIDERV");
  const Integer mask = InheritedImageIndexOf(&manager_, section, "DIVIDERV", "BORDERSMASK");
  const TPoint from{rect.Left + kPopupClientOffset, rect.Top + kPopupClientOffset};
  // The divider stands on the ground its neighbours show; the extra line's strip keeps the level's.
  TBitmap image(size.cx, size.cy, pf32bit);
  CopyToDC(image.Canvas()->Handle(), {0, 0, size.cx, size.cy}, background, from);
  const TRect own = ItemSpanBesideExtraLine(size, extraLine, rightToLeft);
  PaintItemGround(manager_, image, own, background, {from.X + own.Left, from.Y}, 0);
  if (!SectionIndexValid(&manager_, section) || !ImageIndexValid(&manager_, mask)) {
    CopyToDC(canvas.Handle(), rect, image, {0, 0});
    TColor colour = manager_.LoadedSkin().BorderColor;
    if (colour == KeyColour) colour = clBtnShadow;
    canvas.Pen()->SetColor(colour);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    canvas.MoveTo(rect.Left + line.Left, rect.Top);
    canvas.LineTo(rect.Left + line.Right, rect.Top);
    return;
  }
  TDib under(image.Dib());
  PaintMaskNineSlice(image.Dib(), line, true, 0, manager_.ImageTable()[static_cast<std::size_t>(mask)],
                     {&under, 0, 0, KeyColour, true});
  CopyToDC(canvas.Handle(), rect, image, {0, 0});
}

void TsSkinableMenus::DrawCaptionItem(TCanvas& canvas, const TRect& rect, const TacPopupBitmap& entry,
                                      TBitmap& background, TMenuItem* item, bool rightToLeft) {
  const Integer extraLine = ExtraLineSpace(&entry);
  const TSize size{rect.Width(), rect.Height()};
  if (size.cx <= 0 || size.cy <= 0) return;
  const TRect own = ItemSpanBesideExtraLine(size, extraLine, rightToLeft);
  TBitmap image(size.cx, size.cy, pf32bit);
  // The extra line's strip and the item's one-pixel frame show the background.
  CopyToDC(image.Canvas()->Handle(), {0, 0, size.cx, size.cy}, background,
           {rect.Left + kPopupClientOffset, rect.Top + kPopupClientOffset});
  AnsiString name = "MENUCAPTION";
  Integer section = SectionIndexOf(&manager_, name);
  if (!SectionIndexValid(&manager_, section)) section = SectionIndexOf(&manager_, name = "TOOLBAR");
  if (SectionIndexValid(&manager_, section)) {
    const TRect inner{own.Left + 1, 1, own.Right - 1, size.cy - 1};
    PaintSkinItemByIndex(section, name, {&background.Dib(), rect.Left + kPopupClientOffset,
                                         rect.Top + kPopupClientOffset, KeyColour, true},
                         -1, -1, &manager_, image.Dib(), {0, 0}, inner, 0);
  }
  TCanvas& imageCanvas = *image.Canvas();
  imageCanvas.Font()->Assign(&captionFont_);
  TacCharSet dash;
  dash.Include('-');
  const AnsiString title = ExtractWordBySet(1, item->Caption(), dash);
  WriteItemText(imageCanvas, title.c_str(), true, manager_, false, section,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX, own);
  CopyToDC(canvas.Handle(), rect, image, {0, 0});
}

void TsSkinableMenus::DrawMainMenuItem(TObject* sender, TCanvas* target, const TRect& shownRect,
                                       TOwnerDrawState state) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || target == nullptr || !manager_.SkinActive()) return;
  const TSize size{std::max(shownRect.Width(), 0), std::max(shownRect.Height(), 0)};
  if (size.cx == 0 || size.cy == 0) return;
  TCanvasLock lock(*target);
  const bool hot = item->Enabled() && (state.Contains(odSelected) || state.Contains(odHotLight));
  const HWND window = ::WindowFromDC(target->Handle());
  // Painted on a window (not into a form's picture of itself): remembered while it shows hot.
  if (window != nullptr) {
    if (hot)
      hotMainMenuItem_ = {item, window, shownRect};
    else if (hotMainMenuItem_.Item == item && hotMainMenuItem_.Window == window)
      ClearHotMainMenuItem();
  }
  // A form laid out right to left mirrors its menu bar's DC, pictures included: the item would
  // come out back to front. It is drawn on the window's plain coordinates (the bar lies in the
  // window's frame), mirrored here by its menu's reading order alone.
  // A canvas of no window keeps its layout: without the window's width the item could not be put
  // back at its place.
  std::optional<TUnmirroredLayout> plainLayout;
  if (window != nullptr) plainLayout.emplace(target->Handle());
  TRect rect = shownRect;
  if (plainLayout && plainLayout->WasMirrored()) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    rect = MirroredIn(shownRect, frame.right - frame.left);
  }
  TBitmap image(size.cx, size.cy, pf32bit);
  const TRect whole{0, 0, size.cx, size.cy};
  // Behind the item: the skinned frame's menu line where the item lies in it (a gradient or a
  // picture runs on under the items), else the bar's own section.
  const Integer line = SectionIndexOf(&manager_, "MENULINE");
  TacMenuLinePlace linePlace;
  bool onLine = false;
  try {
    onLine = menuLineSource != nullptr && menuLineSource->Find(item, target->Handle(), rect, linePlace) &&
             linePlace.Picture != nullptr && !linePlace.Picture->Empty() &&
             linePlace.Picture->PixelFormat() == pf32bit;
  } catch (const Exception&) {
    onLine = false;  // a form going away meanwhile: the bar's section does
    linePlace = {};
  }
  if (onLine) {
    CopyToDC(image.Canvas()->Handle(), whole, *linePlace.Picture, linePlace.At);
  } else if (SectionIndexValid(&manager_, line)) {
    PaintSectionOver(image.Dib(), line, "MENULINE", whole, &manager_);
  }
  std::optional<TDib> ground;
  if (!item->Enabled()) ground.emplace(image.Dib());
  const Integer section = SectionIndexOf(&manager_, "MENUITEM");
  if (SectionIndexValid(&manager_, section)) {
    TDib under(image.Dib());
    PaintSkinItemByIndex(section, "MENUITEM", {&under, 0, 0, KeyColour, true}, -1, -1, &manager_, image.Dib(),
                         {0, 0}, whole, hot ? 1 : 0);
  }
  Integer glyphArea = 0;
  TCanvas& imageCanvas = *image.Canvas();
  TMenu* menu = item->GetParentMenu();
  const bool rightToLeft = MenuItemReadsRightToLeft(item, TMenuItemPlace::Bar);
  // 3 pixels from the item's leading edge (the right one when it reads right to left).
  auto glyphLeft = [&](Integer width) { return rightToLeft ? size.cx - width - 3 : 3; };
  // The list's image before the item's own bitmap, as the item was measured.
  if (TCustomImageList* images = menu != nullptr ? menu->Images() : nullptr;
      images != nullptr && item->ImageIndex() >= 0) {
    // Drawn enabled: a disabled item is dimmed whole below.
    images->Draw(&imageCanvas, glyphLeft(images->Width()), (size.cy - images->Height()) / 2, item->ImageIndex(),
                 true);
    glyphArea = images->Width() + 6;
  } else if (item->HasBitmap()) {
    TBitmap& bitmap = *item->Bitmap();
    imageCanvas.Draw(glyphLeft(bitmap.Width()), item->Enabled() ? (size.cy - bitmap.Height()) / 2 : 1, bitmap);
    glyphArea = bitmap.Width() + 6;
  }
  if (Screen != nullptr) imageCanvas.Font()->Assign(Screen->MenuFont());
  if (TCustomForm* form = GetOwnerForm(item)) imageCanvas.Font()->SetCharset(form->Font()->Charset());
  if (state.Contains(odDefault)) imageCanvas.Font()->SetStyle(TFontStyles(fsBold));
  UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | AlignmentFlag(Alignment);
  if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
  if (rightToLeft) flags |= DT_RTLREADING;
  const TRect text = rightToLeft ? TRect{Margin, 0, size.cx - Margin - glyphArea, size.cy}
                                 : TRect{Margin + glyphArea, 0, size.cx - Margin, size.cy};
  const Integer textSection = SectionIndexValid(&manager_, line) ? line : section;
  // A form with extended borders is shown through its layered window's per-pixel alpha: text
  // drawn by plain GDI would leave its strokes transparent there. The colours are those of the
  // plain road: contours when enabled, the dimmed font colour when not.
  if (linePlace.ExtendedBorders && item->Enabled())
    DrawSectionText(image, item->Caption().c_str(), true, &manager_, hot, textSection, flags, text);
  else if (linePlace.ExtendedBorders)
    DrawDisabledSectionText(image, item->Caption().c_str(), &manager_, textSection, flags, text);
  else
    WriteItemText(imageCanvas, item->Caption().c_str(), item->Enabled(), manager_, hot, textSection, flags, text);
  if (OnDrawItem)
    OnDrawItem(item, &imageCanvas,
               rightToLeft ? TRect{size.cx - glyphArea, 0, size.cx, size.cy} : TRect{0, 0, glyphArea, size.cy}, state,
               smTopLine);
  // Disabled: the ground shows through 60 %.
  if (ground) CopyBitmapAt(image.Dib(), *ground, 102, {0, 0}, whole);
  CopyToDC(target->Handle(), rect, image, {0, 0});
}

}  // namespace tervane
