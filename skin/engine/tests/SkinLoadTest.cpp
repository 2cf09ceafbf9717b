// Loading the project's flat test skin and its variants from their folders and packed files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/MathErrors.h"
#include "platform/graphics/BmpFormat.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/TextureFills.h"
#include "skin/engine/packed/PackedSkin.h"
#include "skin/engine/tests/SkinTableDump.h"

namespace tervane {
namespace {

const std::string kTestFlat = TERVANE_SKINS_FOLDER "test-flat";

// The variants of test-flat, which the generator writes into the build tree.
std::string Variant(const char* name) { return std::string(TERVANE_TEST_FLAT_VARIANTS "test-flat-") + name; }

std::vector<Byte> ReadSkinFile(const std::string& name) {
  const std::string text = ReadTextFile(name);
  return std::vector<Byte>(text.begin(), text.end());
}

// A rectangle as text, so that a failed comparison shows its coordinates.
std::string RectText(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + ")";
}

void LoadFolder(TacSkinTables& tables, const std::string& folder, const TacSkinLoadSettings& settings = {}) {
  TacFolderSkinSource source(folder);
  ASSERT_NE(source.Options(), nullptr) << folder;
  LoadSkin(tables, &source, settings);
}

TEST(SkinLoad, TestFlatLoadsAlikeFromItsFolderAndItsPackedFileAndMatchesTheGoldenDump) {
  TacSkinTableStore fromFolder;
  LoadFolder(fromFolder, kTestFlat);

  std::unique_ptr<TacSkinConvertor> convertor;
  ReadPackedSkin(TERVANE_TEST_FLAT_PACKED, convertor, true);
  ASSERT_TRUE(convertor);
  const auto source = MakePackedSkinSource(*convertor, kTestFlat + "/");
  TacSkinTableStore fromPacked;
  LoadSkin(fromPacked, source.get(), {});

  // Values worked out by hand from the skin's Options.dat: its global sizes, a section's colours in
  // both states (decimal in the file), an image's source rectangle, frames and borders from its
  // mask entry ("^left^top^right^bottom^borders...^frames"), a button glyph's from its "@" entry,
  // and an inherited section that takes its parent's mask.
  const TsSkinData& global = fromFolder.LoadedSkin();
  EXPECT_EQ(global.TitleHeight, 24);
  EXPECT_EQ(global.BorderWidth, 5);
  EXPECT_EQ(global.BorderColor, 0x404040u);
  const Integer form = SectionIndexOf(&fromFolder, "FORM");
  ASSERT_GE(form, 0);
  EXPECT_EQ(fromFolder.SectionTable()[form].StateProps[StateNormal].Color, 0xBF6039u);  // 12542009
  EXPECT_EQ(fromFolder.SectionTable()[form].StateProps[StateNormal].FontColor, 0xF29C79u);  // 15899769
  EXPECT_EQ(fromFolder.SectionTable()[form].StateProps[StateHot].Color, 0xF29C79u);
  const Integer formMask = ImageIndexOf(&fromFolder, "FORM", "BORDERSMASK");
  ASSERT_GE(formMask, 0);
  const TsMaskData& mask = fromFolder.ImageTable()[formMask];
  EXPECT_EQ(RectText(mask.SourceRect), "(0,0,16,8)");
  EXPECT_EQ(mask.FrameCount, 2);
  EXPECT_EQ(RectText(TRect(mask.BorderLeft, mask.BorderTop, mask.BorderRight, mask.BorderBottom)), "(3,3,3,3)");
  const Integer close = ImageIndexOf(&fromFolder, "GLOBALINFO", "BICONCLOSE");
  ASSERT_GE(close, 0);
  EXPECT_EQ(RectText(fromFolder.ImageTable()[close].SourceRect), "(8,72,32,80)");
  EXPECT_EQ(fromFolder.ImageTable()[close].FrameCount, 3);
  EXPECT_EQ(fromFolder.SectionTable()[SectionIndexOf(&fromFolder, "DIALOG")].BordersMaskIndex, formMask);

  // The dump holds every value of the tables; its golden file is what the loader wrote when it was
  // last checked (TERVANE_WRITE_GOLDEN), so it tells a change from that load, not a right value from a
  // wrong one: the values above are the ones checked by hand.
  const std::string dump = DumpSkinTables(fromFolder);
  EXPECT_EQ(dump, DumpSkinTables(fromPacked));
  const std::string goldenName = TERVANE_SKIN_GOLDEN "test-flat.txt";
  if (std::getenv("TERVANE_WRITE_GOLDEN")) std::ofstream(goldenName, std::ios::binary) << dump;
  EXPECT_EQ(dump, ReadTextFile(goldenName)) << "set TERVANE_WRITE_GOLDEN=1 to write " << goldenName;
}

TEST(SkinLoad, VersionNoticeHookIsCalledOnceWithTheGlobalValuesRead) {
  struct TWatcher {
    std::vector<double> versions;
    void Notice(TacSkinTables& tables) { versions.push_back(tables.LoadedSkin().Version); }
  } watcher;
  TacSkinLoadSettings settings;
  settings.OnVersionNotice = TacVersionNoticeHook(&watcher, &TWatcher::Notice);
  for (const std::string& folder : {Variant("v800"), Variant("v650"), kTestFlat}) {
    TacSkinTableStore tables;
    LoadFolder(tables, folder, settings);
  }
  EXPECT_EQ(watcher.versions, (std::vector<double>{8.0, 6.5, 7.0}));
}

TEST(SkinLoad, JpegAtTheThresholdStaysAPatternOneColumnLessBecomesATexture) {
  TacSkinTableStore tables;
  LoadFolder(tables, Variant("jpeg"));
  ASSERT_EQ(tables.PatternTable().size(), 1u);
  const TsPatternData& pattern = tables.PatternTable()[0];
  EXPECT_EQ(pattern.SectionName, "FORM");
  EXPECT_EQ(pattern.KeyName, "PATTERN");
  EXPECT_EQ(pattern.Image.Width, 1000);
  EXPECT_EQ(pattern.Image.Height, 900);
  EXPECT_EQ(InheritedPatternIndexOf(&tables, SectionIndexOf(&tables, "DIALOG"), "DIALOG", "PATTERN"), 0);

  const Integer texture = ImageIndexOf(&tables, "PANEL", "PATTERN");
  ASSERT_GE(texture, 0);
  const TsMaskData& mask = tables.ImageTable()[static_cast<std::size_t>(texture)];
  EXPECT_EQ(mask.ImageKind, ikTexture);
  EXPECT_EQ(mask.FrameCount, 1);
  ASSERT_TRUE(mask.Image);
  EXPECT_EQ(mask.Image->Width(), 999);
  EXPECT_EQ(mask.Image->Height(), 900);
  EXPECT_EQ(mask.Image->PixelFormat(), pf32bit);
  // The panel's own colour, within the JPEG's rounding; opaque.
  const TsGeneralData& panel = tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "PANEL"))];
  const Byte* pixel = mask.Image->ScanLine(450) + 500 * 4;
  EXPECT_NEAR(pixel[2], RedOf(panel.Color), 3);
  EXPECT_NEAR(pixel[1], GreenOf(panel.Color), 3);
  EXPECT_NEAR(pixel[0], BlueOf(panel.Color), 3);
  EXPECT_EQ(pixel[3], 255);
  // It paints: its source rectangle is the whole picture.
  EXPECT_EQ(mask.SourceRect, Rect(0, 0, 999, 900));
  TDib painted(4, 3, pf32bit);
  TRect area = Rect(0, 0, 4, 3);
  FillPattern(painted, area, nullptr, 0, mask);
  EXPECT_EQ(area, NothingLeft);
  const Byte* filled = painted.ScanLine(2) + 3 * 4;
  EXPECT_NEAR(filled[2], RedOf(panel.Color), 3);
  EXPECT_NEAR(filled[0], BlueOf(panel.Color), 3);
  EXPECT_EQ(filled[3], 255);
  // The section cache takes the texture, the checkbox inherits it.
  EXPECT_EQ(tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "CHECKBOX"))].PatternIndex, texture);
}

