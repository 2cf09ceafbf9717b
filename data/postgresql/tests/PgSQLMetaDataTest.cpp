// The catalog metadata of the PostgreSQL provider: the SQL texts its restrictions make, and every
// kind read from a fixture schema of the test cluster.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "data/postgresql/server/PgSQLMetaData.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace pgsql_meta_data_test {
namespace {

using namespace tervane::testing;

// Returned by unique_ptr, so a call site can write *MetaRestrictions({...}) straight into an
// argument list. The temporary list then lives until the end of that full expression: long enough
// for the call to read it, but not for a reference kept afterwards.
std::unique_ptr<TStringList> MetaRestrictions(std::initializer_list<const char*> lines) {
  auto list = std::make_unique<TStringList>();
  for (const char* line : lines) list->Add(line);
  return list;
}

// The metadata over a connection that is never opened: its texts need no server (version 0.0).
class PgSQLMetaDataText : public ::testing::Test {
 protected:
  // The schema name is deliberately in mixed case. That is how the SCOPE cases tell a folded name
  // ('local_schema') from one that kept its case ('Local_Schema').
  PgSQLMetaDataText() {
    connection.SetProp(prSchema, "Local_Schema");
    metaData.RecordSet().SetConnection(&connection);
  }
  // Declared before metaData, which is given its address: members are destroyed in reverse order,
  // so the connection is still there while metaData is torn down.
  TPgSQLConnection connection;
  TPgSQLMetaData metaData;
};

TEST_F(PgSQLMetaDataText, RestrictionsMakeTheConditions) {
  // Must stay an aggregate. Aggregate initialization extends the life of the array behind each
  // initializer_list to that of the cases table; with a constructor taking the list, that array
  // would be gone before the loop reads it.
  struct Case {
    // A pointer to member, so that one loop can drive all the SQL builders, which share this
    // signature.
    AnsiString (TPgSQLMetaData::*sql)(const TStrings&);
    std::initializer_list<const char*> restrictions;
    // Found by an exact substring search, so spacing counts, including the double blanks where a
    // condition is left out or joined on.
    const char* expectedPart;
  };
  // Each fragment runs up to the text next to the conditions, so an extra or missing condition
  // breaks the match. TABLE_TYPE maps view to 'v' and Table to 'r', while m goes through as it
  // stands. UNIQUE takes 1 or 0; with yes the text goes straight on to ORDER BY, with no condition
  // at all. In the backslash case the name a\' OR 1=1 -- becomes E'a\\'' OR 1=1 --': both the
  // backslash and the quote are doubled, so the rest stays inside the literal.
  const Case cases[] = {
      {&TPgSQLMetaData::TablesSQL, {}, "WHERE  c.relkind IN ('r', 'v') ORDER BY"},
      {&TPgSQLMetaData::TablesSQL,
       {"TABLE_SCHEMA=Meta", "TABLE_NAME=\"MixedCase\""},
       "WHERE n.nspname = 'meta' AND c.relname = 'MixedCase' AND  c.relkind IN ('r', 'v')"},
      {&TPgSQLMetaData::TablesSQL, {"TABLE_TYPE=view"}, "c.relkind IN ('v')"},
      {&TPgSQLMetaData::TablesSQL, {"TABLE_TYPE=Table"}, "c.relkind IN ('r')"},
      {&TPgSQLMetaData::TablesSQL, {"TABLE_TYPE=m"}, "c.relkind IN ('m')"},
      // SCOPE LOCAL: the current schema, folded like an unquoted name.
      {&TPgSQLMetaData::TablesSQL,
       {"TABLE_SCHEMA=other", "SCOPE= local "},
       "WHERE n.nspname = 'local_schema' AND  c.relkind"},
      {&TPgSQLMetaData::ProceduresSQL, {}, "p.pronamespace  ORDER BY"},
      // For procedures and sequences the current schema keeps its case.
      {&TPgSQLMetaData::ProceduresSQL,
       {"PROCEDURE_SCHEMA=x", "SCOPE=LOCAL", "PROCEDURE_NAME=Add"},
       "p.pronamespace WHERE n.nspname = 'Local_Schema' AND p.proname = 'add' ORDER BY"},
      {&TPgSQLMetaData::SequencesSQL,
       {"SCOPE=local", "SEQUENCE_NAME=counter"},
       "WHERE n.nspname = 'Local_Schema' AND c.relname = 'counter' AND  c.relkind = 'S'"},
      {&TPgSQLMetaData::SequencesSQL, {"SEQUENCE_OID=42"}, "WHERE c.oid = '42' AND  c.relkind = 'S'"},
      {&TPgSQLMetaData::IndexesSQL,
       {"TABLE_NAME=t", "INDEX_OID=7"},
       "n.oid = t.relnamespace WHERE t.relname = 't' AND i.indexrelid = '7' ORDER BY"},
      {&TPgSQLMetaData::IndexColumnsSQL, {"UNIQUE=1"}, "WHERE i.indisunique ORDER BY"},
      {&TPgSQLMetaData::IndexColumnsSQL, {"INDEX_NAME=i", "UNIQUE=0"}, "WHERE c.relname = 'i' AND not i.indisunique"},
      {&TPgSQLMetaData::IndexColumnsSQL, {"UNIQUE=yes"}, "i.indkey[15])  ORDER BY"},
      {&TPgSQLMetaData::ConstraintsSQL,
       {"TABLE_NAME=t", "CONSTRAINT_TYPE=Foreign Key"},
       "WHERE c.relname = 't' AND con.contype = 'f' ORDER BY"},
      {&TPgSQLMetaData::ConstraintsSQL, {"CONSTRAINT_TYPE=X"}, "WHERE con.contype = 'x' ORDER BY"},
      {&TPgSQLMetaData::DataTypesSQL,
       {"DATATYPE_NAME=Pair", "DATATYPE_TYPE=Composite"},
       "WHERE t.typname = 'pair' AND t.typtype = 'c' ORDER BY"},
      {&TPgSQLMetaData::ColumnsSQL,
       {"TABLE_OID=99", "COLUMN_NAME=\"Id\""},
       "WHERE c.oid = '99' AND a.attname = 'Id' AND  a.attnum > 0"},
      // Values reach SQL only as literals: quotes doubled, backslashes in the E form.
      {&TPgSQLMetaData::TablesSQL, {"TABLE_NAME=\"a'b\""}, "c.relname = 'a''b' AND"},
      {&TPgSQLMetaData::TablesSQL, {"TABLE_NAME=\"a\\' OR 1=1 --\""}, "c.relname = E'a\\\\'' OR 1=1 --' AND"},
      {&TPgSQLMetaData::TablesSQL, {"TABLE_TYPE=' OR 1=1 --"}, "c.relkind IN (''' OR 1=1 --')"},
  };
  // EXPECT, not ASSERT, is used inside: a row that fails is reported with its whole SQL text and
  // the rows after it still run.
  for (const Case& c : cases) {
    const auto restrictions = MetaRestrictions(c.restrictions);
    // The builder is picked by the row's member pointer and called on the fixture's metaData, so
    // all rows share one object and must not depend on what an earlier row asked.
    const AnsiString sql = (metaData.*c.sql)(*restrictions);
    EXPECT_NE(sql.find(c.expectedPart), AnsiString::npos) << sql << "\n  wanted: " << c.expectedPart;
  }
}

TEST_F(PgSQLMetaDataText, OlderServersGetTheirTexts) {
  // The connection is closed: version 0.0.
  const TStringList none;
  // At this version the boolean catalog columns are turned into 1 and 0 by a CASE expression. The
  // leading and trailing commas or blanks in the fragments pin the place in the select list too.
  EXPECT_NE(metaData.ColumnsSQL(none).find(", CASE WHEN a.attnotnull=TRUE THEN 1 ELSE 0 END AS NULLABLE, "),
            AnsiString::npos);
  EXPECT_NE(metaData.IndexesSQL(none).find(", CASE WHEN i.indisunique=TRUE THEN 1 ELSE 0 END AS UNIQUE "),
            AnsiString::npos);
  // Here DESCENDING is the constant 0 instead of a value read from the index. The ORDER BY that
  // puts primary keys first is expected even in this text.
  const AnsiString indexColumns = metaData.IndexColumnsSQL(none);
  EXPECT_NE(indexColumns.find("COLUMN_POSITION, 0 AS DESCENDING"), AnsiString::npos);
  EXPECT_NE(indexColumns.find("i.indkey[15])  ORDER BY CASE WHEN indisprimary THEN 0 ELSE 1 END"), AnsiString::npos);
}

TEST_F(PgSQLMetaDataText, KindsRestrictionsAndUnsupportedKinds) {
  TStringList kinds;
  // The list is compared as one comma text, so the order of the kinds is pinned as well as their
  // names; a new kind has to be added here in its place.
  metaData.GetMetaDataKindsList(kinds);
  EXPECT_EQ(kinds.CommaText(),
            "MetaDataKinds,Restrictions,Tables,Columns,Procedures,ProcedureParameters,Indexes,IndexColumns,"
            "Constraints,Databases,DataTypes,Users,Sequences,Schemas");
  TStringList names;
  // The kind is given in lower case although the kinds list spells it DataTypes: the lookup
  // ignores case. The same list object serves all three calls, so each call has to replace what
  // the one before left in it.
  metaData.GetRestrictionsList(names, "datatypes");
  EXPECT_EQ(names.CommaText(), "DATATYPE_SCHEMA,DATATYPE_NAME,DATATYPE_OID,DATATYPE_TYPE");
  metaData.GetRestrictionsList(names, "sequences");
  EXPECT_EQ(names.CommaText(), "SEQUENCE_SCHEMA,SEQUENCE_NAME,SEQUENCE_OID");
  metaData.GetRestrictionsList(names, "tables");
  EXPECT_EQ(names.CommaText(), "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE");
  const TStringList none;
  // The connection is still closed here, so the kind must be refused before anything needs a
  // server. The message is the same for a known but unsupported kind and for a nonsense word.
  for (const char* kind : {"roles", "UserDefinedTypes", "packages", "nonsense"}) {
    try {
      metaData.GetMetaData(&connection, nullptr, kind, none);
      ADD_FAILURE() << kind;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Unsupported metadata kind") << kind;
    }
  }
}

// Every row of an answer as "value|value|...", NULL for a null.
std::vector<std::string> MetaRows(TData& data) {
  std::vector<std::string> rows;
  // The buffer belongs to the data object's layout: it is allocated by data and must go back to
  // the same object through FreeRecBuf.
  Byte* recBuf = data.AllocRecBuf();
  // Starts from the first row whatever was read before, so a caller may look at the answer's
  // fields first and collect the rows later.
  data.SetToBegin();
  // The end is known only after a fetch has failed to find a row, hence one fetch before the test
  // and one after each row. An empty answer sets the end on the first fetch and gives an empty
  // vector.
  for (data.GetNextRecord(recBuf); !data.GetEOF(); data.GetNextRecord(recBuf)) {
    std::string row;
    // Field numbers start at 1 for the record buffer calls, unlike the indexes of Fields().Items,
    // which start at 0.
    for (Integer fieldNo = 1; fieldNo <= data.FieldCount(); ++fieldNo) {
      if (fieldNo > 1) row += '|';
      // Null is tested first, so that a null shows as NULL and an empty string as nothing between
      // the bars.
      row += data.GetNull(fieldNo, recBuf) ? std::string("NULL") : data.GetFieldAsVariant(fieldNo, recBuf).AsString();
    }
    rows.push_back(row);
  }
  data.FreeRecBuf(recBuf);
  return rows;
}

// Names in field order, taken from the field list and not from a row, so they are there for an
// empty answer too.
std::vector<std::string> FieldNames(TData& data) {
  std::vector<std::string> names;
  for (Integer i = 0; i < data.FieldCount(); ++i) names.push_back(data.Fields().Items(i)->Name());
  return names;
}

// Run in this order: the first statement clears what a broken-off run left behind, and parent has
// to exist before the foreign key and the view that use it. Constraints carry no names here, so
// PostgreSQL makes them: parent_pkey, parent_code_key, parent_id_check and child_parent_id_fkey,
// which the tests expect. "MixedCase" and mixedcase are two tables, to show whether a restriction
// was folded. The functions cover plain, OUT, INOUT, VARIADIC and TABLE arguments.
const char* const kMetaFixture[] = {
    "DROP SCHEMA IF EXISTS meta_fix CASCADE",
    "CREATE SCHEMA meta_fix",
    "CREATE TABLE meta_fix.parent (id integer PRIMARY KEY, code varchar(10) NOT NULL UNIQUE, "
    "note text DEFAULT 'n/a', CHECK (id > 0))",
    "CREATE TABLE meta_fix.child (id integer, parent_id integer REFERENCES meta_fix.parent (id), made timestamp)",
    "CREATE INDEX child_made ON meta_fix.child (made DESC, id)",
    "CREATE VIEW meta_fix.parent_view AS SELECT id FROM meta_fix.parent",
    "CREATE TABLE meta_fix.\"MixedCase\" (x integer)",
    "CREATE TABLE meta_fix.mixedcase (y integer)",
    "CREATE SEQUENCE meta_fix.counter",
    "CREATE TYPE meta_fix.pair AS (n integer, label text)",
    "CREATE FUNCTION meta_fix.add_two(a integer, b integer) RETURNS integer LANGUAGE sql AS 'SELECT a + b'",
    "CREATE FUNCTION meta_fix.split(a integer, OUT hi integer, INOUT lo integer) LANGUAGE sql AS 'SELECT a, lo'",
    "CREATE FUNCTION meta_fix.total(VARIADIC items integer[]) RETURNS integer LANGUAGE sql "
    "AS 'SELECT sum(i)::integer FROM unnest(items) i'",
    "CREATE FUNCTION meta_fix.pairs(n integer) RETURNS TABLE (k integer, v text) LANGUAGE sql "
    "AS $$SELECT g, 'v' || g FROM generate_series(1, n) g$$",
};

// The fixture schema is made once for the suite and shared by its tests, while each test gets its
// own connection and metadata object. Tests must therefore only read meta_fix; one that needs
// other objects makes its own schema, as the overload test does.
class PgSQLMetaDataServer : public ::testing::Test {
 protected:
  // Static, so it can't use the fixture's connection member and opens one of its own.
  static void SetUpTestSuite() {
    TPgSQLConnection setup;
    SetUpTestConnection(setup, "rqvt", "wfxo3962", "Tervane_Main");
    setup.Connect("");
    for (const char* sql : kMetaFixture) setup.ExecSQL(sql);
  }
  static void TearDownTestSuite() {
    TPgSQLConnection setup;
    SetUpTestConnection(setup, "rqvt", "wfxo3962", "Tervane_Main");
    setup.Connect("");
    // CASCADE is needed because the schema still holds its tables, types and functions.
    setup.ExecSQL("DROP SCHEMA IF EXISTS meta_fix CASCADE");
  }
  void SetUp() override {
    // The last argument comes back as the catalog value at the front of the expected table rows,
    // so the two have to change together.
    SetUpTestConnection(connection, "rqvt", "wfxo3962", "Tervane_Main");
    connection.Connect("");
  }

