// The update statements object: the component checks (circular reference, wrong class), Assign
// leaving the lock text and object, slots cleared when a component is freed, the dataset link,
// Apply running the kind's text, and the updater running an update object's component.

#include "data/access/components/DAUpdateSQL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/tests/DADataSetServiceTestSupport.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "platform/dataset/Fields.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// The callers pass the list as a temporary that dies at the end of the statement, so the setters
// have to take over its contents and cannot keep the list itself.
std::unique_ptr<TStringList> UpdateSQLLinesOf(const char* text) {
  auto lines = std::make_unique<TStringList>();
  lines->SetText(text);
  return lines;
}

// Adds an update object to the dataset that the base fixture provides. The texts and components
// are left empty, so each test fills in the slots it is about.
class DAUpdateSQLTest : public DADataSetServiceTestBase {
 protected:
  // Opens the dataset on one row, ID 1 and PRICE 10. These are the values that turn up as
  // parameters in the executed statements below.
  DAUpdateSQLTest() {
    TTestRows rows;
    rows.Columns = {TableColumn("ID", "orders"), TableColumn("PRICE", "orders")};
    rows.Rows.push_back({Variant(1), Variant(10)});
    SetQuery("SELECT ID, PRICE FROM orders", std::move(rows));
    dataSet->Options().SetStrictUpdate(false);
    dataSet->SetUpdateObject(&updateSQL);
    dataSet->Open();
  }
  // The update object is a member of this class and is destroyed before the base's dataset, so the
  // link is cut first, while both exist.
  ~DAUpdateSQLTest() override { dataSet->SetUpdateObject(nullptr); }

  // Accepts either kind of statement component. A null component fails both casts and gives an
  // empty list, so a query that was never made reads as nothing executed. A command that is not
  // the test provider's makes the reference cast throw.
  static std::vector<AnsiString> ExecutedBy(TComponent* component) {
    TCRCommand* command = nullptr;
    if (auto* query = dynamic_cast<TCustomDADataSet*>(component)) command = query->ICommand();
    if (auto* sql = dynamic_cast<TCustomDASQL*>(component)) command = TDBAccessUtils::GetSQLICommand(sql);
    return command ? dynamic_cast<TTestCommand&>(*command).Log().Texts("Execute") : std::vector<AnsiString>{};
  }
  TDADataSetUpdater& Updater() const { return dynamic_cast<TDADataSetUpdater&>(*Service().Updater()); }

  TCustomDAUpdateSQL updateSQL{nullptr};
};

// The slots accept datasets and SQL components, except the dataset that the update object itself
// serves. That rule needs checking from both sides, because the dataset may be linked before or
// after the component is set.
TEST_F(DAUpdateSQLTest, StatementComponentsMustBeOfTheAllowedClassesAndNotTheDataSet) {
  TComponent button(nullptr);
  TCustomDASQL sql(nullptr);
  TCustomDADataSet other(nullptr);
  EXPECT_EQ(RaisedMessage([&] { updateSQL.SetInsertObject(dataSet.get()); }),
            "Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects");
  EXPECT_EQ(RaisedMessage([&] { updateSQL.SetModifyObject(&button); }),
            "Only TCustomDADataSet and TCustomDASQL objects are allowed in update properties");
  // A refused component must not stay in its slot.
  EXPECT_EQ(updateSQL.InsertObject(), nullptr);
  EXPECT_EQ(updateSQL.ModifyObject(), nullptr);
  // RaisedMessage returns this text when the call throws nothing, so these lines assert that the
  // component, or null, is accepted.
  EXPECT_EQ(RaisedMessage([&] { updateSQL.SetInsertObject(&sql); }), "(no exception)");
  EXPECT_EQ(RaisedMessage([&] { updateSQL.SetRefreshObject(&other); }), "(no exception)");
  EXPECT_EQ(RaisedMessage([&] { updateSQL.SetInsertObject(nullptr); }), "(no exception)");
  updateSQL.SetRefreshObject(nullptr);

  // The dataset's setter checks an update object that names it as its modify object.
  dataSet->SetUpdateObject(nullptr);
  TCustomDAUpdateSQL naming(nullptr);
  naming.SetModifyObject(dataSet.get());  // no dataset yet: accepted
  EXPECT_EQ(RaisedMessage([&] { dataSet->SetUpdateObject(&naming); }),
            "Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects");
  // The check comes before the link is made: after the refusal neither side refers to the other.
  EXPECT_EQ(dataSet->UpdateObject(), nullptr);
  EXPECT_EQ(naming.GetDataSet(), nullptr);
}

