/*
 * Turns the image values of a skin description into bitmaps and table entries. LoadImages empties
 * the image table, reads the version and the master bitmap, and then appends one entry per usable
 * value, because parsing depends on the version and corner scans may look into the master.
 * LoadJpegPatterns adds small JPEGs to that same table, so it has to run after LoadImages.
 * PrepareShadowTemplates comes last, as it picks its border image from the filled table by index.
 * Decoded pictures go through the shared picture store, which hands out copies.
 */
#include "skin/engine/description/SkinImageReader.h"

#include <algorithm>

#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/JpegFormat.h"
#include "platform/system/ResourceStream.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "skin/engine/description/SkinImageValues.h"
#include "skin/engine/description/SkinValues.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/png/PngFixups.h"
#include "skin/engine/png/PngReader.h"

namespace tervane {

namespace {

constexpr TColor kKeyPixel = 0x00FF00FF;

// Takes the size before an append: a table may hold exactly kMaxSkinImages entries, and the next
// one raises. Images and patterns are counted separately.
void CheckImageCount(std::size_t count) {
  if (count >= static_cast<std::size_t>(kMaxSkinImages))
    throw Exception(Format("The skin has more than %d images", {kMaxSkinImages}));
}

// Converted to 32 bits when it is not, every pixel but the key colour then opaque.
void Make32Bit(TDib& bitmap) {
  // A bitmap that is already 32-bit leaves here unchanged, so the alpha of a decoded PNG survives.
  if (bitmap.PixelFormat() == pf32bit) return;
  bitmap.SetPixelFormat(pf32bit);
  SetRectOpacity(bitmap, {0, 0, bitmap.Width(), bitmap.Height()}, 255, true);
}

std::unique_ptr<TDib> DibFromBmp(const std::vector<Byte>& bytes) {
  const TBmpImage image = DecodeBmp(bytes.data(), bytes.size());
  // A depth of 32 keeps its fourth byte; any other depth is stored as 24-bit, so the decoder's
  // rows must fit that format.
  auto dib = std::make_unique<TDib>(image.Width, image.Height, image.BitsPerPixel == 32 ? pf32bit : pf24bit);
  const std::size_t rowBytes = static_cast<std::size_t>(image.RowBytes());
  for (Integer y = 0; y < image.Height; ++y) std::copy_n(image.Row(y), rowBytes, dib->ScanLine(y));
  return dib;
}

std::unique_ptr<TDib> DibFromPng(const std::vector<Byte>& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  // Writing leaves the position behind the last byte; the reader has to start at the first.
  stream.SetPosition(0);
  TPNGReader reader;
  reader.LoadFromStream(stream);
  return std::make_unique<TDib>(reader.TakeBitmap());
}

// The section names of the text in order, and each section's keys in order.
std::vector<AnsiString> SectionsOf(TMemIniFile& options) {
  TStringList names;
  options.ReadSections(names);
  std::vector<AnsiString> result;
  for (Integer i = 0; i < names.Count(); ++i) result.push_back(names.Strings(i));
  return result;
}

std::vector<AnsiString> KeysOf(TMemIniFile& options, const AnsiString& section) {
  TStringList keys;
  options.ReadSection(section, keys);
  std::vector<AnsiString> result;
  for (Integer i = 0; i < keys.Count(); ++i) result.push_back(keys.Strings(i));
  return result;
}

// Turns single description values into image table entries during one LoadImages call. It holds
// references to the tables and the picture store, so both must outlive it. The source may be null,
// but then ReadMaster and ReadValue must not be called, since they reach it without a test;
// LoadImages calls them only when the source has options.
class TImageReader {
 public:
  TImageReader(TacSkinTables& tables, const TacSkinSource* source, TacSkinPictureStore& pictures)
      : tables_(tables), source_(source), pictures_(pictures) {}

