/*
 * Checks how the text of a query becomes a list of its tables and a list of its columns, and how
 * the table list finds its items. Tables and Columns run one parse into a new list and copy the
 * outcome into plain structs, which compare by value and print themselves when a check fails. The
 * list tests need no parser: they add and rename items by hand and look them up by name and alias,
 * with and without case and in the middle of an update. The parser tests put a whole table of
 * queries through one TSQLInfo, so nothing may carry over from one query to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/access/sql/ColumnsInfo.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

struct Table {
  AnsiString name, alias;
  bool operator==(const Table&) const = default;
};

// GoogleTest finds this by the argument's type and uses it in failure messages in place of a dump
// of bytes.
void PrintTo(const Table& table, std::ostream* os) { *os << table.name << " " << table.alias; }

struct Column {
  AnsiString name, table, expr, alias;
  bool operator==(const Column&) const = default;
};

void PrintTo(const Column& column, std::ostream* os) {
  *os << "{" << column.name << "|" << column.table << "|" << column.expr << "|" << column.alias << "}";
}

// Gives the tables in the order they are read. Each item must also know its own position in the
// list.
std::vector<Table> Tables(const TSQLInfo& info, const AnsiString& sql) {
  TCRTablesInfo tables;
  info.ParseTablesInfo(sql, tables);
  std::vector<Table> result;
  for (Integer i = 0; i < tables.GetCount(); ++i) {
    EXPECT_EQ(tables.GetItem(i).Index(), i);
    result.push_back({tables.GetItem(i).GetTableName(), tables.GetItem(i).TableAlias()});
  }
  return result;
}

// Gives the columns in the order they are read.
std::vector<Column> Columns(const TSQLInfo& info, const AnsiString& sql) {
  TColumnsInfo columns;
  info.ParseColumnsInfo(sql, columns);
  std::vector<Column> result;
  for (Integer i = 0; i < columns.Count(); ++i) {
    const TColumnInfo& c = columns.Items(i);
    // Parsing reads the text alone: a column is not yet tied to an entry of a table list, even
    // when it is qualified, nor marked as used.
    EXPECT_EQ(c.TableIndex, -1);
    EXPECT_FALSE(c.Used);
    result.push_back({c.Name, c.Table, c.Expr, c.Alias});
  }
  return result;
}

// ---- The tables list ----

class NamedTableInfo : public TCRTableInfo {
  TERVANE_CLASS(NamedTableInfo, TCRTableInfo)
 public:
  using TCRTableInfo::TCRTableInfo;
  // The prefix makes it visible in the name itself that the list created an item of this class.
  AnsiString GetTableName() const override { return "named:" + TCRTableInfo::GetTableName(); }
};

TEST(TablesInfo, AddsIndexesAndLooksUpByNameAndAlias) {
  TCRTablesInfo tables;
  TCRTableInfo& first = tables.Add();
  first.SetTableName("Orders");
  first.SetTableAlias("o");
  TCRTableInfo& second = tables.Add();
  second.SetTableName("items");
  second.SetTableAlias("I");
  // Equal names do not merge: the list keeps a third item, told apart from the first by its alias.
  TCRTableInfo& third = tables.Add();  // the same table again
  third.SetTableName("ORDERS");
  third.SetTableAlias("o2");

  EXPECT_EQ(tables.GetCount(), 3);
  // The reference from the second Add still names the item after a third one was added; the
  // renaming further down relies on this.
  EXPECT_EQ(&tables.GetItem(1), &second);
  EXPECT_EQ(second.Owner(), &tables);
  EXPECT_EQ(second.Index(), 1);
  // Ignoring case at creation; the first added wins among equal names.
  EXPECT_EQ(tables.IndexByName("orders"), 0);
  EXPECT_EQ(tables.IndexByName("ITEMS"), 1);
  EXPECT_EQ(tables.IndexByAlias("i"), 1);
  EXPECT_EQ(tables.IndexByAlias("O2"), 2);
  EXPECT_EQ(tables.IndexByName("missing"), -1);

  // Changes the lookup of items already in the list. "orders" now matches neither "Orders" nor
  // "ORDERS", and "ORDERS" finds item 2, where ignoring case would give 0.
  tables.SetCaseSensitive(true);
  EXPECT_EQ(tables.IndexByName("orders"), -1);
  EXPECT_EQ(tables.IndexByName("ORDERS"), 2);
  EXPECT_EQ(tables.IndexByAlias("I"), 1);
  EXPECT_EQ(tables.IndexByAlias("i"), -1);

  // Renaming an item rebuilds the index.
  second.SetTableName("lines");
  EXPECT_EQ(tables.IndexByName("lines"), 1);
  EXPECT_EQ(tables.IndexByName("items"), -1);

  tables.Clear();
  EXPECT_EQ(tables.GetCount(), 0);
  EXPECT_EQ(tables.IndexByName("ORDERS"), -1);
}

TEST(TablesInfo, LooksUpItemsWhileUpdating) {
  TCRTablesInfo tables;
  // From here to EndUpdate the added and renamed items are not indexed.
  tables.BeginUpdate();
  tables.Add().SetTableName("a");
  TCRTableInfo& b = tables.Add();
  b.SetTableName("B");
  b.SetTableAlias("x");
  // The indexes are stale: the items themselves are searched.
  EXPECT_EQ(tables.IndexByName("b"), 1);
  EXPECT_EQ(tables.IndexByAlias("X"), 1);
  // The search through the items has to follow the case setting too, even when it changes in the
  // middle of an update.
  tables.SetCaseSensitive(true);
  EXPECT_EQ(tables.IndexByName("b"), -1);
  EXPECT_EQ(tables.IndexByName("B"), 1);
  // Brings the indexes up to date, so the same lookups must now give the answers that the search
  // gave.
  tables.EndUpdate();
  EXPECT_EQ(tables.IndexByName("B"), 1);
  EXPECT_EQ(tables.IndexByName("b"), -1);
}

TEST(TablesInfo, RaisesOnABadIndexAndMakesItemsOfItsClass) {
  TCRTablesInfo tables(TCRTableInfoClass::Of<NamedTableInfo>());
  TCRTableInfo& item = tables.Add();
  item.SetTableName("t");
  EXPECT_TRUE(IsExactly<NamedTableInfo>(item));
  EXPECT_EQ(item.GetTableName(), "named:t");
  // The two positions on either side of the only valid index, 0.
  for (Integer bad : {-1, 1}) {
    try {
      tables.GetItem(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      // The plain base class is expected; an exception of a derived class would pass the catch but
      // fail here.
      EXPECT_TRUE(IsExactly<Exception>(e));
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  // An item may exist without a list. Renaming it then has no index to rebuild, and its position
  // is -1.
  TCRTableInfo alone(nullptr);
  alone.SetTableName("free");  // no owner to tell
  EXPECT_EQ(alone.Index(), -1);

  TColumnsInfo columns;
  columns.Add().Name = "a";
  EXPECT_EQ(columns.Items(0).Name, "a");
  EXPECT_THROW(columns.Items(1), Exception);
  columns.Clear();
  EXPECT_EQ(columns.Count(), 0);
}

// ---- Reading the FROM list ----

TEST(SQLInfo, ParsesTheTablesOfAQuery) {
  struct Case {
    AnsiString sql;
    std::vector<Table> tables;
  };
  // Only the FROM list of the outer query counts. Subqueries in the select list, in WHERE or in
  // FROM add nothing, nor does the second half of a UNION. Names keep their qualifier and their
  // quotes: "\"x.y\".z" stays one name although a "." stands inside the quotes.
  const Case cases[] = {
      {"SELECT * FROM a", {{"a", ""}}},
      {"select x from a t1 join b as t2 on t1.id = t2.id", {{"a", "t1"}, {"b", "t2"}}},
      // Two tables with aliases around a derived table, which adds nothing.
      {"SELECT * FROM a x, (SELECT * FROM c) d LEFT OUTER JOIN b y ON x.i = y.i WHERE 1 = 1",
       {{"a", "x"}, {"b", "y"}}},
      {"SELECT * FROM (WITH w AS (SELECT 1) SELECT * FROM w) d, b", {{"b", ""}}},
      // A function in FROM adds nothing.
      {"SELECT * FROM generate_series(1, 3) g", {}},
      {"SELECT * FROM s.f(1), t", {{"t", ""}}},
      {"SELECT * FROM sch.tab, \"My Tab\" m, \"x.y\".z", {{"sch.tab", ""}, {"\"My Tab\"", "m"}, {"\"x.y\".z", ""}}},
      {"SELECT * FROM (a INNER JOIN b ON a.i = b.i) RIGHT JOIN c ON c.i = a.i",
       {{"a", ""}, {"b", ""}, {"c", ""}}},
      {"SELECT * FROM a CROSS JOIN b NATURAL JOIN c", {{"a", ""}, {"b", ""}, {"c", ""}}},
      {"SELECT * FROM a JOIN b USING (id) FULL JOIN c ON (c.x = (a.x))", {{"a", ""}, {"b", ""}, {"c", ""}}},
      {"SELECT * FROM t AS x(c1, c2)", {{"t", "x"}}},
      {"SELECT (SELECT 1 FROM inner_t) FROM outer_t", {{"outer_t", ""}}},
      {"SELECT * FROM a WHERE x IN (SELECT y FROM b)", {{"a", ""}}},
      {"SELECT * FROM a GROUP BY x", {{"a", ""}}},
      {"SELECT * FROM a b ORDER BY x", {{"a", "b"}}},
      {"SELECT * FROM a UNION SELECT * FROM b", {{"a", ""}}},
      {"SELECT * FROM a /* FROM b */ -- , c\n, d", {{"a", ""}, {"d", ""}}},
      // The base dialect knows no ONLY: it is read as a table name.
      {"SELECT * FROM ONLY a", {{"ONLY", "a"}}},
      {"SELECT 1", {}},
      {"SELECT * FROM", {}},
      {"UPDATE t SET a = 1", {}},
      {"", {}},
  };
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Tables(info, c.sql), c.tables);
  }
}

