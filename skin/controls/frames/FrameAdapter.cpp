/*
 * Takes over the message procedure of the frame that owns the adapter and paints that frame from
 * the skin. WndProc first answers the skin commands that hold in every skin state, hands
 * everything to the saved procedure while no skin applies, and sends the rest to
 * SkinnedSkinCommand or SkinnedMessage. Erase, paint and print messages end in PaintFrame, which
 * fills a plain look directly and takes other looks from CacheBitmap, rebuilt by PrepareCache once
 * BackgroundChanged is set. LetGoOfFrame clears frame_ while the object may still be alive, so
 * code that continues after CallSaved checks lifetime_.Pending() before it touches the frame
 * again.
 */
#include "skin/controls/frames/FrameAdapter.h"

#include <cstring>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Frame.h"
#include "platform/ui/windows/Menus.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commondata/BorderPainter.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

namespace frame_adapter {

constexpr const char* kDefaultSection = "GROUPBOX";
// The component library's notices that visibility or showing changed, and that the mouse came in.
constexpr Cardinal kVisibleChanged = 0xB00B;
constexpr Cardinal kMouseEntered = 0xB013;
constexpr Cardinal kShowingChanged = 0xB019;

// Null both when the skin data has no manager and when its manager is a TacSkinTables of another
// class, so callers test the result before use.
TsSkinManager* ManagerOf(const TsCommonData& data) { return dynamic_cast<TsSkinManager*>(data.GetSkinManager()); }

bool SkinActive(const TsCommonData& data) {
  const TacSkinTables* manager = data.GetSkinManager();
  return manager != nullptr && manager->LoadedSkin().Active;
}

// Any non-zero result counts as yes; a control that leaves the result at 0 counts as no.
bool Answers(TControl* control, Word command) { return PerformSkinCommand(control, command) != 0; }

bool Designed(const TComponent& component) { return component.ComponentState().Contains(csDesigning); }

// Skin commands name their manager by its tables' address.
NativeInt ParamOf(const TacSkinTables* manager) { return reinterpret_cast<NativeInt>(manager); }

// The part of `from` at `at` as large as `to` (what lies outside `from` is left).
void CopyDibArea(const TDib& from, TPoint at, TDib& to) {
  // The copy below moves four bytes per pixel, so any other pixel format on either side leaves
  // `to` as it was.
  if (from.PixelFormat() != pf32bit || to.PixelFormat() != pf32bit) return;
  for (Integer y = 0; y < to.Height(); ++y) {
    const Integer sourceY = at.Y + y;
    // With at.Y = -3 the rows y = 0 to 2 map to source rows -3 to -1 and are skipped; row 3
    // receives source row 0. Columns follow the same rule.
    if (sourceY < 0 || sourceY >= from.Height()) continue;
    for (Integer x = 0; x < to.Width(); ++x) {
      const Integer sourceX = at.X + x;
      if (sourceX < 0 || sourceX >= from.Width()) continue;
      std::memcpy(to.ScanLine(y) + 4 * x, from.ScanLine(sourceY) + 4 * sourceX, 4);
    }
  }
}

// A DC of the frame taken when none was given, released with the object.
class TFrameDC {
 public:
  // own_ follows from `given` being null, not from GetDC succeeding, which is why the destructor
  // tests dc_ as well. A DC handed in stays the caller's to release.
  TFrameDC(HWND window, HDC given) : window_(window), dc_(given ? given : ::GetDC(window)), own_(!given) {}
  ~TFrameDC() {
    if (own_ && dc_) ::ReleaseDC(window_, dc_);
  }
  TFrameDC(const TFrameDC&) = delete;
  TFrameDC& operator=(const TFrameDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  bool own_;
};


}  // namespace frame_adapter

using namespace frame_adapter;

TsFrameAdapter::TsFrameAdapter(TComponent* owner) : TComponent(owner) {
  frame_ = dynamic_cast<TCustomFrame*>(owner);
  // Nothing is hooked before this: the base's destructor takes the component out of its owner.
  if (!frame_) throw Exception("TsFrameAdapter adapter must be placed on the handled frame");
  skinData_ = std::make_unique<TsCommonData>(this, true);
  // An empty section, or one that merely repeats the class name, counts as not chosen and gets the
  // default; a section named otherwise is kept.
  if (skinData_->SkinSection.empty() || skinData_->SkinSection == AnsiUpperCase(ClassName()))
    skinData_->SetSkinSection(kDefaultSection);
  skinData_->ControlKind = kFrameControlKind;
  skinData_->OwnerControl = frame_;
  // Hooking comes last because WndProc reads skinData_ and frame_ from the first message on.
  hook_ = TacWindowProcHook::Install(frame_, TWndMethod(this, &TsFrameAdapter::WndProc));
}

TsFrameAdapter::~TsFrameAdapter() { LetGoOfFrame(); }

void TsFrameAdapter::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // Freed while a message of the frame runs through it: the frame goes now, the memory later.
  if (lifetime_.Busy()) LetGoOfFrame();
}

