// The system menu's answers about title buttons and standard items, by border icons, border
// style and show state; the skins submenu's columns and the skin an item's caption names.

#include <gtest/gtest.h>

#include <vector>

#include "skin/windows/sysmenu/SkinsMenuNames.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"

namespace tervane {
namespace {

// A normal sizeable main form with every border icon.
TacSysMenuFacts Sizeable() {
  TacSysMenuFacts facts;
  facts.SystemMenu = facts.BiMinimize = facts.BiMaximize = true;
  facts.SingleOrSizeable = true;
  facts.MainForm = true;
  return facts;
}

// The flags are positional and all bool, so two swapped arguments still compile and only show up
// as a wrong expectation. Note that the maximize flag comes before the minimize flag, both for
// visible and for enabled.
TacSysMenuAnswers Answers(bool close, bool max, bool min, bool enMax, bool enMin, bool enRestore, bool restore,
                          bool size, bool move, bool enSize) {
  return {close, max, min, enMax, enMin, enRestore, restore, size, move, enSize};
}

// Each case changes only what differs from Sizeable() and lists all ten answers, so a side effect
// on an unrelated button or item fails as well.
TEST(SystemMenuAnswers, ByFormKindAndState) {
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, so a case can work on
    // nothing but the facts passed to it.
    void (*change)(TacSysMenuFacts&);
    TacSysMenuAnswers expected;
  } cases[] = {
      {"sizeable", [](TacSysMenuFacts&) {},
       Answers(true, true, true, true, true, false, true, true, true, true)},
      {"no system menu: nothing visible",
       [](TacSysMenuFacts& f) { f.SystemMenu = false; },
       Answers(false, false, false, true, true, false, false, true, true, true)},
      {"dialog: close only, restore and size hidden",
       [](TacSysMenuFacts& f) {
         // With both border icons still set, the border facts alone account for the hidden
         // maximize and minimize buttons.
         f.SingleOrSizeable = false;
         f.NoSizeBorder = true;
       },
       Answers(true, false, false, false, true, false, false, false, true, true)},
      {"single border: not sizeable",
       [](TacSysMenuFacts& f) { f.SingleBorder = true; },
       Answers(true, true, true, true, true, false, true, true, true, false)},
      {"maximized: restore, no maximize, no move",
       [](TacSysMenuFacts& f) {
         // The show state is held in separate flags, so a case that sets Maximized or Minimized
         // must also clear Normal.
         f.Maximized = true;
         f.Normal = false;
       },
       Answers(true, true, true, false, true, true, true, true, false, true)},
      {"iconic other form: minimize visible but disabled",
       [](TacSysMenuFacts& f) {
         f.Iconic = f.Minimized = true;
         f.Normal = f.MainForm = false;
         // The maximize button stays visible here because BiMinimize is still set; losing its own
         // icon only disables it.
         f.BiMaximize = false;
       },
       Answers(true, true, true, false, false, true, true, true, true, false)},
      {"iconic main form: minimize stays enabled",
       [](TacSysMenuFacts& f) {
         f.Iconic = f.Minimized = true;
         f.Normal = false;
       },
       Answers(true, true, true, true, true, true, true, true, true, false)},
      {"maximized MDI child without icons still shows both buttons",
       [](TacSysMenuFacts& f) {
         // Compare with the dialog case, which has the same border facts: here both buttons,
         // restore and size are visible. Maximize is also enabled although the form is maximized,
         // while the cleared BiMinimize leaves minimize visible but disabled.
         f.MDIChild = true;
         f.SingleOrSizeable = false;
         f.NoSizeBorder = true;
         f.BiMinimize = false;
         f.Maximized = true;
         f.Normal = false;
       },
       Answers(true, true, true, true, false, true, true, true, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh facts for every case keep one case's changes out of the next.
    TacSysMenuFacts facts = Sizeable();
    c.change(facts);
    const TacSysMenuAnswers answers = SystemMenuAnswers(facts);
    EXPECT_EQ(answers.VisibleClose, c.expected.VisibleClose);
    EXPECT_EQ(answers.VisibleMax, c.expected.VisibleMax);
    EXPECT_EQ(answers.VisibleMin, c.expected.VisibleMin);
    EXPECT_EQ(answers.EnabledMax, c.expected.EnabledMax);
    EXPECT_EQ(answers.EnabledMin, c.expected.EnabledMin);
    EXPECT_EQ(answers.EnabledRestore, c.expected.EnabledRestore);
    EXPECT_EQ(answers.RestoreVisible, c.expected.RestoreVisible);
    EXPECT_EQ(answers.SizeVisible, c.expected.SizeVisible);
    EXPECT_EQ(answers.MoveEnabled, c.expected.MoveEnabled);
    EXPECT_EQ(answers.SizeEnabled, c.expected.SizeEnabled);
  }
}

TEST(SkinsMenu, ANewColumnEveryTwentySkins) {
  std::vector<Integer> breaks;
  // Going up to 44 crosses two column boundaries, and starting at 0 checks that the first item
  // opens no extra column.
  for (Integer i = 0; i < 45; ++i)
    if (SkinsMenuItemBreaks(i)) breaks.push_back(i);
  EXPECT_EQ(breaks, (std::vector<Integer>{20, 40}));
}

TEST(SkinsMenu, TheSkinAnItemsCaptionNames) {
  const struct {
    const char* caption;
    const char* name;
  } cases[] = {
      {"&Tervane", "Tervane"},
      {"Tervane (internal)", "Tervane (internal)"},
      // The name of a stored skin ends with the mark; what a caption adds after it is not part of it.
      {"Te&rvane (internal) &copy", "Tervane (internal)"},
      {"A (internal) B (internal)", "A (internal)"},
      {"", ""},
  };
  // For "Te&rvane (internal) &copy" the ampersands go and the text is cut after the mark, giving
  // "Tervane (internal)". When the mark occurs twice, the first one ends the name.
  for (const auto& c : cases) EXPECT_EQ(SkinNameOfMenuCaption(c.caption, "(internal)"), c.name) << c.caption;
  EXPECT_EQ(SkinNameOfMenuCaption("A&B", ""), "AB");
}

}  // namespace
}  // namespace tervane
