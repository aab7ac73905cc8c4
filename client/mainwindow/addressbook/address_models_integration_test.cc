// The address book the fake account platform serves (5,000 persons in 200
// departments), fetched and read by the REST client on its own thread,
// goes into the tree, search and check models: each passes Qt's model
// checker and files every person under the department its record names.

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "mainwindow/addressbook/department_users_item_model.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_model.h"
#include "mainwindow/addressbook/tree_model_search.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/thread_handover.h"

namespace {

using rtcimp::testing::RestServiceFixture;

// Runs the calling thread's event loop while it waits, so queued signals still arrive. The
// condition is tested once more at the end, so one that comes true during the last round counts
// even past the limit.
bool waitFor(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Every person row of |model| below |parent|, checked against the
// department row it sits in; returns the count.
int personsPlaced(const AddressTreeModel& model,
                  const QModelIndex& parent,
                  int departmentId) {
  int count = 0;
  for (int r = 0; r < model.rowCount(parent); ++r) {
    const QModelIndex i = model.index(r, 0, parent);
    const auto* item = static_cast<const TreeItem*>(i.internalPointer());
    if (item->type() == TreeItem::kPerson) {
      // The cast is valid only because the item's type was checked first; department rows hold a
      // different record class.
      const auto* p =
          static_cast<const AddressBookPerson*>(item->itemData().data());
      EXPECT_EQ(departmentId, p->getDepartIdText().toInt()) << p->getName().toStdString();
      ++count;
    } else {
      // Passes the department's own id down, so persons are compared with the row directly above
      // them and not with a more distant ancestor. The outermost call passes 0, which a person
      // lying directly under the root would have to name.
      count += personsPlaced(model, i, item->itemData()->getId());
    }
  }
  return count;
}

TEST(AddressModelsOutsideTest, TheServedAddressBookFillsAllThreeModels) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
  registerHttpMetaTypes();
  RestServiceFixture service(RestServiceFixture::kHttps);
  ASSERT_TRUE(service.ok()) << service.error();
  ASSERT_TRUE(service.SetAccount("qr0Sgn", "", 5000, 200));
  QTemporaryDir root;
  CHttpHandle handle;
  HttpSender sender;
  QThread thread;
  // Set while the handle still belongs to this thread and before any request, so the worker finds
  // both values in place.
  handle.setCaFile(QString::fromStdString(service.ca()));
  handle.setDataRoot(root.path() + "/");
  sender.initConnect(&handle);
  handle.moveToThread(&thread);
  thread.start();

  Q_EMIT sender.sig_http_AddressBook_request(
      "demo", "demo1234", QString::fromStdString(service.url()));
  // The result is kept instead of asserted here: a failed ASSERT returns at once, and destroying a
  // QThread that is still running aborts the process.
  const bool loaded =
      waitFor([&] { return handle.getPersonById("person4999").size() == 1; });
  QSignalSpy book(&handle, &CHttpHandle::sig_get_AddressBook_respond);
  // Called directly from this thread once the data is there, so the spy has its signal as soon as
  // the call returns.
  if (loaded)
    handle.emitAddressBook();
  // An object can only be pushed to another thread from the one it lives in, so this runs on the
  // worker and has to come before quit().
  runOnThread(&thread, [&] { handle.moveToThread(qApp->thread()); });
  thread.quit();
  thread.wait();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(1, book.size());

  AddressBookFixture served{book[0][0].value<DepartmentList>(),
                            book[0][1].value<PersonList>()};
  ASSERT_EQ(200, served.departments.size());
  ASSERT_EQ(5000, served.persons.size());

  TreeModel tree({QString::fromUtf8("通讯录")});
  // Attached to the still empty model so that it also checks the signals sent while the rows go
  // in; Fatal ends the run at the first breach.
  QAbstractItemModelTester treeTester(
      &tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
  served.fillTree(&tree);
  EXPECT_EQ(5000, personsPlaced(tree, QModelIndex(), 0));

  TreeModelSearch search({QString::fromUtf8("搜索结果")});
  QAbstractItemModelTester searchTester(
      &search, QAbstractItemModelTester::FailureReportingMode::Fatal);
  served.fillFlat(&search);
  EXPECT_EQ(5000, search.rowCount());

  DepartmentUsersItemModel checks;
  QAbstractItemModelTester checksTester(
      &checks, QAbstractItemModelTester::FailureReportingMode::Fatal);
  checks.AadapterDepartmentPersonItemsModel(served.departments,
                                            served.persons);
  EXPECT_EQ(1, checks.rowCount());  // the head office
  for (const auto& p : served.persons) {
    const DepartmentUsersItem* item = checks.findPersonItem(p->getId());
    ASSERT_NE(nullptr, item);
    // A null parent has to stop the test here, as the next line reads through it.
    ASSERT_NE(nullptr, item->parentItem) << p->getId();
    EXPECT_EQ(p->getDepartIdText().toInt(), item->parentItem->departmentId);
  }
}

}  // namespace
