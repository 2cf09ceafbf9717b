/*
 * Answers the skin command and a set of standard window messages for one element's TsCommonData,
 * and copies a container's cached bitmap behind its children. HandleCommonMessage passes a skin
 * command to HandleSkinCommand and treats the rest itself; false lets the element go on with the
 * message even when its state was changed here. Many reactions only set BackgroundChanged or
 * Updating, empty the cache or send a command to the children, rather than draw. The two painters
 * share TChildBackgroundCopy and need its order: clip, exclude the children's rectangles, then
 * copy.
 */
#include "skin/engine/commondata/CommonMessages.h"

#include <algorithm>

#include "platform/classes/Component.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/commondata/BorderPainter.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/utilities/SkinRects.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane {
namespace {

// The cast makes null, and any object that is not a component, answer false, so callers can pass
// an unchecked owner or the result of a failed cast.
bool ComponentInState(const TObject* object, TComponentStateFlag flag) {
  const auto* component = dynamic_cast<const TComponent*>(object);
  return component != nullptr && component->ComponentState().Contains(flag);
}

TWinControl* WindowedOwner(const TsCommonData& data) { return dynamic_cast<TWinControl*>(data.OwnerControl); }

// Null for a control without a window as well as for no control, so callers message only windows
// that already exist.
HWND HandleOf(TWinControl* control) {
  return control != nullptr && control->HandleAllocated() ? control->Handle() : nullptr;
}

// The bitmap object stays, at 0 by 0. A test of the CacheBitmap pointer therefore still succeeds
// afterwards and does not prove that there are pixels.
void EmptyCache(TsCommonData& data) {
  if (data.CacheBitmap) data.CacheBitmap->SetSize(0, 0);
}

// scReleaseCaches to every windowed child that has its window.
void ReleaseChildCaches(TWinControl* owner) {
  if (owner == nullptr) return;
  for (Integer i = 0; i < owner->ControlCount(); ++i)
    if (HWND child = HandleOf(dynamic_cast<TWinControl*>(owner->Controls(i)))) SendSkinCommand(child, scReleaseCaches);
}

// LParam carries the manager's address and is compared as a number, without being dereferenced. An
// element whose manager is null matches an LParam of 0.
bool ManagerMatches(const TsCommonData& data, const TMessage& message) {
  return reinterpret_cast<NativeInt>(data.GetSkinManager()) == message.LParam;
}

void SkinRemoved(TsCommonData& data, const TMessage& message) {
  if (!ManagerMatches(data, message)) return;
  // The stored pointer is dropped only while the manager is being destroyed. This has to follow
  // the match above, which still needs the manager.
  if (ComponentInState(dynamic_cast<const TObject*>(data.GetSkinManager()), csDestroying)) data.SkinManager = nullptr;
  // The indexes point into the tables of the skin that is going away; -1 stands for no entry.
  data.BorderMaskIndex = -1;
  data.SectionIndex = -1;
  data.TextureIndex = -1;
  data.HotTextureIndex = -1;
  // Stays set until something clears it: scReloadLook, scSetUpdatingFlag with a flag other than 1,
  // or CM_VISIBLECHANGED on showing. Until then scQueryUpdating answers 1.
  data.Updating = true;
  EmptyCache(data);
  TWinControl* owner = WindowedOwner(data);
  // Edits are tested first because they are windowed too and would otherwise fall into the label
  // branch. Colours marked as custom are left alone.
  if (auto* edit = dynamic_cast<TCustomEdit*>(data.OwnerControl)) {
    if (!data.CustomColor) edit->SetColor(clWindow);
    if (!data.CustomFont) edit->Font()->SetColor(clWindowText);
    if (edit->HandleAllocated()) ::RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  } else if (owner != nullptr) {
    // Reaches direct children only; labels inside a nested container are not touched by this loop.
    for (Integer i = 0; i < owner->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(owner->Controls(i))) label->Font()->SetColor(clWindowText);
  }
}

// Command 19: whether what the element paints varies across it (a gradient, a texture).
bool AnswerPatterned(TMessage& message, TsCommonData& data) {
  // Without a section the message stays unanswered, with LParam and Result as they came.
  const TsGeneralData* section = data.Section();
  if (section == nullptr) return false;
  bool patterned;
  // A fully transparent element shows its parent, so its own gradient and image do not count.
  // Otherwise a gradient of 0 and an image of 30 add up to 30 and answer 1, while 0 and 0 leave
  // the answer to MustRepaintWithParent.
  if (section->Transparency == 100 && data.OwnerControl != nullptr && data.OwnerControl->Parent() != nullptr)
    patterned = data.ParentIsPatterned();
  else
    patterned = section->GradientPercent + section->ImagePercent > 0 || data.MustRepaintWithParent();
  message.LParam = patterned ? 1 : 0;
  message.Result = patterned ? 1 : 0;
  return true;
}

void BackgroundMoved(const TMessage& message, TsCommonData& data) {
  const bool withParent = data.MustRepaintWithParent();
  // Combined with the old value so that a change already pending is not lost when the element does
  // not repaint with its parent.
  data.BackgroundChanged = data.BackgroundChanged || withParent;
  TWinControl* owner = WindowedOwner(data);
  if (owner == nullptr) return;
  // A low word of 1 also invalidates the window with all its descendants. This comes before the
  // withParent test, so it happens even for an element that does not depend on its parent.
  if (message.WParamLo() == 1 && owner->HandleAllocated())
    ::RedrawWindow(owner->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN);
  if (!withParent) return;
  // A child that hands the command to HandleSkinCommand passes it on in the same way, so it
  // travels down the tree until it meets an element that does not repaint with its parent.
  for (Integer i = 0; i < owner->ControlCount(); ++i) {
    TControl* child = owner->Controls(i);
    if (!ComponentInState(child, csDestroying)) PerformSkinCommand(child, scBackgroundMoved, 0, 0);
  }
}

// Command 21: the flat colour of the element, blended over its parent's by the transparency. The
// same rule as GetBackgroundColour, so that a painted background and a queried one meet without a
// seam; without a parent the element's own colour stands for it.
bool AnswerBackgroundColour(TMessage& message, TsCommonData& data) {
  TControl* owner = data.OwnerControl;
  if (owner == nullptr) return false;
  if (!data.Skinned()) {
    message.Result = ColorToRGB(owner->Color());
    return true;
  }
  // The dereference relies on the Skinned() test above.
  const TsGeneralData& section = *data.Section();
  const Integer transparency = section.Transparency;
  // Covers only a parentless element with some transparency: at 100 it answers its own colour, at
  // 40 the section's colour blended over its own. At 0 it takes the other branch, as does any
  // element with a parent.
  if (owner->Parent() == nullptr && transparency > 0) {
    const TColor own = ColorToRGB(owner->Color());
    message.Result = transparency >= 100 ? own : ColourOverParent(ColorToRGB(section.Color), own, transparency);
  } else {
    // The rule of GetBackgroundColour, custom colour included (at transparency 0 a custom-coloured
    // element answers its own colour, not the section's): one answer for one element everywhere.
    message.Result = data.GetBackgroundColour(0, nullptr);
  }
  return true;
}

}  // namespace

