// The dataset service's rowset XML operations: a column's type and other attributes, and the text
// of a field value, as the rowset persistence format ("dt:" and "rs:" attributes) has them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/dataset/XmlTextWriter.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/dataset/BlobFields.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/ValueFields.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/NumberText.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace tervane {

namespace {

// Raised by WriteFieldXMLDataType for a type code its switch does not list.
constexpr const char* SDataTypeNotSupported = "Data type is not supported";
// The longest value of a long column: "dt:maxLength" of blobs and memos.
constexpr const char* LongMaxLength = "2147483647";

// Attributes go to whatever element the caller has open in the writer; nothing here starts or ends
// one. Numbers given as literals, such as "10", take this overload, while sizes read from a
// descriptor take the Integer one below.
void Put(XmlTextWriter& writer, const char* name, const AnsiString& value) {
  writer.WriteAttributeString(AnsiString(name), value);
}

void Put(XmlTextWriter& writer, const char* name, Integer value) { Put(writer, name, std::to_string(value)); }

// The process's number settings with "." as the decimal separator: XML numbers do not follow the
// locale.
const TFormatSettings& XmlNumberSettings() {
  // Built on the first call and kept, so later changes to the process's settings do not reach the
  // XML. The lambda alters its own copy, which leaves the separator used by the rest of the
  // program alone.
  static const TFormatSettings settings = [] {
    TFormatSettings xml = FormatSettings();
    xml.DecimalSeparator = '.';
    return xml;
  }();
  return settings;
}

// Three numbers in `format` ("%4d%s%2d%s%2d" or "%2d%s%2d%s%2d") with every blank turned into
// "0": four-digit years, two-digit other parts.
AnsiString ThreeParts(std::string_view format, Word first, const char* separator, Word second, Word third) {
  // The widths pad with blanks on the left: 2024, 3, 7 first gives "2024- 3- 7", then
  // "2024-03-07". The replacement covers the whole text, so a separator must not contain a blank.
  AnsiString text = Format(format, {first, separator, second, separator, third});
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

AnsiString XmlDate(TDateTime value) {
  Word year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return ThreeParts("%4d%s%2d%s%2d", year, "-", month, day);
}

// Milliseconds are decoded but dropped, not rounded: 10:05:09.750 becomes "10:05:09".
AnsiString XmlTime(TDateTime value) {
  Word hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(value, hour, minute, second, msec);
  return ThreeParts("%2d%s%2d%s%2d", hour, ":", minute, second);
}

// Each byte adds two upper-case digits, high half first, so 0x3F becomes "3F". A count of zero
// adds nothing and never touches the pointer.
void AppendHex(AnsiString& text, const Byte* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
}

bool IsBlobClass(const TField* field) { return field->InheritsFrom(TBlobField::StaticClass()); }

}  // namespace

// The type, sizes and precision come from the descriptor; the field only tells whether it is a
// blob class, required or read-only.
void TDataSetService::WriteFieldXMLDataType(TField* field, TFieldDesc* desc, XmlTextWriter& writer) {
  const Word type = desc->DataType();
  const Integer size = desc->Size();
  const Integer length = desc->Length();
  const Integer scale = desc->Scale();
  // Only the string and binary cases use this. A blob-class field with a fixed descriptor is not
  // marked long; it gets "rs:fixedlength" at the end instead.
  const bool longColumn = IsBlobClass(field) && !desc->Fixed();
  switch (type) {
    case dtUnknown:
    case dtVariant:
      Put(writer, "dt:type", "string");
      break;
    case dtString:
    case dtMemo:
    case dtHeapString:
    case dtWideString:
    case dtHeapWideString:
    case dtWideMemo:
      Put(writer, "dt:type", "string");
      // A memo has no useful declared length, so it gets the long maximum; other strings give
      // their own, so a dtString of length 20 writes "20".
      if (type == dtMemo || type == dtWideMemo) {
        Put(writer, "dt:maxLength", LongMaxLength);
      } else {
        Put(writer, "dt:maxLength", length);
      }
      // Wide and narrow text share the "string" type, and this attribute is what tells the narrow
      // kinds apart.
      if (type != dtWideString && type != dtHeapWideString && type != dtWideMemo) Put(writer, "rs:dbtype", "str");
      if (longColumn) Put(writer, "rs:long", "true");
      break;
    case dtInt8:
      Put(writer, "dt:type", "i1");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", length);
      break;
    case dtInt16:
      Put(writer, "dt:type", "i2");
      Put(writer, "dt:maxLength", size);
      // The fixed precisions of the 16, 32 and 64-bit signed types are the digit counts of their
      // largest values: 32767 has 5, 2147483647 has 10, and the 64-bit maximum has 19. The other
      // integer types take theirs from the descriptor.
      Put(writer, "rs:precision", "5");
      break;
    case dtInt32:
      Put(writer, "dt:type", "int");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", "10");
      break;
    case dtFloat:
      // A single-precision number holds about seven decimal digits. A length of 15 therefore gives
      // "float" with the descriptor's size, while 7 or less gives "r4" with its four bytes.
      if (length > 7) {
        Put(writer, "dt:type", "float");
        Put(writer, "dt:maxLength", size);
      } else {
        Put(writer, "dt:type", "r4");
        Put(writer, "dt:maxLength", "4");
      }
      Put(writer, "rs:precision", length);
      break;
    case dtDate:
    case dtTime:
      Put(writer, "dt:type", type == dtDate ? "date" : "time");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:scale", scale);
      Put(writer, "rs:precision", length);
      break;
    case dtDateTime:
      Put(writer, "dt:type", "datetime");
      Put(writer, "rs:dbtype", "variantdate");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:scale", scale);
      Put(writer, "rs:precision", length);
      break;
    case dtUInt16:
      Put(writer, "dt:type", "ui2");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", length);
      break;
    case dtBoolean:
      Put(writer, "dt:type", "boolean");
      Put(writer, "dt:maxLength", size);
      break;
    case dtInt64:
      Put(writer, "dt:type", "i8");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", "19");
      break;
    case dtMoney:
    case dtCurrency:
      Put(writer, "dt:type", "number");
      Put(writer, "rs:dbtype", "currency");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", length);
      break;
    case dtBlob:
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes:
      Put(writer, "dt:type", "bin.hex");
      if (type == dtBlob) {
        Put(writer, "dt:maxLength", LongMaxLength);
      } else {
        Put(writer, "dt:maxLength", length);
      }
      if (longColumn) Put(writer, "rs:long", "true");
      break;
    case dtUInt32:
      Put(writer, "dt:type", "ui4");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", length);
      break;
    case dtBcd:
      Put(writer, "dt:type", "number");
      Put(writer, "rs:dbtype", "numeric");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:scale", scale);
      Put(writer, "rs:precision", length);
      break;
    case dtGuid:
      Put(writer, "dt:type", "uuid");
      // A GUID is 16 bytes in binary form, whatever size the descriptor reports for it.
      Put(writer, "dt:maxLength", "16");
      break;
    case dtUInt8:
      Put(writer, "dt:type", "ui1");
      Put(writer, "dt:maxLength", size);
      Put(writer, "rs:precision", length);
      break;
    default:
      // Reached before this call has written any attribute.
      DatabaseError(SDataTypeNotSupported, dataSet_);
  }
  if (desc->Fixed() && type != dtUnknown && type != dtVariant) Put(writer, "rs:fixedlength", "true");
  // Pairs with "rs:nullable" in WriteFieldXMLAttributes: an editable field gets one or the other
  // depending on Required, and a read-only field gets neither.
  if (field->Required() && !field->ReadOnly()) Put(writer, "rs:maybenull", "false");
}

void TDataSetService::WriteFieldXMLAttributes(TField* field, TFieldDesc* desc, XmlTextWriter& writer,
                                              const AnsiString& fieldName) {
  // A given fieldName becomes the column's name in the XML and the real one moves to "rs:name".
  // With "c1" for a column Total, the result is name="c1" and rs:name="Total".
  if (!fieldName.empty()) {
    Put(writer, "name", fieldName);
    Put(writer, "rs:name", desc->Name());
  } else {
    Put(writer, "name", desc->Name());
  }
  Put(writer, "rs:number", desc->FieldNo());
  if (!field->Required() && !field->ReadOnly()) Put(writer, "rs:nullable", "true");
  if (!field->ReadOnly()) Put(writer, "rs:writeunknown", "true");
  if (!desc->ActualName().empty()) Put(writer, "rs:basecolumn", desc->ActualName());
  if (desc->IsKey()) Put(writer, "rs:keycolumn", "true");
  // Auto-increment is read from the dataset's own descriptor for the field, not from the one
  // passed in; without such a descriptor the attribute is left out.
  const TFieldDesc* datasetDesc = dataSet_->GetFieldDesc(field);
  if (datasetDesc && datasetDesc->IsAutoIncrement()) Put(writer, "rs:autoincrement", "true");
}

// Most types build narrow text that is widened once at the end; wide string fields return early.
// Nothing here tests for null, so a caller that must tell null from an empty value checks the
// field first.
void TDataSetService::GetFieldXMLValue(TField* field, TFieldDesc* desc, WideString& wideText) {
  AnsiString text;
  switch (desc->DataType()) {
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtUInt16:
    case dtInt64:
    case dtUInt32:
    case dtUInt8:
      text = field->AsString();
      break;
    case dtFloat:
      text = FloatToStr(field->AsFloat(), XmlNumberSettings());
      break;
    case dtDate:
      // A date carries a constant midnight, giving for example "2024-03-07T00:00:00", the same
      // shape as a dtDateTime value.
      text = XmlDate(field->AsDateTime()) + "T00:00:00";
      break;
    case dtDateTime: {
      const TDateTime value = field->AsDateTime();
      text = XmlDate(value) + "T" + XmlTime(value);
      break;
    }
    case dtTime:
      text = XmlTime(field->AsDateTime());
      break;
    case dtBoolean:
      text = BoolToStr(field->AsBoolean(), true);
      break;
    case dtMoney:
    case dtCurrency:
      text = CurrToStr(field->AsCurrency(), XmlNumberSettings());
      break;
    case dtBlob: {
      text.clear();
      TBlob* blob = dataSet_->GetBlob(field);
      // Without a blob object the value is empty text.
      if (!blob) break;
      // In chunks: a large blob is never held twice.
      const Cardinal size = blob->GetSize();
      // A small blob gets a buffer of just its own size; an empty one gets an empty buffer, and
      // the loop below does not run.
      std::vector<Byte> chunk(std::min<Cardinal>(size, 64 * 1024));
      // Two digits per byte. The cast comes before the doubling so that a 64-bit build does not
      // wrap at 32 bits for blobs of 2 GB and more.
      text.reserve(std::size_t(size) * 2);
      for (Cardinal position = 0; position < size;) {
        const Cardinal read = blob->Read(position, static_cast<Cardinal>(chunk.size()), chunk.data());
        // The position moves by what was really read, so short reads are fine. A read of nothing
        // must end the loop, or a blob that delivers less than its reported size would keep it
        // running forever.
        if (read == 0) break;
        AppendHex(text, chunk.data(), read);
        position += read;
      }
      break;
    }
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes: {
      const TBytes bytes = field->AsBytes();
      text.clear();
      AppendHex(text, bytes.Data(), bytes.Length());
      break;
    }
    case dtBcd:
      text = BcdToStr(field->AsBCD(), XmlNumberSettings());
      break;
    default:
      // The field's class decides here, not the descriptor's type. Wide text is taken directly
      // because a detour through AnsiString could lose characters that the code page lacks.
      if (field->InheritsFrom(TWideStringField::StaticClass())) {
        wideText = field->AsWideString();
        return;
      }
      text = field->AsString();
  }
  wideText = AnsiToWide(text);
}

}  // namespace tervane
