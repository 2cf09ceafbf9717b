#pragma once
// TacSkinManagerCore: the skin manager without its windows, on every build. It owns the loaded
// skin's tables (it is the TacSkinTables that painters and skin data read), the published settings
// with their setters and defaults, the option objects, the stored skins, the class-name lists, the
// load road that finds a skin by name, the reload after a change of colours or borders, the list of
// available skins and the default-manager rule. TsSkinManager (SkinManager.h, Windows) adds what
// touches windows and boxes.
//
// Load road (setting SkinName while Active, also to the same name):
//   OnBeforeChange; the forms' cover pictures for the skin-change animation (slot); a name ending
//   in ".asz" loses it; the packed file "<SkinDirectory>\<name>.asz" (the directory as written,
//   so a relative one is taken from the current folder), unless an editor record came and a folder
//   of that name exists; else the folder "<resolved directory>\<name>\" with its "Options.dat";
//   else the stored skin of that exact name, else the first stored skin (whose name SkinName
//   takes); else nothing: Active becomes False and the skin is removed. Then ApplySkin (unless
//   applying is suspended) or RemoveSkin; OnAfterChange in every case.
// A skin is read into fresh tables that replace the manager's only when the whole load succeeds: a
// skin that fails to load leaves the previous skin (name and tables) in place, and its error is
// shown in the error box.
//
// What touches windows is reached through the change slots (TacSkinChangeSlots), empty until the
// code that applies a skin to the application's windows registers them; every caller checks. Until
// then ApplySkin, RefreshAll and the skin-change freeze do nothing (the loaded skin stays not
// active), and RemoveSkin frees the tables. The boxes (load error, version notices) and whether
// layered windows exist are virtual members that TsSkinManager fills.
//
// Main thread only. The first manager created is the default (DefaultManagerCore, and the default
// tables of DefaultManager.h); destroying it leaves no default until a manager is given IsDefault.

#include <memory>

#include "platform/classes/Component.h"
#include "platform/classes/Strings.h"
#include "platform/core/DeferredDeletion.h"
#include "platform/core/Delegate.h"
#include "platform/core/Flags.h"
#include "platform/core/Messages.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/manager/EditorRecord.h"
#include "skin/engine/manager/EffectOptions.h"
#include "skin/engine/manager/StoredSkins.h"
#include "skin/engine/manager/ThirdPartyLists.h"

namespace tervane {

class TacSkinManagerCore;
class TacSkinSource;

// Which foreign windows the thread hook skins.
enum TacSkinningRule { srStdForms, srStdDialogs, srThirdParty };
using TacSkinningRules = TFlags<TacSkinningRule>;

// `GetSkinNames` kinds.
enum : Integer { snFolders = 0, snPackedFiles = 1, snBoth = 2 };

// The skinning library's version, as `Version` reads it.
inline constexpr const char* kSkinLibraryVersion = "7.54";

// What applying a skin to the application's windows does: filled in by that code, empty until
// then (every caller checks, SkinChangeSlots() may be null).
class TacSkinChangeSlots {
 public:
  virtual ~TacSkinChangeSlots() = default;
  // Announces the loaded skin to every form (the manager does nothing while its form is read).
  virtual void ApplySkin(TacSkinManagerCore& manager, bool animate) = 0;
  // Withdraws the skin from every form; the manager then frees its tables.
  virtual void RemoveSkin(TacSkinManagerCore& manager) = 0;
  // The same skin with new parameters.
  virtual void RefreshAll(TacSkinManagerCore& manager, bool animate) = 0;
  // Takes the cover pictures of the visible skinned forms before a load (skin-change animation);
  // false when it took none (the change is not prepared then).
  virtual bool PrepareSkinChange(TacSkinManagerCore& manager) = 0;
  // A prepared change whose load found no skin: no freeze or finish follows, so the forms prepared
  // are let go (the skin is removed next).
  virtual void AbandonSkinChange(TacSkinManagerCore& manager) = 0;
  // A message of the application's main window, hooked by the first manager; true: handled.
  virtual bool MainWindowMessage(TacSkinManagerCore&, TMessage&) { return false; }
};
TacSkinChangeSlots* SkinChangeSlots();
// Not owned; null empties the slots.
void SetSkinChangeSlots(TacSkinChangeSlots* slots);

// True from the start to the end of a load or reload (the extended-borders window asks).
bool SkinChangeInProgress();

class TacSkinManagerCore : public TComponent, public TacSkinTables {
  TERVANE_CLASS(TacSkinManagerCore, TComponent)

