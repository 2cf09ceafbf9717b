/*
 * Loads a PNG stream into a bitmap. LoadFromStream has ReadImageProperties check the header and
 * size limits, rewinds, then walks the chunks, so that palette, gamma and background are set up
 * before the image data. ReadImageData creates and fills the bitmap, and DecodeRows takes each row
 * through InflateRow, ApplyFilter and the colour manager into its scan line. The chunk fields
 * describe the header read last; while rows are inflated that is the header after the current
 * chunk, which is how InflateRow finds its next input.
 */
#include "skin/engine/png/PngReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "skin/engine/png/Crc32.h"

namespace tervane {

namespace {

constexpr Byte kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr Cardinal kMaxChunkLength = 0x7FFFFFFF;

[[noreturn]] void RaiseInvalid(const char* message) { throw EInvalidGraphic(message); }
[[noreturn]] void RaiseInvalidFormat() { RaiseInvalid("Cannot load image. Invalid or unexpected PNG image format."); }

Cardinal BigEndian32(const Byte* p) {
  return Cardinal(p[0]) << 24 | Cardinal(p[1]) << 16 | Cardinal(p[2]) << 8 | p[3];
}
unsigned BigEndian16(const Byte* p) { return unsigned(p[0]) << 8 | p[1]; }

Byte SchemeOf(Byte colorType) {
  switch (colorType) {
    case 0: return csG;
    case 2: return csRGB;
    case 3: return csIndexed;
    case 4: return csGA;
    case 6: return csRGBA;
    default: return csUnknown;
  }
}

// A 16 or 8-bit sample of bKGD or tRNS as 8 bits.
Byte Sample8(const Byte* p, Byte bitDepth) {
  const unsigned value = BigEndian16(p);
  return bitDepth == 16 ? Byte(value * 255u / 65535u) : Byte(value);
}

Cardinal Rgb(Byte r, Byte g, Byte b) { return Cardinal(r) | Cardinal(g) << 8 | Cardinal(b) << 16; }

// Picks whichever of left, above and upper left lies nearest to a + b - c, ties going to a, then
// b. With a = 10, b = 20, c = 10 the estimate is 20 and b wins. The estimate can leave the byte
// range, hence the ints.
Byte PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return Byte(a);
  return pb <= pc ? Byte(b) : Byte(c);
}

// Reverses a row's filter in place; `row` starts after the filter type byte.
void ApplyFilter(Byte type, Byte* row, const Byte* prior, std::size_t count, std::size_t bpp) {
  switch (type) {
    case 1:
      // The first pixel has no left neighbour; going forwards, row[i - bpp] is already restored.
      for (std::size_t i = bpp; i < count; ++i) row[i] = Byte(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < count; ++i) row[i] = Byte(row[i] + prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < count; ++i) {
        // The sum is formed wider than a byte: 200 and 100 average to 150, where a byte sum would
        // wrap to 44 and give 22.
        const unsigned a = i >= bpp ? row[i - bpp] : 0;
        row[i] = Byte(row[i] + ((a + prior[i]) >> 1));
      }
      break;
    case 4:
      for (std::size_t i = 0; i < count; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int c = i >= bpp ? prior[i - bpp] : 0;
        row[i] = Byte(row[i] + PaethPredictor(a, prior[i], c));
      }
      break;
    default:
      break;
  }
}

}  // namespace

TPNGReader::TPNGReader() : colorManager_(std::make_unique<TColorManager>()) {}

TPNGReader::~TPNGReader() = default;

void TPNGReader::Progress(TProgressStage stage, Byte percent, const AnsiString& message) {
  if (OnProgress) OnProgress(ProgressSender ? ProgressSender : this, stage, percent, false, progressRect_, message);
}

