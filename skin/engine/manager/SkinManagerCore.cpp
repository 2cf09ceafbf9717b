#include "skin/engine/manager/SkinManagerCore.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "platform/classes/Files.h"
#include "platform/system/Process.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinImageReader.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/description/SkinSource.h"
#include "skin/engine/manager/SkinDirectories.h"
#include "skin/engine/packed/PackedSkin.h"
#include "skin/engine/utilities/SkinPaths.h"

namespace tervane {

namespace {

TacSkinManagerCore* defaultManager = nullptr;
std::vector<TacSkinManagerCore*> liveManagers;
TacSkinChangeSlots* changeSlots = nullptr;
bool skinChangeInProgress = false;

// Sets the process's load flag for one scope and clears it at the scope's end, as the end of
// every load does, a load inside a name change too: the change then applies the new skin with the
// flag clear, so the form skinners hand their menus to the menu skinner again.
class TSkinChangeScope {
 public:
  TSkinChangeScope() { skinChangeInProgress = true; }
  ~TSkinChangeScope() { skinChangeInProgress = false; }
  TSkinChangeScope(const TSkinChangeScope&) = delete;
  TSkinChangeScope& operator=(const TSkinChangeScope&) = delete;
};

// The built-in extended-border shadows, read once from the program's resources.
const TacDefaultShadows& BuiltInShadows() {
  static const TacDefaultShadows shadows = LoadDefaultShadows();
  return shadows;
}

// A line of the common sections without its blanks, unless it is a comment.
AnsiString WithoutBlanks(const AnsiString& line) {
  if (line.starts_with(";")) return line;
  AnsiString result;
  std::copy_if(line.begin(), line.end(), std::back_inserter(result), [](char c) { return c != ' '; });
  return result;
}

bool CommandLineHas(const AnsiString& parameter) {
  for (Integer i = 1; i <= ParamCount(); ++i)
    if (AnsiLowerCase(ParamStr(i)) == parameter) return true;
  return false;
}

// A description sent by a skin editor, with the images of the skin's folder.
class TEditorSkinSource : public TacSkinSource {
 public:
  TEditorSkinSource(const AnsiString& optionsText, const AnsiString& skinPath)
      : TacSkinSource(skinPath, MakeSkinOptions(optionsText)) {}
  bool Packed() const override { return false; }
  std::optional<std::vector<Byte>> ReadImage(const AnsiString& name) const override { return ReadFolderFile(name); }
};

}  // namespace

TacSkinChangeSlots* SkinChangeSlots() { return changeSlots; }
void SetSkinChangeSlots(TacSkinChangeSlots* slots) { changeSlots = slots; }
bool SkinChangeInProgress() { return skinChangeInProgress; }
TacSkinManagerCore* DefaultManagerCore() { return defaultManager; }

TacSkinManagerCore* LiveManagerOf(NativeInt param) {
  for (TacSkinManagerCore* manager : liveManagers)
    if (manager->ManagerParam() == param) return manager;
  return nullptr;
}

// --- construction and destruction ---

TacSkinManagerCore::TacSkinManagerCore(TComponent* owner)
    : TComponent(owner), internalSkins_(this, TNotifyEvent(this, &TacSkinManagerCore::SkinListChanged)) {
  liveManagers.push_back(this);
  effects_.Manager = this;
  if (defaultManager == nullptr) isDefault_ = true;
  commonSections_.SetCaseSensitive(true);
  animEffects_.Manager = this;
  animEffects_.Buttons.Manager = this;
  if (defaultManager == nullptr) BecomeDefault();
  // What the component library runs once construction is over.
  InitThirdPartyLists(false);
  if (skinDirectory_.empty()) skinDirectory_ = kDefaultSkinDirectory;
}

TacSkinManagerCore::~TacSkinManagerCore() {
  // The class lists are not stored back into ThirdParty here: those strings end with the manager.
  SetActive(false);
  extendedBorders_ = false;
  if (defaultManager == this) {
    // Nobody takes its place: elements without a manager of their own go unskinned.
    defaultManager = nullptr;
    SetDefaultSkinTables(nullptr);
  }
  std::erase(liveManagers, this);
}

void TacSkinManagerCore::Loaded() {
  TComponent::Loaded();
  if (skinDirectory_.empty()) skinDirectory_ = kDefaultSkinDirectory;
  InitThirdPartyLists(false);
  if (active_ && !skinName_.empty()) ApplySkin(false);
}

void TacSkinManagerCore::BecomeDefault() {
  // The hook moves with the default: never two, never one left to a manager that is not it.
  if (defaultManager != nullptr && defaultManager != this) defaultManager->RemoveCBTHook();
  defaultManager = this;
  isDefault_ = true;
  SetDefaultSkinTables(this);
}

bool TacSkinManagerCore::IsDefault() const { return defaultManager == this; }

bool TacSkinManagerCore::Reading() const {
  if (ComponentState().Contains(csReading)) return true;
  return Owner() != nullptr && Owner()->ComponentState().Contains(csReading);
}

// --- setters ---

void TacSkinManagerCore::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) {
    SetSkinName(skinName_);
    return;
  }
  if (!Reading()) RemoveSkin();
  CacheCommonIndexes();
}

