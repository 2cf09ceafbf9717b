// The server record set: its lifecycle, options and opening. Fetching and navigation are in
// ServerRecordSetFetch.cpp, the fields' mapping and encryption in ServerRecordSetFields.cpp.

#include "data/access/server/ServerRecordSet.h"

#include <utility>

#include "data/access/server/ServerConnection.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

// The command itself is still missing here: command_ stays null until the provider's CreateCommand
// stores one, and most methods below need it.
TCRRecordSet::TCRRecordSet(const TCRCommandClass& commandClass)
    : mapRules_(commandClass.GetMapRulesClass().Create()),
      tablesInfo_(std::make_unique<TCRTablesInfo>(commandClass.GetTableInfoClass())) {}

TCRRecordSet::~TCRRecordSet() {
  try {
    // Virtual calls made from here reach this class's overrides and no longer the provider's, so
    // the provider's destructor must have closed the record set itself. The command is released
    // after closing.
    Close();
  } catch (...) {
    // A destructor must not throw; the data is freed either way.
  }
  command_.reset();
}

void TCRRecordSet::SetCommand(std::unique_ptr<TCRCommand> command) { command_ = std::move(command); }

TComponent* TCRRecordSet::GetComponent() const { return command_ ? command_->GetComponent() : nullptr; }

void TCRRecordSet::SetComponent(TComponent* component) { command_->SetComponent(component); }

void TCRRecordSet::SetConnection(TCRConnection* connection) { command_->SetConnection(connection); }

void TCRRecordSet::SetTransaction(TCRTransaction* transaction) { command_->SetTransaction(transaction); }

void TCRRecordSet::SetSQL(const AnsiString& sql) {
  // Compared before the new text is stored. Setting the same text again keeps what is known about
  // whether it returns rows.
  if (sql != command_->SQL()) commandType_ = ctUnknown;
  command_->SetSQL(sql);
}

bool TCRRecordSet::CanFetchBack() { return false; }

bool TCRRecordSet::NeedDescribeAfterExecute() { return false; }

bool TCRRecordSet::CanCompareLinkValues() { return true; }

bool TCRRecordSet::IsCaseSensitive() { return true; }

bool TCRRecordSet::GetConvertEOL() {
  // May be asked before a command or a connection is set; the answer is then false.
  TCRConnection* connection = command_ ? command_->GetConnection() : nullptr;
  return connection && connection->ConvertEOL();
}

// ---- Preparing and opening ----

void TCRRecordSet::InternalPrepare() { command_->Prepare(); }

void TCRRecordSet::InternalUnprepare() { command_->Unprepare(); }

void TCRRecordSet::Prepare() {
  if (Prepared()) return;
  TMemData::Prepare();
  // Nothing is described yet for a statement not known to return rows. If it does return some,
  // opening finds no fields and describes them after the execution.
  if (!ReturnsRows()) return;
  try {
    InitFields();
    SetPrepared(true);
  } catch (...) {
    // The flag is cleared before the command is unprepared, so it is right even if that step
    // throws.
    SetPrepared(false);
    InternalUnprepare();
    throw;
  }
}

void TCRRecordSet::Unprepare() {
  try {
    TMemData::Unprepare();
  } catch (...) {
    tablesInfo_->Clear();
    throw;
  }
  tablesInfo_->Clear();
}

void TCRRecordSet::ForceUnprepare() {
  // Goes to the command directly, past the base's Unprepare; the tables info is not cleared on
  // this path.
  InternalUnprepare();
  SetPrepared(false);
}

