/*
 * Answers requests for a PostgreSQL database's structure by querying the server's system catalogs.
 * For most kinds, restrictions go through a text builder that turns them into conditions, fills
 * them into a fixed query and hands the result to OpenQuery, which runs it on the metadata's own
 * record set. Procedure parameters take a longer way: one catalog row describing the function is
 * read, its arrays are split, and the answer is written row by row as in-memory data. Several
 * texts depend on the server's version, so a live connection must be there before they are built.
 * Opening a query closes the one still active in the record set.
 */
#include "data/postgresql/server/PgSQLMetaData.h"

#include "data/access/server/DataHelper.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {
constexpr const char* kMetaDataModule = "PgSQLMetaData";

// "%s" replaced in order; the texts below hold no other format characters.
AnsiString FillCatalogQuery(const char* text, std::initializer_list<AnsiString> parts) {
  // Text put in for a slot is not scanned again, so a "%s" inside a restriction's value stays as
  // it is. Once the parts run out, a further "%s" is copied literally. A template must therefore
  // have its slots in the order of the parts given.
  AnsiString result;
  auto part = parts.begin();
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && part != parts.end()) {
      result += *part++;
      ++p;
    } else {
      result += *p;
    }
  }
  return result;
}

// For templates with a condition of their own after the slot: "a = 'x'" becomes "a = 'x' AND ",
// and an empty condition leaves just the fixed one.
AnsiString PrefixCondition(const AnsiString& condition) { return condition.empty() ? condition : condition + " AND "; }
// For templates with no condition of their own, where the slot stands for the whole WHERE clause:
// an empty condition must leave out the keyword too, or the SQL would not parse.
AnsiString WhereCondition(const AnsiString& condition) { return condition.empty() ? condition : "WHERE " + condition; }

bool IsLocalScope(const TStrings& restrictions) { return UpperCase(Trim(restrictions.Values("SCOPE"))) == "LOCAL"; }

// The elements of a catalog array text such as {i,o,"a b"}: quotes removed from quoted elements.
std::vector<AnsiString> SplitPgCatalogArray(const AnsiString& text) {
  // Text that does not start with a brace, such as the empty string a NULL column is read as,
  // gives no elements. The text "{}" gives one empty element, so callers must accept empty items.
  std::vector<AnsiString> items;
  if (text.size() < 2 || text.front() != '{') return items;
  AnsiString item;
  bool quoted = false;
  // Tells a quoted empty element from one with nothing in it. The former is returned as two quote
  // characters: {a,"",b} gives a, "" and b, and GetProcedureParameters tests for that mark to find
  // arguments without a name.
  bool wasQuoted = false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A backslash makes the next character literal, so an escaped quote does not end the
      // element. The bound keeps the closing brace from being taken as the escaped character.
      if (c == '\\' && i + 2 < text.size()) {
        item += text[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        item += c;
      }
    } else if (c == '"') {
      quoted = true;
      wasQuoted = true;
    } else if (c == ',') {
      items.push_back(wasQuoted && item.empty() ? AnsiString("\"\"") : item);
      item.clear();
      wasQuoted = false;
    } else {
      item += c;
    }
  }
  // No comma follows the last element, so it is added once the loop ends.
  items.push_back(wasQuoted && item.empty() ? AnsiString("\"\"") : item);
  return items;
}

// The first slot takes conditions ending in AND, the second a list of quoted relkind codes.
// TABLE_TYPE has no ELSE branch: a relation kind other than 'r' or 'v', if asked for by its code,
// comes back with a NULL type.
const char* const kTablesQuery =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS TABLE_SCHEMA, c.relname AS TABLE_NAME, c.oid AS "
    "TABLE_OID, CASE   WHEN c.relkind = 'r' THEN 'TABLE'   WHEN c.relkind = 'v' THEN 'VIEW' END::varchar(5) AS "
    "TABLE_TYPE FROM pg_class c   INNER JOIN pg_namespace n ON n.oid = c.relnamespace WHERE %s c.relkind IN (%s) "
    "ORDER BY n.nspname, c.relname";

// The column list stops before NULLABLE, whose expression depends on the server's version.
// ColumnsSQL puts it between head and tail, with a comma on both sides, so neither part carries
// one at the joint.
const char* const kColumnsQueryHead =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS TABLE_SCHEMA, c.relname AS TABLE_NAME, c.oid AS "
    "TABLE_OID, a.attname AS COLUMN_NAME, a.attnum AS POSITION, a.atttypid AS DATA_TYPE, a.attlen AS DATA_LENGTH, 0 "
    "AS DATA_PRECISION, 0 AS DATA_SCALE, a.atttypmod AS TYPE_MODIFIER ";
