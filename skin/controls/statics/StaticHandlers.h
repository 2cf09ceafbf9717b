#pragma once
// The handlers of label-like windows of foreign dialogs (Windows): TacStaticWnd for text statics,
// TacLinkWnd for link windows, TacIconWnd for statics that show an icon or a bitmap. Each paints
// its window from what lies behind it (its parent's background through its skin section) into the
// skin data's cache, puts its content on top and copies the cache to the window; the control's own
// painting never shows. A static with a tab stop or a static edge keeps its own look.

#include <memory>

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacStaticWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `PaintWindow`: rebuilds the cache and copies it to the message's DC (or the window's) when
  // `PaintText` says there is something to show.
  virtual void PaintWindow(TMessage& message);
  // `PaintText`: puts the content into the cache; false when nothing is to be shown.
  virtual bool PaintText();

  // The DrawText flags of the text: words broken and tabs expanded, aligned as the static's style
  // says (centred, right, or right with WS_EX_RIGHT; no word break for a static that has none),
  // without prefixes for SS_NOPREFIX, right-to-left reading for a right-to-left application.
  UINT TextFlags() const;

 protected:
  ~TacStaticWnd() override = default;
  void WndProc(TMessage& message) override;

  // Redraws the window now, its background erased (RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW).
  void RedrawNow();
  // The window's own routine answers while the window cannot draw, then the look is rebuilt.
  void SetTextQuietly(TMessage& message);
  // The cache made the window's size and its background rebuilt (the look flagged as changed).
  void RebuildBackground();
  HDC CacheDC();

 private:
  bool KeepsOwnLook() const;
};

class TacLinkWnd : public TacStaticWnd {
 public:
  using TacStaticWnd::TacStaticWnd;

  // The link's text without its anchor tags, underlined in the system's message font.
  bool PaintText() override;

 protected:
  ~TacLinkWnd() override = default;
  void WndProc(TMessage& message) override;
};

class TacIconWnd : public TacStaticWnd {
 public:
  using TacStaticWnd::TacStaticWnd;

  // `IsBitmap`: set at creation, true unless the style is SS_ICON.
  bool IsBitmap() const { return isBitmap_; }

  // The icon at its own size, or the bitmap at the top-left corner cut at the window's size.
  bool PaintText() override;

 protected:
  ~TacIconWnd() override;
  void Created(const AnsiString& section) override;

 private:
  bool isBitmap_ = true;
  // `Bitmap`: draws from the control's bitmap, which stays the control's (never deleted here).
  std::unique_ptr<TBitmap> bitmap_;
  HBITMAP shared_ = nullptr;
};

}  // namespace tervane