// Title icons kept from the hue shift whose rectangles are reversed, start past the master's edge
// or reach far out of it: the skin loads, the icons inside the master keep their pixels and the
// rest of the master turns.
TEST(SkinLoad, KeptTitleIconsWithRectanglesOutsideTheMasterLoad) {
  const AnsiString text =
      "[GLOBALINFO]\nMASTERBITMAP=MASTER.BMP\nBIKEEPHUE=1\n"
      "BICONCLOSE=@0032@0072@0008@0080@3@0\n"   // reversed
      "BICONMAX=@9000@0000@9010@0008@3@0\n"     // past the right edge
      "BICONMIN=@-100@-100@0008@0008@1@0\n"     // from outside to a corner
      "BICONHELP=@0008@0080@0008@0072@1@0\n";   // reversed height
  TacSkinLoadSettings settings;
  settings.HueOffset = 120;
  const auto load = [&](TacSkinTableStore& tables, const TacSkinLoadSettings& with) {
    TacMemorySkinSource source(&text);
    source.AddItem("MASTER.BMP", ReadSkinFile(kTestFlat + "/Master.bmp"));
    LoadSkin(tables, &source, with);
  };
  TacSkinTableStore plain, shifted;
  load(plain, {});
  ASSERT_NO_THROW(load(shifted, settings));
  ASSERT_EQ(shifted.MasterBitmap().Width(), plain.MasterBitmap().Width());
  // The minimise icon's corner inside the master (0..8, 0..8) is kept.
  for (Integer y = 0; y < 8; ++y)
    EXPECT_TRUE(std::equal(plain.MasterBitmap().ScanLine(y), plain.MasterBitmap().ScanLine(y) + 8 * 4,
                           shifted.MasterBitmap().ScanLine(y)))
        << y;
}

