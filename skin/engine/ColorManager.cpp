#include "skin/engine/ColorManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The mask bit of target pixel i: 0x80 for pixel 0, rotating right.
bool MaskHas(Byte mask, Integer i) { return (mask & (0x80u >> (unsigned(i) & 7u))) != 0; }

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
      if (IsRGBOrder(targetScheme_) || IsBGROrder(targetScheme_)) converter_ = &TColorManager::ConvertRGB;
      break;
    default:
      break;
  }
  changed_ = false;
}

void TColorManager::ConvertRow(const Byte* source, Byte mask, Integer count, Byte* target) {
  if (changed_) PrepareConversion();
  if (!converter_) throw EColorConversionError(kNoMethodError);
  if (count <= 0) return;
  (this->*converter_)(source, mask, count, target);
}

// Indexed and grey samples of 1 to 16 bits. Grey levels are rescaled to the target depth; palette
// indexes keep their value when the target field is wider (a 2-bit index is the same index in a
// 4-bit field) and are scaled only to or from 16 bits.
void TColorManager::ConvertPacked(const Byte* source, Byte mask, Integer count, Byte* target) {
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
void TColorManager::ConvertGray(const Byte* source, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  const std::size_t sourceBytes = std::size_t(sourceBits_ / 8);
  const std::size_t targetBytes = std::size_t(targetBits_ / 8);
  const std::size_t sourceStep = sourceBytes * (HasAlpha(sourceScheme_) ? 2 : 1);
  const std::size_t targetStep = targetBytes * (HasAlpha(targetScheme_) ? 2 : 1);
  for (Integer i = 0; i < count; ++i, target += targetStep) {
    if (!MaskHas(mask, i)) continue;
    unsigned value = sourceBytes == 2 ? Read16(source, swap) : source[0];
    source += sourceStep;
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
void TColorManager::ConvertRGB(const Byte* source, Byte mask, Integer count, Byte* target) {
  const bool swap = (sourceOptions_ & coNeedByteSwap) != 0;
  // From the schemes, not the alpha option bits: an owner that sets its options directly between
  // two images must not lose the alpha of the second.
  const bool sourceAlpha = HasAlpha(sourceScheme_);
  const bool targetAlpha = HasAlpha(targetScheme_);
  const bool copyAlpha = sourceAlpha && targetAlpha;
  const std::size_t sb = std::size_t(sourceBits_ / 8);
  const std::size_t tb = std::size_t(targetBits_ / 8);
  const std::size_t sourceStep = (sourceAlpha ? 4 : 3) * sb;
  const std::size_t targetStep = (targetAlpha ? 4 : 3) * tb;
  // Sample positions of red, green and blue on each side.
  const std::size_t sr = IsRGBOrder(sourceScheme_) ? 0 : 2, sbl = 2 - sr;
  const std::size_t tr = IsRGBOrder(targetScheme_) ? 0 : 2, tbl = 2 - tr;
  const bool gamma = (targetOptions_ & coApplyGamma) != 0;

  if (sb == 1 && tb == 1 && !gamma && mask == 0xFF) {
    for (Integer i = 0; i < count; ++i, source += sourceStep, target += targetStep) {
      target[tr] = source[sr];
      target[1] = source[1];
      target[tbl] = source[sbl];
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
  for (Integer i = 0; i < count; ++i, target += targetStep) {
    if (!MaskHas(mask, i)) continue;
    colour(source + sr * sb, target + tr * tb);
    colour(source + sb, target + tb);
    colour(source + sbl * sb, target + tbl * tb);
    if (copyAlpha) alpha(source + 3 * sb, target + 3 * tb);
    source += sourceStep;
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

TPalette TColorManager::CreateColorPalette(const Byte* triplets, bool reversed, Integer count) const {
  count = std::clamp(count, 0, 256);
  TPalette palette(static_cast<std::size_t>(count));
  for (Integer i = 0; i < count; ++i, triplets += 3) {
    TPaletteEntry& entry = palette[std::size_t(i)];
    entry.Red = Gamma(triplets[reversed ? 2 : 0]);
    entry.Green = Gamma(triplets[1]);
    entry.Blue = Gamma(triplets[reversed ? 0 : 2]);
  }
  return palette;
}

}  // namespace tervane
