#pragma once
// TPgConnectionSettings: what the type map and the value conversions read of their connection.
// The connection fills it when it connects (server version, client encoding, the two server
// settings) and when its options change; it is a plain record, so the conversions can be used and
// tested without a live connection.

#include "data/postgresql/types/PgCharBoundary.h"
#include "platform/core/Types.h"

namespace tervane {

struct TPgConnectionSettings {
  // UTF-8 on the wire, wide strings in the record store.
  bool UseUnicode = false;
  // The server stores date-times as 64-bit microseconds (integer_datetimes is on).
  bool IntegerDateTimes = false;
  // The server prints bytea values in hex form (bytea_output is hex).
  bool ByteaHex = false;
  // The server's version; 0.0 while not connected.
  Integer MajorVersion = 0;
  Integer MinorVersion = 0;
  // The client encoding as the server last reported it, upper case ("UTF8", "UHC", ...).
  AnsiString ClientEncoding;
  // How the 8-bit texts of the connection are encoded: UTF-8 under UseUnicode, else the client
  // encoding.
  TPgCharWidths TextWidths() const { return UseUnicode ? TPgCharWidths::Utf8 : PgCharWidthsOf(ClientEncoding); }

  // The connection's type-mapping switches.
  bool IntervalsAsText = false;
  bool UseGeometricObjects = false;
  bool UseDateTimeObjects = false;
  bool UseCompositeTypes = false;
  bool EnableBCD = false;
  bool EnableFMTBCD = false;

  // True when the server's major version is greater than `major`, or equal and its minor version
  // is at least `minor`.
  bool VersionIsEqualOrHigher(Integer major, Integer minor) const {
    return MajorVersion > major || (MajorVersion == major && MinorVersion >= minor);
  }
};

}  // namespace tervane
