#pragma once
// The values that differ from one deployment of the launcher to another, kept together so a
// deployment changes one file. The values here are neutral placeholders.

namespace tervane::deployment {

// Central database and web server, used when the settings file names none ("ERROR").
inline constexpr char kDefaultServerHost[] = "tervane.example";
// The maker's customer-centre telephone number, shown on the logon form and in the refusal text.
inline constexpr char kCustomerCentreTelephone[] = "02-000-0000";
// The maker's name as the access-refused text names it (code page 949: "제작사").
inline constexpr char kMakerName[] = "\xC1\xA6\xC0\xDB\xBB\xE7";
// The host the logon form's ICMP client stores; nothing pings it.
inline constexpr char kMakerWebHost[] = "www.tervane.example";

}  // namespace tervane::deployment
