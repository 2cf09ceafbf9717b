#include "data/postgresql/server/PgSQLLoader.h"

#include <algorithm>

#include "data/access/sql/SQLInfo.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTypes.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kLoaderModule = "PgLoader";
const Variant kNoValue;
constexpr char kCopySignature[] = "PGCOPY\n\377\r\n";  // and its terminating zero: 11 bytes

}  // namespace

TPgSQLLoader::TPgSQLLoader() = default;

TPgSQLLoader::~TPgSQLLoader() {
  // A load left open would keep the connection in its copy-in state for good.
  if (prepared_ && connection_ && connection_->GetProtocol()) {
    try {
      AbortCopy("load abandoned");
    } catch (...) {
    }
  }
}

void TPgSQLLoader::SetConnection(TCRConnection* connection) {
  TCRLoader::SetConnection(connection);
  connection_ = static_cast<TPgSQLConnection*>(connection);
}

void TPgSQLLoaderColumn::SetRowType(TPgRowType* value) { rowType_ = TSharedRef<TPgRowType>::Share(value); }

void TPgSQLLoader::FillColumn(TCRLoaderColumn& column, const TFieldDesc& field) {
  TCRLoader::FillColumn(column, field);
  auto& pgColumn = static_cast<TPgSQLLoaderColumn&>(column);
  pgColumn.SetSubDataType(field.SubDataType());
  if (auto* rowType = dynamic_cast<TPgRowType*>(field.ObjectType())) {
    pgColumn.SetRowType(rowType);
    pgColumn.SetRowTypeName(rowType->Name());
  }
}

bool TPgSQLLoader::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prBufferSize:
      bufferSize_ = value.AsInteger();
      return true;
    case prTextMode:
      textModeOption_ = value.AsBoolean();
      return true;
    default:
      throw EAssertionFailed(IntToStr(id), kLoaderModule, __LINE__);
  }
}

bool TPgSQLLoader::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prBufferSize:
      value = bufferSize_;
      return true;
    case prTextMode:
      value = textModeOption_;
      return true;
    default:
      throw EAssertionFailed(IntToStr(id), kLoaderModule, __LINE__);
  }
}

TCRRecordSetClass TPgSQLLoader::GetRecordSetClass() const { return TCRRecordSetClass::Of<TPgSQLRecordSet>(); }

TCRLoaderColumnClass TPgSQLLoader::GetColumnClass() const {
  return TCRLoaderColumnClass::Of<TPgSQLLoaderColumn>();
}

TPgSQLConnection& TPgSQLLoader::Connection() const {
  Assert(connection_ != nullptr, kLoaderModule, __LINE__, "Connection not set");
  return *connection_;
}