// Row y of a pass with that row step is complete: so is every row above the pass's next one (in
// the last Adam7 pass the even rows are done already).
void TPNGReader::RowDone(Cardinal y, Cardinal rowStep) {
  if (!reportRows_ || !OnProgress) return;
  const Cardinal done = std::min(y + rowStep, properties_.Height);
  progressRect_ = Rect(0, 0, Integer(properties_.Width), Integer(done));
  Progress(psRunning, Byte(UInt64(done) * 100 / properties_.Height), "");
}

void TPNGReader::ReadChunkHeader() {
  Byte header[8];
  stream_->ReadBuffer(header, 8);
  chunkLength_ = BigEndian32(header);
  std::memcpy(chunkType_.data(), header + 4, 4);
  // A length the stream cannot hold is a damaged file: refuse it before anything is allocated.
  if (chunkLength_ > kMaxChunkLength) RaiseInvalidFormat();
  const Int64 left = stream_->Size() - stream_->Position();
  if (Int64(chunkLength_) + 4 > left) throw EReadError("Stream read error");
  crc_ = UpdateCrc32(0, chunkType_.data(), 4);
}

void TPNGReader::ReadChunkData() {
  chunkBuffer_.resize(chunkLength_);
  if (chunkLength_) stream_->ReadBuffer(chunkBuffer_.data(), chunkLength_);
  Byte stored[4];
  stream_->ReadBuffer(stored, 4);
  crc_ = UpdateCrc32(crc_, chunkBuffer_.data(), chunkLength_);
  if (crc_ != BigEndian32(stored)) RaiseInvalid("Cannot load image. CRC error found in PNG file.");
}

// Passes over the data and the stored CRC, so a skipped chunk's checksum is not verified.
// ReadChunkHeader has already made sure that these bytes exist.
void TPNGReader::SkipChunk() { stream_->Seek(Int64(chunkLength_) + 4, soCurrent); }

// Bit 5 is the letter case, which carries the chunk's properties and not its name.
bool TPNGReader::IsChunk(const char* name) const {
  for (int i = 0; i < 4; ++i)
    if ((chunkType_[std::size_t(i)] & 0xDF) != (Byte(name[i]) & 0xDF)) return false;
  return true;
}

// Expects the stream at the signature. A wrong signature, header chunk or size answers false,
// while a wrong CRC or a chunk running past the stream's end raises. On success the position is
// wherever the scan for gamma stopped.
bool TPNGReader::ReadImageProperties(TStream& stream) {
  properties_ = TImageProperties{};
  Byte signature[8];
  stream.ReadBuffer(signature, 8);
  if (std::memcmp(signature, kSignature, 8) != 0) return false;
  ReadChunkHeader();
  if (!IsChunk("IHDR") || chunkLength_ != 13) return false;
  properties_.Flags |= TImageProperties::ipValidHeader;
  ReadChunkData();
  const Byte* h = chunkBuffer_.data();
  properties_.Width = BigEndian32(h);
  properties_.Height = BigEndian32(h + 4);
  if (properties_.Width == 0 || properties_.Height == 0) return false;
  if (properties_.Width > kMaxPngSide || properties_.Height > kMaxPngSide ||
      UInt64(properties_.Width) * properties_.Height > kMaxPngPixels)
    return false;
  properties_.BitsPerSample = h[8];
  properties_.ColorScheme = SchemeOf(h[9]);
  // PNG numbers deflate as 0; here it becomes 2, the one value LoadFromStream accepts.
  properties_.Compression = h[10] == 0 ? 2 : 0;
  properties_.FilterMethod = h[11];
  properties_.HasAlpha = h[9] == 4 || h[9] == 6;
  properties_.Interlaced = h[12] != 0;
  for (;;) {
    ReadChunkHeader();
    if (IsChunk("IEND")) break;
    if (IsChunk("gAMA") && chunkLength_ == 4) {
      ReadChunkData();
      properties_.FileGamma = float(BigEndian32(chunkBuffer_.data()) / 100000.0);
      break;
    }
    SkipChunk();
  }
  return true;
}

