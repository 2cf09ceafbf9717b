// The type registry: what the record store makes of each server type under the switches of the
// record set, the command and the connection; parameter OIDs; database type codes and the
// converters mapping rules choose from.

#include <gtest/gtest.h>

#include "data/memory/mapping/DBTypeInfos.h"
#include "data/postgresql/types/PgDataTypeMap.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/server/PgSQLTypes.h"

namespace tervane {
namespace {

// Expected size of a cell that holds a reference instead of the value itself. In the table below
// this covers memos, blobs, heap strings, cursors, large objects and the date, interval and
// geometric objects.
constexpr Integer Ptr = RefFieldSize;

// Switch letters of a case: A AllFieldsAsText, U UnknownAsString, C CursorsAsText, F EnableFMTBCD,
// B EnableBCD, O OIDAsInt, P FlatBuffers, L LongStrings; connection: u UseUnicode, i IntervalsAsText,
// g UseGeometricObjects, d UseDateTimeObjects, b EnableBCD, f EnableFMTBCD.
void Apply(const char* flags, TPgMapSwitches& s, TPgConnectionSettings& c) {
  // Case matters: capitals set the record set's and command's switches, small letters the
  // connection's, so B and b reach the same mapping by two roads. Letters only turn switches on;
  // whatever is not named keeps its default. FAIL returns from this function alone, so after an
  // unknown letter the calling test still runs the case with the switches set so far.
  for (const char* f = flags; *f; ++f) switch (*f) {
      case 'A': s.AllFieldsAsText = true; break;
      case 'U': s.UnknownAsString = true; break;
      case 'C': s.CursorsAsText = true; break;
      case 'F': s.EnableFMTBCD = true; break;
      case 'B': s.EnableBCD = true; break;
      case 'O': s.OIDAsInt = true; break;
      case 'P': s.FlatBuffers = true; break;
      case 'L': s.LongStrings = true; break;
      case 'u': c.UseUnicode = true; break;
      case 'i': c.IntervalsAsText = true; break;
      case 'g': c.UseGeometricObjects = true; break;
      case 'd': c.UseDateTimeObjects = true; break;
      case 'b': c.EnableBCD = true; break;
      case 'f': c.EnableFMTBCD = true; break;
      default: FAIL() << *f;
    }
}

// varchar(n) has the modifier n + 4; numeric(p, s) (p << 16 | s) + 4; timestamp(p) p.
Integer VarChar(Integer n) { return n + 4; }
// numeric(10, 2) gives (655360 | 2) + 4 = 655366. The scale must fit the low 16 bits: a plain -3
// would set the high bits too and wipe out the precision, which is why the case with scale -3
// passes 2048 - 3 = 2045.
Integer Numeric(Integer p, Integer s) { return (p << 16 | s) + 4; }

// Runs a column's way from the server's description to its stored form: the modifier is decoded to
// length and scale, then MapType picks the types and may change both numbers. Pairs of
// neighbouring rows mark the limits. With FlatBuffers off, varchar(31) stays in the record and
// varchar(32) goes to the heap, while bpchar(40) stays flat. varchar(300) is a memo unless
// LongStrings is on, and varchar(70000) is a memo even then.
TEST(PgTypeMap, MapsEachTypeUnderItsSwitches) {
  // The last five columns are the expected mapping. A flat string's size is its length plus one
  // character, doubled when wide: 20 gives 21 or 42, and 8191 gives 8192 or 16384. BCD lowers
  // numeric(30,6) to 18 and 4, FMTBCD lowers numeric(40,35) to 32 and 32, and FMTBCD wins when
  // both are on. As text, numeric(2,-3) needs its three trailing zeros as well: 2 + 3 + 3 = 8.
  const struct Case {
    const char* what;
    Integer oid, modifier;
    const char* flags;
    Word dataType, subType;
    Integer length, scale, size;
  } cases[] = {
      {"varchar(20)", pg_oid::VarChar, VarChar(20), "P", dtString, dtString, 20, 0, 21},
      {"varchar(20) unicode", pg_oid::VarChar, VarChar(20), "Pu", dtWideString, dtString, 20, 0, 42},
      {"varchar", pg_oid::VarChar, -1, "PL", dtMemo, dtString, 0, 0, Ptr},
      {"varchar unknown as string", pg_oid::VarChar, -1, "PLU", dtString, dtString, 8191, 0, 8192},
      {"varchar unknown as string, short", pg_oid::VarChar, -1, "PU", dtMemo, dtString, 8191, 0, Ptr},
      {"varchar unicode", pg_oid::VarChar, -1, "Pu", dtWideMemo, dtWideString, 0, 0, Ptr},
      {"varchar(300)", pg_oid::VarChar, VarChar(300), "P", dtMemo, dtString, 300, 0, Ptr},
      {"varchar(300) long", pg_oid::VarChar, VarChar(300), "PL", dtString, dtString, 300, 0, 301},
      {"varchar(70000) long", pg_oid::VarChar, VarChar(70000), "PL", dtMemo, dtString, 70000, 0, Ptr},
      {"varchar(40) heap", pg_oid::VarChar, VarChar(40), "", dtHeapString, dtString, 40, 0, Ptr},
      {"varchar(31) flat", pg_oid::VarChar, VarChar(31), "", dtString, dtString, 31, 0, 32},
      {"varchar(32) heap", pg_oid::VarChar, VarChar(32), "", dtHeapString, dtString, 32, 0, Ptr},
      {"varchar(40) heap unicode", pg_oid::VarChar, VarChar(40), "u", dtHeapWideString, dtString, 40, 0, Ptr},
      {"bpchar(5)", pg_oid::BpChar, VarChar(5), "", dtString, dtPgBpChar, 5, 0, 6},
      {"bpchar(40) stays flat", pg_oid::BpChar, VarChar(40), "", dtString, dtPgBpChar, 40, 0, 41},
      {"text", pg_oid::Text, -1, "", dtMemo, dtMemo, 0, 0, Ptr},
      {"text unicode", pg_oid::Text, -1, "u", dtWideMemo, dtMemo, 0, 0, Ptr},
      {"name", pg_oid::Name, -1, "P", dtString, dtPgName, 63, 0, 64},
      {"char", pg_oid::Char, -1, "P", dtString, dtPgChar, 1, 0, 2},
      {"void", pg_oid::Void, -1, "P", dtString, dtPgVoid, 0, 0, 1},
      {"uuid", pg_oid::Uuid, -1, "", dtGuid, dtGuid, 38, 0, 39},
      {"bytea", pg_oid::Bytea, -1, "u", dtBlob, dtBlob, 0, 0, Ptr},
      {"bool", pg_oid::Bool, -1, "", dtBoolean, dtBoolean, 0, 0, 2},
      {"int2", pg_oid::Int2, -1, "", dtInt16, dtInt16, 0, 0, 2},
      {"int4", pg_oid::Int4, -1, "", dtInt32, dtInt32, 0, 0, 4},
      {"int8", pg_oid::Int8, -1, "", dtInt64, dtInt64, 0, 0, 8},
      {"float4", pg_oid::Float4, -1, "", dtFloat, dtPgSingle, 0, 0, 8},
      {"float8", pg_oid::Float8, -1, "", dtFloat, dtFloat, 0, 0, 8},
      {"money", pg_oid::Money, -1, "", dtMoney, dtMoney, 0, 0, 8},
      {"numeric(10,2)", pg_oid::Numeric, Numeric(10, 2), "", dtFloat, dtPgNumeric, 10, 2, 8},
      {"numeric(10,2) bcd", pg_oid::Numeric, Numeric(10, 2), "B", dtCurrency, dtPgNumeric, 10, 2, 8},
      {"numeric(10,2) connection bcd", pg_oid::Numeric, Numeric(10, 2), "b", dtCurrency, dtPgNumeric, 10, 2, 8},
      {"numeric(30,6) bcd", pg_oid::Numeric, Numeric(30, 6), "B", dtCurrency, dtPgNumeric, 18, 4, 8},
      {"numeric(10,2) fmtbcd", pg_oid::Numeric, Numeric(10, 2), "BF", dtBcd, dtPgNumeric, 10, 2, 34},
      {"numeric(40,35) fmtbcd", pg_oid::Numeric, Numeric(40, 35), "f", dtBcd, dtPgNumeric, 32, 32, 34},
      {"numeric", pg_oid::Numeric, -1, "", dtFloat, dtPgNumeric, 0, 0, 8},
      // As text, room for the sign, the point and a leading zero besides the digits.
      {"numeric(10,2) as text", pg_oid::Numeric, Numeric(10, 2), "A", dtString, dtPgNumeric, 13, 2, 14},
      {"numeric(3,3) as text", pg_oid::Numeric, Numeric(3, 3), "A", dtString, dtPgNumeric, 6, 3, 7},
      {"numeric(30,10) as text", pg_oid::Numeric, Numeric(30, 10), "A", dtString, dtPgNumeric, 33, 10, 34},
      {"numeric(2,-3) as text", pg_oid::Numeric, Numeric(2, 2048 - 3), "A", dtString, dtPgNumeric, 8, 2045, 9},
      {"numeric as text", pg_oid::Numeric, -1, "A", dtMemo, dtPgNumeric, 0, 0, Ptr},
      {"date", pg_oid::Date, -1, "", dtDate, dtPgDate, 0, 0, 8},
      {"date object", pg_oid::Date, -1, "d", dtPgDate, dtPgDate, 0, 0, Ptr},
      {"time(0)", pg_oid::Time, 0, "", dtTime, dtPgTime, 0, -6, 8},
      {"timetz", pg_oid::TimeTZ, -1, "", dtTime, dtPgTimeTZ, 0, 0, 8},
      {"timetz object", pg_oid::TimeTZ, -1, "d", dtPgTime, dtPgTimeTZ, 0, 0, Ptr},
      {"timestamp(3)", pg_oid::TimeStamp, 3, "", dtDateTime, dtPgTimeStamp, 0, -3, 8},
      {"timestamp", pg_oid::TimeStamp, -1, "", dtDateTime, dtPgTimeStamp, 0, 0, 8},
      {"timestamptz(6) object", pg_oid::TimeStampTZ, 6, "d", dtPgTimeStamp, dtPgTimeStampTZ, 0, 0, Ptr},
      {"interval", pg_oid::Interval, -1, "", dtPgInterval, dtPgInterval, 0, 0, Ptr},
      {"interval as text", pg_oid::Interval, -1, "iPLU", dtString, dtPgInterval, 8191, 0, 8192},
      {"point as text", pg_oid::Point, -1, "", dtMemo, dtPgPoint, 0, 0, Ptr},
      {"point object", pg_oid::Point, -1, "g", dtPgPoint, dtPgPoint, 0, 0, Ptr},
      {"circle object", pg_oid::Circle, -1, "g", dtPgCircle, dtPgCircle, 0, 0, Ptr},
      {"oid", pg_oid::Oid, -1, "", dtPgLargeObject, dtOID, 0, 0, Ptr},
      {"oid as int", pg_oid::Oid, -1, "O", dtInt32, dtOID, 0, 0, 4},
      {"refcursor", pg_oid::RefCursor, -1, "", dtCursor, dtCursor, 63, 0, Ptr},
      {"refcursor as text", pg_oid::RefCursor, -1, "CP", dtString, dtCursor, 63, 0, 64},
      {"int4 as text", pg_oid::Int4, -1, "A", dtMemo, dtInt32, 0, 0, Ptr},
      {"int4 as text, unknown as string", pg_oid::Int4, -1, "APLU", dtString, dtInt32, 8191, 0, 8192},
      {"json (unknown)", 114, -1, "", dtMemo, dtUnknown, 0, 0, Ptr},
      {"json unknown as string", 114, -1, "PLUu", dtWideString, dtUnknown, 8191, 0, 16384},
  };
  // Switches and settings are built anew for each case, so no letter carries over to the next one.
  for (const Case& c : cases) {
    TPgMapSwitches switches;
    TPgConnectionSettings settings;
    Apply(c.flags, switches, settings);
    TPgSQLTypes types(settings);
    Integer length = 0, scale = 0;
    // varchar(20) arrives as 24 and leaves as length 20, scale 0. For times the scale is the
    // number of fractional digits minus 6, so timestamp(3) gives -3 and time(0) gives -6, while no
    // modifier gives 0, the same as full precision.
    TPgSQLTypes::DecodeTypeModifier(c.oid, c.modifier, length, scale);
    // The null argument is the fetch converter: without one, the switches alone decide the stored
    // type.
    TPgTypeMapping m = types.MapType(c.oid, length, scale, nullptr, switches);
    EXPECT_EQ(m.DataType, c.dataType) << c.what;
    EXPECT_EQ(m.SubDataType, c.subType) << c.what;
    EXPECT_EQ(m.Length, c.length) << c.what;
    EXPECT_EQ(m.Scale, c.scale) << c.what;
    EXPECT_EQ(m.Size, c.size) << c.what;
    // Not a column of the table: bpchar is the one type here expected to be of fixed length, and
    // it stays so whatever the switches are.
    EXPECT_EQ(m.Fixed, c.oid == pg_oid::BpChar) << c.what;
    // No switch letter turns composite types on, so even an OID the registry does not know, such
    // as 114, gets no row type.
    EXPECT_EQ(m.RowType, nullptr) << c.what;
  }
}

TEST(PgTypeMap, TypeModifiers) {
  // The bpchar modifier 14 is 10 + 4. The numeric modifier 2 becomes 2 - 4 = 0xFFFFFFFE, whose
  // high half is the length 0xFFFF and low half the scale 0xFFFE. A type without a modifier of its
  // own, such as int4, ignores the 77 it is given.
  const struct {
    Integer oid, modifier, length, scale;
  } cases[] = {
      {pg_oid::VarChar, -1, 0, 0},           {pg_oid::BpChar, 14, 10, 0},
      {pg_oid::Numeric, Numeric(12, 3), 12, 3}, {pg_oid::Numeric, -1, 0, 0},
      {pg_oid::Numeric, 2, 0xFFFF, 0xFFFE},  // below the offset: unsigned, never a negative shift
      {pg_oid::TimeStampTZ, 0, 0, -6},       {pg_oid::TimeTZ, 6, 0, 0},
      {pg_oid::Time, -1, 0, 0},              {pg_oid::Int4, 77, 0, 0},
  };
  for (const auto& c : cases) {
    // Many expected values are 0, so the variables start at -9: a decoder that left one of them
    // unwritten would be noticed.
    Integer length = -9, scale = -9;
    TPgSQLTypes::DecodeTypeModifier(c.oid, c.modifier, length, scale);
    EXPECT_EQ(length, c.length) << c.oid << " " << c.modifier;
    EXPECT_EQ(scale, c.scale) << c.oid << " " << c.modifier;
  }
}

// The registry has settings but no server connection here, so a lookup finds no composite type.
// What is counted is the OIDs remembered as not composite.
TEST(PgTypeMap, CompositeLookupsAreAskedOncePerOid) {
  TPgConnectionSettings settings;
  TPgSQLTypes types(settings);
  TPgRowType* row = nullptr;
  EXPECT_EQ(types.GetInternalType(16384, row), 0);
  EXPECT_EQ(types.NonCompositeCount(), 0) << "composites off: no lookup";

  // The registry already exists and must see this change, so it reads the settings at each call
  // and not once at construction. The settings therefore have to outlive it.
  settings.UseCompositeTypes = true;
  // The second round must be answered from what the first one remembered, leaving the row type
  // null both times.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(types.GetInternalType(16384, row), 0);
    EXPECT_EQ(row, nullptr);
  }
  // PostgreSQL gives user objects OIDs from 16384 on. 9999 lies below that and is turned away
  // without a lookup, while 75, though lower still, is let through as the row type of a catalog
  // table.
  EXPECT_EQ(types.GetInternalType(9999, row), 0);
  EXPECT_EQ(types.GetInternalType(75, row), 0);
  EXPECT_EQ(types.NonCompositeCount(), 2) << "16384 once, the catalog's 75, never 9999";
  TPgMapSwitches switches;
  // An OID that resolves to nothing still gets a usable mapping: its values are stored as memo
  // text.
  EXPECT_EQ(types.MapType(16384, 0, 0, nullptr, switches).DataType, dtMemo);
}

// The sub type, taken from the column a parameter belongs to, refines the data type: dtFloat alone
// is float8 (701), with dtPgNumeric it is numeric (1700). OID 0 leaves the choice to the server,
// as for a dtDateTime that could be a timestamp with or without time zone. Unsigned integers go
// one size up so that their whole range fits: 65535 overflows int2, so dtUInt16 is sent as int4
// (23), and dtUInt32 as int8 (20).
TEST(PgTypeMap, ParameterOids) {
  const struct {
    Word dataType, subType;
    Integer oid;
  } cases[] = {
      {dtInt8, 0, 21},          {dtInt16, 0, 21},          {dtInt32, 0, 23},        {dtInt32, dtOID, 26},
      {dtUInt16, 0, 23},        {dtFloat, 0, 701},         {dtDate, 0, 1082},       {dtPgDate, 0, 1082},
      {dtTime, 0, 0},            {dtTime, dtPgTimeTZ, 1266}, {dtPgTimeTZ, 0, 1266},   {dtDateTime, 0, 0},
      {dtPgTimeStamp, dtPgTimeStampTZ, 1184}, {dtPgTimeStampTZ, 0, 1184}, {dtBoolean, 0, 16},
      {dtInt64, 0, 20},         {dtUInt32, 0, 20},         {dtMoney, 0, 1700},      {dtBlob, 0, 17},
      {dtMemo, 0, 25},          {dtWideMemo, 0, 25},       {dtCurrency, 0, 1700},   {dtBcd, 0, 1700},
      {dtPgNumeric, 0, 1700},   {dtGuid, 0, 2950},         {dtCursor, 0, 1790},     {dtPgLargeObject, 0, 26},
      {dtPgInterval, 0, 1186},  {dtPgPoint, 0, 600},       {dtPgLSeg, 0, 601},      {dtPgBox, 0, 603},
      {dtPgPath, 0, 602},       {dtPgPolygon, 0, 604},     {dtPgCircle, 0, 718},    {dtString, 0, 1043},
      {dtWideString, 0, 1043},  {dtObject, 0, 1043},       {dtDateTime, dtPgTimeStamp, 1114},
      {dtDateTime, dtPgTimeStampTZ, 1184}, {dtPgTimeStamp, 0, 1114},
      // A currency's four decimals stay; a money column's parameter is money.
      {dtMoney, dtMoney, 790},  {dtBytes, 0, 17},          {dtVarBytes, 0, 17},     {dtSQLTimeStamp, 0, 0},
      {dtSQLTimeStamp, dtPgTimeStampTZ, 1184}, {dtFloat, dtPgNumeric, 1700}, {dtFloat, dtPgSingle, 700},
      {dtTime, dtPgTime, 1083}, {dtPgTime, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPgSQLTypes::ParamTypeOID(c.dataType, c.subType), c.oid) << c.dataType << "/" << c.subType;
}

// Both sides are plain numbers, so renumbering a type code shows up here. Code 0 means that the
// type has none: oid (26) and json (114) are such types.
TEST(PgTypeMap, DatabaseTypeCodes) {
  const struct {
    Integer oid;
    Word code;
  } cases[] = {{16, 505}, {17, 506}, {20, 501}, {21, 515}, {23, 511}, {25, 517}, {600, 562}, {601, 559},
               {602, 561}, {603, 553}, {604, 563}, {628, 558}, {650, 554}, {700, 514}, {701, 510}, {718, 555},
               {790, 512}, {1042, 507}, {1043, 508}, {1082, 509}, {1083, 518}, {1114, 520}, {1184, 521},
               {1186, 557}, {1266, 519}, {1560, 551}, {1562, 552}, {1700, 513}, {2950, 523}, {26, 0}, {114, 0}};
  for (const auto& c : cases) EXPECT_EQ(TPgSQLTypes::DBTypeOfOID(c.oid), c.code) << c.oid;
}

// The type list and the converter manager are shared by the whole program, so tests that need them
// registered use this fixture and the others do not.
class PgRegisteredTypeMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries left by other tests would shift the positions and the count checked below.
    DBTypeInfos().Clear();
    RegisterPgDataTypeMap();
  }
  // The last test of this file expects no converter manager, so the registration must not outlive
  // a test.
  void TearDown() override { UnregisterPgDataTypeMap(); }
};

