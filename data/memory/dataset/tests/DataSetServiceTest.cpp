// The service and updater bases of the memory dataset: ownership of the updater, the service
// class a dataset asks for, provider properties and value ranges from column sizes.
#include <gtest/gtest.h>

#include "data/memory/dataset/DataSetService.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"

namespace tervane::test {
namespace {

class TCountedUpdater : public TDataSetUpdater {
  TERVANE_CLASS(TCountedUpdater, TDataSetUpdater)
 public:
  TCountedUpdater(TDataSetService* service, int& destroyed) : TDataSetUpdater(service), destroyed_(destroyed) {}
  ~TCountedUpdater() override { ++destroyed_; }

 private:
  int& destroyed_;
};

TEST(DataSetService, OwnsOneUpdaterAtATime) {
  TTestMemDataSet dataSet({{"ID", dtInt32}});
  TDataSetService* service = dataSet.DataSetService();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->DataSet(), &dataSet);
  ASSERT_NE(service->Updater(), nullptr);  // the constructor made the base updater
  EXPECT_EQ(service->Updater()->DataSetService(), service);
  EXPECT_EQ(service->Updater()->DataSet(), &dataSet);

  int destroyed = 0;
  service->SetDataSetUpdater(std::make_unique<TCountedUpdater>(service, destroyed));
  service->SetDataSetUpdater(std::make_unique<TCountedUpdater>(service, destroyed));
  EXPECT_EQ(destroyed, 1);  // replacing frees the previous one
  service->FreeDataSetUpdater();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(service->Updater(), nullptr);

  // Without an updater the record-set hooks do nothing: editing still works.
  dataSet.Open();
  dataSet.Append();
  dataSet.FieldByName("ID")->SetAsInteger(1);
  dataSet.Post();
  EXPECT_EQ(dataSet.RecordCount(), 1);
  dataSet.Close();