// Queries that find their data return true, as does scSetPrintTarget. The other notices and
// setters return false after doing their work, so the element's own handling still sees them.
bool HandleSkinCommand(TMessage& message, TsCommonData* data) {
  if (data == nullptr || !IsSkinCommand(message)) return false;
  const Word command = SkinCommandOf(message);
  // Has to stay ahead of the switch, where several cases turn LParam into a pointer and read or
  // write through it.
  if (IsPointerCommand(command) && !SkinCommandIsTrusted(message)) return false;
  const Word lo = SkinCommandFlagOf(message);
  switch (command) {
    case scSkinApplied:
      if (ManagerMatches(*data, message)) {
        data->UpdateIndexes();
        data->UpdateTransparencyState(false);
      }
      return false;
    case scSkinRemoved: SkinRemoved(*data, message); return false;
    case scReloadLook:
      if (ManagerMatches(*data, message)) {
        data->BackgroundChanged = true;
        // Ends the updating state that SkinRemoved set.
        data->Updating = false;
        data->ApplySkinColours(true);
        data->UpdateTransparencyState(false);
      }
      return false;
    case scQueryHandled: message.Result = 1; return true;
    // Only a flag of exactly 1 sets it; any other value clears it.
    case scSetUpdatingFlag: data->Updating = lo == 1; return false;
    case scSetImmediatePaint: data->PaintAtOnce = lo == 1; return false;
    case scQueryUpdating: message.Result = data->BackgroundChanged || data->Updating ? 1 : 0; return true;
    case scQueryPartlyHidden: message.Result = data->PartlyHidden ? 1 : 0; return true;
    case scAssignSection:
      if (message.LParam != 0) data->SetSkinSection(reinterpret_cast<const TacSectionInfo*>(message.LParam)->Name);
      return false;
    case scFlagBackgroundChanged: data->BackgroundChanged = true; return false;
    case scQueryPatterned: return AnswerPatterned(message, *data);
    case scBackgroundMoved: BackgroundMoved(message, *data); return false;
    case scQueryBackgroundColour: return AnswerBackgroundColour(message, *data);
    case scFlagPartlyHidden: data->PartlyHidden = true; return false;
    case scQuerySectionIndex:
      // The index goes into the sender's structure, not into Result, and is -1 once SkinRemoved
      // has run.
      if (message.LParam != 0) reinterpret_cast<TacSectionInfo*>(message.LParam)->SkinIndex = data->SectionIndex;
      return true;
    case scReleaseCaches:
      // An element that has no cache bitmap does not pass the command on to its children either.
      if (!data->CacheBitmap) return false;
      ReleaseChildCaches(WindowedOwner(*data));
      EmptyCache(*data);
      // The emptied cache holds no picture any more, so it has to be marked as out of date.
      data->BackgroundChanged = true;
      return false;
    case scQueryBackground:
      if (message.LParam != 0)
        data->AnswerBackgroundQuery(*reinterpret_cast<TsBackgroundQuery*>(message.LParam), 0, nullptr);
      return true;
    case scQuerySkinState:
      // An LParam of 1 turns the query into a request to update the state, and Result is then left
      // as it came.
      if (message.LParam == 1)
        data->UpdateTransparencyState(true);
      else
        message.Result = data->SkinState;
      return true;
    // The pointer is converted to TObject before it becomes a number, so the receiver must read it
    // back as a TObject and cast down from there; a base class may lie at a different address.
    case scQueryCommonData: message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(data)); return true;
    case scSetPrintTarget:
      // A device context in LParam starts printing and 0 ends it: the ssPrinting bit and
      // PrintTarget change together, and the other state bits are kept.
      if (message.LParam != 0)
        data->SkinState |= ssPrinting;
      else
        data->SkinState &= static_cast<Word>(~ssPrinting);
      data->PrintTarget = reinterpret_cast<HDC>(message.LParam);
      message.Result = 1;
      return true;
    // Handled: left to the control's own handling, the answer would be overwritten on the way.
    case scQueryAppObject: message.Result = reinterpret_cast<NativeInt>(Application); return true;
    default: return false;
  }
}

