// The statement component's parameters on their way into the command and back: descriptions and
// values written before a prepare or an execute, output values read after it.

#include <cmath>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DASQL.h"
#include "data/access/server/ParamDescs.h"
#include "data/access/server/ServerConnection.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/Encoding.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kParamsModule = "DBAccess";

// Character and byte types for which a stated size of 0 can be replaced by the length of the value
// itself; WriteParamDesc asks this for input parameters only.
bool TakesSizeFromValue(TFieldType type) {
  return type == ftString || type == ftBytes || type == ftVarBytes || type == ftFixedChar || type == ftWideString ||
         type == ftFixedWideChar;
}

bool IsReceivingBlobType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftOraBlob || type == ftOraClob;
}

bool IsByteArrayValue(const Variant& value) { return VarType(value) == (varArray | varByte); }

// The length a value gives a parameter that states no size: the bytes of a byte array, the
// characters of a text.
Integer ValueLength(const Variant& value) {
  // An empty or null value yields 0, which WriteParamDesc treats as still having no size.
  if (VarIsEmpty(value) || VarIsNull(value)) return 0;
  // The array is taken to start at index 0, so bounds 0..4 give 5 bytes.
  if (IsByteArrayValue(value)) return VarArrayHighBound(value, 1) + 1;
  if (VarType(value) == varOleStr) return static_cast<Integer>(value.AsWideString().size());
  return static_cast<Integer>(VarToStr(value).size());
}

// Converts line ends of a blob without a rollback copy (the conversion is no user's edit).
class TRollbackOff {
 public:
  // The earlier setting is remembered and put back by the destructor, so a blob that already had
  // rollback off keeps it off. The blob must outlive this object.
  explicit TRollbackOff(TBlob& blob) : blob_(blob), enabled_(blob.RollbackEnabled()) { blob_.SetRollbackEnabled(false); }
  TRollbackOff(const TRollbackOff&) = delete;
  TRollbackOff& operator=(const TRollbackOff&) = delete;
  ~TRollbackOff() { blob_.SetRollbackEnabled(enabled_); }

 private:
  TBlob& blob_;
  bool enabled_;
};

}  // namespace

bool TCustomDASQL::UnknownParamIsInOut() { return true; }

bool TCustomDASQL::ConvertEOLForBlob() { return false; }

// Descriptions are reused where they exist and added where they don't. Each parameter's
// description is written before its value, because WriteParamValue reads the data type that
// WriteParamDesc has just set.
void TCustomDASQL::WriteParams(bool withValues) {
  Assert(command_ != nullptr, kParamsModule, __LINE__, "The statement has no command");
  // A BeforeUpdateExecute handler changed the parameters: their order may no longer be the
  // command's, but their names are.
  const bool byName = params_->ChangeWatch() == TParamsChangeWatch::Changed;
  for (Integer i = 0; i < params_->Count(); ++i) {
    TDAParam& param = *params_->Items(i);
    TParamDesc* desc = nullptr;
    if (byName && !param.Name().empty())
      desc = command_->FindParam(param.Name());
    else if (i < command_->GetParamCount())
      desc = command_->GetParam(i);
    // Reached when the name isn't found or the command has fewer descriptions than there are
    // parameters.
    if (!desc) desc = command_->AddParam();
    WriteParamDesc(*desc, param);
    if (withValues) WriteParamValue(*desc, param);
  }
  // Positional writing drops surplus descriptions from the end: with 5 descriptions and 3
  // parameters, indexes 4 and 3 go. Writing by name leaves unmatched descriptions in place.
  if (!byName)
    while (command_->GetParamCount() > params_->Count()) command_->DeleteParam(command_->GetParamCount() - 1);
  // The change is used up here, so the next write goes by position unless the watch reports a new
  // change.
  params_->SetChangeWatch(TParamsChangeWatch::Off);
}

void TCustomDASQL::WriteParamDesc(TParamDesc& paramDesc, TDAParam& param) {
  paramDesc.SetName(param.Name());
  paramDesc.SetDataType(GetFieldTypeMapClass().GetDataType(param.DataType()));
  paramDesc.SetSubDataType(param.SubDataType());
  paramDesc.SetNational(param.National());
  paramDesc.SetValueConverter(param.ValueConverter());
  // Without an encryptor an empty procedure is set, so a reused description doesn't keep an
  // earlier one.
  paramDesc.SetEncryptor(param.Encryptor() ? TEncryptValueProc(param.Encryptor(), &TCREncryptor::EncryptValue)
                                           : TEncryptValueProc());
  paramDesc.SetParamType(param.ParamType());
  paramDesc.SetIsBound(param.Bound());
  Integer size = param.Size();
  const TParamType direction = param.ParamType();
  const bool input = direction == ptInput || (direction == ptUnknown && !UnknownParamIsInOut());
  // A stated size wins. Otherwise an input ftString holding "abc" gets 3, while output and in/out
  // parameters skip this step, since the value coming back may be longer than the one sent.
  if (size == 0 && input && TakesSizeFromValue(param.DataType())) size = ValueLength(param.Value());
  // Also reached by an empty input text, whose length is 0. Without a server connection the size
  // stays 0.
  if (size == 0) {
    TCustomDAConnection* connection = UsedConnection();
    if (connection && connection->ServerConnection()) {
      Variant defaultSize;
      connection->ServerConnection()->GetProp(prMaxStringSize, defaultSize);
      size = defaultSize.AsInteger();
    }
  }
  paramDesc.SetSize(size);
}

