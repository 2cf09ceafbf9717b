#include "skin/engine/png/ColorManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "skin/engine/pixels/Numerics.h"

namespace tervane {

namespace {

constexpr char kDepthError[] = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
constexpr char kSamplesError[] = "Sample count per pixel does not correspond to the given color scheme.";
constexpr char kIndexedError[] = "Conversion between indexed and non-indexed pixel formats is not supported.";
constexpr char kNoMethodError[] = "Color conversion failed. Could not find a proper method.";

unsigned Scale16To8(unsigned value) { return value * 255u / 65535u; }
unsigned Scale8To16(unsigned value) { return value * 65535u / 255u; }

// 16-bit samples are little-endian unless the source says they are stored big-endian.
unsigned Read16(const Byte* p, bool bigEndian) {
  return bigEndian ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
}
void Write16(Byte* p, unsigned value, bool bigEndian) {
  if (bigEndian) {
    p[0] = Byte(value >> 8);
    p[1] = Byte(value);
  } else {
    p[0] = Byte(value);
    p[1] = Byte(value >> 8);
  }
}

// Sample `index` of a row of `bits`-bit samples, packed most significant bit first.
unsigned ReadPacked(const Byte* row, Integer index, Integer bits, bool bigEndian) {
  if (bits == 16) return Read16(row + std::size_t(index) * 2, bigEndian);
  if (bits == 8) return row[index];
  const std::size_t bit = std::size_t(index) * std::size_t(bits);
  const unsigned shift = 8u - unsigned(bits) - unsigned(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1u);
}
void WritePacked(Byte* row, Integer index, Integer bits, unsigned value, bool bigEndian) {
  if (bits == 16) return Write16(row + std::size_t(index) * 2, value, bigEndian);
  if (bits == 8) {
    row[index] = Byte(value);
    return;
  }
  const std::size_t bit = std::size_t(index) * std::size_t(bits);
  const unsigned shift = 8u - unsigned(bits) - unsigned(bit % 8);
  const unsigned field = ((1u << bits) - 1u) << shift;
  row[bit / 8] = Byte((row[bit / 8] & ~field) | ((value << shift) & field));
}

bool IsIndexedOrGraySource(Byte scheme) { return scheme == csIndexed || scheme == csG || scheme == csGA; }
bool IsIndexedOrGrayTarget(Byte scheme) { return scheme == csIndexed || scheme == csG; }
bool HasAlpha(Byte scheme) { return scheme == csGA || scheme == csRGBA || scheme == csBGRA; }
bool IsRGBOrder(Byte scheme) { return scheme == csRGB || scheme == csRGBA; }
bool IsBGROrder(Byte scheme) { return scheme == csBGR || scheme == csBGRA; }
bool IsColourTarget(Byte scheme) { return IsRGBOrder(scheme) || IsBGROrder(scheme); }

// Samples a pixel of a source scheme has.
std::size_t SamplesOf(Byte scheme) {
  switch (scheme) {
    case csIndexed:
    case csG:
      return 1;
    case csGA:
      return 2;
    case csRGBA:
    case csBGRA:
    case csCMYK:
      return 4;
    default:
      return 3;
  }
}

// The mask bit of target pixel i: 0x80 for pixel 0, rotating right.
bool MaskHas(Byte mask, Integer i) { return (mask & (0x80u >> (unsigned(i) & 7u))) != 0; }

// The samples of the current source pixel: in one interleaved row, or one plane a sample.
class TSourceCursor {
 public:
  TSourceCursor(std::span<const Byte* const> sources, std::size_t sampleBytes, std::size_t samples)
      : planar_(sources.size() > 1), count_(std::min<std::size_t>(sources.size(), 4)), bytes_(sampleBytes),
        step_(planar_ ? sampleBytes : sampleBytes * samples) {
    for (std::size_t i = 0; i < count_; ++i) at_[i] = sources[i];
  }
  const Byte* Sample(std::size_t index) const { return planar_ ? at_[index] : at_[0] + index * bytes_; }
  void Next() {
    if (!planar_) {
      at_[0] += step_;
      return;
    }
    for (std::size_t i = 0; i < count_; ++i) at_[i] += step_;
  }

