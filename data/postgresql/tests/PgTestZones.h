#pragma once
// The three zones the value tests run in, whatever the machine's zone: Korea (UTC+9, no daylight
// time), a northern zone (UTC-5, daylight from the second Sunday of March 02:00 to the first Sunday
// of November 02:00) and a southern one (UTC+10, daylight from the first Sunday of October 02:00
// to the first Sunday of April 03:00).

#include "platform/values/TimeZone.h"

namespace tervane::testing {

TTimeZoneInformation KoreaZone();
TTimeZoneInformation NorthernZone();
TTimeZoneInformation SouthernZone();
TTimeZoneInformation UtcZone();

}  // namespace tervane::testing
