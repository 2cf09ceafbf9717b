/*
 * Turns stored PNG and ICO files into a platform image list and draws PNG images blended by their
 * alpha. GenerateSystemList loads the items in order, so image i and item i belong together while
 * the items are kept. GetBitmap32 prefers an item's PNG and falls back on the platform list's
 * icon; DoDraw and DrawImageListFrame blend what it returns. The flag regenerating_ mutes Change
 * during a rebuild, repair or assignment, and listGenerated_ holds it back until the list was
 * first built or loaded.
 */
#include "skin/engine/ui/AlphaImageList.h"

#include <algorithm>

#include "platform/classes/BinaryProperty.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/copies/AlphaImages.h"
#include "skin/engine/filters/Resample.h"
#include "skin/engine/filters/ResampleFilters.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/PngGraphic.h"

namespace tervane {
namespace {

// An icon destroyed at the end.
class TOwnedIcon {
 public:
  explicit TOwnedIcon(HICON icon) : icon_(icon) {}
  // Copying is barred because two owners would destroy the same icon twice.
  TOwnedIcon(const TOwnedIcon&) = delete;
  TOwnedIcon& operator=(const TOwnedIcon&) = delete;
  ~TOwnedIcon() {
    if (icon_) ::DestroyIcon(icon_);
  }
  HICON Get() const { return icon_; }

 private:
  HICON icon_;
};

// The colour and mask bitmaps of an icon, deleted at the end.
struct TIconBitmaps {
  TOwnedBitmap Colour;
  TOwnedBitmap Mask;
};

TIconBitmaps BitmapsOf(HICON icon) {
  ICONINFO info{};
  // GetIconInfo creates both bitmaps anew and leaves their deletion to the caller, hence the
  // owning members. A monochrome icon has no colour bitmap, for which Pixels32 answers null.
  if (!::GetIconInfo(icon, &info)) return {};
  return {TOwnedBitmap(info.hbmColor), TOwnedBitmap(info.hbmMask)};
}

// The pixels of a bitmap (any kind GDI holds) as a new 32-bit top-down bitmap.
std::unique_ptr<TDib> Pixels32(HBITMAP bitmap) {
  BITMAP header{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof header, &header) || header.bmWidth <= 0 || header.bmHeight <= 0)
    return nullptr;
  auto pixels = std::make_unique<TDib>(header.bmWidth, header.bmHeight);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = header.bmWidth;
  // The negative height asks for top-down rows. At 32 bits rows need no padding, so a 16 × 16
  // bitmap fills 16 × 64 = 1024 bytes from the first scan line on.
  info.bmiHeader.biHeight = -header.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  TScreenDC screen;
  ::GdiFlush();
  if (::GetDIBits(screen.Handle(), bitmap, 0, static_cast<UINT>(header.bmHeight), pixels->ScanLine(0), &info,
                  DIB_RGB_COLORS) == 0)
    return nullptr;
  return pixels;
}

// Expects 32-bit pixels, whose fourth byte is the alpha: for x = 2 that is row[11]. One non-zero
// alpha anywhere is enough for true.
bool HasAlpha(const TDib& bitmap) {
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    const Byte* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < bitmap.Width(); ++x)
      if (row[4 * static_cast<std::size_t>(x) + 3] != 0) return true;
  }
  return false;
}

std::unique_ptr<TPNGGraphic> LoadPng(TsImgListItem& item) {
  auto png = std::make_unique<TPNGGraphic>();
  // Loading reads from the current position, which an earlier load or write has moved, so each
  // load rewinds first.
  item.ImgData().SetPosition(0);
  png->LoadFromStream(item.ImgData());
  return png;
}

