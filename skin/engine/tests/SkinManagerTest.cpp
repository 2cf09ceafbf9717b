// The skin manager component under Wine: the logon form's manager loading its stored skin, the
// error box of a damaged skin, the version notices, two managers and the default, the options that
// depend on the system, the editor's WM_COPYDATA record, hover tracking, and the skin message box.
// Every box is read and closed by a watcher thread (a click on its button) with bounded waits.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Files.h"
#include "platform/classes/Streams.h"
#include "platform/system/Process.h"
#include "platform/system/ResourceStream.h"
#include "platform/tests/TempDir.h"
#include "platform/text/Locale.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/manager/SkinDirectories.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/manager/SkinMessageBox.h"

namespace tervane::test {
namespace {

// The same name serves as the stored skin's name, as the name asked for in SetSkinName, and as the
// base of the "<name>.asz" file and the folder that the tests look for or write in the skin
// directory.
const AnsiString kStoredSkinName = "Tervane (internal)";

AnsiString Join(const AnsiString& folder, const AnsiString& name) { return IncludeTrailingPathDelimiter(folder) + name; }

// Copies the files directly in the folder and skips subfolders. A failed ASSERT returns from this
// helper only, so the calling test still runs on, with whatever was copied so far.
void CopyFolder(const AnsiString& from, const AnsiString& to) {
  ASSERT_TRUE(ForceDirectories(to));
  for (const TacFolderEntry& entry : ListFolder(from)) {
    if (entry.IsDirectory) continue;
    TMemoryStream bytes;
    bytes.LoadFromFile(Join(from, entry.Name));
    bytes.SaveToFile(Join(to, entry.Name));
  }
}

// A temporary skin directory, removed at the end.
using TSkinDirectory = ::tervane::testing::TempDir;

// The logon form's manager, built as its form is read: the stored properties in their stored
// order, the stored skin's data from the program's resource, then Loaded.
TsSkinManager* MakeLogonFormManager(TComponent* form, const AnsiString& skinDirectory) {
  // The form is the manager's owner, so callers get a plain pointer that they must not delete and
  // that is good only while the form lives.
  TComponentLoader loader;
  auto* manager = loader.Add(new TsSkinManager(form));
  manager->SetExtendedBorders(true);
  TsStoredSkin& stored = *manager->InternalSkins().Add();
  stored.SetName(kStoredSkinName);
  // The packed data goes in before SetSkinName names this skin, so the name has data behind it
  // whenever the load takes place.
  TResourceStream resource(nullptr, "TERVANE_SKIN");
  stored.PackedSkinStream().LoadFromStream(resource);
  manager->MenuSupport().IcoLineSkin = "ICOLINE";
  manager->SetSkinDirectory(skinDirectory);
  manager->SetSkinName(kStoredSkinName);
  // This stored text does not survive the load: the logon form test reads "N/A" back from
  // SkinInfo.
  manager->SetSkinInfo("7");
  // Each kind gets a class list, but only tpButton gets a real class name. The single space of the
  // others must not act as a class, which the tpEdit check in the logon form test covers for one
  // of them.
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind)
    manager->ThirdParty().SetItem(kind, kind == tpButton ? "TButton" : " ");
  loader.Finish();
  return manager;
}

// --- boxes ---

struct TBoxContents {
  // Stays false when no box came within the wait. The other fields are then empty too, so tests
  // check this one before they judge the contents.
  bool Shown = false;
  std::string Caption;
  std::vector<std::string> Texts;
  std::vector<int> Buttons;  // their ids (the texts are the system's, in its language)
  bool HasIcon = false;
};

// EnumChildWindows calls this for each child before it returns, so the pointer carried in the
// LPARAM stays good throughout. Children are sorted by window class, and those that are neither
// statics nor buttons are ignored.
BOOL CALLBACK CollectBoxChild(HWND child, LPARAM data) {
  auto& contents = *reinterpret_cast<TBoxContents*>(data);
  const std::string className = ClassNameOf(child);
  const LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
  // The kind of a static is a number in the low bits, not a flag. SS_ICON is 3, which shares bits
  // with SS_CENTER (1) and SS_RIGHT (2), so the style is masked and compared whole.
  if (className == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
    if (::SendMessageA(child, STM_GETICON, 0, 0) != 0) contents.HasIcon = true;
  } else if (className == "Static") {
    const std::string text = WindowText(child);
    // Empty statics are left out, so a count of one text means that the box shows exactly one
    // message.
    if (!text.empty()) contents.Texts.push_back(text);
  } else if (className == "Button" && (style & WS_VISIBLE) != 0) {
    // Ids are kept in enumeration order, and the tests compare the whole list, so the order of the
    // buttons counts as well as their presence.
    contents.Buttons.push_back(::GetDlgCtrlID(child));
  }
  return TRUE;
}

// The search is case-sensitive and looks at one text at a time, so a phrase split over two
// controls is not found. A box without texts gives false.
bool Mentions(const TBoxContents& box, const std::string& part) {
  for (const std::string& text : box.Texts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

// Watches for a system message box while the main thread shows it: reads it, saves a screenshot,
// and clicks its button `buttonId`. Without a box within the wait it does nothing.
class TBoxWatcher {
 public:
  // Make the watcher before the call that shows the box: that call holds the main thread until
  // someone closes the box. contents_ is declared ahead of watcher_, so it exists before the
  // thread can write to it.
  TBoxWatcher(const std::string& screenshot, int buttonId, int waitMs = 8000)
      : watcher_(std::make_unique<TWatcher>([this, screenshot, buttonId, waitMs] { Watch(screenshot, buttonId, waitMs); })) {}

  // What it saw; waits for the watcher to finish first.
  TBoxContents Contents() {
    // Destroying the watcher is what ends the sharing of contents_ between the two threads;
    // reading it earlier would be a race. A second call finds no watcher left and returns the same
    // contents.
    watcher_.reset();
    return contents_;
  }

 private:
  void Watch(const std::string& screenshot, int buttonId, int waitMs) {
    HWND box = nullptr;
    // The condition also stores the handle it finds. "#32770" is the system's dialog class, and
    // such a window exists before it is shown, so visibility is tested as well. On a time-out
    // Shown stays false.
    if (!WaitUntil([&] { return (box = FindProcessWindow("#32770")) != nullptr && ::IsWindowVisible(box); }, waitMs))
      return;
    WatchedInput()->Painted(box);
    contents_.Shown = true;
    contents_.Caption = WindowText(box);
    ::EnumChildWindows(box, &CollectBoxChild, reinterpret_cast<LPARAM>(&contents_));
    SaveScreenshot(screenshot);
    // A box without that button gets no click. The wait below then runs out and the posted
    // WM_COMMAND is left to close it.
    if (HWND button = ::GetDlgItem(box, buttonId)) {
      RECT rect;
      ::GetWindowRect(button, &rect);
      // The window rectangle is in screen coordinates. The click goes to the middle: with left 100
      // and right 180, x is 140.
      ClickAt(TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    // A box the click did not close is closed anyway, so a failing test fails instead of hanging.
    if (!WaitUntil([&] { return !::IsWindow(box); })) ::PostMessageA(box, WM_COMMAND, buttonId, 0);
  }

  TBoxContents contents_;
  std::unique_ptr<TWatcher> watcher_;  // last: joined before contents_ goes
};

class SkinManagerTest : public ::testing::Test {
 protected:
  // The default manager is shared by the whole process, and the tests rely on their first manager
  // becoming it. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ParkCursor();
    ASSERT_EQ(DefaultManager(), nullptr) << "a manager of an earlier test is still alive";
  }
};

// --- the logon form's manager ---

TEST_F(SkinManagerTest, LogonFormSettingsLoadTheStoredSkinWhenTheSkinDirectoryHasNone) {
  const AnsiString directory = "C:\\Tervane";
  // A packed file or a folder of this name would compete with the stored skin, and the checks
  // below would then describe the wrong source.
  ASSERT_FALSE(FileExists(Join(directory, kStoredSkinName + ".asz"))) << "the test needs a C:\\Tervane without it";
  ASSERT_FALSE(DirectoryExists(Join(directory, kStoredSkinName)));
  TComponent form(nullptr);
  TsSkinManager* manager = MakeLogonFormManager(&form, directory);

  EXPECT_EQ(manager->SkinName(), kStoredSkinName);
  EXPECT_TRUE(manager->Active());
  EXPECT_TRUE(manager->PackedSource());
  EXPECT_DOUBLE_EQ(manager->LoadedSkin().Version, 7.0);
  // The count together with the first and last names pins both the size and the order of the
  // table.
  EXPECT_EQ(manager->SectionTable().size(), 64u);
  EXPECT_EQ(manager->SectionTable().front().SectionName, "GLOBALINFO");
  EXPECT_EQ(manager->SectionTable().back().SectionName, "MDIAREA");
  EXPECT_EQ(manager->LoadedSkin().SkinFolderPath, "");
  EXPECT_GT(manager->MasterBitmap().Width(), 0);
  EXPECT_EQ(manager->SkinInfo(), "N/A") << "loaded, not applied";
  EXPECT_EQ(manager->SkinDirectory(), "C:\\Tervane");
  EXPECT_EQ(manager->MenuSupport().IcoLineSkin, "ICOLINE");
  EXPECT_TRUE(manager->ExtendedBorders()) << "Wine has UpdateLayeredWindow";
  EXPECT_NE(manager->Shadows().ActiveShadowTemplate, nullptr);
  EXPECT_TRUE(manager->IsDefault());
  // The manager is itself the provider of the skin tables: the default tables are the same object,
  // seen through its TacSkinTables base.
  EXPECT_EQ(DefaultSkinTables(), static_cast<TacSkinTables*>(manager));
  EXPECT_TRUE(manager->MainWindowHooked());
  EXPECT_TRUE(manager->ThirdPartyClassLists().Contains(tpButton, "TButton"));
  EXPECT_FALSE(manager->ThirdPartyClassLists().Contains(tpEdit, "TEdit"));
  EXPECT_EQ(manager->SkinableMenus(), nullptr) << "no menu skinner yet";
}

TEST_F(SkinManagerTest, DamagedPackedSkinOfThatNameShowsTheErrorBoxAndTheStoredSkinStays) {
  TSkinDirectory dir;
  TComponent form(nullptr);
  // The directory is still empty here, so the stored skin loads first. The damaged file is written
  // only afterwards, and setting the same name again must start a new load.
  TsSkinManager* manager = MakeLogonFormManager(&form, dir.Path());
  ASSERT_EQ(manager->SectionTable().size(), 64u);

  // A container whose first entry claims more than it holds.
  TMemoryStream damaged;
  // The bytes 0B 00 00 00 give 11, the length of "Options.dat". The next number, 0x10, claims 16
  // bytes, but only 3 follow: "xx" and the literal's own terminating null, which the count of 30
  // includes.
  damaged.WriteBuffer("ASzf\x01\x00\x00\x00\x0B\x00\x00\x00Options.dat\x10\x00\x00\x00xx", 30);
  damaged.SaveToFile(Join(dir.Path(), kStoredSkinName + ".asz"));
  TBoxContents box;
  {
    TBoxWatcher watcher("skin-manager-load-error", IDOK);
    // Returns only after the watcher has closed the error box, so the watcher has to exist by now
    // and Contents has to come after.
    manager->SetSkinName(kStoredSkinName);
    box = watcher.Contents();
  }
  ASSERT_TRUE(box.Shown) << "no error box";
  EXPECT_EQ(box.Caption, "Error");
  EXPECT_TRUE(box.HasIcon);
  EXPECT_EQ(box.Texts.size(), 1u);
  EXPECT_EQ(box.Buttons, std::vector<int>{IDOK});
  EXPECT_EQ(FindProcessWindow("#32770"), nullptr);

  // The failed load must leave the earlier state whole: name, packed source, table and active flag
  // are those of the stored skin.
  EXPECT_EQ(manager->SkinName(), kStoredSkinName);
  EXPECT_TRUE(manager->PackedSource());
  EXPECT_EQ(manager->SectionTable().size(), 64u);
  EXPECT_EQ(manager->LoadedSkin().SkinFolderPath, "");
  EXPECT_TRUE(manager->Active());
}

// --- version notices ---

TEST_F(SkinManagerTest, NewerSkinShowsItsNotice) {
  TSkinDirectory dir;
  // The macro and the folder name are joined as adjacent literals with nothing put between them,
  // so the macro has to end with its own separator. The copy's folder name is the skin name set
  // below.
  CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-v800", Join(dir.Path(), "New"));
  TsSkinManager manager(nullptr);
  manager.SetSkinDirectory(dir.Path());
  TBoxContents box;
  {
    TBoxWatcher watcher("skin-manager-newer-notice", IDOK);
    manager.SetSkinName("New");
    box = watcher.Contents();
  }
  ASSERT_TRUE(box.Shown) << "no notice";
  EXPECT_TRUE(Mentions(box, "newer")) << (box.Texts.empty() ? "" : box.Texts[0]);
  // A notice carries no icon, unlike the error box of a damaged skin.
  EXPECT_FALSE(box.HasIcon);
  EXPECT_DOUBLE_EQ(manager.LoadedSkin().Version, 8.0) << "the notice does not stop the load";
}

// Run twice by the suite: as it is, and with "/ACTEST" on the command line.
TEST_F(SkinManagerTest, OldSkinShowsItsNoticeOnlyWithActestOnTheCommandLine) {
  bool actest = false;
  // Index 0 is the program itself, so the search starts at 1. Lower-casing the argument lets
  // "/ACTEST" match.
  for (Integer i = 1; i <= ParamCount(); ++i) actest = actest || AnsiLowerCase(ParamStr(i)) == "/actest";
  TSkinDirectory dir;
  CopyFolder(TERVANE_TEST_FLAT_VARIANTS "test-flat-v650", Join(dir.Path(), "Old"));
  TsSkinManager manager(nullptr);
  manager.SetSkinDirectory(dir.Path());
  TBoxContents box;
  {
    // Where no box is expected the watcher uses up its whole wait, so that run gets 1500 ms
    // instead of 8000.
    TBoxWatcher watcher("skin-manager-old-notice", IDOK, actest ? 8000 : 1500);
    manager.SetSkinName("Old");
    box = watcher.Contents();
  }
  EXPECT_EQ(box.Shown, actest);
  if (actest) {
    EXPECT_TRUE(Mentions(box, "\"Old\""));
  }
  // Holds in both runs: the old skin loads whether or not its notice is shown.
  EXPECT_DOUBLE_EQ(manager.LoadedSkin().Version, 6.5);
}

// Run twice by the suite: as it is, and with "/AcVer" on the command line (the first manager of
// the process shows the library's name and version, once).
TEST_F(SkinManagerTest, TheLibraryVersionShowsOnlyWithAcverOnTheCommandLine) {
  bool acver = false;
  for (Integer i = 1; i <= ParamCount(); ++i) acver = acver || AnsiLowerCase(ParamStr(i)) == "/acver";
  TBoxContents box;
  {
    TBoxWatcher watcher("skin-manager-version-notice", IDOK, acver ? 8000 : 1500);
    // The notice comes once per process, so with the switch no other manager may have been made
    // before this one. The watcher closes a single box; if the second manager showed one too, its
    // constructor would wait with nobody to click.
    TsSkinManager first(nullptr);
    TsSkinManager second(nullptr);
    box = watcher.Contents();
  }
  EXPECT_EQ(box.Shown, acver);
  if (acver) {
    EXPECT_TRUE(Mentions(box, "7.54"));
  }
}

// --- two managers ---

TEST_F(SkinManagerTest, TheFirstManagerIsTheDefaultFreeingItLeavesNoneAndIsDefaultMakesAnother) {
  // Made on the heap so that it can be freed in mid-test while the second manager lives on.
  auto* first = new TsSkinManager(nullptr);
  TsSkinManager second(nullptr);
  EXPECT_EQ(DefaultManager(), first);
  EXPECT_TRUE(first->IsDefault());
  EXPECT_FALSE(second.IsDefault());
  EXPECT_TRUE(first->MainWindowHooked());
  EXPECT_FALSE(second.MainWindowHooked()) << "only the first manager hooks the main window";
  // ManagerParam is the manager as a number that fits a message parameter, and ManagerOf turns it
  // back. Zero stands for no manager.
  EXPECT_EQ(ManagerOf(first->ManagerParam()), first);
  EXPECT_EQ(ManagerOf(second.ManagerParam()), &second);
  EXPECT_EQ(ManagerOf(0), nullptr);

  FreeComponent(first);
  EXPECT_EQ(DefaultManager(), nullptr) << "no manager takes the freed default's place";
  EXPECT_EQ(DefaultSkinTables(), nullptr);
  EXPECT_FALSE(second.IsDefault());

  // The default's place is empty at this point and has to be taken explicitly. When the second
  // manager goes out of scope the place must be empty again, or SetUp of the next test fails.
  second.SetIsDefault(true);
  EXPECT_EQ(DefaultManager(), &second);
  EXPECT_TRUE(second.IsDefault());
  EXPECT_EQ(DefaultSkinTables(), static_cast<TacSkinTables*>(&second));
}

TEST_F(SkinManagerTest, OptionsThatDependOnTheSystem) {
  TsSkinManager manager(nullptr);
  EXPECT_TRUE(manager.LayeredWindowsAvailable());
  EXPECT_TRUE(manager.Effects().AllowGlowing()) << "layered windows and a 64-bit program";
  // Extended borders start off and have to be asked for; the request takes hold on a system that
  // has layered windows.
  EXPECT_FALSE(manager.ExtendedBorders());
  manager.SetExtendedBorders(true);
  EXPECT_TRUE(manager.ExtendedBorders());
  // The remaining checks pin the values a manager starts with, before a skin or stored form
  // properties have been applied.
  EXPECT_EQ(manager.MenuSupport().AlphaBlend, 255);
  EXPECT_EQ(manager.MenuSupport().IcoLineSkin, "");
  EXPECT_FALSE(manager.MenuSupport().UseExtraLine);
  EXPECT_EQ(manager.MenuSupport().ExtraLineWidth, 32);
  EXPECT_EQ(manager.AnimEffects().Minimizing.Time, 200);
  EXPECT_EQ(manager.AnimEffects().SkinChanging.Time, 100);
  EXPECT_FALSE(manager.AnimEffects().BlendOnMoving.Active);
}

// --- the editor's record ---

TEST_F(SkinManagerTest, EditorRecordArrivesByCopyDataAndAShortOrForeignOneChangesNothing) {
  TSkinDirectory dir;
  CopyFolder(TERVANE_SKINS_FOLDER "test-flat", Join(dir.Path(), "Flat"));
  TsSkinManager manager(nullptr);
  manager.SetSkinDirectory(dir.Path());
  manager.SetSkinName("Flat");
  // Kept as the measure for both outcomes: refused records must leave this count as it is, and the
  // accepted one must change it.
  const std::size_t sections = manager.SectionTable().size();

  // The layout is a 4-byte tag, the name field, the directory field, then the options text. The
  // zero fill ends each text, so none is copied with its terminator. The directory path must be
  // shorter than its field, as nothing here cuts it.
  std::vector<Byte> record(kEditorRecordSize, 0);
  const Cardinal tag = kEditorRecordTag;
  std::memcpy(record.data(), &tag, 4);
  std::memcpy(record.data() + 4, "Flat", 4);
  std::memcpy(record.data() + 4 + kEditorNameSize, dir.Path().data(), dir.Path().size());
  // Version 7.20 and the section EDITED tell the record's options apart from those of the skin on
  // disk.
  const char options[] = "[GLOBALINFO]\r\nVERSION=7.20\r\n[EDITED]\r\nCOLOR=0\r\n";
  std::memcpy(record.data() + 4 + kEditorNameSize + kEditorDirectorySize, options, sizeof(options) - 1);

  // The block is taken by value, so each call sends its own copy. Result starts at 55, so a
  // refused message shows by that number being untouched, while an accepted one answers 1.
  auto send = [&](NativeUInt wParam, std::vector<Byte> block, DWORD size) {
    COPYDATASTRUCT data{};
    // The announced size is separate from the size of the block, which lets the short case claim
    // one byte less while the data itself stays complete.
    data.cbData = size;
    data.lpData = block.data();
    TMessage message{WM_COPYDATA, wParam, reinterpret_cast<NativeInt>(&data), 55};
    manager.ApplySkinFromEditor(message);
    return message.Result;
  };
  std::vector<Byte> foreign = record;
  // Byte 1 lies inside the 4-byte tag. Name, directory and options stay as they were, so the tag
  // alone must cause the refusal.
  foreign[1] = 0x01;
  EXPECT_EQ(send(7, record, static_cast<DWORD>(kEditorRecordSize - 1)), 55) << "short";
  EXPECT_EQ(send(7, foreign, static_cast<DWORD>(kEditorRecordSize)), 55) << "another tag";
  EXPECT_EQ(send(0, record, static_cast<DWORD>(kEditorRecordSize)), 55) << "another wParam";
  EXPECT_FALSE(manager.EditorPreviewMode());
  EXPECT_EQ(manager.SectionTable().size(), sections);

  EXPECT_EQ(send(7, record, static_cast<DWORD>(kEditorRecordSize)), 1);
  EXPECT_TRUE(manager.EditorPreviewMode());
  EXPECT_DOUBLE_EQ(manager.LoadedSkin().Version, 7.2);
  EXPECT_NE(manager.SectionTable().size(), sections);
}

// --- hover tracking ---

struct THoverEvent {
  HWND Window;
  Word Command;
  NativeInt Manager;
};
// Global because a window procedure has no test object to write to. It keeps events between steps,
// so it is cleared before each sequence that is counted.
std::vector<THoverEvent> hoverEvents;

// Skin commands arrive as one message, SM_ALPHACMD, with the command in the high word of wParam
// and the manager's number in lParam. Other skin commands are answered with 0 and not recorded.
LRESULT CALLBACK HoverProbeProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == SM_ALPHACMD) {
    const auto command = static_cast<Word>(HIWORD(wParam));
    if (command == scHoverStart || command == scHoverEnd) hoverEvents.push_back({window, command, lParam});
    return 0;
  }
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

// A plain window that records the hover commands it gets.
class THoverProbe {
 public:
  THoverProbe() {
    // A window class can be registered under a name only once per process, so the static runs this
    // for the first probe and later probes reuse the atom.
    static const ATOM atom = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = &HoverProbeProc;
      windowClass.hInstance = ::GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "TervaneHoverProbe";
      return ::RegisterClassA(&windowClass);
    }();
    // The window is never shown. The test calls the manager directly, so neither the mouse nor the
    // window's place on the screen matters.
    window_ = ::CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
  }
  ~THoverProbe() { ::DestroyWindow(window_); }
  // The destructor destroys the window, so a copy would destroy the same handle twice.
  THoverProbe(const THoverProbe&) = delete;
  THoverProbe& operator=(const THoverProbe&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

// The skin data a graphic control answers with: whether the mouse is above it.
class THoverFlag : public TObject, public TacHoverState {
 public:
  bool MouseIsAbove() const override { return above; }
  bool above = false;
};

// A graphic control that answers scQueryCommonData and records scHoverEnd (as window null).
class THoverGraphic : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  THoverFlag data;
  int hoverEnds = 0;

 protected:
  void WndProc(TMessage& message) override {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQueryCommonData) {
      // THoverFlag has two bases whose addresses can differ. The pointer is made a TObject pointer
      // before it becomes a number, and the receiver has to turn it back into that same type.
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(&data));
      return;
    }
    // The command is counted and still passed on to the base class.
    if (IsSkinCommand(message) && SkinCommandOf(message) == scHoverEnd) ++hoverEnds;
    TGraphicControl::WndProc(message);
  }
};

TEST_F(SkinManagerTest, HoverMovesFromWindowToWindowAndThroughAGraphicControl) {
  TsSkinManager manager(nullptr);
  THoverProbe edit;
  THoverProbe other;
  auto* speed = new THoverGraphic(&manager);
  const NativeInt param = manager.ManagerParam();
  hoverEvents.clear();

  manager.SetActiveControl(edit.Handle());
  manager.SetActiveControl(edit.Handle());  // the same window: nothing
  manager.SetActiveControl(other.Handle());
  // The three calls give start for edit, nothing for the repeat, then end for edit and start for
  // other. No message loop runs in between, so the commands must be delivered before
  // SetActiveControl returns.
  ASSERT_EQ(hoverEvents.size(), 3u);
  EXPECT_EQ(hoverEvents[0].Window, edit.Handle());
  EXPECT_EQ(hoverEvents[0].Command, scHoverStart);
  EXPECT_EQ(hoverEvents[1].Window, edit.Handle());
  EXPECT_EQ(hoverEvents[1].Command, scHoverEnd);
  EXPECT_EQ(hoverEvents[2].Window, other.Handle());
  EXPECT_EQ(hoverEvents[2].Command, scHoverStart);
  for (const THoverEvent& event : hoverEvents) EXPECT_EQ(event.Manager, param);

  // From the window to the speed button and back: the window hears it leave, then enter again.
  hoverEvents.clear();
  // A window and a graphic control do not hold the hover together: taking the control ends the
  // window's hover and leaves HoverWindow null. Going back to the window gives the second of the
  // two events.
  manager.SetHoverGraphicControl(speed);
  EXPECT_EQ(manager.HoverWindow(), nullptr);
  manager.SetActiveControl(other.Handle());
  ASSERT_EQ(hoverEvents.size(), 2u);
  EXPECT_EQ(hoverEvents[0].Command, scHoverEnd);
  EXPECT_EQ(hoverEvents[1].Command, scHoverStart);
  EXPECT_EQ(hoverEvents[1].Window, other.Handle());

  // A graphic control the mouse is still above keeps the hover when told there is none.
  manager.SetActiveControl(nullptr);
  hoverEvents.clear();
  // Leaving the control for the window earlier may already have counted an end, so the counter
  // starts again before the part that checks it.
  speed->hoverEnds = 0;
  manager.SetHoverGraphicControl(speed);
  speed->data.above = true;
  // Null is a request to drop the hover. The control's own answer, fetched through
  // scQueryCommonData, decides: while above is true it stays recorded and hears no end, and once
  // above is false the same call releases it.
  manager.SetHoverGraphicControl(nullptr);
  EXPECT_EQ(manager.HoverGraphicControl(), speed);
  EXPECT_EQ(speed->hoverEnds, 0);
  speed->data.above = false;
  manager.SetHoverGraphicControl(nullptr);
  EXPECT_EQ(manager.HoverGraphicControl(), nullptr);
  EXPECT_EQ(speed->hoverEnds, 1);

  // A recorded control that is freed is forgotten, not called.
  manager.SetHoverGraphicControl(speed);
  FreeComponent(speed);
  EXPECT_EQ(manager.HoverGraphicControl(), nullptr);
  // With the freed control forgotten, this call has nothing to notify and must not reach the old
  // pointer.
  manager.SetHoverGraphicControl(nullptr);
}

// --- the skin message box ---

TEST(SkinMessageBox, ButtonSetsAndKindsGiveTheirStyles) {
  // A set that names only part of a standard group still gets the whole group: mbIgnore alone
  // gives Abort, Retry and Ignore. An empty set falls back to OK, mbHelp adds its flag to the
  // chosen set, and mtCustom adds no icon. MB_OK is 0, so those rows really check the other flags.
  struct TCase {
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    UINT style;
  } cases[] = {
      {mtError, TMsgDlgButtons{mbYes, mbNo, mbCancel}, MB_ICONERROR | MB_YESNOCANCEL},
      {mtWarning, TMsgDlgButtons{mbYes, mbNo}, MB_ICONWARNING | MB_YESNO},
      {mtInformation, TMsgDlgButtons{mbOK, mbCancel}, MB_ICONINFORMATION | MB_OKCANCEL},
      {mtConfirmation, TMsgDlgButtons{}, MB_ICONQUESTION | MB_OK},
      {mtCustom, TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}, MB_ABORTRETRYIGNORE},
      {mtCustom, TMsgDlgButtons{mbIgnore}, MB_ABORTRETRYIGNORE},
      {mtCustom, TMsgDlgButtons{mbRetry, mbCancel}, MB_RETRYCANCEL},
      {mtCustom, TMsgDlgButtons{mbOK, mbHelp}, MB_OK | MB_HELP},
      {mtCustom, TMsgDlgButtons{mbYes, mbOK}, MB_OK},  // OK decides
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SkinMessageBoxStyle(c.kind, c.buttons), c.style) << c.kind << " " << c.buttons.Raw();
  EXPECT_STREQ(SkinMessageBoxCaption(mtConfirmation), "Confirm");
  EXPECT_STREQ(SkinMessageBoxCaption(mtCustom), "");
}

