#pragma once
// TsAlphaImageList (Windows): an image list whose images keep a full alpha channel. Each image is
// kept as the PNG or ICO file it was given (an item of Items); the platform's image list is built
// from them for code that uses the standard image-list interface, and PNG images are drawn
// alpha-blended over what lies under them.

#include <memory>

#include "platform/classes/Collection.h"
#include "platform/classes/Streams.h"
#include "platform/ui/graphics/ImageList.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

enum TsImageFormat { ifPNG, ifICO };

class TsImgListItem : public TCollectionItem {
  TERVANE_CLASS(TsImgListItem, TCollectionItem)

 public:
  explicit TsImgListItem(TCollection* collection);
  ~TsImgListItem() override;

  // Copies the format, the pixel format, the source size and the image file.
  void Assign(const TPersistent* source) override;

  TsImageFormat ImageFormat = ifPNG;
  TPixelFormat PixelFormat = pf32bit;
  // The size of the image as last loaded from the data.
  Integer SourceWidth = 0;
  Integer SourceHeight = 0;

  // The unchanged image file (PNG or ICO).
  TMemoryStream& ImgData() { return imgData_; }
  const TMemoryStream& ImgData() const { return imgData_; }
  // The stored binary property "ImgData": the whole file, length-prefixed.
  void ReadImgData(TStream& stream);
  void WriteImgData(TStream& stream) const;

  // The bitmap of the last size asked of GetBitmap32, or null.
  const TDib* CachedBitmap() const { return cachedBitmap_.get(); }

 private:
  friend class TsAlphaImageList;

  TMemoryStream imgData_;
  std::unique_ptr<TDib> cachedBitmap_;
};

class TsImgListItems : public TCollection {
  TERVANE_CLASS(TsImgListItems, TCollection)

 public:
  explicit TsImgListItems(TPersistent* owner);
  TsImgListItem* Items(Integer index) const { return static_cast<TsImgListItem*>(TCollection::Items(index)); }
  TsImgListItem* Add() { return static_cast<TsImgListItem*>(TCollection::Add()); }
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

class TsAlphaImageList : public TImageList {
  TERVANE_CLASS(TsAlphaImageList, TImageList)

 public:
  explicit TsAlphaImageList(TComponent* owner);
  TsAlphaImageList(TComponent* owner, Integer width, Integer height);
  ~TsAlphaImageList() override;

  TsImgListItems& Items() { return items_; }
  // Takes a copy of the collection's items.
  void SetItems(const TsImgListItems& items) { items_.Assign(&items); }
  // True at creation: the items stay once the platform list is built from them (otherwise they are
  // cleared then, and the images live only in the platform list).
  bool KeepItems() const { return keepItems_; }
  void SetKeepItems(bool value) { keepItems_ = value; }

  // Rebuilds the platform list from the items, in order.
  void GenerateSystemList();
  // A new 32-bit bitmap of image `index` at width × height, or null (no platform list, an index
  // outside the list). A PNG item of the list's own size comes at that size; another is resampled
  // (Mitchell) to the size asked, and the item keeps a copy of the last size asked for. Images
  // without a PNG item come from the platform list's icon.
  std::unique_ptr<TDib> GetBitmap32(Integer index, Integer width, Integer height);

  void Assign(const TPersistent* source) override;
  // The colour set through this list (StoredBkColor) when it is not clNone, else the platform
  // list's own background colour (which drawing may have changed); setting stores the value and
  // gives it to the platform list too.
  TColor BkColor();
  void SetBkColor(TColor color);
  TColor StoredBkColor() const { return storedBkColor_; }
  // The platform list's own background colour (the colour value when no list is made yet).
  TColor PlatformBkColor() const;

  // The items are the only stored form: the platform list's own data is neither written nor read.
  void ReadData(TStream&) override {}
  void WriteData(TStream&) override {}

 protected:
  // PNG items are blended over what the canvas shows; ICO items and images without an item are
  // drawn as their transparent icon. Style and enabled do not change the result.
  void DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, UINT style, bool enabled) override;
  // Rebuilds the platform list when it has fewer images than items; images added through the
  // standard interface without any alpha get alpha 255 wherever they are not the key colour.
  void Change() override;
  void Loaded() override;

 private:
  void RepairImagesWithoutAlpha();

  TsImgListItems items_;
  bool listGenerated_ = false;
  bool regenerating_ = false;
  bool keepItems_ = true;
  TColor storedBkColor_ = clNone;
};

// Draws frame frameIndex (clamped to the last) of a horizontal strip of frameCount frames (each
// Width div frameCount wide) of image imageIndex into the 32-bit bitmap at (x, y), through
// GetBitmap32 and DrawAlphaImage for a TsAlphaImageList and through the list's own Draw otherwise.
// Answers the frame's size.
TSize DrawImageListFrame(TCustomImageList& list, TDib& bitmap, Integer x, Integer y, Integer frameCount,
                         Integer frameIndex, Integer imageIndex, bool reflection, Integer fade, TColor tint);

// The colour depth of the screen, in bits per pixel.
Integer ScreenBitsPerPixel();

}  // namespace tervane
