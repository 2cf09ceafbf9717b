// The virtual tree handler under Wine with the flat skin, made by the control adapter for fake tree
// classes of another library: a tree that publishes the properties gets its header painted through
// the events in the normal, hot and pressed looks (reached by real input), the skinned frame and
// bars, the skin's item and header colours, and everything back when the handler lets go; a tree
// whose application paints its own header keeps that painting past the skin; a class that
// publishes nothing keeps its own look inside the skinned frame; a print places the client image
// below a visible header; a dragged skinned thumb sets the window's position before the tree sees
// the request. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "skin/controls/lists/ListHandlerKinds.h"
#include "skin/controls/lists/VirtualTreeViewHandler.h"
#include "skin/controls/tests/AdaptedFormFixture.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace virtual_tree_handler_test {

// Places in the flat skin generator's table.
constexpr int kButton = 4, kEdit = 6, kScrollBtnTop = 18;

// Three columns take 240 pixels, less than the width of the trees these tests make, so a stretch
// of header band is left to the right of the last column.
constexpr Integer kColumnWidth = 80;
constexpr Integer kHeaderHeight = 20;
constexpr COLORREF kOwnHeader = RGB(0xC0, 0xC0, 0xC0);  // the tree's own header face
constexpr COLORREF kMarker = RGB(0x00, 0xFF, 0x00);     // the first client rows
constexpr COLORREF kApplicationHeader = RGB(0xFF, 0x00, 0xFF);

// The order matches the names given to Set in PublishTrees: the first name stands for hoVisible,
// the second for hoOwnerDraw. Change both together.
enum THeaderOption { hoVisible, hoOwnerDraw };
using THeaderOptions = TFlags<THeaderOption>;

class TTreeHeader : public TObject {
  TERVANE_CLASS(TTreeHeader, TObject)
 public:
  // Without hoOwnerDraw at the start the tree draws its own header, so a test can tell that
  // installing the events switched the option on.
  THeaderOptions options{hoVisible};
  TColor color = clBtnFace;
  TFont font;
};

class TTreeColumn : public TObject {
  TERVANE_CLASS(TTreeColumn, TObject)
 public:
  explicit TTreeColumn(AnsiString caption) : text(std::move(caption)) {}
  AnsiString text;
};

class TVetColours : public TObject {
  TERVANE_CLASS(TVetColours, TObject)
 public:
  // This one field stands behind three published colour names; see the setters in PublishTrees.
  TColor file = clWindowText;
};

class TInfoColumn : public TObject {
  TERVANE_CLASS(TInfoColumn, TObject)
 public:
  TColor color = clBtnFace;
  Integer style = 0;
};

// An owner-drawn tree as the other library makes it: a header of three columns in its non-client
// area, above the client (drawn by itself, or through its header events when the header is
// owner-drawn and the paint event assigned, also when printed), hot and pressed columns followed
// from the mouse over it; client rows whose first rows show kMarker; vertical scrolling whose
// requests it notes with the window's position at that moment; and the erases that reach it.
class TVirtualTreeBase : public TCustomControl {
  TERVANE_CLASS(TVirtualTreeBase, TCustomControl)
 public:
  explicit TVirtualTreeBase(TComponent* owner) : TCustomControl(owner) {
    for (const char* caption : {"Name", "Size", "Kind"}) columns.push_back(std::make_unique<TTreeColumn>(caption));
  }

  TTreeHeader header;
  std::vector<std::unique_ptr<TTreeColumn>> columns;
  TVetColours vet;
  TInfoColumn info;
  // Starts at 1 so that a test can see the skin turn it to 0 and the restore bring it back.
  Integer themed = 1;
  TacHeaderPaintEvent onPaint;
  TacHeaderQueryEvent onQuery;
  // Column indexes, with -1 for no column.
  Integer hot = -1, pressed = -1;
  int erases = 0;
  // Position is what the scroll message carried, WindowPosition what the window's own bar reported
  // when the message arrived. The drag test compares the two.
  struct TRequest {
    int Code, Position, WindowPosition;
  };
  std::vector<TRequest> requests;