TEST_F(DAUpdateSQLTest, AssignCopiesAllButTheLockTextAndObject) {
  TCustomDASQL refresh(nullptr);
  TCustomDASQL lock(nullptr);
  updateSQL.SetInsertSQL(*UpdateSQLLinesOf("INSERT 1"));
  updateSQL.SetModifySQL(*UpdateSQLLinesOf("UPDATE 1"));
  updateSQL.SetDeleteSQL(*UpdateSQLLinesOf("DELETE 1"));
  updateSQL.SetRefreshSQL(*UpdateSQLLinesOf("REFRESH 1"));
  updateSQL.SetLockSQL(*UpdateSQLLinesOf("LOCK 1"));
  updateSQL.SetRefreshObject(&refresh);
  updateSQL.SetLockObject(&lock);

  TCustomDAUpdateSQL target(nullptr);
  TCustomDASQL targetLock(nullptr);
  // The target gets lock values of its own first. Were they empty, a lock slot that Assign left
  // alone could not be told from one that it cleared.
  target.SetLockSQL(*UpdateSQLLinesOf("LOCK 2"));
  target.SetLockObject(&targetLock);
  target.Assign(&updateSQL);
  // The line break comes from the string list, which ends each line with one when its text is read
  // back.
  EXPECT_EQ(target.InsertSQL().Text(), "INSERT 1\r\n");
  EXPECT_EQ(target.ModifySQL().Text(), "UPDATE 1\r\n");
  EXPECT_EQ(target.DeleteSQL().Text(), "DELETE 1\r\n");
  EXPECT_EQ(target.RefreshSQL().Text(), "REFRESH 1\r\n");
  EXPECT_EQ(target.LockSQL().Text(), "LOCK 2\r\n");
  EXPECT_EQ(target.RefreshObject(), &refresh);
  EXPECT_EQ(target.LockObject(), &targetLock);
  // The dataset link is copied along with the texts, so it is taken off the target again before
  // the target is destroyed.
  EXPECT_EQ(target.GetDataSet(), dataSet.get());
  target.SetDataSet(nullptr);
  updateSQL.SetRefreshObject(nullptr);
  updateSQL.SetLockObject(nullptr);
}

TEST_F(DAUpdateSQLTest, FreeingAComponentClearsTheSlotsThatReferToIt) {
  auto refresh = std::make_unique<TCustomDASQL>(nullptr);
  updateSQL.SetRefreshObject(refresh.get());
  // The same component fills two slots, so clearing must go through all of them and not stop at
  // the first match.
  updateSQL.SetModifyObject(refresh.get());
  refresh.reset();
  EXPECT_EQ(updateSQL.RefreshObject(), nullptr);
  EXPECT_EQ(updateSQL.ModifyObject(), nullptr);

  // Freeing the update object detaches it from its dataset; a second dataset takes it over.
  auto owned = std::make_unique<TCustomDAUpdateSQL>(nullptr);
  dataSet->SetUpdateObject(owned.get());
  TCustomDADataSet other(nullptr);
  // An update object serves one dataset at a time: linking it here also has to clear the slot of
  // the dataset that held it.
  other.SetUpdateObject(owned.get());
  EXPECT_EQ(dataSet->UpdateObject(), nullptr);
  EXPECT_EQ(owned->GetDataSet(), &other);
  owned.reset();
  EXPECT_EQ(other.UpdateObject(), nullptr);
}