// Copies the 32-bit bitmap's area at (x, y) of the DC into the bitmap, or back.
void CopyFromDC(TDib& bitmap, HDC dc, Integer x, Integer y) {
  // GDI may batch the blit; the flush completes it before the bitmap's memory is used directly.
  const TBitmapDC bitmapDC(static_cast<HBITMAP>(bitmap.Handle()));
  ::BitBlt(bitmapDC.Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dc, x, y, SRCCOPY);
  ::GdiFlush();
}
void CopyToDC(const TDib& bitmap, HDC dc, Integer x, Integer y) {
  const TBitmapDC bitmapDC(static_cast<HBITMAP>(bitmap.Handle()));
  ::BitBlt(dc, x, y, bitmap.Width(), bitmap.Height(), bitmapDC.Handle(), 0, 0, SRCCOPY);
}

}  // namespace

// --- TsImgListItem ---

TsImgListItem::TsImgListItem(TCollection* collection) : TCollectionItem(collection) {}
TsImgListItem::~TsImgListItem() = default;

void TsImgListItem::Assign(const TPersistent* source) {
  auto* item = dynamic_cast<const TsImgListItem*>(source);
  if (!item) {
    TCollectionItem::Assign(source);
    return;
  }
  // Without this test, Clear below would empty the very data that is about to be copied.
  if (item == this) return;
  ImageFormat = item->ImageFormat;
  PixelFormat = item->PixelFormat;
  SourceWidth = item->SourceWidth;
  SourceHeight = item->SourceHeight;
  imgData_.Clear();
  if (item->imgData_.Size() > 0) imgData_.WriteBuffer(item->imgData_.Memory(), item->imgData_.Size());
  imgData_.SetPosition(0);
  // The cached bitmap was decoded from the old file and must not outlive it.
  cachedBitmap_.reset();
}

void TsImgListItem::ReadImgData(TStream& stream) {
  ReadBinaryProperty(stream, imgData_);
  // Only the cache is dropped here; SourceWidth and SourceHeight keep their values until
  // GenerateSystemList next loads the item.
  cachedBitmap_.reset();
}

void TsImgListItem::WriteImgData(TStream& stream) const { WriteBinaryProperty(stream, imgData_); }

// --- TsImgListItems ---

TsImgListItems::TsImgListItems(TPersistent* owner)
    : TCollection(TCollectionItemClass::Of<TsImgListItem>()), owner_(owner) {}

// --- TsAlphaImageList ---

TsAlphaImageList::TsAlphaImageList(TComponent* owner) : TImageList(owner), items_(this) {
  // While the component is being loaded, the platform list waits for Loaded, which makes it after
  // the stored properties have been read.
  if (!ComponentState().Contains(csLoading)) Handle();
}

TsAlphaImageList::TsAlphaImageList(TComponent* owner, Integer width, Integer height)
    : TImageList(owner, width, height), items_(this) {
  if (!ComponentState().Contains(csLoading)) Handle();
}

TsAlphaImageList::~TsAlphaImageList() = default;

void TsAlphaImageList::GenerateSystemList() {
  if (!HandleAllocated()) return;
  regenerating_ = true;
  try {
    ::ImageList_RemoveAll(Handle());
    for (TCollectionItem* entry : items_) {
      auto& item = static_cast<TsImgListItem&>(*entry);
      if (item.ImageFormat == ifPNG) {
        const std::unique_ptr<TPNGGraphic> png = LoadPng(item);
        // GetBitmap32 compares this size with the list's to choose between the PNG as it is and a
        // resampled one.
        item.SourceWidth = png->Width();
        item.SourceHeight = png->Height();
        // Index -1 appends. The platform list takes its own copy of the icon, so this one can be
        // destroyed at the end of the block.
        const TOwnedIcon icon(CreateIconOverColor(*png, ColorToRGB(BkColor())));
        ::ImageList_ReplaceIcon(Handle(), -1, icon.Get());
      } else {
        TIcon icon;
        item.ImgData().SetPosition(0);
        icon.LoadFromStream(item.ImgData());
        item.SourceWidth = icon.Width();
        item.SourceHeight = icon.Height();
        ::ImageList_ReplaceIcon(Handle(), -1, icon.Handle());
      }
    }
    if (items_.Count() > 0) {
      listGenerated_ = true;
      // Without keepItems_ the items have done their work here. At design time they stay
      // regardless, as they are the only form in which the images are stored.
      if (!keepItems_ && !ComponentState().Contains(csDesigning)) items_.Clear();
    }
  } catch (...) {
    // A flag left set would silence Change for good after a file that fails to load.
    regenerating_ = false;
    throw;
  }
  regenerating_ = false;
}