  // The rows are copied into strings before the temporary restriction list is destroyed, so
  // results of several calls can be held and compared.
  std::vector<std::string> Rows(const char* kind, std::initializer_list<const char*> restrictions) {
    return MetaRows(metaData.GetMetaData(&connection, nullptr, kind, *MetaRestrictions(restrictions)));
  }
  std::string Oid(const char* sql) { return QueryText(connection, sql); }
  // The cast to regclass resolves any relation, so this also serves views, indexes and sequences.
  // The name follows SQL rules: "MixedCase" needs its double quotes, or it would be folded and
  // find mixedcase. An unknown name makes the query fail. The last cast gives the oid as a plain
  // number.
  std::string TableOid(const char* name) {
    return Oid((std::string("SELECT 'meta_fix.") + name + "'::regclass::oid::bigint").c_str());
  }

  TPgSQLConnection connection;
  TPgSQLMetaData metaData;
};

TEST_F(PgSQLMetaDataServer, TablesViewsScopeAndCase) {
  // The server hands out new oids each time the fixture is built, so the expected rows have to
  // look them up.
  const std::string parent = TableOid("parent");
  const std::string view = TableOid("parent_view");
  const std::string mixed = TableOid("\"MixedCase\"");
  const std::string lower = TableOid("mixedcase");
  const std::string child = TableOid("child");
  // Sorted by name with capitals before small letters, so MixedCase comes before child. Later
  // checks pick rows by index: all[0] is MixedCase and all[2] is mixedcase.
  const std::vector<std::string> all = {
      "Tervane_Main|meta_fix|MixedCase|" + mixed + "|TABLE", "Tervane_Main|meta_fix|child|" + child + "|TABLE",
      "Tervane_Main|meta_fix|mixedcase|" + lower + "|TABLE", "Tervane_Main|meta_fix|parent|" + parent + "|TABLE",
      "Tervane_Main|meta_fix|parent_view|" + view + "|VIEW"};
  EXPECT_EQ(Rows("Tables", {"TABLE_SCHEMA=meta_fix"}), all);
  // The unquoted Meta_Fix is folded to meta_fix and must give the same rows as above. The answer
  // is kept by reference here, as the field names are needed besides the rows.
  TData& answer = metaData.GetMetaData(&connection, nullptr, "tables", *MetaRestrictions({"TABLE_SCHEMA=Meta_Fix"}));
  EXPECT_EQ(FieldNames(answer),
            (std::vector<std::string>{"table_catalog", "table_schema", "table_name", "table_oid", "table_type"}));
  EXPECT_EQ(MetaRows(answer), all);

  EXPECT_EQ(Rows("tables", {"TABLE_SCHEMA=meta_fix", "TABLE_TYPE=VieW"}),
            (std::vector<std::string>{"Tervane_Main|meta_fix|parent_view|" + view + "|VIEW"}));
  // A quoted name keeps its case; an unquoted one is compared in lower case.
  EXPECT_EQ(Rows("tables", {"TABLE_SCHEMA=meta_fix", "TABLE_NAME=\"MixedCase\""}),
            (std::vector<std::string>{all[0]}));
  // Both tables exist, so a restriction that was not folded would return the other row instead of
  // an empty answer.
  EXPECT_EQ(Rows("tables", {"TABLE_SCHEMA=meta_fix", "TABLE_NAME=MixedCase"}), (std::vector<std::string>{all[2]}));
  // A named string, because Rows takes char pointers and c_str() is valid only while its string
  // lives. TABLE_OID works as a restriction although GetRestrictionsList does not name it for
  // tables.
  const std::string byOid = "TABLE_OID=" + parent;
  EXPECT_EQ(Rows("tables", {byOid.c_str()}).size(), 1u);

  // SCOPE LOCAL takes the current schema over the schema restriction.
  TPgSQLConnection local;
  SetUpTestConnection(local, "rqvt", "wfxo3962", "Tervane_Main");
  // Set before Connect. The restrictions below name the schema public, so rows from meta_fix prove
  // that SCOPE won.
  local.SetProp(prSchema, "meta_fix");
  local.Connect("");
  TPgSQLMetaData localMeta;
  EXPECT_EQ(MetaRows(localMeta.GetMetaData(&local, nullptr, "tables",
                                           *MetaRestrictions({"TABLE_SCHEMA=public", "SCOPE=Local"}))),
            all);
  EXPECT_EQ(MetaRows(localMeta.GetMetaData(&local, nullptr, "sequences",
                                           *MetaRestrictions({"SEQUENCE_SCHEMA=public", "SCOPE=LOCAL"}))),
            (std::vector<std::string>{"Tervane_Main|meta_fix|counter|" + TableOid("counter")}));
  EXPECT_EQ(MetaRows(localMeta.GetMetaData(&local, nullptr, "procedures",
                                           *MetaRestrictions({"SCOPE=LOCAL", "PROCEDURE_NAME=add_two"}))),
            (std::vector<std::string>{"Tervane_Main|meta_fix|add_two|FUNCTION"}));
}

TEST_F(PgSQLMetaDataServer, ColumnsWithNullabilityAndDefaults) {
  const std::string parent = TableOid("parent");
  const std::string head = "Tervane_Main|meta_fix|parent|" + parent + "|";
  // For code, 2 is the position, 1043 the oid of varchar, -1 its variable length and 14 the type
  // modifier: the declared 10 plus 4. The value before the default is the nullability: id has 0
  // through its primary key alone, code through NOT NULL, and note has 1. A default is given as
  // the server prints it, with its cast: 'n/a'::text.
  EXPECT_EQ(Rows("columns", {"TABLE_SCHEMA=meta_fix", "TABLE_NAME=parent"}),
            (std::vector<std::string>{head + "id|1|23|4|0|0|-1|0|NULL", head + "code|2|1043|-1|0|0|14|0|NULL",
                                      head + "note|3|25|-1|0|0|-1|1|'n/a'::text"}));
  const std::string byOid = "TABLE_OID=" + parent;
  // CODE is unquoted, so it matches the column code; the oid alone is enough to name the table.
  EXPECT_EQ(Rows("columns", {byOid.c_str(), "COLUMN_NAME=CODE"}),
            (std::vector<std::string>{head + "code|2|1043|-1|0|0|14|0|NULL"}));
}

TEST_F(PgSQLMetaDataServer, IndexesAndIndexColumns) {
  const std::string parent = TableOid("parent");
  const std::string child = TableOid("child");
  auto idx = [this](const char* name) { return TableOid(name); };
  // The prefix holds the table's catalog, schema, name and oid, then the index's own catalog and
  // schema; the index name and oid follow in each row.
  const std::string p = "Tervane_Main|meta_fix|parent|" + parent + "|Tervane_Main|meta_fix|";
  const std::string c = "Tervane_Main|meta_fix|child|" + child + "|Tervane_Main|meta_fix|";
  // The last value is the unique flag. The indexes behind the primary key and the UNIQUE
  // constraint are listed along with the one made by CREATE INDEX.
  EXPECT_EQ(Rows("indexes", {"TABLE_SCHEMA=meta_fix"}),
            (std::vector<std::string>{c + "child_made|" + idx("child_made") + "|0",
                                      p + "parent_code_key|" + idx("parent_code_key") + "|1",
                                      p + "parent_pkey|" + idx("parent_pkey") + "|1"}));
  // The primary key first; DESCENDING from the index options.
  EXPECT_EQ(Rows("indexcolumns", {"TABLE_SCHEMA=meta_fix"}),
            (std::vector<std::string>{p + "parent_pkey|" + idx("parent_pkey") + "|id|1|0",
                                      c + "child_made|" + idx("child_made") + "|id|1|0",
                                      c + "child_made|" + idx("child_made") + "|made|3|1",
                                      p + "parent_code_key|" + idx("parent_code_key") + "|code|2|0"}));
  // Rows are counted per index column: the two columns of child_made here, and one column each of
  // parent_pkey and parent_code_key below.
  EXPECT_EQ(Rows("indexcolumns", {"TABLE_SCHEMA=meta_fix", "UNIQUE=0"}).size(), 2u);
  EXPECT_EQ(Rows("indexcolumns", {"TABLE_SCHEMA=meta_fix", "UNIQUE=1"}).size(), 2u);
}

TEST_F(PgSQLMetaDataServer, ConstraintsByType) {
  const std::string p = "Tervane_Main|meta_fix|parent|" + TableOid("parent") + "|";
  const std::string c = "Tervane_Main|meta_fix|child|" + TableOid("child") + "|";
  // In order of constraint name. The index child_made is absent, as an index made by CREATE INDEX
  // is no constraint.
  EXPECT_EQ(Rows("constraints", {"TABLE_SCHEMA=meta_fix"}),
            (std::vector<std::string>{c + "child_parent_id_fkey|FOREIGN KEY", p + "parent_code_key|UNIQUE",
                                      p + "parent_id_check|CHECK", p + "parent_pkey|PRIMARY KEY"}));
  // A type may be given by its long name in any case, or by the catalog's letter as in the next
  // check.
  EXPECT_EQ(Rows("constraints", {"TABLE_SCHEMA=meta_fix", "CONSTRAINT_TYPE=Primary Key"}),
            (std::vector<std::string>{p + "parent_pkey|PRIMARY KEY"}));
  EXPECT_EQ(Rows("constraints", {"TABLE_SCHEMA=meta_fix", "CONSTRAINT_TYPE=c"}),
            (std::vector<std::string>{p + "parent_id_check|CHECK"}));
}

// Overloads are numbered in the order they were made, whatever order the catalog keeps them in:
// here the first one was replaced since (its row moved to the end of the catalog's table) and
// sorts after the second by its argument types.
TEST_F(PgSQLMetaDataServer, OverloadsAreNumberedInTheOrderTheyWereMade) {
  // A schema of its own, as host and Wine runs may share the cluster.
  const std::string schema =
      "meta_ovl_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000000);
  // CREATE OR REPLACE keeps the function's oid, so pick(text) remains the older of the two.
  // Overload 1 must thus show t with type 25 (text), and overload 2 must show i with type 23
  // (integer).
  for (const std::string& sql :
       {"CREATE SCHEMA " + schema,
        "CREATE FUNCTION " + schema + ".pick(t text) RETURNS integer LANGUAGE sql AS 'SELECT 1'",
        "CREATE FUNCTION " + schema + ".pick(i integer) RETURNS integer LANGUAGE sql AS 'SELECT 2'",
        "CREATE OR REPLACE FUNCTION " + schema + ".pick(t text) RETURNS integer LANGUAGE sql AS 'SELECT 3'"})
    connection.ExecSQL(sql);
  const std::string head = "Tervane_Main|" + schema + "|pick|";
  const std::string inSchema = "PROCEDURE_SCHEMA=" + schema;
  EXPECT_EQ(Rows("procedureparameters", {inSchema.c_str(), "PROCEDURE_NAME=pick", "PROCEDURE_OVERLOAD=1"}),
            (std::vector<std::string>{head + "NULL|0|OUT|23|NULL|NULL|NULL", head + "t|1|IN|25|NULL|NULL|NULL"}));
  EXPECT_EQ(Rows("procedureparameters", {inSchema.c_str(), "PROCEDURE_NAME=pick", "PROCEDURE_OVERLOAD=2"}),
            (std::vector<std::string>{head + "NULL|0|OUT|23|NULL|NULL|NULL", head + "i|1|IN|23|NULL|NULL|NULL"}));
  // A failed EXPECT does not leave the test, so a mismatch above still gets as far as this drop.
  connection.ExecSQL("DROP SCHEMA " + schema + " CASCADE");
}

TEST_F(PgSQLMetaDataServer, ProceduresAndTheirParameters) {
  EXPECT_EQ(Rows("procedures", {"PROCEDURE_SCHEMA=meta_fix"}),
            (std::vector<std::string>{"Tervane_Main|meta_fix|add_two|FUNCTION", "Tervane_Main|meta_fix|pairs|FUNCTION",
                                      "Tervane_Main|meta_fix|split|FUNCTION", "Tervane_Main|meta_fix|total|FUNCTION"}));
  const std::string head = "Tervane_Main|meta_fix|";
  // Input arguments only: a result row first.
  TData& answer = metaData.GetMetaData(&connection, nullptr, "procedureparameters",
                                       *MetaRestrictions({"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=ADD_TWO"}));
  // Index 6 counts from 0: catalog, schema, procedure, parameter name, position, direction and
  // then the type's oid, which has to be a 32-bit integer field.
  EXPECT_EQ(answer.Fields().Items(6)->DataType(), dtInt32);
  // The result row has no name and position 0, and the arguments count from 1. The name was asked
  // for as ADD_TWO and is folded.
  EXPECT_EQ(MetaRows(answer),
            (std::vector<std::string>{head + "add_two|NULL|0|OUT|23|NULL|NULL|NULL",
                                      head + "add_two|a|1|IN|23|NULL|NULL|NULL",
                                      head + "add_two|b|2|IN|23|NULL|NULL|NULL"}));
  // With output arguments there is no extra result row: the outputs themselves describe the
  // result, and positions run through inputs and outputs together.
  EXPECT_EQ(Rows("procedureparameters", {"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=split"}),
            (std::vector<std::string>{head + "split|a|1|IN|23|NULL|NULL|NULL", head + "split|hi|2|OUT|23|NULL|NULL|NULL",
                                      head + "split|lo|3|IN/OUT|23|NULL|NULL|NULL"}));
  // VARIADIC is an input (so the result row comes first) and a TABLE column an output.
  EXPECT_EQ(Rows("procedureparameters", {"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=total"}),
            (std::vector<std::string>{head + "total|NULL|0|OUT|23|NULL|NULL|NULL",
                                      head + "total|items|1|IN|1007|NULL|NULL|NULL"}));
  EXPECT_EQ(Rows("procedureparameters", {"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=pairs"}),
            (std::vector<std::string>{head + "pairs|n|1|IN|23|NULL|NULL|NULL", head + "pairs|k|2|OUT|23|NULL|NULL|NULL",
                                      head + "pairs|v|3|OUT|25|NULL|NULL|NULL"}));
  // An overload of 0 or text is the first; a missing name is refused.
  EXPECT_EQ(Rows("procedureparameters",
                 {"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=add_two", "PROCEDURE_OVERLOAD=0"})
                .size(),
            3u);
  try {
    Rows("procedureparameters", {"PROCEDURE_SCHEMA=meta_fix"});
    ADD_FAILURE() << "no name";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "PROCEDURE_NAME restriction must be set");
  }
  // A function that is not there (or an overload beyond the last) has no parameters to describe.
  auto refusal = [&](std::initializer_list<const char*> restrictions) -> std::string {
    try {
      Rows("procedureparameters", restrictions);
      return "(described)";
    } catch (const Exception& e) {
      return e.Message();
    }
  };
  EXPECT_EQ(refusal({"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=nothing_here"}),
            "Stored procedure \"meta_fix\".\"nothing_here\" not found");
  // add_two has a single version, so overload 2 is past the end. The message names only the
  // function and does not mention the overload.
  EXPECT_EQ(refusal({"PROCEDURE_SCHEMA=meta_fix", "PROCEDURE_NAME=add_two", "PROCEDURE_OVERLOAD=2"}),
            "Stored procedure \"meta_fix\".\"add_two\" not found");
}

