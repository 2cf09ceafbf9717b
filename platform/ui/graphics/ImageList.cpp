/*
 * Keeps a system image list behind a component and makes it on first need from the stored size,
 * mask flag and growth step. Adding, replacing and writing go through HandleNeeded, while
 * counting, drawing and clearing work with whatever list exists and treat a missing one as empty.
 * Replacing the list passes through FreeHandle, which reads the sharing flag to decide whether to
 * destroy the old one. Edits end in Change, which stays silent while the component loads. Stored
 * data travels through an in-memory COM stream, because the system reads and writes image lists
 * only that way.
 */
#include "platform/ui/graphics/ImageList.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

namespace {

// The two marker colours must be caught before ColorToRGB, since the image list API has its own
// codes for them.
COLORREF ImageListColor(TColor color) {
  if (color == clNone) return CLR_NONE;
  if (color == clDefault) return CLR_DEFAULT;
  return ColorToRGB(color);
}

// A COM stream in memory, released at the end.
class TMemoryIStream {
 public:
  // TRUE makes the stream own its memory block, so the final Release in the destructor frees both.
  TMemoryIStream() {
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream_))) throw EOutOfResources("Cannot create a stream");
  }
  TMemoryIStream(const TMemoryIStream&) = delete;
  TMemoryIStream& operator=(const TMemoryIStream&) = delete;
  ~TMemoryIStream() { stream_->Release(); }
  IStream* Get() const { return stream_; }

  // Answers the new absolute position, so a move of 0 from STREAM_SEEK_CUR just asks where the
  // stream stands.
  UInt64 Seek(Int64 offset, DWORD origin) {
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    if (FAILED(stream_->Seek(move, origin, &position))) throw EStreamError("Stream seek error");
    return position.QuadPart;
  }

 private:
  IStream* stream_ = nullptr;
};

// Raster operation: the pattern where the source is set, the destination elsewhere.
constexpr DWORD kRopPatternThroughSource = 0x00E20746;

}  // namespace

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(TComponent* owner, Integer width, Integer height)
    : TComponent(owner), width_(width), height_(height) {}

TCustomImageList::~TCustomImageList() { FreeHandle(); }

// Goes by shareImages_ as it is at the call: code that also clears the flag must do so afterwards,
// or a list belonging to someone else would be destroyed.
void TCustomImageList::FreeHandle() {
  if (handle_ && !shareImages_) ::ImageList_Destroy(handle_);
  handle_ = nullptr;
}

void TCustomImageList::HandleNeeded() {
  if (handle_) return;
  handle_ = ::ImageList_Create(width_, height_, ILC_COLOR32 | (masked_ ? ILC_MASK : 0), allocBy_, allocBy_);
  if (!handle_) throw EOutOfResources("Cannot create an image list");
  ::ImageList_SetBkColor(handle_, ImageListColor(bkColor_));
}

HIMAGELIST TCustomImageList::Handle() {
  HandleNeeded();
  return handle_;
}

// Setting the current handle again returns early; otherwise it would be destroyed and then kept. A
// null list leaves the sizes alone, so the next HandleNeeded makes a list of the same size.
void TCustomImageList::SetHandle(HIMAGELIST list) {
  if (list == handle_) return;
  FreeHandle();
  handle_ = list;
  if (list) {
    int width = 0, height = 0;
    ::ImageList_GetIconSize(list, &width, &height);
    width_ = width;
    height_ = height;
  }
  Change();
}

void TCustomImageList::SetSize(Integer width, Integer height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (handle_) ::ImageList_SetIconSize(handle_, width, height);  // removes every image
  Change();
}

void TCustomImageList::SetMasked(bool value) {
  if (value == masked_) return;
  masked_ = value;
  // A shared list stays in place, and the new flag then counts only for a list made later.
  if (handle_ && !shareImages_) {
    FreeHandle();
    Change();
  }
}

void TCustomImageList::SetBkColor(TColor color) {
  bkColor_ = color;
  if (handle_) ::ImageList_SetBkColor(handle_, ImageListColor(color));
  Change();
}

Integer TCustomImageList::Count() { return handle_ ? ::ImageList_GetImageCount(handle_) : 0; }

