// Macros: scanning and expanding lexeme by lexeme, the collection's look-ups and comparison, the
// legacy "Data" stream in both layouts, and changes reaching the statement that owns them.

#include "data/access/components/Macros.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "data/access/tests/DASQLTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<AnsiString> MacroNames(const TMacros& macros) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < macros.Count(); ++i) names.push_back(macros[i]->Name());
  return names;
}

// Each row is scanned, its macros get their values by position, and a copy of the text is
// expanded. An ampersand inside quotes or comments, before a blank or a digit, or doubled, names
// no macro, so those rows come back unchanged. A repeated name counts once whatever its case: &A,
// &a, &b gives two macros, and the value 1 fills both places of the first.
TEST(Macros, ScanAndExpandWalkTheTextLexemeByLexeme) {
  struct TCase {
    const char* sql;
    std::vector<AnsiString> names;
    // Values given to the macros found, in order.
    std::vector<AnsiString> values;
    const char* expanded;
  };
  const TCase cases[] = {
      {"SELECT * FROM &tab WHERE &cond", {"tab", "cond"}, {"T", "X > 1"}, "SELECT * FROM T WHERE X > 1"},
      {"select 'a&b', \"q&r\" from t /* &x */ -- &y\n", {}, {}, "select 'a&b', \"q&r\" from t /* &x */ -- &y\n"},
      {"select & tab from t", {}, {}, "select & tab from t"},
      {"select '&' from t", {}, {}, "select '&' from t"},
      {"select &A, &a, &b from t", {"A", "b"}, {"1", "2"}, "select 1, 1, 2 from t"},
      {"select &select from &from", {"select", "from"}, {"s", "f"}, "select s from f"},
      {"select &1x, &&a from t", {}, {}, "select &1x, &&a from t"},
      {"select&c,x", {"c"}, {"C"}, "selectC,x"},
      {"select 1", {}, {}, "select 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    TMacros macros(nullptr);
    macros.Scan(c.sql);
    EXPECT_THAT(MacroNames(macros), ElementsAreArray(c.names));
    // Bounded by both lengths: when the scan finds too few macros, the name check above reports it
    // and the loop does not index past the collection.
    for (std::size_t i = 0; i < c.values.size() && i < static_cast<std::size_t>(macros.Count()); ++i)
      macros[static_cast<Integer>(i)]->SetValue(c.values[i]);
    AnsiString text = c.sql;
    macros.Expand(text);
    EXPECT_EQ(text, c.expanded);
  }
}

TEST(Macros, AnInactiveMacroExpandsToNothingAndAnUnknownNameIsDropped) {
  TMacros macros(nullptr);
  macros.Scan("SELECT * FROM &tab WHERE &cond");
  macros.MacroByName("tab")->SetValue("T");
  macros.MacroByName("cond")->SetValue("X > 1");
  macros.MacroByName("cond")->SetActive(false);
  AnsiString text = "SELECT * FROM &tab WHERE &cond";
  macros.Expand(text);
  EXPECT_EQ(text, "SELECT * FROM T WHERE ");
  // An unknown name goes together with its ampersand, but the blanks around it stay, hence two
  // spaces before the comma. &TAB still finds tab.
  AnsiString unknown = "select a, &nothing , b from &TAB";
  macros.Expand(unknown);
  EXPECT_EQ(unknown, "select a,  , b from T");
}

TEST(Macros, ARescanKeepsValuesAndLeavesAnEqualCollectionAlone) {
  TMacros macros(nullptr);
  macros.Scan("select &a from &b");
  macros.MacroByName("a")->SetValue("x");
  macros.MacroByName("b")->SetActive(false);
  TMacro* first = macros[0];
  // These names differ from the ones held only in case, so the scan must keep the same objects:
  // the pointer is unchanged and the name stays a.
  macros.Scan("select &A from &b where 1 = 1");
  EXPECT_EQ(macros[0], first);
  EXPECT_EQ(macros[0]->Name(), "a");
  // A different list of names is arranged in the order of the new text. Value and active state are
  // carried over by name, and the new macro c starts active.
  macros.Scan("select &b, &c from &a");
  ASSERT_THAT(MacroNames(macros), ElementsAre("b", "c", "a"));
  EXPECT_FALSE(macros.MacroByName("b")->Active());
  EXPECT_EQ(macros.MacroByName("a")->Value(), "x");
  EXPECT_TRUE(macros.MacroByName("c")->Active());
  macros.Scan("select 1");
  EXPECT_EQ(macros.Count(), 0);
}

TEST(Macros, LookUpsComparisonAndAssignment) {
  TComponent owner(nullptr);
  owner.SetName("Query1");
  TMacros macros(&owner);
  macros.Scan("&one &two");
  EXPECT_EQ(macros.FindMacro("ONE"), macros[0]);
  EXPECT_EQ(macros.FindMacro("three"), nullptr);
  // The message begins with the owner's name; a collection without an owner gives it without that
  // prefix.
  EXPECT_EQ(RaisedMessage([&] { macros.MacroByName("three"); }), "Query1: Macro three not found");
  EXPECT_EQ(macros[0]->DisplayName(), "one");
  EXPECT_EQ(TMacros(nullptr).Add()->DisplayName(), "TMacro");

  TMacros other(nullptr);
  EXPECT_TRUE(macros.IsEqual(macros));
  EXPECT_FALSE(macros.IsEqual(other));
  other.Assign(&macros);
  EXPECT_TRUE(macros.IsEqual(other));
  struct TChange {
    const char* name;
    void (*apply)(TMacro&);
  };
  const TChange changes[] = {
      {"value", [](TMacro& m) { m.SetValue("v"); }},
      {"active", [](TMacro& m) { m.SetActive(false); }},
      {"name case", [](TMacro& m) { m.SetName("ONE"); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.name);
    // Assigning afresh undoes the previous change, so each row differs from macros in one
    // property. The last row shows that IsEqual minds the case of a name, although look-ups do
    // not.
    other.Assign(&macros);
    change.apply(*other[0]);
    EXPECT_FALSE(macros.IsEqual(other));
  }
  TStringList strings;
  EXPECT_THROW(macros[0]->Assign(&strings), EConvertError);
}

// The bytes of a legacy "Data" stream.
AnsiString LegacyEntry(const AnsiString& name, const AnsiString& value, int active) {
  // One length byte and the name, then two length bytes, low one first, and the value: 1500 bytes
  // give DC 05. A negative active leaves out the last byte, as the older layout does.
  AnsiString bytes(1, static_cast<char>(name.size()));
  bytes += name;
  bytes += static_cast<char>(value.size() & 0xFF);
  bytes += static_cast<char>((value.size() >> 8) & 0xFF);
  bytes += value;
  if (active >= 0) bytes += static_cast<char>(active);
  return bytes;
}

void ReadLegacy(TMacros& macros, const AnsiString& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  // Writing leaves the position at the end, where nothing would be left to read.
  stream.SetPosition(0);
  macros.ReadData(stream);
}

TEST(Macros, TheLegacyDataStreamIsReadInBothLayouts) {
  TMacros newer(nullptr);
  newer.Scan("&a &b");
  // Entries find their macro by name in any case, B for b, and the last byte of each sets Active.
  ReadLegacy(newer, AnsiString("d\x01", 2) + LegacyEntry("a", "one", 0) + LegacyEntry("B", "two", 1));
  EXPECT_EQ(newer.MacroByName("a")->Value(), "one");
  EXPECT_FALSE(newer.MacroByName("a")->Active());
  EXPECT_EQ(newer.MacroByName("b")->Value(), "two");
  EXPECT_TRUE(newer.MacroByName("b")->Active());

  TMacros older(nullptr);
  older.Scan("&a &b");
  older.MacroByName("a")->SetActive(false);
  // Without active bytes, a stays switched off as it was before. The entries come in the reverse
  // order of the macros, so matching by position would swap the values.
  ReadLegacy(older, AnsiString("\x01", 1) + LegacyEntry("b", "two", -1) + LegacyEntry("a", "one", -1));
  EXPECT_EQ(older.MacroByName("a")->Value(), "one");
  EXPECT_FALSE(older.MacroByName("a")->Active());
  EXPECT_EQ(older.MacroByName("b")->Value(), "two");
}

TEST(Macros, ALongLegacyValueIsCutWithoutPuttingTheStreamOutOfStep) {
  const AnsiString longValue(1500, 'v');
  // 999 bytes and a double-byte character: the cut may not split it.
  const AnsiString hangul = AnsiString(999, 'w') + "\xB0\xA1" + "rest";
  for (const bool newerLayout : {true, false}) {
    SCOPED_TRACE(newerLayout ? "newer layout" : "older layout");
    TMacros macros(nullptr);
    // The short entry stands between two long ones: it reads correctly only if the bytes cut from
    // the first are still consumed.
    macros.Scan("&long &next &wide");
    const int active = newerLayout ? 1 : -1;
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    ReadLegacy(macros, (newerLayout ? AnsiString("d\0", 2) : AnsiString("\x02", 1)) +
                           LegacyEntry("long", longValue, active) + LegacyEntry("next", "after", active) +
                           LegacyEntry("wide", hangul, active));
    EXPECT_EQ(macros.MacroByName("long")->Value(), AnsiString(TMacros::MaxStoredValueLength, 'v'));
    EXPECT_EQ(macros.MacroByName("next")->Value(), "after");
    EXPECT_EQ(macros.MacroByName("wide")->Value(), AnsiString(999, 'w'));
  }
}

TEST(Macros, ADamagedLegacyStreamRaises) {
  TMacros macros(nullptr);
  macros.Scan("&a");
  EXPECT_EQ(RaisedMessage([&] { ReadLegacy(macros, AnsiString("d\x01", 2) + LegacyEntry("zz", "x", 1)); }),
            "Macro zz not found");
  // The whole entry has six bytes. The first four hold the name and the value's length, so the
  // stream ends where the value should start.
  EXPECT_THROW(ReadLegacy(macros, AnsiString("d\x01", 2) + LegacyEntry("a", "x", 1).substr(0, 4)), EReadError);
  EXPECT_THROW(ReadLegacy(macros, AnsiString()), EReadError);
  EXPECT_EQ(macros.MacroByName("a")->Value(), "");
}

// Changes reaching the owner ------------------------------------------------------------------------

class MacrosOfAStatementTest : public DASQLTestBase {};

TEST_F(MacrosOfAStatementTest, AChangedMacroCountsAsAChangedTextOfItsStatement) {
  sql->SQL().SetText("select * from &tab where a = :a");
  ASSERT_THAT(MacroNames(sql->Macros()), ElementsAre("tab"));
  EXPECT_EQ(sql->Macros().GetOwner(), sql.get());
  sql->ParamByName("a")->SetAsInteger(1);
  sql->Macros()[0]->SetValue("T");
  // The new value reaches the command's text before Prepare is called.
  EXPECT_EQ(Command().SQL(), "select * from T where a = :a");
  sql->Prepare();

  // The same value: the statement stays prepared.
  sql->Macros()[0]->SetValue("T");
  EXPECT_TRUE(sql->Prepared());
  // Inside BeginUpdate nothing is reported; EndUpdate reports the collection once.
  sql->Macros().BeginUpdate();
  sql->Macros()[0]->SetValue("U");
  EXPECT_TRUE(sql->Prepared());
  sql->Macros().EndUpdate();
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(Command().SQL(), "select * from U where a = :a");
  // The macro scan is not run again, the parameters stay.
  EXPECT_EQ(sql->Macros()[0]->Value(), "U");
  EXPECT_EQ(sql->ParamByName("a")->AsInteger(), 1);

  sql->Macros()[0]->SetActive(false);
  // The blanks on both sides of &tab remain, so two stand before where.
  EXPECT_EQ(Command().SQL(), "select * from  where a = :a");
  // No use of the connection may be left over from Prepare once the statement is no longer
  // prepared.
  EXPECT_EQ(connection->ConnectCount(), 0);
}

}  // namespace
}  // namespace tervane::testing
