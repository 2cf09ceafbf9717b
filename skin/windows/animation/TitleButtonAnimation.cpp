/*
 * Shows a title button's change of state as a small layered window laid over the button, whose
 * opacity a threaded timer changes step by step. AnimateTitleButton keeps one fade in the button
 * itself, making it on first use and updating it afterwards. The numbers come from fade_: a change
 * of state or a tick yields an outcome, and Apply carries it out by freeing, drawing, showing or
 * stopping. The picture is either the skin's glow image or the button's own image drawn over the
 * title behind it, with a user button's glyph on top. Windows, skin tables and background are
 * asked of an owner interface, here answered from the form's skin provider.
 */
#include "skin/windows/animation/TitleButtonAnimation.h"

#include <algorithm>
#include <cstring>

#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace title_button_animation {

// These are the system's hit-test codes HTMINBUTTON, HTMAXBUTTON and HTCLOSE.
constexpr Integer kMinimize = 8;
constexpr Integer kMaximize = 9;
constexpr Integer kClose = 20;
// User buttons are coded from here upwards: code 1002 is item 2 of the provider's title buttons,
// and a lower code such as 20 gives a negative index and so no glyph.
constexpr Integer kFirstUserButton = 1000;

// The form skinner as the owner of its buttons' fades.
class TProviderOwner final : public TacTitleAnimationOwner {
 public:
  // Only a reference is kept, so the provider must outlive the animation that owns this object.
  explicit TProviderOwner(TsSkinProvider& provider) : provider_(provider) {}

  // Null until the form has a window. OwnerIconic and OwnerZoomed then answer false, and
  // CheckMouseLeft sends nothing.
  HWND OwnerWindow() const override {
    TCustomForm* form = provider_.Form();
    return form && form->HandleAllocated() ? form->Handle() : nullptr;
  }
  HWND BorderWindow() const override { return provider_.ExtBorderForm() ? provider_.ExtBorderForm()->Window() : nullptr; }
  TacSkinTables* SkinTables() const override { return provider_.SkinData()->GetSkinManager(); }
  bool GlowingAllowed() const override {
    auto* manager = dynamic_cast<TacSkinManagerCore*>(SkinTables());
    return manager && manager->Effects().AllowGlowing();
  }
  // Two sources, tried in order: the painter's saved area under the buttons, or the cached picture
  // of the form. cacheOrigin tells where the chosen bitmap's first pixel lies in the window's
  // coordinates, so the caller must subtract it from the button's place. Null when neither exists;
  // the button is then drawn without a background.
  const TDib* ButtonBackground(TPoint& cacheOrigin) const override {
    if (const TacNonClientPainter* painter = provider_.NonClientPainter(); painter && painter->ButtonsBackup()) {
      cacheOrigin = painter->ButtonsBackupArea().TopLeft();
      return painter->ButtonsBackup();
    }
    TBitmap* cache = provider_.SkinData()->CacheBitmap.get();
    if (!cache || cache->Empty()) return nullptr;
    cache->FreeContext();
    cacheOrigin = {0, 0};
    return &cache->Dib();
  }
  bool OwnerIconic() const override {
    const HWND window = OwnerWindow();
    return window && ::IsIconic(window);
  }
  bool OwnerZoomed() const override {
    const HWND window = OwnerWindow();
    return window && ::IsZoomed(window);
  }
  TBitmap* UserGlyph(Integer hitCode) const override {
    const Integer index = hitCode - kFirstUserButton;
    TsTitleButtons* buttons = provider_.TitleButtons();
    if (index < 0 || !buttons || index >= buttons->Count()) return nullptr;
    TBitmap* glyph = buttons->Items(index)->Glyph();
    return glyph && !glyph->Empty() ? glyph : nullptr;
  }

 private:
  TsSkinProvider& provider_;
};

// The rectangle stays all zero for a null window.
TRect ScreenRectOf(HWND window) {
  RECT r{};
  if (window) ::GetWindowRect(window, &r);
  return Rect(r.left, r.top, r.right, r.bottom);
}

// The null answer carries a failed lookup on, so callers test the pointer and not the index.
const TsMaskData* ImageOf(const TacSkinTables* tables, Integer index) {
  return ImageIndexValid(tables, index) ? &tables->ImageTable()[static_cast<std::size_t>(index)] : nullptr;
}

// The global image `key`, else the FORM section's.
Integer RestoreImage(const TacSkinTables* tables, const char* key) {
  const Integer global = SectionIndexOf(tables, kGlobalInfoSection);
  const Integer found = InheritedImageIndexOf(tables, global, kGlobalInfoSection, key);
  return ImageIndexValid(tables, found) ? found : ImageIndexOf(tables, "FORM", key);
}

