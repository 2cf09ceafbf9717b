#pragma once
// The XML text writer's attribute writing: the document is built as UTF-16 text, and an open
// element's attributes are inserted where the position on top of the stack says, so the element's
// tag may already be closed after it.
//
// Only attribute writing is part of this system (the rowset XML column description uses it);
// WriteStartElement is the least of the element writing needed to open an element for attributes.
// Ending elements, content and the document's declarations are not built.

#include <cstddef>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class XmlException : public Exception {
  TERVANE_EXCEPTION(XmlException, Exception)
 public:
  using Exception::Exception;
};

class XmlTextWriter {
 public:
  // Writer states. Attributes may be written only in a start tag: just opened, or after another
  // attribute.
  enum TState : Byte { wsAttribute = 0, wsStart = 1, wsContent = 2, wsElement = 3 };

  XmlTextWriter() = default;

  const WideString& Text() const { return text_; }
  Byte State() const { return state_; }
  WideChar QuoteChar() const { return quoteChar_; }
  // '"' or '\''; XmlException otherwise.
  void SetQuoteChar(WideChar quote);

  // Appends the empty element "<name/>" and opens it for attributes, which go before "/>". An
  // element opened before is complete.
  void WriteStartElement(const WideString& name);

  // Inserts ` name="value"` (with the quote character, the value escaped) into the open element.
  // XmlException outside a start tag, and for a value with a control character that XML cannot
  // carry (anything below U+0020 but tab, line feed and carriage return).
  void WriteAttributeString(const WideString& name, const WideString& value);
  // The same for text in the ANSI code page.
  void WriteAttributeString(const AnsiString& name, const AnsiString& value);

  // The value as attribute text: & ' " < > as character references; tab, line feed and carriage
  // return too, or a reader would turn them into blanks.
  static WideString Escape(const WideString& value);

 private:
  WideString text_;
  WideChar quoteChar_ = u'"';
  Byte state_ = wsStart;
  std::vector<std::size_t> positions_;  // where the open element's next attribute goes
};

}  // namespace tervane