Integer TPNGReader::SetupColorDepth(Byte colorType, Byte bitDepth) {
  // What each colour type converts from and to: source and target schemes, the colour manager's
  // samples, and the channels of a stored pixel.
  struct TColourLayout {
    Byte ColorType;
    TColorScheme Source, Target;
    Integer Samples, Channels;
  };
  static constexpr TColourLayout kLayouts[] = {
      {0, csG, csG, 1, 1},
      {2, csRGB, csBGR, 3, 3},
      {3, csIndexed, csIndexed, 1, 1},
      {4, csGA, csIndexed, 1, 2},
      {6, csRGBA, csBGRA, 4, 4},
  };
  const TColourLayout* layout = nullptr;
  for (const TColourLayout& candidate : kLayouts)
    if (candidate.ColorType == colorType) layout = &candidate;
  // Grey and palette rows may pack 1, 2 or 4 bits; a palette index has at most 8.
  const bool packed = colorType == 0 || colorType == 3;
  const bool small = bitDepth == 1 || bitDepth == 2 || bitDepth == 4;
  const bool wide = bitDepth == 8 || (bitDepth == 16 && colorType != 3);
  if (!layout || !(wide || (packed && small))) RaiseInvalid("Invalid color format in PNG file.");
  TColorManager& cm = *colorManager_;
  cm.SetSourceScheme(layout->Source);
  cm.SetTargetScheme(layout->Target);
  cm.SetSourceSamples(layout->Samples);
  cm.SetTargetSamples(layout->Samples);
  cm.SetSourceDepth(bitDepth);
  // 2-bit rows become 4-bit bitmaps (no bitmap holds 2 bits), 16-bit samples 8-bit ones.
  cm.SetTargetDepth(!packed ? 8 : bitDepth == 2 ? 4 : std::min<Integer>(bitDepth, 8));
  // Whole bytes in one stored pixel, at least 1, which is the distance the filters look back.
  // Alpha is filtered too, so 16-bit grey with alpha gives (2 * 16 + 7) / 8 = 4, and 1-bit grey
  // gives (1 + 7) / 8 = 1.
  const Integer bpp = (layout->Channels * bitDepth + 7) / 8;
  pixelFormat_ = cm.PixelFormatFor(true);
  if (colorType == 0 || colorType == 4) {
    palette_ = cm.CreateGrayPalette(false);
    hasPalette_ = true;
  }
  return bpp;
}

