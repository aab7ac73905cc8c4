// One keystroke in an invitee picker's search field over 5,000 persons
// (the search model rebuilt and set on its view, the replaced one freed)
// against a bare loop of QString::contains over the same mobiles and
// names. Medians of repeated runs; the target is at most 3 times the loop.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "lobby/loginjoin.h"

namespace {

constexpr int kPersons = 5000;
// Alternating texts, so that every keystroke builds a new list.
const char* const kTexts[] = {"user 12", "user 13"};

QString book() {
  QString users;
  for (int i = 0; i < kPersons; ++i) {
    users += QString(R"(%1{"id":%2,"departId":1,"userId":"u%2","name":"User %2","mobile":"1%3"})")
                 .arg(i ? "," : "")
                 .arg(i + 1)
                 .arg(i + 1, 10, 10, QChar('0'));
  }
  return QString(R"({"statusCode":"000000","statusMsg":"success","departsInfo":[
      {"departId":"1","departName":"A","parentDepartId":"0"}],"usersInfo":[)") +
         users + "]}";
}

void BM_Keystroke(benchmark::State& state) {
  loginjoin page;
  page.setSelfPersonSource([] { return CHttpHandle::instance()->getPersonById("u1"); });
  page.m_pickMode = loginjoin::kPickCreate;
  CHttpHandle::instance()->emitAddressBook();
  int i = 0;
  for (auto _ : state) {
    page.slot_textChangedSearch(QString::fromUtf8(kTexts[i++ % 2]));
    page.flushSearch();
  }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ContainsLoop(benchmark::State& state) {
  QStringList mobiles, names;
  for (int i = 1; i <= kPersons; ++i) {
    const QSharedPointer<AddressBookPerson> p =
        CHttpHandle::instance()->getPersonById(QString("u%1").arg(i)).value(0);
    mobiles << p->getMobile();
    names << p->getName();
  }
  int i = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(kTexts[i++ % 2]);
    int found = 0;
    for (int k = 0; k < kPersons; ++k) {
      if (mobiles[k].contains(text) || names[k].contains(text, Qt::CaseInsensitive))
        ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ContainsLoop)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (!CHttpHandle::instance()->parseAddressBook(book()))
    abort();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