// The colour of a bitmap's bottom-left pixel (a glyph's transparent colour), read by its format:
// a 24 or 32-bit pixel as it is, another through a 24-bit copy of the row.
TColor BottomLeftColour(const TDib& dib) {
  if (dib.Empty()) return clNone;
  if (dib.PixelFormat() != pf24bit && dib.PixelFormat() != pf32bit) {
    TDib copy = dib;
    // The copy is 24-bit, so the call below goes only one level deep.
    copy.SetPixelFormat(pf24bit);
    return BottomLeftColour(copy);
  }
  const Byte* pixel = dib.ScanLine(dib.Height() - 1);
  // Pixels are stored blue, green, red, while TColor has red in its lowest byte. Stored bytes 10,
  // 20, 30 (hex) therefore become the colour 102030.
  return static_cast<TColor>(pixel[2] | (pixel[1] << 8) | (pixel[0] << 16));
}

}  // namespace title_button_animation

namespace title_anim = title_button_animation;

// The base timer gets no owning component; the button's Animation pointer holds the object
// instead. The button is kept by reference, so it must stay at the same address for as long as the
// fade lives.
TacSBAnimation::TacSBAnimation(std::unique_ptr<TacTitleAnimationOwner> owner, TacTitleButtonState& button)
    : TacThreadedTimer(nullptr, true), owner_(std::move(owner)), button_(button) {
  SetInterval(kTitleFadeInterval);
}

TacSBAnimation::~TacSBAnimation() {
  // The timer is stopped first, so that no tick works on a window or picture being freed.
  SetEnabled(false);
  FreeWindowAndPicture();
}

void TacSBAnimation::Update(Integer state, Integer steps, bool fadeIn) { Apply(fade_.Update(state, steps, fadeIn)); }

void TacSBAnimation::SetState(Integer state, bool fadeIn) { Apply(fade_.SetState(state, fadeIn)); }

void TacSBAnimation::TimerStep() {
  if (InStep) return;
  InStep = true;
  const TacFadeOutcome outcome = fade_.Tick();
  // Cleared before Apply and not after it, because this object may be gone when Apply returns.
  InStep = false;
  // Checking the mouse may make the owner change this fade (or free it): the last thing done.
  Apply(outcome);
}

// The order matters. An old picture goes first, since PrepareImage would otherwise reuse it at its
// old size; the last opacity is shown before a finished fade drops its window; the mouse check
// comes last because it may free this object.
void TacSBAnimation::Apply(const TacFadeOutcome& outcome) {
  if (outcome.FreePicture) FreeWindowAndPicture();
  if (outcome.RedrawPicture) {
    CreateGlowWindow();
    PrepareImage();
  }
  if (outcome.ShowAlpha) ShowImage(static_cast<Byte>(*outcome.ShowAlpha));
  if (outcome.Finished) FreeWindowAndPicture();
  SetEnabled(fade_.Running);
  if (outcome.CheckMouse) CheckMouseLeft();
}

void TacSBAnimation::FreeWindowAndPicture() {
  window_.reset();
  picture_.reset();
}

// Button rectangles are relative to this corner: the border window's when there is one, since it
// then shows the frame, otherwise the form's.
TPoint TacSBAnimation::WindowOrigin() const {
  const HWND border = owner_->BorderWindow();
  return title_anim::ScreenRectOf(border ? border : owner_->OwnerWindow()).TopLeft();
}

Integer TacSBAnimation::ButtonImageIndex() const {
  const TacSkinTables* tables = owner_->SkinTables();
  if (button_.Code == title_anim::kMinimize && owner_->OwnerIconic()) return title_anim::RestoreImage(tables, "BICONNORM");
  if (button_.Code == title_anim::kMaximize && owner_->OwnerZoomed()) {
    const Integer restore = title_anim::RestoreImage(tables, "BICONNORM");
    // A skin without a usable restore image leaves the maximise button with its own image.
    if (ImageIndexValid(tables, restore)) return restore;
  }
  return button_.ImageIndex;
}

Integer TacSBAnimation::GlowImageIndex() const {
  const TacSkinTables* tables = owner_->SkinTables();
  const TsMaskData* image = title_anim::ImageOf(tables, ButtonImageIndex());
  if (!image) return -1;
  // The glow is found by name: an image whose KeyName is BICONNORM has its glow under
  // BICONNORMGLOW0 in the global section.
  return ImageIndexOf(tables, kGlobalInfoSection, image->KeyName + "GLOW0");
}

Integer TacSBAnimation::GlowMargin() const {
  const TacSkinTables* tables = owner_->SkinTables();
  if (!tables) return 0;
  const TsSkinData& skin = tables->LoadedSkin();
  // TitleGlowMargin receives these by position, so the order close, maximise, minimise must be
  // kept.
  const Integer margins[3] = {skin.CloseButtonGlowMargin, skin.MaxButtonGlowMargin, skin.MinButtonGlowMargin};
  return TitleGlowMargin(owner_->GlowingAllowed(), fade_.AnimState, button_.Code, margins);
}

