#pragma once
// TJPEGImage: a JPEG picture (platform/graphics/JpegFormat.h). Loading keeps the file's data and reads its
// header; the pixels are decoded when first drawn (or asked for with DIBNeeded) and kept until
// other data is loaded, so a large picture drawn at every paint is decoded once. Grey pictures
// decode to an 8-bit bitmap with a grey palette, colour ones to 24 bits.

#include <memory>
#include <vector>

#include "platform/graphics/JpegFormat.h"
#include "platform/ui/graphics/Bitmaps.h"

namespace tervane {

// The largest JPEG file a picture reads.
constexpr Int64 kMaxJpegFileSize = 64 * 1024 * 1024;

class TJPEGImage : public TGraphic {
  TERVANE_CLASS(TJPEGImage, TGraphic)

 public:
  TJPEGImage();
  ~TJPEGImage() override;

  Integer Width() const override { return header_.Width; }
  Integer Height() const override { return header_.Height; }
  // A JPEG's size is its picture's: raises EInvalidGraphicOperation.
  void SetSize(Integer width, Integer height) override;
  bool Empty() const override { return !data_; }
  bool Grayscale() const { return header_.Grayscale; }

  // Reads the rest of the stream as a JPEG file; raises EInvalidGraphic for data that is not one
  // (the picture is then empty) or for more than kMaxJpegFileSize bytes.
  void LoadFromStream(TStream& stream) override;
  // The file's data as it was loaded.
  void SaveToStream(TStream& stream) const override;

  // Decodes the pixels now unless they are decoded already; raises EInvalidGraphic for damaged
  // data.
  void DIBNeeded();

  // Another JPEG picture: the same data (shared, it never changes); null: empty.
  void Assign(const TPersistent* source) override;

 protected:
  // The decoded pixels, stretched to `rect` (and clipped by the canvas).
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // A TBitmap takes the decoded pixels.
  void AssignTo(TPersistent* dest) const override;

 private:
  void SetData(std::shared_ptr<const std::vector<Byte>> data, const TJpegHeader& header);

  std::shared_ptr<const std::vector<Byte>> data_;
  TJpegHeader header_;
  std::unique_ptr<TBitmap> bitmap_;  // the decoded pixels, once decoded
};

}  // namespace tervane
