// The guide's second program run as its user runs it, by real input only, with what the user sees
// checked on the screen: every form, its title and its listed controls skinned the first time they
// show (the dialog and the notes window made while the program runs, each with a form skinner of
// its own); no key-colour pixel on any of its windows with any of the project's skins, from a folder
// and packed; no black popup menu; the menu bar's colour where the pointer is not the same after
// a modal form as before, and the form's ground after the skin changes; the notes window's border window under the main form once the main form
// was clicked and the skin switched; a name no skin has and back; exit code 0 after the title
// bar's close button.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "docs/examples/ExampleProgram.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

// The Skin menu's items, in the order the program lists them (sorted names, then the missing one).
enum TSkinItem { siTervane, siTervanePacked, siTestBasic, siTestFlat, siMissing };

TRect ScreenRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return FromRECT(rect);
}

// The skin folder the program is given: the project's skin folders, and the launcher's packed
// skin under a name of its own (a packed file and a folder of the same name would be one skin).
std::string PrepareSkinFolder() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "docs-second-program-skins";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* skin : {"tervane", "test-flat", "test-basic"})
    fs::copy(fs::path("Z:" TERVANE_SKINS_FOLDER) / skin, folder / skin, fs::copy_options::recursive);
  fs::copy_file(fs::path("Z:" TERVANE_PACKED_SKIN), folder / "tervane-packed.asz");
  return folder.string() + "\\";
}

// The program's visible top-level windows (forms, border windows, popup menus, message boxes).
std::vector<HWND> WindowsOf(const TExampleProgram& program) {
  struct TFound {
    DWORD Process;
    std::vector<HWND> Windows;
  } found{program.ProcessId(), {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* found = reinterpret_cast<TFound*>(data);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == found->Process && ::IsWindowVisible(window)) found->Windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.Windows;
}

// The visible border window (extended borders) of a form of the program, or null.
HWND BorderWindowOf(const TExampleProgram& program, HWND form) {
  for (HWND window : WindowsOf(program))
    if (::GetWindow(window, GW_OWNER) == form && (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return window;
  return nullptr;
}

// Key-colour pixels on the screen inside the program's windows.
int KeyColourShown(const TExampleProgram& program) {
  int count = 0;
  for (HWND window : WindowsOf(program)) count += CountColour(CaptureScreen(ScreenRectOf(window)), Magenta);
  return count;
}

// Waits until the program has handled what it was given and waits for input again.
bool ProgramIdle(const TExampleProgram& program, HWND form) {
  DWORD_PTR answer = 0;
  if (!::SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_NORMAL, kHangMs, &answer)) return false;
  return program.WaitForInputIdle(kHangMs);
}

// The first window point (frame included) from the top, at `x`, that the window's hit test
// answers with `code`, among its first `rows` rows; {-1, -1} when there is none.
TPoint FirstHit(HWND window, Integer x, LRESULT code, Integer rows = 120) {
  const TRect rect = ScreenRectOf(window);
  for (Integer y = 0; y < std::min(rows, rect.Height()); ++y) {
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(rect.Left + x, rect.Top + y), SMTO_NORMAL, kHangMs,
                          &answer);
    if (static_cast<LRESULT>(answer) == code) return {x, y};
  }
  return {-1, -1};
}

// The colour of the title band of a form (its middle, clear of the caption text and the buttons).
COLORREF TitleColour(HWND form) {
  const Integer x = ScreenRectOf(form).Width() / 2;
  const TPoint caption = FirstHit(form, x, HTCAPTION);
  if (caption.Y < 0) return CLR_INVALID;
  const TRect rect = ScreenRectOf(form);
  return CaptureScreen(Bounds(rect.Left + x, rect.Top + caption.Y + 8, 1, 1)).At(0, 0);
}

// Every listed control of `parent`, inner ones included, with its handler.
void ExpectListedControlsSkinned(HWND parent, const std::vector<std::string>& classes) {
  for (const std::string& className : classes) {
    bool found = false;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      std::vector<HWND> level{child};
      for (HWND inner = ::GetWindow(child, GW_CHILD); inner; inner = ::GetWindow(inner, GW_HWNDNEXT))
        level.push_back(inner);
      for (HWND window : level) {
        if (ClassNameOf(window) != className) continue;
        found = true;
        EXPECT_TRUE(Skinned(window)) << className << " keeps its own look";
      }
    }
    EXPECT_TRUE(found) << "no " << className;
  }
}

// The text of the main form's status line (a panel).
std::string StatusOf(HWND form) {
  HWND status = ::FindWindowExA(form, nullptr, "TPanel", nullptr);
  return status ? WindowText(status) : std::string();
}