  // The header band in window coordinates: above the client and the vertical bar, inside the border.
  TRect HeaderBand() {
    // Derived from the live client rectangle, so it follows whatever border width is in force. The
    // right edge takes the right border to be as wide as the left: with a client starting at 2 in
    // a window 330 wide, the band runs from 2 to 328.
    const TRect client = ClientInWindow();
    return {client.Left, client.Top - HeaderHeight(), Width() - client.Left, client.Top};
  }
  // A hidden header has height 0, so the client moves up and the band becomes empty without a
  // separate case in the callers.
  Integer HeaderHeight() const { return header.options.Contains(hoVisible) ? kHeaderHeight : 0; }

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_BORDER;
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    // Needs the window handle, so it follows the base call. With range 0 to 99 and a page of 10
    // the highest reachable position is 99 - 10 + 1 = 90, which leaves the thumb room to be
    // dragged.
    SCROLLINFO scroll{sizeof scroll, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    ::SetScrollInfo(Handle(), SB_VERT, &scroll, FALSE);
  }
  void WndProc(TMessage& message) override {
    switch (message.Msg) {
      case WM_NCCALCSIZE:
        // The base call comes first: it takes the border and the bar off the rectangle, and the
        // header height is then cut from the top of what remains.
        TCustomControl::WndProc(message);
        // A nonzero WParam means that LParam points to NCCALCSIZE_PARAMS, whose first rectangle
        // becomes the client; otherwise LParam is a plain RECT.
        if (message.WParam) reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0].top += HeaderHeight();
        else reinterpret_cast<RECT*>(message.LParam)->top += HeaderHeight();
        return;
      case WM_NCPAINT: {
        // The frame is painted first and the header after it, so the header stays on top. A window
        // DC is needed because the band lies outside the client; its origin is the window's
        // corner, which is what HeaderBand counts from.
        TCustomControl::WndProc(message);
        HDC dc = ::GetWindowDC(Handle());
        PaintHeader(dc);
        ::ReleaseDC(Handle(), dc);
        return;
      }
      case WM_PRINT:  // only what lies in the frame: the header
        // The caller's DC comes in WParam. The base is not called, so this message draws no client
        // pixels; those come from WM_PRINTCLIENT.
        PaintHeader(reinterpret_cast<HDC>(message.WParam));
        message.Result = 0;
        return;
      case WM_PRINTCLIENT:
        // Draws from the DC's own origin, so whoever sends the message decides by the origin where
        // the client image lands.
        PaintClient(reinterpret_cast<HDC>(message.WParam));
        return;
      case WM_NCHITTEST: {
        // The default answer is kept outside the band. Inside it HTBORDER makes Windows send the
        // non-client mouse messages, from which the hot and pressed columns are followed.
        TCustomControl::WndProc(message);
        RECT bounds{};
        ::GetWindowRect(Handle(), &bounds);
        // The casts to SmallInt keep the sign: screen coordinates are negative on a monitor left
        // of or above the primary one.
        const TPoint at{static_cast<SmallInt>(message.LParamLo()) - bounds.left,
                        static_cast<SmallInt>(message.LParamHi()) - bounds.top};
        if (HeaderBand().Contains(at)) message.Result = HTBORDER;
        return;
      }
      case WM_NCMOUSEMOVE:
        // Moving changes the hot column and leaves a pressed one pressed.
        Follow(ColumnAt(message.LParam), pressed);
        break;
      case WM_NCLBUTTONDOWN:
        // Returns without the base call, so no default non-client button handling starts and the
        // pressed state lasts until a release or a move over the client.
        Follow(hot, ColumnAt(message.LParam));
        return;
      case WM_NCLBUTTONUP:
        Follow(hot, -1);
        return;
      case WM_MOUSEMOVE:
        // A move over the client means that the pointer has left the header, so both states end.
        Follow(-1, -1);
        break;
      case WM_ERASEBKGND:
        // Counted before the base sees it, so the count shows whether an erase reached this class
        // at all.
        ++erases;
        break;
      case WM_VSCROLL:
        // Noted before the base call, so WindowPosition is the state the tree finds on arrival. A
        // nonzero LParam is taken as the position, otherwise the high word of WParam.
        requests.push_back({message.WParamLo(),
                            static_cast<int>(message.LParam ? message.LParam : message.WParamHi()),
                            ::GetScrollPos(Handle(), SB_VERT)});
        break;
      default:
        break;
    }
    TCustomControl::WndProc(message);
  }
  void Paint() override { PaintClient(Canvas()->Handle()); }

 private:
  // GetClientRect counts from the client's own corner, so that corner is taken to the screen and
  // the window's corner subtracted. The result includes the border and the header above the
  // client.
  TRect ClientInWindow() {
    RECT bounds{}, client{};
    ::GetWindowRect(Handle(), &bounds);
    ::GetClientRect(Handle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(Handle(), &origin);
    return {origin.x - bounds.left, origin.y - bounds.top, origin.x - bounds.left + client.right,
            origin.y - bounds.top + client.bottom};
  }
  // Takes the screen point packed in a non-client mouse message and gives the column under it, or
  // -1 outside the band or right of the last column.
  Integer ColumnAt(LPARAM screen) {
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    const TRect band = HeaderBand();
    const TPoint at{static_cast<SmallInt>(LOWORD(screen)) - bounds.left, static_cast<SmallInt>(HIWORD(screen)) - bounds.top};
    if (!band.Contains(at)) return -1;
    // With a band starting at 2, x = 170 gives (170 - 2) / 80 = 2, the third column; x = 245 gives
    // 3, which is past the last and becomes -1.
    const Integer column = (at.X - band.Left) / kColumnWidth;
    return column < static_cast<Integer>(columns.size()) ? column : -1;
  }
  // RDW_FRAME together with RDW_INVALIDATE brings a WM_NCPAINT, which repaints the header, and
  // RDW_UPDATENOW has that done before the call returns.
  void Follow(Integer hotColumn, Integer pressedColumn) {
    // Without this check every mouse move over the header would repaint the whole window.
    if (hotColumn == hot && pressedColumn == pressed) return;
    hot = hotColumn;
    pressed = pressedColumn;
    ::RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  }
  // Shared by normal painting and WM_PRINTCLIENT. It reads Color() and vet.file at paint time, so
  // colours set from outside show at the next paint.
  void PaintClient(HDC dc) {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const TColor face = Color();
    HBRUSH back = ::CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(face)));
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    HBRUSH marker = ::CreateSolidBrush(kMarker);
    // Rows 0 to 3 of the client; the print test looks for exactly these to find where the client
    // begins.
    const RECT top{0, 0, client.right, 4};
    ::FillRect(dc, &top, marker);
    ::DeleteObject(marker);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(vet.file)));
    ::TextOutA(dc, 4, 8, "file item", 9);
  }
  // Draws the columns from left to right and then the rest of the band, either by itself or
  // through the events. Window painting and printing both come here with their own DC.
  void PaintHeader(HDC dc) {
    if (!header.options.Contains(hoVisible)) return;
    TCanvas canvas;
    // Ties the canvas to the caller's DC for this scope, because the header events receive a
    // canvas and not a DC.
    const TCanvasOnDC on(canvas, dc);
    const TRect band = HeaderBand();
    // Both conditions are needed: the option without an assigned event falls back to the tree's
    // own drawing, and the onPaint calls below rely on the event being there.
    const bool ownerDraw = header.options.Contains(hoOwnerDraw) && onPaint.Assigned();
    Integer right = band.Left;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TacHeaderPaintInfo item;
      item.Canvas = &canvas;
      item.Column = columns[i].get();
      // For the second column of a band starting at 2: the section runs from 82 to 162, the text
      // from 86 to 146, and the arrow stands at 148.
      item.PaintRect = {right, band.Top, right + kColumnWidth, band.Bottom};
      item.TextRect = {right + 4, band.Top + 2, right + kColumnWidth - 16, band.Bottom - 2};
      item.Hot = hot == static_cast<Integer>(i);
      item.Pressed = pressed == static_cast<Integer>(i);
      item.ShowSortArrow = i == 0;
      item.SortArrowX = right + kColumnWidth - 14;
      // Advanced before the two ways of drawing part, since the tree's own drawing leaves the loop
      // body early.
      right += kColumnWidth;
      if (!ownerDraw) {
        HBRUSH face = ::CreateSolidBrush(kOwnHeader);
        // One pixel narrower than the section, which leaves a gap between neighbouring columns.
        const RECT r{item.PaintRect.Left, item.PaintRect.Top, item.PaintRect.Right - 1, item.PaintRect.Bottom};
        ::FillRect(dc, &r, face);
        ::DeleteObject(face);
        ::TextOutA(dc, item.TextRect.Left, item.TextRect.Top, columns[i]->text.c_str(),
                   static_cast<int>(columns[i]->text.size()));
        continue;
      }
      const TacHeaderPaintRecord record = PackHeaderPaintRecord(item);
      // All elements are asked for unless the query event narrows them.
      Integer elements = kHeaderAllElements;
      if (onQuery) onQuery(this, record.data(), elements);
      // The background goes out in a call of its own before the other elements, so that it cannot
      // cover the caption or the arrow.
      if (elements & kHeaderItemBackground) onPaint(this, record.data(), kHeaderItemBackground);
      if (elements & ~kHeaderItemBackground) onPaint(this, record.data(), elements & ~kHeaderItemBackground);
    }
    if (right >= band.Right) return;
    // The stretch right of the last column belongs to no column: Column is left unset, and the
    // background is the one element requested.
    TacHeaderPaintInfo rest;
    rest.Canvas = &canvas;
    rest.PaintRect = {right, band.Top, band.Right, band.Bottom};
    if (ownerDraw) {
      const TacHeaderPaintRecord record = PackHeaderPaintRecord(rest);
      onPaint(this, record.data(), kHeaderItemBackground);
    } else {
      HBRUSH face = ::CreateSolidBrush(kOwnHeader);
      const RECT r{rest.PaintRect.Left, rest.PaintRect.Top, rest.PaintRect.Right, rest.PaintRect.Bottom};
      ::FillRect(dc, &r, face);
      ::DeleteObject(face);
    }
  }
};