  void ReadMaster(TMemIniFile& options) {
    const AnsiString name = options.ReadString(kGlobalInfoSection, "MASTERBITMAP", "");
    if (name.empty()) return;
    const auto bytes = source_->ReadImage(name);
    if (!bytes) return;
    // The check uses the file's header and so comes before the decoding. The count below takes the
    // finished bitmap and must follow Make32Bit, because a 24-bit bitmap would be counted too
    // small.
    pictures_.Check(TacSkinPictureStore::PictureBytesOfHeader(*bytes));
    auto master = DibFromBmp(*bytes);
    Make32Bit(*master);
    pictures_.Count(TacSkinPictureStore::BytesOf(*master));
    tables_.Tables().MasterBitmap = std::move(master);
  }

  void ReadValue(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
    TacImageValue parsed = ParseImageValue(value, tables_.LoadedSkin().Version);
    // The last argument of Append asks for the corner scan: masks get it, plain images and
    // textures do not. Legacy masks are filed under upper-case names, while the master forms keep
    // the names as written.
    switch (parsed.Form) {
      case TacImageForm::None: return;
      case TacImageForm::File:
      case TacImageForm::BitmapFile: ReadFileImage(section, key, parsed); return;
      case TacImageForm::LegacyMask: Append(std::move(parsed.Fields), AnsiUpperCase(section), AnsiUpperCase(key), true); return;
      case TacImageForm::MasterMask: Append(std::move(parsed.Fields), section, key, true); return;
      case TacImageForm::MasterImage:
      case TacImageForm::MasterTexture: Append(std::move(parsed.Fields), section, key, false); return;
    }
  }

  // The common sections name bitmap files (always from the folder) and legacy masks.
  void ReadCommonValue(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
    // A legacy mask cuts its states from the master bitmap: without pixels there it names nothing.
    if (!tables_.MasterBitmap().Empty() && value.find('#') != AnsiString::npos && value != "#") {
      TacImageValue parsed = ParseImageValue(value, tables_.LoadedSkin().Version);
      if (parsed.Form == TacImageForm::LegacyMask)
        Append(std::move(parsed.Fields), AnsiUpperCase(section), AnsiUpperCase(key), true);
      // A value with '#' ends here whatever form it parsed to, so nothing but a legacy mask is
      // added from it.
      return;
    }
    const AnsiString upper = AnsiUpperCase(value);
    // Also drops the "-" that LoadImages passes for a key without a value.
    if (upper.find(".BMP") == AnsiString::npos) return;
    // The prefix keeps a folder file apart from a picture of the same name fetched through
    // ReadImage, which is stored under "file:".
    const TDib* decoded = pictures_.Decoded("folder:" + upper, [&]() -> std::unique_ptr<TDib> {
      const auto bytes = FolderFile(upper);
      if (!bytes) return nullptr;
      pictures_.Check(TacSkinPictureStore::PictureBytesOfHeader(*bytes));
      auto image = DibFromBmp(*bytes);
      if (image->Width() < 1) return nullptr;
      Make32Bit(*image);
      return image;
    });
    if (!decoded) return;
    TsMaskData mask;
    mask.Image = pictures_.Copy(*decoded);
    Append(std::move(mask), AnsiUpperCase(section), AnsiUpperCase(key), false);
  }

 private:
  // Common sections are read even without a source; a folder file then counts as missing.
  std::optional<std::vector<Byte>> FolderFile(const AnsiString& name) const {
    if (source_) return source_->ReadFolderFile(name);
    return std::nullopt;
  }

