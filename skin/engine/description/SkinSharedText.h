#pragma once
// An immutable text that rows share instead of copying: a description may give one long value
// (a gradient text) to thousands of sections through "PARENTCLASS", and each row holding a copy
// of its own would multiply the description's size by the number of sections.

#include <memory>
#include <ostream>
#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

class TacSharedText {
 public:
  TacSharedText() = default;
  TacSharedText(const char* text) : TacSharedText(AnsiString(text)) {}
  TacSharedText(AnsiString text) : text_(std::make_shared<const AnsiString>(std::move(text))) {}
  explicit TacSharedText(std::shared_ptr<const AnsiString> text) : text_(std::move(text)) {}

  const AnsiString& Text() const { return text_ ? *text_ : Empty(); }
  operator const AnsiString&() const { return Text(); }
  std::size_t size() const { return Text().size(); }
  bool empty() const { return Text().empty(); }
  // True when both hold the same text object (not merely equal texts).
  bool SharesWith(const TacSharedText& other) const { return text_ && text_ == other.text_; }

  friend bool operator==(const TacSharedText& a, std::string_view b) { return a.Text() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TacSharedText& text) { return out << text.Text(); }

 private:
  static const AnsiString& Empty() {
    static const AnsiString empty;
    return empty;
  }
  std::shared_ptr<const AnsiString> text_;
};

}  // namespace tervane