// The tree publishing what the handler reads.
class TFakeVirtualTree : public TVirtualTreeBase {
  TERVANE_CLASS(TFakeVirtualTree, TVirtualTreeBase)
 public:
  using TVirtualTreeBase::TVirtualTreeBase;
};

// The same tree, nothing published.
class TPlainVirtualTree : public TVirtualTreeBase {
  TERVANE_CLASS(TPlainVirtualTree, TVirtualTreeBase)
 public:
  using TVirtualTreeBase::TVirtualTreeBase;
};

// An application that paints its header itself.
struct TApplicationHeader {
  // Shows that the event really reached the application, apart from what the pixels say.
  int calls = 0;
  void Paint(TObject*, const void* record, Integer) {
    ++calls;
    const TacHeaderPaintInfo info = ReadHeaderPaintRecord(record);
    // The record carries the canvas as a general object pointer, so it has to be cast back before
    // its DC can be used.
    auto* canvas = dynamic_cast<TCanvas*>(info.Canvas);
    HBRUSH brush = ::CreateSolidBrush(kApplicationHeader);
    const RECT r{info.PaintRect.Left, info.PaintRect.Top, info.PaintRect.Right, info.PaintRect.Bottom};
    ::FillRect(canvas->Handle(), &r, brush);
    ::DeleteObject(brush);
  }
};

