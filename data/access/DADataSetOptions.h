#pragma once
// The option objects a server dataset owns: TDADataSetOptions (the switches that shape fetching,
// field definitions, updating and master/detail) and TDAEncryptionOptions (the encryptor and the
// encrypted fields). The dataset reads every option through these objects, here with their
// default values; the setters that act on the dataset and its server objects come with the
// options themselves. A plain field (one the setter only stores) has its setter already.

#include "platform/Persistent.h"
#include "platform/Types.h"

namespace tervane {

class TCREncryptor;
class TCustomDADataSet;

class TDADataSetOptions : public TPersistent {
  TERVANE_CLASS(TDADataSetOptions, TPersistent)

 public:
  explicit TDADataSetOptions(TCustomDADataSet* owner) : owner_(owner) {}

  TCustomDADataSet* Owner() const { return owner_; }

  bool TrimFixedChar() const { return true; }
  bool TrimVarChar() const { return false; }
  bool SetEmptyStrToNull() const { return false; }
  bool RequiredFields() const { return true; }
  // Plain field: the record count is asked from the server at open.
  bool QueryRecCount() const { return queryRecCount_; }
  void SetQueryRecCount(bool value) { queryRecCount_ = value; }
  bool AutoPrepare() const { return false; }
  bool LongStrings() const { return true; }
  bool FlatBuffers() const { return false; }
  bool QuoteNames() const { return false; }
  Byte CompressBlobMode() const { return 0; }
  bool LocalMasterDetail() const { return false; }
  bool FieldsOrigin() const { return false; }
  bool DefaultValues() const { return false; }
  bool ExtendedFieldsInfo() const { return false; }
  bool EnableBCD() const { return false; }
  bool EnableFMTBCD() const { return false; }

 private:
  TCustomDADataSet* owner_;
  bool queryRecCount_ = false;
};

class TDAEncryptionOptions : public TPersistent {
  TERVANE_CLASS(TDAEncryptionOptions, TPersistent)

 public:
  explicit TDAEncryptionOptions(TCustomDADataSet* owner) : owner_(owner) {}

  TCustomDADataSet* Owner() const { return owner_; }
  // Not owned; none by default.
  TCREncryptor* Encryptor() const { return nullptr; }
  // The names of the encrypted fields.
  AnsiString Fields() const { return {}; }

 private:
  TCustomDADataSet* owner_;
};

}  // namespace tervane