void TacSkinManagerCore::SetSkinDirectory(const AnsiString& value) {
  if (value == skinDirectory_) return;
  skinDirectory_ = value;
  tables_.LoadedSkin->SkinFolderPath = SkinFolderWithDelimiter(GetFullSkinDirectory());
  if (OnSkinListChanged) OnSkinListChanged(this);
}

void TacSkinManagerCore::SetCommonSections(const TStrings& lines) {
  TStringList copy;
  copy.SetCaseSensitive(true);
  for (Integer i = 0; i < lines.Count(); ++i) copy.Add(WithoutBlanks(lines.Strings(i)));
  commonSections_.Assign(&copy);
  SetSkinName(skinName_);
}

void TacSkinManagerCore::SetInternalSkins(const TsStoredSkins& skins) { internalSkins_.Assign(&skins); }

void TacSkinManagerCore::SetHueOffset(Integer value) {
  if (value == hueOffset_) return;
  hueOffset_ = value;
  ReloadAndRefresh();
}

void TacSkinManagerCore::SetSaturation(Integer value) {
  if (value == saturation_) return;
  saturation_ = value;
  ReloadAndRefresh();
}

void TacSkinManagerCore::ReloadAndRefresh() {
  if (!active_ || Reading()) return;
  if (!Reload()) return;
  if (active_ && !suspendApply_) RefreshAll(true);
}

void TacSkinManagerCore::SetExtendedBorders(bool value) {
  if (value == extendedBorders_) return;
  extendedBorders_ = value;
  if (!SkinActive()) return;
  // The templates for the new value come first, from the skin in place: a reload that fails
  // leaves that skin, which must not keep the shadows of the old value.
  PrepareShadowTemplates(*this, active_, ExtendedBorders(), BuiltInShadows());
  if (!Reload()) return;
  // A reload that found no skin has removed it: nothing is left to refresh.
  if (active_ && !Reading() && !Designing()) RefreshAll(true);
}

void TacSkinManagerCore::SetSkinnedPopups(bool value) {
  if (value == skinnedPopups_) return;
  skinnedPopups_ = value;
  SkinnedPopupsChanged();
}

void TacSkinManagerCore::SetIsDefault(bool value) {
  if (value || defaultManager == nullptr) {
    if (defaultManager == this) return;
    BecomeDefault();
    if (active_) {
      ApplySkin(true);
    } else {
      RemoveSkin();
    }
    return;
  }
  isDefault_ = defaultManager == this;
}

AnsiString TacSkinManagerCore::SkinInfo() const {
  if (!SkinActive()) return "N/A";
  return FloatToStr(tables_.LoadedSkin->Version, TFormatSettings{});
}

void TacSkinManagerCore::SkinListChanged(TObject*) {
  if (OnSkinListChanged) OnSkinListChanged(this);
}

// --- the load road ---

namespace {

// Every failure of a load keeps the previous skin, running out of memory included: a description
// is input, and one that asks for more than there is fails as a skin, not as the program.
AnsiString LoadErrorMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "There is not enough memory to load the skin";
  return error.what();
}

}  // namespace

void TacSkinManagerCore::SetSkinName(const AnsiString& value) {
  const AnsiString oldName = skinName_;
  skinName_ = value;
  if (!active_) return;

  // The program's code runs on this road (OnBeforeChange, and whatever the error box, a version
  // notice or the change's animations let handle messages): it may free this manager, which then
  // stays whole until the road returns and does no more of it.
  const TDeferredDeletion::TCallScope road(lifetime_);
  if (OnBeforeChange) OnBeforeChange(this);
  if (lifetime_.Pending()) return;
  const bool prepared = ExtendedBorders() && !suspendApply_ && animEffects_.SkinChanging.Active && changeSlots &&
                        changeSlots->PrepareSkinChange(*this);
  {
    TSkinChangeScope loading;
    tables_.LoadedSkin->Active = false;
    skinName_ = StripPackedExtension(value);
    const bool oldPacked = packedSource_;
    try {
      LoadByName(value);
    } catch (const std::exception& error) {
      if (lifetime_.Pending()) return;
      // The previous skin stays: its tables were never touched.
      skinName_ = oldName;
      packedSource_ = oldPacked;
      ShowLoadError(LoadErrorMessage(error));
    }
    if (lifetime_.Pending()) return;
    if (!active_) {
      if (prepared && changeSlots) changeSlots->AbandonSkinChange(*this);
      RemoveSkinAndItsIndexes();
    } else if (!suspendApply_) {
      ApplySkin(true);
      if (lifetime_.Pending()) return;
    }
  }
  if (OnAfterChange) OnAfterChange(this);
}