// The static initialiser runs the registration once per process, however many tests call this from
// SetUp.
void PublishTrees() {
  static const bool done = [] {
    // Height and SortDirection have no setter here, so they can be read by name but not written.
    TPublished<TTreeHeader>()
        .Set("Options", {"hoVisible", "hoOwnerDraw"}, [](TTreeHeader& h) { return h.options; },
             [](TTreeHeader& h, THeaderOptions o) { h.options = o; })
        .Ordinal("Height", [](TTreeHeader& h) { return h.options.Contains(hoVisible) ? kHeaderHeight : 0; })
        .Ordinal("Color", [](TTreeHeader& h) { return h.color; }, [](TTreeHeader& h, TColor c) { h.color = c; })
        .Ordinal("SortDirection", [](TTreeHeader&) { return 0; })
        .Object("Font", [](TTreeHeader& h) { return &h.font; });
    TPublished<TTreeColumn>().String("Text", [](TTreeColumn& c) { return c.text; });
    // Three names read the same field, but only the FileTextColor setter writes it. The empty
    // setters keep the other two names from overwriting its value.
    TPublished<TVetColours>()
        .Ordinal("CompressedTextColor", [](TVetColours& v) { return v.file; }, [](TVetColours&, TColor) {})
        .Ordinal("FileTextColor", [](TVetColours& v) { return v.file; }, [](TVetColours& v, TColor c) { v.file = c; })
        .Ordinal("FolderTextColor", [](TVetColours& v) { return v.file; }, [](TVetColours&, TColor) {});
    TPublished<TInfoColumn>()
        .Ordinal("Color", [](TInfoColumn& i) { return i.color; }, [](TInfoColumn& i, TColor c) { i.color = c; })
        .Ordinal("Style", [](TInfoColumn& i) { return i.style; }, [](TInfoColumn& i, Integer s) { i.style = s; });
    // The plain tree gets no such block, which is its whole difference from this class. The casts
    // are needed because the event fields are inherited: their member pointers have the base
    // class's type.
    TPublished<TFakeVirtualTree>()
        .Object("Header", [](TFakeVirtualTree& t) { return &t.header; })
        .Object("VETColors", [](TFakeVirtualTree& t) { return &t.vet; })
        .Object("PaintInfoColumn", [](TFakeVirtualTree& t) { return &t.info; })
        .Ordinal("Themed", [](TFakeVirtualTree& t) { return t.themed; },
                 [](TFakeVirtualTree& t, Integer v) { t.themed = v; })
        .Event("OnAdvancedHeaderDraw", static_cast<TacHeaderPaintEvent TFakeVirtualTree::*>(&TFakeVirtualTree::onPaint))
        .Event("OnHeaderDrawQueryElements",
               static_cast<TacHeaderQueryEvent TFakeVirtualTree::*>(&TFakeVirtualTree::onQuery));
    return true;
  }();
  (void)done;
}