// The left join keeps columns that have no default. System columns have numbers below 1, and
// dropped columns keep their row in pg_attribute, so both are filtered out here.
const char* const kColumnsQueryTail =
    "pg_get_expr(ad.adbin, ad.adrelid) AS DEFAULT_VALUE FROM pg_class c   INNER JOIN pg_namespace n ON n.oid = "
    "c.relnamespace   INNER JOIN pg_attribute a ON a.attrelid = c.oid   LEFT JOIN pg_attrdef ad ON a.attrelid = "
    "ad.adrelid and a.attnum = ad.adnum WHERE %s a.attnum > 0 AND not a.attisdropped ORDER BY n.nspname, c.relname, "
    "a.attnum";

// pg_proc has a row for each overload, so an overloaded name appears several times, with nothing
// in these columns to tell the rows apart.
const char* const kProceduresQuery =
    "SELECT current_database() AS PROCEDURE_CATALOG, n.nspname AS PROCEDURE_SCHEMA, p.proname AS PROCEDURE_NAME, "
    "'FUNCTION' AS PROCEDURE_TYPE FROM pg_proc p   INNER JOIN pg_namespace n ON n.oid = p.pronamespace %s ORDER BY "
    "n.nspname, p.proname";

// The index's schema is taken from the table's namespace, as PostgreSQL keeps an index in the
// schema of its table. IndexesSQL adds the version's UNIQUE expression between this and the tail,
// with its leading comma.
const char* const kIndexesQueryHead =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS TABLE_SCHEMA, t.relname AS TABLE_NAME, t.oid AS "
    "TABLE_OID, current_database() AS INDEX_CATALOG, n.nspname AS INDEX_SCHEMA, c.relname AS INDEX_NAME, c.oid AS "
    "INDEX_OID ";
const char* const kIndexesQueryTail =
    "FROM pg_index i   INNER JOIN pg_class c ON c.oid = i.indexrelid   INNER JOIN pg_class t ON t.oid = i.indrelid  "
    " INNER JOIN pg_namespace n ON n.oid = t.relnamespace %s ORDER BY n.nspname, t.relname, c.relname";

// Ends in a comma: each of the three tails below must begin with the DESCENDING column.
const char* const kIndexColumnsQueryHead =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS TABLE_SCHEMA, t.relname AS TABLE_NAME, t.oid AS "
    "TABLE_OID, current_database() AS INDEX_CATALOG, n.nspname AS INDEX_SCHEMA, c.relname AS INDEX_NAME, c.oid AS "
    "INDEX_OID, a.attname AS COLUMN_NAME, a.attnum AS COLUMN_POSITION,";
// The inner query turns an index into a row for each key position, counted from 0: an index on two
// columns gives positions 0 and 1. That position picks both the column number from indkey and the
// flags from indoption, whose lowest bit means descending. An expression key has column number 0,
// which matches no attribute, so the join drops it.
const char* const kIndexColumns83 =
    "indoption[index] & 1 AS DESCENDING FROM   (SELECT generate_series(0, indnatts - 1), indrelid, indexrelid, "
    "indkey,   indoption, indisunique, indisprimary FROM pg_index i)   i(index, indrelid, indexrelid, indkey, "
    "indoption, indisunique, indisprimary)  INNER JOIN pg_class c ON c.oid = indexrelid   INNER JOIN pg_class t ON "
    "t.oid = indrelid   INNER JOIN pg_namespace n ON n.oid = t.relnamespace   INNER JOIN pg_attribute a ON a.attrelid "
    "= indrelid and a.attnum = indkey[index] %s ORDER BY indisprimary::integer DESC, n.nspname, t.relname, "
    "c.relname, a.attnum";
// Reads no indoption, so DESCENDING is a constant 0. Without a key position to go by, a column is
// matched by its number being anywhere in indkey.
const char* const kIndexColumns80 =
    " 0 AS DESCENDING FROM pg_index i   INNER JOIN pg_class c ON c.oid = i.indexrelid   INNER JOIN pg_class t ON "
    "t.oid = i.indrelid   INNER JOIN pg_namespace n ON n.oid = t.relnamespace   INNER JOIN pg_attribute a ON "
    "a.attrelid = i.indrelid and a.attnum = any (i.indkey) %s ORDER BY indisprimary::integer DESC, n.nspname, "
    "t.relname, c.relname, a.attnum";