void TPNGReader::LoadFromStream(TStream& stream) {
  bitmap_ = TDib();
  stream_ = &stream;
  decoder_.reset();
  const Int64 start = stream.Position();
  try {
    if (!ReadImageProperties(stream)) RaiseInvalidFormat();
    // ReadImageProperties has run ahead through the chunks, so the stream goes back to just behind
    // the 8-byte signature and the header chunk is read again for its raw depth, colour type and
    // interlace values.
    stream.SetPosition(start + 8);
    progressRect_ = Rect(0, 0, Integer(properties_.Width), 1);
    Progress(psStarting, 0, "Preparing...");
    hasPalette_ = false;
    palette_.clear();
    paletteAlpha_.fill(0);
    backgroundColor_ = 0xFFFFFF;
    transparentColor_ = kNoTransparentColor;
    // Marks the colour conversion as not set up yet; a PLTE chunk of an indexed image sets it up,
    // otherwise ReadImageData does.
    pixelFormat_ = pfDevice;
    sourceBPP_ = 1;
    // PNG stores 16-bit samples most significant byte first. Both option bytes are reset on each
    // load because the colour manager outlives it, and an earlier image's gamma flag would
    // otherwise stay on.
    colorManager_->SourceOptions() = coNeedByteSwap;
    colorManager_->TargetOptions() = 0;
    ReadChunkHeader();
    ReadChunkData();
    bitDepth_ = chunkBuffer_[8];
    colorType_ = chunkBuffer_[9];
    interlaceMethod_ = chunkBuffer_[12];
    if (properties_.Compression != 2)
      RaiseInvalid("Cannot load image. The compression scheme is not supported for PNG files.");
    decoder_ = std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, false);
    decoder_->Start();
    for (;;) {
      ReadChunkHeader();
      if (IsChunk("IDAT")) {
        Progress(psEnding, 0, "");
        // Returns with the header of the first chunk after the image data already read, so control
        // drops to SkipChunk below for that chunk instead of continuing the loop.
        ReadImageData();
      } else if (IsChunk("PLTE")) {
        if (chunkLength_ % 3 != 0) RaiseInvalid("Cannot load image. Palette in PNG file is invalid.");
        ReadChunkData();
        if (colorType_ == 3) {
          // Has to come before the entry count, which uses the target depth set here: a 2-bit
          // image targets 4 bits, so up to 1 << 4 = 16 colours are kept.
          sourceBPP_ = SetupColorDepth(colorType_, bitDepth_);
          // The bitmap indexes at most 2^depth colours; entries beyond can never be used.
          const Integer entries = std::min<Integer>(Integer(chunkLength_ / 3), Integer(1) << std::min<Integer>(colorManager_->TargetBitsPerSample(), 8));
          const Byte* triplets = chunkBuffer_.data();
          palette_ = colorManager_->CreateColorPalette({&triplets, 1}, plRGB8, false, entries);
          hasPalette_ = true;
        }
        continue;
      } else if (IsChunk("gAMA")) {
        ReadChunkData();
        if (chunkLength_ >= 4) {
          colorManager_->SetGamma(float(BigEndian32(chunkBuffer_.data()) / 100000.0), 2.2f);
          colorManager_->TargetOptions() |= coApplyGamma;
          properties_.Flags |= TImageProperties::ipGammaApplied;
        }
        continue;
      } else if (IsChunk("bKGD")) {
        ReadBackground();
        continue;
      } else if (IsChunk("tRNS")) {
        ReadTransparency();
        continue;
      }
      SkipChunk();
      // No image data at all is the extreme of image data that ends early.
      if (IsChunk("IEND")) {
        if (bitmap_.Empty()) RaiseInvalid("Cannot load image. Compression error found in PNG file.");
        break;
      }
      if ((chunkType_[0] & 0x20) == 0) RaiseInvalid("Cannot load PNG image. Unexpected but critical chunk detected.");
    }
  } catch (...) {
    try {
      // Cleaning up may raise too, for example from the inflater; that error is dropped so that
      // the caller gets the one that stopped the load.
      EndLoad();
    } catch (...) {
    }
    throw;
  }
  EndLoad();
}

void TPNGReader::EndLoad() {
  rows_[0] = {};
  rows_[1] = {};
  chunkBuffer_ = {};
  input_ = nullptr;
  reportRows_ = false;
  // Taken out of the member first, so decoder_ is already empty if Finish raises.
  std::unique_ptr<TLZ77Decoder> decoder = std::move(decoder_);
  if (decoder) decoder->Finish();
  Progress(psEnding, 0, "");
}

// What a canvas fill would leave: the colour in every pixel (alpha 0), or the nearest palette
// colour's index.
void TPNGReader::FillBackground() {
  const Byte red = Byte(backgroundColor_), green = Byte(backgroundColor_ >> 8), blue = Byte(backgroundColor_ >> 16);
  const Integer bits = bitmap_.BitsPerPixel();
  std::vector<Byte> row(std::size_t(bitmap_.RowBytes()), 0);
  if (bits >= 24) {
    const std::size_t step = std::size_t(bits / 8);
    for (std::size_t at = 0; at + step <= row.size(); at += step) {
      row[at] = blue;
      row[at + 1] = green;
      row[at + 2] = red;
    }
  } else {
    unsigned best = 0;
    long bestDistance = -1;
    const TPalette& palette = bitmap_.Palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const long dr = long(palette[i].Red) - red, dg = long(palette[i].Green) - green,
                 db = long(palette[i].Blue) - blue;
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = unsigned(i);
      }
    }
    Byte packed = 0;
    // Repeats the index across the byte: index 3 at 4 bits is placed at shifts 4 and 0 and gives
    // 0x33.
    for (Integer shift = 8 - bits; shift >= 0; shift -= bits) packed = Byte(packed | best << shift);
    std::fill(row.begin(), row.end(), packed);
  }
  for (Integer y = 0; y < bitmap_.Height(); ++y) std::memcpy(bitmap_.ScanLine(y), row.data(), row.size());
}

