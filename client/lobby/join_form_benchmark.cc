// Building the join page's form (setupUi with its texts) against a bare
// loop that creates the same objects, class for class, under the same
// parents and in the same layouts, with no property or text set.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "ui_joinpage.h"

namespace {

struct Line {
  QString name, cls, parent;
};

QList<Line> g_objects;
QMap<QString, QStringList> g_items;

void readTree() {
  QFile file(NYX_LOBBY_TESTDATA "/joinpage_tree.txt");
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    abort();
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith("object ")) {
      const QStringList f = line.split(' ');
      g_objects.append({f[1], f[2], f[3]});
    } else if (line.startsWith("items ")) {
      const int colon = line.indexOf(':');
      const QString rest = line.mid(colon + 1).trimmed();
      g_items[line.mid(6, colon - 6)] =
          rest.isEmpty() ? QStringList() : rest.split(", ");
    }
  }
}

QWidget* makeWidget(const QString& cls, QWidget* parent) {
  static const QMap<QString, std::function<QWidget*(QWidget*)>> make = {
      {"QWidget", [](QWidget* p) { return new QWidget(p); }},
      {"QLabel", [](QWidget* p) { return new QLabel(p); }},
      {"QLineEdit", [](QWidget* p) { return new QLineEdit(p); }},
      {"QPushButton", [](QWidget* p) { return new QPushButton(p); }},
      {"QCheckBox", [](QWidget* p) { return new QCheckBox(p); }},
      {"QComboBox", [](QWidget* p) { return new QComboBox(p); }},
      {"QTreeView", [](QWidget* p) { return new QTreeView(p); }},
      {"QListWidget", [](QWidget* p) { return new QListWidget(p); }},
      {"QStackedWidget", [](QWidget* p) { return new QStackedWidget(p); }},
      {"QGroupBox", [](QWidget* p) { return new QGroupBox(p); }},
  };
  return make.value(cls)(parent);
}

void BM_SetupUi(benchmark::State& state) {
  for (auto _ : state) {
    QWidget page;
    Ui_joinpage ui;
    ui.setupUi(&page);
    benchmark::DoNotOptimize(ui.btn_invite_ok);
  }
}
BENCHMARK(BM_SetupUi)->Unit(benchmark::kMillisecond);

// The reference: the same tree from the table, in one pass.
void BM_BareTree(benchmark::State& state) {
  for (auto _ : state) {
    QWidget page;
    QMap<QString, QObject*> made;
    made["joinpage"] = &page;
    for (const Line& l : g_objects) {
      if (l.cls.endsWith("Layout")) {
        QWidget* on =
            l.parent == "-" ? nullptr : static_cast<QWidget*>(made[l.parent]);
        QBoxLayout* layout;
        if (l.cls == "QHBoxLayout")
          layout = on ? new QHBoxLayout(on) : new QHBoxLayout();
        else
          layout = on ? new QVBoxLayout(on) : new QVBoxLayout();
        made[l.name] = layout;
      } else {
        QWidget* parent = static_cast<QWidget*>(made[l.parent]);
        if (l.parent == "stackedWidget")
          parent = nullptr;
        made[l.name] = makeWidget(l.cls, parent);
        if (!parent)
          static_cast<QStackedWidget*>(made["stackedWidget"])
              ->addWidget(static_cast<QWidget*>(made[l.name]));
      }
    }
    for (auto it = g_items.cbegin(); it != g_items.cend(); ++it) {
      auto* layout = static_cast<QBoxLayout*>(made[it.key()]);
      for (const QString& item : it.value()) {
        if (item.startsWith("spacer ")) {
          layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding,
                                          QSizePolicy::Minimum));
        } else if (auto* l = qobject_cast<QLayout*>(made[item])) {
          layout->addLayout(l);
        } else {
          layout->addWidget(static_cast<QWidget*>(made[item]));
        }
      }
    }
    benchmark::DoNotOptimize(made.size());
  }
}
BENCHMARK(BM_BareTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  readTree();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
