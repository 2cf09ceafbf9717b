/*
 * Drives a bulk load through overridable steps that mostly do nothing here. Prepare checks the
 * table name, clears the row counters and calls BeginLoad; PutColumnData then checks each position
 * before handing the value to DoPutColumnData. Both rely on the last-row counter, so Prepare or
 * Reset must precede another load.
 */
#include "data/access/server/ServerLoader.h"

#include "data/access/common/DataAccessText.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/core/Exceptions.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

bool IsNumericLoaderType(Word dataType) {
  switch (dataType) {
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtFloat:
    case dtUInt16:
    case dtInt64:
    case dtMoney:
    case dtUInt32:
    case dtCurrency:
    case dtBcd:
    case dtUInt8:
      return true;
    default:
      return false;
  }
}

}  // namespace

TCRLoader::TCRLoader() : columns_(std::make_unique<TCRLoaderColumns>()) {}

TCRLoader::~TCRLoader() = default;

TCRRecordSetClass TCRLoader::GetRecordSetClass() const {
  Assert(false, kModule, __LINE__);
  return {};
}

void TCRLoader::SetConnection(TCRConnection* connection) { connection_ = connection; }

void TCRLoader::SetTransaction(TCRTransaction* transaction) { transaction_ = transaction; }

void TCRLoader::FillColumn(TCRLoaderColumn& column, const TFieldDesc& field) {
  column.SetName(field.Name());
  column.SetDataType(field.DataType());
  // A numeric field's Length is its precision: length 10 and scale 2 give precision 10, scale 2.
  // The pair not chosen keeps its previous values in the column.
  if (IsNumericLoaderType(field.DataType())) {
    column.SetPrecision(field.Length());
    column.SetScale(field.Scale());
  } else {
    column.SetSize(field.Length());
    column.SetDataSize(field.Size());
  }
}

void TCRLoader::BeginLoad() {}

void TCRLoader::DoPutColumnData(Integer, Integer, const Variant&) {}

bool TCRLoader::SetProp(TPropId id, const Variant&) { UnknownPropId(id, kModule, __LINE__); }

bool TCRLoader::GetProp(TPropId id, Variant&) { UnknownPropId(id, kModule, __LINE__); }

TCRLoaderColumnClass TCRLoader::GetColumnClass() const { return TCRLoaderColumnClass::Of<TCRLoaderColumn>(); }

void TCRLoader::Prepare() {
  if (Trim(tableName_).empty()) throw Exception(AnsiString(da_text::STableNameNotDefined));
  // The counters are cleared before BeginLoad, so a provider's override starts with no row being
  // filled.
  Reset();
  BeginLoad();
}

void TCRLoader::Reset() {
  // From -1 only row 1 is accepted, which makes this 0; after that, row 1 again or row 2 passes,
  // and row 3 is refused.
  lastRow_ = -1;
  loadedRows_ = 0;
}

void TCRLoader::DoLoad() {}

void TCRLoader::Finish() {}

void TCRLoader::PutColumnData(Integer column, Integer row, const Variant& value) {
  // Column numbers run from 0; a negative one would index before the columns.
  AcceptColumnData(column, row);
  // The last row has already moved on here, and stays so if this call throws.
  DoPutColumnData(column, row, value);
}

void TCRLoader::RaiseInvalidColumnNumber() { throw Exception(AnsiString(da_text::SInvalidColumnNumber)); }

void TCRLoader::RaiseInvalidRowNumber() { throw Exception(AnsiString(da_text::SInvalidRowNumber)); }

}  // namespace tervane
