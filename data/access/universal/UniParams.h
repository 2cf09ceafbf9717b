#pragma once
// The parameters of the universal statements. A blob or cursor parameter holds a
// provider-independent value object (TUniBlob, TUniCursor); when a server command binds it, the
// parameter answers an object of the connection's provider class, made on first use, kept while
// the provider's class stays the same, and sharing the value's bytes.

#include "data/access/sql/DAParams.h"
#include "data/access/server/ServerCursor.h"
#include "data/memory/store/CompressedBlob.h"
#include "data/memory/utilities/SharedObject.h"

namespace tervane {

class TUniProvider;

// A blob value with the provider's own blob beside it; both share one data object.
class TUniBlob : public TCompressedBlob {
  TERVANE_CLASS(TUniBlob, TCompressedBlob)

 public:
  TUniBlob() = default;

  TBlob* NativeBlob() const { return nativeBlob_.Get(); }
  // Holds `blob` (its reference is shared) and makes it see this blob's bytes; the one held
  // before is released.
  void SetNativeBlob(TSharedRef<TBlob> blob);
  // The bytes are shared already; what the native blob keeps of its connection is not.
  void Disconnect() override;

 protected:
  ~TUniBlob() override = default;

 private:
  TSharedRef<TBlob> nativeBlob_;
};

// A cursor value with the provider's own cursor behind it.
class TUniCursor : public TCRCursor {
  TERVANE_CLASS(TUniCursor, TCRCursor)

 public:
  TUniCursor() = default;

  TCRCursor* NativeCursor() const { return nativeCursor_.Get(); }
  void SetNativeCursor(TSharedRef<TCRCursor> cursor) { nativeCursor_ = std::move(cursor); }

  void Disconnect() override;
  // False without a native cursor.
  bool CanFetch() const override;

 protected:
  ~TUniCursor() override = default;

 private:
  TSharedRef<TCRCursor> nativeCursor_;
};

class TUniParam : public TDAParam {
  TERVANE_CLASS(TUniParam, TDAParam)

 public:
  explicit TUniParam(TCollection* collection) : TDAParam(collection) {}

  // For a TUniBlob or TUniCursor value: the provider's object (see above); "Connection is not
  // defined" when the parameters belong to no statement of a universal connection. Otherwise
  // the value object itself.
  TSharedObject* GetNativeParamObject() override;
  // Cursors, abstract types, arrays and large objects live in objects too.
  bool IsObjectDataType(TFieldType type) const override;
  // Large objects are blobs too.
  bool IsBlobDataType(TFieldType type) const override;
  using TDAParam::IsBlobDataType;
  using TDAParam::IsObjectDataType;

 protected:
  void CreateObject() override;

 private:
  TUniProvider* Provider() const;
};

class TUniParams : public TDAParams {
  TERVANE_CLASS(TUniParams, TDAParams)

 public:
  explicit TUniParams(TPersistent* owner = nullptr)
      : TDAParams(owner, TCollectionItemClass::Of<TUniParam>()) {}

  TUniParam* Items(Integer index) const { return static_cast<TUniParam*>(TDAParams::Items(index)); }

 protected:
  // A change, an added or a removed parameter: the owning statement binds by name at its next
  // write.
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  void TellStatement() const;
};

}  // namespace tervane
