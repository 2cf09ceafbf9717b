/*
 * Works out the state, image position and text area of one toolbar button from plain numbers, and
 * divides long captions through a measuring callback, so nothing here needs a window or a DC.
 */
#include "skin/controls/toolbars/ToolButtonLayout.h"

#include <algorithm>

#include "skin/engine/utilities/SkinWords.h"

namespace tervane {

TacToolButtonLook ToolButtonLook(Byte state, bool cursorInside) {
  // Tested first, so a disabled button stays normal even with the pressed bit set: 0x02 gives {0,
  // 0}, while 0x06 gives {2, 1}.
  if ((state & kToolStateEnabled) == 0) return {0, 0};
  if ((state & kToolStatePressed) != 0) return {2, 1};
  return {cursorInside ? 1 : 0, 0};
}

TSize ToolImageFrame(TSize source, Integer frameCount, Integer maskLayout) {
  return {source.cx / std::max<Integer>(1, frameCount), source.cy / std::max<Integer>(1, maskLayout + 1)};
}

Integer ToolImageLeft(Integer width, Integer imageWidth, Integer arrowWidth, Integer shift) {
  return shift + (width - imageWidth - arrowWidth) / 2;
}

TRect ToolTextArea(TSize size, Integer imageHeight, Integer shift) {
  // A button of 60 by 40 with an image 16 high, unshifted, gives {2, 20, 58, 38}.
  return {shift + 2, shift + 2 + (imageHeight != 0 ? imageHeight + 2 : 0), size.cx + shift - 2, size.cy + shift - 2};
}

TacCaptionLines SplitToolCaption(std::string_view caption, Integer width,
                                 const std::function<Integer(std::string_view)>& measure) {
  const TacCharSet blanks{' '};
  const Integer words = CountWordsBySet(caption, blanks);
  if (words <= 2 || measure(caption) <= width) return {};
  // The first line ends before the start of word k + 1 (positions are 1-based).
  auto prefix = [&](Integer k) {
    std::string_view head = caption.substr(0, static_cast<std::size_t>(WordStartBySet(k + 1, caption, blanks) - 1));
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    return head;
  };
  // One word is taken even when it is too wide, and k stays below words, so the second line always
  // gets at least the last word.
  Integer fitting = 1;
  for (Integer k = 2; k < words && measure(prefix(k)) <= width; ++k) fitting = k;
  std::string_view first = prefix(fitting);
  std::string_view rest = caption.substr(static_cast<std::size_t>(WordStartBySet(fitting + 1, caption, blanks) - 1));
  return {AnsiString(first), AnsiString(rest)};
}

}  // namespace tervane