std::unique_ptr<TDib> TsAlphaImageList::GetBitmap32(Integer index, Integer width, Integer height) {
  if (!HandleAllocated() || index < 0 || index >= Count()) return nullptr;
  // Only while the items are kept does item `index` stand for image `index`; otherwise the
  // platform list's icon has to serve.
  const bool keeping = keepItems_ || ComponentState().Contains(csDesigning);
  if (keeping && index < items_.Count()) {
    TsImgListItem& item = *items_.Items(index);
    if (item.ImageFormat == ifPNG && item.ImgData().Size() > 0) {
      if (item.cachedBitmap_ && item.cachedBitmap_->Width() == width && item.cachedBitmap_->Height() == height)
        return std::make_unique<TDib>(*item.cachedBitmap_);
      // An item holds one decoded size at a time. In a 16 × 16 list, a 32 × 32 PNG asked for at 24
      // × 24 is resampled and kept; asking for 24 × 24 again copies that, while asking for 20 × 20
      // replaces it.
      item.cachedBitmap_.reset();
      const std::unique_ptr<TPNGGraphic> png = LoadPng(item);
      std::unique_ptr<TDib> result;
      if (item.SourceWidth == Width() && item.SourceHeight == Height()) {
        result = std::make_unique<TDib>(png->Dib());
        // A PNG decoded to 32 bits keeps its alpha as it is; RepairAlpha runs only after a
        // conversion from another format.
        if (result->PixelFormat() != pf32bit) {
          result->SetPixelFormat(pf32bit);
          RepairAlpha(*result);
        }
      } else {
        TDib source = png->Dib();
        result = std::make_unique<TDib>();
        ResampleBitmap(source, *result, width, rfMitchell, height);
        result->SetPixelFormat(pf32bit);
      }
      item.cachedBitmap_ = std::make_unique<TDib>(*result);
      return result;
    }
  }
  // The size asked for plays no part on this path: the bitmap has the size of the icon.
  const TOwnedIcon icon(::ImageList_GetIcon(Handle(), index, ILD_NORMAL));
  if (!icon.Get()) return nullptr;
  const TIconBitmaps bitmaps = BitmapsOf(icon.Get());
  return Pixels32(bitmaps.Colour.Get());
}

void TsAlphaImageList::DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, UINT, bool) {
  if (!HandleAllocated() || index < 0) return;
  const bool pngItem = index < items_.Count() && items_.Items(index)->ImageFormat == ifPNG;
  HDC dc = canvas->Handle();
  // This leaves CLR_NONE as the platform list's background, so PlatformBkColor answers clNone
  // after an icon was drawn, while BkColor still gives a stored colour.
  if (!pngItem) {
    ::ImageList_SetBkColor(Handle(), CLR_NONE);
    const TOwnedIcon icon(::ImageList_GetIcon(Handle(), index, ILD_TRANSPARENT));
    if (icon.Get()) ::DrawIconEx(dc, x, y, icon.Get(), Width(), Height(), 0, nullptr, DI_NORMAL);
    return;
  }
  std::unique_ptr<TDib> image = GetBitmap32(index, Width(), Height());
  if (!image) return;
  // The canvas area is copied out, blended in memory and copied back.
  TDib buffer(image->Width(), image->Height());
  CopyFromDC(buffer, dc, x, y);
  const TRect whole = Rect(0, 0, image->Width(), image->Height());
  TsBackgroundInfo background;
  // The buffer is both the target and the background to blend with; background only points to it,
  // so the buffer must live until the drawing is done.
  background.Bmp = &buffer;
  background.Ready = true;
  DrawAlphaImage(whole, whole, buffer, false, 0, clNone, false, background, *image);
  CopyToDC(buffer, dc, x, y);
}