TEST(SQLInfo, TableNamesAreNormalizedForSql) {
  // A dialect that folds plain names to lower case. Quoted names and aliases keep their case and
  // their quotes.
  class LowerDialect : public TSQLInfo {
   public:
    LowerDialect() : TSQLInfo(TSQLParserClass::Of<TSQLParser>()) {}
    TIdentCase IdentCase() const override { return icLower; }
  } info;
  EXPECT_EQ(Tables(info, "SELECT * FROM Sch.Tab T1, \"Odd Name\" \"A 1\""),
            (std::vector<Table>{{"sch.tab", "t1"}, {"\"Odd Name\"", "\"A 1\""}}));
}

TEST(SQLInfo, DeeplyNestedFromListsEnd) {
  // Brackets one deep still give the tables inside them, as in the RIGHT JOIN case above. At
  // 100000 deep the inner a is left out, but the list goes on after the closing brackets and finds
  // b. A reader that called itself once per bracket could run out of stack here.
  AnsiString sql = "SELECT * FROM " + AnsiString(100000, '(') + "a" + AnsiString(100000, ')') + ", b";
  EXPECT_EQ(Tables(TSQLInfo(TSQLParserClass::Of<TSQLParser>()), sql), (std::vector<Table>{{"b", ""}}));
}