  void ReadFileImage(const AnsiString& section, const AnsiString& key, const TacImageValue& parsed) {
    // Every key naming the file gets a copy of one decoding (the version, which decides the PNG
    // fix-up, is the load's).
    const TDib* decoded = pictures_.Decoded("file:" + AnsiUpperCase(parsed.FileName), [&]() -> std::unique_ptr<TDib> {
      const auto bytes = source_->ReadImage(parsed.FileName);
      if (!bytes) return nullptr;
      pictures_.Check(TacSkinPictureStore::PictureBytesOfHeader(*bytes));
      std::unique_ptr<TDib> image;
      const bool isBitmap = parsed.FileName.find(".BMP") != AnsiString::npos;
      if (isBitmap) {
        image = DibFromBmp(*bytes);
      } else {
        image = DibFromPng(*bytes);
        // Either fix-up needs the PNG's own alpha, so it runs before Make32Bit, and pictures
        // without alpha skip it. A skin of version 7 has its white transparent pixels cleared, one
        // of version 8 is premultiplied.
        if (image->PixelFormat() == pf32bit) {
          if (tables_.LoadedSkin().Version <= 7.45) {
            ClearWhiteTransparentPixels(*image);
          } else {
            PremultiplyByOpacity(*image);
          }
        }
      }
      if (image->Width() <= 0) return nullptr;
      Make32Bit(*image);
      return image;
    });
    if (!decoded) return;
    // The entry owns its bitmap, while the decoded one stays in the store for the next key that
    // names the file.
    std::unique_ptr<TDib> image = pictures_.Copy(*decoded);
    TsMaskData mask;
    // Copy the parsed fields, the bitmap aside.
    mask.FrameCount = parsed.Fields.FrameCount;
    mask.MaskLayout = parsed.Fields.MaskLayout;
    mask.ImageKind = parsed.Fields.ImageKind;
    mask.BorderLeft = parsed.Fields.BorderLeft;
    mask.BorderTop = parsed.Fields.BorderTop;
    mask.BorderRight = parsed.Fields.BorderRight;
    mask.BorderBottom = parsed.Fields.BorderBottom;
    mask.DrawMode = parsed.Fields.DrawMode;
    // Needs the size of the decoded picture, so it cannot move ahead of the decoding.
    CompleteFileImage(parsed, image->Width(), image->Height(), mask);
    mask.Image = std::move(image);
    const bool bitmapFile = parsed.Form == TacImageForm::BitmapFile;
    // Read before the mask is moved into Append. A border mask is the one kind of file image that
    // gets the corner scan.
    const bool borderMask = mask.ImageKind == ikBorderMask;
    Append(std::move(mask), bitmapFile ? AnsiUpperCase(section) : section, bitmapFile ? AnsiUpperCase(key) : key,
           borderMask);
  }

  // Takes over the mask and its bitmap. The count is checked first, so a full table raises before
  // anything is added to it.
  void Append(TsMaskData mask, const AnsiString& section, const AnsiString& key, bool scanCorners) {
    CheckImageCount(tables_.ImageTable().size());
    mask.SectionName = section;
    mask.KeyName = key;
    mask.OwnerManager = &tables_;
    // The scan compares the section and key names and falls back to the master bitmap, so the
    // names must be set above and the master loaded before the first mask.
    if (scanCorners) mask.CornerKeyColour = CheckCornerKeyColour(mask, tables_.MasterBitmap());
    tables_.ImageTable().push_back(std::move(mask));
  }

