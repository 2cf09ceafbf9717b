/*
 * Builds time zone rules from constants, so that results do not depend on the machine. Biases are
 * the minutes added to local time to reach UTC, hence -540 for UTC+9. DaylightBias is added on
 * top: 300 - 60 = 240 minutes gives UTC-4 in the northern summer.
 */
#include "data/postgresql/tests/PgTestZones.h"

namespace tervane::testing {

namespace {

TTimeZoneTransition Rule(Word month, Word occurrence, Word hour) {
  TTimeZoneTransition rule;
  rule.Month = month;
  rule.DayOfWeek = 0;
  rule.Occurrence = occurrence;
  rule.Hour = hour;
  return rule;
}

}  // namespace

TTimeZoneInformation KoreaZone() {
  TTimeZoneInformation zone;
  zone.Bias = -540;
  return zone;
}

TTimeZoneInformation NorthernZone() {
  TTimeZoneInformation zone;
  zone.Bias = 300;
  zone.DaylightBias = -60;
  zone.DaylightDate = Rule(3, 2, 2);
  zone.StandardDate = Rule(11, 1, 2);
  return zone;
}

TTimeZoneInformation SouthernZone() {
  TTimeZoneInformation zone;
  zone.Bias = -600;
  zone.DaylightBias = -60;
  zone.DaylightDate = Rule(10, 1, 2);
  // Hour 3 is read on the daylight clock still running at that moment. Here daylight time spans
  // the new year, so its start month is later than its end month.
  zone.StandardDate = Rule(4, 1, 3);
  return zone;
}

TTimeZoneInformation UtcZone() { return {}; }

}  // namespace tervane::testing