TBlob* TCustomDASQL::UnsharedParamBlob(TDAParam& param, bool keepContents) {
  auto* blob = dynamic_cast<TBlob*>(param.ParamObject());
  // Both counts matter: the blob object itself may be shared, or two blob objects may share the
  // same data. A parameter without a blob gives null, which callers must check.
  if (!blob || (blob->RefCount() == 1 && blob->GetData()->RefCount() == 1)) return blob;
  // A record (or another parameter) holds the blob too: what is done to the parameter's value for
  // the server must not reach it.
  TSharedRef<TBlob> own = TSharedRef<TBlob>::Adopt(blob->CreateClone());
  if (keepContents) own->Assign(*blob);
  param.SetParamObject(own.Get());
  // The local reference ends on return, so the caller's pointer relies on the parameter holding
  // the new blob.
  return own.Get();
}

void TCustomDASQL::WriteParamValue(TParamDesc& paramDesc, TDAParam& param) {
  const TFieldType type = param.DataType();
  const TParamType direction = param.ParamType();
  const bool sent = direction == ptUnknown || direction == ptInput || direction == ptInputOutput;
  if (param.IsObjectDataType()) {
    // Line ends are converted on an unshared copy with its contents, so a record holding the same
    // blob keeps its own line ends.
    if (sent && ConvertEOL() && (type == ftMemo || type == ftOraClob || (type == ftBlob && ConvertEOLForBlob()))) {
      if (TBlob* blob = UnsharedParamBlob(param, true)) {
        TRollbackOff noRollback(*blob);
        blob->RemoveCR();
      }
    } else if ((direction == ptOutput || direction == ptResult) && IsReceivingBlobType(type)) {
      // The old contents aren't copied because they are cleared at once; unsharing first keeps the
      // clearing away from other holders.
      if (TBlob* blob = UnsharedParamBlob(param, false)) {
        blob->CloseObject();
        blob->Clear();
      }
    }
    // Must follow the steps above, which may have given the parameter a different blob object.
    paramDesc.SetObject(param.GetNativeParamObject());
    paramDesc.SetNull(param.IsNull());
    return;
  }
  // Set before the direction test, so output and result parameters get the flag too, although no
  // value is sent for them.
  paramDesc.SetConvertEOL(ConvertEOL());
  if (!sent) return;
  Variant value = param.Value();
  // Drops the time of day: 45000.75 becomes 45000. Truncating toward zero also keeps the day for
  // negative dates, where -1.25 becomes -1.
  if (type == ftDate && !VarIsEmpty(value) && !VarIsNull(value)) value = std::trunc(value.AsDouble());
  const Word dataType = paramDesc.GetDataType();
  // Text for a binary parameter is turned into bytes with the default encoding, from wide or
  // narrow characters according to the variant's type.
  if ((dataType == dtBytes || dataType == dtVarBytes) && VarIsStr(value))
    value = Variant(VarType(value) == varOleStr ? Encoding::Default().GetBytes(value.AsWideString())
                                                : Encoding::Default().GetBytes(value.AsString()));
  paramDesc.SetValue(Unassigned());
  paramDesc.SetValue(value);
}

void TCustomDASQL::ReadOutParams() {
  Assert(command_ != nullptr, kParamsModule, __LINE__, "Output parameters read without a command");
  Variant pending;
  command_->GetProp(prOutParamsPending, pending);
  // Output values are read once: the flag is cleared after the loop, and a second call then leaves
  // the parameters as they are.
  if (!pending.AsBoolean()) return;
  for (Integer i = 0; i < params_->Count() && i < command_->GetParamCount(); ++i) {
    TDAParam& param = *params_->Items(i);
    const TParamType direction = param.ParamType();
    // A parameter without a direction is read back only where UnknownParamIsInOut says so, the
    // same test WriteParamDesc uses for sizes.
    if (direction == ptInput || (direction == ptUnknown && !UnknownParamIsInOut())) continue;
    ReadOutParam(param, *command_->GetParam(i));
  }
  command_->SetProp(prOutParamsPending, false);
}

void TCustomDASQL::ReadOutParam(TDAParam& param, TParamDesc& paramDesc) {
  if (param.IsObjectDataType()) {
    if (!param.IsBlob()) {
      // A cursor: its platform value only says whether there is one.
      param.TParam::SetValue(paramDesc.GetNull() ? Null() : Variant(""));
      return;
    }
    const TFieldType type = param.DataType();
    // No value is copied for a blob: the description was given the parameter's own object in
    // WriteParamValue, so only the line ends remain to be restored.
    if (ConvertEOL() && (type == ftBlob || type == ftMemo || type == ftOraClob)) {
      if (TBlob* blob = UnsharedParamBlob(param, true)) {
        TRollbackOff noRollback(*blob);
        blob->AddCR();
      }
    }
    return;
  }
  // Set before GetValue, so the value is read under the current line-end setting.
  paramDesc.SetConvertEOL(ConvertEOL());
  param.SetValue(paramDesc.GetValue());
}

}  // namespace tervane
