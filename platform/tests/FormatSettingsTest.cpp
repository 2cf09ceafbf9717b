/*
 * Checks the fixed Korean settings field by field, and the conversion of Windows locale pictures
 * into the format strings used here. Outside Windows, FormatSettings() must equal the fixed set,
 * so output does not vary with the host's locale.
 */
#include "platform/text/FormatSettings.h"

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace tervane {
namespace {

TEST(FormatSettings, PinnedKoreanSettings) {
  TFormatSettings s = KoreanFormatSettings();
  EXPECT_EQ(s.ShortDateFormat, "yyyy. M. d.");
  EXPECT_EQ(s.DateSeparator, ". ");
  EXPECT_EQ(s.LongTimeFormat, "AMPM h:mm:ss");
  EXPECT_EQ(s.ShortTimeFormat, "AMPM h:mm");
  EXPECT_EQ(s.TimeAMString, "AM");
  EXPECT_EQ(s.TimePMString, "PM");
  EXPECT_EQ(s.TimeSeparator, ":");
  EXPECT_EQ(s.DecimalSeparator, '.');
  EXPECT_EQ(s.ThousandSeparator, ',');
  EXPECT_EQ(AnsiToUtf8(s.LongDateFormat), "yyyy년 M월 d일 dddd");
  // Day names start with Sunday at index 0, so 6 is Saturday, and month index 11 is December.
  EXPECT_EQ(AnsiToUtf8(s.LongDayNames[0]), "일요일");
  EXPECT_EQ(AnsiToUtf8(s.ShortDayNames[6]), "토");
  EXPECT_EQ(AnsiToUtf8(s.LongMonthNames[11]), "12월");
}

TEST(FormatSettings, LocalePicturesBecomeRuntimeFormats) {
  EXPECT_EQ(LocalePictureToFormat("tt h:mm:ss"), "AMPM h:mm:ss");
  EXPECT_EQ(LocalePictureToFormat("HH:mm:ss"), "hh:mm:ss");
  EXPECT_EQ(LocalePictureToFormat("h:mm:ss t"), "h:mm:ss AMPM");
  EXPECT_EQ(LocalePictureToFormat("yyyy. M. d."), "yyyy. M. d.");
  // Quoted text is copied literally: H outside the quotes becomes h, but the quoted tt does not
  // become AMPM.
  EXPECT_EQ(LocalePictureToFormat("'at' H 'tt'"), "'at' h 'tt'");
  // A double-byte character whose trail byte is 't' stays as it is (code page 949).
  EXPECT_EQ(LocalePictureToFormat("\x81\x74 tt"), "\x81\x74 AMPM");
}

#ifndef _WIN32
TEST(FormatSettings, HostProcessSettingsArePinned) { EXPECT_EQ(FormatSettings(), KoreanFormatSettings()); }
#endif

}  // namespace
}  // namespace tervane
