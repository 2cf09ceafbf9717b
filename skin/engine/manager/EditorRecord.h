#pragma once
// The record a skin editor sends a previewed program with WM_COPYDATA (wParam 7): the tag 0xA400,
// then three zero-terminated texts in fields of fixed size: the skin name (128 bytes), the skin
// directory (513) and the whole description "Options.dat" (30001), 30646 bytes in all.
//
// It comes from another process: a block shorter than the record, another wParam or another tag
// is not an editor record (bytes beyond the record are not read), and a text that fills its field
// without a zero ends at the field's end.

#include <cstddef>
#include <optional>

#include "platform/core/Types.h"

namespace tervane {

inline constexpr NativeUInt kEditorCopyDataKind = 7;
inline constexpr Cardinal kEditorRecordTag = 0xA400;
inline constexpr std::size_t kEditorNameSize = 128;
inline constexpr std::size_t kEditorDirectorySize = 513;
inline constexpr std::size_t kEditorOptionsSize = 30001;
inline constexpr std::size_t kEditorRecordSize = 4 + kEditorNameSize + kEditorDirectorySize + kEditorOptionsSize;

struct TacEditorRecord {
  AnsiString SkinName;
  AnsiString SkinDirectory;
  AnsiString OptionsText;
};

// The record in a WM_COPYDATA block, or nothing when the block is not one (wrong wParam, fewer
// than kEditorRecordSize bytes, a null pointer, another tag).
std::optional<TacEditorRecord> ReadEditorRecord(NativeUInt wParam, const void* data, std::size_t size);

}  // namespace tervane
