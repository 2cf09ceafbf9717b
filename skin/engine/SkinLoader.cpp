/*
 * Runs one load as a fixed sequence over one shared set of tables: images, patterns and section
 * data go in first, since the index caches, recolouring and shadow templates that follow work on
 * what those steps stored.
 */
#include "skin/engine/SkinLoader.h"

#include "skin/engine/SkinLookups.h"
#include "skin/engine/SkinRecolour.h"

namespace tervane {

void LoadSkin(TacSkinTables& tables, const TacSkinSource* source, const TacSkinLoadSettings& settings) {
  // A null source leaves the folder path of the previous load in place.
  if (source) tables.LoadedSkin().SkinFolderPath = source->SkinPath();
  LoadImages(tables, source, settings.CommonSections);
  LoadJpegPatterns(tables, source, settings.CommonSections);
  if (TMemIniFile* options = source ? source->Options() : nullptr) {
    LoadGlobalInfo(tables, *options, settings.OnVersionNotice);
    LoadSections(tables, *options);
  }
  AddCommonSections(tables, settings.CommonSections);
  CacheSectionIndexes(tables);
  ApplyHueOffset(tables, settings.HueOffset);
  ApplySaturation(tables, settings.Saturation);
  CacheCommonIndexes(tables);
  static const TacDefaultShadows noShadows;
  PrepareShadowTemplates(tables, true, settings.ExtendedBorders,
                         settings.DefaultShadows ? *settings.DefaultShadows : noShadows);
}

}  // namespace tervane
