// The local zone: the system's rules read into the zone record, and a chosen zone that replaces
// them for a scope.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace {

// Bias is the number of minutes to add to local time to reach UTC, so nine hours ahead gives -(9 *
// 60) = -540. The untouched transition dates mean no daylight time.
TTimeZoneInformation Korea() {
  TTimeZoneInformation zone;
  zone.Bias = -540;
  return zone;
}

TEST(TimeZone, AChosenZoneHoldsForItsScope) {
  // The machine's own zone can be anything, so it is captured first and compared again once the
  // scopes have ended.
  TTimeZoneInformation system = LocalTimeZone();
  EXPECT_TRUE(IsValidTimeZoneInformation(system));
  {
    TLocalTimeZoneScope korea(Korea());
    EXPECT_EQ(LocalTimeZone(), Korea());
    TTimeZoneInformation other;
    other.Bias = 60;
    {
      TLocalTimeZoneScope inner(other);
      EXPECT_EQ(LocalTimeZone().Bias, 60);
    }
    // The inner scope gives back the zone it replaced, not the system's.
    EXPECT_EQ(LocalTimeZone(), Korea());
  }
  EXPECT_EQ(LocalTimeZone(), system);
}

TEST(TimeZone, InvalidRecordsAreRefused) {
  TTimeZoneInformation zone;
  // The fields run month, weekday from Sunday as 0, occurrence, hour and smaller units: this is
  // the second Sunday of March at 02:00.
  zone.DaylightDate = {3, 0, 2, 2, 0, 0, 0};  // a start without an end
  EXPECT_FALSE(IsValidTimeZoneInformation(zone));
  EXPECT_THROW(SetLocalTimeZone(zone), EConvertError);
  zone.StandardDate = {11, 7, 1, 2, 0, 0, 0};  // no eighth weekday
  EXPECT_FALSE(IsValidTimeZoneInformation(zone));
  zone.StandardDate = {11, 0, 6, 2, 0, 0, 0};  // no sixth occurrence
  EXPECT_FALSE(IsValidTimeZoneInformation(zone));
  // Hours end at 23, so midnight cannot be written as 24.
  zone.StandardDate = {11, 0, 1, 24, 0, 0, 0};
  EXPECT_FALSE(IsValidTimeZoneInformation(zone));
  zone.StandardDate = {11, 0, 1, 2, 0, 0, 0};
  // Only StandardDate changed since the last refusal, so the start date was acceptable all along.
  EXPECT_TRUE(IsValidTimeZoneInformation(zone));
  // 1440 minutes is a whole day, which is out of range for a bias.
  zone.Bias = 1440;
  EXPECT_FALSE(IsValidTimeZoneInformation(zone));
}

#ifndef _WIN32
// Reads the system's zone with TZ set to `name`, then puts TZ back.
TTimeZoneInformation ZoneNamed(const char* name) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer getenv returned.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", name, 1);
  tzset();
  TTimeZoneInformation zone = ReadSystemTimeZoneInformation();
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  // The C library caches the zone, so it must read TZ again after the restore as well, or later
  // tests would see the named zone.
  tzset();
  return zone;
}

TEST(TimeZone, RulesComeFromTheZoneDatabase) {
  EXPECT_EQ(ZoneNamed("Asia/Seoul"), Korea());
  EXPECT_EQ(ZoneNamed("UTC"), TTimeZoneInformation());

  TTimeZoneInformation newYork = ZoneNamed("America/New_York");
  EXPECT_EQ(newYork.Bias, 300);
  // Daylight time adds this to the bias: 300 - 60 = 240 minutes behind UTC in summer.
  EXPECT_EQ(newYork.DaylightBias, -60);
  EXPECT_EQ(newYork.DaylightDate, (TTimeZoneTransition{3, 0, 2, 2, 0, 0, 0}));
  EXPECT_EQ(newYork.StandardDate, (TTimeZoneTransition{11, 0, 1, 2, 0, 0, 0}));

  TTimeZoneInformation sydney = ZoneNamed("Australia/Sydney");
  EXPECT_EQ(sydney.Bias, -600);
  EXPECT_EQ(sydney.DaylightBias, -60);
  // In the southern hemisphere daylight time starts late in the year and ends early in the next,
  // so the start month is the larger one.
  EXPECT_EQ(sydney.DaylightDate, (TTimeZoneTransition{10, 0, 1, 2, 0, 0, 0}));
  EXPECT_EQ(sydney.StandardDate, (TTimeZoneTransition{4, 0, 1, 3, 0, 0, 0}));

  TTimeZoneInformation berlin = ZoneNamed("Europe/Berlin");
  EXPECT_EQ(berlin.Bias, -60);
  // Occurrence 5 stands for the last such weekday of the month, even when the month has only four.
  EXPECT_EQ(berlin.DaylightDate, (TTimeZoneTransition{3, 0, 5, 2, 0, 0, 0}));
  EXPECT_EQ(berlin.StandardDate, (TTimeZoneTransition{10, 0, 5, 3, 0, 0, 0}));

  TTimeZoneInformation india = ZoneNamed("Asia/Kolkata");
  // Five and a half hours ahead: a bias need not be a multiple of 60.
  EXPECT_EQ(india.Bias, -330);
  EXPECT_FALSE(india.HasDaylightTime());
}
#endif

}  // namespace
}  // namespace tervane
