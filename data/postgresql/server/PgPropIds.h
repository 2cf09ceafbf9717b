#pragma once
// The PostgreSQL provider's own property ids, from 1001; the common ones are in PropIds.h.

#include "data/access/common/PropIds.h"

namespace tervane {

constexpr TPropId prSchema = 1001;
constexpr TPropId prUseUnicode = 1002;
constexpr TPropId prCharset = 1003;
constexpr TPropId prConnectionTimeout = 1004;
constexpr TPropId prUseDateTimeObjects = 1005;
constexpr TPropId prIntervalsAsText = 1006;
constexpr TPropId prUseGeometricObjects = 1007;
constexpr TPropId prUseCompositeTypes = 1008;
// Statements go through the simple query message, never prepared on the server.
constexpr TPropId prUnpreparedExecute = 1009;
// oid columns are plain integers, not large-object references.
constexpr TPropId prOIDAsInt = 1010;
// Large objects are read whole into memory as rows arrive (unless DeferredBlobRead).
constexpr TPropId prCacheBlobs = 1011;
constexpr TPropId prDeferredBlobRead = 1012;
constexpr TPropId prCommandTimeout = 1013;
// refcursor columns are read as their names.
constexpr TPropId prCursorsAsText = 1014;
constexpr TPropId prUnknownAsString = 1015;
// pv20 = 0, pv30 = 1.
constexpr TPropId prProtocolVersion = 1017;
// A TSSLMode as an integer.
constexpr TPropId prSSLMode = 1018;
constexpr TPropId prSSLCACert = 1019;
constexpr TPropId prSSLCert = 1020;
constexpr TPropId prSSLKey = 1021;
constexpr TPropId prSSLCipherList = 1022;
constexpr TPropId prAllFieldsAsText = 1023;
// Parameter type identifiers go with the parse message.
constexpr TPropId prUseParamTypes = 1027;
// A cursor fetched in blocks is declared WITH HOLD through a simple query (no transaction needed).
constexpr TPropId prCursorWithHold = 1028;
constexpr TPropId prApplicationName = 1029;

}  // namespace tervane
