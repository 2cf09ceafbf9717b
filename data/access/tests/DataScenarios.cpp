/*
 * Carries one scenario from set-up to tear-down: a provider is made from the test parameter, the
 * name suffix is derived and the main connection opened, which the helpers use unless given
 * another. Rows reads a throwaway dataset through AllRows and CurrentRow, and Scalar cuts its
 * answer out of Rows. Tables and datasets are recorded as they are made, and tear-down works from
 * those records.
 */
#include "data/access/tests/DataScenarios.h"

#include <atomic>

#include "platform/dataset/Fields.h"
#include "platform/system/Process.h"

namespace tervane::testing {

namespace {
// Incremented before use, so the first test of process 4120 gets the suffix "_4120_1".
std::atomic<int> testCounter{0};
}  // namespace

void DataScenarioTest::SetUp() {
  provider = GetParam().create();
  suffix_ = "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++testCounter);
  connection = NewConnection();
}

void DataScenarioTest::TearDown() {
  dataSets_.clear();
  // Ended before the drops, since locks this session still held could make DROP TABLE wait.
  second_.reset();
  if (connection && connection->Connected()) {
    // Drops inside a transaction that never commits would be undone. The rollback may itself
    // remove tables, hence IF EXISTS below.
    if (connection->InTransaction()) connection->Rollback();
    for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) Exec("DROP TABLE IF EXISTS " + *it);
  }
  connection.reset();
}

std::unique_ptr<TCustomDAConnection> DataScenarioTest::NewConnection() {
  std::unique_ptr<TCustomDAConnection> result = provider->CreateConnection();
  result->SetLoginPrompt(false);
  provider->Configure(*result);
  result->Open();
  return result;
}

AnsiString DataScenarioTest::UniqueName(const std::string& base) const { return base + suffix_; }

AnsiString DataScenarioTest::CreateTable(const std::string& base, const AnsiString& columns) {
  AnsiString name = UniqueName(base);
  Exec("CREATE TABLE " + name + " (" + columns + ")");
  tables_.push_back(name);
  return name;
}

void DataScenarioTest::Exec(const AnsiString& sql, TCustomDAConnection* on) {
  (on ? on : connection.get())->ExecSQL(sql, {});
}

std::vector<std::string> DataScenarioTest::Rows(const AnsiString& sql, TCustomDAConnection* on) {
  std::unique_ptr<TCustomDADataSet> dataSet = provider->CreateDataSet(nullptr);
  dataSet->SetConnection(on ? on : connection.get());
  dataSet->SQL().SetText(sql);
  dataSet->Open();
  return AllRows(*dataSet);
}

std::string DataScenarioTest::Scalar(const AnsiString& sql, TCustomDAConnection* on) {
  const std::vector<std::string> rows = Rows(sql, on);
  if (rows.empty()) return {};
  // For "17|Name17|2" this gives "17"; with a single field find returns npos and substr keeps the
  // whole row.
  return rows.front().substr(0, rows.front().find('|'));
}

TCustomDADataSet& DataScenarioTest::NewDataSet(const AnsiString& sql, TCustomDAConnection* on) {
  // Held by pointer, so references handed out earlier stay valid when the vector grows.
  dataSets_.push_back(provider->CreateDataSet(nullptr));
  TCustomDADataSet& dataSet = *dataSets_.back();
  dataSet.SetConnection(on ? on : connection.get());
  if (!sql.empty()) dataSet.SQL().SetText(sql);
  return dataSet;
}

TCustomDAConnection& DataScenarioTest::SecondConnection() {
  if (!second_) second_ = NewConnection();
  return *second_;
}

std::string DataScenarioTest::CurrentRow(const TCustomDADataSet& dataSet) {
  std::string row;
  for (Integer i = 0; i < dataSet.FieldCount(); ++i) {
    if (i > 0) row += '|';
    const TField* field = dataSet.Fields()[i];
    row += field->IsNull() ? std::string("<null>") : std::string(field->AsString());
  }
  return row;
}

std::vector<std::string> DataScenarioTest::AllRows(TCustomDADataSet& dataSet) {
  std::vector<std::string> rows;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) rows.push_back(CurrentRow(dataSet));
  return rows;
}

}  // namespace tervane::testing