// Matches the column number against sixteen written-out elements of indkey instead of using any().
// The boolean is not cast to an integer here; the CASE gives a primary key 0 and sorts upwards, so
// primary keys come first as in the other two forms.
const char* const kIndexColumnsOld =
    " 0 AS DESCENDING FROM pg_index i   INNER JOIN pg_class c ON c.oid = i.indexrelid   INNER JOIN pg_class t ON "
    "t.oid = i.indrelid   INNER JOIN pg_namespace n ON n.oid = t.relnamespace   INNER JOIN pg_attribute a ON "
    "a.attrelid = i.indrelid and   a.attnum in (i.indkey[0], i.indkey[1], i.indkey[2], i.indkey[3], i.indkey[4], "
    "i.indkey[5], i.indkey[6], i.indkey[7],                i.indkey[8], i.indkey[9], i.indkey[10], i.indkey[11], "
    "i.indkey[12], i.indkey[13], i.indkey[14], i.indkey[15]) %s ORDER BY CASE WHEN indisprimary THEN 0 ELSE 1 END, "
    "n.nspname, t.relname, c.relname, a.attnum";

// The join on conrelid leaves out constraints that belong to a domain, as these have no table. A
// constraint type other than the four named is still listed, with a NULL CONSTRAINT_TYPE. The
// length 11 just fits "FOREIGN KEY" and "PRIMARY KEY".
const char* const kConstraintsQuery =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS TABLE_SCHEMA, c.relname AS TABLE_NAME, c.oid AS "
    "TABLE_OID, con.conname AS CONSTRAINT_NAME, CASE con.contype   WHEN 'c' THEN 'CHECK'   WHEN 'f' THEN 'FOREIGN "
    "KEY'   WHEN 'p' THEN 'PRIMARY KEY'   WHEN 'u' THEN 'UNIQUE' END::varchar(11) AS CONSTRAINT_TYPE FROM "
    "pg_constraint con   INNER JOIN pg_class c ON c.oid = con.conrelid   INNER JOIN pg_namespace n ON n.oid = "
    "c.relnamespace %s ORDER BY n.nspname, c.relname, con.conname ";

// A typtype outside the five named gives a NULL DATATYPE_TYPE. DATATYPE_LENGTH is the catalog's
// typlen, which is negative for types of variable length. TABLE_OID is 0 unless the type is
// composite.
const char* const kDataTypesQuery =
    "SELECT current_database() AS DATATYPE_CATALOG, n.nspname AS DATATYPE_SCHEMA, t.typname AS DATATYPE_NAME, t.oid "
    "AS DATATYPE_OID, t.typlen AS DATATYPE_LENGTH, CASE   WHEN t.typtype = 'b' THEN 'base'   WHEN t.typtype = 'c' "
    "THEN 'composite'   WHEN t.typtype = 'd' THEN 'domain'   WHEN t.typtype = 'e' THEN 'enum'   WHEN t.typtype = "
    "'p' THEN 'pseudo' END::varchar(9) AS DATATYPE_TYPE, t.typrelid AS TABLE_OID FROM pg_type t   INNER JOIN "
    "pg_namespace n ON n.oid = t.typnamespace %s ORDER BY n.nspname, t.typname";

// Sequences are rows of pg_class too, so the fixed relkind test stays in the text and the slot
// takes conditions ending in AND.
const char* const kSequencesQuery =
    "SELECT current_database() AS TABLE_CATALOG, n.nspname AS SEQUENCE_SCHEMA, c.relname AS SEQUENCE_NAME, c.oid AS "
    "SEQUENCE_OID FROM pg_class c   INNER JOIN pg_namespace n ON n.oid = c.relnamespace WHERE %s c.relkind = 'S' "
    "ORDER BY n.nspname, c.relname";

// This and the two texts below have no slots: they go to OpenQuery as they are, and restrictions
// have no effect on them.
const char* const kSchemasQuery =
    "SELECT current_database() AS SCHEMA_CATALOG, n.nspname AS SCHEMA_NAME, n.oid AS SCHEMA_OID FROM pg_namespace n "
    "ORDER BY n.nspname";
const char* const kDatabasesQuery =
    "SELECT datname AS DATABASE_NAME, pg_encoding_to_char(encoding) AS DATABASE_CHARSET FROM pg_database ORDER BY "
    "datname";
const char* const kUsersQuery = "SELECT usename AS USER_NAME FROM pg_user ORDER BY usename";

}  // namespace

std::unique_ptr<TCRRecordSet> TPgSQLMetaData::CreateRecordSet() {
  auto recordSet = std::make_unique<TPgSQLRecordSet>();
  // Set before the record set is handed over, so every query opened on it runs with this property
  // on.
  recordSet->SetProp(prOIDAsInt, true);
  return recordSet;
}