void TPgSQLLoader::Prepare() {
  TPgSQLConnection& connection = Connection();
  TCRLoader::Prepare();
  textMode_ = textModeOption_ || connection.GetProtocolVersion() == pv20;
  rowValues_.assign(static_cast<std::size_t>(Columns().Count()), TRowValue());
  EndGathering();
  loadColumns_.clear();
  loadSubTypes_.clear();
  commonEncodings_.clear();
  fieldEncodings_.clear();
  fieldContext_ = TPgTextConverter::TCopyFieldContext(TPgTimeZoneRules(LocalTimeZone()));
  for (Integer i = 0; i < Columns().Count(); ++i) {
    auto* column = static_cast<TPgSQLLoaderColumn*>(Columns().GetItem(i));
    loadColumns_.push_back(column);
    loadSubTypes_.push_back(column->SubDataType());
  }
  if (!textMode_) loadSubTypes_ = BinarySubTypes();
  for (Integer i = 0; i < Columns().Count(); ++i) {
    auto* column = loadColumns_[static_cast<std::size_t>(i)];
    const Word subType = loadSubTypes_[static_cast<std::size_t>(i)];
    // Only the load's own form is looked up: the other's list stays empty.
    if (textMode_)
      fieldEncodings_.push_back(
          TPgTextConverter::CopyFieldEncoding(connection.UseUnicode(), subType, column->DataType()));
    else
      commonEncodings_.push_back(TPgBinaryConverter::CommonEncoding(connection.Settings(), subType, column->DataType()));
    // The binary form of a composite value is written attribute by attribute: it needs the type.
    if (!textMode_ && column->DataType() == dtObject && !column->RowType() && !column->RowTypeName().empty())
      column->SetRowType(connection.GetTypes().GetRowTypeByName(column->RowTypeName()));
  }

  const TSQLInfo& info = connection.GetSQLInfo();
  AnsiString sql = "COPY ";
  if (!textMode_) sql += "BINARY ";
  sql += info.NormalizeName(TableName(), false, false);
  sql += "(";
  for (Integer i = 0; i < Columns().Count(); ++i) {
    if (i > 0) sql += ", ";
    sql += info.NormalizeName(Columns().GetItem(i)->Name(), false, false);
  }
  sql += ") FROM STDIN";

  TPgSQLProtocol* protocol = connection.GetProtocol();
  if (!protocol) throw EPgError(PgErrorSeverity::Fatal, "Not connected");
  statement_ = std::make_unique<TPgSQLStatement>();
  statement_->Simple = true;
  statement_->CopyExpected = true;
  try {
    protocol->SimpleQuery(*statement_, sql, true);
  } catch (const EPgError& e) {
    connection.RaisePgError(e, nullptr);
  }
  if (protocol->State() != PgProtocolState::psCopyIn)
    throw EPgError(PgErrorSeverity::Error, "COPY did not start: " + sql);
  prepared_ = true;
  if (!textMode_) {
    TPgSQLNet& net = OpenBlock();
    net.WriteBytes(kCopySignature, 0, 11);
    net.WriteInt32(0);  // flags
    net.WriteInt32(0);  // header extension length
  }
}

// A date-time is the client's wall-clock time. Its text carries the local offset, which a
// timestamp column ignores and a timestamptz column applies; its binary form has no offset, so it
// must be written as the column's type: the wall-clock time for a timestamp, the instant it names
// in the client's zone for a timestamptz. A floating-point value's binary form is the column's
// type too: the server takes no float8 into a real or a numeric column. A date-time or float
// column that does not say which it is takes the table's type, read once as the load starts.
std::vector<Word> TPgSQLLoader::BinarySubTypes() {
  std::vector<Word> subTypes = loadSubTypes_;
  const TSQLInfo& info = Connection().GetSQLInfo();
  AnsiString select, types;
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < loadColumns_.size(); ++i) {
    const Word dataType = loadColumns_[i]->DataType();
    const bool stamp = (dataType == dtDateTime || dataType == dtPgTimeStamp) && subTypes[i] != dtPgTimeStamp &&
                       subTypes[i] != dtPgTimeStampTZ;
    const bool number = dataType == dtFloat && subTypes[i] != dtPgSingle && subTypes[i] != dtPgNumeric;
    if (!stamp && !number) continue;
    const AnsiString name = info.NormalizeName(loadColumns_[i]->Name(), false, false);
    select += (asked.empty() ? "" : ", ") + name;
    types += (asked.empty() ? "" : ", ") + ("pg_typeof(t." + name + ")::oid");
    asked.push_back(i);
  }
  if (asked.empty()) return subTypes;
  // An outer join of no rows gives one row of NULLs of the columns' own types.
  const AnsiString sql = "SELECT " + types + " FROM (SELECT 1) AS one LEFT JOIN (SELECT " + select + " FROM " +
                         info.NormalizeName(TableName(), false, false) + " LIMIT 0) AS t ON true";
  TPgSQLProtocol* protocol = Connection().GetProtocol();
  if (!protocol) throw EPgError(PgErrorSeverity::Fatal, "Not connected");
  TPgSQLResultSet result(*protocol);
  try {
    result.Open(sql);
  } catch (const EPgError& e) {
    Connection().RaisePgError(e, nullptr);
  }
  for (std::size_t k = 0; k < asked.size() && result.RecordsCount() == 1; ++k) {
    const Integer oid = StrToIntDef(result.GetValue(static_cast<Integer>(k), 0), 0);
    const bool number = loadColumns_[asked[k]]->DataType() == dtFloat;
    if (oid == pg_oid::TimeStampTZ && !number)
      subTypes[asked[k]] = dtPgTimeStampTZ;
    else if (oid == pg_oid::TimeStamp && !number)
      subTypes[asked[k]] = dtPgTimeStamp;
    else if (oid == pg_oid::Float4 && number)
      subTypes[asked[k]] = dtPgSingle;
    else if (oid == pg_oid::Numeric && number)
      subTypes[asked[k]] = dtPgNumeric;
  }
  return subTypes;
}

