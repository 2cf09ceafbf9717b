#pragma once
// TColorManager: converts rows of pixel samples from one colour format into another and builds
// palettes. The PNG reader sets one up per image and converts every decoded row with it straight
// into the bitmap's scan lines; the pixel mask lets one call fill only the pixels of one Adam7 pass.

#include <array>
#include <vector>

#include "platform/Dib.h"
#include "platform/Exceptions.h"
#include "platform/Types.h"

namespace tervane {

class EColorConversionError : public Exception {
  TERVANE_EXCEPTION(EColorConversionError, Exception)
 public:
  using Exception::Exception;
};

// Colour scheme codes, as the PNG reader's image properties store them.
enum TColorScheme : Byte {
  csUnknown = 0,
  csIndexed = 1,
  csG = 2,
  csGA = 3,
  csRGB = 4,
  csRGBA = 5,
  csBGR = 6,
  csBGRA = 7,
  csCMY = 8,
  csCMYK = 9,
  csCIELab = 10,
  csYCbCr = 11,
  csPhotoYCC = 12,
};

// Option bits, one byte for the source and one for the target.
enum : Byte {
  coAlpha = 0x01,       // set by the manager for schemes with alpha
  coApplyGamma = 0x02,  // target: colour samples go through the gamma table
  coNeedByteSwap = 0x04 // source: 16-bit samples are stored most significant byte first
};

class TColorManager : public TObject {
  TERVANE_CLASS(TColorManager, TObject)

 public:
  TColorManager();

  // Bits per sample: 1, 2, 4, 8 or 16; anything else raises EColorConversionError.
  void SetSourceDepth(Integer bits);
  void SetTargetDepth(Integer bits);
  // Samples per pixel: 1 to 4.
  void SetSourceSamples(Integer samples);
  void SetTargetSamples(Integer samples);
  void SetSourceScheme(Byte scheme);
  void SetTargetScheme(Byte scheme);
  Byte& SourceOptions() { return sourceOptions_; }
  Byte& TargetOptions() { return targetOptions_; }

  Integer SourceBitsPerSample() const { return sourceBits_; }
  Integer TargetBitsPerSample() const { return targetBits_; }

  // Values of 0 or below take the defaults 1.0 and 2.2; rebuilds the gamma table.
  void SetGamma(float mainGamma, float displayGamma = 2.2f);
  const std::array<Byte, 256>& GammaTable() const { return gamma_; }

  TPixelFormat PixelFormatFor(bool target) const;

  // Converts `count` target pixels from interleaved source samples. Bit 0x80 of the mask stands
  // for target pixel 0, then the bits rotate right; only pixels whose bit is set are written, and
  // each consumes the next source pixel.
  void ConvertRow(const Byte* source, Byte mask, Integer count, Byte* target);

  // 2^min(bits x samples, 8) grey levels from black (white first when reversed).
  TPalette CreateGrayPalette(bool reversed) const;
  // Up to 256 entries from 8-bit RGB triplets (B, G, R when reversed).
  TPalette CreateColorPalette(const Byte* triplets, bool reversed, Integer count) const;

 private:
  using TRowConverter = void (TColorManager::*)(const Byte*, Byte, Integer, Byte*);

  void PrepareConversion();
  static void CheckDepth(Integer bits);
  static void CheckSamples(Integer samples);
  Byte Gamma(Byte value) const { return (targetOptions_ & coApplyGamma) ? gamma_[value] : value; }

  void ConvertPacked(const Byte* source, Byte mask, Integer count, Byte* target);
  void ConvertGray(const Byte* source, Byte mask, Integer count, Byte* target);
  void ConvertRGB(const Byte* source, Byte mask, Integer count, Byte* target);

  bool changed_ = true;
  Integer sourceBits_ = 8;
  Integer targetBits_ = 8;
  Integer sourceSamples_ = 3;
  Integer targetSamples_ = 3;
  float mainGamma_ = 1.0f;
  float displayGamma_ = 2.2f;
  std::array<Byte, 256> gamma_{};
  Byte sourceScheme_ = csRGB;
  Byte targetScheme_ = csBGR;
  TRowConverter converter_ = nullptr;
  Byte sourceOptions_ = 0;
  Byte targetOptions_ = 0;
};

}  // namespace tervane