TData& TPgSQLMetaData::InternalGetMetaData(const AnsiString& kind, const TStrings& restrictions) {
  // The comparison is exact, so the kind must arrive in lower case, although GetMetaDataKindsList
  // gives the names with capitals. Kinds not handled here are left to the base class.
  if (kind == "sequences") return GetSequences(restrictions);
  if (kind == "schemas") return GetSchemas(restrictions);
  return TCRMetaData::InternalGetMetaData(kind, restrictions);
}

void TPgSQLMetaData::GetMetaDataKindsList(TStrings& list) {
  // The base's kinds come first and these are added to them. A name added here also needs a branch
  // in InternalGetMetaData, unless the base already dispatches it.
  TCRMetaData::GetMetaDataKindsList(list);
  for (const char* name : {"Databases", "DataTypes", "Users", "Sequences", "Schemas"}) list.Add(name);
}

void TPgSQLMetaData::GetRestrictionsList(TStrings& list, const AnsiString& kind) {
  // For its own two kinds the list is emptied first, so nothing from an earlier call stays in it.
  // The names must match those that DataTypesSQL and SequencesSQL read, or a listed restriction
  // would do nothing.
  if (kind == "datatypes") {
    list.Clear();
    for (const char* name : {"DATATYPE_SCHEMA", "DATATYPE_NAME", "DATATYPE_OID", "DATATYPE_TYPE"}) list.Add(name);
  } else if (kind == "sequences") {
    list.Clear();
    for (const char* name : {"SEQUENCE_SCHEMA", "SEQUENCE_NAME", "SEQUENCE_OID"}) list.Add(name);
  } else {
    TCRMetaData::GetRestrictionsList(list, kind);
  }
}

// Helpers ------------------------------------------------------------------------------------------

AnsiString TPgSQLMetaData::PgStringLiteral(const AnsiString& text) {
  // A backslash in a plain literal means different things depending on the server's
  // standard_conforming_strings setting, so text holding one is written in the E'' form, where it
  // is doubled. Other text keeps the plain form. Quotes are doubled in both: O'Neil becomes
  // 'O''Neil', and a\b becomes E'a\\b'.
  const bool escaped = text.find('\\') != AnsiString::npos;
  AnsiString result = escaped ? "E'" : "'";
  for (char c : text) {
    if (c == '\'' || (escaped && c == '\\')) result += c;
    result += c;
  }
  return result + "'";
}

AnsiString TPgSQLMetaData::ProcDescriptionSql(const AnsiString& schema, const AnsiString& name, Integer overload,
                                              bool version8) {
  // Both forms return the same six columns in the same order, with NULL for what the older catalog
  // lacks, since GetProcedureParameters reads them by number. The overload counts from 1: overload
  // 3 becomes OFFSET 2 LIMIT 1, so the answer is one row, or none if there are fewer overloads. A
  // number below 1 would give a negative offset, which the server refuses.
  AnsiString sql = version8 ? "SELECT p.prorettype, p.proretset, p.proargtypes, p.proallargtypes, p.proargmodes, "
                              "p.proargnames "
                            : "SELECT p.prorettype, p.proretset, p.proargtypes, null as proallargtypes, null as "
                              "proargmodes, null as proargnames ";
  // Overloads are counted by OID: without an order the server may give them in any (a replaced
  // function moves).
  return sql + "FROM pg_proc p INNER JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = " +
         PgStringLiteral(schema) + " AND p.proname = " + PgStringLiteral(name) + " ORDER BY p.oid OFFSET " +
         IntToStr(overload - 1) + " LIMIT 1";
}

// Null when the record set has no command, or when the command's connection is missing or of
// another class. Callers either assert on it or treat it as no connection.
TPgSQLConnection* TPgSQLMetaData::PgConnection() {
  TCRCommand* command = RecordSet().GetCommand();
  return command ? dynamic_cast<TPgSQLConnection*>(command->GetConnection()) : nullptr;
}

// Without an open connection the answer is false rather than an error, so the text builders then
// choose their form for the oldest servers.
bool TPgSQLMetaData::ServerVersionAtLeast(Integer major, Integer minor) {
  TPgSQLConnection* connection = PgConnection();
  return connection && connection->GetConnected() && connection->VersionIsEqualOrHigher(major, minor);
}

AnsiString TPgSQLMetaData::CurrentSchema() {
  TPgSQLConnection* connection = PgConnection();
  Assert(connection != nullptr, kMetaDataModule, __LINE__, "The metadata has no connection");
  return connection->GetCachedSchema();
}

