// Reading a contact-service reply of 5,000 persons and 300 departments into
// the linked tree with its lookups and head paths, against the JSON parse
// of the same bytes alone, in the same run.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "benchmark/benchmark.h"
#include "http/address_book.h"

namespace {

QByteArray makeReply() {
  QJsonArray departs, users;
  // Ten top departments, each parent of the next ten; listed children
  // first, so that linking has work to do.
  for (int i = 299; i >= 0; --i)
    departs.append(QJsonObject{{"departId", QString::number(i + 1)},
                               {"departName", QString("部门%1").arg(i)},
                               {"parentDepartId", QString::number(i < 10 ? 0 : i / 10)},
                               {"memberCount", 17}});
  for (int i = 0; i < 5000; ++i)
    users.append(QJsonObject{{"id", i + 1},
                             {"name", QString("用户%1").arg(i)},
                             {"position", "工程师"},
                             {"departId", i % 301},
                             {"mobile", QString("1380000%1").arg(i)},
                             {"email", QString("u%1@example.com").arg(i)},
                             {"photoUrl", QString("http://p/%1.png").arg(i)},
                             {"md5", "0123456789abcdef0123456789abcdef"},
                             {"userId", QString("user%1").arg(i)}});
  return QJsonDocument(QJsonObject{{"statusCode", "000000"},
                                   {"statusMsg", "success"},
                                   {"departsInfo", departs},
                                   {"usersInfo", users}})
      .toJson(QJsonDocument::Compact);
}

const QString& reply() {
  static const QString r = QString::fromUtf8(makeReply());
  return r;
}

void BM_ReadAddressBook(benchmark::State& state) {
  for (auto _ : state) {
    AddressBookReading r = readAddressBook(reply(), QJsonArray(), "/data/custom/headFiles/");
    if (r.state.persons.size() != 5000 || r.state.departments.size() != 300)
      state.SkipWithError("reply not read whole");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ReadAddressBook)->Unit(benchmark::kMillisecond);

// The reference: the same body (as the handle has it, a decoded text)
// parsed into a document, nothing else.
void BM_JsonParseAlone(benchmark::State& state) {
  for (auto _ : state) {
    const QJsonDocument doc = QJsonDocument::fromJson(reply().toUtf8());
    benchmark::DoNotOptimize(doc.isObject());
  }
}
BENCHMARK(BM_JsonParseAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
