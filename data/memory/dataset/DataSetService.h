#pragma once
// The service and updater of a memory dataset. Every TMemDataSet owns a TDataSetService, and the
// service owns a TDataSetUpdater: the updater is where a record change reaches a server, the
// service answers questions about fields, carries provider properties and describes columns in
// the rowset XML form. Here both are bases that answer neutrally; the component layer's service
// and updater override them.
//
// DataSetService.cpp holds the service and the updater; RowsetXml.cpp the three XML operations.

#include <memory>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Fields.h"
#include "platform/values/Variant.h"

namespace tervane {

class TDataSetService;
class TFieldDesc;
class TMemDataSet;
class XmlTextWriter;

class TDataSetUpdater : public TObject {
  TERVANE_CLASS(TDataSetUpdater, TObject)

 public:
  // EAssertionFailed without a service.
  explicit TDataSetUpdater(TDataSetService* service);
  TDataSetUpdater(const TDataSetUpdater&) = delete;
  TDataSetUpdater& operator=(const TDataSetUpdater&) = delete;

  // Record changes; the dataset does not use the answers.
  virtual bool PerformAppend() { return true; }
  virtual bool PerformDelete() { return true; }
  virtual bool PerformUpdate() { return true; }
  virtual bool PerformRevertItem() { return true; }
  virtual bool PerformUpdatesApplied() { return true; }
  virtual bool PerformCancelUpdates() { return true; }
  // Batching of applied cached updates.
  virtual bool IsBatchUpdate() { return false; }
  virtual bool IsBatchFull() { return false; }
  virtual void FlushBatch() {}

  TDataSetService* DataSetService() const { return dataSetService_; }
  TMemDataSet* DataSet() const { return dataSet_; }

 private:
  TDataSetService* dataSetService_;
  TMemDataSet* dataSet_;
};

class TDataSetService : public TObject {
  TERVANE_CLASS(TDataSetService, TObject)

 public:
  // Keeps the dataset and creates the updater (CreateDataSetUpdater). A descendant whose
  // CreateDataSetUpdater makes its own updater calls it again from its constructor.
  explicit TDataSetService(TMemDataSet* dataSet);
  TDataSetService(const TDataSetService&) = delete;
  TDataSetService& operator=(const TDataSetService&) = delete;
  ~TDataSetService() override;

  virtual void CreateDataSetUpdater();
  // Frees the current updater and keeps the new one.
  virtual void SetDataSetUpdater(std::unique_ptr<TDataSetUpdater> updater);
  // With the dataset's NumberRange option: value ranges from the descriptor's length and scale.
  virtual void SetNumberRange(TFieldDef* fieldDef);
  // The platform's default field class for the type.
  virtual TFieldClass GetFieldClass(TFieldType fieldType);
  // Before the dataset builds its field definitions.
  virtual void PreInitCursor() {}

  // Rowset XML: the column's type attributes, its other attributes (name, number, nullability...)
  // and the text of its value.
  virtual void WriteFieldXMLDataType(TField* field, TFieldDesc* desc, XmlTextWriter& writer);
  virtual void WriteFieldXMLAttributes(TField* field, TFieldDesc* desc, XmlTextWriter& writer,
                                       const AnsiString& fieldName);
  // The document is UTF-16, so the value's text is too: wide text keeps every character.
  virtual void GetFieldXMLValue(TField* field, TFieldDesc* desc, WideString& text);

  // Provider properties; every id belongs to a descendant (EAssertionFailed here).
  virtual bool SetProp(Integer prop, const Variant& value);
  virtual bool GetProp(Integer prop, Variant& value);

  void FreeDataSetUpdater() { updater_.reset(); }
  TDataSetUpdater* Updater() const { return updater_.get(); }
  TMemDataSet* DataSet() const { return dataSet_; }

 private:
  TMemDataSet* dataSet_;
  std::unique_ptr<TDataSetUpdater> updater_;
};

}  // namespace tervane
