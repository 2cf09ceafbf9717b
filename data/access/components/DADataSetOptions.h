#pragma once
// The option objects a server dataset owns: TDADataSetOptions (the switches that shape fetching,
// field definitions, updating and master/detail) and TDAEncryptionOptions (the encryptor and the
// encrypted fields). The dataset reads every option through these objects.
//
// A setter acts on the dataset and its server objects as the option needs:
//   plain field      stored only; read by whoever needs it (the service, the updater, the
//                    SQL generator)
//   record set/command property   pushed at once when the dataset has a record set, and pushed
//                    again by the dataset whenever it installs one
//   inactive only    the dataset's CheckInactive runs first: on an open dataset the setter raises
//                    and the option keeps its value
// DetailDelay and CacheCalcFields live in the memory dataset; these objects only pass them on.

#include "data/memory/store/CompressedBlob.h"
#include "platform/classes/Persistent.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TCREncryptor;
class TCustomDADataSet;

class TDADataSetOptions : public TPersistent {
  TERVANE_CLASS(TDADataSetOptions, TPersistent)

 public:
  // The owner is not owned; it may be null (the options then only keep their values).
  explicit TDADataSetOptions(TCustomDADataSet* owner);

  TCustomDADataSet* Owner() const { return owner_; }

  // Plain fields.
  bool FullRefresh() const { return fullRefresh_; }
  void SetFullRefresh(bool value) { fullRefresh_ = value; }
  bool PrepareUpdateSQL() const { return prepareUpdateSQL_; }
  void SetPrepareUpdateSQL(bool value) { prepareUpdateSQL_ = value; }
  bool SetFieldsReadOnly() const { return setFieldsReadOnly_; }
  void SetSetFieldsReadOnly(bool value) { setFieldsReadOnly_ = value; }
  bool StrictUpdate() const { return strictUpdate_; }
  void SetStrictUpdate(bool value) { strictUpdate_ = value; }
  // The record count is asked from the server at open.
  bool QueryRecCount() const { return queryRecCount_; }
  void SetQueryRecCount(bool value) { queryRecCount_ = value; }
  bool ReturnParams() const { return returnParams_; }
  void SetReturnParams(bool value) { returnParams_ = value; }
  bool RemoveOnRefresh() const { return removeOnRefresh_; }
  void SetRemoveOnRefresh(bool value) { removeOnRefresh_ = value; }
  Integer UpdateBatchSize() const { return updateBatchSize_; }
  void SetUpdateBatchSize(Integer value) { updateBatchSize_ = value; }
  bool UpdateAllFields() const { return updateAllFields_; }
  void SetUpdateAllFields(bool value) { updateAllFields_ = value; }

