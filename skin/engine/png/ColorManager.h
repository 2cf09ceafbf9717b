#pragma once
// TColorManager: converts rows of pixel samples from one colour format into another and builds
// palettes. The PNG reader sets one up per image and converts every decoded row with it straight
// into the bitmap's scan lines; the pixel mask lets one call fill only the pixels of one Adam7 pass.

#include <array>
#include <span>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"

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
  coNeedByteSwap = 0x04, // source: 16-bit samples are stored most significant byte first
  coLabByteRange = 0x08, // source, L*a*b*: L is stored as 0..255 (divided by 2.55)
  coLabChromaOffset = 0x10 // source, L*a*b*: a and b are stored unsigned, 128 meaning 0
};

// How the colours handed to CreateColorPalette are laid out: interleaved R, G, B samples (with a
// fourth sample a colour that is skipped), or one plane a component (a fourth plane is not read);
// 8 or 16 bits a sample.
enum TPaletteLayout : Byte {
  plRGB8,
  plRGBX8,
  plPlanes8,
  plPlanesX8,
  plRGB16,
  plRGBX16,
  plPlanes16,
  plPlanesX16,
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

  // Converts `count` target pixels. One source pointer holds interleaved samples; several hold
  // one plane a sample (at least as many as the source scheme has samples). Bit 0x80 of the mask
  // stands for target pixel 0, then the bits rotate right; only pixels whose bit is set are
  // written, and each consumes the next source pixel.
  void ConvertRow(std::span<const Byte* const> sources, Byte mask, Integer count, Byte* target);
  void ConvertRow(const Byte* source, Byte mask, Integer count, Byte* target) {
    ConvertRow(std::span<const Byte* const>(&source, 1), mask, count, target);
  }

  // 2^min(bits x samples, 8) grey levels from black (white first when reversed).
  TPalette CreateGrayPalette(bool reversed) const;
  // Up to 256 entries from colours in the given layout (one pointer for the interleaved layouts,
  // three or four for the planes); each triple is read as B, G, R when reversed. 16-bit samples
  // are scaled to 8 bits, byte-swapped first when the source option says so.
  TPalette CreateColorPalette(std::span<const Byte* const> sources, TPaletteLayout layout, bool reversed,
                              Integer count) const;

 private:
  using TSources = std::span<const Byte* const>;
  using TRowConverter = void (TColorManager::*)(TSources, Byte, Integer, Byte*);

  void PrepareConversion();
  static void CheckDepth(Integer bits);
  static void CheckSamples(Integer samples);
  Byte Gamma(Byte value) const { return (targetOptions_ & coApplyGamma) ? gamma_[value] : value; }

  void BuildChromaTables(Integer crOffset, Integer cbOffset);

  void ConvertPacked(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertGray(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertRGB(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertCMYK(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertCIELab(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertYCbCr(TSources sources, Byte mask, Integer count, Byte* target);
  void ConvertPhotoYCC(TSources sources, Byte mask, Integer count, Byte* target);

  bool changed_ = true;
  Integer sourceBits_ = 8;
  Integer targetBits_ = 8;
  Integer sourceSamples_ = 3;
  Integer targetSamples_ = 3;
  float mainGamma_ = 1.0f;
  float displayGamma_ = 2.2f;
  std::array<Byte, 256> gamma_{};
  float redWeight_ = 0.299f;
  float greenWeight_ = 0.587f;
  float blueWeight_ = 0.114f;
  std::array<Integer, 256> redFromCr_{};
  std::array<Integer, 256> blueFromCb_{};
  std::array<Integer, 256> greenFromCr_{};
  std::array<Integer, 256> greenFromCb_{};
  Byte sourceScheme_ = csRGB;
  Byte targetScheme_ = csBGR;
  TRowConverter converter_ = nullptr;
  Byte sourceOptions_ = 0;
  Byte targetOptions_ = 0;
};

}  // namespace tervane