void TsFrameAdapter::LetGoOfFrame() {
  // The scroll handler goes first, while the frame still has this adapter's procedure and frame_
  // is still set.
  FreeScrollHandler();
  // hook_ is emptied before Release runs, so a CallSaved reached during the release finds null and
  // does nothing, and a second LetGoOfFrame has nothing left to release.
  if (hook_) std::exchange(hook_, nullptr)->Release();
  frame_ = nullptr;
}

void TsFrameAdapter::AfterConstruction() {
  // The frame answers scQueryHandled with 1 through the procedure hooked in the constructor.
  // Without a window handle the indexes are looked up regardless of the answer.
  if (frame_ && (Answers(frame_, scQueryHandled) || !frame_->HandleAllocated())) skinData_->UpdateIndexes();
}

void TsFrameAdapter::Loaded() {
  TComponent::Loaded();
  // The constructor has already hooked the frame, so this question normally comes back to
  // SkinCommandAnsweredFirst. Without a manager there are no section indexes to look up.
  if (!frame_ || !Answers(frame_, scQueryHandled) || !skinData_->GetSkinManager()) return;
  skinData_->UpdateIndexes();
  if (!SkinActive(*skinData_) || Designed(*this)) return;
  HookPopupMenus();
  TsSkinManager* manager = ManagerOf(*skinData_);
  if (skinData_->Skinned() && manager && manager->SkinningRules().Contains(srThirdParty))
    NotifyParentFormOfChange(frame_);
}

void TsFrameAdapter::CallSaved(TMessage& message) {
  // Once the hook is released the message is dropped with its Result unchanged.
  if (hook_) hook_->CallSaved(message);
}

void TsFrameAdapter::PassToControls(TMessage& message) {
  if (frame_) BroadcastToControls(frame_, message);
}

// Plain means that the look does not depend on state: PaintFrame then fills one colour and keeps
// no cache, and the erase message does the painting. Otherwise the picture comes from the cache.
bool TsFrameAdapter::Plain() const { return !skinData_->NeedsStateRepaint(); }

