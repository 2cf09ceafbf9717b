#include "data/access/universal/UniParams.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniSQL.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

void TUniBlob::SetNativeBlob(TSharedRef<TBlob> blob) {
  nativeBlob_ = std::move(blob);
  if (nativeBlob_) nativeBlob_->ShareData(*this);
}

void TUniBlob::Disconnect() {
  if (nativeBlob_) nativeBlob_->Disconnect();
}

void TUniCursor::Disconnect() {
  if (nativeCursor_) nativeCursor_->Disconnect();
}

bool TUniCursor::CanFetch() const { return nativeCursor_ && nativeCursor_->CanFetch(); }

bool TUniParam::IsObjectDataType(TFieldType type) const {
  return TDAParam::IsObjectDataType(type) || type == ftCursor || type == ftADT || type == ftArray ||
         type == ftOraBlob || type == ftOraClob;
}

bool TUniParam::IsBlobDataType(TFieldType type) const {
  return TDAParam::IsBlobDataType(type) || type == ftOraBlob || type == ftOraClob;
}

void TUniParam::CreateObject() {
  if (DataType() == ftCursor)
    AdoptObject(new TUniCursor());
  else if (IsBlobDataType(DataType()))
    AdoptObject(new TUniBlob());
  else
    TDAParam::CreateObject();
}

TUniProvider* TUniParam::Provider() const {
  // The statement the parameters belong to, with its own connection or its dataset's.
  auto* sql = Collection() ? dynamic_cast<TUniSQL*>(Collection()->GetOwner()) : nullptr;
  TUniConnection* connection = sql ? sql->UsedUniConnection() : nullptr;
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  return connection->GetProvider();
}

TSharedObject* TUniParam::GetNativeParamObject() {
  TSharedObject* object = ParamObject();
  auto* blob = dynamic_cast<TUniBlob*>(object);
  auto* cursor = dynamic_cast<TUniCursor*>(object);
  if (!blob && !cursor) return TDAParam::GetNativeParamObject();
  TUniProvider* provider = Provider();
  const TClass nativeClass = provider->GetBlobClass(*this);
  if (blob) {
    if (!blob->NativeBlob() || &blob->NativeBlob()->ClassType() != nativeClass)
      blob->SetNativeBlob(provider->CreateBlob(*this));
    return blob->NativeBlob();
  }
  if (!cursor->NativeCursor() || &cursor->NativeCursor()->ClassType() != nativeClass)
    cursor->SetNativeCursor(provider->CreateCursor(*this));
  return cursor->NativeCursor();
}

void TUniParams::TellStatement() const {
  // During the statement's own destruction its dynamic type is no longer TUniSQL.
  if (auto* sql = dynamic_cast<TUniSQL*>(GetOwner())) sql->ParamsChanged();
}

void TUniParams::Update(TCollectionItem* item) {
  TellStatement();
  TDAParams::Update(item);
}

void TUniParams::Notify(TCollectionItem* item, TCollectionNotification action) {
  // An addition is followed by the collection's update (at once, or when its update bracket ends),
  // which empties the binding list; a parameter still being made is not told about twice.
  if (action != cnAdded) TellStatement();
  TDAParams::Notify(item, action);
}

}  // namespace tervane
