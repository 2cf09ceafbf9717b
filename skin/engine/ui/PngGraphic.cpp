/*
 * Joins the PNG reader to the bitmap class and turns bitmaps into icons. Loading runs the reader,
 * whose progress comes back through this object, and then moves the decoded bitmap into the base
 * class. Drawing a 32-bit picture gathers the canvas's pixels in an off-screen strip, blends there
 * and copies the result back once. Both icon makers work on 32-bit pixels, may convert the
 * caller's picture to get them, and end in one helper that takes a colour bitmap and a one-bit
 * mask.
 */
#include "skin/engine/ui/PngGraphic.h"

#include <cstring>
#include <utility>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/Picture.h"
#include "skin/engine/copies/AlphaImages.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/BitmapBlends.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {

namespace {

// A DC with the DIB selected, for the block copies of a drawing.
TBitmapDC DibDC(const TDib& dib) { return TBitmapDC(static_cast<HBITMAP>(dib.Handle())); }

// One bit a pixel, set where `masked` holds: an icon's AND mask (set: the screen shows through).
template <class Masked>
TDib MonochromeMask(Integer width, Integer height, Masked masked) {
  TDib mask(width, height, pf1bit);
  for (Integer y = 0; y < height; ++y) {
    // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
    Byte* row = mask.ScanLine(y);
    for (Integer x = 0; x < width; ++x)
      if (masked(x, y)) row[x / 8] = static_cast<Byte>(row[x / 8] | (0x80 >> (x % 8)));
  }
  return mask;
}

// The bitmaps must not be selected into a device context: a picture's own may be, so callers pass
// copies.
HICON IconOf(const TDib& colour, const TDib& mask) {
  // CreateIconIndirect copies both bitmaps, so the caller's DIBs may be freed as soon as the icon
  // exists.
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = static_cast<HBITMAP>(colour.Handle());
  info.hbmMask = static_cast<HBITMAP>(mask.Handle());
  HICON icon = ::CreateIconIndirect(&info);
  if (!icon) RaiseLastOSError();
  return icon;
}

// Steps four bytes a pixel, so the bitmap must be 32-bit and (x, y) inside it.
TPixel32 PixelAt(const TDib& bitmap, Integer x, Integer y) {
  return LoadPixel(bitmap.ScanLine(y) + 4 * static_cast<NativeInt>(x));
}

}  // namespace

TPNGGraphic::TPNGGraphic() {
  reader_.ProgressSender = this;
  reader_.OnProgress = TProgressEvent(this, &TPNGGraphic::ReaderProgress);
}

TPNGGraphic::~TPNGGraphic() = default;

void TPNGGraphic::ReaderProgress(TObject* sender, TProgressStage stage, Byte percentDone, bool redrawNow,
                                 const TRect& rect, const AnsiString& message) {
  Progress(sender, stage, percentDone, redrawNow, rect, message);
}

void TPNGGraphic::Assign(const TPersistent* source) {
  if (auto* png = dynamic_cast<const TPNGGraphic*>(source)) properties_ = png->properties_;
  TBitmap::Assign(source);
}

void TPNGGraphic::LoadFromStream(TStream& stream) {
  // The old picture and its transparency go first, so nothing of them remains if the new one fails
  // or has no transparent colour.
  SetHandle(nullptr);
  SetTransparent(false);
  SetTransparentMode(tmAuto);
  try {
    reader_.LoadFromStream(stream);
  } catch (...) {
    // Keeps the rows decoded so far before passing the error on; the transparent colour is then
    // not applied.
    TakePicture();
    throw;
  }
  TakePicture();
  if (reader_.TransparentColor() != kNoTransparentColor) {
    SetTransparentColor(static_cast<TColor>(reader_.TransparentColor()));
    SetTransparent(true);
  }
}

void TPNGGraphic::TakePicture() {
  properties_ = reader_.ImageProperties();
  TDib picture = reader_.TakeBitmap();
  // With nothing decoded, the bitmap stays as the caller left it, which after LoadFromStream's
  // reset means without a handle.
  if (!picture.Empty()) AssignDib(std::move(picture));
}