void TsFrameAdapter::RedrawWhole() {
  if (frame_ && frame_->HandleAllocated())
    ::RedrawWindow(frame_->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

void TsFrameAdapter::HookPopupMenus() {
  TsSkinManager* manager = ManagerOf(*skinData_);
  if (!manager || !manager->SkinnedPopups() || !manager->SkinableMenus()) return;
  for (Integer i = 0; i < frame_->ComponentCount(); ++i)
    if (auto* popup = dynamic_cast<TPopupMenu*>(frame_->Components(i))) manager->SkinableMenus()->HookPopup(popup, true);
}

void TsFrameAdapter::FreeScrollHandler() { scrollHandler_.reset(); }

void TsFrameAdapter::UpdateScrollHandler() { UpdateScrollWndHandler(*skinData_, scrollHandler_); }

// ---- messages ---------------------------------------------------------------------------------------

void TsFrameAdapter::WndProc(TMessage& message) {
  // Keeps the object's memory until the outermost message returns, even if the program's code
  // frees the frame in between. It must stay the first statement, since everything below uses
  // members.
  const TDeferredDeletion::TCallScope call(lifetime_);
  // An address of another thread's or process's choosing is followed by no one here.
  if (!SkinCommandIsTrusted(message)) {
    message.Result = 0;
    return;
  }
  if (Designed(*this)) return CallSaved(message);
  if (IsSkinCommand(message) && SkinCommandAnsweredFirst(message)) return;

  const bool destroying = ComponentState().Contains(csDestroying) || !frame_ ||
                          frame_->ComponentState().Contains(csDestroying);
  // An unskinned, inactive or dying frame behaves as if the adapter were not there, apart from the
  // one case below.
  if (destroying || !skinData_->Skinned() || !SkinActive(*skinData_)) {
    TsSkinManager* manager = ManagerOf(*skinData_);
    if (!destroying && manager && SkinActive(*skinData_) &&
        (message.Msg == kVisibleChanged || message.Msg == kShowingChanged) && frame_->HandleAllocated()) {
      // The frame has just been shown or hidden with an active skin but without skin data that
      // applies, so its section is looked up again and its controls are told. This message itself
      // still goes to the saved procedure.
      skinData_->UpdateIndexes();
      // The manager's address travels in LParam because receivers such as this class compare it
      // with their own manager and ignore a notice from another one.
      TMessage applied{SM_ALPHACMD, SkinCommandWParam(scSkinApplied, 1), ParamOf(manager), 0};
      PassToControls(applied);
    }
    return CallSaved(message);
  }
  if (IsSkinCommand(message)) return SkinnedSkinCommand(message);
  SkinnedMessage(message);
}

// Commands answered whatever the skin's state; false for the others (they go on).
bool TsFrameAdapter::SkinCommandAnsweredFirst(TMessage& message) {
  TacSkinTables* manager = skinData_->GetSkinManager();
  // Without a manager this is false, so the applied, removed and reload notices are then
  // swallowed: they return true with nothing done.
  const bool fromManager = manager != nullptr && message.LParam == ParamOf(manager);
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (!fromManager) return true;
      PassToControls(message);
      HandleCommonMessage(message, skinData_.get());
      HookPopupMenus();
      return true;
    case scSkinRemoved:
      if (!fromManager) return true;
      // The skinned scroll bars go before the skin data handles the removal; the SWP_FRAMECHANGED
      // call below then makes Windows recalculate the non-client area they occupied.
      FreeScrollHandler();
      HandleCommonMessage(message, skinData_.get());
      PassToControls(message);
      if (frame_->HandleAllocated())
        ::SetWindowPos(frame_->Handle(), nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      RedrawWhole();
      return true;
    case scReloadLook:
      if (!fromManager) return true;
      HandleCommonMessage(message, skinData_.get());
      // The section may have another index in the reloaded tables, so it is looked up before the
      // controls are told and the frame is redrawn.
      skinData_->UpdateIndexes();
      PassToControls(message);
      RedrawWhole();
      UpdateScrollHandler();
      return true;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scPrepareRepaint:
      PassToControls(message);
      // Returning false lets the command go on to the frame's own handling after the controls have
      // had it.
      return false;
    case scQuerySectionIndex:
      // LParam is followed as a pointer to a TacSectionInfo, hence the check for null and for the
      // sender before the write.
      if (message.LParam != 0 && SkinCommandIsTrusted(message))
        reinterpret_cast<TacSectionInfo*>(message.LParam)->SkinIndex = skinData_->SectionIndex;
      return true;
    // Drawing is switched off during the scroll when the background depends on the frame's
    // position or pattern, since moved pixels would no longer match it. scScrollEnd tests the same
    // condition, switches drawing on again and redraws everything.
    case scScrollBegin:
      if (Answers(frame_, scQueryPatterned) || skinData_->MustRepaintWithParent())
        ::SendMessageA(frame_->Handle(), WM_SETREDRAW, 0, 0);
      return false;
    case scScrollEnd:
      if (Answers(frame_, scQueryPatterned) || skinData_->MustRepaintWithParent()) {
        ::SendMessageA(frame_->Handle(), WM_SETREDRAW, 1, 0);
        RedrawWhole();
      }
      return false;
    case scQueryAppObject:
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return true;
    default:
      return false;
  }
}

void TsFrameAdapter::SkinnedSkinCommand(TMessage& message) {
  TsCommonData& data = *skinData_;
  switch (SkinCommandOf(message)) {
    case scUpdateFinished:
      // Paint messages that arrived during an update left Updating set and drew nothing; this
      // redraw makes up for them. It leaves the child windows out, and RepaintChildControls sees
      // to those.
      if (data.Updating || Plain()) {
        data.Updating = false;
        ::RedrawWindow(frame_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      }
      RepaintChildControls(frame_);
      return;
    case scSetUpdatingFlag:
      // A low word of exactly 1 starts the updating state, and any other value ends it. The same
      // command is then performed on each direct control, so the children pause and resume with
      // the frame.
      data.SetUpdating(LOWORD(message.WParam) == 1);
      for (Integer i = 0; i < frame_->ControlCount(); ++i)
        frame_->Controls(i)->Perform(message.Msg, message.WParam, message.LParam);
      return;
    case scQueryUpdating:
      message.Result = !(data.SkinState & ssPlainBackground) && data.Updating ? 1 : 0;
      return;
    case scQueryPatterned: {
      // A section with GradientPercent 30 and ImagePercent 0 gives 30 and answers 1. With both 0
      // the answer is 1 only when the look must be repainted with its parent, and without a
      // section it is 0.
      const TsGeneralData* section = data.Section();
      message.Result =
          section && (section->GradientPercent + section->ImagePercent > 0 || data.MustRepaintWithParent()) ? 1 : 0;
      return;
    }
    case scQueryBackgroundColour:
      // A look that changes with the state has no single colour.
      if (!Plain()) {
        message.Result = KeyColour;
        return;
      }
      HandleCommonMessage(message, &data);
      return;
    default:
      HandleCommonMessage(message, &data);
      return;
  }
}

void TsFrameAdapter::SkinnedMessage(TMessage& message) {
  TsCommonData& data = *skinData_;
  const bool designed = frame_->ComponentState().Contains(csDesigning);
  switch (message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
      // A new size always outdates the cached picture, but a move does so only when the look shows
      // the parent behind it. A flag already set stays set until PrepareCache clears it.
      data.BackgroundChanged = data.BackgroundChanged || message.Msg == WM_SIZE || data.MustRepaintWithParent();
      if (data.BackgroundChanged) {
        TMessage flag{SM_ALPHACMD, SkinCommandWParam(scFlagBackgroundChanged, 1), 0, 0};
        frame_->Broadcast(flag);
      }
      if (message.Msg == WM_SIZE) ::InvalidateRect(frame_->Handle(), nullptr, TRUE);
      return CallSaved(message);
    case WM_PAINT:
      if (designed || !frame_->Parent() || ComponentState().Contains(csDestroying)) return CallSaved(message);
      PaintWindow(reinterpret_cast<HDC>(message.WParam));
      message.Result = 0;
      return;
    case WM_ERASEBKGND:
      if (designed || !frame_->Showing()) return CallSaved(message);
      if (AnimationPlaying()) return;
      data.Updating = data.IsUpdating();
      // A state-dependent look with an outdated cache is not drawn here; WM_PAINT follows and
      // PaintFrame rebuilds the cache there. The result of 1 still tells Windows that the
      // background is done, so it does not erase with the class brush.
      if (!data.Updating && (Plain() || !data.BackgroundChanged)) PaintFrame(reinterpret_cast<HDC>(message.WParam));
      message.Result = 1;
      return;
    case WM_NCPAINT:
      if (designed) return CallSaved(message);
      data.Updating = data.IsUpdating();
      message.Result = 0;
      return;
    case WM_PARENTNOTIFY: {
      const Word event = LOWORD(message.WParam);
      // Children made while the frame itself is loading or being created cause neither a notice to
      // the form nor a scroll bar reload.
      if ((event == WM_CREATE || event == WM_DESTROY) && !ComponentState().Contains(csLoading) &&
          !frame_->ControlState().Contains(csCreating)) {
        TsSkinManager* manager = ManagerOf(data);
        if (event == WM_CREATE && manager && manager->SkinningRules().Contains(srThirdParty))
          NotifyParentFormOfChange(frame_);
        CallSaved(message);
        // The saved procedure can run program code that frees the frame. frame_ is then null and
        // the scroll handler gone, so nothing may follow.
        if (lifetime_.Pending()) return;
        if (scrollHandler_) scrollHandler_->ReloadScrollInfo(false);
        return;
      }
      return CallSaved(message);
    }
    case WM_PRINT: {
      data.Updating = false;
      const auto dc = reinterpret_cast<HDC>(message.WParam);
      if (ControlCanPaint(frame_)) {
        PaintFrame(dc);
        if (scrollHandler_) scrollHandler_->PaintScrollBars(dc, -1);
      }
      return;
    }
    case kVisibleChanged:
      data.BackgroundChanged = true;
      CallSaved(message);
      if (lifetime_.Pending()) return;
      // The command returns through this adapter's own WndProc, where the manager's address makes
      // it count as genuine; the reload, the redraw and the scroll handler update all happen
      // there.
      if (TsSkinManager* manager = ManagerOf(data); manager && frame_->HandleAllocated())
        SendSkinCommand(frame_->Handle(), scReloadLook, ParamOf(manager));
      return;
    case kMouseEntered:
      if (designed) return;
      CallSaved(message);
      if (lifetime_.Pending()) return;
      if (TsSkinManager* manager = DefaultManager(); manager && frame_->HandleAllocated())
        manager->SetActiveControl(frame_->Handle());
      return;
    case kShowingChanged: {
      CallSaved(message);
      if (lifetime_.Pending()) return;
      UpdateScrollHandler();
      TsSkinManager* manager = ManagerOf(data);
      if (manager && manager->SkinningRules().Contains(srThirdParty)) NotifyParentFormOfChange(frame_);
      return;
    }
    default:
      return CallSaved(message);
  }
}

// ---- painting ---------------------------------------------------------------------------------------

void TsFrameAdapter::PaintWindow(HDC given) {
  // This must precede BeginPaint: the whole client area is marked for erasing, so BeginPaint sends
  // WM_ERASEBKGND, and that message paints a plain frame. The block below therefore handles just
  // the other looks.
  if (!frame_->ComponentState().Contains(csDestroying) && frame_->Parent() && Plain())
    ::InvalidateRect(frame_->Handle(), nullptr, TRUE);
  const TPaintDC paint(frame_->Handle());  // EndPaint however the painting ends
  const TFrameDC dc(frame_->Handle(), given);
  const TSavedDC saved(dc.Get());
  if (!Plain()) {
    skinData_->Updating = skinData_->IsUpdating();
    if (!skinData_->Updating) PaintFrame(dc.Get());
  }
}

void TsFrameAdapter::PaintFrame(HDC dc) {
  TsCommonData& data = *skinData_;
  // While an animation plays, the frame is drawn only into the DC the animation prints to; drawing
  // to the screen would show through it.
  if (!dc || (AnimationPlaying() && dc != data.PrintTarget)) return;
  const Integer width = frame_->Width(), height = frame_->Height();
  if (!Plain()) {
    const TSavedDC saved(dc);
    data.Updating = data.IsUpdating();
    if (data.Updating) return;
    const TsGeneralData* section = data.Section();
    if (data.BorderMaskIndex < 0 && section && section->Transparency == 100) {
      // Fully transparent: exactly what the parent shows behind the frame.
      TsBackgroundQuery query;
      QueryControlBackground(query, frame_, false);
      if (query.Kind == bqBitmap && query.Bmp) {
        TBitmap behind(width, height, pf32bit);
        // The query's offset is added to the frame's position in its parent: a frame at Left 10,
        // Top 20 with an offset of 5, 0 copies from 15, 20 of the parent's bitmap.
        CopyDibArea(*query.Bmp, TPoint{frame_->Left() + query.X, frame_->Top() + query.Y}, behind.Dib());
        TCanvasLock lock(*behind.Canvas());
        ::BitBlt(dc, 0, 0, width, height, behind.Canvas()->Handle(), 0, 0, SRCCOPY);
      }
    } else {
      // A cache made while part of the frame lay outside the parent's client area may lack that
      // part, so the next painting rebuilds it. The old flag must be read before it is worked out
      // anew below.
      data.BackgroundChanged = data.BackgroundChanged || data.PartlyHidden;
      TWinControl* parent = frame_->Parent();
      data.PartlyHidden = false;
      if (data.MustRepaintWithParent() && parent) {
        const TRect client = parent->ClientRect();
        // The corners are taken one pixel inside the frame, so a frame that exactly fills its
        // parent is not counted as hidden: with Left 0 and width 100 the tested columns are 1 and
        // 99.
        const TPoint topLeft{frame_->Left() + 1, frame_->Top() + 1};
        const TPoint bottomRight{frame_->Left() + width - 1, frame_->Top() + height - 1};
        data.PartlyHidden = !client.Contains(topLeft) || !client.Contains(bottomRight);
      }
      if (data.BackgroundChanged && !data.PaintAtOnce) PrepareCache();
      PaintChildControlsBackground(frame_, data, TRect{0, 0, width, height}, false, dc, TRect{0, 0, width, height});
    }
    PaintChildrenForAnimation(dc, frame_, TPoint{0, 0}, data.BackgroundChanged);
    RepaintChildControls(frame_);
    return;
  }

  data.Updating = false;
  const Integer border = data.MaxBorderWidth();
  const HDC target = dc == data.PrintTarget ? dc : ::GetDC(frame_->Handle());
  {
    const TSavedDC saved(target);
    // The graphic controls are cut out of the fill to avoid flicker and are painted afterwards by
    // PaintChildrenForAnimation. The saved DC must be restored before that, or the cut-out areas
    // would still be clipped.
    ExcludeGraphicControlRects(target, *frame_, 0, 0);
    TRect inner{0, 0, width, height};
    if (border != 0) {
      if (!data.CacheBitmap || data.CacheBitmap->Width() != width || data.CacheBitmap->Height() != height)
        data.CacheBitmap = std::make_unique<TBitmap>(width, height, pf32bit);
      TCanvasLock lock(*data.CacheBitmap->Canvas());
      PaintControlBorder(data.CacheBitmap->Canvas()->Handle(), TRect{0, 0, width, height}, 0, inner, 0, data);
    }
    FillRectSolid(target, inner, data.GetBackgroundColour(0, frame_->Handle()));
    if (border > 0 && data.CacheBitmap) {
      TCanvasLock lock(*data.CacheBitmap->Canvas());
      CopyDCRect(target, 0, 0, border, 0, 0, data.CacheBitmap->Canvas()->Handle(), height, width);
    }
  }
  PaintChildrenForAnimation(target, frame_, TPoint{0, 0}, true);
  // Only a DC taken above is given back here; the print target belongs to the caller.
  if (target != dc) ::ReleaseDC(frame_->Handle(), target);
  // In this branch the bitmap served the border alone, so it is dropped rather than mistaken for a
  // full picture of the frame.
  data.CacheBitmap.reset();
}

void TsFrameAdapter::PrepareCache() {
  TsCommonData& data = *skinData_;
  if (!Plain()) {
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    // The size is set before the item is painted, because the target rectangle below is read from
    // the bitmap.
    cache.SetSize(frame_->Width(), frame_->Height());
    cache.Canvas()->Font()->Assign(frame_->Font());
    TsBackgroundInfo background;
    data.GetParentBackgroundInfo(background);
    PaintControlItem(data, background, false, cache.Dib(), TPoint{frame_->Left(), frame_->Top()},
                     TRect{0, 0, cache.Width(), cache.Height()}, 0);
  }
  // Cleared for a plain look too, which has no cache to build.
  data.BackgroundChanged = false;
}

void RegisterFrameAdapter() {
  SetFrameAdapterFactory([](TControl* frame) {
    if (!frame) return;
    // An adapter placed on the frame by hand is found here as well, so the frame's procedure is
    // not hooked a second time.
    for (Integer i = 0; i < frame->ComponentCount(); ++i)
      if (dynamic_cast<TsFrameAdapter*>(frame->Components(i))) return;  // one per frame
    auto* adapter = new TsFrameAdapter(frame);  // owned by the frame
    // The constructor does not do this step, and without it the section indexes would not be
    // looked up at this point.
    adapter->AfterConstruction();
  });
}

}  // namespace tervane
