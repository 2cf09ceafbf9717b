#pragma once
// TCRRecordSet: the abstract server record set: the memory record store joined to a server
// command. A provider derives its record set from it. It creates and owns its command, opens it,
// describes the result's fields, fetches rows block by block into the store (on demand while the
// dataset navigates, or all at once), and applies three services to the fields on the way: type
// mapping (a rule and a converter turn a stored value into another field type), decryption of the
// fields its encryptor protects, and its connection's line-end and sort options.
//
// A provider's Fetch(backward) fetches one block of FetchRows() rows: it calls DoBeforeFetch first
// and gives up (false) when that cancels; it fills the first slots of a block from the block
// manager and hands it to InitFetchedBlock; it calls DoAfterFetch when done, also when it fails;
// it answers whether rows came. In unidirectional mode the record set frees the rows it leaves
// behind once the next block is linked: a provider must not reuse their slots.
//
// BreakFetch may be called from any thread while a fetch runs on the dataset's; everything else
// belongs to the dataset's thread.

#include <atomic>
#include <memory>

#include "data/access/common/PropIds.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/mapping/MapRules.h"
#include "data/memory/memstore/MemData.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TComponent;
class TCRConnection;
class TCREncryptor;
class TCRTransaction;
class TFetchConverter;
class TOnDemandConverter;

// What the statement returns, as far as is known.
constexpr Byte ctUnknown = 0;
constexpr Byte ctNoRows = 1;
constexpr Byte ctRows = 2;

using TBeforeFetchProc = TDelegate<void(bool& cancel)>;
using TRecordSetNotifyProc = TDelegate<void()>;

class TCRRecordSet : public TMemData {
  TERVANE_CLASS(TCRRecordSet, TMemData)

 public:
  ~TCRRecordSet() override;

  // The record store ------------------------------------------------------------------------------
  // The command prepares / unprepares.
  void InternalPrepare() override;
  void InternalUnprepare() override;
  // Executes the command, describes the fields unless `disableInitFields` (or nothing is
  // described yet), then fetches all rows or the first block. A failure unprepares a record set
  // that was not prepared before and sets an executed command back to inactive.
  void InternalOpen(bool disableInitFields) override;
  void InternalClose() override;
  // Describes the fields at once when the statement returns rows; a failure leaves the record set
  // unprepared.
  void Prepare() override;
  // Empties the tables info whatever happens.
  void Unprepare() override;
  // The store's description, then the mapping of every field and the encryption of the listed
  // ones ("Data type cannot be encrypted: <type name>" for a field that cannot be).
  void InitFields() override;
  // The ConvertEOL option of the command's connection.
  bool GetConvertEOL() override;
  TFieldDescClass GetFieldDescClass() override;
  // With `convert` set and a converter on the field, the value goes through the converter between
  // the stored and the mapped form; its errors come back as the same class with the message
  // "Field: <name>" CR LF <message>.
  void GetFieldData(TFieldDesc* field, void* valueAddr, bool convert, void* dest) override;
  void PutFieldData(TFieldDesc* field, void* fieldAddr, bool convert, bool extra, const void* value) override;
  // Wide text held by reference (a field of type 25 or 26, or mapped to one) is given by the
  // pointer the buffer holds.
  const void* GetMappedFieldBuf(TFieldDesc* field, const void* value) override;
  // Navigation that fetches the next block when the rows run out (see the header comment for
  // unidirectional mode, where GetPriorRecord only sets BOF).
  void GetNextRecord(void* recBuf) override;
  void GetPriorRecord(void* recBuf) override;
  // EOF stays set only when the command's cursor has no rows to come (state 0 or 10).
  void FilterUpdated() override;
  // A new sort column sorts as the connection's default sort type says.
  void InitSortColumn(TSortColumn& column) override;
  // Fetches every row first when there are sort columns.
  void Resort() override;

