// Section values and global values of skin descriptions given as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/Exceptions.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"

namespace tervane {
namespace {

struct TLoaded {
  TacSkinTableStore tables;
  const TsGeneralData& Section(const char* name) const {
    const Integer index = SectionIndexOf(&tables, name);
    EXPECT_GE(index, 0) << name;
    return tables.SectionTable()[static_cast<std::size_t>(index)];
  }
};

std::unique_ptr<TLoaded> Load(const AnsiString& text, const AnsiString& common = {}, Integer hueOffset = 0) {
  auto loaded = std::make_unique<TLoaded>();
  TacMemorySkinSource source(&text);
  TacSkinLoadSettings settings;
  settings.CommonSections = common;
  settings.HueOffset = hueOffset;
  LoadSkin(loaded->tables, &source, settings);
  return loaded;
}

TEST(SkinDescription, SectionValueForms) {
  const auto skin = Load(
      "[BASE]\nCOLOR=255\nFONTCOLOR=0x10\nGLOW=$20\nTCLEFT=7\nGRADIENTDATA=1;2;150;1;0;3;4;-5;0;0;9\n"
      "[CHILD]\nPARENTCLASS=BASE\nCOLOR=-1\nFONTCOLOR=green\nGRADIENTPERCENT=50\nSTATES=1\nHOTCOLOR=99\n"
      "[GRAD]\nGRADIENTPERCENT=50\nHOTGRADIENTPERCENT=40\nHOTGRADIENTDATA=N\nCOLOR=-16777201\n"
      "[A]\nPARENTCLASS=B\n[B]\nPARENTCLASS=A\n[SELF]\nPARENTCLASS=SELF\n"
      "[lower]\ncolor=1\n");
  struct TCase {
    const char* section;
    TColor color, fontColor;
    Integer glow, tcLeft, states, gradientPercent;
    std::size_t stops;
  };
  const TCase cases[] = {
      // "0x" and "$" hexadecimal; five fields a stop, a rest ignored, the percent limited to 100.
      {"BASE", 255, 16, 32, 7, 4, 0, 2},
      // -1 and a missing key inherit; a non-number gives the inherited value; STATES 1.
      {"CHILD", 255, 16, 32, 7, 1, 50, 2},
      // Missing gradient: " " and percent 0; a system colour resolved (clBtnFace).
      {"GRAD", ColorToRGB(clBtnFace), 0, 0, -1, 4, 0, 0},
      // A loop A -> B -> A ends: defaults.
      {"A", 0xFFFFFF, 0, 0, -1, 4, 0, 0},
      {"SELF", 0xFFFFFF, 0, 0, -1, 4, 0, 0},
      // Key names are case-sensitive.
      {"lower", 0xFFFFFF, 0, 0, -1, 4, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.section);
    const TsGeneralData& s = skin->Section(c.section);
    EXPECT_EQ(s.Color, c.color);
    EXPECT_EQ(s.FontColor, c.fontColor);
    EXPECT_EQ(s.Glow, c.glow);
    EXPECT_EQ(s.TCLeft, c.tcLeft);
    EXPECT_EQ(s.States, c.states);
    EXPECT_EQ(s.GradientPercent, c.gradientPercent);
    EXPECT_EQ(s.GradientArray->size(), c.stops);
    EXPECT_EQ(s.StateProps[StateNormal].Color, c.color);
  }
  EXPECT_EQ((*skin->Section("BASE").GradientArray)[0].Percent, 100);
  EXPECT_EQ((*skin->Section("BASE").GradientArray)[1].FromColour, 3);
  EXPECT_EQ(skin->Section("A").GradientData, " ");
  // STATES below 2: the hot state is the normal one, the HOT keys are not read.
  const TsGeneralData& child = skin->Section("CHILD");
  EXPECT_EQ(child.HotColor, 0);
  EXPECT_EQ(child.StateProps[StateHot].Color, 255);
  EXPECT_EQ(child.StateProps[StateHot].GradientArray, child.StateProps[StateNormal].GradientArray);
  // A short hot gradient zeroes the hot percent; the hot colour defaults to white.
  EXPECT_EQ(skin->Section("GRAD").HotGradientPercent, 0);
  EXPECT_EQ(skin->Section("GRAD").StateProps[StateHot].Color, 0xFFFFFF);
  EXPECT_EQ(SectionIndexOf(&skin->tables, "LOWER"), -1);
}

TEST(SkinDescription, GlobalValuesAndTheirDefaults) {
  const auto defaults = Load("[GLOBALINFO]\nVERSION=7.5x\n");
  const TsSkinData& d = defaults->tables.LoadedSkin();
  EXPECT_EQ(d.Version, 0);
  EXPECT_EQ(d.BorderWidth, 4);
  EXPECT_EQ(d.TitleHeight, 30);
  EXPECT_EQ(d.MaxTitleHeight, 30);
  EXPECT_EQ(d.Shadow1Blur, -1);
  EXPECT_EQ(d.FormOffset, 4);  // the system's frame width (host: the Wine prefix's)

  const auto given = Load(
      "[GLOBALINFO]\nVERSION=7.45\nTITLEHEIGHT=22\nMAXHEIGHT=26\nSHADOW1OFFSET=0x3\nAEROBLUR=2\nBORDERCOLOR=$FF\n");
  const TsSkinData& g = given->tables.LoadedSkin();
  EXPECT_DOUBLE_EQ(g.Version, 7.45);
  EXPECT_EQ(g.MaxTitleHeight, 26);
  EXPECT_EQ(g.Shadow1Offset, 3);
  EXPECT_TRUE(g.AeroBlur);
  EXPECT_EQ(g.BorderColor, 255);

  for (const char* bad : {"SHADOW1OFFSET=x", "SHADOW1BLUR=", "BICONMINGLOWMARGIN=1.5"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Load(AnsiString("[GLOBALINFO]\n") + bad + "\n"), EConvertError);
  }
}

TEST(SkinDescription, CommonSectionsAddOnlyWhatTheSkinLacks) {
  const auto skin = Load("[EDIT]\nCOLOR=10\nFONTCOLOR=11\nGLOW=3\n",
                         "[EDIT]\nCOLOR=99\n[MYEDIT]\nparentclass=edit\ncolor=0x20\nstates=1\n[OWN]\nSTATES=-1\n");
  EXPECT_EQ(skin->Section("EDIT").Color, 10);
  const TsGeneralData& mine = skin->Section("MYEDIT");
  EXPECT_EQ(mine.ParentClass, "EDIT");
  EXPECT_EQ(mine.Color, 32);
  EXPECT_EQ(mine.FontColor, 11);  // from the parent row
  EXPECT_EQ(mine.Glow, 3);
  EXPECT_EQ(mine.States, 1);
  EXPECT_EQ(mine.StateProps[StateHot].Color, 32);
  const TsGeneralData& own = skin->Section("OWN");
  EXPECT_EQ(own.States, 3);  // no parent: three states
  EXPECT_EQ(own.Color, 0xFFFFFF);
  EXPECT_EQ(own.TCLeft, -1);
  EXPECT_EQ(own.FadingIterations, 5);
}

TEST(SkinDescription, ParentChainsThatLoopAnswerFromWhereTheReadStarts) {
  // T -> A -> B -> C -> A: each section reads on along the loop until it comes back.
  const auto skin = Load(
      "[T]\nPARENTCLASS=A\n[A]\nPARENTCLASS=B\nFONTCOLOR=1\n[B]\nPARENTCLASS=C\n[C]\nPARENTCLASS=A\nFONTCOLOR=3\n"
      "GLOW=9\n");
  const struct {
    const char* section;
    TColor fontColor;
    Integer glow;
  } cases[] = {{"T", 1, 9}, {"A", 1, 9}, {"B", 3, 9}, {"C", 3, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(skin->Section(c.section).FontColor, c.fontColor);
    EXPECT_EQ(skin->Section(c.section).Glow, c.glow);
  }
}

// Hostile descriptions load in about the time a plain description of as many sections takes: a
// PARENTCLASS chain as deep as the description has sections, and many sections with a mask each.
// Both took minutes at these sizes (a plain one takes a fraction of a second) when each inherited
// read walked its chain anew and each cached lookup scanned the tables. The cost is checked
// against that of the plain description on the same machine, not against the clock: the fastest of
// a few runs of each (a busy machine only slows a run down).
constexpr double kAtMostTimesAPlainLoad = 40.0;

template <typename Work>
double FastestSeconds(Work&& work) {
  double fastest = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0 || seconds < fastest) fastest = seconds;
  }
  return fastest;
}

double LoadSeconds(const AnsiString& text) {
  return FastestSeconds([&] {
    TacSkinTableStore tables;
    TacMemorySkinSource source(&text);
    LoadSkin(tables, &source, {});
  });
}

void LoadInto(const AnsiString& text, TacSkinTableStore& tables) {
  TacMemorySkinSource source(&text);
  LoadSkin(tables, &source, {});
}

constexpr const char* kMask = "^0000^0006^0008^0012^0002^0002^0002^0002^1^0^0^0";

// A description of `count` sections with a value each, nothing inherited, no images.
AnsiString PlainSections(int count) {
  AnsiString text;
  for (int i = 0; i < count; ++i) text += "[S" + std::to_string(i) + "]\nCOLOR=" + std::to_string(i) + "\n";
  return text;
}

// How many times the load of `text` costs that of a plain description of `sections` sections.
double TimesAPlainLoad(const AnsiString& text, int sections) {
  const double plain = LoadSeconds(PlainSections(sections));
  const double hostile = LoadSeconds(text);
  std::printf("%d sections: plain %.4f s, this one %.4f s\n", sections, plain, hostile);
  return hostile / std::max(plain, 1e-6);
}

AnsiString Chain(int depth) {
  AnsiString text;
  for (int i = 0; i < depth; ++i) text += "[S" + std::to_string(i) + "]\nPARENTCLASS=S" + std::to_string(i + 1) + "\n";
  text += "[S" + std::to_string(depth) + "]\nCOLOR=7\nGLOW=2\nBORDERSMASK=" + kMask + "\n";
  return text;
}

AnsiString Ring(int depth) {
  AnsiString ring;
  for (int i = 0; i < depth; ++i)
    ring += "[S" + std::to_string(i) + "]\nPARENTCLASS=S" + std::to_string((i + 1) % depth) + "\n";
  return ring;
}

AnsiString MaskedSections(int count) {
  AnsiString text;
  for (int i = 0; i < count; ++i) text += "[S" + std::to_string(i) + "]\nBORDERSMASK=" + kMask + "\n";
  return text;
}

TEST(SkinDescription, ADeepParentChainLoadsAboutAsFastAsAPlainDescription) {
  constexpr int kDepth = 3000;
  TacSkinTableStore tables;
  LoadInto(Chain(kDepth), tables);
  const TsGeneralData& first = tables.SectionTable()[0];
  EXPECT_EQ(first.SectionName, "S0");
  EXPECT_EQ(first.Color, 7);
  EXPECT_EQ(first.Glow, 2);
  EXPECT_EQ(first.BordersMaskIndex, 0);
  EXPECT_LT(TimesAPlainLoad(Chain(kDepth), kDepth + 1), kAtMostTimesAPlainLoad);

  // The same chain closed into a loop: nothing is found, every section takes the defaults.
  TacSkinTableStore ringTables;
  LoadInto(Ring(kDepth), ringTables);
  EXPECT_EQ(ringTables.SectionTable()[kDepth / 2].Color, 0xFFFFFF);
  EXPECT_EQ(ringTables.SectionTable()[kDepth / 2].BordersMaskIndex, -1);
  EXPECT_LT(TimesAPlainLoad(Ring(kDepth), kDepth), kAtMostTimesAPlainLoad);
}

TEST(SkinDescription, ManyMaskedSectionsLoadAboutAsFastAsPlainOnes) {
  constexpr int kSections = 10000;
  TacSkinTableStore tables;
  LoadInto(MaskedSections(kSections), tables);
  ASSERT_EQ(tables.SectionTable().size(), static_cast<std::size_t>(kSections));
  EXPECT_EQ(tables.SectionTable()[kSections - 1].BordersMaskIndex, kSections - 1);
  EXPECT_LT(TimesAPlainLoad(MaskedSections(kSections), kSections), kAtMostTimesAPlainLoad);
}

// After the load, painters still look names up where no cache holds them (the title's images, a
// region's mask, a section painted without its cached texture), on every paint: one lookup at the
// bottom of a deep chain among many masked sections costs the chain, not the chain times the
// tables (it cost some 2000 x 12000 name comparisons when each step scanned the tables). Four
// times the other sections leave the lookup's cost about as it was.
TEST(SkinDescription, APaintTimeLookupUpADeepChainDoesNotGrowWithTheOtherSections) {
  constexpr int kDepth = 2000;
  constexpr int kOthers = 10000;
  double seconds[2] = {};
  for (int size = 0; size < 2; ++size) {
    const int others = size == 0 ? kOthers / 4 : kOthers;
    AnsiString text;
    for (int i = 0; i < others; ++i) text += "[M" + std::to_string(i) + "]\nBORDERSMASK=" + kMask + "\n";
    for (int i = 0; i < kDepth; ++i) text += "[S" + std::to_string(i) + "]\nPARENTCLASS=S" + std::to_string(i + 1) + "\n";
    text += "[S" + std::to_string(kDepth) + "]\nBORDERSMASK=" + kMask + "\n";
    TacSkinTableStore tables;
    LoadInto(text, tables);
    const Integer bottom = SectionIndexOf(&tables, "S0");
    ASSERT_EQ(bottom, others);
    constexpr int kLookups = 20;
    Integer found = -1;
    seconds[size] = FastestSeconds([&] {
      for (int i = 0; i < kLookups; ++i) {
        found = InheritedImageIndexOf(&tables, bottom, "S0", "BORDERSMASK");
        EXPECT_EQ(InheritedTextureIndexOf(&tables, bottom, "S0", "BORDERSMASK"), -1);
      }
    });
    std::printf("%d lookups up a chain %d deep among %d sections in %.4f s\n", 2 * kLookups, kDepth,
                kDepth + others + 1, seconds[size]);
    EXPECT_EQ(found, others);
  }
  // A lookup that scanned the tables at each step would cost four times as much.
  EXPECT_LT(seconds[1] / std::max(seconds[0], 1e-6), 2.5);
}

TEST(SkinDescription, SectionAndImageCountsAreBounded) {
  AnsiString sections;
  for (int i = 0; i <= kMaxSkinSections; ++i) sections += "[S" + std::to_string(i) + "]\n";
  try {
    Load(sections);
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The skin has more than 16384 sections");
  }
  // The common sections count with the skin's own: a skin at the limit takes those it already
  // has, and refuses one more.
  sections.resize(sections.rfind('['));
  const struct {
    const char* common;
    const char* refusal;  // null: the skin loads
  } full[] = {
      {"[S0]\nCOLOR=1\n[S16383]\n", nullptr},
      {"[S0]\n[EXTRA]\nCOLOR=1\n", "The skin has more than 16384 sections"},
  };
  for (const auto& c : full) {
    SCOPED_TRACE(c.common);
    try {
      const auto skin = Load(sections, c.common);
      if (c.refusal) ADD_FAILURE() << "loaded " << skin->tables.SectionTable().size() << " sections";
    } catch (const Exception& e) {
      if (c.refusal) {
        EXPECT_EQ(e.Message(), c.refusal);
      } else {
        ADD_FAILURE() << "refused: " << e.Message();
      }
    }
  }
  AnsiString images = "[S]\n";
  for (int i = 0; i <= kMaxSkinImages; ++i) images += "K" + std::to_string(i) + "=" + kMask + "\n";
  try {
    Load(images);
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The skin has more than 16384 images");
  }
  // A value's length and the description's size.
  struct TCase {
    AnsiString text;
    const char* message;
  } limits[] = {
      {"[S]\nGRADIENTDATA=" + AnsiString(kMaxSkinLineLength, '1') + "\n",
       "The skin description has a line longer than 16384 characters"},
      {AnsiString(kMaxSkinDescriptionBytes, '\n') + "[S]\n", "The skin description is larger than 4194304 bytes"},
  };
  for (const TCase& c : limits) {
    try {
      Load(c.text);
      ADD_FAILURE() << "loaded: " << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(SkinDescription, RowsShareAnInheritedGradientAndAHueShiftMovesItOnce) {
  const AnsiString text =
      "[BASE]\nGRADIENTDATA=255;65280;100;0;0\nHOTGRADIENTDATA=16711680;255;100;0;0\n"
      "[A]\nPARENTCLASS=BASE\n[B]\nPARENTCLASS=A\n[OWN]\nGRADIENTDATA=255;65280;100;0;0\n";
  const auto plain = Load(text);
  const auto shifted = Load(text, {}, 90);
  const TsGeneralData& base = shifted->Section("BASE");
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    const TsGeneralData& row = shifted->Section(name);
    EXPECT_EQ(row.GradientArray, base.GradientArray);
    EXPECT_EQ(row.HotGradientArray, base.HotGradientArray);
    EXPECT_TRUE(row.GradientData.SharesWith(base.GradientData));
    EXPECT_EQ(row.StateProps[StateNormal].GradientArray, base.GradientArray);
  }
  // Each row's colours are shifted once, as the row with a text of its own is.
  const GradientStop& own = (*shifted->Section("OWN").GradientArray)[0];
  const GradientStop& inherited = (*shifted->Section("B").GradientArray)[0];
  EXPECT_NE(own.FromColour, (*plain->Section("OWN").GradientArray)[0].FromColour);
  EXPECT_EQ(inherited.FromColour, own.FromColour);
  EXPECT_EQ(inherited.ToColour, own.ToColour);
}

}  // namespace
}  // namespace tervane