// The system cuts the bitmap into images of the list's width and answers the index of the first: a
// bitmap 64 wide in a list of width 16 adds four.
Integer TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  HandleNeeded();
  // The system selects the bitmaps into DCs of its own.
  image->FreeContext();
  if (mask) mask->FreeContext();
  const int index = ::ImageList_Add(handle_, image->Handle(), mask ? mask->Handle() : nullptr);
  if (index < 0) throw EInvalidGraphicOperation("Failed to add the image to the image list");
  Change();
  return index;
}

Integer TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  HandleNeeded();
  // The system blackens the masked pixels of the bitmap it is given: give it a copy.
  TBitmap copy;
  copy.Assign(image);
  copy.FreeContext();
  const int index = ::ImageList_AddMasked(handle_, copy.Handle(), ColorToRGB(maskColor));
  if (index < 0) throw EInvalidGraphicOperation("Failed to add the image to the image list");
  Change();
  return index;
}

Integer TCustomImageList::AddIcon(TIcon* icon) {
  HandleNeeded();
  // Index -1 appends the icon instead of replacing an image.
  const int index = ::ImageList_ReplaceIcon(handle_, -1, icon->Handle());
  if (index < 0) throw EInvalidGraphicOperation("Failed to add the icon to the image list");
  Change();
  return index;
}

void TCustomImageList::ReplaceIcon(Integer index, TIcon* icon) {
  HandleNeeded();
  if (::ImageList_ReplaceIcon(handle_, index, icon->Handle()) < 0)
    throw EInvalidGraphicOperation("Failed to replace the image of the image list");
  Change();
}

void TCustomImageList::Delete(Integer index) {
  // The range check also keeps -1 away from ImageList_Remove, which would take it as a request to
  // remove every image.
  if (!handle_ || index < 0 || index >= Count()) throw EInvalidGraphicOperation("Image list index out of bounds");
  ::ImageList_Remove(handle_, index);
  Change();
}

void TCustomImageList::Clear() {
  if (handle_) ::ImageList_Remove(handle_, -1);
  Change();
}

UINT TCustomImageList::DrawingFlags() const {
  // Indexed by TDrawingStyle, so the order must match the enum: dsFocus (0) gives ILD_FOCUS,
  // dsTransparent (3) gives ILD_TRANSPARENT.
  static constexpr UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  return styles[drawingStyle_] | (imageType_ == itMask ? ILD_MASK : 0);
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  if (handle_) DoDraw(index, canvas, x, y, DrawingFlags(), enabled);
}

// Relies on Draw having checked that the list exists. The style flags count only for enabled
// images.
void TCustomImageList::DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, UINT style, bool enabled) {
  HDC dc = canvas->Handle();
  if (enabled)
    ::ImageList_DrawEx(handle_, index, dc, x, y, 0, 0, ImageListColor(bkColor_), ImageListColor(blendColor_),
                       style);
  else
    DrawDisabled(index, dc, x, y);
}

// The image's shape (its mask) in the button highlight colour one pixel down and right, then in
// the button shadow colour in its place.
void TCustomImageList::DrawDisabled(Integer index, HDC dc, Integer x, Integer y) {
  // One bit per pixel is enough for a shape. The locals are destroyed in reverse order, so the
  // selection ends before its DC and bitmap go.
  TOwnedBitmap shape(::CreateBitmap(width_, height_, 1, 1, nullptr));
  if (!shape) throw EOutOfResources("Cannot create a bitmap");
  TMemoryDC shapeDC;
  TSelectedObject selected(shapeDC.Handle(), shape.Get());
  ::PatBlt(shapeDC.Handle(), 0, 0, width_, height_, WHITENESS);
  ::ImageList_DrawEx(handle_, index, shapeDC.Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
  ::PatBlt(shapeDC.Handle(), 0, 0, width_, height_, DSTINVERT);  // the shape is now set bits

  // These colours translate the one-bit shape for the blits: set bits become white and let the
  // brush through, clear bits become black and keep the destination.
  TSavedDC saved(dc);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, RGB(255, 255, 255));
  TOwnedBrush highlight(::CreateSolidBrush(ColorToRGB(clBtnHighlight)));
  TOwnedBrush shadow(::CreateSolidBrush(ColorToRGB(clBtnShadow)));
  {
    // The highlight goes first so that the shadow covers it where they overlap: with x = 10 and
    // width 16 it spans columns 11 to 26, the shadow 10 to 25.
    TSelectedObject brush(dc, highlight.Get());
    ::BitBlt(dc, x + 1, y + 1, width_, height_, shapeDC.Handle(), 0, 0, kRopPatternThroughSource);
  }
  {
    TSelectedObject brush(dc, shadow.Get());
    ::BitBlt(dc, x, y, width_, height_, shapeDC.Handle(), 0, 0, kRopPatternThroughSource);
  }
}