 private:
  bool planar_;
  std::size_t count_;
  std::size_t bytes_;
  std::size_t step_;
  std::array<const Byte*, 4> at_{};
};

// Where red, green, blue (and alpha) go in a target pixel of 8 or 16-bit samples.
struct TTargetLayout {
  std::size_t Red = 0, Green = 0, Blue = 0;
  std::size_t SampleBytes = 1;
  std::size_t Step = 3;

  TTargetLayout(Byte scheme, Integer bits) : SampleBytes(std::size_t(bits / 8)) {
    Red = (IsRGBOrder(scheme) ? 0 : 2) * SampleBytes;
    Green = SampleBytes;
    Blue = (IsRGBOrder(scheme) ? 2 : 0) * SampleBytes;
    Step = (HasAlpha(scheme) ? 4 : 3) * SampleBytes;
  }
};

}  // namespace

TColorManager::TColorManager() { SetGamma(mainGamma_, displayGamma_); }

// Only the depths the converters handle pass: any other would be read as garbage or as a
// different field width.
void TColorManager::CheckDepth(Integer bits) {
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) throw EColorConversionError(kDepthError);
}

void TColorManager::CheckSamples(Integer samples) {
  if (samples < 1 || samples > 4) throw EColorConversionError(kSamplesError);
}

void TColorManager::SetSourceDepth(Integer bits) {
  CheckDepth(bits);
  changed_ |= sourceBits_ != bits;
  sourceBits_ = bits;
}

void TColorManager::SetTargetDepth(Integer bits) {
  CheckDepth(bits);
  changed_ |= targetBits_ != bits;
  targetBits_ = bits;
}

void TColorManager::SetSourceSamples(Integer samples) {
  CheckSamples(samples);
  changed_ |= sourceSamples_ != samples;
  sourceSamples_ = samples;
}

void TColorManager::SetTargetSamples(Integer samples) {
  CheckSamples(samples);
  changed_ |= targetSamples_ != samples;
  targetSamples_ = samples;
}

void TColorManager::SetSourceScheme(Byte scheme) {
  changed_ |= sourceScheme_ != scheme;
  sourceScheme_ = scheme;
}

void TColorManager::SetTargetScheme(Byte scheme) {
  changed_ |= targetScheme_ != scheme;
  targetScheme_ = scheme;
}

void TColorManager::SetGamma(float mainGamma, float displayGamma) {
  mainGamma_ = mainGamma <= 0 ? 1.0f : mainGamma;
  displayGamma_ = displayGamma <= 0 ? 2.2f : displayGamma;
  // Every value the table sees is an 8-bit level (8-bit samples, 16-bit samples scaled to 8 bits,
  // grey and colour palette levels), so it maps 0..255 to 0..255 whatever the depths: a table
  // sized by a smaller depth would turn the palette's white into black.
  constexpr Integer n = 255;
  constexpr Integer m = 255;
  const double exponent = 1.0 / (double(mainGamma_) * double(displayGamma_));
  gamma_.fill(0);
  for (Integer i = 0; i <= n; ++i)
    gamma_[std::size_t(i)] = Byte(std::lround(std::pow(double(i) / n, exponent) * m));
  changed_ = true;
}

TPixelFormat TColorManager::PixelFormatFor(bool target) const {
  const Integer samples = target ? targetSamples_ : sourceSamples_;
  const Integer bits = target ? targetBits_ : sourceBits_;
  if (samples == 1) {
    if (bits == 1) return pf1bit;
    if (bits >= 2 && bits <= 4) return pf4bit;
    if (bits >= 8) return pf8bit;
  } else if (samples == 3) {
    return bits <= 5 ? pf15bit : pf24bit;
  } else if (samples == 4 && bits >= 8) {
    return pf32bit;
  }
  return pfCustom;
}