// Apart from skin commands, only WM_UPDATEUISTATE can return true, and only for a skinned element.
bool HandleCommonMessage(TMessage& message, TsCommonData* data) {
  if (data == nullptr) return false;
  if (IsSkinCommand(message)) return HandleSkinCommand(message, data);
  TControl* owner = data->OwnerControl;
  TWinControl* windowed = WindowedOwner(*data);
  switch (message.Msg) {
    case WM_MOVE:
      if (data->MustRepaintWithParent()) {
        data->BackgroundChanged = true;
        // Sent to the owner itself: when it comes back through HandleSkinCommand, BackgroundMoved
        // informs the children.
        if (owner != nullptr) PerformSkinCommand(owner, scBackgroundMoved, 0, 1);
        data->ReleaseGlow();
      }
      return false;
    case WM_SIZE: {
      if (!data->Skinned()) return false;
      data->BackgroundChanged = true;
      const TsGeneralData* section = data->Section();
      // A gradient changes with the element's size, so children that stayed in place now lie over
      // different colours.
      if (windowed != nullptr && section != nullptr && section->GradientPercent > 0) {
        for (Integer i = 0; i < windowed->ControlCount(); ++i) {
          TControl* child = windowed->Controls(i);
          // A child anchored right or bottom is moved or stretched along with its parent, so it is
          // left to its own reaction to that.
          if (ComponentInState(child, csDestroying) || child->Anchors().Contains(akRight) || child->Anchors().Contains(akBottom))
            continue;
          PerformSkinCommand(child, scBackgroundMoved, 0, 1);
        }
      }
      data->ReleaseGlow();
      return false;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // A control outside the tab order, or one that cannot take the focus, keeps its flags
      // unchanged.
      if (windowed == nullptr || !windowed->CanFocus() || !windowed->TabStop()) return false;
      const bool focused = message.Msg == WM_SETFOCUS;
      data->BackgroundChanged = true;
      data->Focused = focused;
      const TsGeneralData* section = data->Section();
      // Gaining the focus redraws only when the section has more than one state, and Skinned()
      // must come first because it guards the section pointer. Losing it asks for neither: with
      // States at 1, focus in redraws nothing, but focus out redraws a visible element.
      const bool repaint = focused ? data->Skinned() && IsSkinColouredKind(data->ControlKind) && section->States > 1
                                   : IsSkinColouredKind(data->ControlKind) && windowed->Visible();
      if (repaint && windowed->HandleAllocated())
        ::RedrawWindow(windowed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return false;
    }
    case WM_FONTCHANGE:
    case CM_ENABLEDCHANGED:
      // Both messages reset hover and focus, but the glow goes only if the owner is now disabled.
      data->MouseAbove = false;
      data->Focused = false;
      if (owner != nullptr && !owner->Enabled()) data->ReleaseGlow();
      return false;
    case WM_CONTEXTMENU:
      // The menu is hooked before false lets the owner go on with the message.
      if (owner != nullptr && owner->PopupMenu() != nullptr) {
        auto* manager = dynamic_cast<TsSkinManager*>(data->GetSkinManager());
        if (manager != nullptr && manager->SkinableMenus() != nullptr)
          manager->SkinableMenus()->HookPopup(owner->PopupMenu(), manager->Active());
      }
      return false;
    case WM_UPDATEUISTATE:
      // True keeps the message from a skinned element's further handling. For an unskinned one,
      // the null arguments return the window to its default theme, provided the entry point was
      // found.
      if (data->Skinned()) return true;
      if (HWND handle = HandleOf(windowed)) {
        if (TSetWindowTheme setTheme = SetWindowThemeEntry()) setTheme(handle, nullptr, nullptr);
      }
      return false;
    case WM_PARENTNOTIFY:
      // The low word names the event, so only the creation of a child window is reported.
      if (message.WParamLo() == WM_CREATE && windowed != nullptr) NotifyParentFormOfChange(windowed);
      return false;
    case CM_VISIBLECHANGED:
      if (!data->CacheBitmap) return false;
      // WParam is nonzero on showing. On hiding, the pixels of the element and of its windowed
      // children are given up; either way the background counts as changed.
      if (message.WParam != 0) {
        data->Updating = false;
      } else {
        EmptyCache(*data);
        ReleaseChildCaches(windowed);
      }
      data->BackgroundChanged = true;
      return false;
    case CM_MOUSEENTER: {
      if (ComponentInState(owner, csDesigning) || !data->Skinned()) return false;
      if (!IsKindWithoutHover(data->ControlKind)) data->MouseAbove = true;
      TsSkinManager* defaultManager = DefaultManager();
      // MouseAbove is already set by now, so an element without a window still records the hover.
      if (windowed == nullptr || defaultManager == nullptr) return false;
      if (windowed->HandleAllocated()) defaultManager->SetActiveControl(windowed->Handle());
      if (!IsKindWithoutGlow(data->ControlKind)) data->UpdateGlow(false, nullptr);
      // BackgroundChanged is set before the message because SendMessage returns only after the
      // window has processed it.
      if (IsSkinColouredKind(data->ControlKind) && data->Section()->States > 1 && windowed->HandleAllocated()) {
        data->BackgroundChanged = true;
        ::SendMessageA(windowed->Handle(), WM_NCPAINT, 0, 0);
      }
      return false;
    }
    case CM_MOUSELEAVE:
      if (ComponentInState(owner, csDesigning) || !data->Skinned()) return false;
      if (!IsKindWithoutHover(data->ControlKind)) data->MouseAbove = false;
      if (!IsKindWithoutGlow(data->ControlKind)) {
        ReleaseAllGlowEffects(false);
        // Every halo is gone and the ids start again: this element's id must not name a later one.
        data->GlowId = -1;
      }
      // Unlike on entering, the number of states is not tested here.
      if (owner != nullptr && owner->Visible() && IsSkinColouredKind(data->ControlKind)) {
        data->BackgroundChanged = true;
        if (HWND handle = HandleOf(windowed)) ::SendMessageA(handle, WM_NCPAINT, 0, 0);
      }
      return false;
    case CM_SHOWINGCHANGED:
      if (owner != nullptr && owner->Visible()) data->AfterLoaded();
      return false;
    default: return false;
  }
}

namespace {

// Saves the context and limits it to the clip rectangle; the copy of the cache and the restore
// are the same for both painters.
class TChildBackgroundCopy {
 public:
  // The corners are filled before Copy reads the cache. The context is saved in the initialiser,
  // ahead of the clipping in the body.
  TChildBackgroundCopy(TsCommonData& data, bool paintBorder, HDC dc, const TRect& clip) : saved_(dc), dc_(dc) {
    if (paintBorder) PaintBorderOverParent(data, 0);
    ::IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
  }
  // Exclusions add up and affect only what is drawn later, so each call must come before Copy.
  void Exclude(const TRect& rect) { ::ExcludeClipRect(dc_, rect.Left, rect.Top, rect.Right, rect.Bottom); }
  // Only source's top-left counts; the size comes from clip. With source at (5, 7) and a clip of
  // (10, 20, 110, 70), 100 by 50 pixels go from (5, 7) in the cache to (10, 20) in the context.
  void Copy(TsCommonData& data, const TRect& source, const TRect& clip) {
    ::BitBlt(dc_, clip.Left, clip.Top, clip.Width(), clip.Height(), data.CacheBitmap->Canvas()->Handle(), source.Left,
             source.Top, SRCCOPY);
  }

 private:
  TSavedDC saved_;
  HDC dc_;
};

}  // namespace

void PaintChildControlsBackground(TWinControl* container, TsCommonData& data, const TRect& source, bool paintBorder,
                                  HDC dc, const TRect& clip) {
  if (!data.CacheBitmap || container == nullptr) return;
  TChildBackgroundCopy copy(data, paintBorder, dc, clip);
  for (Integer i = 0; i < container->ControlCount(); ++i) {
    TControl* child = container->Controls(i);
    // A child wholly outside the clip rectangle needs no exclusion, since nothing is drawn there.
    if (!child->Visible() || !RectsOverlap(child->BoundsRect(), clip)) continue;
    if (ComponentInState(child, csDesigning) || child->ControlStyle().Contains(csOpaque) ||
        dynamic_cast<TWinControl*>(child) == nullptr)
      copy.Exclude(child->BoundsRect());
  }
  copy.Copy(data, source, clip);
}

void PaintWindowChildrenBackground(HWND window, TsCommonData& data, const TRect& source, bool paintBorder, HDC dc,
                                   const TRect& clip) {
  if (!data.CacheBitmap || window == nullptr) return;
  TChildBackgroundCopy copy(data, paintBorder, dc, clip);
  RECT parentRect{};
  ::GetWindowRect(window, &parentRect);
  TacSkinTables* manager = DefaultSkinTables();
  // Walks the direct child windows in Z order, from the topmost down.
  for (HWND child = ::GetTopWindow(window); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT bounds{};
    ::GetWindowRect(child, &bounds);
    // Coordinates count from the window's outer corner, not its client area, and dc must use the
    // same origin. With the window at (100, 50), a child at (110, 80, 160, 100) becomes (10, 30,
    // 60, 50).
    const TRect rect = Rect(bounds.left - parentRect.left, bounds.top - parentRect.top, bounds.right - parentRect.left,
                            bounds.bottom - parentRect.top);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_EXSTYLE));
    // A longer class name is cut to 15 characters, which still cannot equal "Button".
    char className[16] = {};
    ::GetClassNameA(child, className, sizeof className);
    // The button type is the style's low four bits, and only a "Button" window has them: another
    // class's style bits may read as a group box.
    const bool groupBox = (style & 0x0F) == BS_GROUPBOX && ::lstrcmpiA(className, "Button") == 0;
    if (!groupBox || (exStyle & WS_EX_CLIENTEDGE) != 0) {
      copy.Exclude(rect);
      continue;
    }
    // Without default tables the frame cannot be measured, so the group box gets the background
    // over its whole area.
    if (manager == nullptr) continue;
    const Integer section = SectionIndexOf(manager, "GROUPBOX");
    const Integer mask = section >= 0 ? InheritedImageIndexOf(manager, section, "GROUPBOX", "BORDERSMASK") : -1;
    // The answer is used as the caption's height: with rect.Top at 30 and an answer of 16, rows 30
    // to 45 are left out, and 0 leaves out nothing.
    const Integer caption = static_cast<Integer>(SendSkinCommand(child, scQueryHostInfo));
    copy.Exclude(Rect(rect.Left, rect.Top, rect.Right, rect.Top + caption));
    // Without a usable border mask, which includes the -1 of a missing section, only the caption
    // band is left out.
    if (!ImageIndexValid(manager, mask)) continue;
    // The three strips leave the middle open. For a box from 10 to 210 across with side widths of
    // 4, columns 10 to 13 and 206 to 209 are excluded and those between receive the background.
    copy.Exclude(Rect(rect.Left, rect.Top, rect.Left + MaskLeftWidth(*manager, mask), rect.Bottom));
    copy.Exclude(Rect(rect.Right - MaskRightWidth(*manager, mask), rect.Top, rect.Right, rect.Bottom));
    copy.Exclude(Rect(rect.Left, rect.Bottom - MaskBottomWidth(*manager, mask), rect.Right, rect.Bottom));
  }
  copy.Copy(data, source, clip);
}

}  // namespace tervane