void TCustomImageList::GetBitmap(Integer index, TBitmap* image) {
  image->SetSize(width_, height_);
  Draw(image->Canvas(), 0, 0, index);
}

void TCustomImageList::GetIcon(Integer index, TIcon* icon) {
  icon->SetHandle(handle_ ? ::ImageList_GetIcon(handle_, index, DrawingFlags()) : nullptr);
}

void TCustomImageList::Assign(const TPersistent* source) {
  // Only the images go; sizes and settings stay for the next list.
  if (!source) {
    FreeHandle();
    Change();
    return;
  }
  auto* list = dynamic_cast<const TCustomImageList*>(source);
  if (!list) {
    TComponent::Assign(source);
    return;
  }
  // Must come before FreeHandle, which would destroy the very images to be copied.
  if (list == this) return;
  FreeHandle();
  width_ = list->width_;
  height_ = list->height_;
  masked_ = list->masked_;
  allocBy_ = list->allocBy_;
  bkColor_ = list->bkColor_;
  blendColor_ = list->blendColor_;
  drawingStyle_ = list->drawingStyle_;
  imageType_ = list->imageType_;
  shareImages_ = false;  // the copy is this list's own
  // A source that has no list yet leaves this one without a list too, to be made on demand from
  // the copied settings.
  if (list->handle_) {
    handle_ = ::ImageList_Duplicate(list->handle_);
    if (!handle_) throw EOutOfResources("Cannot copy the image list");
  }
  Change();
}

void TCustomImageList::ReadData(TStream& stream) {
  const Int64 start = stream.Position();
  const Int64 size = stream.Size() - start;
  // A position beyond the end would give a negative size, which is taken as 0.
  std::vector<Byte> data(static_cast<std::size_t>(std::max<Int64>(size, 0)));
  stream.ReadBuffer(data.data(), static_cast<Int64>(data.size()));
  TMemoryIStream memory;
  ULONG written = 0;
  if (FAILED(memory.Get()->Write(data.data(), static_cast<ULONG>(data.size()), &written)) || written != data.size())
    throw EReadError("Stream read error");
  // Writing left the position at the end, and ImageList_Read starts from the current one.
  memory.Seek(0, STREAM_SEEK_SET);
  HIMAGELIST list = ::ImageList_Read(memory.Get());
  if (!list) throw EReadError("Invalid image list data");
  // What the list took, whatever lies after it.
  stream.SetPosition(start + static_cast<Int64>(memory.Seek(0, STREAM_SEEK_CUR)));
  // The old images are dropped only after the new data has proved readable. Clearing the flag in
  // between makes the new list this component's own.
  FreeHandle();
  shareImages_ = false;
  SetHandle(list);
}

void TCustomImageList::WriteData(TStream& stream) {
  // Makes a list if there is none, so that an empty one is stored as valid data as well.
  HandleNeeded();
  TMemoryIStream memory;
  if (!::ImageList_Write(handle_, memory.Get())) throw EWriteError("Stream write error");
  // The position after writing is the exact length of the data; the memory block itself may be
  // larger.
  const UInt64 size = memory.Seek(0, STREAM_SEEK_CUR);
  HGLOBAL global = nullptr;
  if (FAILED(::GetHGlobalFromStream(memory.Get(), &global))) throw EWriteError("Stream write error");
  const void* bytes = ::GlobalLock(global);
  // The block belongs to the stream, so it is unlocked on both paths but never freed here.
  try {
    stream.WriteBuffer(bytes, static_cast<Int64>(size));
  } catch (...) {
    ::GlobalUnlock(global);
    throw;
  }
  ::GlobalUnlock(global);
}

void TCustomImageList::Change() {
  if (ComponentState().Contains(csLoading)) return;
  if (OnChange) OnChange(this);
}

// Sends one notification in place of those held back during loading.
void TCustomImageList::Loaded() {
  TComponent::Loaded();
  Change();
}

}  // namespace tervane
