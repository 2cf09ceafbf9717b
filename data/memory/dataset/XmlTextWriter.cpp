/*
 * Builds UTF-16 XML text in memory: an empty element is appended whole, and its attributes are
 * then inserted before the closing "/>". The two steps share a stack of offsets into the text.
 * Opening an element leaves its insertion point there, and each attribute moves that point past
 * itself, so attributes keep the order of the calls. The state decides whether an attribute is
 * accepted at all.
 */
#include "data/memory/dataset/XmlTextWriter.h"

#include "platform/text/CodePage.h"
#include "platform/text/Format.h"

namespace tervane {

void XmlTextWriter::SetQuoteChar(WideChar quote) {
  if (quote != u'"' && quote != u'\'')
    throw XmlException("Invalid XML attribute quote character. Valid attribute quote characters are ' and \".");
  quoteChar_ = quote;
}

void XmlTextWriter::WriteStartElement(const WideString& name) {
  // Dropping the former element's offset closes it to attributes; from here they go to the new
  // one.
  positions_.clear();
  text_ += u'<';
  text_ += name;
  // Taken before "/>" is appended: for "<a" in an empty text the offset is 2, and inserting `
  // b="c"` (6 characters) moves it to 8.
  positions_.push_back(text_.size());
  text_ += u"/>";
  state_ = wsElement;
}

WideString XmlTextWriter::Escape(const WideString& value) {
  WideString escaped;
  escaped.reserve(value.size());
  for (WideChar c : value) {
    switch (c) {
      case u'&': escaped += u"&#x26;"; break;
      case u'\'': escaped += u"&#x27;"; break;
      case u'"': escaped += u"&#x22;"; break;
      case u'<': escaped += u"&#x3c;"; break;
      case u'>': escaped += u"&#x3e;"; break;
      case u'\t': escaped += u"&#x9;"; break;
      case u'\n': escaped += u"&#xa;"; break;
      case u'\r': escaped += u"&#xd;"; break;
      default:
        // Tab, line feed and carriage return have their own cases above, so they do not reach this
        // check.
        if (c < 0x20)
          throw XmlException(Format("Invalid character 0x%.2x in an XML attribute value.", {Integer(c)}));
        escaped += c;
    }
  }
  return escaped;
}

void XmlTextWriter::WriteAttributeString(const WideString& name, const WideString& value) {
  if (state_ != wsAttribute && state_ != wsElement)
    throw XmlException("Token WriteAttributeString in state Content would result in an invalid XML document.");
  // Built completely before the text is touched: if Escape throws, text, offset and state stay as
  // they were.
  WideString attribute;
  attribute += u' ';
  attribute += name;
  attribute += u'=';
  attribute += quoteChar_;
  attribute += Escape(value);
  attribute += quoteChar_;
  const std::size_t position = positions_.back();
  positions_.pop_back();
  text_.insert(position, attribute);
  positions_.push_back(position + attribute.size());
  state_ = wsAttribute;
}

void XmlTextWriter::WriteAttributeString(const AnsiString& name, const AnsiString& value) {
  WriteAttributeString(AnsiToWide(name), AnsiToWide(value));
}

}  // namespace tervane