void TPNGReader::ReadImageData() {
  if (pixelFormat_ == pfDevice) sourceBPP_ = SetupColorDepth(colorType_, bitDepth_);
  const Cardinal width = properties_.Width;
  const Cardinal height = properties_.Height;
  bitmap_ = TDib(Integer(width), Integer(height), pixelFormat_);
  // The palette must be in place before FillBackground, which searches it for the nearest colour.
  if (hasPalette_) bitmap_.SetPalette(palette_);
  FillBackground();
  input_ = nullptr;
  progressRect_ = Rect(0, 0, Integer(width), 1);
  Progress(psStarting, 0, "Transfering...");
  if (interlaceMethod_ != 1) {
    reportRows_ = true;
    DecodeRows(0, 1, 0, 1, 0xFF);
  } else {
    // The Adam7 passes. Each mask has a bit for every column the pass covers within 8 pixels: the
    // fourth pass starts at column 2 with step 4, so columns 2 and 6 give 0x22.
    static constexpr Byte kFirstRow[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr Byte kFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr Byte kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    static constexpr Byte kColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr Byte kMask[7] = {0x80, 0x08, 0x88, 0x22, 0xAA, 0x55, 0xFF};
    for (int pass = 0; pass < 7; ++pass) {
      // A pass without columns has no data in the stream, not even filter bytes. An image 4 pixels
      // wide skips the second pass, which starts at column 4.
      if (kFirstColumn[pass] >= width) continue;
      reportRows_ = pass == 6;
      DecodeRows(kFirstRow[pass], kRowStep[pass], kFirstColumn[pass], kColumnStep[pass], kMask[pass]);
    }
  }
  // The rest of the image data, checked and passed over, up to the next chunk of another kind.
  while (IsChunk("IDAT")) {
    ReadChunkData();
    ReadChunkHeader();
  }
}

// One pass (or the whole plain image): its rows are inflated, unfiltered against the pass's prior
// row and converted into every row-step'th scan line, at the pixels the mask selects.
void TPNGReader::DecodeRows(Cardinal firstRow, Cardinal rowStep, Cardinal firstColumn, Cardinal columnStep, Byte mask) {
  const Cardinal width = properties_.Width;
  const Cardinal height = properties_.Height;
  // Rounds up the columns left from firstColumn: at width 10, start 4 and step 8 this is (10 + 8 -
  // 4 - 1) / 8 = 1.
  const UInt64 pixels = (UInt64(width) + columnStep - firstColumn - 1) / columnStep;
  // Halved at 16 bits because the next line already counts 2 bytes a sample: 10 RGB pixels give
  // (160 + 7) / 8 * 3 = 60 bytes. Five pixels of 4-bit grey take (20 + 7) / 8 * 1 = 3.
  const UInt64 bpp = bitDepth_ == 16 ? UInt64(sourceBPP_) / 2 : UInt64(sourceBPP_);
  const UInt64 rowBytes = (pixels * bitDepth_ + 7) / 8 * bpp;
  if (firstRow >= height) return;
  // One extra byte holds the filter type. Both buffers start at zero because the first row of each
  // pass is unfiltered against an all-zero prior row.
  for (auto& row : rows_) row.assign(std::size_t(rowBytes) + 1, 0);
  int current = 0;
  for (Cardinal y = firstRow; y < height; y += rowStep) {
    Byte* row = rows_[current].data();
    InflateRow(row, Integer(rowBytes + 1));
    ApplyFilter(row[0], row + 1, rows_[1 - current].data() + 1, std::size_t(rowBytes), std::size_t(sourceBPP_));
    // The count is the full width, not the pass's pixels, because the mask picks the target
    // columns and only those consume source pixels.
    colorManager_->ConvertRow(row + 1, mask, Integer(width), bitmap_.ScanLine(Integer(y)));
    RowDone(y, rowStep);
    current = 1 - current;
  }
}

void TPNGReader::InflateRow(Byte* buffer, Integer count) {
  Byte* out = buffer;
  Byte* const end = buffer + count;
  while (out < end) {
    if (decoder_->InputLeft() == 0 && decoder_->ZLibResult() == Z_OK) {
      // Empty chunks are passed over. Without a further chunk the rows cannot be completed: a
      // truncated image is an error, not a picture with made-up rows.
      for (;;) {
        if (!IsChunk("IDAT")) RaiseInvalid("Cannot load image. Compression error found in PNG file.");
        ReadChunkData();
        input_ = chunkBuffer_.data();
        // Kept because ReadChunkHeader overwrites chunkLength_. Reading that header now tells the
        // next round whether more image data follows, and it leaves chunkBuffer_, where input_
        // points, untouched.
        const Cardinal length = chunkLength_;
        ReadChunkHeader();
        if (length) {
          decoder_->Inflate(input_, out, Integer(end - out), Integer(length));
          break;
        }
      }
    } else {
      decoder_->Inflate(input_, out, Integer(end - out), decoder_->InputLeft());
    }
    const Integer result = decoder_->ZLibResult();
    if (result == Z_STREAM_END) {
      // The stream has to end exactly with a row and its chunk. If it ended with an earlier row,
      // Inflate does nothing on the next call and the unfilled row raises here.
      if (out < end || decoder_->InputLeft() > 0) RaiseInvalid("Cannot load image. Extra compressed data found in PNG file.");
      return;
    }
    if (result != Z_OK) RaiseInvalid("Cannot load image. Compression error found in PNG file.");
  }
}

void TPNGReader::ReadBackground() {
  ReadChunkData();
  if ((colorType_ == 2 || colorType_ == 6) && chunkLength_ >= 6) {
    const Byte* p = chunkBuffer_.data();
    backgroundColor_ = Rgb(Sample8(p, bitDepth_), Sample8(p + 2, bitDepth_), Sample8(p + 4, bitDepth_));
  }
}

void TPNGReader::ReadTransparency() {
  ReadChunkData();
  const Byte* p = chunkBuffer_.data();
  switch (colorType_) {
    case 0:
      if (chunkLength_ >= 2) {
        Byte g = Sample8(p, bitDepth_);
        // Stretches 0..3 to the 0..15 of the 4-bit bitmap that 2-bit grey is converted to, so 2
        // becomes 10.
        if (bitDepth_ == 2) g = Byte(g * 5);
        transparentColor_ = Rgb(g, g, g);
      }
      break;
    case 2:
      if (chunkLength_ >= 6)
        transparentColor_ = Rgb(Sample8(p, bitDepth_), Sample8(p + 2, bitDepth_), Sample8(p + 4, bitDepth_));
      break;
    case 3:
      // Entries past the chunk's end count as opaque: 3 bytes set entries 0 to 2 and the rest stay
      // 255. A longer chunk is cut at 256 bytes.
      paletteAlpha_.fill(255);
      std::memcpy(paletteAlpha_.data(), p, std::min<std::size_t>(chunkLength_, 256));
      break;
    default:
      break;
  }
}

}  // namespace tervane
