/*
 * Checks Format, which fills a pattern from an argument list under a given TFormatSettings.
 * Passing TestSettings() keeps separators and currency layout under the tests' control. Good
 * patterns are compared as text, while a mismatched argument, an unknown directive or a missing
 * argument must raise EConvertError.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/tests/ValueTestSupport.h"

namespace tervane {
namespace {

using testing::TestSettings;

TEST(Format, Directives) {
  const TFormatSettings& s = TestSettings();
  std::string text = "abc";
  EXPECT_EQ(Format("%s is bad", {text}, s), "abc is bad");
  // Precision is a minimum count of digits without the sign, so %.3d makes -7 into -007. Width is
  // a minimum too, so %2d prints 123 in full.
  EXPECT_EQ(Format("%d|%4d|%-4d|%.3d|%2d", {42, 7, 7, -7, 123}, s), "42|   7|7   |-007|123");
  // A negative value is shown at its argument's own size: 16 bits give FFFF, not FFFFFFFF.
  EXPECT_EQ(Format("%x %.4X %x", {255, 10, std::int16_t{-1}}, s), "FF 000A FFFF");
  EXPECT_EQ(Format("%u %u", {-1, std::int64_t{-1}}, s), "4294967295 18446744073709551615");
  EXPECT_EQ(Format("%d", {std::uint64_t{18446744073709551615ULL}}, s), "18446744073709551615");
  // Halves round away from zero: 2.5 becomes 3 and -0.0005 becomes -0.001.
  EXPECT_EQ(Format("%f %.0f %.3f", {2.5, 2.5, -0.0005}, s), "2.50 3 -0.001");
  EXPECT_EQ(Format("%n", {1234567.891}, s), "1,234,567.89");
  EXPECT_EQ(Format("%g %g", {0.1, 1e20}, s), "0.1 1E20");
  EXPECT_EQ(Format("%e", {1234.5}, s), "1.23450000000000E+003");
  EXPECT_EQ(Format("%.3s|%5s|%-5s|", {"abcdef", "ab", "ab"}, s), "abc|   ab|ab   |");
  EXPECT_EQ(Format("%s%s", {'x', u"wide"}, s), "xwide");
  EXPECT_EQ(Format("100%%", {}, s), "100%");
  // An explicit index also moves the running position: after %0:s the plain %s takes argument 1,
  // "b".
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}, s), "b a b");
  // Each * consumes an argument ahead of the value, so 6, 3 and 7 mean width 6, precision 3 and
  // value 7.
  EXPECT_EQ(Format("%*d|%-*.*d", {5, 42, 6, 3, 7}, s), "   42|007   ");
  // Raw currency counts ten-thousandths, so 123456 is 12.3456.
  EXPECT_EQ(Format("%f %m", {Currency::FromRaw(123456), Currency::FromRaw(-123456)}, s), "12.35 (\\12)");
}

TEST(Format, PointersHaveTheWidthOfAPointer) {
  int x = 0;
  std::string text = Format("%p", {&x}, TestSettings());
  // Two hexadecimal digits per byte give 16 characters on a 64-bit build and 8 on a 32-bit one.
  EXPECT_EQ(text.size(), sizeof(void*) * 2);
  EXPECT_EQ(Format("%p", {static_cast<void*>(nullptr)}, TestSettings()), std::string(sizeof(void*) * 2, '0'));
}

TEST(Format, MismatchesAndMissingArgumentsRaise) {
  const TFormatSettings& s = TestSettings();
  struct Case {
    const char* format;
    const char* message;
  } cases[] = {
      {"%d", "Format '%d' invalid or incompatible with argument"},
      {"%s", "Format '%s' invalid or incompatible with argument"},
      {"%f", "Format '%f' invalid or incompatible with argument"},
      {"%q", "Format '%q' invalid or incompatible with argument"},
      {"%", "Format '%' invalid or incompatible with argument"},
      {"%.s", "Format '%.s' invalid or incompatible with argument"},
  };
  for (const auto& c : cases) {
    try {
      // The argument is picked to clash with the directive: text for %d and %f, a number for %s.
      if (std::string(c.format) == "%d" || std::string(c.format) == "%f")
        Format(c.format, {"text"}, s);
      else if (std::string(c.format) == "%s")
        Format(c.format, {42}, s);
      else
        Format(c.format, {1}, s);
      ADD_FAILURE() << c.format;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  try {
    Format("%s and %s", {"one"}, s);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%s'");
  }
  EXPECT_THROW(Format("%5:s", {"one"}, s), EConvertError);
}

}  // namespace
}  // namespace tervane
