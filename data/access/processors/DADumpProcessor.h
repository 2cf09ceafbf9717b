#pragma once
// TDADumpProcessor: writes the rows of tables, or of one query, as an SQL script: for each table a
// blank line, an optional "DELETE FROM <name>;" and one "INSERT INTO <name> VALUES (...);" per
// row. A provider's processor replaces the query check, the query creation and the object loop.
//
// The dump component that owns the processor (its connection, options, table names and output)
// is described by IDADumpOwner. The output is its lines, or its stream when it has one: 8-bit
// text, each line ended by CR LF.
//
// Values are written in the base's literal forms (GetFieldValue): a Boolean as -1 or 0 and a
// date-time to the second, so these two lose information on the way back; a provider's processor
// writes its server's own literals.

#include <memory>

#include "data/access/common/PropIds.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCustomDAConnection;
class TCustomDADataSet;
class TDADumpProcessor;
class TField;
class TSQLInfo;
class TStream;

struct TDADumpOptions {
  // The owner's header text comes first.
  bool AddHeader = false;
  // "DELETE FROM <name>;" before the rows of each table.
  bool AddDelete = false;
  // Table and field names always quoted (otherwise only where the dialect needs it).
  bool QuoteNames = false;
  // The field list in every INSERT.
  bool CompleteInsert = false;
};

// What the processor asks of the dump component that owns it.
class IDADumpOwner {
 public:
  virtual ~IDADumpOwner() = default;

  virtual TCustomDAConnection* DumpConnection() = 0;
  // The output lines; the stream, when given, is written instead.
  virtual TStrings& DumpSQL() = 0;
  virtual TStream* DumpStream() = 0;
  virtual TDADumpOptions DumpOptions() = 0;
  // The tables to write; none: every table of the connection.
  virtual TStrings& DumpTableNames() = 0;
  virtual AnsiString DumpHeaderText() = 0;
  // Whether a progress handler is assigned, and the handler: the object's name, its number from
  // 1, the object count and the percentage of its rows written.
  virtual bool DumpHasBackupProgress() = 0;
  virtual void DumpBackupProgress(const AnsiString& objectName, Integer objectNum, Integer objectCount,
                                  Integer percent) = 0;
};

using TDADumpProcessorClass = TMetaClass<TDADumpProcessor, IDADumpOwner&>;

class TDADumpProcessor : public TObject {
  TERVANE_CLASS(TDADumpProcessor, TObject)

 public:
  explicit TDADumpProcessor(IDADumpOwner& owner);
  // Frees the internal query.
  ~TDADumpProcessor() override;
  TDADumpProcessor(const TDADumpProcessor&) = delete;
  TDADumpProcessor& operator=(const TDADumpProcessor&) = delete;

  IDADumpOwner& Owner() const { return owner_; }
  // Made on first need; it serves the dialect's services.
  TCustomDADataSet* InternalQuery() const { return internalQuery_.get(); }

  // Introduced operations, in the order of their slots.
  // With an output stream: the text and CR LF as 8-bit bytes; otherwise one output line.
  virtual void AddLine(const AnsiString& text);
  // Writes the tables, or the rows of `query` (trimmed) when one is given. The output is cleared
  // first; what was written before an error stays.
  virtual void Backup(const AnsiString& query);
  // With a query, more than one table name raises "To execute BackupQuery TableNames must have
  // not more than one table".
  virtual void CheckQuery(const AnsiString& query);
  // A new dataset of the connection, without the extended field information (id 51 off).
  virtual std::unique_ptr<TCustomDADataSet> CreateQueryObject();
  // A new query for one object (CreateQueryObject).
  virtual std::unique_ptr<TCustomDADataSet> GetQuery();
  virtual void BackupBegin();
  virtual void BackupEnd();
  // The query's rows, or each table of the owner's list (or of the connection).
  virtual void BackupObjects(const AnsiString& query);
  // One object: a table by name, or the rows of a query (which must read exactly one table,
  // "Query must contain one table").
  virtual void BackupData(const AnsiString& tableName, const AnsiString& query, Integer objectNum,
                          Integer objectCount);
  // The SQL literal of the field's value.
  virtual AnsiString GetFieldValue(TField& field);
  // The dialect of the internal query's server command; an assertion failure without one.
  virtual TSQLInfo& GetSQLInfo();
  // Quoted when the QuoteNames option is set or the dialect says the name needs it.
  virtual AnsiString QuoteName(const AnsiString& name);
  // "INSERT INTO name", with the dataset's quoted field names when asked, then " VALUES (".
  AnsiString InsertPrefix(TCustomDADataSet& dataSet, const AnsiString& objectName, bool withFieldList);
  // The base knows no property: EAssertionFailed whose message is the id.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);

 protected:
  // Creates the internal query (CreateQueryObject), or binds the existing one to the owner's
  // connection.
  virtual void CreateQuery();
  void DoBackupProgress(const AnsiString& objectName, Integer objectNum, Integer objectCount, Integer percent);
  // An INSERT statement per record from the current one to the end (values by GetFieldValue), the
  // progress reported after each.
  void WriteInserts(TCustomDADataSet& dataSet, const AnsiString& objectName, bool withFieldList, Integer objectNum,
                    Integer objectCount);
  // Every table of the connection, as its metadata lists them for the current schema.
  void GetConnectionTableNames(TStrings& names);

 private:

  IDADumpOwner& owner_;
  std::unique_ptr<TCustomDADataSet> internalQuery_;
};

}  // namespace tervane