void TColorManager::PrepareConversion() {
  converter_ = nullptr;
  if (IsIndexedOrGraySource(sourceScheme_) != IsIndexedOrGrayTarget(targetScheme_))
    throw EColorConversionError(kIndexedError);
  sourceOptions_ = Byte(HasAlpha(sourceScheme_) ? sourceOptions_ | coAlpha : sourceOptions_ & ~coAlpha);
  targetOptions_ = Byte(HasAlpha(targetScheme_) ? targetOptions_ | coAlpha : targetOptions_ & ~coAlpha);
  const bool wide = sourceBits_ == 16 || targetBits_ == 16;
  const bool colourTarget = IsColourTarget(targetScheme_);
  switch (sourceScheme_) {
    case csIndexed:
      converter_ = &TColorManager::ConvertPacked;
      break;
    case csG:
      if (!wide)
        converter_ = &TColorManager::ConvertPacked;
      else if (sourceBits_ >= 8 && targetBits_ >= 8)
        converter_ = &TColorManager::ConvertGray;
      break;
    case csGA:
      if (sourceBits_ >= 8 && targetBits_ >= 8) converter_ = &TColorManager::ConvertGray;
      break;
    case csRGB:
    case csRGBA:
    case csBGR:
    case csBGRA:
      if (colourTarget) converter_ = &TColorManager::ConvertRGB;
      break;
    case csCMYK:
      if (colourTarget) converter_ = &TColorManager::ConvertCMYK;
      break;
    case csCIELab:
      if (colourTarget) converter_ = &TColorManager::ConvertCIELab;
      break;
    case csYCbCr:
      if (colourTarget) {
        BuildChromaTables(128, 128);
        converter_ = &TColorManager::ConvertYCbCr;
      }
      break;
    case csPhotoYCC:
      if (colourTarget) {
        BuildChromaTables(137, 156);
        converter_ = &TColorManager::ConvertPhotoYCC;
      }
      break;
    default:
      break;
  }
  // The colour converters read and write whole samples only.
  if (converter_ && !IsIndexedOrGraySource(sourceScheme_) &&
      (sourceBits_ < 8 || targetBits_ < 8))
    converter_ = nullptr;
  changed_ = false;
}

// The chroma parts of red, green and blue by the luminance weights Kr, Kg, Kb, for chroma samples
// centred on the given offsets.
void TColorManager::BuildChromaTables(Integer crOffset, Integer cbOffset) {
  const double kr = redWeight_, kg = greenWeight_, kb = blueWeight_;
  const double c = 2 - 2 * kr;
  const double d = 2 - 2 * kb;
  for (Integer i = 0; i < 256; ++i) {
    const double cr = i - crOffset;
    const double cb = i - cbOffset;
    const std::size_t at = std::size_t(i);
    redFromCr_[at] = Integer(Round(c * cr));
    blueFromCb_[at] = Integer(Round(d * cb));
    greenFromCr_[at] = -Integer(Round(kr * c / kg * cr));
    greenFromCb_[at] = -Integer(Round(kb * d / kg * cb));
  }
}

void TColorManager::ConvertRow(std::span<const Byte* const> sources, Byte mask, Integer count, Byte* target) {
  if (changed_) PrepareConversion();
  if (!converter_) throw EColorConversionError(kNoMethodError);
  if (sources.empty() || !sources[0]) throw EColorConversionError(kSamplesError);
  // Planes are read one a sample: a missing one would be read from nowhere.
  if (sources.size() > 1 && sources.size() < SamplesOf(sourceScheme_)) throw EColorConversionError(kSamplesError);
  if (count <= 0) return;
  (this->*converter_)(sources, mask, count, target);
}

// Indexed and grey samples of 1 to 16 bits. Grey levels are rescaled to the target depth; palette
// indexes keep their value when the target field is wider (a 2-bit index is the same index in a
// 4-bit field) and are scaled only to or from 16 bits.
void TColorManager::ConvertPacked(TSources sources, Byte mask, Integer count, Byte* target) {
  const Byte* source = sources[0];
  const Integer n = sourceBits_;
  const Integer m = targetBits_;
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  if (n == m && mask == 0xFF) {
    std::memcpy(target, source, (std::size_t(count) * std::size_t(n) + 7) / 8);
    return;
  }
  const unsigned maxN = n == 16 ? 65535u : (1u << n) - 1u;
  const unsigned maxM = m == 16 ? 65535u : (1u << m) - 1u;
  const bool keepIndex = sourceScheme_ == csIndexed && m > n && m != 16;
  Integer next = 0;
  for (Integer i = 0; i < count; ++i) {
    if (!MaskHas(mask, i)) continue;
    unsigned value = ReadPacked(source, next++, n, swap);
    if (!keepIndex && n != m) value = value * maxM / maxN;
    WritePacked(target, i, m, value, swap);
  }
}