// The middle of the vertical skinned thumb, in screen coordinates.
TPoint ThumbMiddle(TacScrollWnd& handler) {
  const TRect bar = handler.GetVScrollRect();
  // The range is read afresh before the geometry is worked out from it; a stale range would put
  // the grab point beside the thumb.
  handler.VertBar->ReadScrollInfo(handler.Handle());
  const TacThumbGeometry thumb = ThumbGeometry(handler.VertBar->Range(), bar.Top, bar.Height(),
                                               GetScrollMetric(*handler.VertBar, 0, false), handler.VertBar->MinThumbLength);
  return {(bar.Left + bar.Right) / 2, thumb.Position + thumb.Length / 2};
}

class VirtualTreeHandlerTest : public AdaptedFormFixture {
 protected:
  void SetUp() override {
    AdaptedFormFixture::SetUp();
    form_->SetBounds(40, 40, 600, 380);
    PublishTrees();
    RegisterListHandlerKinds();
    // Blanks the list of each third-party kind, so that no class names but the two set next are in
    // play.
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) manager_->ThirdParty().SetItem(kind, " ");
    manager_->ThirdParty().SetItem(tpVirtualTree, "TFakeVirtualTree\r\nTPlainVirtualTree");
    // Runs after the strings are in place and before a test calls Adapt().
    manager_->InitThirdPartyLists(false);
  }
  void TearDown() override {
    // The tests use real input, so the button is released and the cursor parked first; otherwise a
    // failed test could leave a pressed button or a hot column to the next one. The adapter goes
    // before the base fixture is torn down.
    LeftButtonAt(false);
    ParkCursor();
    adapter_.reset();
    AdaptedFormFixture::TearDown();
  }

  static TacVirtualTreeViewWnd* HandlerOf(TWinControl* tree) {
    // Gives null when the window has no handler or one of another type, which the tests check
    // before using it.
    return dynamic_cast<TacVirtualTreeViewWnd*>(GetWindowHandler(tree->Handle()));
  }
  TPixels Shot(const std::string& name, TWinControl* tree) {
    // Waits for pending painting, so that the screenshot and the returned pixels show a settled
    // window.
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot("virtual-tree-" + name);
    return CaptureWindow(tree->Handle());
  }
  // A point of a header column: its face, away from the caption, the arrow and the edges.
  static TPoint FaceOf(TVirtualTreeBase* tree, Integer column) {
    const TRect band = tree->HeaderBand();
    // For column 1 this is 80 + 40 + 8 = 128 pixels from the band's left edge, halfway down the
    // band.
    return {band.Left + column * kColumnWidth + kColumnWidth / 2 + 8, band.Top + band.Height() / 2};
  }
  static TPoint OnScreen(TWinControl* tree, TPoint local) { return ScreenPointOfWindow(tree->Handle(), local); }
};

