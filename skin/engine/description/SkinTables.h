#pragma once
// TacSkinTables: the one way to the tables of a loaded skin. The skin manager implements it (it
// owns the tables and loads into them); painters, per-control skin data and lookups take a
// `TacSkinTables*` wherever the skinning code passes "the manager", and read only through it:
//
//   SectionTable()   skin sections, index = section index (`TsGeneralData`)
//   ImageTable()     images, index = image index (`TsMaskData`; `OwnerManager` points back here)
//   PatternTable()   large JPEG textures (`TsPatternData`)
//   MasterBitmap()   the 32-bit bitmap most images are cut from (empty when the skin has none)
//   LoadedSkin()     the global values of "GLOBALINFO" (`TsSkinData`)
//   CommonIndexes()  the cached indexes of the most used sections and images
//   Shadows()        the extended-border shadow templates and margins
//
// The lookups by name, the validity tests and the colour readers over these tables are in
// SkinLookups.h; they take the tables (or null, meaning no manager) as their first argument.
// Loading into the tables is TacSkinLoader's (SkinLoader.h). Tables only change during a load, on
// the main thread; indexes stay valid until the next load.

#include <cstddef>
#include <memory>

#include "skin/engine/description/SkinRecords.h"

namespace tervane {

class TacSkinTables {
 public:
  TacSkinTables() = default;
  TacSkinTables(const TacSkinTables&) = delete;
  TacSkinTables& operator=(const TacSkinTables&) = delete;
  virtual ~TacSkinTables() = default;

  // The storage of the implementation.
  virtual TacSkinTableSet& Tables() = 0;
  virtual const TacSkinTableSet& Tables() const = 0;

  TsGeneralDataArray& SectionTable() { return Tables().SectionTable; }
  const TsGeneralDataArray& SectionTable() const { return Tables().SectionTable; }
  TsMaskArray& ImageTable() { return Tables().ImageTable; }
  const TsMaskArray& ImageTable() const { return Tables().ImageTable; }
  TsPatternArray& PatternTable() { return Tables().PatternTable; }
  const TsPatternArray& PatternTable() const { return Tables().PatternTable; }
  TDib& MasterBitmap() { return *Tables().MasterBitmap; }
  const TDib& MasterBitmap() const { return *Tables().MasterBitmap; }
  TsSkinData& LoadedSkin() { return *Tables().LoadedSkin; }
  const TsSkinData& LoadedSkin() const { return *Tables().LoadedSkin; }
  TacCommonIndexes& CommonIndexes() { return Tables().CommonIndexes; }
  const TacCommonIndexes& CommonIndexes() const { return Tables().CommonIndexes; }
  TacShadowTemplates& Shadows() { return Tables().Shadows; }
  const TacShadowTemplates& Shadows() const { return Tables().Shadows; }

  // Expires when these tables are destroyed, so that a holder of their address can tell.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }

 private:
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

// A pointer to tables that reads as null once they are destroyed: per-control skin data keep their
// manager by it, and a manager freed while an element missed the removal broadcast must not leave
// that element reading freed tables.
class TacTablesRef {
 public:
  TacTablesRef() = default;
  // Implicit both ways, so that it is assigned, compared and passed on as a pointer is.
  TacTablesRef(std::nullptr_t) {}
  TacTablesRef(TacSkinTables* tables)
      : tables_(tables), lifetime_(tables != nullptr ? tables->Lifetime() : std::weak_ptr<const void>()) {}

  TacSkinTables* get() const { return tables_ != nullptr && !lifetime_.expired() ? tables_ : nullptr; }
  // Given tables that have been destroyed since.
  bool Expired() const { return tables_ != nullptr && lifetime_.expired(); }
  operator TacSkinTables*() const { return get(); }
  TacSkinTables* operator->() const { return get(); }
  TacSkinTables& operator*() const { return *get(); }

 private:
  TacSkinTables* tables_ = nullptr;
  std::weak_ptr<const void> lifetime_;
};

// The plain implementation: tables and nothing else. Tests, tools and the launcher's own skin
// checks load into it; the skin manager carries the same storage.
class TacSkinTableStore : public TacSkinTables {
 public:
  TacSkinTableSet& Tables() override { return tables_; }
  const TacSkinTableSet& Tables() const override { return tables_; }

 private:
  TacSkinTableSet tables_;
};

}  // namespace tervane
