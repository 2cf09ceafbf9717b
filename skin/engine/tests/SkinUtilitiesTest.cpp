// The skinning framework's small services: words by a delimiter set, text edits, folder names,
// published properties by name (absent ones answer neutrally), and the system queries.

#include <gtest/gtest.h>

#include "platform/classes/PublishedProperties.h"
#include "platform/system/Process.h"
#include "skin/engine/utilities/SkinPaths.h"
#include "skin/engine/utilities/SkinProperties.h"
#include "skin/engine/utilities/SkinRects.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/engine/utilities/SkinWords.h"

namespace tervane {
namespace {

TEST(SkinWords, WordsByDelimiterSet) {
  const TacCharSet blank{' '};
  const TacCharSet punctuation{' ', ',', ';'};
  struct TCase {
    const char* text;
    const TacCharSet* delimiters;
    Integer n;
    Integer start;
    const char* word;
    Integer count;
  };
  const TCase cases[] = {
      {" ab  cd ", &blank, 2, 6, "cd", 2},
      {" ab  cd ", &blank, 1, 2, "ab", 2},
      {" ab  cd ", &blank, 3, 0, "", 2},
      {" ab  cd ", &blank, 0, 0, "", 2},
      {"ab", &blank, 1, 1, "ab", 1},
      {"", &blank, 1, 0, "", 0},
      {"   ", &blank, 1, 0, "", 0},
      {"one,two; three", &punctuation, 3, 10, "three", 3},
      {"one,two; three", &blank, 2, 10, "three", 2},  // the comma is part of "one,two;"
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" word " << c.n);
    EXPECT_EQ(WordStartBySet(c.n, c.text, *c.delimiters), c.start);
    EXPECT_EQ(ExtractWordBySet(c.n, c.text, *c.delimiters), c.word);
    EXPECT_EQ(CountWordsBySet(c.text, *c.delimiters), c.count);
  }
  EXPECT_TRUE(CharInSet(';', punctuation));
  EXPECT_FALSE(CharInSet('\xB0', punctuation));  // a lead byte of code page 949 is a byte like any other
}

TEST(SkinWords, ReplaceAllNeverSearchesAReplacementAgain) {
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("<A>x</A> <a>", "<A>", ""), "x</A> <a>");  // exact bytes, case counts
  EXPECT_EQ(ReplaceAll("abab", "ab", "b"), "bb");
  EXPECT_EQ(ReplaceAll("text", "", "x"), "text");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
  EXPECT_EQ(RemoveChar("&Open &file", '&'), "Open file");
}

TEST(SkinRects, ReversedSidesAndEmptyRectangles) {
  // A reversed rectangle keeps its negative size unless a non-negative one is asked for.
  constexpr TRect reversed{10, 20, 4, 5};
  EXPECT_EQ(RectWidth(reversed), -6);
  EXPECT_EQ(RectHeight(reversed), -15);
  EXPECT_EQ(RectWidth(reversed, true), 0);
  EXPECT_EQ(RectHeight(reversed, true), 0);
  EXPECT_EQ(RectWidth({1, 2, 8, 9}, true), 7);
  EXPECT_EQ(RectHeight({1, 2, 8, 9}, true), 7);

  struct Case {
    TRect A, B;
    bool Overlap;
  };
  constexpr TRect area{0, 0, 10, 10};
  for (const Case& c : {Case{area, {9, 9, 20, 20}, true},      // one shared pixel
                        Case{area, {10, 0, 20, 10}, false},    // touching at the right
                        Case{area, {0, 10, 10, 20}, false},    // touching below
                        Case{{10, 0, 20, 10}, area, false},    // touching at the left
                        Case{area, {2, 2, 4, 4}, true},        // inside
                        Case{{2, 2, 4, 4}, area, true},        // around
                        Case{area, {5, 5, 5, 5}, false},       // an empty b inside a
                        Case{area, {6, 6, 4, 8}, false},       // a reversed b inside a
                        Case{{5, 5, 5, 5}, area, true}}) {     // only b's emptiness counts
    EXPECT_EQ(RectsOverlap(c.A, c.B), c.Overlap)
        << c.A.Left << "," << c.A.Top << "," << c.A.Right << "," << c.A.Bottom << " / " << c.B.Left << "," << c.B.Top
        << "," << c.B.Right << "," << c.B.Bottom;
  }

  // Either bound may be the larger, both are inclusive.
  EXPECT_TRUE(IsBetween(5, 10, 1));
  EXPECT_TRUE(IsBetween(5, 1, 10));
  EXPECT_TRUE(IsBetween(1, 10, 1));
  EXPECT_TRUE(IsBetween(10, 10, 1));
  EXPECT_TRUE(IsBetween(-3, -3, -3));
  EXPECT_FALSE(IsBetween(0, 10, 1));
  EXPECT_FALSE(IsBetween(11, 1, 10));
}