void TPgSQLLoader::Reset() {
  // A COPY still open would leave the connection unable to run anything else.
  if (prepared_) AbortCopy("load reset");
  rowValues_.clear();
  EndGathering();
  prepared_ = false;
  blockOpened_ = false;
  buffer_ = nullptr;
  TCRLoader::Reset();
}

void TPgSQLLoader::DoLoad() {
  if (prepared_ && LastRow() >= LoadedRows()) WriteRow();
}

inline bool TPgSQLLoader::WriteGathered(Integer column, const Variant& value, TPgSQLNet& net) {
  const auto at = static_cast<std::size_t>(column);
  if (!textMode_) return TPgBinaryConverter::WriteCommonValue(commonEncodings_[at], value, net);
  const char separator = column > 0 ? '\t' : '\0';
  if (TPgTextConverter::WriteCommonCopyField(fieldEncodings_[at], value, separator, fieldContext_, net))
    return true;
  // A missing value is NULL in any column, so it need not part the row.
  if (!VarIsNull(value) && !VarIsEmpty(value)) return false;
  if (separator != 0) net.WriteChar(separator);
  net.WriteBytes("\\N", 0, 2);
  return true;
}

void TPgSQLLoader::PutColumnData(Integer column, Integer row, const Variant& value) {
  const Int64 rowIndex = Int64{row} - 1;
  if (rowIndex == gatheredRow_) {
    // The next column of the row being gathered, as values mostly come: the base's checks hold for
    // it, and it goes straight into the block (its slot is filled only if the row is parted).
    if (column == gatheredColumns_ && static_cast<std::size_t>(column) < loadColumns_.size() &&
        WriteGathered(column, value, *buffer_)) {
      ++gatheredColumns_;
      return;
    }
  } else if (column == 0 && rowIndex == Int64{gatheredRow_} + 1 &&
             static_cast<std::size_t>(gatheredColumns_) == loadColumns_.size() && LastRow() >= LoadedRows()) {
    // The first column of the row after one gathered whole, as rows mostly come: that row is
    // written, the base's checks hold for this one, and it starts gathering.
    WriteRow();
    AcceptColumnData(column, row);
    TPgSQLNet& net = OpenBlock();
    StartGathering(row - 1, net);
    if (WriteGathered(column, value, net)) {
      ++gatheredColumns_;
      return;
    }
    KeepValue(column, row - 1, value);
    return;
  }
  // The next row begins: the one being filled is complete. A row number the checks refuse writes
  // nothing.
  if (prepared_ && LastRow() >= LoadedRows() && Int64{row} == Int64{LastRow()} + 2 && column >= 0 &&
      column < Columns().Count())
    WriteRow();
  // The base's checks and bookkeeping; this loader takes the value itself.
  AcceptColumnData(column, row);
  if (static_cast<std::size_t>(column) < rowValues_.size()) KeepValue(column, row - 1, value);
}