// The grey sample of each pixel between 8 and 16 bits; a source alpha sample is skipped.
void TColorManager::ConvertGray(TSources sources, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const std::size_t sourceBytes = std::size_t(sourceBits_ / 8);
  const std::size_t targetBytes = std::size_t(targetBits_ / 8);
  const std::size_t targetStep = targetBytes * (HasAlpha(targetScheme_) ? 2 : 1);
  TSourceCursor source(sources, sourceBytes, SamplesOf(sourceScheme_));
  for (Integer i = 0; i < count; ++i, target += targetStep) {
    if (!MaskHas(mask, i)) continue;
    unsigned value = sourceBytes == 2 ? Read16(source.Sample(0), swap) : source.Sample(0)[0];
    source.Next();
    if (sourceBytes == 2 && targetBytes == 1) value = Scale16To8(value);
    if (sourceBytes == 1 && targetBytes == 2) value = Scale8To16(value);
    if (targetBytes == 2)
      Write16(target, value, swap);
    else
      target[0] = Byte(value);
  }
}

// RGB and BGR, with or without alpha, 8 or 16 bits a sample. Colour samples go through the gamma
// table when the target asks for it; alpha never does, and is written only when both sides have it.
void TColorManager::ConvertRGB(TSources sources, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  // From the schemes, not the alpha option bits: an owner that sets its options directly between
  // two images must not lose the alpha of the second.
  const bool sourceAlpha = HasAlpha(sourceScheme_);
  const bool targetAlpha = HasAlpha(targetScheme_);
  const bool copyAlpha = sourceAlpha && targetAlpha;
  const std::size_t sb = std::size_t(sourceBits_ / 8);
  const std::size_t tb = std::size_t(targetBits_ / 8);
  const TTargetLayout out(targetScheme_, targetBits_);
  // Sample positions of red and blue in the source.
  const std::size_t sr = IsRGBOrder(sourceScheme_) ? 0 : 2, sbl = 2 - sr;
  const bool gamma = (targetOptions_ & coApplyGamma) != 0;

  if (sources.size() == 1 && sb == 1 && tb == 1 && !gamma && mask == 0xFF) {
    const Byte* source = sources[0];
    const std::size_t sourceStep = sourceAlpha ? 4 : 3;
    for (Integer i = 0; i < count; ++i, source += sourceStep, target += out.Step) {
      target[out.Red] = source[sr];
      target[1] = source[1];
      target[out.Blue] = source[sbl];
      if (copyAlpha) target[3] = source[3];
    }
    return;
  }

  auto colour = [&](const Byte* s, Byte* t) {
    if (sb == 1 && tb == 1) {
      t[0] = Gamma(s[0]);
    } else if (sb == 1) {
      Write16(t, Scale8To16(Gamma(s[0])), swap);
    } else if (tb == 1) {
      t[0] = Gamma(Byte(Scale16To8(Read16(s, swap))));
    } else {
      Write16(t, Read16(s, swap), swap);
    }
  };
  auto alpha = [&](const Byte* s, Byte* t) {
    if (sb == 1 && tb == 1)
      t[0] = s[0];
    else if (sb == 1)
      Write16(t, Scale8To16(s[0]), swap);
    else if (tb == 1)
      t[0] = Byte(Scale16To8(Read16(s, swap)));
    else
      Write16(t, Read16(s, swap), swap);
  };
  TSourceCursor source(sources, sb, SamplesOf(sourceScheme_));
  for (Integer i = 0; i < count; ++i, target += out.Step) {
    if (!MaskHas(mask, i)) continue;
    colour(source.Sample(sr), target + out.Red);
    colour(source.Sample(1), target + out.Green);
    colour(source.Sample(sbl), target + out.Blue);
    if (copyAlpha) alpha(source.Sample(3), target + 3 * tb);
    source.Next();
  }
}