// Adds one condition, joined with AND to what is there. An empty value means no restriction and
// returns before the command is needed. The value is normalized as a name first, then compared as
// a string literal, OIDs included. With Operator() giving "=", the column c.relname and the name
// orders add c.relname = 'orders'.
void TPgSQLMetaData::AddPgWhere(AnsiString& condition, const AnsiString& column, const AnsiString& value) {
  if (value.empty()) return;
  const AnsiString normalized = RecordSet().GetCommand()->GetSQLInfo().NormalizeName(value, false, true);
  if (normalized.empty()) return;
  if (!condition.empty()) condition += " AND ";
  condition += column + " " + Operator() + " " + PgStringLiteral(normalized);
}

TData& TPgSQLMetaData::OpenQuery(const AnsiString& sql) {
  TCRRecordSet& recordSet = RecordSet();
  // The same record set serves one request after another, so it has to be closed before its SQL
  // changes. Rows of an earlier answer that are still needed must be read before the next request.
  if (recordSet.Active()) recordSet.Close();
  recordSet.SetSQL(sql);
  recordSet.Open();
  return recordSet;
}

// SQL texts ----------------------------------------------------------------------------------------

AnsiString TPgSQLMetaData::TablesSQL(const TStrings& restrictions) {
  AnsiString condition;
  // A local scope takes the place of TABLE_SCHEMA, which is then not read at all.
  if (IsLocalScope(restrictions))
    AddPgWhere(condition, "n.nspname", CurrentSchema());
  else
    AddPgWhere(condition, "n.nspname", restrictions.Values("TABLE_SCHEMA"));
  AddPgWhere(condition, "c.relname", restrictions.Values("TABLE_NAME"));
  AddPgWhere(condition, "c.oid", restrictions.Values("TABLE_OID"));
  const AnsiString type = restrictions.Values("TABLE_TYPE");
  AnsiString kinds;
  // No type means both tables and views. "TABLE" and "VIEW" are accepted in any case; other text
  // is passed on unchanged as a relkind code, where case matters, since catalog codes differ by
  // it.
  if (type.empty()) {
    kinds = "'r', 'v'";
  } else {
    const AnsiString upper = UpperCase(type);
    kinds = PgStringLiteral(upper == "TABLE" ? AnsiString("r") : upper == "VIEW" ? AnsiString("v") : type);
  }
  return FillCatalogQuery(kTablesQuery, {PrefixCondition(condition), kinds});
}

AnsiString TPgSQLMetaData::ColumnsSQL(const TStrings& restrictions) {
  AnsiString condition;
  AddPgWhere(condition, "n.nspname", restrictions.Values("TABLE_SCHEMA"));
  AddPgWhere(condition, "c.relname", restrictions.Values("TABLE_NAME"));
  AddPgWhere(condition, "c.oid", restrictions.Values("TABLE_OID"));
  AddPgWhere(condition, "a.attname", restrictions.Values("COLUMN_NAME"));
  // The text is put together before the slot is filled, so the restrictions' values enter only
  // through FillCatalogQuery and cannot be mistaken for slots.
  AnsiString sql = kColumnsQueryHead;
  // Both forms give 1 for a column that accepts NULL and 0 for one that does not; servers before
  // 8.0 get the CASE in place of the cast from boolean.
  sql += ServerVersionAtLeast(8, 0) ? ", (not a.attnotnull)::integer AS NULLABLE, "
                                    : ", CASE WHEN a.attnotnull=TRUE THEN 1 ELSE 0 END AS NULLABLE, ";
  sql += kColumnsQueryTail;
  return FillCatalogQuery(sql.c_str(), {PrefixCondition(condition)});
}

AnsiString TPgSQLMetaData::ProceduresSQL(const TStrings& restrictions) {
  AnsiString condition;
  // The current schema is already an exact name, so it is passed in quotes, the SQL form of an
  // identifier whose case is to be kept, because AddPgWhere normalizes what it gets.
  // PROCEDURE_SCHEMA is passed as the caller wrote it.
  if (IsLocalScope(restrictions))
    AddPgWhere(condition, "n.nspname", "\"" + CurrentSchema() + "\"");
  else
    AddPgWhere(condition, "n.nspname", restrictions.Values("PROCEDURE_SCHEMA"));
  AddPgWhere(condition, "p.proname", restrictions.Values("PROCEDURE_NAME"));
  return FillCatalogQuery(kProceduresQuery, {WhereCondition(condition)});
}