  // The record set's own operations --------------------------------------------------------------
  // The provider creates its command (and stores it with SetCommand).
  virtual void CreateCommand() = 0;
  virtual void SetCommand(std::unique_ptr<TCRCommand> command);
  // Whether the provider can fetch blocks before the first fetched row; false in the base.
  virtual bool CanFetchBack();
  // Whether the statement returns rows, as far as is known.
  virtual bool ReturnsRows() const { return commandType_ == ctRows; }
  // Whether the fields must be described again after every execution; false in the base.
  virtual bool NeedDescribeAfterExecute();
  virtual void InternalOpenBody(bool disableInitFields);
  // Numbers the linked items (with a filter and without fetch-all) or counts them.
  virtual void InitFetchedItems(TBlockHeader* block, Integer count, bool backward);
  // Cancel starts as the break-fetch flag; the before-fetch hook may change it. A cancelled fetch
  // of all rows leaves the command's cursor partly fetched.
  virtual void DoBeforeFetch(bool& cancel);
  virtual void DoAfterFetch();
  // Unprepares the command and forgets being prepared; the fetched rows stay.
  virtual void ForceUnprepare();
  // Executes the command once and clears the break-fetch flag.
  virtual void ExecCommand();
  // The next open fetches from the cursor the command has just executed instead of executing it
  // again (a dataset's execute that found rows opens over them); the open consumes it.
  void SetReuseExecutedCursor(bool value) { reuseExecutedCursor_ = value; }
  // Fetches blocks until none come.
  virtual void FetchAll();
  // Asks the running fetch to stop before its next block; safe from any thread.
  virtual void BreakFetch();
  // Whether the connection may go: the command's cursor is inactive or fetched to the end.
  virtual bool CanDisconnect();
  // Whether an execution returned rows (the dataset asks after executing).
  virtual bool IsQuery() const { return commandType_ == ctRows; }
  virtual void SetConnection(TCRConnection* connection);
  virtual void SetTransaction(TCRTransaction* transaction);
  // A different text makes the statement's kind unknown again.
  virtual void SetSQL(const AnsiString& sql);
  // 20, 21, 22, 25, 27, 29, 30, 44, 47, 51, 52, 53, 55, 56 (see PropIds.h). Any other id:
  // EAssertionFailed.
  virtual bool SetProp(TPropId id, const Variant& value);
  // 22, 23, 51, 52, 53. Any other id: EAssertionFailed.
  virtual bool GetProp(TPropId id, Variant& value);
  virtual bool CanCompareLinkValues();
  virtual bool IsCaseSensitive();
  // The first rule for the column: the record set's by name, the connection's by name, the record
  // set's by type, the connection's by type.
  virtual TCRMapRule* GetMapRule(const AnsiString& fieldName, Word dbType, Integer dbLength, Integer dbScale);
  // The converter from `dataType` to the rule's type; none (and no rule) when the rule leaves the
  // field as it is.
  virtual TOnDemandConverter* GetConverter(const AnsiString& fieldName, Word dataType, Word dbType, Integer dbLength,
                                           Integer dbScale, TCRMapRule*& rule);
  // Types whose values can be stored encrypted: 1, 13, 14, 20, 22, 23, 25, 26, 30.
  virtual bool IsEncryptableDataType(Word dataType);
  // The type by which DecryptRecord treats a field's value; the type itself in the base.
  virtual Word GetDecryptDataType(Word dataType);

  TCRCommand* GetCommand() const { return command_.get(); }
  TComponent* GetComponent() const;
  void SetComponent(TComponent* component);
  // Links the first `count` slots of a freshly fetched block after the last item (before the
  // first when `backward`), numbers and decrypts them, and gives the slots left empty to the free
  // list; a short forward block means the end is reached.
  void InitFetchedBlock(TBlockHeader* block, Integer count, bool backward);
  // Decrypts every encrypted, non-null value of the item in place; a value that decrypts to
  // nothing becomes null.
  void DecryptRecord(TItemHeader* item);
  // The converter a provider fetches the column with; none for an encrypted column or one no rule
  // maps.
  TFetchConverter* DetectFetchConverter(const AnsiString& fieldName, Word dbType, Integer dbLength,
                                        Integer dbScale);
  // The name of the field's server type, or its internal data type code.
  AnsiString GetDataTypeName(const TCRFieldDesc& field) const;

