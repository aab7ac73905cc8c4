// Building the address-book tree model for 200 departments and 5,000
// persons and walking it once through index and rowCount, against a
// QStandardItemModel of the same shape built and walked the same way.

#include <QHash>
#include <QStandardItemModel>

#include <functional>

#include "benchmark/benchmark.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_model.h"

namespace {

const AddressBookFixture& book() {
  static const AddressBookFixture b = AddressBookFixture::make(200, 5000);
  return b;
}

int walk(const QAbstractItemModel& model, const QModelIndex& parent) {
  int rows = model.rowCount(parent);
  int count = rows;
  for (int r = 0; r < rows; ++r)
    count += walk(model, model.index(r, 0, parent));
  return count;
}

void BM_TreeModel(benchmark::State& state) {
  for (auto _ : state) {
    TreeModel model({"t"});
    book().fillTree(&model);
    benchmark::DoNotOptimize(walk(model, QModelIndex()));
  }
}
BENCHMARK(BM_TreeModel)->Unit(benchmark::kMillisecond);

// The reference: the same rows as standard items holding the same records.
void BM_StandardItemModel(benchmark::State& state) {
  for (auto _ : state) {
    QStandardItemModel model;
    QHash<int, QStandardItem*> byId;
    QStandardItem* root = model.invisibleRootItem();
    for (const auto& d : book().departments) {
      auto* item = new QStandardItem;
      item->setData(QVariant::fromValue(static_cast<void*>(d.data())), Qt::UserRole);
      byId.value(d->getParentId(), root)->appendRow(item);
      byId.insert(d->getId(), item);
    }
    for (const auto& p : book().persons) {
      auto* item = new QStandardItem;
      item->setData(QVariant::fromValue(static_cast<void*>(p.data())), Qt::UserRole);
      byId.value(p->getDepartIdText().toInt(), root)->appendRow(item);
    }
    benchmark::DoNotOptimize(walk(model, QModelIndex()));
  }
}
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
