#pragma once
// TPgSQLLoader: bulk loading by COPY ... FROM STDIN. Each completed row is encoded straight into
// the connection's message buffer (text lines, or the binary "PGCOPY" form under protocol 3.0; in
// both the values a column takes as they are go in as they are put, when a row's columns come in
// order) and a block goes to the server once the buffer holds BufferSize bytes, so many small rows
// travel in few messages. A row that fails to encode abandons the whole COPY (CopyFail), so no
// part of a load is ever committed.

#include <memory>
#include <string>
#include <vector>

#include "data/access/server/ServerLoader.h"
#include "data/memory/utilities/SharedObject.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "platform/values/Variant.h"

namespace tervane {

class TPgSQLConnection;
class TPgSQLNet;
class TPgSQLStatement;

constexpr TPropId prBufferSize = 1025;
constexpr TPropId prTextMode = 1026;

class TPgSQLLoaderColumn : public TCRLoaderColumn {
  TERVANE_CLASS(TPgSQLLoaderColumn, TCRLoaderColumn)

 public:
  TPgSQLLoaderColumn() = default;

  Word SubDataType() const { return subDataType_; }
  void SetSubDataType(Word value) { subDataType_ = value; }
  // The composite type of a column of data type 15 (held with a reference); a binary load finds
  // it by its name when the column has none.
  TPgRowType* RowType() const { return rowType_.Get(); }
  void SetRowType(TPgRowType* value);
  const AnsiString& RowTypeName() const { return rowTypeName_; }
  void SetRowTypeName(const AnsiString& value) { rowTypeName_ = value; }

 private:
  Word subDataType_ = 0;
  TSharedRef<TPgRowType> rowType_;
  AnsiString rowTypeName_;
};

class TPgSQLLoader : public TCRLoader {
  TERVANE_CLASS(TPgSQLLoader, TCRLoader)

 public:
  static constexpr Integer DefaultBufferSize = 8192;

  TPgSQLLoader();
  ~TPgSQLLoader() override;

  TCRRecordSetClass GetRecordSetClass() const override;
  void SetConnection(TCRConnection* connection) override;
  void FillColumn(TCRLoaderColumn& column, const TFieldDesc& field) override;
  bool SetProp(TPropId id, const Variant& value) override;
  bool GetProp(TPropId id, Variant& value) override;
  TCRLoaderColumnClass GetColumnClass() const override;
  // Starts the COPY: the connection takes nothing else until Finish.
  void Prepare() override;
  void Reset() override;
  void DoLoad() override;
  // Ends the COPY; the server's errors (a bad value, a constraint) are raised here. Nothing when
  // the load was not prepared.
  void Finish() override;
  void PutColumnData(Integer column, Integer row, const Variant& value) override;

  Integer BufferSize() const { return bufferSize_; }
  bool TextMode() const { return textMode_; }

 private:
  TPgSQLConnection& Connection() const;
  TPgSQLNet& OpenBlock();
  void CloseBlock();
  void WriteRow();
  void EncodeRow(TPgSQLNet& net);
  // Abandons the COPY after a failure of ours, so the server commits nothing of it.
  void AbortCopy(const char* reason);
  void EndLoad();
  // The sub type each column of a binary load is written with (see Prepare).
  std::vector<Word> BinarySubTypes();

  TPgSQLConnection* connection_ = nullptr;
  std::unique_ptr<TPgSQLStatement> statement_;
  TPgSQLNet* buffer_ = nullptr;
  Integer bufferSize_ = DefaultBufferSize;
  bool textModeOption_ = false;
  bool textMode_ = false;
  // One column's value in the row being filled. A value of a kind the column takes as it is (an
  // integer, 8-bit text, a date-time) is encoded when it is put, with no copy of its variant, while
  // the row is gathered in the block (below); in binary mode also when put after the row was parted,
  // while in text mode such a value stays a variant, its field written with the row. Any other
  // value is kept as given. What a slot holds stays, so the next row's values reuse its storage.
  struct TRowValue {
    Integer row = -1;  // the row (from 0) it was put for: a slot of another row is NULL
    bool encoded = false;
    std::string bytes;  // binary: the framed value; text: the field
    Variant value;
  };
  // Writes the column's value into the block after the row's values gathered there, when the
  // column takes it as it is; false, writing nothing, when not. Inline where it is called, with the
  // binary encoders: nearly every value of a load passes here.
  [[gnu::always_inline]] bool WriteGathered(Integer column, const Variant& value, TPgSQLNet& net);
  void KeepValue(Integer column, Integer row, const Variant& value);
  // The row (from 0) begins gathering at the block's end: in binary mode with its column count.
  void StartGathering(Integer row, TPgSQLNet& net);
  // Moves the gathered values out of the block into their slots.
  void PartGathered(TPgSQLNet& net);
  void EndGathering() {
    gatheredRow_ = -1;
    gatheredColumns_ = -1;
  }
  std::vector<TRowValue> rowValues_;
  // While the columns of a row come in order, as they mostly do, its first `gatheredColumns_`
  // values are written straight into the open block from `rowStart_` on, with no copy: in binary
  // mode after the row's int16 column count, framed; in text mode as fields separated by tabs
  // (which an escaped field never holds), a missing value as NULL. A column put out of order or
  // again, or a value not encoded, parts them into the slots (-1 for the rest of the row) and cuts
  // them from the block; so does a row never written (Finish without DoLoad). Both -1 when no row
  // is gathered.
  Integer gatheredRow_ = -1;
  Integer gatheredColumns_ = -1;
  Integer rowStart_ = 0;
  // The columns of the load, and the values each takes without the general road in the load's
  // form (binary or text; the other form's list is empty), looked up once when it starts.
  std::vector<TPgSQLLoaderColumn*> loadColumns_;
  std::vector<Word> loadSubTypes_;
  std::vector<TPgBinaryConverter::TCommonEncoding> commonEncodings_;
  std::vector<TPgTextConverter::TCopyFieldEncoding> fieldEncodings_;
  // The local zone as the load starts: a date-time's text carries its offset, by these rules for
  // every row of the load, written as it came or parted. Time stamp fields keep their last date.
  TPgTextConverter::TCopyFieldContext fieldContext_{TPgTimeZoneRules(TTimeZoneInformation())};
  bool prepared_ = false;
  bool blockOpened_ = false;
};

}  // namespace tervane