bool TacSkinManagerCore::PackedFileWins(const AnsiString& assignedName) const {
  if (editorPreviewMode_ && DirectoryExists(IncludeTrailingPathDelimiter(skinDirectory_) + assignedName)) return false;
  return FileExists(PackedSkinFileName(skinDirectory_, skinName_));
}

void TacSkinManagerCore::LoadByName(const AnsiString& assignedName) {
  packedSource_ = PackedFileWins(assignedName);
  if (packedSource_) {
    LoadPackedSkin();
  } else {
    LoadUnpackedSkin();
  }
}

void TacSkinManagerCore::LoadPackedSkin() {
  if (!active_) return;
  TSkinChangeScope loading;
  std::unique_ptr<TacSkinConvertor> reader;
  ReadPackedSkin(PackedSkinFileName(skinDirectory_, skinName_), reader, true);
  if (!reader) throw Exception("The packed skin \"" + skinName_ + "\" could not be read");
  const auto source = MakePackedSkinSource(*reader, SkinFolderWithDelimiter(GetFullSkinDirectory()));
  LoadFrom(source.get());
}

void TacSkinManagerCore::LoadUnpackedSkin() {
  if (!active_) return;
  TSkinChangeScope loading;
  const AnsiString skinPath = SkinFolderWithDelimiter(GetFullSkinDirectory()) + skinName_ + PathDelim;
  if (editorOptionsText_ != nullptr) {
    const TEditorSkinSource source(*editorOptionsText_, skinPath);
    LoadFrom(&source);
    return;
  }
  if (!FindFileIgnoringCase(skinPath + kSkinOptionsFileName).empty()) {
    packedSource_ = false;
    const TacFolderSkinSource source(skinPath);
    LoadFrom(&source);
    return;
  }

  // No folder skin: a stored one.
  Integer index = internalSkins_.IndexOf(skinName_);
  if (index < 0 && internalSkins_.Count() > 0) {
    index = 0;
    skinName_ = internalSkins_.Items(0)->Name();
  }
  if (index < 0) {
    active_ = false;
    return;
  }
  TsStoredSkin& stored = *internalSkins_.Items(index);
  if (stored.PackedSkinStream().Size() == 0) {
    packedSource_ = false;
    LoadFrom(nullptr);
    return;
  }
  packedSource_ = true;
  auto reader = std::make_unique<TacSkinConvertor>();
  reader->SetSource(&stored.PackedSkinStream());
  ParsePackedSkin(reader);
  const auto source = MakePackedSkinSource(*reader, {});
  LoadFrom(source.get());
}

void TacSkinManagerCore::LoadFrom(const TacSkinSource* source) {
  TacSkinTableStore loaded;
  TacSkinLoadSettings settings;
  settings.HueOffset = hueOffset_;
  settings.Saturation = saturation_;
  settings.CommonSections = commonSections_.Count() > 0 ? commonSections_.Text() : AnsiString();
  settings.ExtendedBorders = ExtendedBorders();
  settings.DefaultShadows = &BuiltInShadows();
  settings.OnVersionNotice = TacVersionNoticeHook(this, &TacSkinManagerCore::VersionNotice);
  // A version notice's box handles messages in the middle of the load: a manager freed meanwhile
  // takes no tables (its caller stops too).
  const TDeferredDeletion::TCallScope load(lifetime_);
  LoadSkin(loaded, source, settings);
  if (lifetime_.Pending()) return;

  // The whole load succeeded: its tables become the manager's. Whether the skin is applied is the
  // road's business, not the load's.
  const bool applied = tables_.LoadedSkin->Active;
  tables_ = std::move(loaded.Tables());
  tables_.LoadedSkin->Active = applied;
  for (TsMaskData& mask : tables_.ImageTable) mask.OwnerManager = this;
}

bool TacSkinManagerCore::Reload() {
  TSkinChangeScope loading;
  const TDeferredDeletion::TCallScope reload(lifetime_);
  const bool oldPacked = packedSource_;
  try {
    LoadByName(skinName_);
  } catch (const std::exception& error) {
    if (lifetime_.Pending()) return false;
    packedSource_ = oldPacked;
    ShowLoadError(LoadErrorMessage(error));
  }
  if (lifetime_.Pending()) return false;
  // No skin was found under the name: the manager went inactive, and the skin goes with it, as on
  // the road of a new name.
  if (!active_) RemoveSkinAndItsIndexes();
  return true;
}

