#pragma once
// One skin load into a set of tables: images, JPEG patterns, section data (with the version notice
// hook after the global values), the per-section index cache, hue, saturation, then the common
// indexes and the shadow templates. What the manager contributes comes in TacSkinLoadSettings.
//
// Errors (a strict number that is not one, a fixed image column that is not a number, a division
// by zero in an image value, an unreadable image or JPEG) are exceptions that end the load; the
// tables then hold what was read before. The load road of the manager catches them.

#include "skin/engine/SkinImageReader.h"
#include "skin/engine/SkinSectionReader.h"
#include "skin/engine/SkinSource.h"
#include "skin/engine/SkinTables.h"

namespace tervane {

struct TacSkinLoadSettings {
  Integer HueOffset = 0;
  Integer Saturation = 0;
  // The manager's own sections (INI text), read after the description in every pass.
  AnsiString CommonSections;
  // Shadow templates are made only with extended borders on.
  bool ExtendedBorders = false;
  const TacDefaultShadows* DefaultShadows = nullptr;
  // The skin manager's version notices; empty: none.
  TacVersionNoticeHook OnVersionNotice;
};

// `source` null: there is no description (the tables are emptied of images and patterns, the
// sections and global values stay, the common sections are still read).
void LoadSkin(TacSkinTables& tables, const TacSkinSource* source, const TacSkinLoadSettings& settings);

}  // namespace tervane
