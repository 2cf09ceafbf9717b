#pragma once
// The converters of a provider. A fetch converter decides, while a result column is described,
// in which internal type the values of a column are stored for a requested field type; an
// on-demand converter carries a value between the stored type and the field type a mapping rule
// asks for, with a routine for each direction and optional length and scale calculators.
//
// The base manager registers the on-demand converters of every supported pair; providers add
// their fetch converters. Converters never change while the manager lives, so references kept to
// them stay valid. The first registration of a pair wins every lookup.

#include <memory>
#include <vector>

#include "data/memory/mapping/DataConverters.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRMapRule;

// Derives a mapped length or scale from the column's.
using TCalcSizeProc = Integer (*)(Integer value);

class TSizeConverters {
 public:
  static Integer SameSize(Integer value) { return value; }
  // Wide characters to bytes.
  static Integer DoubledSize(Integer value) { return value * 2; }
  // Bytes to wide characters.
  static Integer HalvedSize(Integer value) { return value / 2; }
  // Any source mapped to a decimal: no precision or scale of its own.
  static Integer ZeroSize(Integer) { return 0; }
  // A GUID as braced text.
  static Integer GuidStringSize(Integer) { return 38; }
};

class TFetchConverter : public TObject {
  TERVANE_CLASS(TFetchConverter, TObject)

 public:
  TFetchConverter(Word dbType, Integer dbLengthMin, Integer dbLengthMax, Integer dbScaleMin, Integer dbScaleMax,
                  Word destDataType, Word internalDataType, TCalcSizeProc calcLength, TCalcSizeProc calcScale)
      : dbType_(dbType), dbLengthMin_(dbLengthMin), dbLengthMax_(dbLengthMax), dbScaleMin_(dbScaleMin),
        dbScaleMax_(dbScaleMax), destDataType_(destDataType), internalDataType_(internalDataType),
        calcLength_(calcLength), calcScale_(calcScale) {}

  Word DBType() const { return dbType_; }
  Integer DBLengthMin() const { return dbLengthMin_; }
  Integer DBLengthMax() const { return dbLengthMax_; }
  Integer DBScaleMin() const { return dbScaleMin_; }
  Integer DBScaleMax() const { return dbScaleMax_; }
  Word DestDataType() const { return destDataType_; }
  Word InternalDataType() const { return internalDataType_; }
  TCalcSizeProc CalcLength() const { return calcLength_; }
  TCalcSizeProc CalcScale() const { return calcScale_; }

 private:
  Word dbType_;
  Integer dbLengthMin_, dbLengthMax_, dbScaleMin_, dbScaleMax_;
  Word destDataType_;
  Word internalDataType_;
  TCalcSizeProc calcLength_;
  TCalcSizeProc calcScale_;
};

class TOnDemandConverter : public TObject {
  TERVANE_CLASS(TOnDemandConverter, TObject)

 public:
  TOnDemandConverter(Word sourceDataType, Word destDataType, TDataConvertProc getDataConverter,
                     TDataConvertProc putDataConverter, TCalcSizeProc calcLength, TCalcSizeProc calcScale)
      : sourceDataType_(sourceDataType), destDataType_(destDataType), getDataConverter_(getDataConverter),
        putDataConverter_(putDataConverter), calcLength_(calcLength), calcScale_(calcScale) {}

  Word SourceDataType() const { return sourceDataType_; }
  Word DestDataType() const { return destDataType_; }
  // Stored value (source type) to the field's type: used when the field is read.
  TDataConvertProc GetDataConverter() const { return getDataConverter_; }
  // The field's value back into the stored type: used when the field is written.
  TDataConvertProc PutDataConverter() const { return putDataConverter_; }
  TCalcSizeProc CalcLength() const { return calcLength_; }
  TCalcSizeProc CalcScale() const { return calcScale_; }

 private:
  Word sourceDataType_;
  Word destDataType_;
  TDataConvertProc getDataConverter_;
  TDataConvertProc putDataConverter_;
  TCalcSizeProc calcLength_;
  TCalcSizeProc calcScale_;
};

class TConverterManager : public TObject {
  TERVANE_CLASS(TConverterManager, TObject)

 public:
  // Registers the on-demand converters of every supported pair of internal types.
  TConverterManager();
  TConverterManager(const TConverterManager&) = delete;
  TConverterManager& operator=(const TConverterManager&) = delete;
  ~TConverterManager() override;

  // Identifies the provider's range of database type codes; 0 in the base.
  virtual Word ProviderTypeBase() const { return 0; }

  void AddFetchConverter(Word dbType, Word destDataType);
  void AddFetchConverterEx(Word dbType, Word destDataType, Word internalDataType, TCalcSizeProc calcLength,
                           TCalcSizeProc calcScale);
  void AddRangedFetchConverter(Word dbType, Integer dbLengthMin, Integer dbLengthMax, Integer dbScaleMin,
                               Integer dbScaleMax, Word destDataType, Word internalDataType,
                               TCalcSizeProc calcLength, TCalcSizeProc calcScale);
  void AddOnDemandConverter(Word sourceDataType, Word destDataType, TDataConvertProc getDataConverter,
                            TDataConvertProc putDataConverter, TCalcSizeProc calcLength, TCalcSizeProc calcScale);

  // Ranges work like a mapping rule's: -1 bounds are open, a -1 length or scale fits every bound.
  TFetchConverter* DetectFetchConverter(Word dbType, Integer dbLength, Integer dbScale, Word destDataType) const;
  TOnDemandConverter* DetectOnDemandConverter(Word sourceDataType, Word destDataType) const;

  Integer FetchConverterCount() const { return static_cast<Integer>(fetchConverters_.size()); }
  Integer OnDemandConverterCount() const { return static_cast<Integer>(onDemandConverters_.size()); }
  TOnDemandConverter* OnDemandConverters(Integer index) const;

 private:
  void RegisterOnDemandConverters();

  std::vector<std::unique_ptr<TFetchConverter>> fetchConverters_;
  std::vector<std::unique_ptr<TOnDemandConverter>> onDemandConverters_;
};

// The length and scale of a mapped field: the rule's when it gives one (0 or more), else the
// converter's calculator applied to the column's, else (length only) 20 for a string or byte field
// type, else the column's own.
Integer MappedFieldLength(const TCRMapRule& rule, const TOnDemandConverter* converter, Integer columnLength);
Integer MappedFieldScale(const TCRMapRule& rule, const TOnDemandConverter* converter, Integer columnScale);

}  // namespace tervane
