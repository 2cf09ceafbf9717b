#pragma once
// TPgSQLMetaData: the catalog questions of the metadata component, answered with queries on the
// PostgreSQL system catalogs through a PostgreSQL record set (OID columns as integers). Procedure
// parameters are built row by row from the function's catalog description. Besides the common
// kinds it answers "Databases", "DataTypes", "Users", "Sequences" and "Schemas".

#include <memory>

#include "data/access/server/ServerMetaData.h"

namespace tervane {

class TPgSQLConnection;

class TPgSQLMetaData : public TCRMetaData {
  TERVANE_CLASS(TPgSQLMetaData, TCRMetaData)

 public:
  TPgSQLMetaData() = default;

  std::unique_ptr<TCRRecordSet> CreateRecordSet() override;
  TData& InternalGetMetaData(const AnsiString& kind, const TStrings& restrictions) override;
  void GetMetaDataKindsList(TStrings& list) override;
  void GetRestrictionsList(TStrings& list, const AnsiString& kind) override;

  TData& GetTables(const TStrings& restrictions) override;
  TData& GetColumns(const TStrings& restrictions) override;
  TData& GetProcedures(const TStrings& restrictions) override;
  // As the base, with DATA_TYPE the argument's type OID.
  void CreateProcedureParametersFields() override;
  TData& GetProcedureParameters(const TStrings& restrictions) override;
  TData& GetIndexes(const TStrings& restrictions) override;
  TData& GetIndexColumns(const TStrings& restrictions) override;
  TData& GetConstraints(const TStrings& restrictions) override;
  TData& GetDatabases(const TStrings& restrictions) override;
  TData& GetDataTypes(const TStrings& restrictions) override;
  TData& GetUsers(const TStrings& restrictions) override;
  virtual TData& GetSequences(const TStrings& restrictions);
  virtual TData& GetSchemas(const TStrings& restrictions);

  // The SQL texts of the query kinds, as they go to the server (tests read them).
  AnsiString TablesSQL(const TStrings& restrictions);
  AnsiString ColumnsSQL(const TStrings& restrictions);
  AnsiString ProceduresSQL(const TStrings& restrictions);
  AnsiString IndexesSQL(const TStrings& restrictions);
  AnsiString IndexColumnsSQL(const TStrings& restrictions);
  AnsiString ConstraintsSQL(const TStrings& restrictions);
  AnsiString DataTypesSQL(const TStrings& restrictions);
  AnsiString SequencesSQL(const TStrings& restrictions);

  // A string literal the server reads the same whatever its standard_conforming_strings: inner
  // quotes doubled, and with a backslash in the text the E form with backslashes doubled.
  static AnsiString PgStringLiteral(const AnsiString& text);
  // The catalog description of overload number `overload` (1 up) of a function: result type,
  // returns-a-set, argument types (pg_proc's vector, then its array of all arguments), argument
  // modes and names; the last three null before 8.0. What the command and the metadata read.
  static AnsiString ProcDescriptionSql(const AnsiString& schema, const AnsiString& name, Integer overload,
                                       bool version8);

 protected:
  // The connection of the record set's command, or null.
  TPgSQLConnection* PgConnection();
  // Open, and at least the given server version.
  bool ServerVersionAtLeast(Integer major, Integer minor);
  // The Schema option, or the server's current schema.
  AnsiString CurrentSchema();
  // `column = 'value'` after " AND " when needed, the value normalised as a name; nothing for a
  // value that normalises to nothing.
  void AddPgWhere(AnsiString& condition, const AnsiString& column, const AnsiString& value);
  // The record set opened on the text.
  TData& OpenQuery(const AnsiString& sql);
};

}  // namespace tervane
