// The form skinner's title objects in its whole-window cache: the title icon and the caption texts
// (the form's caption and the added title) over the title bar the non-client painter drew.

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/graphics/Colors.h"
#include "platform/system/DesktopSettings.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/library/FontOptions.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/ShellIcons.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/painting/CaptionLayout.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace skin_provider_title {

// The text flags of a caption: one line, vertically centred, no prefix, cut with an ellipsis.
constexpr UINT kCaptionFlags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
// A glyph's transparent colour.
constexpr Cardinal kGlyphKey = 0xFF00FF;

// The small and large icons the shell shows for the program's file, loaded once and released
// with the module.
class TApplicationIcons {
 public:
  // The function-local static is built by the first call, so the shell is asked for these icons
  // only when a title first has to fall back to them.
  static const TApplicationIcons& Get() {
    static const TApplicationIcons icons;
    return icons;
  }
  HICON Small() const { return small_ ? small_->Handle() : nullptr; }
  HICON Large() const { return large_ ? large_->Handle() : nullptr; }

 private:
  TApplicationIcons() {
    char path[MAX_PATH] = {};
    // Without a path both pointers stay empty, `Small` and `Large` return null, and the title icon
    // falls back to the system's stock icon.
    if (::GetModuleFileNameA(nullptr, path, MAX_PATH) == 0) return;
    small_ = ShellFileIcon(path, SHGFI_SMALLICON);
    large_ = ShellFileIcon(path, SHGFI_LARGEICON);
  }

  std::unique_ptr<TIcon> small_;
  std::unique_ptr<TIcon> large_;
};

// The pixels of `rect` (clipped to the bitmap) copied out, or back in.
TDib PixelsUnder(const TDib& dib, const TRect& rect) {
  // The copy has the size of `rect`, not of its clipped part, so pixel (x, y) here is (Left + x,
  // Top + y) in the bitmap. With Left = -2, columns 0 and 1 are skipped and column 2 holds bitmap
  // column 0.
  TDib saved(rect.Width(), rect.Height(), pf32bit);
  for (Integer y = 0; y < rect.Height(); ++y) {
    const Integer row = rect.Top + y;
    if (row < 0 || row >= dib.Height()) continue;
    for (Integer x = 0; x < rect.Width(); ++x) {
      const Integer column = rect.Left + x;
      if (column < 0 || column >= dib.Width()) continue;
      std::memcpy(saved.ScanLine(y) + 4 * x, dib.ScanLine(row) + 4 * column, 4);
    }
  }
  return saved;
}

// After an icon was drawn over `saved`: the pixels it left as they were get their own alpha back,
// every other one alpha 255 (a drawn icon is opaque in the cache).
void KeepUntouchedAlpha(TDib& dib, const TRect& rect, const TDib& saved) {
  for (Integer y = 0; y < rect.Height(); ++y) {
    const Integer row = rect.Top + y;
    if (row < 0 || row >= dib.Height()) continue;
    for (Integer x = 0; x < rect.Width(); ++x) {
      const Integer column = rect.Left + x;
      if (column < 0 || column >= dib.Width()) continue;
      Byte* pixel = dib.ScanLine(row) + 4 * column;
      const Byte* before = saved.ScanLine(y) + 4 * x;
      // Only the three colour bytes are compared, because GDI drawing can change the fourth. A
      // pixel the icon painted in exactly the colour beneath it counts as untouched too. The
      // clipping matches `PixelsUnder`, so the parts of `saved` that were skipped there are not
      // read here.
      if (std::memcmp(pixel, before, 3) == 0)
        std::memcpy(pixel, before, 4);
      else
        pixel[3] = 255;
    }
  }
}

// A title glyph as a 32-bit picture: one of another format is opaque but for its key colour.
TDib GlyphPicture(TBitmap& glyph) {
  TDib picture = ReadablePixels(glyph);
  // A 32-bit glyph keeps the alpha it brings, and the key colour is not looked for in it.
  if (picture.PixelFormat() == pf32bit) return picture;
  picture.SetPixelFormat(pf32bit);
  for (Integer y = 0; y < picture.Height(); ++y) {
    Byte* pixel = picture.ScanLine(y);
    for (Integer x = 0; x < picture.Width(); ++x, pixel += 4) {
      // The bytes lie as blue, green, red, and red goes into the lowest byte. Bytes 255, 0, 255
      // give 0xFF00FF, the key, and become transparent; bytes 255, 0, 254 give 0xFF00FE and stay
      // opaque.
      const Cardinal colour = pixel[2] | (pixel[1] << 8) | (pixel[0] << 16);
      pixel[3] = colour == kGlyphKey ? 0 : 255;
      // Premultiplied: a transparent pixel shows nothing of its colour.
      if (pixel[3] == 0) std::memset(pixel, 0, 3);
    }
  }
  return picture;
}

}  // namespace skin_provider_title

