// The skin library's constants: the 59 strings by id and in order, the control-kind tables, the
// default background information, the kind sets and default sections of skinned elements.

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/library/SkinStrings.h"
#include "skin/engine/library/ThirdPartyKinds.h"

namespace tervane {
namespace {

// The tests hold the library's constant tables against literal copies written here, so a change to
// an id, a text or a set has to be made on both sides. The string test takes one TacSkinStrings
// object through its states, empty, loaded and cleared, and reads the underlying tables directly
// as well. The other tests only read constants and ask the kind functions, so they share no state
// and need no order among themselves.
TEST(SkinStrings, FiftyNineStringsResolveByIdOnceLoaded) {
  TacSkinStrings strings;
  EXPECT_EQ(strings.Text(sidOK), "");  // nothing before the start-up loads them
  strings.Load();

  // One row shape serves the three lists below: a short sample by constant, the full list and the
  // resource strings.
  struct TCase {
    Integer id;
    const char* text;
  };
  // Rows that use a sid constant tie the constant to its text; the full list further down uses
  // bare numbers and so could not notice a constant that had moved to another id.
  const TCase cases[] = {
      {sidOK, "OK"},         {sidHelp, "&Help"},
      {sidRestore, "Restore"}, {sidClose, "Close"},
      {sidAvailableSkins, "Available skins"}, {sidInternal, "(internal)"},
      {sidFrameAdapterMisplaced, "TsFrameAdapter adapter must be placed on the handled frame"},
      {sidInvalidDate, "Invalid date"}, {sidRoot, "Root :"},
      {58956, "Color"},      {58930, "Color"},
      {58924, "Preview of the future hint window"}, {58910, "Create"},
  };
  for (const TCase& c : cases) EXPECT_EQ(strings.Text(c.id), c.text) << c.id;
  // An unknown id gives an empty text and no error, the same answer as before loading, so a caller
  // cannot tell the two apart by the text.
  EXPECT_EQ(strings.Text(12345), "");

  // The whole list, in its loading order, as the library defines it (ids and texts written out
  // here, not read from the table under test).
  const TCase expected[] = {
      {58992, "OK"}, {58991, "Cancel"}, {58990, "&Help"}, {58981, "Restore"}, {58980, "Move"}, {58979, "Size"},
      {58978, "Minimize"}, {58977, "Maximize"}, {58976, "Close"}, {58975, "Calculator"}, {58970, "File open"},
      {58964, "Available skins"}, {58963, "(internal)"}, {58962, "Error setting %s.Count"},
      {58961, "Listbox (%s) style must be virtual in order to set Count"}, {65043, "Invalid date"},
      {58960, "Add to custom colors set"}, {58959, "Define colors"}, {58958, "Main palette :"},
      {58957, "Additional colors :"}, {58956, "Color"}, {58955, "Red :"}, {58954, "Green :"}, {58953, "Blue :"},
      {58952, "Decimal - "}, {58951, "Hex - "},
      {58950, "TsFrameAdapter adapter must be placed on the handled frame"}, {58949, "Hint Designer Form"},
      {58948, "Preserved settings :"}, {58947, "Style :"}, {58946, "Bevel width"}, {58945, "Blur"},
      {58944, "Arrow length"}, {58943, "Horiz. margin"}, {58942, "Vert. margin"}, {58941, "Corners radius"},
      {58940, "Max width"}, {58939, "Pause hide (ms)"}, {58938, "Percent"}, {58937, "Offset"},
      {58936, "Transparency"}, {58935, "No picture available"}, {58934, "Font"}, {58933, "Texture"},
      {58932, "Load from file"}, {58931, "Save to file as..."}, {58930, "Color"}, {58929, "Top border"},
      {58928, "Bottom border"}, {58927, "Shadow"}, {58926, "Background"}, {58925, "Gradient"},
      {58924, "Preview of the future hint window"}, {65071, "Root :"}, {58911, "Select directory"},
      {58910, "Create"}, {65040, "Directory with skins :"}, {65041, "Select skin"}, {65042, "Skin preview"},
  };
  // The sizes must agree before the loop, which indexes the library's table by the length of this
  // list; a shorter table would otherwise be read past its end.
  ASSERT_EQ(GlobalStringTable().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GlobalStringTable()[i].Id, expected[i].id);
    // Both sides are C strings, so the characters are compared; a plain equality check would
    // compare their addresses.
    EXPECT_STREQ(GlobalStringTable()[i].Text, expected[i].text);
  }
  // Each id answers its text once loaded (58956 and 58930 both say "Color").
  std::set<Integer> ids;
  for (const TCase& c : expected) {
    ids.insert(c.id);
    EXPECT_EQ(strings.Text(c.id), c.text) << c.id;
  }
  // A set drops repeats, so the count reaches 59 only if no id occurs twice in the list.
  EXPECT_EQ(ids.size(), 59u);
  // These five also stand in the full list with the same texts, but in another order: 65043 is
  // last here and sixteenth there.
  const TCase resources[] = {
      {65071, "Root :"}, {65040, "Directory with skins :"}, {65041, "Select skin"}, {65042, "Skin preview"},
      {65043, "Invalid date"},
  };
  // Again fatal on a mismatch, because the loop below indexes by the length of the expected list.
  ASSERT_EQ(ResourceStringTable().size(), std::size(resources));
  for (std::size_t i = 0; i < std::size(resources); ++i) {
    EXPECT_EQ(ResourceStringTable()[i].Id, resources[i].id);
    EXPECT_STREQ(ResourceStringTable()[i].Text, resources[i].text);
  }