TEST_F(PgRegisteredTypeMap, RegistersTypesOnceAndAnswersItsConverterManager) {
  RegisterPgDataTypeMap();  // a second start changes nothing
  TDBTypeInfos& infos = DBTypeInfos();
  // A second registration that added its entries again would raise this count.
  ASSERT_EQ(infos.Count(), 19);
  EXPECT_EQ(infos.Items(0)->Name(), "Character");
  EXPECT_TRUE(infos.Items(0)->LengthAllowed());
  EXPECT_EQ(infos.FindTypeInfo(pg_db::Numeric)->Name(), "Numeric");
  EXPECT_TRUE(infos.FindTypeInfo(pg_db::Numeric)->ScaleAllowed());
  EXPECT_EQ(infos.Items(18)->Name(), "UUID");
  // A type code does not imply a registered type: bool columns have a code, yet the list has no
  // Boolean entry and the search answers null.
  EXPECT_EQ(infos.FindTypeInfo(pg_db::Boolean), nullptr);

  TPgMapRules rules;
  // The rules hold no manager of their own making; they hand out the one that registration set up.
  TConverterManager* manager = rules.GetConverterManager();
  ASSERT_EQ(manager, PgConverterManager());
  // The PostgreSQL type codes checked above, 501 to 563, lie above this base.
  EXPECT_EQ(manager->ProviderTypeBase(), 500);
  EXPECT_GT(manager->OnDemandConverterCount(), 0);
  // A rule may name a registered type with a length range.
  rules.AddRule("", pg_db::CharacterVarying, 1, 10, -1, -1, dtWideString, -1, -1, false);
  EXPECT_EQ(rules.Count(), 1);
}