TEST(SkinPaths, TrailingBackslash) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C"), "C:\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\Skins\\"), "C:\\Skins\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\Skins/"), "C:\\Skins\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\Skins"), "C:\\Skins\\");
  EXPECT_EQ(AddTrailingBackslash("/"), "\\");

  const AnsiString folder = ApplicationFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(ParamStr(0).rfind(folder, 0), 0u) << folder;
  EXPECT_EQ(ParamStr(0).find_first_of("\\/", folder.size()), AnsiString::npos) << "the folder holds the program";
}

enum TTreeOption { toShowRoot, toShowRootLines, toShowButtons };
using TTreeOptions = TFlags<TTreeOption>;

class TForeignTree : public TObject {
  TERVANE_CLASS(TForeignTree, TObject)
 public:
  TTreeOptions Options() const { return options_; }
  void SetOptions(TTreeOptions options) { options_ = options; }
  Integer Indent() const { return indent_; }
  void SetIndent(Integer indent) { indent_ = indent; }
  Integer LineHeight() const { return 18; }
  TObject* Header() { return &header_; }

 private:
  TTreeOptions options_{toShowRootLines};
  Integer indent_ = 12;
  TObject header_;
};

class TPlainControl : public TObject {
  TERVANE_CLASS(TPlainControl, TObject)
};

void PublishForeignTree() {
  static const bool published = [] {
    TPublished<TForeignTree>()
        .Set("TreeOptions", {"toShowRoot", "toShowRootLines", "toShowButtons"}, &TForeignTree::Options,
             &TForeignTree::SetOptions)
        .Ordinal("Indent", &TForeignTree::Indent, &TForeignTree::SetIndent)
        .Ordinal("LineHeight", &TForeignTree::LineHeight)
        .Object("Header", &TForeignTree::Header);
    return true;
  }();
  (void)published;
}

TEST(SkinProperties, AbsentPropertiesAnswerNeutrallyAndAreNeverWritten) {
  PublishForeignTree();
  TForeignTree tree;
  TPlainControl plain;
  EXPECT_TRUE(HasPublishedProperty(&tree, "indent"));
  EXPECT_FALSE(HasPublishedProperty(&plain, "Indent"));
  EXPECT_FALSE(HasPublishedProperty(nullptr, "Indent"));

  EXPECT_EQ(GetOrdPropertyByName(&tree, "Indent"), 12);
  EXPECT_EQ(GetOrdPropertyByName(&tree, "TreeOptions"), 1 << toShowRootLines);
  EXPECT_EQ(GetOrdPropertyByName(&plain, "Indent"), -1);
  EXPECT_EQ(GetOrdPropertyByName(&tree, "Header"), -1);  // another kind
  EXPECT_EQ(GetObjectPropertyByName(&tree, "Header"), tree.Header());
  EXPECT_EQ(GetObjectPropertyByName(&tree, "Indent"), nullptr);
  EXPECT_EQ(GetObjectPropertyByName(&plain, "Header"), nullptr);

  SetOrdPropertyByName(&tree, "Indent", 20);
  EXPECT_EQ(tree.Indent(), 20);
  SetOrdPropertyByName(&tree, "LineHeight", 30);  // read-only: left alone
  SetOrdPropertyByName(&plain, "Indent", 30);
  EXPECT_EQ(GetOrdPropertyByName(&tree, "LineHeight"), 18);
}

