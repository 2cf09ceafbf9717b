/*
 * Keeps the option values of a server dataset and carries each change to the object that acts on
 * it: the dataset itself, its record set or its command. Where an option needs a closed dataset,
 * the check comes before the value is stored, so a refused change leaves no trace. Pushes to a
 * record set or command that does not exist yet are skipped, and the stored value is what remains.
 * AssignTo copies through the same setters, so the target's server objects follow the copied
 * values.
 */
#include "data/access/components/DADataSetOptions.h"

#include "data/access/components/DADataSet.h"
#include "data/access/common/PropIds.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/crypto/Encryptor.h"

namespace tervane {

// TDADataSetOptions ---------------------------------------------------------------------------------

TDADataSetOptions::TDADataSetOptions(TCustomDADataSet* owner) : owner_(owner) {
  setFieldsReadOnly_ = true;
  // requiredFields_ starts as false, so this call is not stopped by the setter's equal-value
  // return and does reach the owner.
  SetRequiredFields(true);
  strictUpdate_ = true;
  trimFixedChar_ = true;
  // These two check that the dataset is inactive and push record set properties: the dataset
  // creates its options before it has a record set.
  SetLongStrings(true);
  // The value is false already, but this setter has no equal-value return, so the check and the
  // push still take place.
  SetFlatBuffers(false);
  removeOnRefresh_ = true;
  updateBatchSize_ = 1;
}

// Options without an owner have no dataset that could be open, so the check passes.
void TDADataSetOptions::CheckInactive() const {
  if (owner_) owner_->CheckInactive();
}

// With no owner or no record set the push is dropped silently, so a setter must also store the
// value in its own field.
void TDADataSetOptions::SetRecordSetProp(Integer propId, const Variant& value) const {
  if (!owner_) return;
  if (TCRRecordSet* recordSet = owner_->IRecordSet()) recordSet->SetProp(propId, value);
}

void TDADataSetOptions::SetCommandProp(Integer propId, const Variant& value) const {
  if (!owner_) return;
  if (TCRCommand* command = owner_->ICommand()) command->SetProp(propId, value);
}

// Only marks the definitions as stale. SetRequiredFields, which is allowed on an open dataset,
// updates them itself; the other callers have already made sure that the dataset is closed.
void TDADataSetOptions::FieldDefsOutdated() const {
  if (owner_) owner_->FieldDefs().SetUpdated(false);
}

// There is no inactive check, so the flag may change while the dataset is open, and setting the
// same value pushes it again.
void TDADataSetOptions::SetTrimFixedChar(bool value) {
  trimFixedChar_ = value;
  if (owner_ && owner_->IRecordSet()) owner_->IRecordSet()->SetTrimFixedChar(value);
}

void TDADataSetOptions::SetTrimVarChar(bool value) {
  trimVarChar_ = value;
  if (owner_ && owner_->IRecordSet()) owner_->IRecordSet()->SetTrimVarChar(value);
}

void TDADataSetOptions::SetSetEmptyStrToNull(bool value) {
  setEmptyStrToNull_ = value;
  if (owner_ && owner_->IRecordSet()) owner_->IRecordSet()->SetEmptyStrToNull(value);
}

void TDADataSetOptions::SetRequiredFields(bool value) {
  if (value == requiredFields_) return;
  requiredFields_ = value;
  if (!owner_) return;
  owner_->SetRequiredFields(value);
  FieldDefsOutdated();
  if (owner_->Active()) owner_->FieldDefs().Update();
}

void TDADataSetOptions::SetNumberRange(bool value) {
  numberRange_ = value;
  if (owner_) owner_->SetNumberRange(value);
}

void TDADataSetOptions::SetAutoPrepare(bool value) {
  if (value == autoPrepare_) return;
  // Unpreparing comes before the store: if it raises, the option keeps its old value.
  if (owner_) owner_->UnPrepare();
  autoPrepare_ = value;
}

// The check runs even when the value stays the same, so on an open dataset every call is refused,
// unlike SetCompressBlobMode, which returns early on an equal value.
void TDADataSetOptions::SetLongStrings(bool value) {
  CheckInactive();
  longStrings_ = value;
  SetRecordSetProp(prLongStrings, value);
  FieldDefsOutdated();
}

void TDADataSetOptions::SetFlatBuffers(bool value) {
  CheckInactive();
  flatBuffers_ = value;
  SetRecordSetProp(prFlatBuffers, value);
}

void TDADataSetOptions::SetQuoteNames(bool value) {
  if (value == quoteNames_) return;
  quoteNames_ = value;
  if (!owner_ || !owner_->ICommand()) return;
  // The value is stored before this point because MasterDetailChanged rebuilds the link condition
  // through NormalizedFieldName, which reads QuoteNames again. Without a command the new value is
  // only stored.
  owner_->ICommand()->SetProp(prQuoteNames, value);
  owner_->MasterDetailChanged();
}

// No copy is kept here: without an owner reading gives 0 and setting does nothing.
Integer TDADataSetOptions::DetailDelay() const { return owner_ ? owner_->DetailDelay() : 0; }

void TDADataSetOptions::SetDetailDelay(Integer value) {
  if (owner_) owner_->SetDetailDelay(value);
}

void TDADataSetOptions::SetCompressBlobMode(TCompressBlobMode value) {
  if (value == compressBlobMode_) return;
  CheckInactive();
  compressBlobMode_ = value;
  SetRecordSetProp(prCompressBlobMode, static_cast<Integer>(value));
  FieldDefsOutdated();
}

void TDADataSetOptions::SetLocalMasterDetail(bool value) {
  if (value == localMasterDetail_) return;
  CheckInactive();
  // Must be stored before ResetStatement, as MasterDetailCondition reads it. Switched on, the
  // condition is empty; switched off, a link such as "order_id = :id" is back in the final SQL.
  localMasterDetail_ = value;
  if (!owner_) return;
  owner_->SetLocalMDFilter();
  // The final text carries the link condition only on the server road: it follows the switch
  // both ways.
  owner_->ResetStatement();
}

bool TDADataSetOptions::CacheCalcFields() const { return owner_ && owner_->CacheCalcFields(); }

// Without an owner the value is dropped, and CacheCalcFields reads as false.
void TDADataSetOptions::SetCacheCalcFields(bool value) {
  if (owner_) owner_->SetCacheCalcFields(value);
}

void TDADataSetOptions::SetFieldsOrigin(bool value) {
  if (value == fieldsOrigin_) return;
  CheckInactive();
  fieldsOrigin_ = value;
  SetRecordSetProp(prFieldsOrigin, value);
}

void TDADataSetOptions::SetDefaultValues(bool value) {
  if (value == defaultValues_) return;
  CheckInactive();
  defaultValues_ = value;
  SetRecordSetProp(prDefaultValues, value);
}

void TDADataSetOptions::SetExtendedFieldsInfo(bool value) {
  if (value != extendedFieldsInfo_) {
    CheckInactive();
    extendedFieldsInfo_ = value;
    SetRecordSetProp(prExtendedFieldsInfo, value);
  }
  // Outside the test on purpose: calling this with false on new options changes no value but still
  // counts as a choice. If CheckInactive raises, the choice is not recorded.
  extendedFieldsInfoChosen_ = true;
}

void TDADataSetOptions::SetEnableBCD(bool value) {
  if (value == enableBCD_) return;
  CheckInactive();
  enableBCD_ = value;
  // The BCD switches go to the command, not to the record set, so they are skipped while there is
  // no command.
  SetCommandProp(prEnableBCD, value);
}

void TDADataSetOptions::SetEnableFMTBCD(bool value) {
  if (value == enableFMTBCD_) return;
  CheckInactive();
  enableFMTBCD_ = value;
  SetCommandProp(prEnableFMTBCD, value);
}

// The target's dataset must be closed: SetLongStrings and SetFlatBuffers check this even for equal
// values. A refusal comes partway through, with the options above it already copied.
void TDADataSetOptions::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TDADataSetOptions*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  target->fullRefresh_ = fullRefresh_;
  target->SetTrimFixedChar(trimFixedChar_);
  target->SetTrimVarChar(trimVarChar_);
  target->SetSetEmptyStrToNull(setEmptyStrToNull_);
  target->prepareUpdateSQL_ = prepareUpdateSQL_;
  target->setFieldsReadOnly_ = setFieldsReadOnly_;
  target->SetRequiredFields(requiredFields_);
  target->strictUpdate_ = strictUpdate_;
  target->SetNumberRange(numberRange_);
  target->queryRecCount_ = queryRecCount_;
  target->SetAutoPrepare(autoPrepare_);
  target->returnParams_ = returnParams_;
  target->SetLongStrings(longStrings_);
  target->SetFlatBuffers(flatBuffers_);
  target->removeOnRefresh_ = removeOnRefresh_;
  target->SetQuoteNames(quoteNames_);
  // Read through the getter, since the delay lives in the source's dataset and not in a field of
  // these options.
  target->SetDetailDelay(DetailDelay());
  target->SetCompressBlobMode(compressBlobMode_);
  target->SetLocalMasterDetail(localMasterDetail_);
  target->SetCacheCalcFields(CacheCalcFields());
  target->SetFieldsOrigin(fieldsOrigin_);
  target->SetDefaultValues(defaultValues_);
  target->updateBatchSize_ = updateBatchSize_;
  target->updateAllFields_ = updateAllFields_;
  target->SetEnableBCD(enableBCD_);
  target->SetEnableFMTBCD(enableFMTBCD_);
  target->SetExtendedFieldsInfo(extendedFieldsInfo_);
  // Must follow SetExtendedFieldsInfo, which marks the target as chosen each time; the source's
  // own flag then replaces that mark.
  target->extendedFieldsInfoChosen_ = extendedFieldsInfoChosen_;
}

