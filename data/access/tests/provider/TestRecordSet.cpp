/*
 * Turns the rows of the command's result into record blocks. The result's columns first become
 * field descriptions; Fetch then asks the command for up to a block of rows, and FetchBlock
 * allocates the block, prepares each slot and has PutRow write the values. Columns of object,
 * array and nested-table types take a second path: their slot holds a TTestObject, which PutObject
 * fills through the sub-fields. The cursor state is kept by the command and decides whether a
 * fetch may run.
 */
#include "data/access/tests/provider/TestRecordSet.h"

#include <algorithm>
#include <cstring>

#include "data/access/tests/provider/TestObject.h"
#include "data/memory/store/ObjectTypes.h"

namespace tervane::testing {

namespace {

// Object, array and nested-table values: a TTestObject whose attributes the sub-fields name.
bool IsObjectValueType(Word dataType) { return dataType == dtObject || dataType == dtArray || dataType == dtTable; }

}  // namespace

// The command is made at once because Command() dereferences and casts it without a check.
TTestRecordSet::TTestRecordSet() : TCRRecordSet(TCRCommandClass::Of<TTestCommand>()) { CreateCommand(); }

void TTestRecordSet::CreateCommand() { SetCommand(std::make_unique<TTestCommand>()); }

bool TTestRecordSet::SetProp(TPropId id, const Variant& value) {
  // Recorded before the refusal check, so a refused property appears in the log as well.
  log_.Record("SetProp", {id, value});
  if (id == refusedProp_) throw Exception("property refused by the record set");
  return TCRRecordSet::SetProp(id, value);
}

void TTestRecordSet::InternalPrepare() {
  TCRRecordSet::InternalPrepare();
  // The pointer is tested, not the row count: a result with columns but no rows still counts as
  // ctRows.
  SetCommandType(Command().Result() ? ctRows : ctNoRows);
}

void TTestRecordSet::ExecCommand() {
  TCRRecordSet::ExecCommand();
  SetCommandType(Command().Result() ? ctRows : ctNoRows);
}

void TTestRecordSet::InternalInitFields() {
  const TTestRows* result = Command().Result();
  if (!result) return;
  // The tables of the FROM list, as a provider reads them from the statement.
  Command().GetSQLInfo().ParseTablesInfo(Command().SQL(), TablesInfo());
  for (std::size_t i = 0; i < result->Columns.size(); ++i) {
    const TTestColumn& column = result->Columns[i];
    std::unique_ptr<TFieldDesc> desc = GetFieldDescClass().Create();
    auto& field = static_cast<TCRFieldDesc&>(*desc);
    field.SetName(column.Name);
    field.SetActualName(column.ActualName.empty() ? column.Name : column.ActualName);
    field.SetReadOnly(column.ReadOnly);
    field.SetIsAutoIncrement(column.AutoIncrement);
    field.SetDefaultExpr(column.DefaultExpr);
    if (!column.Table.empty()) {
      // The column may name its table either way, so the name is tried first and then the alias.
      // If neither matches, the field is left without table info.
      Integer table = TablesInfo().IndexByName(column.Table);
      if (table < 0) table = TablesInfo().IndexByAlias(column.Table);
      if (table >= 0) field.SetTableInfo(&TablesInfo().GetItem(table));
    }
    field.SetDataType(column.DataType);
    field.SetLength(static_cast<Word>(column.Length));
    field.SetScale(column.Scale);
    field.SetSize(FieldSizeOf(column.DataType, column.Length));
    field.SetFieldDescKind(column.Kind);
    field.SetDBType(column.DBType);
    field.SetDBLength(column.DBLength);
    field.SetDBScale(column.DBScale);
    // The two numbers part once an object column has added its sub-fields. With an object of two
    // sub-fields as column 1, column 2 gets field number 4 but actual field number 2, and PutRow
    // finds its value by the latter.
    field.SetFieldNo(static_cast<Word>(FieldCount() + 1));
    field.SetActualFieldNo(static_cast<Word>(i + 1));
    // Only the ownership moves; the description stays where it is, so the reference `field` can
    // still be used below.
    Fields().Add(std::move(desc));
    if (column.ObjectType) {
      field.SetObjectType(column.ObjectType);
      InitObjectFields(column.ObjectType, &field);
    }
  }
}

bool TTestRecordSet::IsComplexFieldType(Word dataType) {
  return IsObjectValueType(dataType) || TCRRecordSet::IsComplexFieldType(dataType);
}

void TTestRecordSet::CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs) {
  TFieldDesc* field = Fields().Items(fieldIndex);
  // Sub-fields have no object of their own here; their values live in the object of the root
  // field.
  if (field->HasParent() || !IsObjectValueType(field->DataType())) {
    TCRRecordSet::CreateComplexField(recBuf, fieldIndex, withBlobs);
    return;
  }
  // The new object has no attributes yet, so each of them reads as null until PutObject sets it.
  WriteRef(recBuf, field, new TTestObject(field->ObjectType()));
}

void TTestRecordSet::CopyComplexFields(void* source, void* dest, bool withBlobs) {
  TCRRecordSet::CopyComplexFields(source, dest, withBlobs);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = Fields().Items(i);
    if (field->HasParent() || !IsObjectValueType(field->DataType())) continue;
    auto* from = static_cast<TTestObject*>(ReadRef(source, field));
    auto* to = static_cast<TTestObject*>(ReadRef(dest, field));
    // The attributes are copied by value, so a later change to one record's object does not show
    // in the other's.
    if (from && to && from != to) to->CopyFrom(*from);
  }
}