void TPgSQLLoader::KeepValue(Integer column, Integer row, const Variant& value) {
  TRowValue& slot = rowValues_[static_cast<std::size_t>(column)];
  slot.row = row;
  // A row already written is not gathered again: the next row would write it a second time.
  if (prepared_ && row >= LoadedRows()) {
    TPgSQLNet& net = OpenBlock();
    if (row != gatheredRow_) StartGathering(row, net);
    if (column == gatheredColumns_ && WriteGathered(column, value, net)) {
      ++gatheredColumns_;
      return;
    }
    PartGathered(net);
    if (!textMode_) {
      slot.bytes.clear();
      slot.encoded = TPgBinaryConverter::EncodeCommonValue(commonEncodings_[static_cast<std::size_t>(column)], value,
                                                           slot.bytes);
      if (slot.encoded) return;
    }
  }
  slot.encoded = false;
  slot.value = value;
}

void TPgSQLLoader::StartGathering(Integer row, TPgSQLNet& net) {
  gatheredRow_ = row;
  gatheredColumns_ = 0;
  rowStart_ = net.GetWritePosition();
  if (!textMode_) net.WriteInt16(static_cast<SmallInt>(rowValues_.size()));
}

void TPgSQLLoader::PartGathered(TPgSQLNet& net) {
  if (gatheredColumns_ < 0) return;
  const std::string_view row = net.WrittenSince(rowStart_);
  if (textMode_) {
    std::size_t at = 0;
    for (Integer i = 0; i < gatheredColumns_; ++i) {
      const std::size_t end = std::min(row.find('\t', at), row.size());
      TRowValue& slot = rowValues_[static_cast<std::size_t>(i)];
      slot.row = gatheredRow_;
      slot.encoded = true;
      slot.bytes.assign(row, at, end - at);
      at = end + 1;
    }
    net.CutWriteAt(rowStart_);
    gatheredColumns_ = -1;
    return;
  }
  std::size_t at = 2;  // after the column count
  for (Integer i = 0; i < gatheredColumns_; ++i) {
    const auto* length = reinterpret_cast<const Byte*>(row.data() + at);
    const std::size_t size = 4 + (std::size_t{length[0]} << 24 | std::size_t{length[1]} << 16 |
                                  std::size_t{length[2]} << 8 | std::size_t{length[3]});
    TRowValue& slot = rowValues_[static_cast<std::size_t>(i)];
    slot.row = gatheredRow_;
    slot.encoded = true;
    slot.bytes.assign(row, at, size);
    at += size;
  }
  net.CutWriteAt(rowStart_);
  gatheredColumns_ = -1;
}

TPgSQLNet& TPgSQLLoader::OpenBlock() {
  if (!blockOpened_) {
    buffer_ = &Connection().GetProtocol()->GetCopyStream();
    blockOpened_ = true;
  }
  return *buffer_;
}

void TPgSQLLoader::CloseBlock() {
  if (!blockOpened_) return;
  blockOpened_ = false;
  buffer_ = nullptr;
  try {
    Connection().GetProtocol()->SendCopyData();
  } catch (const EPgError& e) {
    prepared_ = false;
    Connection().RaisePgError(e, nullptr);
  }
}

