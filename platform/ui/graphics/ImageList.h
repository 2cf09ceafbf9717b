#pragma once
// Image lists: TCustomImageList over a system image list (HIMAGELIST of the common controls), made
// when first needed with the list's size, 32-bit colour and a mask when Masked. TImageList is the
// component as forms create it.
//
// Drawing goes through the virtual DoDraw, which a descendant may replace (an image list with
// alpha-blended images); Draw of a disabled image paints the image's shape embossed in the
// system's highlight and shadow colours. Changes to the images call Change, which tells OnChange.
// The images are stored as the list's data (ReadData, WriteData: the system's image list stream,
// images and masks), which forms keep as a stored binary property (platform/classes/BinaryProperty.h).

#include "platform/classes/Component.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/core/Win32Extras.h"

namespace tervane {

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
  TERVANE_CLASS(TCustomImageList, TComponent)

 public:
  explicit TCustomImageList(TComponent* owner);
  // The sizes of one image.
  TCustomImageList(TComponent* owner, Integer width, Integer height);
  ~TCustomImageList() override;

  // The system list, made when first asked for.
  HIMAGELIST Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Takes `list` (owned unless ShareImages); the list's sizes follow it.
  void SetHandle(HIMAGELIST list);

  Integer Width() const { return width_; }
  Integer Height() const { return height_; }
  // A new size empties the list.
  void SetWidth(Integer width) { SetSize(width, height_); }
  void SetHeight(Integer height) { SetSize(width_, height); }
  void SetSize(Integer width, Integer height);
  bool Masked() const { return masked_; }
  // Takes effect for a list made afterwards (the current one is emptied and made again).
  void SetMasked(bool value);
  Integer AllocBy() const { return allocBy_; }
  void SetAllocBy(Integer value) { allocBy_ = value; }
  // The colour images are drawn over (clNone: transparently, clDefault: the list's own).
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor color);
  // The colour blended with selected and focused images.
  TColor BlendColor() const { return blendColor_; }
  void SetBlendColor(TColor color) { blendColor_ = color; }
  TDrawingStyle DrawingStyle() const { return drawingStyle_; }
  void SetDrawingStyle(TDrawingStyle style) { drawingStyle_ = style; }
  TImageType ImageType() const { return imageType_; }
  void SetImageType(TImageType type) { imageType_ = type; }
  // The system list belongs to someone else: it is never destroyed here.
  bool ShareImages() const { return shareImages_; }
  void SetShareImages(bool value) { shareImages_ = value; }

  Integer Count();

  // Adds an image (with its mask, or none) and answers its index; the bitmaps stay the caller's.
  Integer Add(TBitmap* image, TBitmap* mask);
  // Adds an image whose pixels of `maskColor` are transparent.
  Integer AddMasked(TBitmap* image, TColor maskColor);
  Integer AddIcon(TIcon* icon);
  void ReplaceIcon(Integer index, TIcon* icon);
  void Delete(Integer index);
  void Clear();

  // Draws image `index` at (x, y) of the canvas with DrawingStyle and ImageType.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  // `image` becomes the image drawn over BkColor (the list's size, device format).
  void GetBitmap(Integer index, TBitmap* image);
  // `icon` takes a new icon of the image, with its mask (the drawing style decides how).
  void GetIcon(Integer index, TIcon* icon);

  // Another image list: its sizes, settings and a copy of its images; null empties this one.
  void Assign(const TPersistent* source) override;

  // The images as stored data: what WriteData writes, ReadData reads back (from the stream's
  // position to its end) and puts in place of the images. Raises EReadError for data that is
  // not an image list.
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);

  TNotifyEvent OnChange;

 protected:
  // The system list when it is made, else null (never makes it).
  HIMAGELIST AllocatedHandle() const { return handle_; }
  // Draws one image; `style` is the ILD_* flags of the drawing style and image type.
  virtual void DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, UINT style, bool enabled);
  // The images or the settings changed.
  virtual void Change();
  void Loaded() override;

 private:
  void FreeHandle();
  void HandleNeeded();
  UINT DrawingFlags() const;
  void DrawDisabled(Integer index, HDC dc, Integer x, Integer y);

  HIMAGELIST handle_ = nullptr;
  Integer width_ = 16;
  Integer height_ = 16;
  bool masked_ = true;
  Integer allocBy_ = 4;
  TColor bkColor_ = clNone;
  TColor blendColor_ = clNone;
  TDrawingStyle drawingStyle_ = dsNormal;
  TImageType imageType_ = itImage;
  bool shareImages_ = false;
};

class TImageList : public TCustomImageList {
  TERVANE_CLASS(TImageList, TCustomImageList)

 public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace tervane