void TPNGGraphic::Draw(TCanvas& canvas, const TRect& rect) {
  if (PixelFormat() != pf32bit) {
    TBitmap::Draw(canvas, rect);
    return;
  }
  const Integer width = rect.Width();
  const Integer height = rect.Height();
  if (Empty() || width <= 0 || height <= 0) return;
  HDC target = canvas.Handle();
  const std::unique_ptr<TDib> strip = CreateBitmap32(width, height);
  {
    // The inner scope ends the selection before the blend works on the strip's pixels and before a
    // second DC selects it below; GDI allows a bitmap in only one DC at a time.
    const TBitmapDC stripDC = DibDC(*strip);
    ::BitBlt(stripDC.Handle(), 0, 0, width, height, target, rect.Left, rect.Top, SRCCOPY);
  }
  const TRect whole = Rect(0, 0, width, height);
  if (width == Width() && height == Height()) {
    DrawAlphaImage(whole, whole, *strip, false, 0, clNone, false, TsBackgroundInfo{}, Dib());
  } else {
    // The colour, stretched pixel by pixel.
    TDib colour(width, height, pf32bit);
    {
      // COLORONCOLOR drops or repeats pixels without mixing them, so neighbouring colours do not
      // bleed into each other.
      const TBitmapDC colourDC = DibDC(colour);
      ::SetStretchBltMode(colourDC.Handle(), COLORONCOLOR);
      ::StretchBlt(colourDC.Handle(), 0, 0, width, height, Canvas()->Handle(), 0, 0, Width(), Height(), SRCCOPY);
    }
    // The alpha as grey levels, stretched with smoothing, back into the colour's alpha bytes.
    TDib alpha(Width(), Height(), pf8bit);
    CopyChannel(Dib(), alpha, 3, true);
    TDib smoothed(width, height, pf32bit);
    {
      const TBitmapDC from = DibDC(alpha);
      // HALFTONE averages source pixels, which smooths the edges of the alpha; Windows asks for
      // the brush origin to be set again after choosing this mode.
      const TBitmapDC to = DibDC(smoothed);
      ::SetStretchBltMode(to.Handle(), HALFTONE);
      ::SetBrushOrgEx(to.Handle(), 0, 0, nullptr);
      ::StretchBlt(to.Handle(), 0, 0, width, height, from.Handle(), 0, 0, Width(), Height(), SRCCOPY);
    }
    TDib stretchedAlpha(width, height, pf8bit);
    // A grey pixel has the same value in red, green and blue, so one colour channel is enough to
    // recover the alpha.
    CopyChannel(smoothed, stretchedAlpha, 1, true);
    CopyChannel(colour, stretchedAlpha, 3, false);
    DrawAlphaImage(whole, whole, *strip, false, 0, clNone, false, TsBackgroundInfo{}, colour);
  }
  const TBitmapDC stripDC = DibDC(*strip);
  ::BitBlt(target, rect.Left, rect.Top, width, height, stripDC.Handle(), 0, 0, SRCCOPY);
}

HICON TPNGGraphic::CreateIcon(TBitmap& picture, bool forceMask) {
  const Integer width = picture.Width();
  const Integer height = picture.Height();
  if (forceMask || picture.PixelFormat() != pf32bit) {
    picture.SetPixelFormat(pf32bit);
    const TDib pixels(picture.Dib());
    // The comparison covers all four bytes: with forceMask, a pixel of the corner's colour but
    // another alpha is not masked. An empty picture has no corner to read, and its mask loop never
    // runs.
    const TPixel32 corner = pixels.Empty() ? 0 : PixelAt(pixels, 0, 0);
    const TDib mask =
        MonochromeMask(width, height, [&](Integer x, Integer y) { return PixelAt(pixels, x, y) == corner; });
    return IconOf(pixels, mask);
  }
  // An all-clear mask leaves transparency to the alpha channel alone.
  return IconOf(TDib(picture.Dib()), MonochromeMask(width, height, [](Integer, Integer) { return false; }));
}

HICON CreateIconOverColor(TBitmap& picture, TColor colour) {
  const Integer width = picture.Width();
  const Integer height = picture.Height();
  TBitmap over(width, height, pf32bit);
  TCanvas& canvas = *over.Canvas();
  canvas.Brush()->SetColor(colour);
  canvas.FillRect(Rect(0, 0, width, height));
  // Drawn before the conversion below, while the picture still has its own format and
  // transparency.
  canvas.Draw(0, 0, picture);
  if (picture.PixelFormat() != pf32bit) {
    picture.SetPixelFormat(pf32bit);
    TDib& pixels = picture.Dib();
    for (Integer y = 0; y < height; ++y) {
      Byte* p = pixels.ScanLine(y);
      // The top byte is left out of the comparison, so 0x00FF00FF and 0xFFFF00FF both count as the
      // key colour and get alpha 0.
      for (Integer x = 0; x < width; ++x, p += 4) p[3] = (LoadPixel(p) & 0x00FFFFFFu) == KeyColour ? 0 : 255;
    }
  }
  // The icon takes the picture's pixels with their alpha; what the colour showed is replaced.
  const TDib& pixels = picture.Dib();
  TDib result(over.Dib());
  for (Integer y = 0; y < height; ++y) std::memcpy(result.ScanLine(y), pixels.ScanLine(y), 4 * std::size_t(width));
  // Only alpha 0 is masked; a pixel of alpha 1 still goes through the icon's alpha blending.
  const TDib mask =
      MonochromeMask(width, height, [&](Integer x, Integer y) { return (PixelAt(pixels, x, y) >> 24) == 0; });
  return IconOf(result, mask);
}

void RegisterPNGGraphic() {
  TPicture::RegisterFileFormat("png", "Portable Network Graphics (Tervane skin engine)",
                               TGraphicClass::Of<TPNGGraphic>());
}

void UnregisterPNGGraphic() { TPicture::UnregisterGraphicClass(TGraphicClass::Of<TPNGGraphic>()); }

}  // namespace tervane