AnsiString TPgSQLMetaData::IndexesSQL(const TStrings& restrictions) {
  AnsiString condition;
  AddPgWhere(condition, "n.nspname", restrictions.Values("TABLE_SCHEMA"));
  AddPgWhere(condition, "t.relname", restrictions.Values("TABLE_NAME"));
  // The OID restrictions test pg_index's own columns, the same ones the query joins the table and
  // the index on.
  AddPgWhere(condition, "i.indrelid", restrictions.Values("TABLE_OID"));
  AddPgWhere(condition, "c.relname", restrictions.Values("INDEX_NAME"));
  AddPgWhere(condition, "i.indexrelid", restrictions.Values("INDEX_OID"));
  AnsiString sql = kIndexesQueryHead;
  // Each form starts with the comma that the head leaves out.
  sql += ServerVersionAtLeast(8, 0) ? ", i.indisunique::integer AS UNIQUE "
                                    : ", CASE WHEN i.indisunique=TRUE THEN 1 ELSE 0 END AS UNIQUE ";
  sql += kIndexesQueryTail;
  return FillCatalogQuery(sql.c_str(), {WhereCondition(condition)});
}

AnsiString TPgSQLMetaData::IndexColumnsSQL(const TStrings& restrictions) {
  AnsiString condition;
  AddPgWhere(condition, "n.nspname", restrictions.Values("TABLE_SCHEMA"));
  AddPgWhere(condition, "t.relname", restrictions.Values("TABLE_NAME"));
  AddPgWhere(condition, "i.indrelid", restrictions.Values("TABLE_OID"));
  AddPgWhere(condition, "c.relname", restrictions.Values("INDEX_NAME"));
  AddPgWhere(condition, "i.indexrelid", restrictions.Values("INDEX_OID"));
  const AnsiString unique = restrictions.Values("UNIQUE");
  // Only "1" and "0" restrict the answer; any other value, an empty one included, returns unique
  // and non-unique indexes alike.
  const AnsiString uniqueCondition = unique == "1" ? "i.indisunique" : unique == "0" ? "not i.indisunique" : "";
  if (!uniqueCondition.empty()) condition += (condition.empty() ? "" : " AND ") + uniqueCondition;
  AnsiString sql = kIndexColumnsQueryHead;
  // The newest form the server can run is tried first. The order matters: a server of 8.3 or later
  // also passes the test for 8.0, and would lose the real DESCENDING flag if that came first.
  sql += ServerVersionAtLeast(8, 3) ? kIndexColumns83 : ServerVersionAtLeast(8, 0) ? kIndexColumns80 : kIndexColumnsOld;
  return FillCatalogQuery(sql.c_str(), {WhereCondition(condition)});
}

AnsiString TPgSQLMetaData::ConstraintsSQL(const TStrings& restrictions) {
  AnsiString condition;
  AddPgWhere(condition, "n.nspname", restrictions.Values("TABLE_SCHEMA"));
  AddPgWhere(condition, "c.relname", restrictions.Values("TABLE_NAME"));
  AddPgWhere(condition, "con.conrelid", restrictions.Values("TABLE_OID"));
  AddPgWhere(condition, "con.conname", restrictions.Values("CONSTRAINT_NAME"));
  // The type is lowered before it is compared, so "Primary Key" becomes p. Text that is none of
  // the four names is used, in lower case, as the catalog's code itself, so "f" works like
  // "foreign key".
  AnsiString type = LowerCase(restrictions.Values("CONSTRAINT_TYPE"));
  if (!type.empty()) {
    if (type == "check") type = "c";
    else if (type == "foreign key") type = "f";
    else if (type == "primary key") type = "p";
    else if (type == "unique") type = "u";
    // Compared with a plain equals sign, not with Operator(), as the catalog holds a one-letter
    // code.
    condition += (condition.empty() ? "" : " AND ") + AnsiString("con.contype = ") + PgStringLiteral(type);
  }
  return FillCatalogQuery(kConstraintsQuery, {WhereCondition(condition)});
}

AnsiString TPgSQLMetaData::DataTypesSQL(const TStrings& restrictions) {
  AnsiString condition;
  AddPgWhere(condition, "n.nspname", restrictions.Values("DATATYPE_SCHEMA"));
  AddPgWhere(condition, "t.typname", restrictions.Values("DATATYPE_NAME"));
  AddPgWhere(condition, "t.oid", restrictions.Values("DATATYPE_OID"));
  AnsiString type = restrictions.Values("DATATYPE_TYPE");
  if (!type.empty()) {
    // Only the comparison uses the lowered copy. A type that is not one of the five names keeps
    // its case and is taken as the typtype code. As with constraints, the test is a plain
    // equality.
    const AnsiString lower = LowerCase(type);
    if (lower == "base") type = "b";
    else if (lower == "composite") type = "c";
    else if (lower == "domain") type = "d";
    else if (lower == "enum") type = "e";
    else if (lower == "pseudo") type = "p";
    condition += (condition.empty() ? "" : " AND ") + AnsiString("t.typtype = ") + PgStringLiteral(type);
  }
  return FillCatalogQuery(kDataTypesQuery, {WhereCondition(condition)});
}