void TCRRecordSet::InternalOpen(bool disableInitFields) {
  endReached_ = false;
  rowsFetched_ = 0;
  try {
    eof_ = false;
    // The exchange resets the flag before the cursor is looked at, so the request is used up even
    // when the cursor turns out inactive and the statement is executed normally.
    if (std::exchange(reuseExecutedCursor_, false) && command_->GetCursorState() != csInactive) {
      // Executed a moment ago: a second execute would run a statement with side effects twice.
      if (!disableInitFields && (!Prepared() || FieldCount() == 0 || NeedDescribeAfterExecute())) InitFields();
      if (fetchAll_)
        FetchAll();
      else
        Fetch(false);
    } else {
      InternalOpenBody(disableInitFields);
    }
  } catch (...) {
    // A record set prepared beforehand keeps its command prepared for another attempt. The cursor
    // is reset because CanDisconnect refuses while it is in the executed state.
    if (!Prepared()) InternalUnprepare();
    if (command_->GetCursorState() == csExecuted) command_->SetCursorState(csInactive);
    throw;
  }
}

void TCRRecordSet::InternalOpenBody(bool disableInitFields) {
  ExecCommand();
  // With fields described by Prepare this step is skipped, unless the provider asks for a
  // description after every execution. disableInitFields overrules all three conditions.
  if (!disableInitFields && (!Prepared() || FieldCount() == 0 || NeedDescribeAfterExecute())) InitFields();
  if (fetchAll_)
    FetchAll();
  else
    Fetch(false);
}

// The row count is left alone, so it can still be read after closing; the next open resets it.
void TCRRecordSet::InternalClose() { endReached_ = false; }

void TCRRecordSet::ExecCommand() {
  command_->Execute(1);
  // Cleared after executing, so a break left over from an earlier fetch does not cancel the first
  // block of this one.
  breakFetch_ = false;
}

bool TCRRecordSet::CanDisconnect() {
  Assert(command_ != nullptr, kModule, __LINE__, "The record set has no command");
  const TCommandCursorState state = command_->GetCursorState();
  return state == csInactive || state == csFetched;
}

// ---- Options ----

bool TCRRecordSet::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prUniDirectional:
      uniDirectional_ = value.AsBoolean();
      // Fetching everything and unidirectional mode exclude each other, whichever is set first.
      // Leaving unidirectional mode does not bring fetch-all back; it has to be set again.
      if (uniDirectional_) fetchAll_ = false;
      return true;
    case prFetchRows:
      fetchRows_ = value.AsInteger();
      return true;
    case prFetchAll:
      // While locked, the new value is ignored but the call still answers true.
      if (!fetchAllLocked_) fetchAll_ = value.AsBoolean() && !uniDirectional_;
      return true;
    case prLongStrings:
      longStrings_ = value.AsBoolean();
      return true;
    case prFlatBuffers:
      flatBuffers_ = value.AsBoolean();
      return true;
    case prIndexFieldNames:
      SetIndexFieldNames(value.AsString());
      return true;
    case prCompressBlobMode:
      return command_->SetProp(prCompressBlobMode, value);
    // Accepted without effect, so callers can send these options to any record set without raising
    // the unknown-property error.
    case prReadOnly:
    case prRefreshOptions:
      return true;
    case prFetchAllLocked:
      fetchAllLocked_ = value.AsBoolean();
      return true;
    case prExtendedFieldsInfo:
      extendedFieldsInfo_ = value.AsBoolean();
      return true;
    case prDefaultValues:
      defaultValues_ = value.AsBoolean();
      return true;
    case prFieldsOrigin:
      fieldsOrigin_ = value.AsBoolean();
      return true;
    case prEncryptedFields:
      encryptedFields_ = value.AsString();
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

// Readable and writable properties differ: prRowsFetched can only be read, while prFetchRows can
// be set but is read through its accessor.
bool TCRRecordSet::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prFetchAll:
      value = fetchAll_;
      return true;
    case prRowsFetched:
      value = rowsFetched_;
      return true;
    case prExtendedFieldsInfo:
      value = extendedFieldsInfo_;
      return true;
    case prDefaultValues:
      value = defaultValues_;
      return true;
    case prFieldsOrigin:
      value = fieldsOrigin_;
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

}  // namespace tervane
