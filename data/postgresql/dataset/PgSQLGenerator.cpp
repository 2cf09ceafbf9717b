/*
 * Builds the INSERT, UPDATE and lock statements of a PostgreSQL dataset by overriding single steps
 * of the base generator, which collects the text in separate builders for header, fields, values,
 * conditions and footer. GenerateInsertSQL and GenerateUpdateSQL set keySequenceField_ before they
 * call the base, because FieldIsNull and AddFieldToInsertSQL consult it. AddParam records where
 * each reference stands inside its builder, and BuilderOffset turns that into a place in the whole
 * statement once the text is complete.
 */
#include "data/postgresql/dataset/PgSQLGenerator.h"

#include "data/access/components/DADataSet.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/DAParams.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/dataset/PgDataSetService.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kGeneratorModule = "PgServices";

// Gives null without a record set or buffer, and also when the stored object is not a large
// object, so callers test the result.
TPgSQLLargeObject* LargeObjectIn(TCRRecordSet* recordSet, TCRFieldDesc* field, void* buffer) {
  if (!recordSet || !buffer) return nullptr;
  return dynamic_cast<TPgSQLLargeObject*>(recordSet->GetObject(field->FieldNo(), buffer));
}

}  // namespace

// TCustomPgFieldTypeMap

TFieldType TCustomPgFieldTypeMap::GetFieldType(Word dataType) {
  if (dataType == dtPgLargeObject) return ftOraBlob;
  return TDAFieldTypeMap::GetFieldType(dataType);
}

// The inverse of GetFieldType for large objects; the two must change together, or a type mapped to
// a field and back would not stay dtPgLargeObject.
Word TCustomPgFieldTypeMap::GetDataType(TFieldType fieldType) {
  if (fieldType == ftOraBlob) return dtPgLargeObject;
  return TDAFieldTypeMap::GetDataType(fieldType);
}

// TCustomPgSQLGenerator

TCustomPgSQLGenerator::TCustomPgSQLGenerator(TDADataSetService* service)
    : TDASQLGenerator(service), pgService_(dynamic_cast<TCustomPgDataSetService*>(service)) {
  Assert(pgService_ != nullptr, kGeneratorModule, __LINE__, "The generator needs a TCustomPgDataSetService");
  // Done here because a virtual call made inside the base constructor would still reach the base's
  // GetParamInfoClass, while AddParam casts each item to TPgParamInfo.
  RecreateParamsInfo();
}

// Builders are told apart by address and measured at their present length, so ask only after
// generation has ended. With a header of 20 characters, fields of 10 and a middle of 5, a
// reference at position 3 of the value list stands at 38 in the statement.
Integer TCustomPgSQLGenerator::BuilderOffset(const AnsiStringBuilder* builder) const {
  if (builder == &fldSB_) return headerSB_.Length();
  if (builder == &fldParamSB_) return headerSB_.Length() + fldSB_.Length() + middleSB_.Length();
  if (builder == &condSB_)
    return headerSB_.Length() + fldSB_.Length() + middleSB_.Length() + fldParamSB_.Length();
  throw EAssertionFailed("A parameter in an unexpected part of the statement", kGeneratorModule, __LINE__);
}

TCRFieldDesc* TCustomPgSQLGenerator::KeySequenceFieldDesc() const {
  TField* field = pgService_->KeyGeneratorField();
  // A field number of zero or less has no column in the record set, as with calculated fields.
  if (!field || field->FieldNo() <= 0) return nullptr;
  return dynamic_cast<TCRFieldDesc*>(DataSet()->GetFieldDesc(field->FieldNo()));
}

AnsiString TCustomPgSQLGenerator::QuotedName(const AnsiString& name) const {
  const TSQLInfo& info = GetSQLInfo();
  return QuoteNames() || info.QuotesNeeded(name) ? info.QuoteName(name) : name;
}

// Counting large objects as blobs also keeps them out of the RETURNING list.
bool TCustomPgSQLGenerator::IsBlobDataType(Word dataType) {
  return dataType == dtPgLargeObject || TDASQLGenerator::IsBlobDataType(dataType);
}

bool TCustomPgSQLGenerator::FieldIsNull(TCRFieldDesc* field, bool isOld, void* newBuf, void* oldBuf) {
  // The key is written NEXTVAL(...): it is part of the insert although the record holds no value.
  if (field == keySequenceField_) return false;
  if (!TDASQLGenerator::FieldIsNull(field, isOld, newBuf, oldBuf)) return false;
  if (field->DataType() != dtPgLargeObject) return true;
  // A large object the record store calls null may still name a server object.
  const TPgSQLLargeObject* object = LargeObjectIn(GetIRecordSet(), field, isOld ? oldBuf : newBuf);
  return !object || !object->HasOID();
}

bool TCustomPgSQLGenerator::FieldModified(TCRFieldDesc* field, void* newBuf, void* oldBuf) {
  // Outside cached updates the large object's own modified flag decides and the old buffer is not
  // looked at; a missing object counts as unchanged.
  if (field->DataType() == dtPgLargeObject && !pgService_->IsApplyingCachedUpdates()) {
    TPgSQLLargeObject* object = LargeObjectIn(GetIRecordSet(), field, newBuf);
    return object && object->GetModified();
  }
  return TDASQLGenerator::FieldModified(field, newBuf, oldBuf);
}

