// Which handler a dialog's child window gets, by class, style and visibility: every row of the
// table, button and static controls told apart by their type value (an owner-drawn, split or
// command-link button is a push button, a simple or frame static a text static), the rows that
// leave a window unskinned, and the repaint flag of edits and combo boxes.

#include <gtest/gtest.h>

#include <string>

#include "skin/windows/dialogs/DialogChildTable.h"

namespace tervane {
namespace {

struct ChildRow {
  const char* ClassName;
  Cardinal Style;
  Cardinal ExStyle;
  TacDialogChildKind Kind;
  const char* Section;
};

constexpr Cardinal kVisibleChild = 0x50000000;  // WS_CHILD | WS_VISIBLE: the table reads the low bits only
constexpr Cardinal kStaticEdge = 0x20000;

std::string Describe(const ChildRow& row) {
  return std::string(row.ClassName) + " style " + std::to_string(row.Style) + " ex " + std::to_string(row.ExStyle);
}

void ExpectRows(std::initializer_list<ChildRow> rows) {
  for (const ChildRow& row : rows) {
    TacDialogChildFacts facts;
    facts.ClassName = row.ClassName;
    facts.Style = row.Style | kVisibleChild;
    facts.ExStyle = row.ExStyle;
    const TacDialogChildChoice choice = DialogChildChoice(facts);
    EXPECT_EQ(DialogChildKindName(choice.Kind), DialogChildKindName(row.Kind)) << Describe(row);
    EXPECT_EQ(choice.Section, row.Section) << Describe(row);
  }
}

TEST(DialogChildTable, ButtonsByTheirType) {
  ExpectRows({
      {"button", 0x0, 0, dcButton, "BUTTON"},        // push button
      {"button", 0x1, 0, dcButton, "BUTTON"},        // default push button
      {"button", 0x2, 0, dcCheckBox, "CHECKBOX"},    // check box
      {"button", 0x3, 0, dcCheckBox, "CHECKBOX"},    // automatic check box
      {"button", 0x4, 0, dcCheckBox, "CHECKBOX"},    // radio button
      {"button", 0x5, 0, dcCheckBox, "CHECKBOX"},    // three states
      {"button", 0x6, 0, dcCheckBox, "CHECKBOX"},    // automatic three states
      {"button", 0x7, 0, dcGroupBox, "GROUPBOX"},    // group box
      {"button", 0x9, 0, dcCheckBox, "CHECKBOX"},    // automatic radio button
      {"button", 0xB, 0, dcButton, "BUTTON"},        // owner-drawn: no check box
      {"button", 0xC, 0, dcButton, "BUTTON"},        // split button
      {"button", 0xD, 0, dcButton, "BUTTON"},        // default split button
      {"button", 0xE, 0, dcButton, "BUTTON"},        // command link
      {"button", 0xF, 0, dcButton, "BUTTON"},        // default command link: no group box
      // Flags above the type change nothing: a push-like button, a flat check box, a left-text radio.
      {"button", 0x8000 | 0x0, 0, dcButton, "BUTTON"},
      {"button", 0x8000 | 0x3, 0, dcCheckBox, "CHECKBOX"},
      {"button", 0x1000 | 0x20 | 0x9, 0, dcCheckBox, "CHECKBOX"},
      {"button", 0x300 | 0x7, 0, dcGroupBox, "GROUPBOX"},
  });
}

TEST(DialogChildTable, StaticsByTheirType) {
  ExpectRows({
      {"static", 0x0, 0, dcStatic, "CHECKBOX"},          // left text
      {"static", 0x1, 0, dcStatic, "CHECKBOX"},          // centred text
      {"static", 0x3, 0, dcIcon, "CHECKBOX"},            // icon
      {"static", 0x3, kStaticEdge, dcEdge, "EDIT"},      // icon with a static edge
      {"static", 0xE, 0, dcIcon, "CHECKBOX"},            // bitmap
      {"static", 0xE, kStaticEdge, dcEdge, "EDIT"},      // bitmap with a static edge
      {"static", 0xF, 0, dcIcon, "CHECKBOX"},            // enhanced metafile
      {"static", 0x7, 0, dcStatic, "CHECKBOX"},          // black frame: no icon
      {"static", 0x7, kStaticEdge, dcStatic, "CHECKBOX"},
      {"static", 0x8, 0, dcStatic, "CHECKBOX"},          // grey frame
      {"static", 0x9, 0, dcStatic, "CHECKBOX"},          // white frame
      {"static", 0x12, 0, dcStatic, "CHECKBOX"},         // etched frame
      {"static", 0xB, 0, dcStatic, "CHECKBOX"},          // simple: no icon
      {"static", 0xB, kStaticEdge, dcStatic, "CHECKBOX"},
      {"static", 0x4, 0, dcStatic, "CHECKBOX"},          // black rectangle
      {"static", 0x5, 0, dcNone, ""},                    // grey rectangle
      {"static", 0x6, 0, dcNone, ""},                    // white rectangle
      {"static", 0xD, 0, dcNone, ""},                    // owner-drawn
      // Flags above the type: centred image, real size, notify, no prefix.
      {"static", 0x200 | 0x800 | 0x3, 0, dcIcon, "CHECKBOX"},
      {"static", 0x100 | 0x80 | 0x0, 0, dcStatic, "CHECKBOX"},
  });
}

TEST(DialogChildTable, OtherClasses) {
  ExpectRows({
      {"#32770", 0, 0, dcTransPanel, "CHECKBOX"},
      {"shbrowseforfolder", 0, 0, dcTransPanel, "CHECKBOX"},
      {"tpanel", 0, 0, dcPanel, "CHECKBOX"},
      {"tsilentpaintpanel", 0, 0, dcPanel, "GROUPBOX"},
      {"edit", 0x80, 0, dcEdit, "EDIT"},
      {"combobox", 0x3, 0, dcComboBox, "COMBOBOX"},
      {"combolbox", 0, 0, dcEdit, "COMBOBOX"},
      {"comboboxex32", 0, 0, dcComboBox, "COMBOBOX"},
      {"listbox", 0x1, 0, dcEdit, "EDIT"},
      {"scrollbar", 0x10, 0, dcSizer, "CHECKBOX"},     // size grip
      {"scrollbar", 0x1, 0, dcNone, ""},               // vertical bar
      {"scrollbar", 0x8, 0, dcNone, ""},               // size box without the grip
      {"systabcontrol32", 0, 0, dcTabControl, "PAGECONTROL"},
      {"systabcontrol32", 0x2000, 0, dcNone, ""},      // owner-drawn tabs
      {"syslistview32", 0x1, 0, dcListView, "EDIT"},
      {"msctls_updown32", 0x20, 0, dcSpin, "SPEEDBUTTON_SMALL"},
      {"msctls_trackbar32", 0, 0, dcTrack, "TRACKBAR"},
      {"link window", 0, 0, dcLink, "CHECKBOX"},
      {"syslink", 0, 0, dcLink, "CHECKBOX"},
      {"toolbarwindow32", 0x200, 0, dcToolBar, "BAR"},
      {"toolbarwindow32", 0x100, 0, dcToolBar, "CHECKBOX"},
      {"systreeview32", 0, 0, dcTreeView, "EDIT"},
      {"msctls_progress32", 0, 0, dcNone, ""},         // the progress bar has no handler
      {"richedit20a", 0, 0, dcNone, ""},
      {"Button", 0, 0, dcNone, ""},                    // the caller lower-cases
      {"", 0, 0, dcNone, ""},
  });
}

TEST(DialogChildTable, InvisibleEditsWaitAndListsLetTheDialogPaintFirst) {
  TacDialogChildFacts edit{"edit", kVisibleChild, 0, false, false};
  EXPECT_EQ(DialogChildChoice(edit).Kind, dcNone) << "an invisible edit waits for a rescan";
  edit.Visible = true;
  EXPECT_EQ(DialogChildChoice(edit).Kind, dcEdit);

  // Edits and combo boxes repaint only over a dialog whose cache is painted; the other lists always.
  struct Case {
    const char* ClassName;
    bool Cached;
    bool Repaint;
  };
  for (const Case& c : {Case{"edit", false, false}, Case{"edit", true, true}, Case{"combobox", false, false},
                        Case{"combobox", true, true}, Case{"combolbox", false, true}, Case{"comboboxex32", false, true},
                        Case{"listbox", false, true}}) {
    const TacDialogChildChoice choice = DialogChildChoice({c.ClassName, kVisibleChild, 0, true, c.Cached});
    EXPECT_EQ(choice.Repaint, c.Repaint) << c.ClassName << " cached " << c.Cached;
    EXPECT_TRUE(choice.ResumesDialogPainting) << c.ClassName;
  }
  for (const char* other : {"static", "button", "scrollbar", "syslistview32", "#32770"}) {
    const TacDialogChildChoice choice = DialogChildChoice({other, kVisibleChild | 0x10, 0, true, false});
    EXPECT_FALSE(choice.ResumesDialogPainting) << other;
    if (choice.Kind != dcNone) {
      EXPECT_TRUE(choice.Repaint) << other;
    }
  }
}

}  // namespace
}  // namespace tervane