  service->SetDataSetUpdater(std::make_unique<TCountedUpdater>(service, destroyed));
  dataSet.SetDataSetService(std::make_unique<TDataSetService>(&dataSet));
  EXPECT_EQ(destroyed, 3);  // the service took its updater with it
}

TEST(DataSetService, BaseAnswersNeutrally) {
  TTestMemDataSet dataSet({{"ID", dtInt32}});
  TDataSetService& service = *dataSet.DataSetService();
  TDataSetUpdater& updater = *service.Updater();
  EXPECT_TRUE(updater.PerformAppend());
  EXPECT_TRUE(updater.PerformDelete());
  EXPECT_TRUE(updater.PerformUpdate());
  EXPECT_TRUE(updater.PerformRevertItem());
  EXPECT_TRUE(updater.PerformUpdatesApplied());
  EXPECT_TRUE(updater.PerformCancelUpdates());
  EXPECT_FALSE(updater.IsBatchUpdate());
  EXPECT_FALSE(updater.IsBatchFull());
  EXPECT_TRUE(service.GetFieldClass(ftInteger) == DefaultFieldClass(ftInteger));
  Variant value;
  EXPECT_THROW(service.SetProp(1, Variant(1)), EAssertionFailed);
  EXPECT_THROW(service.GetProp(1, value), EAssertionFailed);
  EXPECT_THROW(TDataSetUpdater(nullptr), EAssertionFailed);
}

// A provider's service, which the dataset installs in place of the base one when it needs it.
class TProviderService : public TDataSetService {
  TERVANE_CLASS(TProviderService, TDataSetService)
 public:
  explicit TProviderService(TMemDataSet* dataSet) : TDataSetService(dataSet) {}
  TFieldClass GetFieldClass(TFieldType fieldType) override {
    ++fieldClassCalls;
    return TDataSetService::GetFieldClass(fieldType);
  }
  void PreInitCursor() override { ++preInitCalls; }
  int fieldClassCalls = 0;
  int preInitCalls = 0;
};

class TProviderDataSet : public TTestMemDataSet {
 public:
  using TTestMemDataSet::TTestMemDataSet;
  TDataSetServiceClass GetDataSetServiceClass() override { return TDataSetServiceClass::Of<TProviderService>(); }
};

TEST(DataSetService, DataSetRecreatesAServiceOfAnotherClass) {
  TProviderDataSet dataSet({{"ID", dtInt32}}, {{Variant(1)}});
  EXPECT_STREQ(dataSet.DataSetService()->ClassName(), "TDataSetService");  // made by the base constructor
  dataSet.Open();
  auto* service = dynamic_cast<TProviderService*>(dataSet.DataSetService());
  ASSERT_NE(service, nullptr);
  EXPECT_GT(service->fieldClassCalls, 0);  // the default fields asked it for their classes
  EXPECT_EQ(service->preInitCalls, 1);
  dataSet.Close();
  dataSet.Open();
  EXPECT_EQ(dataSet.DataSetService(), service);  // of the right class: kept
}

// Value ranges from the columns' lengths and scales ----------------------------------------------------

struct RangeCase {
  const char* field;
  Variant value;
  bool accepted;
};

TEST(DataSetServiceNumberRange, RangesFollowTheColumnSizes) {
  TTestMemDataSet dataSet({{"I4", dtInt32, 4},
                           {"S2", dtInt16, 2},
                           {"I10", dtInt32, 10},
                           {"L12", dtInt64, 12},
                           {"F52", dtFloat, 5, 2},
                           {"F0", dtFloat, 0},
                           {"F16", dtFloat, 16, 2}},
                          {{Variant(0), Variant(0), Variant(0), Variant(static_cast<Int64>(0)), Variant(0.0), Variant(0.0), Variant(0.0)}});
  dataSet.SetNumberRange(true);
  dataSet.Open();
  const RangeCase cases[] = {
      {"I4", Variant(9999), true},
      {"I4", Variant(-9999), true},
      {"I4", Variant(10000), false},
      {"I4", Variant(-10000), false},
      {"S2", Variant(99), true},
      {"S2", Variant(100), false},
      // Ten digits do not fit a 32-bit range: the type's own range stands.
      {"I10", Variant(2147483647), true},
      {"L12", Variant(static_cast<Int64>(999999999999LL)), true},
      {"L12", Variant(static_cast<Int64>(1000000000000LL)), false},
      {"F52", Variant(999.99), true},
      {"F52", Variant(-999.99), true},
      {"F52", Variant(1000.0), false},
      {"F0", Variant(1e12), true},
      {"F16", Variant(1e20), true},
  };
  dataSet.Edit();
  for (const RangeCase& c : cases) {
    TField* field = dataSet.FieldByName(c.field);
    if (c.accepted) {
      EXPECT_NO_THROW(field->SetValue(c.value)) << c.field << " " << c.value.AsString();
    } else {
      EXPECT_THROW(field->SetValue(c.value), EDatabaseError) << c.field << " " << c.value.AsString();
    }
  }
  dataSet.Cancel();
  EXPECT_EQ(dynamic_cast<TFloatField*>(dataSet.FieldByName("F52"))->Precision(), 5);

  // Off, the same values pass.
  dataSet.Close();
  dataSet.SetNumberRange(false);
  dataSet.Open();
  dataSet.Edit();
  EXPECT_NO_THROW(dataSet.FieldByName("I4")->SetAsInteger(10000));
  dataSet.Cancel();
}

TEST(DataSetServiceNumberRange, AMismatchedFieldFailsTheCompatibilityCheck) {
  TTestMemDataSet dataSet({{"N", dtInt32, 4}});
  // A definition of a type the field does not match fails the compatibility check.
  TFieldDef def(nullptr);
  def.SetName("N");
  def.SetDataType(ftFloat);
  dataSet.Open();
  EXPECT_THROW(dataSet.DataSetService()->SetNumberRange(&def), EDatabaseError);
}

}  // namespace
}  // namespace tervane::test