TEST_F(VirtualTreeHandlerTest, TheHeaderShowsNormalHotAndPressedLooksByRealInputInTheSkinnedFrame) {
  auto* tree = Add<TFakeVirtualTree>({10, 10, 330, 230});
  Adapt();
  TacVirtualTreeViewWnd* handler = HandlerOf(tree);
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(handler->InstalledEvents().Paint && handler->InstalledEvents().Query);
  EXPECT_TRUE(tree->header.options.Contains(hoOwnerDraw));
  const COLORREF normal = FlatSection(kButton), hot = FlatSection(kButton, true);

  const TPixels idle = Shot("normal", tree);
  EXPECT_EQ(idle.At(FaceOf(tree, 0).X, FaceOf(tree, 0).Y), normal);
  EXPECT_EQ(idle.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), normal);
  const TRect band = tree->HeaderBand();
  EXPECT_EQ(idle.At(band.Right - 4, band.Top + 4), FlatSection(kEdit)) << "right of the last column: the section";
  const TRect caption{band.Left + 4, band.Top + 2, band.Left + kColumnWidth - 16, band.Bottom - 2};
  // The caption box is 60 by 16, or 960 pixels. Fewer than 957 of them in the face colour means
  // that at least four were drawn in another one.
  EXPECT_LT(CountColour(idle, normal, caption), caption.Width() * caption.Height() - 3) << "a caption is written";
  // The frame and the bar from the skin, the client in the skin's colour.
  EXPECT_EQ(idle.At(0, idle.Height / 2), FlatSection(kEdit));
  // The bar's rectangle is in screen coordinates and the captured pixels count from the window's
  // corner, hence the subtraction of bounds below.
  const TRect bar = handler->GetVScrollRect();
  RECT bounds{};
  ::GetWindowRect(tree->Handle(), &bounds);
  EXPECT_EQ(idle.At((bar.Left + bar.Right) / 2 - bounds.left, bar.Top - bounds.top + 3), FlatSection(kScrollBtnTop));
  EXPECT_EQ(idle.At(bar.Left - bounds.left - 10, idle.Height - 10), FlatSection(kEdit));

  // The real cursor is moved, so the whole path from hit test through WM_NCMOUSEMOVE to repaint is
  // exercised. The message arrives later, so the test waits for the state before it looks at
  // pixels.
  MoveTo(OnScreen(tree, FaceOf(tree, 1)));
  ASSERT_TRUE(PumpUntil([&] { return tree->hot == 1; }));
  const TPixels over = Shot("hot", tree);
  EXPECT_EQ(over.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), hot);
  EXPECT_EQ(over.At(FaceOf(tree, 0).X, FaceOf(tree, 0).Y), normal);
  EXPECT_EQ(over.At(0, over.Height / 2), FlatSection(kEdit)) << "the frame stays skinned";

  LeftButtonAt(true);
  ASSERT_EQ(tree->pressed, 1);
  const TPixels down = Shot("pressed", tree);
  EXPECT_EQ(down.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), hot);  // two states in the skin: pressed shows the last
  EXPECT_EQ(down.At(FaceOf(tree, 2).X, FaceOf(tree, 2).Y), normal);
  LeftButtonAt(false);
  EXPECT_EQ(tree->pressed, -1);
}

