/*
 * Drives XmlTextWriter through start-element and attribute calls and compares the markup it
 * builds, including escaping, state changes and calls refused with XmlException. Each case uses a
 * fresh writer, so nothing carries over between them. The elements are never closed explicitly,
 * yet the expected text ends in "/>". Results are mostly converted to UTF-8 so that they compare
 * with plain byte literals.
 */
#include "data/memory/XmlTextWriter.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace tervane {
namespace {

AnsiString Utf8(const WideString& text) { return WideToUtf8(text); }

TEST(XmlTextWriterTest, AttributesGoIntoTheOpenElementInTheOrderWritten) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"s:AttributeType");
  EXPECT_EQ(writer.State(), XmlTextWriter::wsElement);
  writer.WriteAttributeString(u"name", u"ID");
  writer.WriteAttributeString(u"rs:number", u"1");
  EXPECT_EQ(writer.State(), XmlTextWriter::wsAttribute);
  EXPECT_EQ(Utf8(writer.Text()), "<s:AttributeType name=\"ID\" rs:number=\"1\"/>");
}

TEST(XmlTextWriterTest, ValuesAreEscapedAsCharacterReferences) {
  struct TCase {
    WideString Value;
    const char* Written;
  };
  // In the third case the ampersand already begins a reference and is escaped all the same, so a
  // reader gets the six characters back instead of one.
  const TCase cases[] = {
      {u"a<b&\"c\"", "a&#x3c;b&#x26;&#x22;c&#x22;"},
      {u"it's > 0", "it&#x27;s &#x3e; 0"},
      {u"&#x26;", "&#x26;#x26;"},
      // Literal line breaks and tabs would come back from a reader as blanks.
      {u"a\tb\r\nc", "a&#x9;b&#xd;&#xa;c"},
      {u"\uD55C\uAE00", "\xED\x95\x9C\xEA\xB8\x80"},
      {u"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written);
    XmlTextWriter writer;
    writer.WriteStartElement(u"e");
    writer.WriteAttributeString(u"v", c.Value);
    EXPECT_EQ(Utf8(writer.Text()), AnsiString("<e v=\"") + c.Written + "\"/>");
  }
}

TEST(XmlTextWriterTest, AControlCharacterXmlCannotCarryIsRefused) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"e");
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and b
  // is one.
  EXPECT_THROW(writer.WriteAttributeString(u"v", WideString(u"a\x01" u"b")), XmlException);
  // The refused attribute leaves no trace, not even its name.
  EXPECT_EQ(Utf8(writer.Text()), "<e/>");
}

TEST(XmlTextWriterTest, TheQuoteCharacterDelimitsTheValue) {
  XmlTextWriter writer;
  writer.SetQuoteChar(u'\'');
  writer.WriteStartElement(u"e");
  writer.WriteAttributeString(u"v", u"'\"");
  EXPECT_EQ(Utf8(writer.Text()), "<e v='&#x27;&#x22;'/>");
  EXPECT_THROW(writer.SetQuoteChar(u'`'), XmlException);
  // A refused quote character leaves the earlier one in force.
  EXPECT_EQ(writer.QuoteChar(), u'\'');
}

TEST(XmlTextWriterTest, AttributesOutsideAStartTagAreRefused) {
  XmlTextWriter writer;
  try {
    writer.WriteAttributeString(u"name", u"ID");
    FAIL() << "no XmlException";
  } catch (const XmlException& error) {
    EXPECT_EQ(error.Message(), "Token WriteAttributeString in state Content would result in an invalid XML document.");
  }
  EXPECT_TRUE(writer.Text().empty());
}

TEST(XmlTextWriterTest, AnotherElementCompletesTheFirst) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"a");
  writer.WriteAttributeString(u"x", u"1");
  writer.WriteStartElement(u"b");
  writer.WriteAttributeString(u"y", u"2");
  EXPECT_EQ(Utf8(writer.Text()), "<a x=\"1\"/><b y=\"2\"/>");
}

TEST(XmlTextWriterTest, AnsiTextIsReadInTheAnsiCodePage) {
  XmlTextWriter writer;
  writer.WriteStartElement(u"e");
  // The expected text needs an ANSI code page that can hold U+D55C.
  writer.WriteAttributeString(AnsiString("name"), WideToAnsi(u"\uD55C<"));
  EXPECT_EQ(writer.Text(), u"<e name=\"\uD55C&#x3c;\"/>");
}

}  // namespace
}  // namespace tervane
