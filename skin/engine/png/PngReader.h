#pragma once
// TPNGReader: the skin engine's PNG decoder (PNG 1.2: signature, CRC-checked chunks, zlib image
// data, the five row filters, Adam7). It fills a portable pixel store: grey and palette images
// become 1, 4 or 8-bit bitmaps with their palette, RGB 24-bit, RGB with alpha 32-bit with straight
// alpha. Every row is converted by the image's colour manager straight into the scan lines. The
// picture class TPNGGraphic (Windows) loads through it; it is kept apart so that the decoding runs
// and is tested on every system.
//
// Input comes from outside (skins, glyph files): chunk lengths are bounded by the bytes left, and
// the image size is checked in 64-bit arithmetic against a per-side and a total cap before any
// pixel memory is taken.

#include <array>
#include <memory>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/core/Progress.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/png/ColorManager.h"
#include "skin/engine/png/LZ77Decoder.h"

namespace tervane {

// The largest width or height, and the most pixels, a PNG may have.
constexpr Cardinal kMaxPngSide = 32767;
constexpr UInt64 kMaxPngPixels = UInt64(1) << 24;

// The header facts of the image last read.
struct TImageProperties {
  enum : Cardinal { ipValidHeader = 0x01, ipGammaApplied = 0x02 };

  Cardinal Flags = 0;
  Cardinal Width = 0;
  Cardinal Height = 0;
  Byte ColorScheme = csUnknown;
  Byte BitsPerSample = 0;
  Byte Compression = 0;  // 2: deflate
  float FileGamma = 1.0f;
  Byte FilterMethod = 0;
  bool HasAlpha = false;
  bool Interlaced = false;
};

// "The platform's value for no colour": no transparent colour.
constexpr Cardinal kNoTransparentColor = 0x1FFFFFFF;

class TPNGReader : public TObject {
  TERVANE_CLASS(TPNGReader, TObject)

 public:
  TPNGReader();
  TPNGReader(const TPNGReader&) = delete;
  TPNGReader& operator=(const TPNGReader&) = delete;
  ~TPNGReader() override;

  // Reads one PNG from the stream's current position, replacing the picture. Format and data
  // errors raise EInvalidGraphic; a stream that ends early raises EReadError. The bitmap is filled
  // with the background colour before the rows arrive.
  void LoadFromStream(TStream& stream);

  const TDib& Bitmap() const { return bitmap_; }
  TDib& Bitmap() { return bitmap_; }
  // Hands the picture over; the reader's bitmap is empty afterwards.
  TDib TakeBitmap() { return std::move(bitmap_); }
  const TImageProperties& ImageProperties() const { return properties_; }
  TColorManager& ColorManager() { return *colorManager_; }
  // RGB as 0x00BBGGRR, or kNoTransparentColor.
  Cardinal TransparentColor() const { return transparentColor_; }
  Cardinal BackgroundColor() const { return backgroundColor_; }
  const std::array<Byte, 256>& PaletteAlpha() const { return paletteAlpha_; }

  // Told of the load's stages: "Preparing..." until the image data, "Transfering..." over the
  // rows (a rectangle of the rows finished so far, in the last Adam7 pass only), and the end, also
  // after an error. The sender is ProgressSender (the picture that loads), or the reader.
  TProgressEvent OnProgress;
  TObject* ProgressSender = nullptr;

 private:
  void Progress(TProgressStage stage, Byte percent, const AnsiString& message);
  void RowDone(Cardinal y, Cardinal rowStep);
  void FillBackground();
  bool ReadImageProperties(TStream& stream);
  void ReadChunkHeader();
  void ReadChunkData();
  void SkipChunk();
  bool IsChunk(const char* name) const;
  Integer SetupColorDepth(Byte colorType, Byte bitDepth);
  void ReadImageData();
  void DecodeRows(Cardinal firstRow, Cardinal rowStep, Cardinal firstColumn, Cardinal columnStep, Byte mask);
  void InflateRow(Byte* buffer, Integer count);
  void ReadBackground();
  void ReadTransparency();
  void EndLoad();

  std::unique_ptr<TColorManager> colorManager_;
  TDib bitmap_;
  TStream* stream_ = nullptr;
  TImageProperties properties_;
  std::unique_ptr<TLZ77Decoder> decoder_;
  std::vector<Byte> chunkBuffer_;
  const Byte* input_ = nullptr;
  Cardinal chunkLength_ = 0;
  std::array<Byte, 4> chunkType_{};
  Cardinal crc_ = 0;
  // The IHDR record as read.
  Byte bitDepth_ = 0;
  Byte colorType_ = 0;
  Byte interlaceMethod_ = 0;
  Integer sourceBPP_ = 1;
  TPixelFormat pixelFormat_ = pfDevice;
  TPalette palette_;
  bool hasPalette_ = false;
  std::array<Byte, 256> paletteAlpha_{};
  Cardinal transparentColor_ = kNoTransparentColor;
  Cardinal backgroundColor_ = 0xFFFFFF;
  std::vector<Byte> rows_[2];
  TRect progressRect_;
  bool reportRows_ = false;
};

}  // namespace tervane