// TDAEncryptionOptions ------------------------------------------------------------------------------

void TDAEncryptionOptions::SetEncryptor(TCREncryptor* value) {
  if (value == encryptor_) return;
  if (owner_) {
    // The notification moves from the old encryptor to the new one, so the dataset hears only of
    // the one it uses. Null is allowed on either side and means no encryptor.
    if (encryptor_) owner_->RemoveFreeNotification(encryptor_);
    if (value) owner_->FreeNotification(value);
    // Values read with the old encryptor must not stay on show.
    owner_->Disconnect(true);
  }
  encryptor_ = value;
  if (owner_ && owner_->IRecordSet()) owner_->IRecordSet()->SetEncryptor(value);
}

void TDAEncryptionOptions::SetFields(const AnsiString& value) {
  // The list is compared as plain text, so the same names in another order count as a change and
  // need a closed dataset.
  if (value == fields_) return;
  if (owner_) owner_->CheckInactive();
  fields_ = value;
  if (owner_ && owner_->IRecordSet()) owner_->IRecordSet()->SetProp(prEncryptedFields, value);
}

void TDAEncryptionOptions::AssignTo(TPersistent* dest) const {
  auto* target = dynamic_cast<TDAEncryptionOptions*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  // The encryptor is shared with the target, not copied. It goes first because a change of
  // encryptor disconnects the target's dataset, which lets SetFields pass its inactive check. With
  // the same encryptor but other fields, an open target is refused.
  target->SetEncryptor(encryptor_);
  target->SetFields(fields_);
}

}  // namespace tervane