TEST(SQLInfo, ParsingNeedsAParserClass) {
  // An empty class reference: the object can be built, and the assertion comes when a parse is
  // asked for.
  TSQLInfo info{TSQLParserClass()};
  TCRTablesInfo tables;
  TColumnsInfo columns;
  EXPECT_THROW(info.ParseTablesInfo("SELECT * FROM a", tables), EAssertionFailed);
  EXPECT_THROW(info.ParseColumnsInfo("SELECT a FROM a", columns), EAssertionFailed);
}

// ---- Reading the select list ----

TEST(SQLInfo, ParsesTheColumnsOfAQuery) {
  struct Case {
    AnsiString sql;
    std::vector<Column> columns;
  };
  // A column fills either name and table or the expression, not both. The last part of a dotted
  // name is the column and the rest its table: d.s.t.c gives c and d.s.t, while five parts are
  // taken as an expression. Unlike table names, column names and aliases lose their quotes. NULL
  // looks like a name but is an expression, and an expression keeps its text as written. Commas
  // inside brackets do not split: f(g(1), 2) is one column. A comma right before FROM adds no
  // column.
  const Case cases[] = {
      // A plain column, a qualified one with an alias without AS, a call with AS and an alias.
      {"SELECT a, t.b c, count(*) AS n FROM t",
       {{"a", "", "", ""}, {"b", "t", "", "c"}, {"", "", "count(*)", "n"}}},
      {"SELECT * FROM t", {{"*", "", "", ""}}},
      {"select DISTINCT t.*, ALL x from t", {{"*", "t", "", ""}, {"x", "", "", ""}}},
      {"SELECT s.t.c, d.s.t.c AS e FROM x", {{"c", "s.t", "", ""}, {"c", "d.s.t", "", "e"}}},
      {"SELECT a.b.c.d.e FROM x", {{"", "", "a.b.c.d.e", ""}}},
      {"SELECT \"My Col\" \"Alias X\", \"t\".\"c\" FROM t", {{"My Col", "", "", "Alias X"}, {"c", "t", "", ""}}},
      {"SELECT a + b AS total, 1, 'x' lit, NULL, NULL AS n, -a FROM t",
       {{"", "", "a + b", "total"},
        {"", "", "1", ""},
        {"", "", "'x'", "lit"},
        {"", "", "NULL", ""},
        {"", "", "NULL", "n"},
        {"", "", "-a", ""}}},
      {"SELECT coalesce(a, b) x, (a) y, f(g(1), 2) FROM t",
       {{"", "", "coalesce(a, b)", "x"}, {"", "", "(a)", "y"}, {"", "", "f(g(1), 2)", ""}}},
      {"SELECT CASE WHEN a > 0 THEN 'p' ELSE 'n' END, CASE WHEN b THEN 1 END kind, a IS NULL FROM t",
       {{"", "", "CASE WHEN a > 0 THEN 'p' ELSE 'n' END", ""},
        {"", "", "CASE WHEN b THEN 1 END", "kind"},
        {"", "", "a IS NULL", ""}}},
      {"SELECT (SELECT max(x) FROM u) AS m, EXISTS (SELECT 1 FROM v) FROM t",
       {{"", "", "(SELECT max(x) FROM u)", "m"}, {"", "", "EXISTS (SELECT 1 FROM v)", ""}}},
      {"SELECT a /* c */ , b -- x\n FROM t WHERE c", {{"a", "", "", ""}, {"b", "", "", ""}}},
      {"SELECT a FROM t, (SELECT b FROM u) d", {{"a", "", "", ""}}},
      {"SELECT 1 UNION SELECT 2", {{"", "", "1", ""}}},
      {"SELECT a, FROM t", {{"a", "", "", ""}}},
      {"SELECT FROM t", {}},
      {"SELECT", {}},
      {"INSERT INTO t VALUES (1)", {}},
  };
  TSQLInfo info(TSQLParserClass::Of<TSQLParser>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Columns(info, c.sql), c.columns);
  }
}

}  // namespace
}  // namespace tervane
