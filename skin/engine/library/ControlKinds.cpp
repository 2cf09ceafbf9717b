/*
 * Answers questions about a kind number by looking it up in fixed lists of inclusive ranges. The
 * lists are independent of each other, so a new kind has to be considered for each one separately.
 */
#include "skin/engine/library/ControlKinds.h"

#include <initializer_list>

namespace tervane {
namespace {

struct TKindRange {
  Integer First;
  Integer Last;
};

bool InRanges(Integer kind, std::initializer_list<TKindRange> ranges) {
  // Both ends count, so a single kind is written with the same number twice, as in {41, 41}.
  for (const TKindRange& range : ranges)
    if (kind >= range.First && kind <= range.Last) return true;
  return false;
}

struct TKindSection {
  Integer First;
  Integer Last;
  const char* Section;
};

// The ranges do not overlap, so their order has no effect; an overlapping entry would lose to the
// earlier one.
const TKindSection defaultSections[] = {
    {2, 8, "EDIT"}, {10, 10, "EDIT"}, {41, 41, "EDIT"}, {76, 76, "EDIT"}, {78, 78, "EDIT"}, {83, 85, "EDIT"},
    {96, 96, "EDIT"}, {131, 131, "EDIT"}, {140, 140, "EDIT"}, {227, 227, "EDIT"},
    {11, 18, "COMBOBOX"}, {81, 82, "COMBOBOX"},
    {19, 19, "BAR"},
    {20, 20, "BARTITLE"},
    {32, 32, "CHECKBOX"}, {152, 152, "CHECKBOX"},
    {33, 33, "RADIOBUTTON"},
    {51, 51, "PANEL"}, {59, 59, "PANEL"}, {68, 68, "PANEL"}, {73, 73, "PANEL"},
    {52, 52, "PANEL_LOW"}, {58, 58, "PANEL_LOW"},
    {53, 54, "TOOLBAR"}, {60, 60, "TOOLBAR"},
    {56, 56, "DRAGBAR"},
    {57, 57, "TABSHEET"},
    {74, 74, "GROUPBOX"}, {226, 226, "GROUPBOX"},
    {75, 75, "SPLITTER"},
    {92, 92, "SPEEDBUTTON"}, {95, 95, "SPEEDBUTTON"},
    {93, 94, "BUTTON"},
    {98, 98, "TOOLBUTTON"},
    {141, 141, "PAGECONTROL"}, {143, 143, "PAGECONTROL"},
    {151, 151, "STATUSBAR"},
    {161, 161, "GAUGE"},
    {165, 165, "TRACKBAR"},
};

}  // namespace

bool IsSkinColouredKind(Integer kind) { return InRanges(kind, {{2, 18}, {41, 41}, {76, 84}, {96, 96}, {131, 140}}); }

bool IsKindWithoutHover(Integer kind) { return InRanges(kind, {{19, 19}, {51, 74}, {110, 110}, {141, 161}}); }

bool IsKindWithoutGlow(Integer kind) {
  // Not the same as the hover list: 53 and 55 are missing here, though 51 to 74 is excluded from
  // hover as a whole.
  return InRanges(kind, {{51, 52}, {54, 54}, {56, 60}, {68, 68}, {73, 74}, {92, 94}, {110, 110}, {141, 141},
                         {143, 143}, {151, 151}, {161, 161}, {226, 226}});
}

const char* DefaultSectionOfKind(Integer kind) {
  for (const TKindSection& entry : defaultSections)
    if (kind >= entry.First && kind <= entry.Last) return entry.Section;
  // Kinds in no range, such as 0 or 9, get an empty string and never null.
  return "";
}

}  // namespace tervane