  // Loading order: "OK" first, "Skin preview" last, "Invalid date" right after the list-box message.
  EXPECT_EQ(GlobalStringTable().front().Id, sidOK);
  EXPECT_EQ(GlobalStringTable().back().Id, sidSkinPreview);
  // Index 15 follows six rows on the first line of the list, five on the second and four more up
  // to 58961.
  EXPECT_EQ(GlobalStringTable()[15].Id, sidInvalidDate);

  // Clearing returns the object to its first state: an id that answered "OK" a moment ago answers
  // an empty text again.
  strings.Clear();
  EXPECT_FALSE(strings.Loaded());
  EXPECT_EQ(strings.Text(sidOK), "");
}

// Both tables are indexed directly by the kind constant, so their entries must keep the order of
// the constants. A kind without a default class holds a single space, not an empty string or null,
// and code that tests for "no class" has to expect that.
TEST(ThirdPartyKinds, OnlyTheButtonKindNamesAClassByDefault) {
  EXPECT_STREQ(ThirdPartyKindCaptions[tpEdit], "Edit");
  EXPECT_STREQ(ThirdPartyKindCaptions[tpPageControl], "PageControl");
  EXPECT_STREQ(ThirdPartyKindCaptions[tpUpDownBtn], "UpDownBtn");
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    EXPECT_STREQ(ThirdPartyDefaultClasses[kind], kind == tpButton ? "TButton" : " ") << kind;
}

// The default record and DefaultColour are checked against the same literal, so the two must
// change together.
TEST(SkinConstants, DefaultBackgroundHasNoBitmapAndNoColour) {
  EXPECT_EQ(DefaultBackgroundInfo.Bmp, nullptr);
  EXPECT_FALSE(DefaultBackgroundInfo.Ready);
  EXPECT_EQ(DefaultBackgroundInfo.Color, static_cast<TColor>(0xFF00FF));
  EXPECT_EQ(DefaultBackgroundInfo.X, -99);
  EXPECT_EQ(DefaultBackgroundInfo.Y, -99);
  EXPECT_EQ(DefaultColour, static_cast<TColor>(0xFF00FF));
}

// The edges of every range, and kinds just outside them.
TEST(ControlKinds, SetsAndDefaultSectionsByKind) {
  struct TCase {
    Integer kind;
    bool coloured;
    bool withoutHover;
    bool withoutGlow;
    const char* section;
  };
  // An empty section means that the kind has no default one. The sets do not share their edges: 84
  // is coloured and 85 is not, yet both answer "EDIT"; 51 lacks hover and glow, while 53 lacks
  // hover only.
  const TCase cases[] = {
      {0, false, false, false, ""},           {1, false, false, false, ""},
      {2, true, false, false, "EDIT"},        {9, true, false, false, ""},
      {10, true, false, false, "EDIT"},       {11, true, false, false, "COMBOBOX"},
      {18, true, false, false, "COMBOBOX"},   {19, false, true, false, "BAR"},
      {20, false, false, false, "BARTITLE"},  {41, true, false, false, "EDIT"},
      {50, false, false, false, ""},          {51, false, true, true, "PANEL"},
      {53, false, true, false, "TOOLBAR"},    {55, false, true, false, ""},
      {57, false, true, true, "TABSHEET"},    {74, false, true, true, "GROUPBOX"},
      {75, false, false, false, "SPLITTER"},  {76, true, false, false, "EDIT"},
      {77, true, false, false, ""},           {84, true, false, false, "EDIT"},
      {85, false, false, false, "EDIT"},      {92, false, false, true, "SPEEDBUTTON"},
      {94, false, false, true, "BUTTON"},     {95, false, false, false, "SPEEDBUTTON"},
      {110, false, true, true, ""},           {131, true, false, false, "EDIT"},
      {140, true, false, false, "EDIT"},      {141, false, true, true, "PAGECONTROL"},
      {142, false, true, false, ""},          {152, false, true, false, "CHECKBOX"},
      {161, false, true, true, "GAUGE"},      {162, false, false, false, ""},
      {165, false, false, false, "TRACKBAR"}, {ckFormSkinner, false, false, false, ""},
      {ckFrameAdapter, false, false, true, "GROUPBOX"}, {ckAdapterItem, false, false, false, "EDIT"},
  };
  // The checks in the loop are not fatal, so one run reports every wrong row, each with its kind
  // from the trace.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(IsSkinColouredKind(c.kind), c.coloured);
    EXPECT_EQ(IsKindWithoutHover(c.kind), c.withoutHover);
    EXPECT_EQ(IsKindWithoutGlow(c.kind), c.withoutGlow);
    EXPECT_STREQ(DefaultSectionOfKind(c.kind), c.section);
  }
}

}  // namespace
}  // namespace tervane
