// The skin manager without windows: the skin directory rules, the load road over temporary folders
// (packed file, folder, editor record, stored skin, first stored skin, nothing), a skin that fails
// to load, the setters and what each one sets off, stored skins and their stream, the option
// objects and the class-name lists, the editor's record and the default manager.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/Files.h"
#include "platform/classes/Streams.h"
#include "platform/core/ScopeExit.h"
#include "platform/tests/TempDir.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinDirectories.h"
#include "skin/engine/manager/SkinManagerCore.h"

namespace tervane {
namespace {

// The folder macro has to expand to a string literal that ends in a path delimiter, because the
// compiler joins it to the next literal as it stands.
const AnsiString kTestFlatFolder = TERVANE_SKINS_FOLDER "test-flat";
const AnsiString kTestFlatPacked = TERVANE_TEST_FLAT_PACKED;
const AnsiString kTervanePacked = TERVANE_TERVANE_PACKED;

// A delimiter goes in just where the folder lacks one, so the tests can join onto a path with or
// without it, and nest calls for deeper paths.
AnsiString Join(const AnsiString& folder, const AnsiString& name) { return IncludeTrailingPathDelimiter(folder) + name; }

// Goes through memory, so the target ends up with exactly the source's bytes. The tests also use
// it to replace a file that is already there.
void CopyFile(const AnsiString& from, const AnsiString& to) {
  TMemoryStream bytes;
  bytes.LoadFromFile(from);
  bytes.SaveToFile(to);
}

// Copies the files directly in the folder and skips subfolders. The ASSERT needs a void function
// and leaves just this helper when it fails; the calling test goes on, so its later expectations
// fail as well.
void CopyFolder(const AnsiString& from, const AnsiString& to) {
  ASSERT_TRUE(ForceDirectories(to));
  for (const TacFolderEntry& entry : ListFolder(from))
    if (!entry.IsDirectory) CopyFile(Join(from, entry.Name), Join(to, entry.Name));
}

// Takes a std::string for its explicit size, so bytes that contain a zero are written in full.
// That matters for the truncated packed file, which is cut out of binary data.
void WriteFile(const AnsiString& name, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.SaveToFile(name);
}

// Gives a stored skin its name and the raw bytes of a packed file. On a manager's collection,
// adding the item and naming it each report a list change, which is why tests call Take
// afterwards.
void LoadStoredSkin(TsStoredSkin& skin, const AnsiString& name, const AnsiString& packedFile) {
  skin.SetName(name);
  skin.PackedSkinStream().LoadFromFile(packedFile);
}

// A temporary skin directory, removed at the end.
using TSkinDirectory = ::tervane::testing::TempDir;

// Everything a manager sets off, in order.
class TRecorder : public TObject, public TacSkinChangeSlots {
 public:
  // The slots are one registration for the whole program, so one recorder is in use at a time. It
  // has to outlive the managers it watches: they report the removal of their skin while they are
  // destroyed.
  TRecorder() { SetSkinChangeSlots(this); }
  ~TRecorder() override { SetSkinChangeSlots(nullptr); }

  // Applying marks the loaded skin active, as the code that skins the windows does.
  void ApplySkin(TacSkinManagerCore& manager, bool animate) override {
    // A plus sign after the event marks an animated call, so "apply+" and "apply" tell the two
    // ways of applying apart in the expected texts.
    Add(animate ? "apply+" : "apply");
    manager.LoadedSkin().Active = true;
  }
  void RemoveSkin(TacSkinManagerCore&) override { Add("remove"); }
  void RefreshAll(TacSkinManagerCore&, bool animate) override { Add(animate ? "refresh+" : "refresh"); }
  // Returning true lets the change go ahead. The exact event texts below contain neither "freeze"
  // nor "abandon", so a call to either slot during those changes would fail the comparison.
  bool PrepareSkinChange(TacSkinManagerCore&) override {
    Add("freeze");
    return true;
  }
  void AbandonSkinChange(TacSkinManagerCore&) override { Add("abandon"); }

  void Before(TObject*) { Add("before"); }
  void After(TObject*) { Add("after"); }
  void ListChanged(TObject*) { Add("list"); }

  // Connects the three notifications of one manager. A test that later assigns its own handler to
  // one of them replaces the recorder there, and that event is no longer recorded.
  void Watch(TacSkinManagerCore& manager) {
    manager.OnBeforeChange = TNotifyEvent(this, &TRecorder::Before);
    manager.OnAfterChange = TNotifyEvent(this, &TRecorder::After);
    manager.OnSkinListChanged = TNotifyEvent(this, &TRecorder::ListChanged);
  }
  // The events since the last call, joined by blanks.
  std::string Take() {
    // Reading empties the list, so each call covers one step of a test. Calls that ignore the
    // result are there to throw away the events of the setup.
    std::string text;
    for (const std::string& event : events_) text += (text.empty() ? "" : " ") + event;
    events_.clear();
    return text;
  }
  void Add(const std::string& event) { events_.push_back(event); }

 private:
  std::vector<std::string> events_;
};

// Replaces the message boxes with lists the tests can count, and makes the presence of layered
// windows a switch. The load road itself is the one of the base class.
class TTestManager : public TacSkinManagerCore {
 public:
  explicit TTestManager(TComponent* owner = nullptr) : TacSkinManagerCore(owner) {}
  // Switching off here, and not in the base destructor, matters because virtual calls reach this
  // class's overrides only while its own destructor runs. It is also what reports "remove" when an
  // active manager is freed.
  ~TTestManager() override { SetActive(false); }

  bool LayeredWindowsAvailable() const override { return layered; }
  // False unless a test sets it. The getters for extended borders and glowing depend on it, so
  // they read false at first even when the stored option is on.
  bool layered = false;
  // Filled in the order of the messages and not cleared by a load, so a test that provokes two
  // failures counts two entries unless it clears the list in between.
  std::vector<AnsiString> errors;
  std::vector<AnsiString> notices;