  bool UniDirectional() const { return uniDirectional_; }
  Integer FetchRows() const { return fetchRows_; }
  bool FetchAllRows() const { return fetchAll_; }
  bool FetchAllLocked() const { return fetchAllLocked_; }
  bool LongStrings() const { return longStrings_; }
  bool FlatBuffers() const { return flatBuffers_; }
  bool ExtendedFieldsInfo() const { return extendedFieldsInfo_; }
  bool DefaultValues() const { return defaultValues_; }
  bool FieldsOrigin() const { return fieldsOrigin_; }
  const AnsiString& EncryptedFields() const { return encryptedFields_; }
  bool EndReached() const { return endReached_; }
  // Rows fetched from the server since the last open (property 23).
  Integer RowsFetched() const { return rowsFetched_; }
  Byte CommandType() const { return commandType_; }
  void SetCommandType(Byte value) { commandType_ = value; }
  TCRMapRules& MapRules() const { return *mapRules_; }
  TCRTablesInfo& TablesInfo() const { return *tablesInfo_; }
  // The dataset's encryptor; not owned, may be null.
  TCREncryptor* Encryptor() const { return encryptor_; }
  void SetEncryptor(TCREncryptor* encryptor) { encryptor_ = encryptor; }

  // Installed by the dataset: around every fetched block, and the three notifications only a
  // provider's record set calls: its cursor was reopened (the fields' update information is
  // outdated), its data is gone (the dataset closes), its rows changed under the cursor (the
  // dataset re-reads its buffers).
  TBeforeFetchProc OnBeforeFetch;
  TRecordSetNotifyProc OnAfterFetch;
  TRecordSetNotifyProc OnDataReset;
  TRecordSetNotifyProc OnDataClosed;
  TRecordSetNotifyProc OnDataChanged;

 protected:
  // The provider names its command class: the tables info and the mapping rules are made of its
  // classes. The provider's constructor then calls CreateCommand, and its destructor closes the
  // record set.
  explicit TCRRecordSet(const TCRCommandClass& commandClass);

  void SetFetchRows(Integer value) { fetchRows_ = value; }
  void SetFetchAllRows(bool value) { fetchAll_ = value; }
  void SetEndReached(bool value) { endReached_ = value; }

 private:
  TCRFieldDesc& ServerField(TFieldDesc* field) const;
  // Whether the rule leaves the field's type (and, where they matter, length and scale) as it is.
  static bool RuleDescribesField(const TCRMapRule& rule, const TCRFieldDesc& field);
  void MapFields();
  void SetUpEncryption();
  bool IsListedEncrypted(const AnsiString& fieldName);
  // Raises a copy of the error with the field's name before its message.
  void RaiseConverterError(const TFieldDesc& field, const Exception& error) const;
  // After a forward fetch in unidirectional mode: frees the items before `first` and makes it the
  // first item.
  void ReleaseItemsBefore(TItemHeader* first);
  void LinkForward(TBlockHeader* block, Integer count);
  void LinkBackward(TBlockHeader* block, Integer count);
  void DecryptValue(TCRFieldDesc& field, Byte* record);

  std::unique_ptr<TCRCommand> command_;
  bool uniDirectional_ = false;
  Integer fetchRows_ = 0;
  bool endReached_ = false;
  Integer rowsFetched_ = 0;
  bool fetchAll_ = false;
  bool fetchAllLocked_ = false;
  bool longStrings_ = true;
  bool flatBuffers_ = true;
  bool extendedFieldsInfo_ = false;
  bool defaultValues_ = false;
  bool fieldsOrigin_ = false;
  std::atomic<bool> breakFetch_{false};
  Byte commandType_ = ctUnknown;
  std::unique_ptr<TCRMapRules> mapRules_;
  TCREncryptor* encryptor_ = nullptr;
  AnsiString encryptedFields_;
  std::unique_ptr<TCRTablesInfo> tablesInfo_;
  bool reuseExecutedCursor_ = false;
};

// A class reference to a provider's record set (a loader names the one its columns come from).
using TCRRecordSetClass = TMetaClass<TCRRecordSet>;

}  // namespace tervane