namespace {

// Writes red, green and blue of `depth` bits (8 or 16) into a target pixel of 8 or 16-bit samples,
// scaling between the two; a target alpha sample is not written.
void StoreColour(Byte* target, const TTargetLayout& out, unsigned red, unsigned green, unsigned blue,
                 Integer depth, bool swap) {
  const auto put = [&](std::size_t at, unsigned value) {
    if (out.SampleBytes == 1) {
      target[at] = Byte(depth == 16 ? Scale16To8(value) : value);
    } else {
      Write16(target + at, depth == 16 ? value : Scale8To16(value), swap);
    }
  };
  put(out.Red, red);
  put(out.Green, green);
  put(out.Blue, blue);
}

// The sample as 8 bits: 16-bit samples scaled.
unsigned SampleAs8(const Byte* at, std::size_t bytes, bool swap) {
  return bytes == 2 ? Scale16To8(Read16(at, swap)) : at[0];
}

unsigned ClampTo(Int64 value, unsigned maximum) {
  return unsigned(std::clamp<Int64>(value, 0, Int64(maximum)));
}

}  // namespace

// C, M, Y and K to red, green and blue: (max − C) × (max − K) ÷ max for red, and likewise, in the
// source's sample width.
void TColorManager::ConvertCMYK(TSources sources, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const std::size_t sb = std::size_t(sourceBits_ / 8);
  const Int64 maximum = sb == 2 ? 65535 : 255;
  const TTargetLayout out(targetScheme_, targetBits_);
  auto read = [&](const Byte* at) -> Int64 { return sb == 2 ? Read16(at, swap) : at[0]; };
  auto part = [&](Int64 component, Int64 black) {
    return ClampTo(component * black / maximum - component - black + maximum, unsigned(maximum));
  };
  TSourceCursor source(sources, sb, 4);
  for (Integer i = 0; i < count; ++i, target += out.Step) {
    if (!MaskHas(mask, i)) continue;
    const Int64 black = read(source.Sample(3));
    StoreColour(target, out, part(read(source.Sample(0)), black), part(read(source.Sample(1)), black),
                part(read(source.Sample(2)), black), sourceBits_, swap);
    source.Next();
  }
}

// CIE L*a*b* through XYZ (D65 white) to red, green and blue of 8 bits; 16-bit samples count by
// their 8-bit scaling, read as the 8-bit forms are.
void TColorManager::ConvertCIELab(TSources sources, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const bool byteRange = (sourceOptions_ & coLabByteRange) != 0;
  const bool offset = (sourceOptions_ & coLabChromaOffset) != 0;
  const std::size_t sb = std::size_t(sourceBits_ / 8);
  const TTargetLayout out(targetScheme_, targetBits_);
  auto chroma = [&](const Byte* at) {
    const unsigned value = SampleAs8(at, sb, swap);
    return offset ? double(Integer(value) - 128) : double(static_cast<signed char>(value));
  };
  TSourceCursor source(sources, sb, 3);
  for (Integer i = 0; i < count; ++i, target += out.Step) {
    if (!MaskHas(mask, i)) continue;
    double l = SampleAs8(source.Sample(0), sb, swap);
    if (byteRange) l /= 2.55;
    const double a = chroma(source.Sample(1));
    const double b = chroma(source.Sample(2));
    source.Next();
    double x, y, z;
    if (l < 7.9996) {
      y = l / 903.3;
      x = y + a / 3893.5;
      z = y - b / 1557.4;
    } else {
      const double f = (l + 16) / 116;
      y = f * f * f;
      const double fx = f + a / 500;
      const double fz = f - b / 200;
      x = fx * fx * fx;
      z = fz * fz * fz;
    }
    const unsigned red = ClampTo(Round(255 * (2.998 * x - 1.458 * y - 0.541 * z)), 255);
    const unsigned green = ClampTo(Round(255 * (-0.952 * x + 1.893 * y + 0.059 * z)), 255);
    const unsigned blue = ClampTo(Round(255 * (0.099 * x - 0.198 * y + 1.099 * z)), 255);
    StoreColour(target, out, red, green, blue, 8, swap);
  }
}