// Opens the Skin menu by its letter and answers its popup window once it shows.
HWND OpenSkinMenu(const TExampleProgram& program) {
  PressKey('K', TModifier::Alt);
  HWND popup = nullptr;
  PumpUntil([&] { return (popup = program.Window("#32768")) != nullptr; });
  return popup;
}

// Share of pure black pixels in a picture.
double BlackShare(const TPixels& shown) {
  const int black = CountColour(shown, RGB(0, 0, 0));
  return shown.Width * shown.Height > 0 ? double(black) / double(shown.Width * shown.Height) : 1.0;
}

// What a popup menu over the form shows once it is on the screen and painted: visible, no longer
// what the form showed there before it opened (a popup only found, or mapped and not yet painted,
// shows that), and the same in two pictures one after the other. Empty when it never settles.
TPixels SettledPopup(HWND popup, const TRect& formRect, const TPixels& formBefore) {
  TPixels last, settled;
  PumpUntil([&] {
    if (!::IsWindowVisible(popup)) return false;
    const TRect rect = ScreenRectOf(popup);
    TPixels now = CaptureScreen(rect);
    int over = 0, changed = 0;
    for (Integer y = std::max(rect.Top, formRect.Top); y < std::min(rect.Bottom, formRect.Bottom); ++y)
      for (Integer x = std::max(rect.Left, formRect.Left); x < std::min(rect.Right, formRect.Right); ++x) {
        ++over;
        if (now.At(x - rect.Left, y - rect.Top) != formBefore.At(x - formRect.Left, y - formRect.Top)) ++changed;
      }
    const bool still = now.Width == last.Width && now.Height == last.Height && now.Data == last.Data;
    last = std::move(now);
    if (over == 0 || changed * 20 < over || !still) return false;
    settled = last;
    return true;
  });
  return settled;
}

// Pixels of dark text (each channel under 0x50): a popup of the system's menu colours shows its
// captions so; its highlight bar and its white ground are not.
int DarkTextPixels(const TPixels& shown) {
  int dark = 0;
  for (Integer y = 0; y < shown.Height; ++y)
    for (Integer x = 0; x < shown.Width; ++x) {
      const COLORREF pixel = shown.At(x, y);
      dark += GetRValue(pixel) < 0x50 && GetGValue(pixel) < 0x50 && GetBValue(pixel) < 0x50;
    }
  return dark;
}

// True when at least nine in ten pixels of `area` have the colour of `column` (one pixel wide, as
// high as `area`) in their row: the same ground as the one beside it.
bool GroundLike(const TPixels& area, const TPixels& column) {
  int same = 0;
  for (Integer y = 0; y < area.Height; ++y)
    for (Integer x = 0; x < area.Width; ++x) same += area.At(x, y) == column.At(0, y);
  return same * 10 >= area.Width * area.Height * 9;
}

class SecondProgram : public ::testing::Test {
 protected:
  void SetUp() override { ParkCursor(); }

  // Chooses an item of the Skin menu with the keys, checking the open menu is not black, and
  // waits until the status line names the outcome (the change, animation included, is over).
  // With `plainMenu` (a skin without the menus' sections) the items' captions must show in the
  // system's menu colours.
  void ChooseSkin(TExampleProgram& program, HWND form, TSkinItem item, const std::string& status,
                  bool plainMenu = false) {
    const TRect formRect = ScreenRectOf(form);
    const TPixels formBefore = CaptureScreen(formRect);
    HWND popup = OpenSkinMenu(program);
    ASSERT_NE(popup, nullptr) << "the Skin menu did not open";
    const TPixels menu = SettledPopup(popup, formRect, formBefore);
    ASSERT_GT(menu.Width, 0) << "the Skin menu never showed";
    EXPECT_LT(BlackShare(menu), 0.5) << "the popup menu is black";
    // Four captions in the menu's text colour (the chosen first one is on the highlight bar).
    if (plainMenu) {
      EXPECT_GE(DarkTextPixels(menu), 40) << "the plain popup menu shows no item text";
    }
    for (int i = 0; i < item; ++i) PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return program.Window("#32768") == nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return StatusOf(form).find(status) != std::string::npos; }))
        << "the status line says " << StatusOf(form);
    ASSERT_TRUE(ProgramIdle(program, form));
  }
};

