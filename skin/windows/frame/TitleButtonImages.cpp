/*
 * Picks the skin image of each title button from the global section, as an index plus a flag for
 * the big set. The first pass fills the form's own buttons, a missing close image then swaps that
 * whole set, and an MDI parent's child buttons are settled after that, since they may fall back on
 * the result.
 */
#include "skin/windows/frame/TitleButtonImages.h"

#include "skin/engine/description/SkinLookups.h"

namespace tervane {

std::optional<TacTitleButtonImages> LoadTitleButtonImages(const TacSkinTables* tables, bool bigButtons,
                                                          bool closeAlone, bool mdiParent, bool dialog) {
  const Integer global = SectionIndexOf(tables, kGlobalInfoSection);
  if (global < 0) return std::nullopt;
  auto image = [&](const char* key) { return InheritedImageIndexOf(tables, global, kGlobalInfoSection, key); };

  TacTitleButtonImages images;
  if (bigButtons) {
    images.Minimize = {image("BICONMIN"), true};
    images.Maximize = {image("BICONMAX"), true};
    images.Close.Index = closeAlone ? image("BICLOSEALONE") : -1;
    if (images.Close.Index < 0) images.Close.Index = image("BICONCLOSE");
    images.Close.BigIcon = true;
    images.Help = {image("BICONHELP"), dialog};
  } else {
    images.Close = {image("SICONCLOSE"), false};
    images.Minimize = {image("SICONMIN"), false};
    images.Maximize = {image("SICONMAX"), false};
    images.Help = {image("SICONHELP"), false};
    // Only the index is borrowed: the big help image keeps the small flag here.
    if (images.Help.Index < 0) images.Help.Index = image("BICONHELP");
  }

  // Close decides for the whole set. With SICONCLOSE missing and SICONMIN found at 5, Minimize
  // still becomes BICONMIN's index, flagged big.
  if (images.Close.Index < 0) {
    images.Close = {dialog && closeAlone ? image("BICLOSEALONE") : -1, true};
    if (images.Close.Index < 0) images.Close.Index = image("BICONCLOSE");
    images.Minimize = {image("BICONMIN"), true};
    images.Maximize = {image("BICONMAX"), true};
    images.Help = {image("BICONHELP"), true};
    if (mdiParent) {
      images.ChildMinimize = images.Minimize;
      images.ChildMaximize = images.Maximize;
      images.ChildClose = images.Close;
    }
  } else if (mdiParent) {
    images.ChildMinimize = {image("SICONMIN"), false};
    images.ChildMaximize = {image("SICONMAX"), false};
    images.ChildClose = {image("SICONCLOSE"), false};
    // The minimize image decides for all three, even when the other two were found.
    if (images.ChildMinimize.Index < 0) {
      images.ChildMinimize = {images.Minimize.Index, true};
      images.ChildMaximize = {images.Maximize.Index, true};
      images.ChildClose = {images.Close.Index, true};
    }
  }
  images.UserButton = image("TITLEBUTTON");
  return images;
}

}  // namespace tervane