void TTestRecordSet::PutObject(void* record, TFieldDesc* field, const Variant& values) {
  if (VarIsNull(values) || VarIsEmpty(values)) {
    SetNull(field->FieldNo(), record, true);
    return;
  }
  auto* object = static_cast<TDBObject*>(GetObject(field->FieldNo(), record));
  // Counts through the array from its own low bound, whatever that is, and moves on only when a
  // sub-field takes a value.
  int element = VarArrayLowBound(values, 1);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* sub = Fields().Items(i);
    // Nested objects and arrays take no element themselves; only their leaves do. For leaves CITY
    // and ZIP, the array ("Rome", 185) gives "Rome" to CITY and 185 to ZIP.
    if (!sub->HasParent() || IsObjectValueType(sub->DataType())) continue;
    const TFieldDesc* root = nullptr;
    const AnsiString path = SubFieldPath(sub, root);
    // Leaves of other columns are passed over, and leaves beyond the end of the array are not set.
    if (root != field || element > VarArrayHighBound(values, 1)) continue;
    const Variant value = values.GetElement(element++);
    if (VarIsNull(value) || VarIsEmpty(value)) {
      object->SetAttributeValue(path, nullptr);
    } else if (sub->DataType() == dtString) {
      const AnsiString text = VarToStr(value);
      object->SetAttributeValue(path, text.c_str());
    } else {
      // Integers in the exchange form: the value at the start of an 8-byte slot.
      char slot[8] = {};
      const Integer number = value.AsInteger();
      std::memcpy(slot, &number, sizeof number);
      object->SetAttributeValue(path, slot);
    }
  }
  SetNull(field->FieldNo(), record, false);
}

void TTestRecordSet::FetchAll() {
  const TCommandCursorState state = Command().GetCursorState();
  // Only a cursor with rows still to come is switched; one that has been read to its end keeps its
  // state.
  if (state == csExecuted || state == csFetching) Command().SetCursorState(csFetchingAll);
  TCRRecordSet::FetchAll();
}

void TTestRecordSet::SetToEnd() {
  FetchAll();
  TCRRecordSet::SetToEnd();
}

bool TTestRecordSet::Fetch(bool backward) {
  const TCommandCursorState state = Command().GetCursorState();
  // Relies on the order of the cursor states: those before csExecuted have no rows to give. A
  // cursor at csFetched can still be read backward.
  if (state < csExecuted || (state == csFetched && !backward)) return false;
  bool cancel = false;
  DoBeforeFetch(cancel);
  if (cancel) return false;
  bool fetched = false;
  try {
    fetched = FetchBlock(backward);
  } catch (...) {
    // Pairs with DoBeforeFetch on failure too; a cancelled fetch has returned before this and does
    // not get the call.
    DoAfterFetch();
    throw;
  }
  DoAfterFetch();
  return fetched;
}

bool TTestRecordSet::FetchBlock(bool backward) {
  const Integer blockSize = std::max(FetchRows(), 1);
  const std::vector<const TTestCommand::TRow*> rows = Command().FetchRows(blockSize, backward);
  // The rows are read before the block is allocated, so running out of data leaves no block to
  // give back.
  if (rows.empty()) return false;
  TBlockHeader* block = BlockManager().AllocBlock(blockSize);
  try {
    // Every slot starts initialised with its value objects, as a provider's block does; the
    // record set releases those of the slots no row fills.
    for (Integer i = 0; i < blockSize; ++i) {
      Byte* record = TBlockManager::GetRecordPtr(BlockManager().Slot(block, i));
      InitRecord(record);
      CreateComplexFields(record, true);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
      PutRow(TBlockManager::GetRecordPtr(BlockManager().Slot(block, static_cast<Integer>(i))), *rows[i]);
  } catch (...) {
    for (Integer i = 0; i < blockSize; ++i)
      FreeComplexFields(TBlockManager::GetRecordPtr(BlockManager().Slot(block, i)), true);
    BlockManager().FreeBlock(block);
    throw;
  }
  // Passes on the rows read, not the slots allocated: with a block size of 25 and 10 rows left, 25
  // slots were prepared and 10 count as records.
  InitFetchedBlock(block, static_cast<Integer>(rows.size()), backward);
  return true;
}

void TTestRecordSet::PutRow(void* record, const TTestCommand::TRow& row) {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = Fields().Items(i);
    // Sub-fields are filled by PutObject through their root, and fields of other kinds than data
    // take nothing from the row.
    if (field->HasParent() || field->FieldDescKind() != fdkData) continue;
    const std::size_t column = static_cast<std::size_t>(field->ActualFieldNo()) - 1;
    // A row may be shorter than the column list; the remaining fields stay as InitRecord left
    // them.
    if (column >= row.size()) continue;
    if (IsObjectValueType(field->DataType()))
      PutObject(record, field, row[column]);
    else
      PutFieldAsVariant(field->FieldNo(), record, row[column], false);
  }
  // A fetched value is no change: its blobs keep no rollback copy.
  CommitBlobs(record);
}

}  // namespace tervane::testing