TEST_F(SecondProgram, ItsFormsMenusAndControlsAreSkinnedAsItsUserSeesThem) {
  TExampleProgram program("docs_second_program.exe", "\"" + PrepareSkinFolder() + "\" tervane");
  ASSERT_TRUE(program.Started());
  HWND form = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (form = program.Window("TMainForm")) != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] { return StatusOf(form).find("Skin: tervane") != std::string::npos; }));
  ASSERT_TRUE(ProgramIdle(program, form));
  EXPECT_TRUE(Skinned(form));
  ExpectListedControlsSkinned(form, {"TEdit", "TComboBox", "TListBox", "TCheckBox", "TGroupBox", "TRadioButton",
                                     "TButton"});
  const COLORREF activeTitle = TitleColour(form);
  EXPECT_TRUE(PumpUntil([&] { return KeyColourShown(program) == 0; })) << "the key colour shows (tervane)";

  // The menu bar's strip right of its items, with the pointer away.
  const Integer stripX = ScreenRectOf(form).Width() - 40;
  const TPoint strip = FirstHit(form, stripX, HTMENU);
  ASSERT_GE(strip.Y, 0) << "no menu bar";
  const auto stripColour = [&] {
    const TRect rect = ScreenRectOf(form);
    return CaptureScreen(Bounds(rect.Left + strip.X, rect.Top + strip.Y + 4, 1, 1)).At(0, 0);
  };
  const COLORREF stripBefore = stripColour();

  // The modal dialog, made while the program runs, skinned as it first shows; Esc cancels it.
  PressKey('S', TModifier::Control);
  HWND dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (dialog = program.Window("TSettingsForm")) != nullptr; }));
  ASSERT_TRUE(ProgramIdle(program, dialog));
  EXPECT_TRUE(Skinned(dialog));
  EXPECT_TRUE(PumpUntil([&] { return TitleColour(dialog) == activeTitle; })) << "the dialog's title is not the skin's";
  ExpectListedControlsSkinned(dialog, {"TEdit", "TButton"});
  EXPECT_TRUE(PumpUntil([&] { return KeyColourShown(program) == 0; })) << "the key colour shows with the dialog";
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return program.Window("TSettingsForm") == nullptr; }));
  ParkCursor();
  ASSERT_TRUE(ProgramIdle(program, form));
  EXPECT_TRUE(PumpUntil([&] { return stripColour() == stripBefore; }))
      << "the menu bar keeps another colour after the modal form";

  // The notes window beside it, skinned as it first shows.
  PressKey('N', TModifier::Control);
  HWND notes = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (notes = program.Window("TNotesForm")) != nullptr; }));
  ASSERT_TRUE(ProgramIdle(program, notes));
  EXPECT_TRUE(Skinned(notes));
  EXPECT_TRUE(PumpUntil([&] { return TitleColour(notes) == activeTitle; }))
      << "the notes window's title is not the skin's";
  ExpectListedControlsSkinned(notes, {"TEdit"});

  // Each of the project's skins, from the folder and packed, a name no skin has, and back.
  const std::pair<TSkinItem, const char*> changes[] = {{siTervanePacked, "Skin: tervane-packed"},
                                                       {siTestBasic, "Skin: test-basic"},
                                                       {siTestFlat, "Skin: test-flat"},
                                                       {siMissing, "No skin \"no-such-skin\""},
                                                       {siTervane, "Skin: tervane"}};
  for (const auto& [item, status] : changes) {
    SCOPED_TRACE(status);
    // The main form clicked (in its status line, clear of the notes window) before the change.
    const TRect main = ScreenRectOf(form);
    ClickAt({main.Right - 30, main.Bottom - 20});
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form; }));
    // The Skin menu opened while test-basic is the skin has the plain look.
    ChooseSkin(program, form, item, status, item == siTestFlat);
    SaveScreenshot("second-program-skin-" + std::to_string(item));
    EXPECT_TRUE(PumpUntil([&] { return KeyColourShown(program) == 0; })) << "the key colour shows";
    HWND group = ::FindWindowExA(form, nullptr, "TGroupBox", nullptr);
    ASSERT_NE(group, nullptr);
    if (item == siTestBasic || item == siMissing) {
      // A skin without a group box section, and no skin at all: inside, right of the radio buttons
      // and clear of the frame, the box shows the form's own background as the form shows it just
      // right of the box (never black, nor the last skin's, nor a colour of the box's own).
      EXPECT_TRUE(PumpUntil([&] {
        const TRect box = ScreenRectOf(group);
        const TPixels inside = CaptureScreen(Rect(box.Right - 16, box.Top + 24, box.Right - 4, box.Bottom - 8));
        const TPixels beside = CaptureScreen(Rect(box.Right + 6, box.Top + 24, box.Right + 7, box.Bottom - 8));
        return GroundLike(inside, beside);
      })) << "the group box's inside is not the form's background";
      // Each radio button right of its caption stands on that same ground, not on a strip of a
      // colour of its own.
      for (HWND radio = ::FindWindowExA(group, nullptr, "TRadioButton", nullptr); radio;
           radio = ::FindWindowExA(group, radio, "TRadioButton", nullptr)) {
        EXPECT_TRUE(PumpUntil([&] {
          const TRect button = ScreenRectOf(radio), box = ScreenRectOf(group);
          const TPixels ground = CaptureScreen(Rect(button.Right - 40, button.Top, button.Right, button.Bottom));
          const TPixels beside = CaptureScreen(Rect(box.Right + 6, button.Top, box.Right + 7, button.Bottom));
          return GroundLike(ground, beside);
        })) << "a radio button stands on another colour than the group box's inside";
      }
    }
    if (item == siTestBasic) {
      // Without combo button and arrow sections the combo box still shows its arrow.
      HWND combo = ::FindWindowExA(form, nullptr, "TComboBox", nullptr);
      ASSERT_NE(combo, nullptr);
      EXPECT_TRUE(PumpUntil([&] {
        const TRect box = ScreenRectOf(combo);
        const TPixels button = CaptureScreen(Rect(box.Right - 18, box.Top + 3, box.Right - 3, box.Bottom - 3));
        return CountPixelsUnlike(button, Rect(0, 0, button.Width, button.Height), button.At(0, 0)) >= 6;
      })) << "the combo box shows no arrow";
    }
    // The notes window's border window (its frame and shadow) stays under the main form.
    const auto notesWindowAbove = [&] {
      for (HWND above = ::GetWindow(form, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV))
        if (::GetWindow(above, GW_OWNER) == notes && ::IsWindowVisible(above)) return true;
      return false;
    };
    EXPECT_TRUE(PumpUntil([&] { return !notesWindowAbove(); })) << "a window of the notes form lies above the main form";
  }
  EXPECT_TRUE(Skinned(form));
  // With nothing under the pointer the menu bar keeps its own colour after the changes: the
  // project's skin draws its menu line in the form's ground, active or not (here as the form shows
  // it right of the group box), never in the hover colour of its items.
  ParkCursor();
  ASSERT_TRUE(ProgramIdle(program, form));
  HWND group = ::FindWindowExA(form, nullptr, "TGroupBox", nullptr);
  ASSERT_NE(group, nullptr);
  const auto groundColour = [&] {
    const TRect box = ScreenRectOf(group);
    return CaptureScreen(Bounds(box.Right + 6, box.Top + 24, 1, 1)).At(0, 0);
  };
  EXPECT_TRUE(PumpUntil([&] { return stripColour() == groundColour(); }))
      << "the menu bar shows another colour than the form's ground after the skin changes";

  // Closed by the title bar's close button: the rightmost title button, centred 29 pixels from
  // the form's right edge and 6 below its top in this skin's title.
  SaveScreenshot("second-program-closing");
  const TRect main = ScreenRectOf(form);
  ClickAt({main.Right - 29, main.Top + 6});
  EXPECT_EQ(program.WaitForExitCode(30000), 0u);
}