namespace provider_title = skin_provider_title;

// Runs after the title bar is in the cache, since both the icon and the texts are laid over the
// pixels already there. A form without a caption, or one whose non-client area is not drawn, gets
// neither.
void TsSkinProvider::PaintTitleObjects(const TacFrameMetrics& metrics) {
  if (metrics.CaptionHeight(true) <= 0 || !drawNonClientArea_) return;
  PaintTitleIcon();
  PaintCaptionText(metrics);
}

// Takes the first source that yields a picture: the title icon's own glyph, the form's icon, the
// application window's icon, the shell's icon for the program's file, then the system's stock
// icon. A glyph is blended with its alpha; an icon goes through GDI and has its alpha repaired
// afterwards.
void TsSkinProvider::PaintTitleIcon() {
  TBitmap* cache = skinData_->CacheBitmap.get();
  if (!cache || cache->Empty() || !IconVisible()) return;
  const TRect rect = IconRect();
  if (rect.IsEmpty()) return;
  TBitmap* glyph = titleIcon_->Glyph();
  if (!glyph->Empty()) {
    const TDib picture = provider_title::GlyphPicture(*glyph);
    // GDI may batch its drawing, so the flush that follows must come before the cache's pixels are
    // touched directly.
    cache->FreeContext();
    ::GdiFlush();
    DrawAlphaGlyph(picture, cache->Dib(), rect.TopLeft());
    return;
  }

  cache->FreeContext();
  ::GdiFlush();
  // Must be taken before the icon is drawn: `KeepUntouchedAlpha` tells the icon's pixels from the
  // title's by comparing with this copy.
  const TDib saved = provider_title::PixelsUnder(cache->Dib(), rect);
  // The handle is borrowed from whichever source supplies it and is not destroyed here.
  HICON icon = nullptr;
  Integer width = IconWidth();
  Integer height = IconHeight();
  if (form_->Icon()->Handle()) {
    icon = form_->Icon()->Handle();
  } else if (Application && Application->Icon()->Handle() && Application->HandleAllocated()) {
    // The answer may be null, in which case the search goes on below.
    icon = reinterpret_cast<HICON>(::SendMessageA(Application->Handle(), WM_GETICON, ICON_SMALL2, 0));
  }
  if (!icon) {
    const Integer caption = CaptionHeight(true);
    // A size of 0 is replaced by the caption height less the icon's top. With a caption of 30 and
    // a top of 6 that gives 24, which is over 16, so the large shell icon is preferred; with a
    // caption of 22 it gives 16 and the small one is used.
    const Integer cx = titleIcon_->Width() != 0 ? titleIcon_->Width() : caption - rect.Top;
    const Integer cy = titleIcon_->Height() != 0 ? titleIcon_->Height() : caption - rect.Top;
    const provider_title::TApplicationIcons& shell = provider_title::TApplicationIcons::Get();
    icon = cy > 16 && shell.Large() ? shell.Large() : shell.Small();
    if (icon) {
      width = cx;
      height = cy;
    } else {
      icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    }
  }
  if (!icon) return;
  {
    // The lock lasts for this block only and is released before the flush and the direct pixel
    // work after it.
    const TCanvasLock lock(*cache->Canvas());
    ::DrawIconEx(cache->Canvas()->Handle(), rect.Left, rect.Top, icon, width, height, 0, nullptr, DI_NORMAL);
  }
  ::GdiFlush();
  provider_title::KeepUntouchedAlpha(cache->Dib(), rect, saved);
}

// State 1 stands for an active form and 0 for an inactive one, held within the states the section
// has. An active form with States = 1 gives min(1, 0) = 0, and States = 0 gives min(1, -1) = -1,
// raised to 0.
Integer TsSkinProvider::SectionPaintState(Integer sectionIndex) const {
  TacSkinTables* manager = Manager();
  if (!SectionIndexValid(manager, sectionIndex)) return 0;
  const Integer states = manager->SectionTable()[static_cast<std::size_t>(sectionIndex)].States;
  return std::max<Integer>(0, std::min<Integer>(DrawnActive ? 1 : 0, states - 1));
}