// Image names inside a packed skin are matched without regard to case, as inside a skin folder:
// a skin loads alike from its folder and from its packed file.
TEST(SkinLoad, PackedImagesAreFoundWhateverTheCaseOfTheReference) {
  TBmpImage bmp;
  bmp.Width = 6;
  bmp.Height = 6;
  bmp.Pixels.assign(static_cast<std::size_t>(bmp.RowBytes() * bmp.Height), 0x40);
  const std::vector<Byte> bytes = EncodeBmp(bmp);
  const auto stream = [](const void* data, std::size_t size) {
    auto memory = std::make_unique<TMemoryStream>();
    memory->WriteBuffer(data, static_cast<Int64>(size));
    return memory;
  };
  TacSkinConvertor convertor;
  const std::string options = "[S]\nWRITTEN=!Own.BMP!1!0!0\nUPPER=!OWN.BMP!1!0!0\nOTHER=!Other.BMP!1!0!0\n";
  convertor.SetOptionsStream(stream(options.data(), options.size()));
  convertor.AddImageItem(TacImageItem{"own.bmp", true, stream(bytes.data(), bytes.size())});
  TacSkinTableStore tables;
  LoadSkin(tables, MakePackedSkinSource(convertor, {}).get(), {});
  EXPECT_GE(ImageIndexOf(&tables, "S", "WRITTEN"), 0);
  EXPECT_GE(ImageIndexOf(&tables, "S", "UPPER"), 0);
  EXPECT_EQ(ImageIndexOf(&tables, "S", "OTHER"), -1);
}

TEST(SkinLoad, DamagedDescriptionsRaiseTheLoadErrorKeepingWhatWasRead) {
  {
    TacSkinTableStore tables;
    EXPECT_THROW(LoadFolder(tables, Variant("bad-number")), EConvertError);
    EXPECT_FALSE(tables.ImageTable().empty());  // the images were read before the global values
  }
  {
    TacSkinTableStore tables;
    EXPECT_THROW(LoadFolder(tables, Variant("bad-column")), EConvertError);
  }
  {
    TacSkinTableStore tables;
    EXPECT_THROW(LoadFolder(tables, Variant("bad-divisor")), EDivByZero);
  }
}

TEST(SkinLoad, ShadowTemplatesComeFromExborderOrTheBuiltInShadows) {
  TacDefaultShadows defaults;
  defaults.Active = std::make_unique<TDib>(32, 32);
  defaults.Inactive = std::make_unique<TDib>(31, 31);
  TacSkinLoadSettings settings;
  settings.ExtendedBorders = true;
  settings.DefaultShadows = &defaults;

  TacSkinTableStore withBorder;
  LoadFolder(withBorder, kTestFlat, settings);
  const TacShadowTemplates& own = withBorder.Shadows();
  // EXBORDER borders 6, 8, 6, 6 less FORMOFFSET 2; its two states 18 x 20.
  EXPECT_EQ(own.ShadowMargins.Left, 4);
  EXPECT_EQ(own.ShadowMargins.Top, 6);
  EXPECT_EQ(own.ShadowMargins.Right, 4);
  EXPECT_EQ(own.ShadowMargins.Bottom, 4);
  ASSERT_TRUE(own.ActiveShadowTemplate && own.InactiveShadowTemplate);
  EXPECT_EQ(own.InactiveShadowTemplate->Width(), 18);
  EXPECT_EQ(own.InactiveShadowTemplate->Height(), 20);
  // The frame ring (2 pixels in) is the FORM colours: normal in the first state, hot in the second.
  const auto ring = [](const TDib& image) {
    const Byte* p = image.ScanLine(2) + 9 * 4;
    return RGBColor(p[2], p[1], p[0]);
  };
  EXPECT_NE(ring(*own.InactiveShadowTemplate), ring(*own.ActiveShadowTemplate));

  TacSkinTableStore without;
  LoadFolder(without, Variant("noexborder"), settings);
  EXPECT_EQ(without.CommonIndexes().ExtBorderImage, -1);
  EXPECT_EQ(without.Shadows().ShadowMargins.Left, 9);
  EXPECT_EQ(without.Shadows().ActiveShadowTemplate->Width(), 32);
  EXPECT_EQ(without.Shadows().InactiveShadowTemplate->Width(), 31);

  // An EXBORDER without a state image gives empty templates, not a read outside them.
  const AnsiString text = "[GLOBALINFO]\nEXBORDER=!A.BMP!0!2!0!3!3!3!3\n";
  TacMemorySkinSource source(&text);
  source.AddItem("A.BMP", ReadSkinFile(kTestFlat + "/corner.BMP"));
  TacSkinTableStore zero;
  LoadSkin(zero, &source, settings);
  ASSERT_EQ(zero.CommonIndexes().ExtBorderImage, 0);
  EXPECT_TRUE(zero.Shadows().InactiveShadowTemplate->Empty());

  TacSkinTableStore off;
  LoadFolder(off, kTestFlat, {});
  EXPECT_EQ(off.Shadows().ShadowMargins.Left, 0);
  EXPECT_FALSE(off.Shadows().ActiveShadowTemplate);
}

}  // namespace
}  // namespace tervane