TEST_F(VirtualTreeHandlerTest, TheTreeTakesTheSkinsColoursAndGetsItsOwnBack) {
  auto* tree = Add<TFakeVirtualTree>({10, 10, 330, 230});
  // Differs from the default clBtnFace, so the check after the handler lets go proves that this
  // tree's own value came back.
  tree->header.color = 0x0000C0;
  Adapt();
  ASSERT_NE(HandlerOf(tree), nullptr);
  EXPECT_EQ(static_cast<COLORREF>(tree->vet.file), FlatSection(kEdit, true));
  EXPECT_EQ(tree->info.color, GlobalColor(manager_.get()));
  EXPECT_EQ(tree->info.style, 1);
  EXPECT_EQ(tree->header.color, GlobalHotColor(manager_.get()));
  EXPECT_EQ(tree->themed, 0);
  // RDW_ERASE with RDW_UPDATENOW has the erase handled within the call, so the count can be
  // compared straight after it.
  const int erases = tree->erases;
  ::RedrawWindow(tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(tree->erases, erases) << "no erase reaches the tree while hooked";

  // Destroying the adapter makes the handler let go while the tree lives on, so its fields can
  // still be inspected.
  adapter_.reset();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(tree->vet.file, clWindowText);
  EXPECT_EQ(tree->info.color, clBtnFace);
  EXPECT_EQ(tree->info.style, 0);
  EXPECT_EQ(tree->header.color, 0x0000C0);
  EXPECT_EQ(tree->themed, 1);
  EXPECT_FALSE(tree->onPaint.Assigned() || tree->onQuery.Assigned());
  EXPECT_FALSE(tree->header.options.Contains(hoOwnerDraw));
  const TPixels own = Shot("unskinned", tree);
  EXPECT_EQ(own.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), kOwnHeader);
}

TEST_F(VirtualTreeHandlerTest, AnApplicationsOwnHeaderPaintingIsKeptPastTheSkin) {
  auto* tree = Add<TFakeVirtualTree>({10, 10, 330, 230});
  TApplicationHeader application;
  // Assigned before Adapt(), because the handler decides whether to install its events when it
  // takes the tree over.
  tree->onPaint = TacHeaderPaintEvent(&application, &TApplicationHeader::Paint);
  tree->header.options.Include(hoOwnerDraw);
  Adapt();
  TacVirtualTreeViewWnd* handler = HandlerOf(tree);
  ASSERT_NE(handler, nullptr);
  // The query event is left alone too, although it was free: without the paint event the handler
  // does not take it.
  EXPECT_FALSE(handler->InstalledEvents().Paint || handler->InstalledEvents().Query);
  EXPECT_FALSE(tree->onQuery.Assigned());
  const TPixels pixels = Shot("application-header", tree);
  EXPECT_EQ(pixels.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), kApplicationHeader);
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kEdit));
  EXPECT_GT(application.calls, 0);

  adapter_.reset();
  ASSERT_TRUE(PumpUntilIdle());
  // Equality covers the object as well as the method, so this fails if the handler's own event
  // were left in place.
  EXPECT_TRUE(tree->onPaint == TacHeaderPaintEvent(&application, &TApplicationHeader::Paint));
  EXPECT_TRUE(tree->header.options.Contains(hoOwnerDraw));
}

TEST_F(VirtualTreeHandlerTest, ATreeClassThatPublishesNothingKeepsItsOwnLookInTheSkinnedFrame) {
  auto* tree = Add<TPlainVirtualTree>({10, 10, 330, 230});
  Adapt();
  TacVirtualTreeViewWnd* handler = HandlerOf(tree);
  ASSERT_NE(handler, nullptr);
  EXPECT_FALSE(handler->InstalledEvents().Paint);
  EXPECT_FALSE(tree->onPaint.Assigned());
  // The fields exist in this class as well, but with nothing published no name leads to them, so
  // they keep their first values.
  EXPECT_EQ(tree->vet.file, clWindowText);
  EXPECT_EQ(tree->themed, 1);
  const TPixels pixels = Shot("plain", tree);
  EXPECT_EQ(pixels.At(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), kOwnHeader);
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kEdit));
}