TEST_F(PgRegisteredTypeMap, FetchConvertersDecideTheStoredType) {
  TPgConverterManager& manager = *PgConverterManager();
  // The last column is the type the record store keeps, from which the converter makes the wanted
  // one. For numeric with scale 0 it follows the precision and not the target: 4 digits fit 16
  // bits, 9 digits (999999999) fit 32, and 12 need 64, even when the target is as small as
  // dtUInt8. A timestamp read as a time is likewise stored whole.
  const struct {
    Word dbType;
    Integer length, scale;
    Word dest, internal;
  } cases[] = {
      {pg_db::Numeric, 4, 0, dtInt32, dtInt16},      {pg_db::Numeric, 9, 0, dtInt8, dtInt32},
      {pg_db::Numeric, 12, 0, dtUInt8, dtInt64},     {pg_db::Numeric, 12, 2, dtBcd, dtBcd},
      {pg_db::Text, -1, -1, dtString, dtMemo},       {pg_db::Bytea, -1, -1, dtWideString, dtWideMemo},
      {pg_db::CharacterVarying, 10, -1, dtWideString, dtWideString},
      {pg_db::Date, -1, -1, dtSQLTimeStamp, dtDate}, {pg_db::Time, -1, -1, dtPgTimeTZ, dtPgTime},
      {pg_db::TimeWithTimeZone, -1, -1, dtPgTime, dtPgTimeTZ},
      {pg_db::TimeStamp, -1, -1, dtTime, dtDateTime}, {pg_db::TimeStampWithTimeZone, -1, -1, dtPgTimeStamp, dtPgTimeStampTZ},
  };
  for (const auto& c : cases) {
    TFetchConverter* converter = manager.DetectFetchConverter(c.dbType, c.length, c.scale, c.dest);
    // This has to stop the test, since the next line reads through the pointer.
    ASSERT_NE(converter, nullptr) << c.dbType << " -> " << c.dest;
    EXPECT_EQ(converter->InternalDataType(), c.internal) << c.dbType << " -> " << c.dest;
  }
  EXPECT_EQ(manager.DetectFetchConverter(pg_db::Numeric, 12, 2, dtInt32), nullptr) << "only scale 0 is integral";

  // With a converter the stored type is the converter's and the sub type the server's.
  TPgConnectionSettings settings;
  TPgSQLTypes types(settings);
  TPgMapSwitches switches;
  // Under these switches a numeric without a converter would be stored as an 8-byte dtFloat; the
  // converter for 9 digits makes it a 4-byte integer.
  TPgTypeMapping m =
      types.MapType(pg_oid::Numeric, 9, 0, manager.DetectFetchConverter(pg_db::Numeric, 9, 0, dtInt32), switches);
  EXPECT_EQ(m.DataType, dtInt32);
  EXPECT_EQ(m.SubDataType, dtPgNumeric);
  EXPECT_EQ(m.Size, 4);
  // The heap rule holds for a column with a rule to dtString as well: 50 characters are past the
  // flat limit of 31.
  m = types.MapType(pg_oid::VarChar, 50, 0, manager.DetectFetchConverter(pg_db::CharacterVarying, 50, 0, dtString),
                    switches);
  EXPECT_EQ(m.DataType, dtHeapString) << "FlatBuffers off";
}

// Runs outside the fixture, because a registered manager would be found and nothing thrown. Asking
// without one raises an exception and does not return null.
TEST(PgTypeMapUnregistered, MapRulesWithoutConverterManagerAreAnInternalError) {
  TPgMapRules rules;
  EXPECT_THROW(rules.GetConverterManager(), EAssertionFailed);
}

}  // namespace
}  // namespace tervane
