#pragma once
// Skins stored in a form description: the skin manager's `InternalSkins`. Each `TsStoredSkin` holds
// a packed skin container ("ASzf" and its entries) as the binary property "Data", with a name that
// the load road compares exactly with `SkinName`, and values stored with it that no loader reads.
//
// Any change of an item tells the owning manager (`OnSkinListChanged`) through the collection's
// Update. Assigning a stored skin copies its data and every value; assigning a collection copies
// it item by item, so a manager given another's stored skins owns copies of them (an assignment
// that changed nothing would make the manager's InternalSkins setter drop its value).

#include <memory>

#include "platform/classes/Collection.h"
#include "platform/classes/Streams.h"
#include "platform/core/Delegate.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"

namespace tervane {

class TsStoredSkins;

class TsStoredSkin : public TCollectionItem {
  TERVANE_CLASS(TsStoredSkin, TCollectionItem)

 public:
  explicit TsStoredSkin(TCollection* collection);
  ~TsStoredSkin() override;

  // From another stored skin: the data, Name, the picture, the shadow values, BorderColor, Version,
  // Author and Description. Anything else as the base does.
  void Assign(const TPersistent* source) override;

  // Published.
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  // A picture kept with the item; not used by the loader.
  TDib& MasterBitmap() { return masterBitmap_; }
  const TDib& MasterBitmap() const { return masterBitmap_; }
  TColor Shadow1Color = 0;
  Integer Shadow1Offset = 0;
  Integer Shadow1Blur = -1;
  Integer Shadow1Transparency = 0;
  TColor BorderColor = 0xFF00FF;
  double Version = 0;
  AnsiString Author;
  AnsiString Description;

  // The packed container, the stored binary property "Data" (always written).
  TMemoryStream& PackedSkinStream() { return packedSkinStream_; }
  const TMemoryStream& PackedSkinStream() const { return packedSkinStream_; }
  // "Data" read: the stored bytes replace the container. "Data" write: the whole container.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream) const;

 protected:
  AnsiString GetDisplayName() const override;

 private:
  AnsiString name_;
  TDib masterBitmap_;
  TMemoryStream packedSkinStream_;
};

class TsStoredSkins : public TCollection {
  TERVANE_CLASS(TsStoredSkins, TCollection)

 public:
  // `owner` is the manager, told of every change through `onChanged` (may be empty).
  TsStoredSkins(TPersistent* owner, TNotifyEvent onChanged = {});
  ~TsStoredSkins() override;

  TsStoredSkin* Items(Integer index) const { return static_cast<TsStoredSkin*>(TCollection::Items(index)); }
  TsStoredSkin* Add() { return static_cast<TsStoredSkin*>(TCollection::Add()); }
  // The index of the first item whose Name equals `name` exactly (letter case included); -1 when
  // none.
  Integer IndexOf(const AnsiString& name) const;

  TPersistent* GetOwner() const override { return owner_; }
  void SetOnChanged(TNotifyEvent onChanged) { onChanged_ = onChanged; }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TPersistent* owner_;
  TNotifyEvent onChanged_;
};

}  // namespace tervane