void TsAlphaImageList::Change() {
  if (regenerating_ || !HandleAllocated() || ComponentState().Contains(csLoading) || !listGenerated_) return;
  const bool designing = ComponentState().Contains(csDesigning);
  const Integer images = Count();
  // With kept items outside design time, 5 items and 3 images lead to a rebuild and then a
  // notification, and 5 and 5 to neither. With 3 items and 4 images, one was added through the
  // standard interface: listeners are told and the repair runs. At design time there is only the
  // notification.
  if (!keepItems_ || items_.Count() < images || designing) TImageList::Change();
  if (designing) return;
  if (keepItems_ && items_.Count() >= images) {
    if (items_.Count() > images) {
      GenerateSystemList();
      TImageList::Change();
    }
    return;
  }
  RepairImagesWithoutAlpha();
}

// Images added through the standard interface: an image whose colour has no alpha at all shows
// everything but the key colour.
void TsAlphaImageList::RepairImagesWithoutAlpha() {
  regenerating_ = true;
  try {
    for (Integer i = 0; i < Count(); ++i) {
      const TOwnedIcon icon(::ImageList_GetIcon(Handle(), i, ILD_NORMAL));
      if (!icon.Get()) continue;
      const TIconBitmaps bitmaps = BitmapsOf(icon.Get());
      std::unique_ptr<TDib> colour = Pixels32(bitmaps.Colour.Get());
      // A single non-zero alpha byte marks the image as having an alpha channel of its own, and it
      // is left alone.
      if (!colour || HasAlpha(*colour)) continue;
      for (Integer y = 0; y < colour->Height(); ++y) {
        Byte* row = colour->ScanLine(y);
        for (Integer x = 0; x < colour->Width(); ++x) {
          Byte* pixel = row + 4 * static_cast<std::size_t>(x);
          // The masks leave alpha out of the comparison. All alphas are 0 at this point, so a
          // pixel 0x00102030 that is not the key colour becomes 0xFF102030, and key pixels stay
          // transparent.
          if ((LoadPixel(pixel) & 0x00FFFFFFu) != (KeyPixel & 0x00FFFFFFu)) pixel[3] = 255;
        }
      }
      ::GdiFlush();
      ICONINFO info{};
      info.fIcon = TRUE;
      // CreateIconIndirect copies both bitmaps, so the colour and mask remain owned here and are
      // freed after each pass.
      info.hbmColor = static_cast<HBITMAP>(colour->Handle());
      info.hbmMask = bitmaps.Mask.Get();
      const TOwnedIcon repaired(::CreateIconIndirect(&info));
      if (repaired.Get()) ::ImageList_ReplaceIcon(Handle(), i, repaired.Get());
    }
  } catch (...) {
    regenerating_ = false;
    throw;
  }
  regenerating_ = false;
}

void TsAlphaImageList::Loaded() {
  TImageList::Loaded();
  // GenerateSystemList does nothing without a platform list, so the handle is made first. The flag
  // is then set even when there are no items, so that Change responds from now on.
  Handle();
  if (!listGenerated_) GenerateSystemList();
  listGenerated_ = true;
}

namespace {

// The platform list's colour as a colour value: CLR_NONE is clNone, CLR_DEFAULT clDefault.
TColor FromImageListColor(COLORREF colour) {
  if (colour == CLR_NONE) return clNone;
  if (colour == CLR_DEFAULT) return clDefault;
  return static_cast<TColor>(colour);
}

}  // namespace

TColor TsAlphaImageList::PlatformBkColor() const {
  HIMAGELIST list = AllocatedHandle();
  return list != nullptr ? FromImageListColor(::ImageList_GetBkColor(list)) : TImageList::BkColor();
}