// Paints the CAPTION section as a plate behind the text, sized to the text and not to the whole
// caption area. `canvas` must already hold the caption font, because the text is measured through
// it.
void TsSkinProvider::PaintCaptionItem(Integer captionSection, TCanvas& canvas, const AnsiString& caption,
                                      const TRect& textRect, UINT flags) {
  TBitmap& cache = *skinData_->CacheBitmap;
  TRect measured = textRect;
  DrawTextOnDC(canvas.Handle(), caption, measured, flags | DT_CALCRECT);
  // A caption too long for its place would measure wider than the room it has, while the drawn
  // text is cut with an ellipsis. Text measured at 40..140 by 6..20 gives an item of 36..144 by
  // 4..22.
  measured.Right = std::min(measured.Right, textRect.Right);
  const TRect item = Intersection({measured.Left - 4, measured.Top - 2, measured.Right + 4, measured.Bottom + 2},
                                  {0, 0, cache.Width(), cache.Height()});
  if (item.IsEmpty()) return;
  ::GdiFlush();
  // The item's see-through parts show the title under it, read from a copy: its own pixels land
  // in the cache while it is painted.
  TDib& pixels = cache.Dib();
  // The copy starts at row 0 and has the full width, so the item's coordinates fit it unchanged;
  // rows below the item are left out. Clipping to the cache above keeps item.Bottom within the
  // rows that exist.
  TDib band(pixels.Width(), item.Bottom, pf32bit);
  for (Integer y = 0; y < item.Bottom; ++y)
    std::memcpy(band.ScanLine(y), pixels.ScanLine(y), 4 * static_cast<std::size_t>(pixels.Width()));
  TsBackgroundInfo background;
  background.Bmp = &band;
  background.Ready = true;
  PaintSkinItemByIndex(captionSection, "CAPTION", background, -1, -1, Manager(), pixels, {0, 0}, item,
                       SectionPaintState(captionSection));
}

void TsSkinProvider::PaintCaptionGlow(Integer textSection, const AnsiString& caption, const TRect& textRect,
                                      UINT flags, Integer titleBottom) {
  TacSkinTables* manager = Manager();
  if (!SectionIndexValid(manager, textSection) || Wow64WithoutComposition()) return;
  const TsGeneralData& data = manager->SectionTable()[static_cast<std::size_t>(textSection)];
  const Integer size = DrawnActive ? data.HGSize : data.GSize;
  if (size == 0) return;
  // Active and inactive looks can differ in size and colour, so each has its own mask cache, made
  // at first use and kept for later paints.
  std::unique_ptr<TacGlowMaskCache>& glow = DrawnActive ? ActiveGlow : InactiveGlow;
  if (!glow) glow = std::make_unique<TacGlowMaskCache>();
  DrawGlowingTextAbove(*skinData_->CacheBitmap, caption, textRect, *glow, DrawnActive ? data.HGCol : data.GCol, size,
                       gcAll, flags, titleBottom);
}

// Starts from the system's caption font and then overrides parts of it, so the order matters:
// loading the LOGFONT later would undo the height and charset. If the system call fails, the font
// keeps the face it came with.
void TsSkinProvider::MakeCaptionFont(TFont& font) const {
  NONCLIENTMETRICSA system{};
  system.cbSize = sizeof system;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0)) font.SetLogFont(system.lfCaptionFont);
  if (const Integer fontHeight = GetCaptionFontHeight(); fontHeight != 0) font.SetHeight(fontHeight);
  font.SetCharset(DefaultCharsetOption() ? static_cast<TFontCharset>(DEFAULT_CHARSET) : form_->Font()->Charset());
}

