/*
 * Keeps packed skin containers as items of a collection that a form description can store.
 * SetName, Assign and ReadData change an item and then call Changed(false), which leads through
 * the collection's Update to the onChanged_ delegate, called with the owner. The public value
 * fields are plain data, so writing one directly sends no notice.
 */
#include "skin/engine/manager/StoredSkins.h"

#include "platform/classes/BinaryProperty.h"

namespace tervane {

// --- TsStoredSkin ---

TsStoredSkin::TsStoredSkin(TCollection* collection) : TCollectionItem(collection) {}

TsStoredSkin::~TsStoredSkin() = default;

void TsStoredSkin::Assign(const TPersistent* source) {
  const auto* skin = dynamic_cast<const TsStoredSkin*>(source);
  if (skin == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  // Without this check the Clear below would empty the very stream that is about to be copied.
  if (skin == this) return;
  packedSkinStream_.Clear();
  if (skin->packedSkinStream_.Size() > 0)
    packedSkinStream_.WriteBuffer(skin->packedSkinStream_.Memory(), skin->packedSkinStream_.Size());
  // Writing leaves the position behind the last byte; rewinding lets the next reader start at byte
  // 0.
  packedSkinStream_.SetPosition(0);
  name_ = skin->name_;
  masterBitmap_ = skin->masterBitmap_;
  Shadow1Color = skin->Shadow1Color;
  Shadow1Offset = skin->Shadow1Offset;
  Shadow1Blur = skin->Shadow1Blur;
  Shadow1Transparency = skin->Shadow1Transparency;
  BorderColor = skin->BorderColor;
  Version = skin->Version;
  Author = skin->Author;
  Description = skin->Description;
  // One notice for the whole copy, sent once every field holds its new value.
  Changed(false);
}

void TsStoredSkin::SetName(const AnsiString& name) {
  // Setting the same name again sends no notice.
  if (name == name_) return;
  name_ = name;
  Changed(false);
}

void TsStoredSkin::ReadData(TStream& stream) {
  ReadBinaryProperty(stream, packedSkinStream_);
  Changed(false);
}

void TsStoredSkin::WriteData(TStream& stream) const { WriteBinaryProperty(stream, packedSkinStream_); }

AnsiString TsStoredSkin::GetDisplayName() const { return name_.empty() ? TCollectionItem::GetDisplayName() : name_; }

// --- TsStoredSkins ---

TsStoredSkins::TsStoredSkins(TPersistent* owner, TNotifyEvent onChanged)
    : TCollection(TCollectionItemClass::Of<TsStoredSkin>()), owner_(owner), onChanged_(onChanged) {}

TsStoredSkins::~TsStoredSkins() {
  // The owner is going: no more notices while the items go.
  onChanged_ = {};
  owner_ = nullptr;
}

Integer TsStoredSkins::IndexOf(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Items(i)->Name() == name) return i;
  return -1;
}

void TsStoredSkins::Update(TCollectionItem* item) {
  TCollection::Update(item);
  if (onChanged_) onChanged_(owner_);
}

}  // namespace tervane