  TacSkinTables& tables_;
  const TacSkinSource* source_;
  TacSkinPictureStore& pictures_;
};

// Null for an empty text, which lets both loaders skip their second pass.
std::unique_ptr<TMemIniFile> CommonOptions(const AnsiString& commonSections) {
  if (commonSections.empty()) return nullptr;
  return MakeSkinOptions(commonSections);
}

// Finds the extension anywhere in the value, not just at its end. The search is case-sensitive, so
// callers pass the value in upper case.
bool NamesJpeg(const AnsiString& upperValue) {
  return upperValue.find(".JPG") != AnsiString::npos || upperValue.find(".JPEG") != AnsiString::npos;
}

}  // namespace

// ---- Images ----------------------------------------------------------------------------------------

void LoadImages(TacSkinTables& tables, const TacSkinSource* source, const AnsiString& commonSections,
                TacSkinPictureStore& pictures) {
  TsMaskArray& images = tables.ImageTable();
  while (!images.empty()) images.pop_back();
  // An empty bitmap instead of null: later code asks the master whether it is empty even when the
  // description names none.
  tables.Tables().MasterBitmap = std::make_unique<TDib>();

  TImageReader reader(tables, source, pictures);
  if (TMemIniFile* options = source ? source->Options() : nullptr) {
    // Must be read before any value, because ParseImageValue and the PNG fix-up both choose by the
    // version.
    tables.LoadedSkin().Version = ReadSkinVersion(*options);
    reader.ReadMaster(*options);
    for (const AnsiString& section : SectionsOf(*options)) {
      for (const AnsiString& key : KeysOf(*options, section)) {
        // ReadMaster has already handled this key; reading it again would add the master to the
        // image table.
        if (section == kGlobalInfoSection && key == "MASTERBITMAP") continue;
        const AnsiString value = options->ReadString(section, key, "");
        if (!value.empty()) reader.ReadValue(section, key, value);
      }
    }
  }
  if (auto common = CommonOptions(commonSections)) {
    for (const AnsiString& section : SectionsOf(*common)) {
      // Compared in upper case, so the global section is left out however the common text spells
      // it.
      if (AnsiUpperCase(section) == kGlobalInfoSection) continue;
      for (const AnsiString& key : KeysOf(*common, section))
        reader.ReadCommonValue(section, key, common->ReadString(section, key, "-"));
    }
  }
}

// ---- JPEG patterns ---------------------------------------------------------------------------------

void LoadJpegPatterns(TacSkinTables& tables, const TacSkinSource* source, const AnsiString& commonSections,
                      TacSkinPictureStore& pictures) {
  TsPatternArray& patterns = tables.PatternTable();
  while (!patterns.empty()) patterns.pop_back();

  if (TMemIniFile* options = source ? source->Options() : nullptr) {
    for (const AnsiString& section : SectionsOf(*options)) {
      for (const AnsiString& key : KeysOf(*options, section)) {
        const AnsiString value = AnsiUpperCase(options->ReadString(section, key, "-"));
        if (!NamesJpeg(value)) continue;
        const auto bytes = source->ReadImage(value);
        if (!bytes) continue;
        // Width and height come from the header alone, so a large picture is sorted out without
        // being decoded.
        const TJpegHeader header = ReadJpegHeader(bytes->data(), bytes->size());
        if (header.Width <= 0) continue;
        // Multiplied in 64 bits, since 50000 × 50000 = 2500000000 does not fit into 32. A picture
        // of 1200 × 750 has exactly 900000 pixels and stays compressed; one of 1000 × 800 has
        // 800000 and becomes a texture.
        if (static_cast<Int64>(header.Width) * header.Height >= kJpegPatternPixels) {
          CheckImageCount(patterns.size());
          // What is kept is the compressed file, so its byte count is what goes towards the limit.
          pictures.Count(static_cast<Int64>(bytes->size()));
          patterns.push_back({{*bytes, header.Width, header.Height}, AnsiUpperCase(section), AnsiUpperCase(key)});
          continue;
        }
        // Checked before the decoding, so a full table raises before that work is done.
        CheckImageCount(tables.ImageTable().size());
        const TDib* decoded = pictures.Decoded("jpeg:" + value, [&] {
          auto image = std::make_unique<TDib>(DecodeJpeg(bytes->data(), bytes->size()));
          Make32Bit(*image);
          return image;
        });
        // The function passed to Decoded above returns a bitmap whenever it returns, unlike those
        // of TImageReader, which may give null; hence no test here.
        std::unique_ptr<TDib> image = pictures.Copy(*decoded);
        TsMaskData mask;
        // The whole picture: the texture painters draw nothing from an empty rectangle.
        mask.SourceRect = {0, 0, image->Width(), image->Height()};
        mask.Image = std::move(image);
        mask.SectionName = AnsiUpperCase(section);
        mask.KeyName = AnsiUpperCase(key);
        mask.ImageKind = ikTexture;
        mask.FrameCount = 1;
        mask.OwnerManager = &tables;
        tables.ImageTable().push_back(std::move(mask));
      }
    }
  }
  if (auto common = CommonOptions(commonSections)) {
    for (const AnsiString& section : SectionsOf(*common)) {
      for (const AnsiString& key : KeysOf(*common, section)) {
        const AnsiString value = AnsiUpperCase(common->ReadString(section, key, "-"));
        // Common JPEGs come from the source's folder, so without a source there are none. They
        // stay compressed whatever their size and never become textures.
        if (!NamesJpeg(value) || !source) continue;
        const auto bytes = source->ReadFolderFile(value);
        if (!bytes) continue;
        const TJpegHeader header = ReadJpegHeader(bytes->data(), bytes->size());
        if (header.Width <= 0) continue;
        CheckImageCount(patterns.size());
        pictures.Count(static_cast<Int64>(bytes->size()));
        patterns.push_back({{*bytes, header.Width, header.Height}, AnsiUpperCase(section), AnsiUpperCase(key)});
      }
    }
  }
}

// ---- Corner scan -----------------------------------------------------------------------------------

SmallInt CheckCornerKeyColour(const TsMaskData& mask, const TDib& master) {
  // Decided by the exact upper-case names before any pixel is read, so it holds even for an empty
  // bitmap.
  if (mask.SectionName == "BUTTON_HUGE" && mask.KeyName == "BORDERSMASK") return ckHugeButton;
  const TDib& bitmap = mask.Image ? *mask.Image : master;
  const Integer w = bitmap.Width();
  const Integer h = bitmap.Height();
  if (h < 2 || w < 1 || bitmap.PixelFormat() != pf32bit) return ckNone;
  const Integer l = mask.SourceRect.Left;
  const Integer t = mask.SourceRect.Top;
  const Integer fw = MaskFrameWidth(mask);
  const Integer fh = MaskFrameHeight(mask);
  // Searches columns x0 to x1 − 1 and rows y0 to y1 − 1, cut to the bitmap, so a rectangle
  // reaching outside reads no foreign memory. A border of 0 gives an empty range and no hit.
  const auto area = [&](Integer x0, Integer x1, Integer y0, Integer y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    for (Integer y = y0; y < y1; ++y) {
      const Byte* row = bitmap.ScanLine(y);
      for (Integer x = x0; x < x1; ++x) {
        const Byte* p = row + static_cast<std::size_t>(x) * 4;
        // The fourth byte is not compared, so the key colour counts with any alpha. Red and blue
        // are equal in it, which makes their order irrelevant.
        if (p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF) return true;
      }
    }
    return false;
  };
  const Integer leftX = l;
  // The first column of the right corners: left 0, frame width 30 and right border 4 give 26, so
  // columns 26 to 29 are searched.
  const Integer rightX = l + fw - mask.BorderRight;
  const Integer topY = t;
  const Integer bottomY = t + fh - mask.BorderBottom;
  const bool hit = area(leftX, leftX + mask.BorderLeft, topY, topY + mask.BorderTop) ||
                   area(rightX, rightX + mask.BorderRight, topY, topY + mask.BorderTop) ||
                   area(leftX, leftX + mask.BorderLeft, bottomY, bottomY + mask.BorderBottom) ||
                   area(rightX, rightX + mask.BorderRight, bottomY, bottomY + mask.BorderBottom);
  return hit ? ckKeyColour : ckNone;
}

// ---- Shadows ---------------------------------------------------------------------------------------

std::unique_ptr<TDib> DecodeShadowImage(const std::vector<Byte>& png) {
  // The PNG's alpha is kept as decoded; PrepareShadowTemplates later clears the white transparent
  // pixels in its own copies.
  auto image = DibFromPng(png);
  Make32Bit(*image);
  return image;
}

TacDefaultShadows LoadDefaultShadows() {
  TacDefaultShadows shadows;
  // A missing resource gives null for that shadow alone. Other errors, such as one raised while
  // decoding, pass on to the caller.
  const auto load = [](const char* name) -> std::unique_ptr<TDib> {
    try {
      TResourceStream stream(nullptr, name);
      std::vector<Byte> bytes(static_cast<std::size_t>(stream.Size()));
      stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      return DecodeShadowImage(bytes);
    } catch (const EResNotFound&) {
      return nullptr;
    }
  };
  shadows.Active = load("acSHDA");
  shadows.Inactive = load("acSHDI");
  return shadows;
}

namespace {

// One state image of `mask` (index `state` from the left) as a new bitmap.
std::unique_ptr<TDib> StateImage(const TsMaskData& mask, const TDib& master, Integer state) {
  const TDib& source = mask.Image ? *mask.Image : master;
  // No larger than the bitmap the state is cut from: a rectangle written far beyond it (one line
  // of a description) would otherwise ask for up to 4 GB of transparent pixels.
  const Integer fw = std::clamp(MaskFrameWidth(mask), 0, source.Width());
  const Integer fh = std::clamp(MaskFrameHeight(mask), 0, source.Height());
  auto image = CreateBitmap32(fw, fh);
  // A mask without a state image (a frame count of 0) gives an empty template.
  if (image->Empty() || source.PixelFormat() != pf32bit) return image;
  // States lie side by side: left 10, frame width 20 and state 1 start at column 30. The loops
  // test each row and column against the source, and positions outside it keep the new bitmap's
  // initial pixels.
  const Integer x0 = mask.SourceRect.Left + state * fw;
  const Integer y0 = mask.SourceRect.Top;
  for (Integer y = 0; y < fh; ++y) {
    if (y0 + y < 0 || y0 + y >= source.Height()) continue;
    const Byte* from = source.ScanLine(y0 + y);
    Byte* to = image->ScanLine(y);
    for (Integer x = 0; x < fw; ++x) {
      if (x0 + x < 0 || x0 + x >= source.Width()) continue;
      std::copy_n(from + static_cast<std::size_t>(x0 + x) * 4, 4, to + static_cast<std::size_t>(x) * 4);
    }
  }
  return image;
}

}  // namespace

void PrepareShadowTemplates(TacSkinTables& tables, bool active, bool extendedBorders,
                            const TacDefaultShadows& defaults) {
  TacShadowTemplates& shadows = tables.Shadows();
  if (!active || !extendedBorders) {
    shadows.ShadowMargins = {};
    return;
  }
  // Both templates need a bitmap from here on, because the clearing at the end dereferences them
  // even when no shadow was found.
  shadows.ActiveShadowTemplate = CreateBitmap32(0, 0);
  shadows.InactiveShadowTemplate = CreateBitmap32(0, 0);
  const Integer index = tables.CommonIndexes().ExtBorderImage;
  const TsSkinData& skin = tables.LoadedSkin();
  if (index < 0 || index >= static_cast<Integer>(tables.ImageTable().size())) {
    // Both shadows are needed; if one is missing, both templates stay empty. They are copied
    // because the clearing below changes the pixels, and the defaults must stay as loaded.
    if (defaults.Active && defaults.Inactive) {
      shadows.ActiveShadowTemplate = std::make_unique<TDib>(*defaults.Active);
      shadows.InactiveShadowTemplate = std::make_unique<TDib>(*defaults.Inactive);
      shadows.ShadowMargins = {9, 9, 9, 9};
    }
  } else {
    const TsMaskData& border = tables.ImageTable()[static_cast<std::size_t>(index)];
    if (skin.BorderMode == 0) {
      // The part of each border beyond the form offset: a border of 12 with an offset of 3 gives a
      // margin of 9.
      shadows.ShadowMargins = {border.BorderLeft - skin.FormOffset, border.BorderTop - skin.FormOffset,
                               border.BorderRight - skin.FormOffset, border.BorderBottom - skin.FormOffset};
    } else {
      shadows.ShadowMargins = {skin.FormOffset, skin.FormOffset, skin.FormOffset, skin.FormOffset};
    }
    shadows.InactiveShadowTemplate = StateImage(border, tables.MasterBitmap(), 0);
    // State 0 is the inactive look and state 1 the active one; an image with a single state serves
    // for both.
    shadows.ActiveShadowTemplate = StateImage(border, tables.MasterBitmap(), border.FrameCount == 1 ? 0 : 1);
  }
  // Comes after the templates have their final pictures, so built-in shadows and state images are
  // treated alike.
  ClearWhiteTransparentPixels(*shadows.ActiveShadowTemplate);
  ClearWhiteTransparentPixels(*shadows.InactiveShadowTemplate);
}

}  // namespace tervane