// Measures both texts first, lets `PlaceCaptions` share out the area, then paints the form's
// caption and after it the added title.
void TsSkinProvider::PaintCaptionText(const TacFrameMetrics& metrics) {
  TBitmap* cache = skinData_->CacheBitmap.get();
  TacSkinTables* manager = Manager();
  if (!cache || cache->Empty() || !manager) return;
  const Integer found = SectionIndexOf(manager, "CAPTION");
  const Integer captionSection = SectionIndexValid(manager, found) ? found : -1;
  TacCaptionAreaFacts facts;
  facts.IconWidth = IconVisible() ? IconWidth() : 0;
  facts.CaptionSection = captionSection >= 0;
  facts.CacheWidth = cache->Width();
  facts.TitleButtonsWidth = TitleButtonsWidth();
  const HWND window = FormHandle();
  facts.Zoomed = window && ::IsZoomed(window);
  facts.Maximized = form_->WindowState() == wsMaximized;
  const TRect area = CaptionTextArea(metrics, facts);
  if (area.IsEmpty()) return;

  TCanvas& canvas = *cache->Canvas();
  const TCanvasLock lock(canvas);
  const bool showMain = addedTitle_->ShowMainCaption();
  const AnsiString& added = addedTitle_->Text();
  Integer addedWidth = 0;
  if (!added.empty()) {
    canvas.SetFont(*addedTitle_->Font());
    addedWidth = canvas.TextWidth(added);
  }
  TFont captionFont;
  MakeCaptionFont(captionFont);
  // Selected after the added title was measured in its own font, so that the caption is measured
  // and painted in this one.
  canvas.SetFont(captionFont);
  const AnsiString caption = form_->Caption();
  // A space stands in for an empty caption to give a usable line height; its width is not counted
  // in the next line.
  const TSize mainSize = canvas.TextExtent(caption.empty() ? AnsiString(" ") : caption);
  const Integer mainWidth = showMain && !caption.empty() ? mainSize.cx : 0;

  const bool rightToLeft = form_->UseRightToLeftReading();
  const TacCaptionAlign align = captionAlignment_ == taRightJustify ? TacCaptionAlign::Right
                                : captionAlignment_ == taCenter    ? TacCaptionAlign::Centre
                                                                   : TacCaptionAlign::Left;
  const TacCaptionPlaces places = PlaceCaptions(area, showMain, mainWidth, addedWidth, mainSize.cy, align, rightToLeft);
  const UINT flags = provider_title::kCaptionFlags | (rightToLeft ? DT_RTLREADING : 0);
  const Integer section = TitleSectionIndex();
  const bool borderForm = extBorderForm_ != nullptr;
  if (showMain && !places.Main.IsEmpty() && !caption.empty()) {
    // The CAPTION section, when the skin has one, also supplies the text's look and glow;
    // otherwise the title's section does. Plate, glow and text are painted in that order, each
    // over the one before.
    Integer textSection = section;
    if (captionSection >= 0) {
      PaintCaptionItem(captionSection, canvas, caption, places.Main, flags);
      textSection = captionSection;
    }
    const TacFormFrameFacts& form = metrics.Facts();
    // The title's lower edge in the cache, counted from the top of the shadow: a frame of 8, a
    // caption of 23 and a shadow margin of 10 give 41.
    const Integer titleBottom = OwnFrameWidth(form.Style, metrics.BorderForm(), false, form.System) +
                                metrics.CaptionHeight(true) + metrics.ShadowMargins().Top;
    PaintCaptionGlow(textSection, caption, places.Main, flags, titleBottom);
    if (!borderForm)
      WriteSectionText(canvas, caption.c_str(), form_->Enabled(), manager, DrawnActive, textSection, flags, places.Main);
    else if (form_->Enabled())
      DrawSectionText(*cache, caption.c_str(), true, manager, DrawnActive, textSection, flags, places.Main);
    else
      DrawDisabledSectionText(*cache, caption.c_str(), manager, textSection, flags, places.Main);
  }
  if (places.Added.IsEmpty()) return;
  TFont addedFont;
  // Works on a copy, so the colour chosen below does not change the font the user set on the added
  // title.
  addedFont.Assign(addedTitle_->Font());
  const TColor own = addedFont.Color();
  TColor colour = own;
  if (SectionIndexValid(manager, section)) {
    // clNone and clWindowText count as no choice and take the section's colour, the hot one while
    // active. A colour the user did choose is kept while active and mixed half and half with the
    // section's normal colour while inactive.
    const TsGeneralData& data = manager->SectionTable()[static_cast<std::size_t>(section)];
    if (own == clNone || own == clWindowText)
      colour = DrawnActive ? data.HotFontColor : data.FontColor;
    else if (!DrawnActive)
      colour = static_cast<TColor>(BlendColours(static_cast<LongWord>(ColorToRGB(own)), static_cast<LongWord>(data.FontColor), 0.5));
  } else if (own == clNone) {
    // clNone is no drawable colour, so without a section the window text colour replaces it.
    colour = clWindowText;
  }
  addedFont.SetColor(colour);
  canvas.SetFont(addedFont);
  TRect rect = places.Added;
  if (borderForm) {
    DrawSectionText(*cache, added.c_str(), false, manager, false, -1, flags, rect);
  } else {
    canvas.TextExtent(added);  // the font selected into the DC
    const HDC dc = canvas.Handle();
    // Transparent mode lets the title bar show between the letters; the DC's earlier mode is put
    // back after the text.
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
    DrawTextOnDC(dc, added, rect, flags);
    ::SetBkMode(dc, mode);
  }
}

}  // namespace tervane
