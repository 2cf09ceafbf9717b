/*
 * Turns a raw WM_COPYDATA block into three texts, or into nothing. ReadEditorRecord checks the
 * block as a whole, then steps through its fixed-size fields, and FieldText cuts each one at its
 * zero.
 */
#include "skin/engine/manager/EditorRecord.h"

#include <cstring>

#include "platform/core/Unaligned.h"

namespace tervane {

namespace {

AnsiString FieldText(const Byte* field, std::size_t size) {
  const void* end = std::memchr(field, 0, size);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const Byte*>(end) - field) : size;
  return AnsiString(reinterpret_cast<const char*>(field), length);
}

}  // namespace

std::optional<TacEditorRecord> ReadEditorRecord(NativeUInt wParam, const void* data, std::size_t size) {
  if (wParam != kEditorCopyDataKind || data == nullptr || size < kEditorRecordSize) return std::nullopt;
  const auto* bytes = static_cast<const Byte*>(data);
  // Reads four bytes, so the size check must come first.
  if (ReadUnaligned<Cardinal>(bytes) != kEditorRecordTag) return std::nullopt;
  TacEditorRecord record;
  // The fields start at offsets 4, 132 and 645; the last ends at 30646.
  const Byte* field = bytes + 4;
  record.SkinName = FieldText(field, kEditorNameSize);
  field += kEditorNameSize;
  record.SkinDirectory = FieldText(field, kEditorDirectorySize);
  field += kEditorDirectorySize;
  record.OptionsText = FieldText(field, kEditorOptionsSize);
  return record;
}

}  // namespace tervane