  // The record set's trim and empty-string flags.
  bool TrimFixedChar() const { return trimFixedChar_; }
  void SetTrimFixedChar(bool value);
  bool TrimVarChar() const { return trimVarChar_; }
  void SetTrimVarChar(bool value);
  bool SetEmptyStrToNull() const { return setEmptyStrToNull_; }
  void SetSetEmptyStrToNull(bool value);
  // The memory dataset's switch; a change outdates the field definitions (read again at once
  // when the dataset is open).
  bool RequiredFields() const { return requiredFields_; }
  void SetRequiredFields(bool value);
  // The memory dataset's switch.
  bool NumberRange() const { return numberRange_; }
  void SetNumberRange(bool value);
  // A change unprepares the dataset first.
  bool AutoPrepare() const { return autoPrepare_; }
  void SetAutoPrepare(bool value);
  // Inactive only; record set 25; the field definitions outdated.
  bool LongStrings() const { return longStrings_; }
  void SetLongStrings(bool value);
  // Inactive only; record set 27.
  bool FlatBuffers() const { return flatBuffers_; }
  void SetFlatBuffers(bool value);
  // Command 34; a change rebuilds the statement (and reopens an open dataset) when a command
  // exists: the master/detail condition quotes its names.
  bool QuoteNames() const { return quoteNames_; }
  void SetQuoteNames(bool value);
  // The memory dataset's detail delay in milliseconds.
  Integer DetailDelay() const;
  void SetDetailDelay(Integer value);
  // Inactive only (on a change); record set 30; the field definitions outdated.
  TCompressBlobMode CompressBlobMode() const { return compressBlobMode_; }
  void SetCompressBlobMode(TCompressBlobMode value);
  // Inactive only (on a change); the local filter installed or removed, the statement rebuilt.
  bool LocalMasterDetail() const { return localMasterDetail_; }
  void SetLocalMasterDetail(bool value);
  // The memory dataset's; inactive only (on a change).
  bool CacheCalcFields() const;
  void SetCacheCalcFields(bool value);
  // Inactive only (on a change); record set 53, 52 and 51.
  bool FieldsOrigin() const { return fieldsOrigin_; }
  void SetFieldsOrigin(bool value);
  bool DefaultValues() const { return defaultValues_; }
  void SetDefaultValues(bool value);
  bool ExtendedFieldsInfo() const { return extendedFieldsInfo_; }
  void SetExtendedFieldsInfo(bool value);
  // Whether the program chose ExtendedFieldsInfo (either way): a provider's default for the
  // option then gives way to the choice.
  bool ExtendedFieldsInfoChosen() const { return extendedFieldsInfoChosen_; }
  // Inactive only (on a change); command 41 and 42.
  bool EnableBCD() const { return enableBCD_; }
  void SetEnableBCD(bool value);
  bool EnableFMTBCD() const { return enableFMTBCD_; }
  void SetEnableFMTBCD(bool value);

 protected:
  // Into options of the same class: every option through its setter (plain fields copied).
  void AssignTo(TPersistent* dest) const override;

 private:
  void CheckInactive() const;
  void SetRecordSetProp(Integer propId, const Variant& value) const;
  void SetCommandProp(Integer propId, const Variant& value) const;
  void FieldDefsOutdated() const;

  TCustomDADataSet* owner_;
  bool fullRefresh_ = false;
  bool trimFixedChar_ = false;
  bool trimVarChar_ = false;
  bool setEmptyStrToNull_ = false;
  bool prepareUpdateSQL_ = false;
  bool setFieldsReadOnly_ = false;
  bool requiredFields_ = false;
  bool strictUpdate_ = false;
  bool numberRange_ = false;
  bool queryRecCount_ = false;
  bool autoPrepare_ = false;
  bool returnParams_ = false;
  bool longStrings_ = false;
  bool flatBuffers_ = false;
  bool removeOnRefresh_ = false;
  bool quoteNames_ = false;
  TCompressBlobMode compressBlobMode_ = cbNone;
  bool localMasterDetail_ = false;
  bool fieldsOrigin_ = false;
  bool defaultValues_ = false;
  Integer updateBatchSize_ = 0;
  bool updateAllFields_ = false;
  bool enableBCD_ = false;
  bool enableFMTBCD_ = false;
  bool extendedFieldsInfo_ = false;
  bool extendedFieldsInfoChosen_ = false;
};

class TDAEncryptionOptions : public TPersistent {
  TERVANE_CLASS(TDAEncryptionOptions, TPersistent)

 public:
  // The owner is not owned; it may be null.
  explicit TDAEncryptionOptions(TCustomDADataSet* owner) : owner_(owner) {}

  TCustomDADataSet* Owner() const { return owner_; }
  // Not owned; the dataset hears of its destruction (free notification) and lets it go. A change
  // closes and unprepares the dataset, and gives the record set the new one.
  TCREncryptor* Encryptor() const { return encryptor_; }
  void SetEncryptor(TCREncryptor* value);
  // The names of the encrypted fields. Inactive only (on a change); record set 56.
  const AnsiString& Fields() const { return fields_; }
  void SetFields(const AnsiString& value);

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  TCustomDADataSet* owner_;
  TCREncryptor* encryptor_ = nullptr;
  AnsiString fields_;
};

}  // namespace tervane