TEST(SkinProperties, SetElementsByNameWholeNamesOnly) {
  PublishForeignTree();
  TForeignTree tree;
  EXPECT_TRUE(SetPropertyContains(&tree, "TreeOptions", "toShowRootLines"));
  EXPECT_FALSE(SetPropertyContains(&tree, "TreeOptions", "toShowRoot"));
  EXPECT_FALSE(SetPropertyContains(&tree, "TreeOptions", "toshowrootlines"));  // element names exactly
  EXPECT_FALSE(SetPropertyContains(&tree, "Indent", "toShowRootLines"));

  // "toShowRoot" is part of "toShowRootLines": it is still added, and removed, as itself.
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowRoot", true);
  EXPECT_EQ(tree.Options(), TTreeOptions({toShowRoot, toShowRootLines}));
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowButtons", true);
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowButtons", true);
  EXPECT_EQ(tree.Options(), TTreeOptions({toShowRoot, toShowRootLines, toShowButtons}));
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowRoot", false);
  EXPECT_EQ(tree.Options(), TTreeOptions({toShowRootLines, toShowButtons}));
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowRootLines", false);
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowButtons", false);
  EXPECT_EQ(tree.Options(), TTreeOptions());
  ChangeSetPropertyElement(&tree, "TreeOptions", "toShowButtons", false);
  EXPECT_EQ(tree.Options(), TTreeOptions());

  TPlainControl plain;
  ChangeSetPropertyElement(&plain, "TreeOptions", "toShowRoot", true);  // nothing to change
  ChangeSetPropertyElement(&tree, "Indent", "toShowRoot", true);
  EXPECT_EQ(tree.Indent(), 12);
}

TEST(SkinSystem, SystemQueries) {
  // The host's table holds the caption font of the Wine prefix, so both sides lay captions out alike.
  EXPECT_EQ(CaptionFontHeight(), -12);
  EXPECT_FALSE(DebuggerAttached());
  // The host and the 64-bit Windows programs run under no emulation, and these machines run no
  // 32-bit program: only the answer no can be checked here (the yes reaches the module through
  // an answer given, below).
  EXPECT_FALSE(RunningUnderWow64());

  const bool before = GetWindowsMinAnimation();
  SetWindowsMinAnimation(!before);
#ifdef _WIN32
  // Wine ignores SPI_SETANIMATION; what counts is that the setting is read back as it stands.
  EXPECT_EQ(GetWindowsMinAnimation(), before);
#else
  EXPECT_EQ(GetWindowsMinAnimation(), !before);
#endif
  SetWindowsMinAnimation(before);
  EXPECT_EQ(GetWindowsMinAnimation(), before);
}


// The first start decides whether the process runs under WOW64 without composition, the last end
// clears it. The system would answer no to the WOW64 question here, which leaves nothing to clear:
// the process is said to run under it.
TEST(SkinSystem, ModuleStartsAndEndsAreCounted) {
  enum TStep { kStartComposed, kStartUncomposed, kEnd };
  const struct {
    TStep step;
    bool wow64WithoutComposition, started;
    const char* why;
  } steps[] = {
      {kStartUncomposed, true, true, "the first start decides"},
      {kStartComposed, true, true, "a second start decides nothing"},
      {kEnd, true, true, "one start is not ended yet"},
      {kEnd, false, false, "the last end clears it"},
      {kEnd, false, false, "an end too many"},
      {kStartComposed, false, true, "the next start decides again: composition on"},
      {kEnd, false, false, "and its end is the last"},
  };
  SetWow64Query([] { return true; });
  ASSERT_TRUE(RunningUnderWow64());
  for (const auto& s : steps) {
    SCOPED_TRACE(s.why);
    if (s.step == kEnd) {
      EndSkinUtilities();
    } else {
      StartSkinUtilities(s.step == kStartComposed);
    }
    EXPECT_EQ(Wow64WithoutComposition(), s.wow64WithoutComposition);
    EXPECT_EQ(SkinUtilitiesStarted(), s.started);
  }
  // Without WOW64 the flag stays off, composition or not.
  SetWow64Query([] { return false; });
  StartSkinUtilities(false);
  EXPECT_FALSE(Wow64WithoutComposition());
  EndSkinUtilities();
  SetWow64Query({});
  EXPECT_FALSE(SkinUtilitiesStarted());
}

}  // namespace
}  // namespace tervane