// Field id as an old value of record 2 is named P_2_Old_id. Whether quotes are needed is judged by
// the field name alone, but they go round the whole name, prefixes included.
void TCustomPgSQLGenerator::AddParam(AnsiStringBuilder& builder, TCRFieldDesc* field, bool isOld,
                                     Integer recordIndex, TStatementType kind) {
  AnsiString name = isOld ? "Old_" : "";
  name += field->Name();
  if (recordIndex >= 0) {
    AnsiString indexed = "P_";
    indexed += std::to_string(recordIndex);
    indexed += '_';
    name = indexed + name;
  }
  const TSQLInfo& info = GetSQLInfo();
  if (QuoteNames() || info.QuotesNeeded(field->Name())) name = info.QuoteName(name);

  // A refresh that keeps the dataset's own parameters (or reads by the dataset's text) must name
  // its parameters: positions would collide with the dataset's. The quick refresh and the check
  // for deleted records always take their parameters from the text, bound by name.
  const bool named = !params_ || kind == stRefreshQuick || kind == stRefreshCheckDeleted ||
                     (kind == stRefresh && (DataSet()->Params().Count() > 0 || DataSet()->Options().FullRefresh()));
  // Positions are 1-based: after a text of 5 characters "$1" starts at 6 and its end is 8, one
  // past the last character.
  const Integer start = builder.Length() + 1;
  if (named) {
    builder.AppendChar(':');
    builder.Append(name);
  } else {
    builder.AppendChar('$');
    // The number is taken before the parameter is created, so the first one is $1. It stays in
    // step because each call that reaches CreateParam adds exactly one.
    builder.Append(std::to_string(params_->Count() + 1));
  }
  // Without a parameter list just the text is wanted, and no place is recorded.
  if (!params_) return;
  params_->CreateParam(ftUnknown, name, ptInput);
  // One item is added per parameter, in the same order as the parameters themselves.
  auto* item = static_cast<TPgParamInfo*>(ParamsInfo().Add());
  item->Field = DataSet()->FieldByNumber(field->FieldNo());
  item->Old = isOld;
  item->ParamIndex = recordIndex;
  item->SB = &builder;
  item->StartPosition = start;
  item->EndPosition = builder.Length() + 1;
}

void TCustomPgSQLGenerator::AddFieldToInsertSQL(TCRFieldDesc* field, Integer recordIndex) {
  if (!keySequenceField_ || field != keySequenceField_) {
    TDASQLGenerator::AddFieldToInsertSQL(field, recordIndex);
    return;
  }
  // Both lists get their separator together, since the nth value belongs to the nth column. The
  // key adds a column and NEXTVAL('seq') but no parameter, so the "$n" numbering has no gap.
  if (fldSB_.Length() > 0) {
    fldSB_.Append(", ");
    fldParamSB_.Append(", ");
  }
  fldSB_.Append(GetActualFieldName(field, false));
  fldParamSB_.Append("NEXTVAL(");
  fldParamSB_.Append(QuotedStr(pgService_->KeySequence()));
  fldParamSB_.Append(")");
}

void TCustomPgSQLGenerator::AppendReturning() {
  AnsiString list;
  auto add = [&](TCRFieldDesc* field) {
    if (!list.empty()) list += ", ";
    list += GetActualFieldName(field, false);
  };
  if (pgService_->DMLRefresh()) {
    // RETURNING can only name columns of the table written.
    const TFieldDescs& descs = GetIRecordSet()->Fields();
    for (Integer i = 0; i < descs.Count(); ++i) {
      auto* field = dynamic_cast<TCRFieldDesc*>(descs[i]);
      // Leaves out nested fields, fields that are not plain data, and columns that a join brought
      // in from other tables.
      if (!field || field->HasParent() || field->FieldDescKind() != fdkData || field->TableInfo() != tableInfo_)
        continue;
      if (IsBlobDataType(field->DataType())) continue;
      add(field);
    }
  } else if (keySequenceField_) {
    add(keySequenceField_);
  }
  // RETURNING without a column would be a syntax error.
  if (list.empty()) return;
  footerSB_.Append("\r\nRETURNING\r\n  ");
  footerSB_.Append(list);
}

void TCustomPgSQLGenerator::GenerateInsertSQL(const TKeyAndDataFields& fields, bool modifiedOnly,
                                              Integer recordIndex) {
  // Must come before the base call, which decides field by field what enters the insert.
  keySequenceField_ = pgService_->UseReturningForSequence() ? KeySequenceFieldDesc() : nullptr;
  TDASQLGenerator::GenerateInsertSQL(fields, modifiedOnly, recordIndex);
  // PostgreSQL does not accept empty column and value lists, so the text begun by the base is
  // dropped and rebuilt. RETURNING is added after this, so that Clear cannot remove it.
  if (fldSB_.Length() == 0) {
    Clear();
    headerSB_.Append("INSERT INTO ");
    headerSB_.Append(TableName());
    headerSB_.Append(" DEFAULT VALUES");
  }
  if (pgService_->DMLRefresh() || keySequenceField_) AppendReturning();
}

void TCustomPgSQLGenerator::GenerateUpdateSQL(const TKeyAndDataFields& fields, bool modifiedOnly,
                                              Integer recordIndex) {
  // A field left over from an earlier insert would make FieldIsNull report the key as filled.
  keySequenceField_ = nullptr;
  TDASQLGenerator::GenerateUpdateSQL(fields, modifiedOnly, recordIndex);
  // No field list means there is no update to return values from.
  if (fldSB_.Length() > 0 && pgService_->DMLRefresh()) AppendReturning();
}

void TCustomPgSQLGenerator::GenerateLockSQL(const TKeyAndDataFields& fields, Integer recordIndex) {
  headerSB_.Append("SELECT * FROM ");
  headerSB_.Append(TableName());
  headerSB_.Append("\r\nWHERE\r\n  ");
  GenerateConditions(condSB_, stLock, recordIndex, fields, false);
  // With NOWAIT a row locked by another transaction raises an error at once instead of blocking
  // the caller.
  footerSB_.Append("\r\nFOR UPDATE NOWAIT");
}

}  // namespace tervane