AnsiString TPgSQLMetaData::SequencesSQL(const TStrings& restrictions) {
  AnsiString condition;
  // As in ProceduresSQL, a local scope overrides the schema restriction and passes the current
  // schema as a quoted name.
  if (IsLocalScope(restrictions))
    AddPgWhere(condition, "n.nspname", "\"" + CurrentSchema() + "\"");
  else
    AddPgWhere(condition, "n.nspname", restrictions.Values("SEQUENCE_SCHEMA"));
  AddPgWhere(condition, "c.relname", restrictions.Values("SEQUENCE_NAME"));
  AddPgWhere(condition, "c.oid", restrictions.Values("SEQUENCE_OID"));
  return FillCatalogQuery(kSequencesQuery, {PrefixCondition(condition)});
}

// Kinds --------------------------------------------------------------------------------------------

TData& TPgSQLMetaData::GetTables(const TStrings& restrictions) { return OpenQuery(TablesSQL(restrictions)); }

TData& TPgSQLMetaData::GetColumns(const TStrings& restrictions) {
  // Checked before the text is built: ServerVersionAtLeast answers false without a connection, so
  // the form for old servers would be chosen silently. GetIndexes and GetIndexColumns check for
  // the same reason.
  Assert(PgConnection() != nullptr, kMetaDataModule, __LINE__, "The metadata has no connection");
  return OpenQuery(ColumnsSQL(restrictions));
}

TData& TPgSQLMetaData::GetProcedures(const TStrings& restrictions) {
  return OpenQuery(ProceduresSQL(restrictions));
}

TData& TPgSQLMetaData::GetIndexes(const TStrings& restrictions) {
  Assert(PgConnection() != nullptr, kMetaDataModule, __LINE__, "The metadata has no connection");
  return OpenQuery(IndexesSQL(restrictions));
}

TData& TPgSQLMetaData::GetIndexColumns(const TStrings& restrictions) {
  Assert(PgConnection() != nullptr, kMetaDataModule, __LINE__, "The metadata has no connection");
  return OpenQuery(IndexColumnsSQL(restrictions));
}

TData& TPgSQLMetaData::GetConstraints(const TStrings& restrictions) {
  return OpenQuery(ConstraintsSQL(restrictions));
}

TData& TPgSQLMetaData::GetDataTypes(const TStrings& restrictions) { return OpenQuery(DataTypesSQL(restrictions)); }
TData& TPgSQLMetaData::GetSequences(const TStrings& restrictions) { return OpenQuery(SequencesSQL(restrictions)); }
TData& TPgSQLMetaData::GetSchemas(const TStrings&) { return OpenQuery(kSchemasQuery); }
TData& TPgSQLMetaData::GetDatabases(const TStrings&) { return OpenQuery(kDatabasesQuery); }
TData& TPgSQLMetaData::GetUsers(const TStrings&) { return OpenQuery(kUsersQuery); }

// Procedure parameters -----------------------------------------------------------------------------

void TPgSQLMetaData::CreateProcedureParametersFields() {
  // The order is a contract: GetProcedureParameters fills these fields by number, counted from 1,
  // so 5 is POSITION and 7 is DATA_TYPE. It sets none of the last three.
  DefineFields({{"PROCEDURE_CATALOG", dtString, 100}, {"PROCEDURE_SCHEMA", dtString, 100},
                {"PROCEDURE_NAME", dtString, 100}, {"PARAMETER_NAME", dtString, 100}, {"POSITION", dtInt32},
                {"DIRECTION", dtString, 10}, {"DATA_TYPE", dtInt32}, {"DATA_LENGTH", dtInt32},
                {"DATA_PRECISION", dtInt32}, {"DATA_SCALE", dtInt32}});
}

