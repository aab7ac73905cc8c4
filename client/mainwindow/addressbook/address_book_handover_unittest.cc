// Records are filled on one thread and handed over to the GUI thread by a
// queued signal, which then reads them and writes check states: the
// hand-over must be the only thing the two threads share.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QThread>

#include <thread>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"
#include "gtest/gtest.h"
#include "shell/display_helpers.h"

namespace {

using PersonList = QList<QSharedPointer<AddressBookPerson>>;

class RecordFiller : public QObject {
  Q_OBJECT
 public:
  void fill(int count) {
    PersonList persons;
    auto department = QSharedPointer<AddressBookDepartment>::create();
    department->readFromJson(
        QJsonObject{{"departId", "7"}, {"departName", "D"}});
    for (int i = 0; i < count; ++i) {
      auto p = QSharedPointer<AddressBookPerson>::create();
      p->readFromJson(QJsonObject{{"id", i + 1},
                                  {"name", QString("n%1").arg(i)},
                                  {"departId", 7},
                                  {"userId", QString("u%1").arg(i)}});
      p->setDepartmentName(department->getName());
      department->addPerson(p->getId(), p);
      persons << p;
    }
    colourOnWorker = avatarColorList().value(count % 10);
    Q_EMIT filled(persons, department);
  }
  QString colourOnWorker;

 Q_SIGNALS:
  void filled(PersonList persons,
              QSharedPointer<AddressBookDepartment> department);
};

TEST(AddressBookHandoverTest, RecordsFilledOnAWorkerAreReadOnTheGuiThread) {
  qRegisterMetaType<PersonList>("PersonList");
  qRegisterMetaType<QSharedPointer<AddressBookDepartment>>(
      "QSharedPointer<AddressBookDepartment>");
  RecordFiller filler;
  PersonList received;
  QSharedPointer<AddressBookDepartment> receivedDepartment;
  QObject gui;
  QObject::connect(
      &filler, &RecordFiller::filled, &gui,
      [&](PersonList persons, QSharedPointer<AddressBookDepartment> d) {
        EXPECT_EQ(QThread::currentThread(), gui.thread());
        received = persons;
        receivedDepartment = d;
      },
      Qt::QueuedConnection);
  // A plain thread, so that the sanitizer sees its start and its end: Qt's
  // own locks are futexes it cannot see. The signal is delivered after the
  // join, by the GUI thread's event loop.
  std::thread worker([&] { filler.fill(5000); });
  const QString colourOnGui = avatarColorList().value(5000 % 10);
  worker.join();
  EXPECT_TRUE(received.isEmpty());
  QElapsedTimer limit;
  limit.start();
  while (received.isEmpty() && limit.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_EQ(5000, received.size());
  EXPECT_EQ(5000, receivedDepartment->getPersonCount());
  EXPECT_EQ(colourOnGui, filler.colourOnWorker);
  EXPECT_EQ(QString("#f6b565"), colourOnGui);
  int sum = 0;
  for (const auto& p : received) {
    p->setCheckState(p->getId() % 3);
    sum += p->getId();
  }
  EXPECT_EQ(5000 * 5001 / 2, sum);
  EXPECT_EQ(2, receivedDepartment->getPersons().value(2)->getCheckState());
  EXPECT_EQ("7", received.last()->getDepartIdText());
}

}  // namespace

#include "address_book_handover_unittest.moc"