// The notes window's border window under the main form on the screen too, not only in the
// system's window order: after the main form is clicked and the skin switched, the notes window's
// title (its border window's picture) must not show where the main form lies over it. The switch's
// cross-fade gives the notes window a new border window, which a display server that puts a new
// window on top of its stack and raises one only when the system's order makes it the first
// visible window (Wine on X) would keep over the main form.
TEST_F(SecondProgram, TheNotesWindowsFrameStaysUnderTheMainFormOnTheScreen) {
  TExampleProgram program("docs_second_program.exe", "\"" + PrepareSkinFolder() + "\" tervane");
  ASSERT_TRUE(program.Started());
  HWND form = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (form = program.Window("TMainForm")) != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] { return StatusOf(form).find("Skin: tervane") != std::string::npos; }));
  ASSERT_TRUE(ProgramIdle(program, form));
  PressKey('N', TModifier::Control);
  HWND notes = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (notes = program.Window("TNotesForm")) != nullptr; }));
  ASSERT_TRUE(ProgramIdle(program, notes));
  const TRect main = ScreenRectOf(form);
  ClickAt({main.Right - 30, main.Bottom - 20});
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form; }));
  ASSERT_TRUE(ProgramIdle(program, form));
  ChooseSkin(program, form, siTervanePacked, "Skin: tervane-packed");
  ASSERT_NE(BorderWindowOf(program, notes), nullptr);
  const TRect notesRect = ScreenRectOf(notes), mainRect = ScreenRectOf(form);
  const TPoint at{mainRect.Left + 20, notesRect.Top + 12};
  ASSERT_TRUE(at.X < notesRect.Right && at.Y > mainRect.Top) << "the main form does not lie over the notes window";
  const auto mainShown = [&] {
    const COLORREF own = CaptureWindow(form).At(at.X - mainRect.Left, at.Y - mainRect.Top);
    return CaptureScreen(Bounds(at.X, at.Y, 1, 1)).At(0, 0) == own;
  };
  EXPECT_TRUE(PumpUntil(mainShown)) << "the notes window's frame shows over the main form";
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExitCode(30000), 0u);
}

}  // namespace
}  // namespace tervane::test
