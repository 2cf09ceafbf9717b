#pragma once
// TsCommonData: the skin state every skinned element carries (Windows). It names the skin section
// that paints the element and the indexes that section resolves to in the manager's tables, keeps
// a 32-bit cache bitmap of the element's finished look and the flags that say when that look must
// be rebuilt, and answers what colour lies behind the element.
//
// The manager is reached through the skin tables' interface: `SkinManager` null means the default
// manager (DefaultSkinTables). Here are the data fields and the operations the painters call; the
// section and manager setters, the index updates and the message handling come with the skin
// manager.

#include <memory>

#include "platform/classes/Persistent.h"
#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// Flags of `SkinState` (ssPlainBackground, the answer of scQuerySkinState, is bit 0).
enum : Word {
  ssPrinting = 0x0200,       // being printed into PrintTarget
  ssMenuChanged = 0x0400,    // a menu change is pending (form skinners)
  ssInsideUpdate = 0x0800,   // between BeginUpdate and EndUpdate
};

// Flags of `BackgroundKind`.
enum : Word {
  bkDependsOnWidth = 0x0001,
  bkDependsOnHeight = 0x0002,
  bkTextured = 0x0004,
};

class TsCommonData : public TPersistent {
  TERVANE_CLASS(TsCommonData, TPersistent)

 public:
  // `owner` is the element (a control, a form skinner, a handler); withCache creates an empty
  // 32-bit cache bitmap at once.
  TsCommonData(TPersistent* owner, bool withCache);
  ~TsCommonData() override;
  TsCommonData(const TsCommonData&) = delete;
  TsCommonData& operator=(const TsCommonData&) = delete;

  // The own manager, else the default; null when there is neither.
  TacSkinTables* GetSkinManager() const;

  // False without a section name, without a manager, for a section index the manager's table does
  // not hold, or while the owner is being destroyed; else true, or with requireActive whether the
  // manager's skin is active.
  bool Skinned(bool requireActive = false) const;

  // The flat colour behind the element in a state (RGB): the section colour over the parent's by
  // the section's transparency (ColourOverParent). The parent's colour is its answer to
  // scQueryBackgroundColour when it is skinned, its own colour otherwise, KeyColour without a
  // parent; without an owner control the parent window of `window` is asked, and with neither the
  // answer is clBtnFace. Not skinned, or a custom colour on an opaque section: the owner's colour.
  TColor GetBackgroundColour(Integer state, HWND window = nullptr);

  // Creates the cache bitmap (32-bit) when missing, makes it a 32-bit DIB, and sizes it to the
  // owner control.
  void PrepareCacheBitmap();

  // The section of the manager's table at SectionIndex, or null.
  const TsGeneralData* Section() const;

  // Published.
  bool CustomColor = false;
  bool CustomFont = false;
  TacSkinTables* SkinManager = nullptr;  // null: the default manager
  AnsiString SkinSection;                // upper case

  Integer UpdateCount = 0;
  Integer HueOffset = 0;
  Integer Saturation = 0;
  Integer GlowId = -1;
  bool Updating = false;
  Integer BorderMaskIndex = -1;
  Integer SectionIndex = -1;
  Integer TextureIndex = -1;
  Integer HotTextureIndex = -1;
  bool PaintAtOnce = false;
  bool BackgroundChanged = true;
  bool PartlyHidden = true;
  TControl* OwnerControl = nullptr;
  TPersistent* OwnerObject = nullptr;
  std::unique_ptr<TBitmap> CacheBitmap;
  Integer ControlKind = 0;
  bool Focused = false;
  bool MouseAbove = false;
  Word SkinState = 0;
  Word BackgroundKind = 0;
  HDC PrintTarget = nullptr;  // not owned

 private:
  TColor OwnColour() const;
  TColor ParentColour(HWND window) const;
};

// The section whose font colour applies to text drawn on `control`, looking through its mostly
// transparent (over 50 %) parents: the nearest parent section that gives its own font, else
// `fallback`. A parent with skin data (its published "SkinData") tells its section directly; any
// other is asked with scQuerySectionIndex. manager null: the default.
Integer FindOpaqueParentSection(TControl* control, Integer fallback, TacSkinTables* manager, Integer state);

}  // namespace tervane
