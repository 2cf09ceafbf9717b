#pragma once
// The skin library's global strings: 59 texts, each under its string id, loaded by the skin
// library's start-up in a fixed order and cleared at its end. The system-menu words name the
// skinned system menu's items, "Available skins" and "(internal)" the skin manager's list of
// skins, and one is the frame adapter's error message; the others are kept for the editors that
// use them. Main thread only: the store is filled and cleared by the start-up alone.

#include <cstddef>
#include <span>

#include "platform/classes/Strings.h"
#include "platform/core/Types.h"

namespace tervane {

// Ids of the strings that this system's code reads.
enum : Integer {
  sidOK = 58992,
  sidCancel = 58991,
  sidHelp = 58990,
  sidRestore = 58981,
  sidMove = 58980,
  sidSize = 58979,
  sidMinimize = 58978,
  sidMaximize = 58977,
  sidClose = 58976,
  sidAvailableSkins = 58964,
  sidInternal = 58963,
  sidFrameAdapterMisplaced = 58950,
  sidRoot = 65071,
  sidSkinsDirectory = 65040,
  sidSelectSkin = 65041,
  sidSkinPreview = 65042,
  sidInvalidDate = 65043,
};

struct TacStringEntry {
  Integer Id;
  const char* Text;
};

// The 59 global strings in their loading order. Two ids ("Color") hold the same text.
std::span<const TacStringEntry> GlobalStringTable();
// The five resource strings of the framework's string unit (their ids are among the 59 too).
std::span<const TacStringEntry> ResourceStringTable();

// The loaded strings.
class TacSkinStrings {
 public:
  static constexpr std::size_t Count = 59;

  // Loads every string of GlobalStringTable (again), in its order.
  void Load();
  void Clear();
  bool Loaded() const { return loaded_; }

  // The text of a loaded id; empty for an unknown id or before Load.
  AnsiString Text(Integer id) const;

 private:
  struct TLoaded {
    Integer Id = 0;
    AnsiString Text;
  };
  TLoaded strings_[Count];
  bool loaded_ = false;
};

// The process's store, filled by the skin library's start-up.
TacSkinStrings& SkinStrings();
// SkinStrings().Text(id).
inline AnsiString SkinString(Integer id) { return SkinStrings().Text(id); }

}  // namespace tervane