// Named parameters become question marks, and their values follow the first number in the log, in
// the order of the text. For the update, :PRICE gives 10 and :OLD_ID gives 1, hence "1, 10, 1".
TEST_F(DAUpdateSQLTest, ApplyRunsTheTextOfTheKindBoundToTheRecord) {
  updateSQL.SetModifySQL(*UpdateSQLLinesOf("UPDATE orders SET PRICE = :PRICE WHERE ID = :OLD_ID"));
  updateSQL.SetInsertSQL(*UpdateSQLLinesOf("INSERT INTO orders (ID) VALUES (:ID)"));
  updateSQL.SetDeleteSQL(*UpdateSQLLinesOf("DELETE FROM orders WHERE ID = :ID"));
  updateSQL.Apply(ukDelete);
  updateSQL.Apply(ukModify);
  EXPECT_THAT(ExecutedBy(Updater().UpdateQueryOfKind(stDelete)),
              ElementsAre("Execute(DELETE FROM orders WHERE ID = ?, 1, 1)"));
  EXPECT_THAT(ExecutedBy(Updater().UpdateQueryOfKind(stUpdate)),
              ElementsAre("Execute(UPDATE orders SET PRICE = ? WHERE ID = ?, 1, 10, 1)"));
  // An insert text is set but was not applied, and having a text alone must not execute anything.
  EXPECT_TRUE(ExecutedBy(Updater().UpdateQueryOfKind(stInsert)).empty());
  EXPECT_EQ(updateSQL.GetSQL(ukInsert), &updateSQL.InsertSQL());

  // The update object's texts come before the dataset's own; posting uses them too.
  dataSet->SQLUpdate().SetText("UPDATE never");
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(11));
  dataSet->Post();
  // The log still holds the statement from the earlier Apply, so the last entry is the one to
  // check. It carries the edited price, 11.
  EXPECT_EQ(ExecutedBy(Updater().UpdateQueryOfKind(stUpdate)).back(),
            "Execute(UPDATE orders SET PRICE = ? WHERE ID = ?, 1, 11, 1)");
}

// A dataset that was never opened still holds the memory dataset's service: Apply makes the
// dataset's own before it runs the text.
TEST_F(DAUpdateSQLTest, ApplyOnADataSetNeverOpenedMakesItsService) {
  TServiceTestDataSet fresh(nullptr);
  fresh.SetConnection(connection.get());
  fresh.Options().SetStrictUpdate(false);
  TCustomDAUpdateSQL update(nullptr);
  fresh.SetUpdateObject(&update);
  // Without parameters the text needs no current record, which a dataset that was never opened
  // does not have.
  update.SetModifySQL(*UpdateSQLLinesOf("UPDATE orders SET PRICE = 0 WHERE ID = 1"));
  update.Apply(ukModify);
  // An assertion that stops the test, because the next line dereferences the service.
  ASSERT_NE(fresh.DADataSetService(), nullptr);
  auto* updater = dynamic_cast<TDADataSetUpdater*>(fresh.DADataSetService()->Updater());
  ASSERT_NE(updater, nullptr);
  EXPECT_THAT(ExecutedBy(updater->UpdateQueryOfKind(stUpdate)),
              ElementsAre("Execute(UPDATE orders SET PRICE = 0 WHERE ID = 1, 1)"));
  fresh.SetUpdateObject(nullptr);
}

// With a component in the slot, its own SQL is run for the kind. An empty SQL raises an error on
// Post and does not fall back on another text.
TEST_F(DAUpdateSQLTest, TheUpdaterRunsTheUpdateObjectsComponent) {
  TCustomDASQL modify(nullptr);
  modify.SetConnection(connection.get());
  updateSQL.SetModifyObject(&modify);
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  EXPECT_EQ(RaisedMessage([&] { dataSet->Post(); }),
            "SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
  // Drops the edit that failed to post, so the second attempt starts again from the stored row.
  dataSet->Cancel();

  modify.SQL().SetText("UPDATE orders SET PRICE = :PRICE WHERE ID = :ID");
  dataSet->Edit();
  dataSet->FieldByName("PRICE")->SetValue(Variant(12));
  dataSet->Post();
  EXPECT_THAT(ExecutedBy(&modify), ElementsAre("Execute(UPDATE orders SET PRICE = ? WHERE ID = ?, 1, 12, 1)"));
  // The component ran in place of the updater's own query, so none was made for this kind.
  EXPECT_EQ(Updater().UpdateQueryOfKind(stUpdate), nullptr);
  updateSQL.SetModifyObject(nullptr);
}

}  // namespace
}  // namespace tervane::testing