void TPgSQLLoader::EncodeRow(TPgSQLNet& net) {
  const std::size_t count = loadColumns_.size();
  // A column not given in this row is NULL, not the value of the row before.
  const Integer row = LastRow();
  const Integer gathered = row == gatheredRow_ ? gatheredColumns_ : -1;
  EndGathering();
  if (textMode_ && gathered >= 0) {
    // The gathered fields are in the block already; only they were put, the others are NULL.
    for (std::size_t i = static_cast<std::size_t>(gathered); i < count; ++i) {
      if (i > 0) net.WriteChar('\t');
      net.WriteBytes("\\N", 0, 2);
    }
    net.WriteChar('\n');
    return;
  }
  if (!textMode_) {
    if (gathered >= 0) {
      // The gathered columns are in the block already; only they were put, the others are NULL.
      for (std::size_t i = static_cast<std::size_t>(gathered); i < count; ++i) net.WriteInt32(-1);
      return;
    }
    net.WriteInt16(static_cast<SmallInt>(count));
    const TPgConnectionSettings& settings = Connection().Settings();
    for (std::size_t i = 0; i < count; ++i) {
      const TRowValue& slot = rowValues_[i];
      if (slot.row != row) {
        net.WriteInt32(-1);
      } else if (slot.encoded) {
        net.WriteBytes(slot.bytes.data(), 0, static_cast<Integer>(slot.bytes.size()));
      } else {
        const TPgSQLLoaderColumn& column = *loadColumns_[i];
        TPgBinaryConverter::WriteValue(slot.value, net, settings, column.RowType(), loadSubTypes_[i],
                                       column.DataType());
      }
    }
    return;
  }
  const bool useUnicode = Connection().UseUnicode();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) net.WriteChar('\t');
    const TRowValue& slot = rowValues_[i];
    if (slot.row == row && slot.encoded) {
      net.WriteBytes(slot.bytes.data(), 0, static_cast<Integer>(slot.bytes.size()));
      continue;
    }
    const Variant& value = slot.row == row ? slot.value : kNoValue;
    // Only a missing value is NULL: an empty string is a value of its own.
    if (VarIsNull(value) || VarIsEmpty(value)) {
      net.WriteBytes("\\N", 0, 2);
      continue;
    }
    const TPgSQLLoaderColumn& column = *loadColumns_[i];
    TPgTextConverter::WriteCopyField(net, value, column.DataType(), useUnicode, column.SubDataType(),
                                     &fieldContext_.Zone);
  }
  net.WriteChar('\n');
}

void TPgSQLLoader::WriteRow() {
  TPgSQLNet& net = OpenBlock();
  try {
    if (LastRow() == gatheredRow_ && static_cast<std::size_t>(gatheredColumns_) == loadColumns_.size()) {
      // Gathered whole, as rows mostly are: it needs only its end.
      EndGathering();
      if (textMode_) net.WriteChar('\n');
    } else {
      EncodeRow(net);
    }
  } catch (...) {
    // Part of the row is in the block: the COPY cannot go on, and must commit nothing.
    AbortCopy("a row could not be encoded");
    throw;
  }
  if (net.GetWriteBufferSize() >= bufferSize_) CloseBlock();
  SetLoadedRows(LoadedRows() + 1);
}

void TPgSQLLoader::AbortCopy(const char* reason) {
  prepared_ = false;
  blockOpened_ = false;
  buffer_ = nullptr;
  EndGathering();
  TPgSQLProtocol* protocol = Connection().GetProtocol();
  if (!protocol) return;
  try {
    protocol->FailCopy(reason);
  } catch (const EPgError& e) {
    // The server's "COPY from stdin failed" is the expected answer; a broken connection is not.
    if (e.IsFatal()) throw;
  }
}

void TPgSQLLoader::Finish() {
  if (!prepared_) {
    TCRLoader::Finish();
    return;
  }
  TPgSQLNet& net = OpenBlock();
  // A row put but never written is not loaded: the values gathered for it leave the block.
  if (gatheredRow_ >= 0 && gatheredColumns_ >= 0) net.CutWriteAt(rowStart_);
  EndGathering();
  if (textMode_)
    net.WriteBytes("\\.\n", 0, 3);
  else
    net.WriteInt16(-1);
  CloseBlock();
  EndLoad();
  TCRLoader::Finish();
}

void TPgSQLLoader::EndLoad() {
  prepared_ = false;
  try {
    Connection().GetProtocol()->EndCopy();
  } catch (const EPgError& e) {
    statement_.reset();
    Connection().RaisePgError(e, nullptr);
  }
  statement_.reset();
}

}  // namespace tervane