 protected:
  void ShowLoadError(const AnsiString& text) override { errors.push_back(text); }
  void ShowNotice(const AnsiString& text) override { notices.push_back(text); }
};

Integer SectionCount(const TacSkinTables& tables) { return static_cast<Integer>(tables.SectionTable().size()); }

// --- directories and names ---

TEST(SkinDirectories, ResolveAgainstTheProgramFolder) {
  const AnsiString program = "C:\\App\\Bin\\";
  // Paths with a drive or a server stay as they are; the others are joined to the program folder.
  // A lone ".." gives the parent with its delimiter kept, so "C:\App\Bin\" becomes "C:\App\", and
  // an empty directory gives the program folder itself.
  struct TCase {
    const char* directory;
    const char* resolved;
  } cases[] = {
      {"..\\Skins", "C:\\App\\Skins"},   {".\\Skins", "C:\\App\\Bin\\Skins"}, {"./Skins", "C:\\App\\Bin\\Skins"},
      {"Skins", "C:\\App\\Bin\\Skins"},  {"Skins\\Sub", "C:\\App\\Bin\\Skins\\Sub"},
      {"D:\\Skins", "D:\\Skins"},        {"\\\\server\\Skins", "\\\\server\\Skins"},
      {"..", "C:\\App\\"},               {"", "C:\\App\\Bin\\"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ResolveSkinDirectory(c.directory, program), c.resolved) << c.directory;
  // The parent of a program at the top of a drive is the drive's text up to its delimiter.
  EXPECT_EQ(ResolveSkinDirectory("..\\Skins", "C:\\"), "Skins");
}

TEST(SkinDirectories, PackedExtensionIsDroppedInAnyLetterCaseButNotFromANameOfItAlone) {
  // The extension has to stand at the very end, so "Flat.asz2" is left alone. ".asz" is left alone
  // too, since dropping it would leave no name at all.
  struct TCase {
    const char* name;
    const char* stripped;
  } cases[] = {{"Flat.asz", "Flat"}, {"Flat.ASZ", "Flat"}, {"Flat.AsZ", "Flat"}, {".asz", ".asz"},
               {"x.asz", "x"},       {"Flat.asz2", "Flat.asz2"}, {"Flat", "Flat"}};
  for (const TCase& c : cases) EXPECT_EQ(StripPackedExtension(c.name), c.stripped) << c.name;
}

// --- the load road ---

class SkinLoadRoad : public ::testing::Test {
 protected:
  // Prepares a directory with one folder skin, "Flat", but names no skin yet. A new manager is
  // active, so the first SetSkinName in a test loads at once. The last Take drops the list event
  // that setting the directory causes.
  void SetUp() override {
    CopyFolder(kTestFlatFolder, Join(dir_.Path(), "Flat"));
    recorder_.Watch(manager_);
    manager_.SetSkinDirectory(dir_.Path());
    recorder_.Take();
  }

  // The order of these members counts, because they are destroyed from last to first: the manager
  // goes while the recorder can still take its "remove", and the temporary directory goes last.
  TSkinDirectory dir_;
  TRecorder recorder_;
  TTestManager manager_;
};

TEST_F(SkinLoadRoad, PackedFileWinsOverAFolderOfTheSameName) {
  // SetUp has already made the folder "Flat", so from here on both forms of the skin exist under
  // one name.
  CopyFile(kTestFlatPacked, Join(dir_.Path(), "Flat.asz"));
  manager_.SetSkinName("Flat");
  EXPECT_TRUE(manager_.PackedSource());
  // For a packed file the skin's path is the directory that holds the file. For a folder skin it
  // is the folder itself, as the next test shows.
  EXPECT_EQ(manager_.LoadedSkin().SkinFolderPath, IncludeTrailingPathDelimiter(dir_.Path()));
  EXPECT_EQ(manager_.SkinName(), "Flat");
  EXPECT_EQ(manager_.LoadedSkin().Version, 7.0);
  EXPECT_GE(SectionIndexOf(&manager_, "BUTTON"), 0);
  // A change of skin runs in this order: OnBeforeChange, the load, applying with animation,
  // OnAfterChange. The load itself leaves no event.
  EXPECT_EQ(recorder_.Take(), "before apply+ after");

  // The packed extension in capitals: stored without it, the packed file still found.
  manager_.SetSkinName("Flat.ASZ");
  EXPECT_EQ(manager_.SkinName(), "Flat");
  EXPECT_TRUE(manager_.PackedSource());
  EXPECT_TRUE(manager_.errors.empty());
}

TEST_F(SkinLoadRoad, FolderLoadsWithoutAPackedFileAndWinsAfterAnEditorRecord) {
  manager_.SetSkinName("Flat");
  EXPECT_FALSE(manager_.PackedSource());
  EXPECT_EQ(manager_.LoadedSkin().SkinFolderPath, Join(dir_.Path(), "Flat") + PathDelim);
  // Kept for the end of the test, where the same count shows that the folder's own description is
  // in use again and not the record's.
  const Integer folderSections = SectionCount(manager_);
  EXPECT_GT(folderSections, 0);

  // An editor's record: its description text, with the images of the folder; the folder wins over
  // a packed file of that name from then on.
  CopyFile(kTestFlatPacked, Join(dir_.Path(), "Flat.asz"));
  // The text has no BUTTON section although the folder's description has one. Finding EDITOR and
  // missing BUTTON therefore shows that the sections came from the record and not from the folder.
  TacEditorRecord record;
  record.SkinName = "Flat";
  record.SkinDirectory = dir_.Path();
  record.OptionsText = "[GLOBALINFO]\r\nVERSION=7.10\r\n[EDITOR]\r\nCOLOR=255\r\n";
  recorder_.Take();
  manager_.ApplyEditorRecord(record);
  EXPECT_TRUE(manager_.EditorPreviewMode());
  EXPECT_FALSE(manager_.PackedSource());
  // "7.10" is read as a number, so it equals 7.1; the text's trailing zero is lost.
  EXPECT_DOUBLE_EQ(manager_.LoadedSkin().Version, 7.1);
  EXPECT_GE(SectionIndexOf(&manager_, "EDITOR"), 0);
  EXPECT_EQ(SectionIndexOf(&manager_, "BUTTON"), -1);
  // Loaded with applying suspended, then applied once without the animation.
  EXPECT_EQ(recorder_.Take(), "before after apply");
  // Applying is suspended while the record loads and has to be released again. If it stayed
  // suspended, later changes of skin would load but not show.
  EXPECT_FALSE(manager_.SuspendApply());

  manager_.SetSkinName("Flat");
  EXPECT_FALSE(manager_.PackedSource()) << "after an editor record the folder wins";
  EXPECT_EQ(SectionCount(manager_), folderSections);
}

TEST_F(SkinLoadRoad, StoredSkinWhenTheDirectoryHasNeitherAndTheFirstStoredSkinWhenNoneHasTheName) {
  // The order of these two matters, because the first item is the one used when a name is found
  // nowhere. The two skins also differ in content, so the checks can tell which one was loaded.
  LoadStoredSkin(*manager_.InternalSkins().Add(), "Tervane (internal)", kTervanePacked);
  LoadStoredSkin(*manager_.InternalSkins().Add(), "Flat (stored)", kTestFlatPacked);
  recorder_.Take();

  manager_.SetSkinName("Flat (stored)");
  EXPECT_EQ(manager_.SkinName(), "Flat (stored)");
  EXPECT_TRUE(manager_.PackedSource());
  // A stored skin comes out of memory and has no folder, so the path has to be empty and must not
  // keep that of an earlier skin.
  EXPECT_EQ(manager_.LoadedSkin().SkinFolderPath, "");
  EXPECT_GE(SectionIndexOf(&manager_, "BUTTON"), 0);
  EXPECT_EQ(manager_.LoadedSkin().Author, "Tervane test suite");

  // No skin of that name anywhere: the first stored skin, whose name the manager takes. The names
  // are compared exactly.
  manager_.SetSkinName("tervane (internal)");
  EXPECT_EQ(manager_.SkinName(), "Tervane (internal)");
  EXPECT_EQ(manager_.LoadedSkin().Version, 7.0);
  // The packed Tervane skin has 64 sections. The number ties the test to that file, so it has to
  // follow when sections are added to the skin.
  EXPECT_EQ(SectionCount(manager_), 64);
  EXPECT_EQ(manager_.LoadedSkin().SkinFolderPath, "");
  EXPECT_TRUE(manager_.Active());
  EXPECT_TRUE(manager_.errors.empty());
}

TEST_F(SkinLoadRoad, StoredSkinWithoutDataLoadsAsAnEmptySkin) {
  // A real skin is loaded first so that the empty tables further down show that the old contents
  // were dropped, not that nothing had been loaded yet.
  manager_.SetSkinName("Flat");
  ASSERT_GT(SectionCount(manager_), 0);
  // The name exists, so the road stops at this item instead of falling back. Having no data is not
  // an error: the manager stays active with empty tables.
  manager_.InternalSkins().Add()->SetName("Empty");
  manager_.SetSkinName("Empty");
  EXPECT_EQ(manager_.SkinName(), "Empty");
  EXPECT_FALSE(manager_.PackedSource());
  EXPECT_EQ(SectionCount(manager_), 0);
  EXPECT_TRUE(manager_.ImageTable().empty());
  EXPECT_TRUE(manager_.Active());
}

TEST_F(SkinLoadRoad, NothingAtAllMakesTheManagerInactiveAndStillEndsTheChange) {
  manager_.SetSkinName("Flat");
  recorder_.Take();
  // There is no folder, no packed file and no stored skin to fall back on, so the road ends by
  // switching the manager off. OnAfterChange still comes, which lets a program undo what it did in
  // OnBeforeChange.
  manager_.SetSkinName("Missing");
  EXPECT_FALSE(manager_.Active());
  EXPECT_EQ(recorder_.Take(), "before remove after");
  EXPECT_TRUE(manager_.SectionTable().empty()) << "removing the skin frees its tables";
  EXPECT_EQ(manager_.SkinInfo(), "N/A");
  // Inactive, a name is only stored.
  manager_.SetSkinName("Flat");
  EXPECT_EQ(recorder_.Take(), "");
  EXPECT_TRUE(manager_.SectionTable().empty());
  // Switching on runs the whole change for the name stored while inactive, so "Flat" loads without
  // being named again.
  manager_.SetActive(true);
  EXPECT_EQ(recorder_.Take(), "before apply+ after");
  EXPECT_GT(SectionCount(manager_), 0);
}

TEST_F(SkinLoadRoad, ASkinThatFailsToLoadLeavesThePreviousSkinAndShowsWhy) {
  manager_.SetSkinName("Flat");
  const Integer sections = SectionCount(manager_);
  const std::string before = std::to_string(manager_.LoadedSkin().Version);

  // Three failures at different depths: a file whose first bytes are wrong, a packed file that
  // ends early, and a readable description with a value that cannot be converted. They must all
  // have the same outcome for the manager.
  struct TCase {
    const char* what;
    std::function<void()> make;  // writes a skin named "Bad"
  } cases[] = {
      {"packed file with a wrong magic", [&] { WriteFile(Join(dir_.Path(), "Bad.asz"), "PK\x03\x04 not a skin"); }},
      {"packed file cut short",
       [&] {
         TMemoryStream packed;
         packed.LoadFromFile(kTestFlatPacked);
         // The constructor with a length copies the first 40 bytes whether or not there are zeros
         // among them. A plain conversion from the pointer would stop at the first zero.
         WriteFile(Join(dir_.Path(), "Bad.asz"), std::string(static_cast<const char*>(packed.Memory()), 40));
       }},
      {"folder with a value that is no number",
       [&] { CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-bad-number", Join(dir_.Path(), "Bad")); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both forms of "Bad" are removed before a case writes its own. A packed file left from the
    // case before would win over the folder of the third case, and the wrong failure would be
    // tested.
    DeleteFile(Join(dir_.Path(), "Bad.asz"));
    RemoveDirectoryTree(Join(dir_.Path(), "Bad"));
    c.make();
    manager_.errors.clear();
    recorder_.Take();
    manager_.SetSkinName("Bad");
    ASSERT_EQ(manager_.errors.size(), 1u);
    EXPECT_FALSE(manager_.errors[0].empty());
    // The name goes back along with the tables. The source does too: two of the cases failed on a
    // packed file, yet PackedSource reads false, as it did for the folder skin.
    EXPECT_EQ(manager_.SkinName(), "Flat");
    EXPECT_FALSE(manager_.PackedSource());
    EXPECT_EQ(SectionCount(manager_), sections);
    EXPECT_GE(SectionIndexOf(&manager_, "BUTTON"), 0);
    EXPECT_EQ(std::to_string(manager_.LoadedSkin().Version), before);
    EXPECT_TRUE(manager_.Active());
    // The road goes on: the previous skin is applied again.
    EXPECT_EQ(recorder_.Take(), "before apply+ after");
  }
}

TEST_F(SkinLoadRoad, AReloadThatFailsKeepsTheSkinAndShowsWhy) {
  manager_.SetSkinName("Flat");
  const Integer sections = SectionCount(manager_);
  recorder_.Take();
  // Spoils the description in the folder the skin came from. The skin in memory is not affected
  // until something makes the manager read the folder again.
  CopyFile(TERVANE_TEST_FLAT_VARIANTS "test-flat-bad-number/Options.dat", Join(Join(dir_.Path(), "Flat"), "Options.dat"));
  // A new hue reloads the skin from its source, and here that fails. The tables of the good load
  // stay, and the windows are still refreshed.
  manager_.SetHueOffset(30);
  EXPECT_EQ(manager_.errors.size(), 1u);
  EXPECT_EQ(SectionCount(manager_), sections);
  EXPECT_TRUE(manager_.SkinActive());
  // A reload is not a change of skin, so neither OnBeforeChange nor OnAfterChange is called; a
  // refresh stands in place of applying.
  EXPECT_EQ(recorder_.Take(), "refresh+");
  EXPECT_FALSE(SkinChangeInProgress());
}

TEST_F(SkinLoadRoad, TablesPointBackToTheManagerAfterALoad) {
  manager_.SetSkinName("Flat");
  // Without this check an empty table would let the loop below pass without testing a single mask.
  ASSERT_FALSE(manager_.ImageTable().empty());
  for (const TsMaskData& mask : manager_.ImageTable()) EXPECT_EQ(mask.OwnerManager, &manager_);
  EXPECT_FALSE(SkinChangeInProgress());
}

TEST_F(SkinLoadRoad, SkinNamesByKindWithStoredSkinsFirst) {
  CopyFile(kTestFlatPacked, Join(dir_.Path(), "Packed.asz"));
  CopyFile(kTestFlatPacked, Join(dir_.Path(), "Upper.ASZ"));  // the extension must match exactly
  // A folder with no description in it is not a skin, so it must not appear in the list.
  ASSERT_TRUE(ForceDirectories(Join(dir_.Path(), "NoOptions")));
  // The description's name in another letter case, as loading takes it.
  ASSERT_TRUE(ForceDirectories(Join(dir_.Path(), "Shout")));
  CopyFile(Join(Join(dir_.Path(), "Flat"), "Options.dat"), Join(Join(dir_.Path(), "Shout"), "OPTIONS.DAT"));
  // This folder is a complete skin, so the dot at the start of its name is what keeps it out of
  // the list.
  CopyFolder(kTestFlatFolder, Join(dir_.Path(), ".Hidden"));
  TStringList names;
  // The call does two things: it fills the list with sorted names and returns one of them, which
  // is the first stored skin if there is one. The list is replaced, not added to, as the next call
  // with the same object shows.
  EXPECT_EQ(manager_.GetSkinNames(names, snFolders), "Flat");
  EXPECT_EQ(names.Text(), "Flat\r\nShout\r\n");
  EXPECT_EQ(manager_.GetSkinNames(names, snPackedFiles), "Packed");
  EXPECT_EQ(names.Text(), "Packed\r\n");

  manager_.InternalSkins().Add()->SetName("Zeta");
  manager_.InternalSkins().Add()->SetName("Alpha");
  EXPECT_EQ(manager_.GetSkinNames(names, snBoth), "Zeta") << "the first stored skin, not the first sorted";
  EXPECT_EQ(names.Text(), "Alpha\r\nFlat\r\nPacked\r\nShout\r\nZeta\r\n");
  // A kind that names neither folders nor packed files takes nothing from the directory.
  for (const Integer kind : {-1, 3}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(manager_.GetSkinNames(names, kind), "Zeta");
    EXPECT_EQ(names.Text(), "Alpha\r\nZeta\r\n");
  }
}

TEST(SkinLoadRoadVersions, NewerSkinsAlwaysGiveANoticeOlderOnesOnlyWhenAsked) {
  // Version 8.00 is newer than the manager's and gives a notice in a running program. The older
  // 6.50 and the skin without EXBORDER load silently there.
  struct TCase {
    const char* folder;
    size_t notices;
  } cases[] = {{"test-flat-v800", 1}, {"test-flat-v650", 0}, {"test-flat-noexborder", 0}};
  for (const TCase& c : cases) {
    TSkinDirectory dir;
    CopyFolder(AnsiString(TERVANE_TEST_FLAT_VARIANTS) + c.folder, Join(dir.Path(), "Skin"));
    TTestManager manager;
    manager.SetSkinDirectory(dir.Path());
    manager.SetSkinName("Skin");
    EXPECT_EQ(manager.notices.size(), c.notices) << c.folder;
  }
  // While designing, an old skin is named in its notice.
  TSkinDirectory dir;
  CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-v650", Join(dir.Path(), "Old"));
  TTestManager manager;
  // Has to come before the name, because the notice is decided during the load that the name
  // starts.
  manager.SetDesigning(true);
  manager.SetSkinDirectory(dir.Path());
  manager.SetSkinName("Old");
  ASSERT_EQ(manager.notices.size(), 1u);
  EXPECT_NE(manager.notices[0].find("\"Old\""), AnsiString::npos) << manager.notices[0];
}

// --- setters ---

TEST_F(SkinLoadRoad, SettersAndWhatTheySetOff) {
  manager_.SetSkinName("Flat");
  ASSERT_TRUE(manager_.SkinActive());
  recorder_.Take();
  // Three lines for three rules: blanks are taken out of a section header, a comment is left
  // untouched down to its trailing blank, and the blanks around an equals sign go.
  TStringList common;
  common.Add(" [ MY SECTION ] ");
  common.Add("; a comment stays as it is ");
  common.Add("COLOR = 255");

  // The cases run in this order on one manager, and each builds on the state the earlier ones
  // left. "HueOffset 30 again" is silent just because 30 was set before it, and the last case
  // needs the manager to be off. Adding or moving a case can change what the others expect.
  struct TCase {
    const char* what;
    std::function<void()> set;
    const char* events;
  } cases[] = {
      {"SkinName, the same name", [&] { manager_.SetSkinName("Flat"); }, "before apply+ after"},
      {"SkinDirectory, a new one", [&] { manager_.SetSkinDirectory(dir_.Path() + PathDelim); }, "list"},
      {"SkinDirectory, the same", [&] { manager_.SetSkinDirectory(dir_.Path() + PathDelim); }, ""},
      {"CommonSections", [&] { manager_.SetCommonSections(common); }, "before apply+ after"},
      {"HueOffset 30", [&] { manager_.SetHueOffset(30); }, "refresh+"},
      {"HueOffset 30 again", [&] { manager_.SetHueOffset(30); }, ""},
      {"Saturation -20", [&] { manager_.SetSaturation(-20); }, "refresh+"},
      {"ExtendedBorders on", [&] { manager_.SetExtendedBorders(true); }, "refresh+"},
      {"ExtendedBorders on again", [&] { manager_.SetExtendedBorders(true); }, ""},
      {"SkinnedPopups off", [&] { manager_.SetSkinnedPopups(false); }, ""},
      {"SkinningRules", [&] { manager_.SetSkinningRules(TacSkinningRules{srStdForms}); }, ""},
      {"SkinInfo", [&] { manager_.SetSkinInfo("x"); }, ""},
      {"Version", [&] { manager_.SetVersion("x"); }, ""},
      {"a stored skin's name", [&] { manager_.InternalSkins().Add()->SetName("Stored"); }, "list list"},
      {"IsDefault off while default", [&] { manager_.SetIsDefault(false); }, ""},
      {"Active off", [&] { manager_.SetActive(false); }, "remove"},
      {"Active off again", [&] { manager_.SetActive(false); }, ""},
      {"HueOffset while inactive", [&] { manager_.SetHueOffset(0); }, ""},
      {"Active on", [&] { manager_.SetActive(true); }, "before apply+ after"},
  };
  for (const TCase& c : cases) {
    c.set();
    EXPECT_EQ(recorder_.Take(), c.events) << c.what;
  }

  // " [ MY SECTION ] " has become "[MYSECTION]", losing the blank inside the name as well, and
  // "COLOR = 255" has become "COLOR=255". Lookups therefore need the name without blanks.
  EXPECT_EQ(manager_.CommonSections().Text(), "[MYSECTION]\r\n; a comment stays as it is \r\nCOLOR=255\r\n");
  EXPECT_GE(SectionIndexOf(&manager_, "MYSECTION"), 0) << "the common sections are read with the skin";
  // The value set while inactive was stored without an event, and it is in force once the manager
  // is on again.
  EXPECT_EQ(manager_.HueOffset(), 0);
  EXPECT_EQ(manager_.Saturation(), -20);
  // The option was stored as on, which is why setting it a second time set nothing off. The getter
  // still reads false, since it also needs layered windows.
  EXPECT_FALSE(manager_.ExtendedBorders()) << "no layered windows";
  // The setter takes "x" and drops it; the version is that of the manager and not something a
  // program can change.
  EXPECT_EQ(manager_.Version(), "7.54");
  EXPECT_EQ(manager_.SkinningRules(), TacSkinningRules{srStdForms});
  EXPECT_TRUE(manager_.IsDefault());
}

TEST_F(SkinLoadRoad, SkinInfoReadsTheVersionOnlyWhileTheSkinIsApplied) {
  EXPECT_EQ(manager_.SkinInfo(), "N/A");
  manager_.SetSkinName("Flat");
  EXPECT_EQ(manager_.SkinInfo(), "7");
  // Changed directly in the loaded skin to show that the text is made on each call. Trailing zeros
  // are left out: 7.0 reads "7" and 7.25 reads "7.25".
  manager_.LoadedSkin().Version = 7.25;
  EXPECT_EQ(manager_.SkinInfo(), "7.25");
  manager_.SetActive(false);
  EXPECT_EQ(manager_.SkinInfo(), "N/A");
  // Without the code that applies skins the loaded skin never becomes active.
  SetSkinChangeSlots(nullptr);
  manager_.SetActive(true);
  EXPECT_EQ(manager_.SkinInfo(), "N/A");
  EXPECT_GT(SectionCount(manager_), 0);
}

TEST_F(SkinLoadRoad, ExtendedBordersMakeTheShadowTemplatesOnlyWithLayeredWindows) {
  // Set before the borders are switched on, because the shadow template depends on both: the
  // option and layered windows.
  manager_.layered = true;
  manager_.SetSkinName("Flat");
  EXPECT_EQ(manager_.Shadows().ActiveShadowTemplate, nullptr);
  manager_.SetExtendedBorders(true);
  EXPECT_TRUE(manager_.ExtendedBorders());
  EXPECT_NE(manager_.Shadows().ActiveShadowTemplate, nullptr);
  manager_.SetExtendedBorders(false);
  EXPECT_EQ(manager_.Shadows().ActiveShadowTemplate, nullptr);
}

TEST_F(SkinLoadRoad, SwitchingOffClearsTheCommonIndexesAndTheShadowMargins) {
  // Here the borders are on before a skin is loaded, so the load itself has to make the shadows.
  // The test above takes the other order.
  manager_.layered = true;
  manager_.SetExtendedBorders(true);
  manager_.SetSkinName("Flat");
  // These two checks make sure there is something to clear. Without them the expectations below
  // would also pass on a manager that had not found the index or the margins at all.
  ASSERT_GE(manager_.CommonIndexes().ExtBorderImage, 0);
  ASSERT_EQ(manager_.Shadows().ShadowMargins.Top, 6);  // EXBORDER's top border less FORMOFFSET
  manager_.SetActive(false);
  // -1 stands for no section or image. An index left over from the removed skin would point into
  // tables that are now empty.
  EXPECT_EQ(manager_.CommonIndexes().GlobalInfo, -1);
  EXPECT_EQ(manager_.CommonIndexes().ExtBorderImage, -1);
  EXPECT_EQ(manager_.Shadows().ShadowMargins, TRect{});
}

// A new name that finds no skin leaves no indexes or shadow margins of the skin it removed.
TEST_F(SkinLoadRoad, ANameThatFindsNoSkinClearsTheCommonIndexesAndTheShadowMargins) {
  // The same state as in the test before, but the skin is lost by a failed search for a name, not
  // by switching off.
  manager_.layered = true;
  manager_.SetExtendedBorders(true);
  manager_.SetSkinName("Flat");
  ASSERT_GE(manager_.CommonIndexes().ExtBorderImage, 0);
  ASSERT_EQ(manager_.Shadows().ShadowMargins.Top, 6);
  manager_.SetSkinName("Missing");
  ASSERT_FALSE(manager_.Active());
  EXPECT_EQ(manager_.CommonIndexes().GlobalInfo, -1);
  EXPECT_EQ(manager_.CommonIndexes().ExtBorderImage, -1);
  EXPECT_EQ(manager_.Shadows().ShadowMargins, TRect{});
}

// Extended borders switched on while the skin's folder no longer loads: the skin in place keeps
// working and gets the shadows of the new value; switched off, it loses them.
TEST_F(SkinLoadRoad, AFailedReloadAfterAnExtendedBordersChangeLeavesShadowsOfTheNewValue) {
  manager_.layered = true;
  manager_.SetSkinName("Flat");
  ASSERT_EQ(manager_.Shadows().ActiveShadowTemplate, nullptr);
  // From here on each reload of "Flat" fails, while the skin loaded before stays in memory.
  CopyFile(TERVANE_TEST_FLAT_VARIANTS "test-flat-bad-number/Options.dat", Join(Join(dir_.Path(), "Flat"), "Options.dat"));
  manager_.SetExtendedBorders(true);
  EXPECT_EQ(manager_.errors.size(), 1u);
  EXPECT_TRUE(manager_.SkinActive());
  EXPECT_NE(manager_.Shadows().ActiveShadowTemplate, nullptr);
  // The margin is the same 6 as after a good load with borders on, so it was worked out from the
  // tables that stayed in place.
  EXPECT_EQ(manager_.Shadows().ShadowMargins.Top, 6);
  manager_.SetExtendedBorders(false);
  // Two errors in total: switching off reloads the folder as well, and it fails a second time.
  EXPECT_EQ(manager_.errors.size(), 2u);
  EXPECT_EQ(manager_.Shadows().ShadowMargins, TRect{});
}

TEST_F(SkinLoadRoad, AReloadThatFindsNoSkinRemovesIt) {
  manager_.SetSkinName("Flat");
  recorder_.Take();
  // A source that is gone is treated differently from one that fails to load. Nothing can be read
  // and no stored skin can step in, so the skin is removed instead of being kept, and no error is
  // expected here.
  RemoveDirectoryTree(Join(dir_.Path(), "Flat"));
  manager_.SetHueOffset(30);
  EXPECT_FALSE(manager_.Active());
  EXPECT_EQ(recorder_.Take(), "remove");
  EXPECT_TRUE(manager_.SectionTable().empty());
  EXPECT_EQ(manager_.CommonIndexes().GlobalInfo, -1);
  EXPECT_EQ(manager_.SkinInfo(), "N/A");
}

// A manager whose error box and version notice run the program's code, as their modal loops do.
class TBoxedManager : public TTestManager {
 public:
  // Code to run once inside the next box. Empty means that the box just records its text.
  std::function<void()> InBox;

 protected:
  void ShowLoadError(const AnsiString& text) override {
    TTestManager::ShowLoadError(text);
    // The function is moved out before it is called, because it may free this object, and a
    // function that destroyed itself while running would be undefined behaviour. The temporary
    // lives until the call returns, and nothing after it touches a member.
    if (InBox) std::exchange(InBox, nullptr)();
  }
  void ShowNotice(const AnsiString& text) override {
    TTestManager::ShowNotice(text);
    if (InBox) std::exchange(InBox, nullptr)();
  }
};

// The program frees the manager while the load error box, a version notice shown in the middle of
// a load, or its OnBeforeChange runs: the road ends there and touches the freed manager no more
// (the sanitizer's build sees any read), and its OnAfterChange never comes.
TEST(SkinManagerCore, AManagerFreedWhileItsBoxOrOnBeforeChangeRunsIsNotTouchedAfterwards) {
  enum class TWhere { ErrorBox, Notice, BeforeChange };
  // For a new name the skin is looked up by that name. For a reload the name stays "Flat", and the
  // contents of its folder are exchanged instead. The last case names "Flat" again, which still
  // runs a full change.
  struct TCase {
    const char* what;
    const char* skin;  // the skin named, after "Flat"
    bool reload;       // a hue change reloads "Flat", made to fail or to give a notice
    TWhere where;
  } cases[] = {
      {"the error box of a new name", "Bad", false, TWhere::ErrorBox},
      {"the error box of a reload", "Bad", true, TWhere::ErrorBox},
      {"a notice in the load of a new name", "Newer", false, TWhere::Notice},
      {"a notice in a reload", "Newer", true, TWhere::Notice},
      {"OnBeforeChange", "Flat", false, TWhere::BeforeChange},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSkinDirectory dir;
    CopyFolder(kTestFlatFolder, Join(dir.Path(), "Flat"));
    CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-bad-number", Join(dir.Path(), "Bad"));
    CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-v800", Join(dir.Path(), "Newer"));
    // Declared inside the loop, so the slots are registered afresh for each case and no event of
    // one case reaches the next.
    TRecorder recorder;
    // A plain pointer, because the callback frees the manager in the middle of the call under
    // test. A smart pointer or a local object would free it a second time.
    auto* manager = new TBoxedManager;
    manager->SetSkinDirectory(dir.Path());
    // This load comes before the recorder is connected and before the callback is set, so it
    // cannot free the manager too early.
    manager->SetSkinName("Flat");
    recorder.Watch(*manager);
    if (c.reload) {
      // The folder the manager loaded from now holds the other skin's description.
      CopyFile(Join(Join(dir.Path(), c.skin), "Options.dat"), Join(Join(dir.Path(), "Flat"), "Options.dat"));
    }
    bool freed = false;
    const auto free = [&] {
      freed = true;
      FreeComponent(manager);
    };
    // An event needs an object with a method. This one lives outside the manager, so it is still
    // valid when the handler returns after the manager is gone.
    struct TBefore : TObject {
      std::function<void()> Run;
      void Before(TObject*) { Run(); }
    } before;
    if (c.where == TWhere::BeforeChange) {
      before.Run = free;
      // Replaces the recorder's handler, so "before" is not recorded in this case.
      manager->OnBeforeChange = TNotifyEvent(&before, &TBefore::Before);
    } else {
      manager->InBox = free;
    }
    recorder.Take();

    if (c.reload) {
      manager->SetHueOffset(30);
    } else {
      manager->SetSkinName(c.skin);
    }

    EXPECT_TRUE(freed);
    // The text is searched and not compared as a whole, because freeing the manager reports events
    // of its own, such as "remove". Searching for "apply" and "refresh" covers the animated forms
    // with the plus sign too.
    const std::string events = recorder.Take();
    EXPECT_EQ(events.find("after"), std::string::npos) << events;
    EXPECT_EQ(events.find("refresh"), std::string::npos) << events;
    EXPECT_EQ(events.find("apply"), std::string::npos) << events;
    // The change was cut off halfway. If it still counted as in progress, that state would outlast
    // the manager, since the function takes no manager.
    EXPECT_FALSE(SkinChangeInProgress());
    // Reached with the manager still alive if the callback did not run; the test has failed by
    // then and this just keeps it from leaking.
    if (!freed) FreeComponent(manager);
  }
}

// The same on the road of an editor's record, which goes on after the change of skin (the record's
// description let go, applying resumed): a free in the record's error box, its version notice or
// OnAfterChange (the previewed form closed meanwhile) ends that road too.
TEST(SkinManagerCore, AManagerFreedWhileItAppliesAnEditorRecordIsNotTouchedAfterwards) {
  enum class TWhere { Box, AfterChange };
  // A description that cannot be read leads to the error box, and version 8.50 to the notice for
  // newer skins. Version 7.10 gives neither, so in the last case the road gets as far as
  // OnAfterChange.
  struct TCase {
    const char* what;
    const char* optionsOf;  // the variant whose description the record carries, or none: a plain one
    const char* version;    // the plain one's version
    TWhere where;
  } cases[] = {
      {"the error box", "test-flat-bad-number", "", TWhere::Box},
      {"a version notice", nullptr, "8.50", TWhere::Box},
      {"OnAfterChange", nullptr, "7.10", TWhere::AfterChange},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSkinDirectory dir;
    CopyFolder(kTestFlatFolder, Join(dir.Path(), "Flat"));
    TacEditorRecord record;
    record.SkinName = "Flat";
    record.SkinDirectory = dir.Path();
    if (c.optionsOf) {
      TMemoryStream bytes;
      bytes.LoadFromFile(AnsiString(TERVANE_TEST_FLAT_VARIANTS) + c.optionsOf + "/Options.dat");
      // Built with an explicit size, because the stream's memory is a plain block of bytes that
      // need not end with a zero.
      record.OptionsText = AnsiString(static_cast<const char*>(bytes.Memory()), static_cast<std::size_t>(bytes.Size()));
    } else {
      record.OptionsText = AnsiString("[GLOBALINFO]\r\nVERSION=") + c.version + "\r\n[EDITOR]\r\nCOLOR=255\r\n";
    }
    TRecorder recorder;
    auto* manager = new TBoxedManager;
    manager->SetSkinDirectory(dir.Path());
    manager->SetSkinName("Flat");
    recorder.Watch(*manager);
    bool freed = false;
    const auto free = [&] {
      freed = true;
      FreeComponent(manager);
    };
    struct TAfter : TObject {
      std::function<void()> Run;
      void After(TObject*) { Run(); }
    } after;
    if (c.where == TWhere::AfterChange) {
      after.Run = free;
      manager->OnAfterChange = TNotifyEvent(&after, &TAfter::After);
    } else {
      manager->InBox = free;
    }
    recorder.Take();

    manager->ApplyEditorRecord(record);

    EXPECT_TRUE(freed);
    const std::string events = recorder.Take();
    // For a record, applying comes after OnAfterChange, so in each of these cases the manager is
    // gone before that step. An "apply" here would mean that the road went on with a freed object.
    EXPECT_EQ(events.find("apply"), std::string::npos) << events;
    EXPECT_FALSE(SkinChangeInProgress());
    if (!freed) FreeComponent(manager);
  }
}

TEST(SkinManagerCore, WhileItsFormIsReadTheSkinLoadsAndLoadedAppliesIt) {
  TSkinDirectory dir;
  CopyFolder(kTestFlatFolder, Join(dir.Path(), "Flat"));
  TRecorder recorder;
  TComponent form(nullptr);
  TComponentLoader loader;
  // Adding the manager to the loader puts it in the state of a component whose form is being read.
  // It stays so until Finish, and the setters called in between behave as they do for stored
  // properties.
  auto* manager = loader.Add(new TTestManager(&form));
  recorder.Watch(*manager);
  manager->ThirdParty().SetItem(tpButton, "TButton");
  manager->ThirdParty().SetItem(tpPanel, "");
  manager->SetSkinDirectory(dir.Path());
  manager->SetSkinName("Flat");
  EXPECT_GT(SectionCount(*manager), 0) << "the skin loads while the form is read";
  // OnBeforeChange and OnAfterChange come even though nothing is applied between them. The skin is
  // applied by Finish, once and without animation.
  EXPECT_EQ(recorder.Take(), "list before after") << "but is not applied";
  loader.Finish();
  EXPECT_EQ(recorder.Take(), "apply");
  EXPECT_EQ(manager->ThirdParty().Item(tpPanel), " ") << "an empty list gets its default when loaded";
  EXPECT_EQ(manager->ThirdPartyClassLists().List(tpButton).Text(), "TButton\r\n");

  // A directory stored empty reads the default once the form is read.
  TComponentLoader second;
  // A second loader, because the first has finished. The manager gets no recorder events of
  // interest; just its directory is checked, before and after Finish.
  auto* other = second.Add(new TTestManager(&form));
  other->SetSkinDirectory("");
  EXPECT_EQ(other->SkinDirectory(), "");
  second.Finish();
  EXPECT_EQ(other->SkinDirectory(), "c:\\Skins");
}

// --- the default manager ---

TEST(SkinManagerCore, TheFirstManagerIsTheDefaultAndFreeingItLeavesNone) {
  // The default manager is state shared by the whole program, so this also checks that the earlier
  // tests have freed theirs. A leaked manager would make the rest of the test meaningless.
  ASSERT_EQ(DefaultManagerCore(), nullptr);
  TRecorder recorder;
  // Held by a pointer so that it can be freed in the middle of the test while the second manager
  // lives on.
  auto first = std::make_unique<TTestManager>();
  TTestManager second;
  EXPECT_TRUE(first->IsDefault());
  EXPECT_FALSE(second.IsDefault());
  EXPECT_EQ(DefaultManagerCore(), first.get());
  // The cast matters because a base part can lie at another address than the whole object; both
  // sides have to be pointers to the tables.
  EXPECT_EQ(DefaultSkinTables(), static_cast<TacSkinTables*>(first.get()));
  // Setting False on a manager that is not the default changes nothing.
  second.SetIsDefault(false);
  EXPECT_EQ(DefaultManagerCore(), first.get());

  recorder.Take();
  first.reset();
  EXPECT_EQ(recorder.Take(), "remove");
  EXPECT_EQ(DefaultManagerCore(), nullptr);
  EXPECT_EQ(DefaultSkinTables(), nullptr);
  EXPECT_FALSE(second.IsDefault()) << "nobody takes the freed default's place";

  // Any value while there is no default makes the manager the default; it applies its skin.
  second.SetIsDefault(false);
  EXPECT_TRUE(second.IsDefault());
  EXPECT_EQ(DefaultSkinTables(), static_cast<TacSkinTables*>(&second));
  EXPECT_EQ(recorder.Take(), "apply+");

  TTestManager third;
  third.SetActive(false);
  // Drops what switching the third manager off may have reported, so the "remove" below can come
  // just from its becoming the default.
  recorder.Take();
  third.SetIsDefault(true);
  EXPECT_TRUE(third.IsDefault());
  EXPECT_FALSE(second.IsDefault());
  EXPECT_EQ(recorder.Take(), "remove") << "an inactive manager that becomes the default removes its skin";
  EXPECT_EQ(LiveManagerOf(third.ManagerParam()), &third);
  // One past a real manager's address belongs to no live manager. The answer has to be null and
  // not a pointer made from the number, since such a number may arrive after its manager has been
  // freed.
  EXPECT_EQ(LiveManagerOf(reinterpret_cast<NativeInt>(&third) + 1), nullptr);
}

TEST(SkinManagerCore, DefaultsOfANewManager) {
  TTestManager manager;
  EXPECT_EQ(manager.SkinDirectory(), "c:\\Skins");
  EXPECT_TRUE(manager.Active());
  EXPECT_TRUE(manager.SkinnedPopups());
  EXPECT_FALSE(manager.ExtendedBorders());
  EXPECT_EQ(manager.HueOffset(), 0);
  EXPECT_EQ(manager.Saturation(), 0);
  EXPECT_EQ(manager.SkinningRules(), (TacSkinningRules{srStdForms, srStdDialogs, srThirdParty}));
  EXPECT_TRUE(manager.CommonSections().CaseSensitive());
  EXPECT_EQ(manager.InternalSkins().Count(), 0);
  EXPECT_FALSE(manager.SkinActive());
  // The option objects hold a pointer back to their manager, the nested button options included.
  // Glowing, for one, needs it to ask about layered windows.
  EXPECT_EQ(manager.Effects().Manager, &manager);
  EXPECT_EQ(manager.AnimEffects().Manager, &manager);
  EXPECT_EQ(manager.AnimEffects().Buttons.Manager, &manager);

  const TacAnimEffects& anim = manager.AnimEffects();
  struct TCase {
    const char* what;
    // A reference and not a copy, so the table reads the manager's own objects and must not
    // outlive the manager.
    const TacFormAnimation& animation;
    bool active;
    Word time;
    TacAnimType mode;
  } cases[] = {
      {"DialogShow", anim.DialogShow, true, 0, atAero},     {"FormShow", anim.FormShow, true, 0, atAero},
      {"FormHide", anim.FormHide, true, 0, atAero},         {"DialogHide", anim.DialogHide, true, 0, atAero},
      {"PageChange", anim.PageChange, true, 0, atAero},     {"Minimizing", anim.Minimizing, true, 200, atAero},
      {"SkinChanging", anim.SkinChanging, true, 100, atFading},
      {"BlendOnMoving", anim.BlendOnMoving, false, 1000, atAero},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.animation.Active, c.active) << c.what;
    EXPECT_EQ(c.animation.Time, c.time) << c.what;
    EXPECT_EQ(c.animation.Mode, c.mode) << c.what;
  }
  EXPECT_EQ(anim.BlendOnMoving.BlendValue, 170);
  EXPECT_EQ(anim.Buttons.Events, (TacBtnEvents{beMouseEnter, beMouseLeave, beMouseDown, beMouseUp}));
  EXPECT_TRUE(manager.Effects().AllowAeroBluring);
  EXPECT_TRUE(manager.Effects().StoredAllowGlowing());
  // The stored value is on, but the getter joins it with the presence of layered windows. Turning
  // those on is enough to make it true, without setting the option again.
  EXPECT_FALSE(manager.Effects().AllowGlowing()) << "no layered windows";
  manager.layered = true;
  EXPECT_TRUE(manager.Effects().AllowGlowing());
  manager.Effects().SetAllowGlowing(false);
  EXPECT_FALSE(manager.Effects().AllowGlowing());
}

// --- class-name lists ---

TEST(ThirdPartyLists, StoredStringsWinEmptyOnesGetTheirDefaultsAndMatchingIsCaseSensitive) {
  TTestManager manager;
  // A single blank, not an empty string, is the default for the kinds that have no class names,
  // because an empty string counts as not set and would be filled in again.
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    EXPECT_EQ(manager.ThirdParty().Item(kind), kind == tpButton ? "TButton" : " ") << kind;
  EXPECT_TRUE(manager.ThirdPartyClassLists().Contains(tpButton, "TButton"));
  EXPECT_FALSE(manager.ThirdPartyClassLists().Contains(tpEdit, "TEdit"));
  EXPECT_EQ(manager.ThirdPartyClassLists().List(tpEdit).Count(), 1) << "one blank line, matching no class";

  manager.ThirdParty().SetItem(tpEdit, "TEdit\r\nTMaskEdit");
  manager.ThirdParty().SetItem(tpPanel, "");
  // Kinds outside the range are ignored on writing. On reading they leave the caller's variable as
  // it was, which is what "kept" shows below.
  manager.ThirdParty().SetItem(20, "out of range");
  manager.ThirdParty().SetItem(-1, "out of range");
  // With false the lists are rebuilt from the strings and just the empty strings get their
  // defaults. With true, further down, the stored strings are reset as well, and "TEdit" is lost.
  manager.InitThirdPartyLists(false);
  // A reference, so the checks after the second rebuild see the new lists without fetching them
  // again.
  const TacThirdPartyClassLists& lists = manager.ThirdPartyClassLists();
  EXPECT_EQ(lists.List(tpEdit).Count(), 2);
  EXPECT_TRUE(lists.Contains(tpEdit, "TMaskEdit"));
  EXPECT_FALSE(lists.Contains(tpEdit, "tedit"));
  EXPECT_EQ(manager.ThirdParty().Item(tpPanel), " ");
  AnsiString untouched = "kept";
  manager.ThirdParty().GetItem(20, untouched);
  EXPECT_EQ(untouched, "kept");

  manager.InitThirdPartyLists(true);
  EXPECT_EQ(manager.ThirdParty().Item(tpEdit), " ");
  EXPECT_FALSE(lists.Contains(tpEdit, "TMaskEdit"));

  // Changes the string but not the list made from it. Storing goes from the lists to the strings,
  // so "changed" is overwritten by the blank the list still holds.
  manager.ThirdParty().SetItem(tpGrid, "changed");
  manager.StoreThirdPartyLists();
  EXPECT_EQ(manager.ThirdParty().Item(tpGrid), " ") << "the lists are written back into the strings";
  EXPECT_EQ(ThirdPartyPropertyNames[ThirdPartyPublishedOrder[4]], std::string("ThirdGroupBoxes"));
}

// --- stored skins ---

TEST(StoredSkins, DataRoundTripsThroughItsStreamMethodsAndAssignCopiesEverything) {
  TTestManager manager;
  TsStoredSkin& skin = *manager.InternalSkins().Add();
  LoadStoredSkin(skin, "Tervane (internal)", kTervanePacked);
  // The fields get values that differ from their defaults, so one that Assign leaves out would
  // show. Shadow1Blur is not set and has to arrive as its default of -1.
  skin.Shadow1Color = 0x123456;
  skin.Shadow1Offset = 2;
  skin.Shadow1Transparency = 40;
  skin.BorderColor = 0x010203;
  skin.Version = 7.5;
  skin.Author = "author";
  skin.Description = "description";
  skin.MasterBitmap().SetSize(3, 2);

  TMemoryStream stored;
  skin.WriteData(stored);
  // Four bytes are written besides the packed data. An item without data writes just those four,
  // as the check further down shows.
  EXPECT_EQ(stored.Size(), skin.PackedSkinStream().Size() + 4);
  // Writing leaves the stream at its end, so without going back the read would find nothing.
  stored.SetPosition(0);
  TsStoredSkins others(nullptr);
  // This reference is used again after more items have been added, so an item has to keep its
  // address while the collection grows.
  TsStoredSkin& read = *others.Add();
  read.ReadData(stored);
  ASSERT_EQ(read.PackedSkinStream().Size(), skin.PackedSkinStream().Size());
  EXPECT_EQ(std::memcmp(read.PackedSkinStream().Memory(), skin.PackedSkinStream().Memory(),
                        static_cast<std::size_t>(skin.PackedSkinStream().Size())),
            0);

  // An empty item: an empty property that reads back empty.
  TMemoryStream empty;
  others.Add()->WriteData(empty);
  EXPECT_EQ(empty.Size(), 4);

  // The copy owns its own bytes: changing the source afterwards leaves it alone.
  TsStoredSkin& copy = *others.Add();
  copy.Assign(&skin);
  skin.PackedSkinStream().Clear();
  skin.SetName("changed");
  EXPECT_EQ(copy.Name(), "Tervane (internal)");
  // Compared with the item that was read back, because the source has been cleared and its size no
  // longer says anything.
  EXPECT_EQ(copy.PackedSkinStream().Size(), read.PackedSkinStream().Size());
  EXPECT_EQ(copy.Shadow1Color, 0x123456);
  EXPECT_EQ(copy.Shadow1Offset, 2);
  EXPECT_EQ(copy.Shadow1Blur, -1);
  EXPECT_EQ(copy.Shadow1Transparency, 40);
  EXPECT_EQ(copy.BorderColor, 0x010203);
  EXPECT_EQ(copy.Version, 7.5);
  EXPECT_EQ(copy.Author, "author");
  EXPECT_EQ(copy.Description, "description");
  EXPECT_EQ(copy.MasterBitmap().Width(), 3);
}

TEST(StoredSkins, IndexOfComparesNamesExactlyAndAManagerCopiesTheCollection) {
  TTestManager manager;
  manager.InternalSkins().Add()->SetName("Tervane (internal)");
  manager.InternalSkins().Add()->SetName("Second");
  EXPECT_EQ(manager.InternalSkins().IndexOf("Tervane (internal)"), 0);
  EXPECT_EQ(manager.InternalSkins().IndexOf("Second"), 1);
  EXPECT_EQ(manager.InternalSkins().IndexOf("tervane (internal)"), -1);
  // An empty name is looked up like any other and matches no item here, so it gives -1 and not the
  // first skin.
  EXPECT_EQ(manager.InternalSkins().IndexOf(""), -1);
  const TsStoredSkin& first = *manager.InternalSkins().Items(0);
  EXPECT_EQ(first.BorderColor, 0xFF00FF);
  EXPECT_EQ(first.Shadow1Blur, -1);

  TTestManager other;
  other.SetInternalSkins(manager.InternalSkins());
  ASSERT_EQ(other.InternalSkins().Count(), 2);
  EXPECT_EQ(other.InternalSkins().Items(1)->Name(), "Second");
  // The items are copies with addresses of their own. If the collections shared them, a change in
  // one manager would show in the other, and freeing both would free an item twice.
  EXPECT_NE(other.InternalSkins().Items(1), manager.InternalSkins().Items(1));
}

// --- the editor's record ---

TEST(EditorRecord, OnlyAWholeRecordWithTheTagIsRead) {
  // One flat block: a tag of 4 bytes, then the name, the directory and the options text in fields
  // of fixed size. Filling it with zeros ends the shorter texts, so the copies below need not
  // write a terminator.
  std::vector<Byte> block(kEditorRecordSize, 0);
  const Cardinal tag = kEditorRecordTag;
  std::memcpy(block.data(), &tag, 4);
  std::memcpy(block.data() + 4, "Skin", 4);
  std::memcpy(block.data() + 4 + kEditorNameSize, "C:\\Skins", 8);
  // Fills the last field to its end without a zero. A reader that looked for a terminator would
  // run past the block, so the length has to be limited by the field.
  std::memset(block.data() + 4 + kEditorNameSize + kEditorDirectorySize, 'x', kEditorOptionsSize);  // no zero

  // The first argument is the kind of data, and 7 is the one accepted; the same block under 8 is
  // refused below.
  const auto record = ReadEditorRecord(7, block.data(), block.size());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->SkinName, "Skin");
  EXPECT_EQ(record->SkinDirectory, "C:\\Skins");
  EXPECT_EQ(record->OptionsText.size(), kEditorOptionsSize) << "a text without a zero ends with its field";

  std::vector<Byte> longer = block;
  // Extra bytes after a whole record do no harm, while one byte too few makes the reader refuse
  // the record instead of filling in what it has.
  longer.push_back(1);
  EXPECT_TRUE(ReadEditorRecord(7, longer.data(), longer.size()));
  EXPECT_FALSE(ReadEditorRecord(7, block.data(), block.size() - 1)) << "short";
  EXPECT_FALSE(ReadEditorRecord(7, block.data(), 4)) << "the tag alone";
  EXPECT_FALSE(ReadEditorRecord(8, block.data(), block.size())) << "another kind of data";
  EXPECT_FALSE(ReadEditorRecord(7, nullptr, block.size()));
  // Changes one byte of the tag and nothing else, so the refusal can come just from the tag.
  block[0] = 0x01;
  EXPECT_FALSE(ReadEditorRecord(7, block.data(), block.size())) << "another tag";
}

}  // namespace
}  // namespace tervane
