// Reading an address-book reply of 5,000 persons and 300 departments into
// records, against parsing the same bytes and walking the same values into
// locals: what the records cost over the JSON parse they rest on.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QVector>

#include "benchmark/benchmark.h"
#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"

namespace {

// Ids take the reply form: digit strings for departments, numbers for persons. With i / 10 as the
// parent, departments 1 to 10 get parent 0, 11 to 20 get parent 1, and so on; 300 sits under 29,
// 29 under 2 and 2 under 0.
QByteArray makeReply() {
  QJsonArray departs, users;
  for (int i = 0; i < 300; ++i)
    departs.append(QJsonObject{{"departId", QString::number(i + 1)},
                               {"departName", QString("部门%1").arg(i)},
                               {"parentDepartId", QString::number(i / 10)},
                               {"memberCount", 17}});
  // i % 300 + 1 spreads the persons over the ids 1 to 300. As 5000 is 16 * 300 + 200, departments
  // 1 to 200 get 17 persons and the others 16.
  for (int i = 0; i < 5000; ++i)
    users.append(QJsonObject{{"id", i + 1},
                             {"name", QString("用户%1").arg(i)},
                             {"position", "工程师"},
                             {"departId", i % 300 + 1},
                             {"mobile", QString("1380000%1").arg(i)},
                             {"email", QString("u%1@example.com").arg(i)},
                             {"photoUrl", QString("http://p/%1.png").arg(i)},
                             {"md5", "0123456789abcdef0123456789abcdef"},
                             {"userId", QString("user%1").arg(i)}});
  return QJsonDocument(
             QJsonObject{{"departsInfo", departs}, {"usersInfo", users}})
      .toJson(QJsonDocument::Compact);
}

const QByteArray& reply() {
  // Built on the first call and kept, so later iterations of both benchmarks parse the same bytes
  // without paying for their making.
  static const QByteArray r = makeReply();
  return r;
}

void BM_ReadFromJson(benchmark::State& state) {
  for (auto _ : state) {
    // The parse stays inside the timed loop here and in BM_ParseAndWalk, so the difference between
    // the two times is what the records add.
    const QJsonObject root = QJsonDocument::fromJson(reply()).object();
    QVector<QSharedPointer<AddressBookDepartment>> departments;
    QVector<QSharedPointer<AddressBookPerson>> persons;
    for (const QJsonValue& v : root.value("departsInfo").toArray()) {
      auto d = QSharedPointer<AddressBookDepartment>::create();
      d->readFromJson(v.toObject());
      departments << d;
    }
    for (const QJsonValue& v : root.value("usersInfo").toArray()) {
      auto p = QSharedPointer<AddressBookPerson>::create();
      p->readFromJson(v.toObject());
      persons << p;
    }
    benchmark::DoNotOptimize(departments.data());
    benchmark::DoNotOptimize(persons.data());
  }
}
BENCHMARK(BM_ReadFromJson)->Unit(benchmark::kMillisecond);

// The reference: the same parse and the same values taken out, kept in
// plain locals.
void BM_ParseAndWalk(benchmark::State& state) {
  static const char* const kDepartKeys[] = {"departId", "departName",
                                            "parentDepartId", "memberCount"};
  // Both key lists have to match what makeReply writes, or the walk takes out fewer values than
  // the reply holds. One iteration looks up 300 * 4 + 5000 * 9 = 46,200 values.
  static const char* const kUserKeys[] = {"id",       "name",   "position",
                                          "departId", "mobile", "email",
                                          "photoUrl", "md5",    "userId"};
  for (auto _ : state) {
    const QJsonObject root = QJsonDocument::fromJson(reply()).object();
    qint64 n = 0;
    QString last;
    for (const QJsonValue& v : root.value("departsInfo").toArray()) {
      const QJsonObject o = v.toObject();
      for (const char* k : kDepartKeys) {
        const QJsonValue x = o.value(QLatin1String(k));
        // The kind of the value decides where it goes: a person gives seven strings and two
        // numbers, a department three strings and one number.
        if (x.isString())
          last = x.toString();
        else
          n += x.toInt();
      }
    }
    for (const QJsonValue& v : root.value("usersInfo").toArray()) {
      const QJsonObject o = v.toObject();
      for (const char* k : kUserKeys) {
        const QJsonValue x = o.value(QLatin1String(k));
        if (x.isString())
          last = x.toString();
        else
          n += x.toInt();
      }
    }
    // Without a use of both results the compiler would be free to drop the walk.
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(last.data());
  }
}
BENCHMARK(BM_ParseAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