void TacSkinManagerCore::RemoveSkinAndItsIndexes() {
  RemoveSkin();
  CacheCommonIndexes();
}

void TacSkinManagerCore::VersionNotice(TacSkinTables& loaded) { NotifySkinVersion(loaded.LoadedSkin()); }

void TacSkinManagerCore::NotifySkinVersion(const TsSkinData& skin) {
  if (skin.Version >= 7) {
    if (skin.Version > 7.99)
      ShowNotice("This skin is of a newer version than the skinning library " + AnsiString(kSkinLibraryVersion) +
                 " fully supports.\nUpdate the skinning components to use this skin.");
    return;
  }
  if (Designing() || CommandLineHas("/actest"))
    ShowNotice("The skin \"" + skinName_ +
               "\" is of an old version and should be updated.\n(This notice is meant for design time only.)");
}

// --- applying ---

void TacSkinManagerCore::ApplySkin(bool animate) {
  if (Reading()) return;
  if (changeSlots) changeSlots->ApplySkin(*this, animate);
}

void TacSkinManagerCore::RemoveSkin() {
  removing_ = true;
  if (changeSlots) changeSlots->RemoveSkin(*this);
  tables_.LoadedSkin->Active = false;
  tables_.ImageTable.clear();
  tables_.MasterBitmap = std::make_unique<TDib>();
  tables_.PatternTable.clear();
  tables_.SectionTable.clear();
  tables_.NameIndex.reset();
  removing_ = false;
}

void TacSkinManagerCore::CacheCommonIndexes() {
  tervane::CacheCommonIndexes(*this);
  PrepareShadowTemplates(*this, active_, ExtendedBorders(), BuiltInShadows());
}

void TacSkinManagerCore::RefreshAll(bool animate) {
  if (changeSlots) changeSlots->RefreshAll(*this, animate);
}

void TacSkinManagerCore::ApplyIfActive(bool animate) {
  if (active_) ApplySkin(animate);
}

void TacSkinManagerCore::ResumeApplying(bool animate) {
  suspendApply_ = false;
  if (!active_) return;
  if (animate) {
    ApplySkin(true);
    return;
  }
  // The skin-change animation is off for this one application.
  const bool animated = animEffects_.SkinChanging.Active;
  animEffects_.SkinChanging.Active = false;
  ApplySkin(false);
  animEffects_.SkinChanging.Active = animated;
}

void TacSkinManagerCore::ApplyEditorRecord(const TacEditorRecord& record) {
  // The change of skin runs the program's code (see SetSkinName): a free there ends this road too.
  const TDeferredDeletion::TCallScope road(lifetime_);
  editorPreviewMode_ = true;
  SuspendApplying();
  editorOptionsText_ = &record.OptionsText;
  try {
    SetSkinDirectory(record.SkinDirectory);
    if (!lifetime_.Pending()) SetSkinName(record.SkinName);
  } catch (...) {
    editorOptionsText_ = nullptr;
    suspendApply_ = false;
    throw;
  }
  editorOptionsText_ = nullptr;
  if (lifetime_.Pending()) return;
  ResumeApplying(false);
}

// --- directories and names ---

AnsiString TacSkinManagerCore::GetFullSkinDirectory() const {
  return ResolveSkinDirectory(skinDirectory_, ApplicationFolder());
}

AnsiString TacSkinManagerCore::GetSkinNames(TStrings& list, Integer kind) const {
  list.Clear();
  AnsiString result;
  TStringList names;
  auto collect = [&](const AnsiString& name) {
    names.Add(name);
    if (result.empty()) result = name;
  };
  for (Integer i = 0; i < internalSkins_.Count(); ++i) collect(internalSkins_.Items(i)->Name());
  const AnsiString directory = GetFullSkinDirectory();
  if (DirectoryExists(directory)) {
    const AnsiString folder = SkinFolderWithDelimiter(directory);
    for (const TacFolderEntry& entry : ListFolder(directory)) {
      if (entry.Name.starts_with(".")) continue;
      if (entry.IsDirectory) {
        // The description's name in any letter case, as the load finds it.
        const AnsiString options = folder + entry.Name + PathDelim + kSkinOptionsFileName;
        if ((kind == snFolders || kind == snBoth) && !FindFileIgnoringCase(options).empty()) collect(entry.Name);
      } else if ((kind == snPackedFiles || kind == snBoth) && ExtractFileExt(entry.Name) == kPackedSkinExtension) {
        collect(entry.Name.substr(0, entry.Name.find('.')));
      }
    }
  }
  names.Sort();
  list.Assign(&names);
  return result;
}

}  // namespace tervane
