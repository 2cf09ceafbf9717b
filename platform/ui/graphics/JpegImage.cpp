/*
 * Holds a JPEG as its undecoded bytes plus the header read from them, and keeps a decoded bitmap
 * as a cache. Loading and assigning both end in SetData, which swaps bytes and header together and
 * drops the bitmap. Drawing and copying to a TBitmap go through DIBNeeded, which fills the cache
 * when there are bytes and no bitmap.
 */
#include "platform/ui/graphics/JpegImage.h"

#include <algorithm>
#include <utility>

namespace tervane {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetSize(Integer, Integer) {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetData(std::shared_ptr<const std::vector<Byte>> data, const TJpegHeader& header) {
  data_ = std::move(data);
  header_ = header;
  bitmap_.reset();
  Changed();
}

void TJPEGImage::LoadFromStream(TStream& stream) {
  const Int64 available = stream.Size() - stream.Position();
  if (available > kMaxJpegFileSize) {
    SetData(nullptr, {});
    throw EInvalidGraphic("JPEG image is not valid: the file is too large");
  }
  // A position past the end gives a negative count, which is clamped to 0 so the cast to size_t
  // can't become huge.
  auto data = std::make_shared<std::vector<Byte>>(static_cast<std::size_t>(std::max<Int64>(available, 0)));
  stream.ReadBuffer(data->data(), static_cast<Int64>(data->size()));
  TJpegHeader header;
  try {
    header = ReadJpegHeader(data->data(), data->size());
  } catch (const EInvalidGraphic&) {
    // Rejected data also clears the old picture.
    SetData(nullptr, {});
    throw;
  }
  SetData(std::move(data), header);
}

void TJPEGImage::SaveToStream(TStream& stream) const {
  if (data_) stream.WriteBuffer(data_->data(), static_cast<Int64>(data_->size()));
}

void TJPEGImage::DIBNeeded() {
  if (bitmap_ || !data_) return;
  // Decoded into a local first: if decoding throws, bitmap_ stays null and a later call tries
  // again.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->AssignDib(DecodeJpeg(data_->data(), data_->size()));
  bitmap_ = std::move(bitmap);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
  DIBNeeded();
  if (bitmap_) canvas.StretchDraw(rect, *bitmap_);
}

void TJPEGImage::Assign(const TPersistent* source) {
  if (!source) {
    SetData(nullptr, {});
    return;
  }
  if (auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    if (jpeg != this) SetData(jpeg->data_, jpeg->header_);
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    const_cast<TJPEGImage*>(this)->DIBNeeded();
    if (bitmap_)
      bitmap->Assign(bitmap_.get());
    else
      bitmap->Assign(nullptr);
    return;
  }
  TGraphic::AssignTo(dest);
}

}  // namespace tervane
