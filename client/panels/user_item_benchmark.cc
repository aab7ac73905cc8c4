// 500 participant rows made and refreshed (name, avatar, microphone and
// camera icons read once and shared), against 500 rows of plain labels
// given the same pictures and texts.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "core/avatars.h"
#include "panels/c_user_item.h"
#include "panels/panel_icons.h"

namespace {

constexpr int kRows = 500;

vexo::nyx::User user(int i) {
  vexo::nyx::User u;
  u.userId = "user" + std::to_string(i) + "@20";
  u.userName = "User " + std::to_string(i);
  return u;
}

void BM_UserItems(benchmark::State& state) {
  for (auto _ : state) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    std::vector<CUserItem*> rows;
    for (int i = 0; i < kRows; ++i) {
      auto* item = new CUserItem(user(i), &column);
      item->setHost(i == 0);
      item->setPlatformText("PC");
      item->updateItem();
      item->setAudioState(true);
      item->setVideoState(true);
      layout->addWidget(item);
      rows.push_back(item);
    }
    QCoreApplication::sendPostedEvents();
    for (CUserItem* item : rows) {
      item->setAudioState(false);
      item->setVideoState(false);
      item->updateItem();
    }
    // What the program's event loop does between the list's updates: the
    // rows' posted layout and child events are handled, not left to pile
    // up for the teardown to search.
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(rows.back()->nameText());
  }
}
BENCHMARK(BM_UserItems)->Unit(benchmark::kMillisecond);

struct PlainRow {
  QLabel* avatar;
  QLabel* name;
  QLabel* audio;
  QLabel* video;
};

void BM_PlainLabels(benchmark::State& state) {
  const QPixmap audioOn = panelIcon("custom/images/bt_audio_open.png");
  const QPixmap audioOff = panelIcon("custom/images/bt_audio_close.png");
  const QPixmap videoOn = panelIcon("custom/images/bt_video_open.png");
  const QPixmap videoOff = panelIcon("custom/images/bt_video_close.png");
  for (auto _ : state) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    std::vector<PlainRow> rows;
    for (int i = 0; i < kRows; ++i) {
      auto* row = new QWidget(&column);
      auto* line = new QHBoxLayout(row);
      const QString id = QString("user%1").arg(i);
      PlainRow r{new QLabel(row), new QLabel(row), new QLabel(row), new QLabel(row)};
      r.avatar->setPixmap(cachedAvatar(id, QString("User %1").arg(i), 40, 40, true));
      r.name->setText(QString("User %1").arg(i) + (i == 0 ? " (host)" : ""));
      r.audio->setPixmap(audioOn);
      r.video->setPixmap(videoOn);
      for (QLabel* l : {r.avatar, r.name, r.audio, r.video})
        line->addWidget(l);
      layout->addWidget(row);
      rows.push_back(r);
    }
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < kRows; ++i) {
      rows[i].audio->setPixmap(audioOff);
      rows[i].video->setPixmap(videoOff);
      rows[i].name->setText(QString("User %1").arg(i));
      rows[i].avatar->setPixmap(
          cachedAvatar(QString("user%1").arg(i), QString("User %1").arg(i), 40, 40, true));
    }
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(rows.back().name->text());
  }
}
BENCHMARK(BM_PlainLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The rows' debug lines go to the client log in the program; here they
  // would measure the terminal.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
