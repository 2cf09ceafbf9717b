#pragma once
// What the server value tests share: a column read back into the slot the type map chooses (with
// the object a slot refers to), the switch letters of a case, and the comparison of a slot with
// the value the server was given; the session the tests read them in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgSQLTypes.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "data/postgresql/types/PgConnectionSettings.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"
#include "platform/values/Variant.h"

namespace tervane::pg_server_values {

// One column read back: its slot and the objects the slot refers to.
struct Column {
  TPgTypeMapping map;
  std::vector<Byte> slot;  // the record slot, or a heap string's chunk
  TSharedRef<TSharedObject> object;
  bool isNull = true;

  void Prepare(TPgSQLTypes& types, const TPgSQLItemDesc& desc, const TPgMapSwitches& switches) {
    Integer length = 0, scale = 0;
    TPgSQLTypes::DecodeTypeModifier(desc.TypeOid, desc.TypeModifier, length, scale);
    map = types.MapType(desc.TypeOid, length, scale, nullptr, switches);
    Integer size = map.DataType == dtHeapString       ? map.Length + 1
                   : map.DataType == dtHeapWideString ? 2 * map.Length + 2
                                                      : map.Size;
    slot.assign(static_cast<std::size_t>(size), 0xCD);
    TSharedObject* made = nullptr;
    switch (map.DataType) {
      case dtBlob: case dtMemo: made = new TBlob(false); break;
      case dtWideMemo: made = new TBlob(true); break;
      case dtPgDate: made = new TPgDate(); break;
      case dtPgTime: made = new TPgTime(); break;
      case dtPgTimeStamp: made = new TPgTimeStamp(); break;
      case dtPgInterval: made = new TPgInterval(); break;
      case dtPgPoint: made = new TPgPoint(); break;
      case dtPgLSeg: made = new TPgLSeg(); break;
      case dtPgBox: made = new TPgBox(); break;
      case dtPgPath: made = new TPgPath(); break;
      case dtPgPolygon: made = new TPgPolygon(); break;
      case dtPgCircle: made = new TPgCircle(); break;
      default: break;
    }
    if (made) {
      object = TSharedRef<TSharedObject>::Adopt(made);
      void* pointer = made;
      std::memcpy(slot.data(), &pointer, sizeof pointer);
    }
  }
  template <class T>
  T As() const {
    T value;
    std::memcpy(&value, slot.data(), sizeof value);
    return value;
  }
  template <class T>
  T& Object() const {
    return static_cast<T&>(*object.Get());
  }
};

// Switch letters: C CursorsAsText, B EnableBCD, F EnableFMTBCD, O OIDAsInt, h FlatBuffers off; connection: d date-time
// objects, g geometric objects.
inline void ApplyFlags(const char* flags, TPgMapSwitches& switches, TPgConnectionSettings& settings) {
  switches = TPgMapSwitches();
  switches.FlatBuffers = switches.LongStrings = switches.UnknownAsString = true;
  settings.UseDateTimeObjects = settings.UseGeometricObjects = false;
  for (const char* f = flags; *f; ++f) switch (*f) {
      case 'B': switches.EnableBCD = true; break;
      case 'C': switches.CursorsAsText = true; break;
      case 'F': switches.EnableFMTBCD = true; break;
      case 'O': switches.OIDAsInt = true; break;
      case 'h': switches.FlatBuffers = false; break;
      case 'd': settings.UseDateTimeObjects = true; break;
      case 'g': settings.UseGeometricObjects = true; break;
      default: ADD_FAILURE() << *f;
    }
}

inline bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

inline std::u16string WideSlotText(const Column& c) {
  std::u16string text;
  for (std::size_t at = 0; at + 1 < c.slot.size(); at += 2) {
    char16_t unit;
    std::memcpy(&unit, c.slot.data() + at, 2);
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

// The value read, compared with the value given; a failure message or empty.
inline std::string Mismatch(const Column& c, const Variant& expected) {
  auto fail = [](const std::string& got) { return "read " + got; };
  switch (c.map.DataType) {
    case dtWideString:
    case dtHeapWideString:
      return WideSlotText(c) == VarToWideStr(expected) ? "" : fail(WideToUtf8(WideSlotText(c)));
    case dtGuid:
      return std::string(reinterpret_cast<const char*>(c.slot.data())) == VarToStr(expected) ? "" : fail("guid");
    case dtWideMemo:
      return c.Object<TBlob>().GetAsWideString() == VarToWideStr(expected) ? "" : fail("memo");
    case dtBlob:
      return c.Object<TBlob>().GetAsBytes().ToString() == expected.AsBytes().ToString() ? "" : fail("bytes");
    case dtInt16:
      return c.As<SmallInt>() == expected.AsInt64() ? "" : fail(std::to_string(c.As<SmallInt>()));
    case dtInt32:
      return c.As<Integer>() == expected.AsInt64() ? "" : fail(std::to_string(c.As<Integer>()));
    case dtInt64:
      return c.As<Int64>() == expected.AsInt64() ? "" : fail(std::to_string(c.As<Int64>()));
    case dtFloat:
    case dtMoney:
    case dtDate:
    case dtTime:
    case dtDateTime:
      return SameDouble(c.As<double>(), expected.AsDouble()) ? "" : fail(std::to_string(c.As<double>()));
    case dtCurrency:
      return c.As<Int64>() == expected.AsCurrency().Raw() ? "" : fail(std::to_string(c.As<Int64>()));
    case dtBcd:
      return BcdCompare(c.As<TBcd>(), expected.AsBcd()) == 0 ? "" : fail(BcdToStr(c.As<TBcd>()));
    case dtBoolean:
      return (c.As<Word>() != 0) == expected.AsBoolean() ? "" : fail(std::to_string(c.As<Word>()));
    case dtPgDate:
      return c.Object<TPgDate>().Days() == expected.AsInteger() ? "" : fail(std::to_string(c.Object<TPgDate>().Days()));
    case dtPgTime:
      return c.Object<TPgTime>().Ticks() == expected.AsInt64() ? "" : fail(std::to_string(c.Object<TPgTime>().Ticks()));
    case dtPgTimeStamp: {
      const auto& stamp = c.Object<TPgTimeStamp>();
      std::string got = std::to_string(stamp.Days()) + " " + std::to_string(stamp.Ticks());
      return got == VarToStr(expected) ? "" : fail(got);
    }
    case dtPgInterval: {
      const auto& interval = c.Object<TPgInterval>();
      std::string got = interval.GetAsString();
      return got == VarToStr(expected) ? "" : fail(got);
    }
    default:
      if (c.map.DataType >= dtPgPoint && c.map.DataType <= dtPgCircle) {
        std::string got = c.Object<TPgGeometric>().GetAsString();
        return got == VarToStr(expected) ? "" : fail(got);
      }
      return "no comparison for data type " + std::to_string(c.map.DataType);
  }
}

// A session with the test cluster as the value tests read it: UTF-8 text, a time zone away from
// ours, and the connection settings the server's answers are read with.
class PgServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    protocol_.Connect("127.0.0.1", testing::PgPort(), 10, "postgres", "tervane_trust", "", "tervane-tests");
    Execute("SET client_encoding = 'UTF8'");
    // The server's clock differs from ours, so time stamps with zones really move.
    Execute("SET TimeZone = 'America/New_York'");
    settings_.UseUnicode = true;
    settings_.ClientEncoding = protocol_.GetParameterStatus("client_encoding");
    settings_.MajorVersion = protocol_.MajorVersion();
    settings_.MinorVersion = protocol_.MinorVersion();
    settings_.ByteaHex = Show("bytea_output") == "hex";
    settings_.IntegerDateTimes = Show("integer_datetimes") == "on";
  }
  void TearDown() override { protocol_.Terminate(); }

  void Execute(const AnsiString& sql) {
    TPgSQLResultSet result(protocol_);
    result.Open(sql);
  }
  AnsiString Show(const AnsiString& name) {
    TPgSQLResultSet result(protocol_);
    result.Open("SHOW " + name);
    return result.GetValue(0, 0);
  }

  TPgSQLProtocol30 protocol_;
  TPgConnectionSettings settings_;
};

}  // namespace tervane::pg_server_values