TEST(SkinMessageBox, ShowsTheKindAndButtonsAndAnswersTheButtonClicked) {
  // This suite does not use the fixture, so it parks the cursor itself.
  ParkCursor();
  TBoxContents box;
  Integer answer = 0;
  {
    TBoxWatcher watcher("skin-message-box-yes-no", IDNO);
    // Blocks until the watcher clicks No, and the answer is the id of that button.
    answer = SkinMessageBoxEx(nullptr, "Keep the skin?", mtCustom, 40, 50, 0, TMsgDlgButtons{mbYes, mbNo});
    box = watcher.Contents();
  }
  ASSERT_TRUE(box.Shown);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(box.Caption, "") << "a custom box has no caption of its own";
  EXPECT_FALSE(box.HasIcon);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(box.Buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_TRUE(Mentions(box, "Keep the skin?"));
  // The position 40, 50 belonged to that one call; once the box is closed both coordinates read
  // -1.
  EXPECT_EQ(SkinMessageBoxX(), -1);
  EXPECT_EQ(SkinMessageBoxY(), -1);

  {
    TBoxWatcher watcher("skin-message-box-error", IDOK);
    ShowSkinError("Something went wrong");
    box = watcher.Contents();
  }
  ASSERT_TRUE(box.Shown);
  EXPECT_EQ(box.Caption, "Error");
  EXPECT_TRUE(box.HasIcon);
  EXPECT_EQ(box.Buttons, std::vector<int>{IDOK});
}

}  // namespace
}  // namespace tervane::test