 public:
  explicit TacSkinManagerCore(TComponent* owner);
  ~TacSkinManagerCore() override;
  // Freed on one of its own roads that run the program's code (a change of skin, a reload, an
  // editor record): the road stops there, and the manager is deleted when it returns.
  bool DeletionDeferred() override { return lifetime_.Defer(); }

  // --- the tables ---
  TacSkinTableSet& Tables() override { return tables_; }
  const TacSkinTableSet& Tables() const override { return tables_; }

  // --- published ---
  TacSkinEffects& Effects() { return effects_; }
  const TacSkinEffects& Effects() const { return effects_; }
  // True only when set and layered windows exist.
  bool ExtendedBorders() const { return extendedBorders_ && LayeredWindowsAvailable(); }
  void SetExtendedBorders(bool value);
  bool SkinnedPopups() const { return skinnedPopups_; }
  void SetSkinnedPopups(bool value);
  TacAnimEffects& AnimEffects() { return animEffects_; }
  const TacAnimEffects& AnimEffects() const { return animEffects_; }
  // True exactly when this manager is the default one.
  bool IsDefault() const;
  void SetIsDefault(bool value);
  bool Active() const { return active_; }
  void SetActive(bool value);
  // Extra sections in INI form; case-sensitive.
  const TStringList& CommonSections() const { return commonSections_; }
  // Takes a copy with the blanks removed from every line not starting with ';', then reloads.
  void SetCommonSections(const TStrings& lines);
  Integer Saturation() const { return saturation_; }
  void SetSaturation(Integer value);
  Integer HueOffset() const { return hueOffset_; }
  void SetHueOffset(Integer value);
  TsStoredSkins& InternalSkins() { return internalSkins_; }
  const TsStoredSkins& InternalSkins() const { return internalSkins_; }
  void SetInternalSkins(const TsStoredSkins& skins);
  const AnsiString& SkinDirectory() const { return skinDirectory_; }
  void SetSkinDirectory(const AnsiString& value);
  const AnsiString& SkinName() const { return skinName_; }
  // The load road; runs on every assignment while Active.
  void SetSkinName(const AnsiString& value);
  // The loaded skin's VERSION ("7" for 7.00, '.' as separator) while it is applied, else "N/A".
  AnsiString SkinInfo() const;
  void SetSkinInfo(const AnsiString&) {}
  TacSkinningRules SkinningRules() const { return skinningRules_; }
  void SetSkinningRules(TacSkinningRules value) { skinningRules_ = value; }
  ThirdPartyList& ThirdParty() { return thirdParty_; }
  const ThirdPartyList& ThirdParty() const { return thirdParty_; }
  AnsiString Version() const { return kSkinLibraryVersion; }
  void SetVersion(const AnsiString&) {}
  TNotifyEvent OnAfterChange;
  TNotifyEvent OnBeforeChange;
  TNotifyEvent OnSkinListChanged;

  // The manager as skin commands carry it in lParam: the address of its tables.
  NativeInt ManagerParam() const { return reinterpret_cast<NativeInt>(static_cast<const TacSkinTables*>(this)); }

  // --- state ---
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool BeingDestroyed() const { return ComponentState().Contains(csDestroying); }
  // The manager or its form is being read.
  bool Reading() const;
  // The loaded skin is applied (LoadedSkin's active flag).
  bool SkinActive() const { return tables_.LoadedSkin->Active; }
  // The loaded skin came from a packed container (a file or stored data).
  bool PackedSource() const { return packedSource_; }
  bool SuspendApply() const { return suspendApply_; }
  bool Removing() const { return removing_; }
  bool CBTHookInstalled = false;
  // The last system command the application window took (`MinimizeState`).
  static constexpr Integer kMinimizeStateNone = 0;
  static constexpr Integer kMinimizeStateRestoring = 1;
  static constexpr Integer kMinimizeStateMinimizing = 2;
  Integer MinimizeState = kMinimizeStateNone;
  // A skin editor has sent a record: a folder of the name wins over a packed file from then on.
  bool EditorPreviewMode() const { return editorPreviewMode_; }

  const TacThirdPartyClassLists& ThirdPartyClassLists() const { return classLists_; }
  void InitThirdPartyLists(bool replaceAll) { classLists_.Init(thirdParty_, replaceAll); }
  void StoreThirdPartyLists() { classLists_.Store(thirdParty_); }

  // --- operations ---
  // `GetFullSkinDirectory`: SkinDirectory resolved against the program's folder.
  AnsiString GetFullSkinDirectory() const;
  // Fills `list` with the names of the stored skins and of the skins in the resolved directory
  // (snFolders, snPackedFiles or snBoth; another kind takes nothing from the directory), sorted;
  // answers the first name found (the first stored skin's when there is one), empty when none.
  AnsiString GetSkinNames(TStrings& list, Integer kind) const;