TEST_F(PgSQLMetaDataServer, DataTypesSequencesSchemasDatabasesUsers) {
  const std::string pairOid = Oid("SELECT 'meta_fix.pair'::regtype::oid::bigint");
  // A composite type has a relation of its own in the catalog, with an oid different from the
  // type's. It is the last value of the row, and 0 for a base type such as int4.
  const std::string pairTable = Oid("SELECT typrelid::bigint FROM pg_type WHERE oid = 'meta_fix.pair'::regtype");
  const std::vector<std::string> pair = {"Tervane_Main|meta_fix|pair|" + pairOid + "|-1|composite|" + pairTable};
  EXPECT_EQ(Rows("datatypes", {"DATATYPE_SCHEMA=meta_fix", "DATATYPE_NAME=pair"}), pair);
  const std::string byOid = "DATATYPE_OID=" + pairOid;
  EXPECT_EQ(Rows("datatypes", {byOid.c_str(), "DATATYPE_TYPE=composite"}), pair);
  // Restrictions are joined by AND: the oid matches but the kind does not, so the answer is empty
  // and no error is raised.
  EXPECT_TRUE(Rows("datatypes", {byOid.c_str(), "DATATYPE_TYPE=base"}).empty());
  EXPECT_EQ(Rows("datatypes", {"DATATYPE_SCHEMA=pg_catalog", "DATATYPE_NAME=int4"}),
            (std::vector<std::string>{"Tervane_Main|pg_catalog|int4|23|4|base|0"}));

  EXPECT_EQ(Rows("sequences", {"SEQUENCE_SCHEMA=meta_fix"}),
            (std::vector<std::string>{"Tervane_Main|meta_fix|counter|" + TableOid("counter")}));

  // The lists the server itself gives.
  auto joined = [](const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += (text.empty() ? "" : ",") + row;
    return text;
  };
  // What schemas, databases and users exist depends on the cluster, so the expected text is asked
  // from the server in the same order and format. Schemas are prefixed with the catalog; databases
  // and users are not.
  EXPECT_EQ(joined(Rows("schemas", {})),
            QueryText(connection, "SELECT string_agg('Tervane_Main|' || nspname || '|' || oid, ',' ORDER BY nspname) "
                                  "FROM pg_namespace"));
  EXPECT_EQ(joined(Rows("databases", {})),
            QueryText(connection, "SELECT string_agg(datname || '|' || pg_encoding_to_char(encoding), ',' "
                                  "ORDER BY datname) FROM pg_database"));
  // usename is of type name, and string_agg needs the cast to text.
  EXPECT_EQ(joined(Rows("users", {})),
            QueryText(connection, "SELECT string_agg(usename::text, ',' ORDER BY usename) FROM pg_user"));
}

}  // namespace
}  // namespace pgsql_meta_data_test
}  // namespace tervane
