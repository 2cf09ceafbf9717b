#pragma once
// TsCommonData: the skin state every skinned element carries (Windows). It names the skin section
// that paints the element and the indexes that section resolves to in the manager's tables, keeps
// a 32-bit cache bitmap of the element's finished look and the flags that say when that look must
// be rebuilt, answers what lies behind the element, and gives the owner control the skin's colours.
//
// The owner is a control, a form skinner (an object of the class "TsSkinProvider", owned by its
// form) or another object; the operations that need a control or a form do nothing for the others.
// `SkinManager` null means the default manager; a skin manager (TsSkinManager) is reached through
// the tables' interface it implements. Main thread only; no operation raises.

#include <memory>

#include "platform/classes/Persistent.h"
#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/pixels/BackgroundInfo.h"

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

class TsCommonData : public TPersistent, public TacHoverState {
  TERVANE_CLASS(TsCommonData, TPersistent)

 public:
  // `owner` is the element (a control, a form skinner, a handler); withCache creates an empty
  // 32-bit cache bitmap at once.
  TsCommonData(TPersistent* owner, bool withCache);
  ~TsCommonData() override;
  TsCommonData(const TsCommonData&) = delete;
  TsCommonData& operator=(const TsCommonData&) = delete;

  // The own manager, else the default; null when there is neither. Skin commands name a manager
  // by this address (TacSkinManagerCore::ManagerParam).
  TacSkinTables* GetSkinManager() const;

  // The default manager is stored as null. Unless the owner control is loading, the indexes are
  // updated and the owner control (with a parent) is told: scReloadLook when the section is found
  // in the new manager's tables, scSkinRemoved otherwise (form skinners are told nothing).
  void SetSkinManager(TacSkinTables* value);
  // Stores the name upper-cased ("UNKNOWN" for an empty one), updates the indexes and tells the
  // owner control as SetSkinManager does, then releases the glow; a form skinner's look is only
  // flagged as changed.
  void SetSkinSection(const AnsiString& value);
  void SetCustomColor(bool value);
  void SetCustomFont(bool value);

  // False without a section name, without a manager, for a section index the manager's table does
  // not hold, or while the owner is being destroyed; else true, or with requireActive whether the
  // manager's skin is active.
  bool Skinned(bool requireActive = false) const;

  // Resolves SkinSection in the manager's tables (exactly, case included; only while the skin is
  // active) into SectionIndex, its border mask and its textures, and re-evaluates the background
  // kind and the plain-background bit. Without a section the textures are -1 and the border mask
  // keeps its index.
  void UpdateIndexes();
  void UpdateBackgroundKind();
  // The plain-background bit (ssPlainBackground) of panels, scrolling controls and form skinners:
  // set when the section's look is a flat fill. With notifyChildren a windowed owner's children
  // re-evaluate theirs (scQuerySkinState with lParam 1).
  void UpdateTransparencyState(bool notifyChildren);
  // True when the look is more than a flat fill: a border mask that paints its centre or has wide
  // borders, a partly transparent section, a gradient or image share, or over a parent that is
  // not plain itself.
  bool HasOwnLook();

  // The section's COLOR and FONTCOLOR onto the owner control (each unless custom), for skinned
  // elements of a skin-coloured kind; with repaint, Invalidate.
  void ApplySkinColours(bool repaint);
  // The owner finished loading: the default section for its kind when none is named, the parent
  // form told of a windowed owner, the skin's colours applied.
  void AfterLoaded();
  void SelectDefaultSection();

  // The flat colour behind the element in a state (RGB): the section colour over the parent's by
  // the section's transparency (ColourOverParent). The parent's colour is its answer to
  // scQueryBackgroundColour when it is skinned, its own colour otherwise, KeyColour without a
  // parent; without an owner control the parent window of `window` is asked, and with neither the
  // answer is clBtnFace. Not skinned, or a custom colour on an opaque section: the owner's colour.
  TColor GetBackgroundColour(Integer state, HWND window = nullptr);

  // Answers scQueryBackground: a colour, the cache bitmap (or, with PaintThrough, the cache copied
  // into the asker's context), or, for a fully transparent element whose cache does not hold its
  // look, the answer of its own parent with its position added.
  void AnswerBackgroundQuery(TsBackgroundQuery& query, Integer state, HWND window);
  // What lies behind the element, asked of its parent; not ready, with the element's own flat
  // colour, when it is not skinned or has no owner control.
  void GetParentBackgroundInfo(TsBackgroundInfo& info);

  // Creates the cache bitmap (32-bit) when missing, makes it a 32-bit DIB, and sizes it to the
  // owner control.
  void PrepareCacheBitmap();
  // The widest side of the border mask; 0 without one or for a mask that does not paint state 0.
  Integer MaxBorderWidth() const;

  // Focused, the focus window, or (for kinds with a hover highlight) under the mouse.
  bool IsHighlighted() const;
  // The look changes with the state: not a plain background, or highlighted.
  bool NeedsStateRepaint() const;

  // Nested: the owner (or a form skinner's form) gets scUpdateBegun at each BeginUpdate and
  // scUpdateEnded only when the outermost EndUpdate ends the nesting; Updating and the
  // inside-update flag stay set until then.
  void BeginUpdate();
  void EndUpdate(bool repaint);
  void SetUpdating(bool value) { Updating = value; }
  // Whether painting waits: the element's own flag, or its parent's answer to scQueryUpdating
  // when its look depends on the state.
  bool IsUpdating() const;

  // True when the element must be repainted with its parent: it paints at once, is not skinned,
  // has no owner control or a disabled one, or is partly transparent over a patterned parent.
  bool MustRepaintWithParent() const;
  // The parent's answer to scQueryPatterned.
  bool ParentIsPatterned() const;

  // Flags the look as changed and redraws the owner (frame and children included).
  void Invalidate();
  // Shows a glow halo around the element under the mouse when the manager allows glowing and the
  // section has a GLOW; releases it instead when the mouse is not above the element, the left
  // button is down, or with onlyIfNone while one shows. `window` stands for an element without an
  // owner control.
  void UpdateGlow(bool onlyIfNone, HWND window);
  // Frees the glow halo, if any.
  void ReleaseGlow();

  // What the manager's hover tracking asks (the answer to scQueryCommonData is this object).
  bool MouseIsAbove() const override { return MouseAbove; }

  // The section of the manager's table at SectionIndex, or null.
  const TsGeneralData* Section() const;

  // Published.
  bool CustomColor = false;
  bool CustomFont = false;
  TacTablesRef SkinManager;  // null, or destroyed since: the default manager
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
  // The command that tells the owner control of a new manager or section: scReloadLook when
  // `manager` holds SectionIndex, else scSkinRemoved; lParam the manager.
  void TellOwnerOfSkin(TacSkinTables* manager);
  // The form of a form skinner owner, else null.
  TCustomForm* SkinnedForm() const;
};

// The background information behind a window: its parent window's answer, or, without a parent,
// the default background information.
void GetWindowParentBackgroundInfo(HWND window, TsBackgroundInfo& info);

// The section whose font colour applies to text drawn on `control`, looking through its mostly
// transparent (over 50 %) parents: the nearest parent section that gives its own font, else
// `fallback`. A parent with skin data (its published "SkinData") tells its section directly; any
// other is asked with scQuerySectionIndex. manager null: the default.
Integer FindOpaqueParentSection(TControl* control, Integer fallback, TacSkinTables* manager, Integer state);

}  // namespace tervane