// Y, Cb, Cr of 8 bits (16-bit samples scaled first) through the chroma tables.
void TColorManager::ConvertYCbCr(TSources sources, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const std::size_t sb = std::size_t(sourceBits_ / 8);
  const TTargetLayout out(targetScheme_, targetBits_);
  TSourceCursor source(sources, sb, 3);
  for (Integer i = 0; i < count; ++i, target += out.Step) {
    if (!MaskHas(mask, i)) continue;
    const Integer y = Integer(SampleAs8(source.Sample(0), sb, swap));
    const std::size_t cb = SampleAs8(source.Sample(1), sb, swap);
    const std::size_t cr = SampleAs8(source.Sample(2), sb, swap);
    source.Next();
    StoreColour(target, out, ClampTo(y + redFromCr_[cr], 255),
                ClampTo(y + greenFromCb_[cb] + greenFromCr_[cr], 255), ClampTo(y + blueFromCb_[cb], 255), 8,
                swap);
  }
}

// Photo YCC: 8-bit samples as YCbCr with their own chroma tables; 16-bit ones by the full formula.
void TColorManager::ConvertPhotoYCC(TSources sources, Byte mask, Integer count, Byte* target) {
  if (sourceBits_ != 16) return ConvertYCbCr(sources, mask, count, target);
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const TTargetLayout out(targetScheme_, targetBits_);
  TSourceCursor source(sources, 2, 3);
  for (Integer i = 0; i < count; ++i, target += out.Step) {
    if (!MaskHas(mask, i)) continue;
    const double y = 1.3584 * Read16(source.Sample(0), swap);
    const double c1 = double(Read16(source.Sample(1), swap)) - 40092;
    const double c2 = double(Read16(source.Sample(2), swap)) - 35209;
    source.Next();
    StoreColour(target, out, ClampTo(Round(y + 1.8215 * c2), 65535),
                ClampTo(Round(y - 0.4302726 * c1 - 0.9271435 * c2), 65535), ClampTo(Round(y + 2.2179 * c1), 65535),
                16, swap);
  }
}

TPalette TColorManager::CreateGrayPalette(bool reversed) const {
  const Integer bits = std::min(targetBits_ * targetSamples_, 8);
  const Integer entries = 1 << bits;
  const Integer step = entries > 1 ? 255 / (entries - 1) : 0;
  TPalette palette(static_cast<std::size_t>(entries));
  for (Integer i = 0; i < entries; ++i) {
    const Byte level = Gamma(Byte(i * step));
    TPaletteEntry& entry = palette[std::size_t(reversed ? entries - 1 - i : i)];
    entry.Red = entry.Green = entry.Blue = level;
  }
  return palette;
}

TPalette TColorManager::CreateColorPalette(std::span<const Byte* const> sources, TPaletteLayout layout,
                                           bool reversed, Integer count) const {
  const bool wide = layout >= plRGB16;
  const bool planar = layout == plPlanes8 || layout == plPlanesX8 || layout == plPlanes16 || layout == plPlanesX16;
  const std::size_t stride = layout == plRGBX8 || layout == plRGBX16 ? 4 : 3;
  const std::size_t bytes = wide ? 2 : 1;
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  if (sources.size() < (planar ? 3u : 1u)) throw EColorConversionError(kSamplesError);
  for (std::size_t i = 0; i < (planar ? 3u : 1u); ++i)
    if (!sources[i]) throw EColorConversionError(kSamplesError);
  count = std::clamp(count, 0, 256);
  auto component = [&](Integer entry, std::size_t which) {
    const std::size_t index = std::size_t(entry);
    const Byte* at = planar ? sources[which] + index * bytes : sources[0] + (index * stride + which) * bytes;
    return Gamma(Byte(SampleAs8(at, bytes, swap)));
  };
  TPalette palette(static_cast<std::size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    TPaletteEntry& entry = palette[std::size_t(i)];
    entry.Red = component(i, reversed ? 2 : 0);
    entry.Green = component(i, 1);
    entry.Blue = component(i, reversed ? 0 : 2);
  }
  return palette;
}

}  // namespace tervane
