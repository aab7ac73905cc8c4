// A meeting list of 99 cards (topic, date, creator, five avatars and the
// overflow badge each) built and painted whole once, against a QListView
// over a QStandardItemModel of 99 text rows of the same height with the
// default delegate, in the same run. Run with --benchmark_repetitions=5
// and compare the medians.

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include "benchmark/benchmark.h"
#include "mainwindow/lists/conf_info_list_view.h"
#include "shell/font_alias.h"

namespace {

constexpr int kRows = 99;
constexpr int kWidth = 400;

QList<ConferenceBriefInfo> meetings() {
  QList<ConferenceBriefInfo> out;
  for (int i = 0; i < kRows; ++i) {
    ConferenceBriefInfo info;
    info.ConfID = QString::number(81000000 + i);
    info.Topic = "Weekly planning review " + QString::number(i);
    info.CreaterName = "Creator " + QString::number(i % 7);
    info.StartTime = 1797674400 + i * 600;
    info.State = 1;
    for (int m = 0; m < 12; ++m) {
      Agent_ConfMemberEntry member;
      member.memberId = "user" + QString::number((i + m) % 40);
      member.field2 = "Member " + QString::number((i + m) % 40);
      info.Members << member;
    }
    out << info;
  }
  return out;
}

void paintWhole(QWidget* view, QImage* image) {
  QPainter painter(image);
  view->render(&painter);
}

void BM_ConfInfoListView(benchmark::State& state) {
  const QList<ConferenceBriefInfo> infos = meetings();
  QImage image(kWidth, kRows * ConfInfoListView::kRowHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    ConfInfoListView view;
    view.setMaxVisibleRows(99);
    view.resize(kWidth, 0);
    view.addConferences(infos);
    paintWhole(&view, &image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ConfInfoListView)->Unit(benchmark::kMillisecond);

void BM_PlainListView(benchmark::State& state) {
  const QList<ConferenceBriefInfo> infos = meetings();
  QImage image(kWidth, kRows * ConfInfoListView::kRowHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QListView view;
    QStandardItemModel model;
    view.setModel(&model);
    view.resize(kWidth, kRows * ConfInfoListView::kRowHeight);
    for (const ConferenceBriefInfo& info : infos) {
      QStandardItem* item = new QStandardItem(info.Topic);
      item->setSizeHint(QSize(0, ConfInfoListView::kRowHeight));
      model.appendRow(item);
    }
    paintWhole(&view, &image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PlainListView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The client's fonts, as the program has them.
  installFontAlias();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