// Gives the overlay's screen rectangle, used both to size a new picture and to place the window.
// The glow's size is looked up only when there is a margin, and stays unset when the skin has no
// such image.
TRect TacSBAnimation::ImageRect() const {
  const Integer margin = GlowMargin();
  std::optional<TSize> glow;
  if (margin != 0) {
    if (const TsMaskData* image = title_anim::ImageOf(owner_->SkinTables(), GlowImageIndex()))
      glow = TSize{image->SourceRect.Width(), image->SourceRect.Height()};
  }
  return TitleOverlayRect(WindowOrigin(), button_.Rect, margin, glow);
}

void TacSBAnimation::PrepareImage() {
  // In state 0 a picture already made is kept; in other states it is drawn again into the same
  // bitmap.
  if (fade_.AnimState == 0 && picture_) return;
  TacSkinTables* tables = owner_->SkinTables();
  const TRect rect = ImageRect();
  // picture_ may stay null here, which is why ShowImage tests it again after calling this.
  if (rect.IsEmpty() || !tables) return;
  const bool glow = owner_->GlowingAllowed() && fade_.AnimState == 1 &&
                    (button_.Code == title_anim::kMinimize || button_.Code == title_anim::kMaximize || button_.Code == title_anim::kClose);
  const Integer imageIndex = ButtonImageIndex();
  const TsMaskData* glowImage = glow ? title_anim::ImageOf(tables, GlowImageIndex()) : nullptr;
  if (!picture_) picture_ = std::make_unique<TBitmap>(rect.Width(), rect.Height(), pf32bit);
  TDib& picture = picture_->Dib();
  picture_->FreeContext();

  if (glowImage) {
    // The glow image's pixels (its own bitmap, or the master's part), as large as the picture.
    const TDib& source = glowImage->Image ? *glowImage->Image : tables->MasterBitmap();
    // The copy below counts four bytes a pixel, so a source of another depth gets an empty
    // rectangle and no row is copied. The intersection keeps reads inside the source. A glow 40
    // wide in a picture 36 wide copies 144 bytes a row.
    const TRect from = source.PixelFormat() == pf32bit
                           ? Intersection(glowImage->SourceRect, {0, 0, source.Width(), source.Height()})
                           : TRect{};
    for (Integer y = 0; y < std::min(from.Height(), picture.Height()); ++y)
      std::memcpy(picture.ScanLine(y), source.ScanLine(from.Top + y) + 4 * from.Left,
                  4 * static_cast<std::size_t>(std::min(from.Width(), picture.Width())));
  } else {
    // Transparent black, then the button's image in its state over the title under it.
    for (Integer y = 0; y < picture.Height(); ++y)
      std::memset(picture.ScanLine(y), 0, 4 * static_cast<std::size_t>(picture.Width()));
    const TsMaskData* image = title_anim::ImageOf(tables, imageIndex);
    if (image) {
      TPoint origin;
      TsBackgroundInfo background;
      if (const TDib* behind = owner_->ButtonBackground(origin)) {
        background.Bmp = const_cast<TDib*>(behind);  // only read: the image's key pixels show it
        // Moves the button into the background bitmap's coordinates: a button at 300 over a saved
        // area starting at 280 reads from column 20; with the whole cached picture it reads from
        // 300.
        background.X = button_.Rect.Left - origin.X;
        background.Y = button_.Rect.Top - origin.Y;
        background.Ready = true;
      }
      DrawMaskImage(picture, {0, 0}, button_.State, background, *image, mbNormal);
    }
    if (!owner_->BorderWindow() && (!image || image->MaskLayout == 0)) {
      // Magenta left in the picture stays visible over a window without per-pixel alpha.
      for (Integer y = 0; y < picture.Height(); ++y) {
        Byte* pixel = picture.ScanLine(y);
        for (Integer x = 0; x < picture.Width(); ++x, pixel += 4) {
          Cardinal value;
          std::memcpy(&value, pixel, 4);
          // Only magenta whose alpha is still 0 matches; it becomes opaque, FFFF00FF, and pixels
          // that already have an alpha are left alone.
          if (value == 0x00FF00FF) pixel[3] = 255;
        }
      }
    }
  }

  if (TBitmap* glyph = owner_->UserGlyph(button_.Code)) {
    // A glyph of another format than 24 or 32 bits is read through a 24-bit copy: a device bitmap
    // has no pixels to read, and the key colour is read as a 24-bit pixel.
    TDib source = ReadablePixels(*glyph);
    if (source.PixelFormat() != pf32bit) source.SetPixelFormat(pf24bit);
    const Integer pressed = button_.State == tbsPressed ? 1 : 0;
    // Centred, and one pixel right and down while pressed: a 16 by 16 glyph in a 30 by 20 picture
    // goes to 7, 2, or to 8, 3 when pressed.
    const TPoint at{(picture.Width() - source.Width()) / 2 + pressed, (picture.Height() - source.Height()) / 2 + pressed};
    if (source.PixelFormat() == pf32bit)
      DrawAlphaGlyph(source, picture, at);
    else
      CopyNonKeyPixels(picture, source, at.X, title_anim::BottomLeftColour(source), at.Y);
  }
}

