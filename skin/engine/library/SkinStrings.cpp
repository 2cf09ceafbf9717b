/*
 * Holds the skin library's texts by number. Two constant tables carry the built-in English texts;
 * Load copies the larger one into the string object, and Text searches that copy until Clear
 * empties it.
 */
#include "skin/engine/library/SkinStrings.h"

#include <array>

namespace tervane {
namespace {

// The array's size is Count: an extra entry does not compile, while a missing one would leave a
// zeroed entry at the end. Texts with %s are handed out unfilled, so the caller formats them.
constexpr std::array<TacStringEntry, TacSkinStrings::Count> kGlobalStrings{{
    {58992, "OK"},
    {58991, "Cancel"},
    {58990, "&Help"},
    {58981, "Restore"},
    {58980, "Move"},
    {58979, "Size"},
    {58978, "Minimize"},
    {58977, "Maximize"},
    {58976, "Close"},
    {58975, "Calculator"},
    {58970, "File open"},
    {58964, "Available skins"},
    {58963, "(internal)"},
    {58962, "Error setting %s.Count"},
    {58961, "Listbox (%s) style must be virtual in order to set Count"},
    {65043, "Invalid date"},
    {58960, "Add to custom colors set"},
    {58959, "Define colors"},
    {58958, "Main palette :"},
    {58957, "Additional colors :"},
    {58956, "Color"},
    {58955, "Red :"},
    {58954, "Green :"},
    {58953, "Blue :"},
    {58952, "Decimal - "},
    {58951, "Hex - "},
    {58950, "TsFrameAdapter adapter must be placed on the handled frame"},
    {58949, "Hint Designer Form"},
    {58948, "Preserved settings :"},
    {58947, "Style :"},
    {58946, "Bevel width"},
    {58945, "Blur"},
    {58944, "Arrow length"},
    {58943, "Horiz. margin"},
    {58942, "Vert. margin"},
    {58941, "Corners radius"},
    {58940, "Max width"},
    {58939, "Pause hide (ms)"},
    {58938, "Percent"},
    {58937, "Offset"},
    {58936, "Transparency"},
    {58935, "No picture available"},
    {58934, "Font"},
    {58933, "Texture"},
    {58932, "Load from file"},
    {58931, "Save to file as..."},
    {58930, "Color"},
    {58929, "Top border"},
    {58928, "Bottom border"},
    {58927, "Shadow"},
    {58926, "Background"},
    {58925, "Gradient"},
    {58924, "Preview of the future hint window"},
    {65071, "Root :"},
    {58911, "Select directory"},
    {58910, "Create"},
    {65040, "Directory with skins :"},
    {65041, "Select skin"},
    {65042, "Skin preview"},
}};

// These five ids appear in the global table with the same texts, so a changed text has to be
// changed in both.
constexpr std::array<TacStringEntry, 5> kResourceStrings{{
    {65071, "Root :"},
    {65040, "Directory with skins :"},
    {65041, "Select skin"},
    {65042, "Skin preview"},
    {65043, "Invalid date"},
}};

}  // namespace

std::span<const TacStringEntry> GlobalStringTable() { return kGlobalStrings; }
std::span<const TacStringEntry> ResourceStringTable() { return kResourceStrings; }

void TacSkinStrings::Load() {
  // Overwrites every slot, so loading again restores the built-in texts without a Clear first.
  for (std::size_t i = 0; i < Count; ++i) strings_[i] = {kGlobalStrings[i].Id, kGlobalStrings[i].Text};
  loaded_ = true;
}

void TacSkinStrings::Clear() {
  // The ids are reset along with the texts.
  for (TLoaded& loaded : strings_) loaded = {};
  loaded_ = false;
}

AnsiString TacSkinStrings::Text(Integer id) const {
  // An empty answer means either not loaded or an unknown id. After Load, 58991 gives "Cancel".
  if (!loaded_) return {};
  for (const TLoaded& loaded : strings_)
    if (loaded.Id == id) return loaded.Text;
  return {};
}

TacSkinStrings& SkinStrings() {
  // Built on the first call, so it does not depend on the order in which other files are
  // initialised.
  static TacSkinStrings strings;
  return strings;
}

}  // namespace tervane