TEST_F(VirtualTreeHandlerTest, APrintPlacesTheClientBelowAVisibleHeader) {
  auto* tree = Add<TFakeVirtualTree>({10, 10, 330, 230});
  Adapt();
  TacVirtualTreeViewWnd* handler = HandlerOf(tree);
  ASSERT_NE(handler, nullptr);
  // The visible case must come first: the second pass hides the header of the same tree and
  // nothing shows it again.
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "a visible header" : "no header");
    if (!visible) {
      // Changing the option alone does not move the client. SWP_FRAMECHANGED makes Windows send
      // WM_NCCALCSIZE again, which then adds a header height of 0.
      tree->header.options.Exclude(hoVisible);
      ::SetWindowPos(tree->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      ASSERT_TRUE(PumpUntilIdle());
    }
    RECT bounds{};
    ::GetWindowRect(tree->Handle(), &bounds);
    TBitmap printed(bounds.right - bounds.left, bounds.bottom - bounds.top, pf32bit);
    {
      // Holds the canvas's DC for the length of the print; GdiFlush then completes the drawing
      // before the pixels are read.
      const TCanvasLock lock(*printed.Canvas());
      ::SendMessageA(tree->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT);
    }
    ::GdiFlush();
    // The bitmap value has red in the high byte and a COLORREF has it in the low one, so 0xC08040
    // becomes 0x4080C0 before the comparison.
    auto at = [&](Integer x, Integer y) {
      const DWORD rgb = ColourAt(printed, x, y);
      return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    // The top border is taken to be as thick as the left one. The marker has to begin exactly at
    // this row: not one row earlier, and still there three rows further down.
    const Integer top = handler->BorderLeft + (visible ? kHeaderHeight : 0);
    const Integer x = printed.Width() / 3;
    EXPECT_NE(at(x, top - 1), kMarker);
    EXPECT_EQ(at(x, top), kMarker);
    EXPECT_EQ(at(x, top + 3), kMarker);
    EXPECT_EQ(at(0, printed.Height() / 2), FlatSection(kEdit)) << "the frame";
    if (visible) {
      EXPECT_EQ(at(FaceOf(tree, 1).X, FaceOf(tree, 1).Y), FlatSection(kButton)) << "the header";
    }
  }
}

TEST_F(VirtualTreeHandlerTest, ADraggedThumbSetsTheWindowsPositionBeforeTheTreeSeesIt) {
  auto* tree = Add<TFakeVirtualTree>({10, 10, 330, 230});
  Adapt();
  TacVirtualTreeViewWnd* handler = HandlerOf(tree);
  ASSERT_NE(handler, nullptr);
  // Read while the thumb is at its starting place; the steps below count from this point and move
  // the pointer 60 pixels down in all.
  const TPoint grab = ThumbMiddle(*handler);
  MoveTo(grab);
  LeftButtonAt(true);
  for (int step = 1; step <= 4; ++step) MoveTo({grab.X, grab.Y + 15 * step});
  LeftButtonAt(false);
  ASSERT_TRUE(PumpUntilIdle());
  int tracks = 0;
  for (const auto& request : tree->requests)
    if (request.Code == SB_THUMBTRACK) {
      ++tracks;
      // Equality means that the window's position was already set when the tree received the
      // request.
      EXPECT_EQ(request.WindowPosition, request.Position);
    }
  // Windows may merge mouse moves, so the number of requests is not fixed, but with none at all
  // the loop above would have checked nothing.
  EXPECT_GE(tracks, 1);
  SaveScreenshot("virtual-tree-dragged");
}

}  // namespace virtual_tree_handler_test
}  // namespace tervane::test
