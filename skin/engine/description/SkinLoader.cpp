#include "skin/engine/description/SkinLoader.h"

#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/description/SkinRecolour.h"

namespace tervane {

void LoadSkin(TacSkinTables& tables, const TacSkinSource* source, const TacSkinLoadSettings& settings) {
  // The new skin's rows may come in the same numbers as the old one's: an index of the old names
  // would still fit them by its counts and answer the old rows.
  tables.Tables().NameIndex.reset();
  if (source) tables.LoadedSkin().SkinFolderPath = source->SkinPath();
  TacSkinPictureStore pictures;
  LoadImages(tables, source, settings.CommonSections, pictures);
  LoadJpegPatterns(tables, source, settings.CommonSections, pictures);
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