  // Announces the loaded skin (slot; nothing while the form is read).
  void ApplySkin(bool animate);
  // Withdraws the skin (slot), then frees the images, the master bitmap and the patterns and
  // empties the section table; the loaded skin is not active afterwards.
  void RemoveSkin();
  // The common indexes and the per-section cache over the tables as they are, then the shadow
  // templates for the manager's Active and ExtendedBorders (cleared margins when either is off).
  void CacheCommonIndexes();
  void RefreshAll(bool animate);
  void ApplyIfActive(bool animate);
  void SuspendApplying() { suspendApply_ = true; }
  // Applies the skin when Active; without `animate` the skin-change animation is off for that
  // application.
  void ResumeApplying(bool animate);
  // The editor's record: its description text with images from the skin path, SkinDirectory then
  // SkinName set with applying suspended, then applied without animation.
  void ApplyEditorRecord(const TacEditorRecord& record);

  // The version notices of a skin read now: newer than 7.99, or older than 7 (only while designing
  // or with "/actest" on the command line).
  void NotifySkinVersion(const TsSkinData& skin);

  // Layered windows exist (UpdateLayeredWindow was found); false unless a descendant says so.
  virtual bool LayeredWindowsAvailable() const { return false; }

  // `InstallCBTHook`, `RemoveCBTHook`: the thread hook of the default manager (TsSkinManager's;
  // nothing here). A manager that becomes the default takes the hook over: the old default's is
  // removed first, and the new default installs its own when it applies its skin.
  virtual void InstallCBTHook() {}
  virtual void RemoveCBTHook() {}

 protected:
  void Loaded() override;

  // The load error box (caption "Error") and the version notice; nothing here.
  virtual void ShowLoadError(const AnsiString&) {}
  virtual void ShowNotice(const AnsiString&) {}
  // SkinnedPopups changed (the menu skinner re-checks whether it must be active).
  virtual void SkinnedPopupsChanged() {}

 private:
  void SkinListChanged(TObject* sender);
  // Step 5 of the load road: the packed file is taken, unless an editor record came and a folder
  // of the assigned name (extension included) exists.
  bool PackedFileWins(const AnsiString& assignedName) const;
  // Steps 5 and 6: packed or not, then the load into fresh tables; raises what the readers raise.
  void LoadByName(const AnsiString& assignedName);
  void LoadPackedSkin();
  void LoadUnpackedSkin();
  void LoadFrom(const TacSkinSource* source);
  // Reload of the current skin after a change of colours or borders: no events, no name handling,
  // no applying. A failure shows its error and keeps the skin as it was. False when the manager
  // was freed in it (by the program, while the error box or a version notice was up).
  bool Reload();
  // Where a load finds no skin at all: the skin goes, and the common indexes and shadow margins
  // are looked up again (all absent), on the road of a new name as on a reload.
  void RemoveSkinAndItsIndexes();
  // Reload and, unless suspended, RefreshAll with the skin-change animation (HueOffset,
  // Saturation).
  void ReloadAndRefresh();
  void VersionNotice(TacSkinTables& loaded);
  void BecomeDefault();

  TacSkinTableSet tables_;
  TacSkinEffects effects_;
  TacAnimEffects animEffects_;
  ThirdPartyList thirdParty_;
  TacThirdPartyClassLists classLists_;
  TsStoredSkins internalSkins_;
  TStringList commonSections_;
  AnsiString skinDirectory_;
  AnsiString skinName_;
  Integer saturation_ = 0;
  Integer hueOffset_ = 0;
  TacSkinningRules skinningRules_{srStdForms, srStdDialogs, srThirdParty};
  bool extendedBorders_ = false;
  bool skinnedPopups_ = true;
  bool isDefault_ = false;
  bool active_ = true;
  bool packedSource_ = false;
  bool suspendApply_ = false;
  bool removing_ = false;
  bool editorPreviewMode_ = false;
  // The editor's description while its record is applied.
  const AnsiString* editorOptionsText_ = nullptr;
  TDeferredDeletion lifetime_{this};
};

// The default manager, null when there is none.
TacSkinManagerCore* DefaultManagerCore();

// The living manager whose ManagerParam is `param`, or null: a skin command's lParam is looked up,
// never followed, so a value from another thread or process is harmless.
TacSkinManagerCore* LiveManagerOf(NativeInt param);

// The default skin directory.
inline constexpr const char* kDefaultSkinDirectory = "c:\\Skins";

}  // namespace tervane