TColor TsAlphaImageList::BkColor() { return storedBkColor_ != clNone ? storedBkColor_ : PlatformBkColor(); }

void TsAlphaImageList::SetBkColor(TColor color) {
  storedBkColor_ = color;
  TImageList::SetBkColor(color);
}

void TsAlphaImageList::Assign(const TPersistent* source) {
  auto* list = dynamic_cast<const TsAlphaImageList*>(source);
  if (!list || list == this) {
    TImageList::Assign(source);
    return;
  }
  // A Change during the copying would compare the new images with the old items and could rebuild
  // or repair from that mixture.
  regenerating_ = true;
  try {
    TImageList::Assign(source);
    // The source's platform colour, whatever drawing left there.
    SetBkColor(list->PlatformBkColor());
    if (keepItems_) {
      items_.Assign(&list->items_);
      // GenerateSystemList sets and clears the flag itself. Its rebuild replaces the images copied
      // by the base class with ones made from the copied items.
      regenerating_ = false;
      GenerateSystemList();
    }
  } catch (...) {
    regenerating_ = false;
    throw;
  }
  regenerating_ = false;
}

TSize DrawImageListFrame(TCustomImageList& list, TDib& bitmap, Integer x, Integer y, Integer frameCount,
                         Integer frameIndex, Integer imageIndex, bool reflection, Integer fade, TColor tint) {
  // A frame count of zero or less must leave here, before the division and the clamp that need at
  // least one frame.
  if (bitmap.Empty() || !list.HandleAllocated() || frameCount <= 0) return {};
  const Integer frameWidth = list.Width() / frameCount;
  // In a strip 90 wide with 3 frames, each is 30 wide; frameIndex 5 becomes 2, so the source runs
  // from 60 to 90.
  const Integer frame = std::clamp(frameIndex, Integer{0}, frameCount - 1);
  const TRect target = Rect(x, y, x + frameWidth, y + list.Height());
  const TRect source = Bounds(frame * frameWidth, 0, frameWidth, list.Height());
  if (auto* alphaList = dynamic_cast<TsAlphaImageList*>(&list)) {
    // Asking for the list's own size has a PNG of another size resampled to it, so the strip
    // coordinates in `source` fit.
    std::unique_ptr<TDib> image = alphaList->GetBitmap32(imageIndex, list.Width(), list.Height());
    if (image) DrawAlphaImage(target, source, bitmap, reflection, fade, tint, false, TsBackgroundInfo{}, *image);
  } else {
    // Such a list draws only whole images, so the strip goes into a buffer and one frame is copied
    // back. The background is first put at source.Left, under the frame that will be used.
    // Reflection, fade and tint have no effect here.
    TBitmap buffer(list.Width(), list.Height(), pf32bit);
    {
      // A bitmap can be selected into only one DC at a time, so the inner block releases this one
      // before `to` selects the same bitmap.
      const TBitmapDC from(static_cast<HBITMAP>(bitmap.Handle()));
      ::BitBlt(buffer.Canvas()->Handle(), source.Left, 0, frameWidth, list.Height(), from.Handle(), x, y, SRCCOPY);
    }
    list.Draw(buffer.Canvas(), 0, 0, imageIndex, true);
    const TBitmapDC to(static_cast<HBITMAP>(bitmap.Handle()));
    ::BitBlt(to.Handle(), x, y, frameWidth, list.Height(), buffer.Canvas()->Handle(), source.Left, 0, SRCCOPY);
    ::GdiFlush();
  }
  // The size is answered even when GetBitmap32 gave no image and nothing was drawn.
  return {frameWidth, list.Height()};
}

Integer ScreenBitsPerPixel() {
  TScreenDC screen;
  return ::GetDeviceCaps(screen.Handle(), BITSPIXEL);
}

}  // namespace tervane