TData& TPgSQLMetaData::GetProcedureParameters(const TStrings& restrictions) {
  TPgSQLConnection* connection = PgConnection();
  Assert(connection != nullptr, kMetaDataModule, __LINE__, "The metadata has no connection");
  const TSQLInfo& info = RecordSet().GetCommand()->GetSQLInfo();
  // Blanks around the name are removed before it is normalized. A missing schema falls back to the
  // current one, while a missing procedure name is an error, as there is no sensible default.
  AnsiString schema = info.NormalizeName(Trim(restrictions.Values("PROCEDURE_SCHEMA")), false, true);
  if (schema.empty()) schema = CurrentSchema();
  const AnsiString name = info.NormalizeName(Trim(restrictions.Values("PROCEDURE_NAME")), false, true);
  if (name.empty()) throw Exception("PROCEDURE_NAME restriction must be set");
  // A missing or unreadable overload counts as the first, and so does zero or a negative number,
  // which keeps the OFFSET in the query from going below 0.
  Integer overload = StrToIntDef(Trim(restrictions.Values("PROCEDURE_OVERLOAD")), 1);
  if (overload <= 0) overload = 1;

  // The function's description, the overload counted as the command counts it.
  TData& description = OpenQuery(ProcDescriptionSql(schema, name, overload, ServerVersionAtLeast(8, 0)));
  Integer resultType = 0;
  std::vector<AnsiString> types;
  std::vector<AnsiString> modes;
  std::vector<AnsiString> names;
  Byte* recBuf = description.AllocRecBuf();
  // Frees the buffer on every way out, including the exception for a function that is not found.
  TScopeExit freeRecBuf([&] { description.FreeRecBuf(recBuf); });
  description.SetToBegin();
  description.GetNextRecord(recBuf);
  // As the command reads a function's description: no function, no parameters.
  if (description.GetEOF()) throw Exception(Format("Stored procedure \"%s\".\"%s\" not found", {schema, name}));
  {
    // NULL is read as an empty string, so columns the older query returns as NULL need no case of
    // their own: they split into empty lists below.
    auto text = [&](Integer fieldNo) {
      return description.GetNull(fieldNo, recBuf) ? AnsiString()
                                                  : description.GetFieldAsVariant(fieldNo, recBuf).AsString();
    };
    resultType = StrToIntDef(text(1), 0);
    const AnsiString all = text(4);
    // The catalog fills proallargtypes only when some argument is not a plain input. Otherwise the
    // types come from proargtypes, whose text is separated by spaces.
    if (all.empty()) {
      AnsiString item;
      // The added space ends the last item: "23 25 " gives 23 and 25. Empty items are skipped, so
      // a function without arguments gives no types.
      for (char c : text(3) + " ") {
        if (c != ' ') {
          item += c;
        } else if (!item.empty()) {
          types.push_back(item);
          item.clear();
        }
      }
    } else {
      types = SplitPgCatalogArray(all);
    }
    modes = SplitPgCatalogArray(text(5));
    names = SplitPgCatalogArray(text(6));
  }

  CreateProcedureParametersFields();
  OpenMemData();
  TDataHelper& writer = MemDataWriter();
  const AnsiString database = connection->Database();
  // A variadic argument is an input and a TABLE column an output, as the command takes them.
  auto modeAt = [&modes](std::size_t i) -> char {
    // Functions with inputs only have no modes in the catalog, so a missing entry counts as an
    // input.
    const char mode = i < modes.size() && !modes[i].empty() ? modes[i][0] : 'i';
    return mode == 'v' ? 'i' : mode == 't' ? 'o' : mode;
  };
  // Stays true for a function without arguments, which therefore still gets its result row.
  bool allInput = true;
  for (std::size_t i = 0; i < types.size(); ++i)
    if (modeAt(i) != 'i') allInput = false;
  auto beginRow = [&] {
    writer.InitRecord();
    writer.SetFieldValue(1, database);
    writer.SetFieldValue(2, schema);
    writer.SetFieldValue(3, name);
  };
  // With no output arguments, the result is known only from the return type, so it gets a row of
  // its own at position 0, without a name. A function of an int4 and a text returning int4 gives
  // the rows 0 OUT 23, 1 IN 23 and 2 IN 25. When there are output arguments, their own rows
  // describe the result.
  if (allInput) {
    beginRow();
    writer.SetFieldValue(5, 0);
    writer.SetFieldValue(6, AnsiString("OUT"));
    writer.SetFieldValue(7, resultType);
    writer.AppendRecord();
  }
  for (std::size_t i = 0; i < types.size(); ++i) {
    beginRow();
    // The names may be missing altogether or empty for single arguments; PARAMETER_NAME is then
    // not set, and the position identifies the argument.
    if (i < names.size() && names[i] != "\"\"") writer.SetFieldValue(4, names[i]);
    writer.SetFieldValue(5, static_cast<Integer>(i + 1));
    const char mode = modeAt(i);
    // Variadic and TABLE modes were already mapped by modeAt, so whatever is neither b nor o is an
    // input here.
    const char* direction = mode == 'b' ? "IN/OUT" : mode == 'o' ? "OUT" : "IN";
    writer.SetFieldValue(6, AnsiString(direction));
    writer.SetFieldValue(7, StrToIntDef(types[i], 0));
    writer.AppendRecord();
  }
  return MemDataAnswer();
}

}  // namespace tervane
