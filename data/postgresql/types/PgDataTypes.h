#pragma once
// The PostgreSQL provider's internal data type codes, above the record store's (DataTypes.h). As a
// sub type a code keeps the PostgreSQL kind of a field stored as a common type; as a data type,
// 108 to 113 and 115 to 120 are value objects held by reference in the record (a time with time
// zone is data type 110 with sub type 114).

#include "data/memory/store/DataTypes.h"

namespace tervane {

constexpr Word dtPgVoid = 100;
constexpr Word dtPgName = 101;
constexpr Word dtPgChar = 102;      // "char": one byte
constexpr Word dtPgBpChar = 103;    // fixed-length character
constexpr Word dtPgNumeric = 105;
constexpr Word dtPgSingle = 106;    // float4
constexpr Word dtOID = 107;
constexpr Word dtPgLargeObject = 108;
constexpr Word dtPgDate = 109;
constexpr Word dtPgTime = 110;
constexpr Word dtPgTimeStamp = 111;
constexpr Word dtPgInterval = 112;
constexpr Word dtPgTimeStampTZ = 113;
constexpr Word dtPgTimeTZ = 114;
constexpr Word dtPgPoint = 115;
constexpr Word dtPgLSeg = 116;
constexpr Word dtPgBox = 117;
constexpr Word dtPgPath = 118;
constexpr Word dtPgPolygon = 119;
constexpr Word dtPgCircle = 120;

// The server's type identifiers the provider knows by number.
namespace pg_oid {
constexpr Integer Bool = 16;
constexpr Integer Bytea = 17;
constexpr Integer Char = 18;
constexpr Integer Name = 19;
constexpr Integer Int8 = 20;
constexpr Integer Int2 = 21;
constexpr Integer Int4 = 23;
constexpr Integer Text = 25;
constexpr Integer Oid = 26;
constexpr Integer Point = 600;
constexpr Integer LSeg = 601;
constexpr Integer Path = 602;
constexpr Integer Box = 603;
constexpr Integer Polygon = 604;
constexpr Integer Line = 628;
constexpr Integer Cidr = 650;
constexpr Integer Float4 = 700;
constexpr Integer Float8 = 701;
constexpr Integer Circle = 718;
constexpr Integer Money = 790;
constexpr Integer BpChar = 1042;
constexpr Integer VarChar = 1043;
constexpr Integer Date = 1082;
constexpr Integer Time = 1083;
constexpr Integer TimeStamp = 1114;
constexpr Integer TimeStampTZ = 1184;
constexpr Integer Interval = 1186;
constexpr Integer TimeTZ = 1266;
constexpr Integer Bit = 1560;
constexpr Integer VarBit = 1562;
constexpr Integer Numeric = 1700;
constexpr Integer RefCursor = 1790;
constexpr Integer Void = 2278;
constexpr Integer Uuid = 2950;
}  // namespace pg_oid

}  // namespace tervane