void TacSBAnimation::CreateGlowWindow() {
  if (window_) return;
  window_.reset(NewForm<TForm>(nullptr));
  window_->SetTag(kUnskinnedTag);
  window_->SetBorderStyle(bsNone);
  const HWND handle = window_->Handle();
  // Together with the layered style set in ShowImage, WS_EX_TRANSPARENT lets the mouse through to
  // the button beneath. The other two keep the overlay off the taskbar and from taking the
  // activation on a click.
  LONG_PTR exStyle = ::GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
  const HWND border = owner_->BorderWindow();
  if (border && (::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST)) exStyle |= WS_EX_TOPMOST;
  ::SetWindowLongPtrA(handle, GWL_EXSTYLE, exStyle);
}

void TacSBAnimation::ShowImage(Byte alpha) {
  if (!picture_) PrepareImage();
  CreateGlowWindow();
  if (!picture_ || !window_) return;
  const TRect place = TitleOverlayPlace(ImageRect(), {picture_->Width(), picture_->Height()});
  const HWND handle = window_->Handle();
  const HWND below = owner_->BorderWindow() ? owner_->BorderWindow() : owner_->OwnerWindow();
  HWND anchor = HWND_TOPMOST;
  if (!(::GetWindowLongPtrA(below, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
    // SetWindowPos inserts a window behind its anchor, so the window just above the covered one is
    // the anchor. With A above the form, the overlay lands between them; on the next call the
    // overlay itself is found here.
    anchor = ::GetWindow(below, GW_HWNDPREV);
    if (!anchor) anchor = HWND_TOP;
  }
  ::SetWindowPos(handle, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW);
  // Already right above the window it covers: no change of order (nor one after itself).
  if (anchor != handle)
    ::SetWindowPos(handle, anchor, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  ::SetWindowLongPtrA(handle, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(handle, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT);
  const TPoint at = place.TopLeft();
  // The frame is pushed before the window is first shown, so it appears with its picture already
  // in place.
  PushLayeredFrame(handle, *picture_, alpha, &at);
  if (window_) ::ShowWindow(handle, SW_SHOWNOACTIVATE);
}

void TacSBAnimation::CheckMouseLeft() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  const TPoint origin = WindowOrigin();
  // The cursor is in screen coordinates: at 130, 60 over a window at 100, 50 it is tested as 30,
  // 10.
  if (button_.Rect.Contains({cursor.x - origin.X, cursor.y - origin.Y})) return;
  // The fade and timer stop before the message is sent: SendMessage returns only after the owner
  // has handled it, and a fade the owner starts meanwhile must not be stopped afterwards.
  fade_.Stop();
  SetEnabled(false);
  if (const HWND owner = owner_->OwnerWindow()) ::SendMessageA(owner, WM_MOUSELEAVE, 0, 0);
}

// makeOwner is called only when the button has no fade of this type yet; a running one keeps its
// owner and just takes the new state.
void AnimateTitleButton(TacTitleButtonState& button, Integer state, Integer steps,
                        const std::function<std::unique_ptr<TacTitleAnimationOwner>()>& makeOwner, bool fadeIn) {
  if (auto* animation = dynamic_cast<TacSBAnimation*>(button.Animation.get())) {
    animation->Update(state, steps, fadeIn);
    return;
  }
  auto created = std::make_unique<TacSBAnimation>(makeOwner(), button);
  TacSBAnimation* animation = created.get();
  // The button takes ownership here, so the plain pointer taken above is what remains to start the
  // fade with.
  button.Animation = std::move(created);
  animation->SetEnabled(false);
  // The first change runs as a fade-in whatever the direction asked.
  animation->Start(state, steps);
}

// The lambda's reference to the provider is used only during this call, but the owner it makes
// keeps one for the life of the fade.
void AnimateTitleButton(TacTitleButtonState& button, Integer state, Integer steps, TsSkinProvider& provider,
                        bool fadeIn) {
  AnimateTitleButton(
      button, state, steps, [&] { return std::make_unique<title_anim::TProviderOwner>(provider); }, fadeIn);
}

}  // namespace tervane
