/*
 * Holds the class names of each control kind in two forms: one text per kind in ThirdPartyList,
 * and one searchable string list per kind in TacThirdPartyClassLists. Init carries the texts into
 * the lists and Store carries the lists back. Between those calls the two forms are independent,
 * so an edit to one does not show in the other.
 */
#include "skin/engine/manager/ThirdPartyLists.h"

namespace tervane {

namespace {
bool KindInRange(Integer index) { return index >= 0 && index < ThirdPartyKindCount; }
}  // namespace

// Its positions differ from the kind index used by ThirdPartyPropertyNames: position 4 here is
// tpGroupBox, while name 4 is "ThirdComboBoxes". Look a name up by the kind found here, not by the
// position.
const std::array<TacThirdPartyKind, ThirdPartyKindCount> ThirdPartyPublishedOrder = {
    tpEdit,          tpButton,        tpBitBtn,     tpCheckBox,    tpGroupBox,   tpListView,   tpPanel,
    tpGrid,          tpTreeView,      tpComboBox,   tpwwEdit,      tpVirtualTree, tpGridEh,    tpPageControl,
    tpTabControl,    tpToolBar,       tpStatusBar,  tpSpeedButton, tpScrollControl, tpUpDownBtn,
};

const std::array<const char*, ThirdPartyKindCount> ThirdPartyPropertyNames = {
    "ThirdEdits",         "ThirdButtons",     "ThirdBitBtns",     "ThirdCheckBoxes",    "ThirdComboBoxes",
    "ThirdGrids",         "ThirdGroupBoxes",  "ThirdListViews",   "ThirdPanels",        "ThirdTreeViews",
    "ThirdWWEdits",       "ThirdGridEh",      "ThirdVirtualTrees", "ThirdPageControl",  "ThirdTabControl",
    "ThirdToolBar",       "ThirdStatusBar",   "ThirdSpeedButton", "ThirdScrollControl", "ThirdUpDown",
};

// --- ThirdPartyList ---

void ThirdPartyList::GetItem(Integer index, AnsiString& result) const {
  if (KindInRange(index)) result = items_[static_cast<std::size_t>(index)];
}

AnsiString ThirdPartyList::Item(Integer index) const {
  AnsiString result;
  GetItem(index, result);
  return result;
}

void ThirdPartyList::SetItem(Integer index, const AnsiString& value) {
  if (KindInRange(index)) items_[static_cast<std::size_t>(index)] = value;
}

// --- TacThirdPartyClassLists ---

TacThirdPartyClassLists::TacThirdPartyClassLists() {
  for (auto& list : lists_) {
    list = std::make_unique<TStringList>();
    list->SetCaseSensitive(true);
  }
}

bool TacThirdPartyClassLists::Contains(Integer kind, const AnsiString& className) const {
  // The range check has to come first, because List uses at(), which throws for an index outside
  // the array.
  return KindInRange(kind) && List(kind).IndexOf(className) >= 0;
}

void TacThirdPartyClassLists::Init(ThirdPartyList& strings, bool replaceAll) {
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) {
    // The default is written into the caller's strings too, so both forms agree afterwards.
    if (replaceAll || strings.Item(kind).empty())
      strings.SetItem(kind, ThirdPartyDefaultClasses[static_cast<std::size_t>(kind)]);
    lists_[static_cast<std::size_t>(kind)]->SetText(strings.Item(kind));
  }
}

void TacThirdPartyClassLists::Store(ThirdPartyList& strings) const {
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) {
    const TStringList& list = List(kind);
    AnsiString text;
    for (Integer i = 0; i < list.Count(); ++i) {
      // Breaks go only between names. An empty list therefore gives an empty text, which a later
      // Init replaces by the default even without replaceAll.
      if (i > 0) text += "\r\n";
      text += list.Strings(i);
    }
    strings.SetItem(kind, text);
  }
}

}  // namespace tervane
