// 200 joins and 2,000 hand, camera and audio-level changes on the
// participants list, against a bare QListWidget doing the same inserts,
// row moves and icon changes with the same cached pictures.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

#include "core/avatars.h"
#include "panels/c_user_item.h"
#include "panels/panel_icons.h"
#include "room/participants/c_user_page_ui.h"
#include "testing/fake_room_window.h"

namespace {

constexpr int kJoins = 200;
constexpr int kChanges = 2000;

struct Change {
  int kind;  // 0 hand, 1 camera, 2 audio level
  int who;
  int value;
};

// The same changes for both sides.
const std::vector<Change>& changes() {
  static const std::vector<Change> list = [] {
    std::vector<Change> c;
    std::mt19937 random(95);
    for (int i = 0; i < kChanges; ++i)
      c.push_back({int(random() % 3), int(random() % kJoins),
                   int(random() % 10)});
    return c;
  }();
  return list;
}

QString id(int i) { return QString("user%1@20").arg(i); }

vexo::nyx::User user(int i) {
  vexo::nyx::User u;
  u.userId = id(i).toStdString();
  u.userName = ("User " + std::to_string(i));
  return u;
}

void BM_ParticipantList(benchmark::State& state) {
  for (auto _ : state) {
    FakeRoomWindow room;
    room.userId = "user0@20";
    CUserPageUi page;
    page.setRoomWindow(&room);
    page.addUserItem(user(0), true, false, QString());
    for (int i = 1; i < kJoins; ++i)
      page.addUserItem(user(i), false, false, QString());
    bool up[kJoins] = {};
    bool camera[kJoins] = {};
    for (const Change& c : changes()) {
      if (c.kind == 0) {
        up[c.who] = !up[c.who];
        page.setUserHandState(id(c.who), up[c.who]);
      } else if (c.kind == 1) {
        camera[c.who] = !camera[c.who];
        page.updataCamera(id(c.who), camera[c.who]);
      } else {
        page.updateUserAudioLeve(id(c.who), c.value);
      }
      // Each room event arrives through the event loop, which handles the
      // rows' posted layout and deletion events before the next one.
      QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(page.getUserItems().size());
  }
}
BENCHMARK(BM_ParticipantList)->Unit(benchmark::kMillisecond);

// A row as plain widgets: the name, then hand, camera, microphone and the
// avatar the participant row draws.
QWidget* plainRow(int i, QListWidget* list) {
  auto* row = new QWidget(list);
  auto* line = new QHBoxLayout(row);
  line->addWidget(new QLabel(QString("User %1").arg(i), row));
  for (int k = 0; k < 3; ++k)
    line->addWidget(new QLabel(row));
  auto* avatar = new QLabel(row);
  avatar->setPixmap(
      cachedAvatar(id(i).section('@', 0, 0), QString("User %1").arg(i), 40, 40, true));
  line->addWidget(avatar);
  return row;
}

QLabel* label(QListWidget* list, int row, int index) {
  return list->itemWidget(list->item(row))->findChildren<QLabel*>()[index];
}

void BM_BareListWidget(benchmark::State& state) {
  QPixmap levels[5];
  for (int k = 0; k < 5; ++k)
    levels[k] = panelIcon(QString("custom/images/audio/a%1.png").arg(k));
  const QPixmap hand = panelIcon("custom/images/bt_handup.png");
  const QPixmap videoOn = panelIcon("custom/images/bt_video_open.png");
  for (auto _ : state) {
    QListWidget list;
    std::vector<int> order;  // participant of each row
    for (int i = 0; i < kJoins; ++i) {
      auto* item = new QListWidgetItem;
      item->setSizeHint(QSize(0, 42));
      list.addItem(item);
      list.setItemWidget(item, plainRow(i, &list));
      order.push_back(i);
    }
    auto rowOf = [&order](int who) {
      for (size_t r = 0; r < order.size(); ++r) {
        if (order[r] == who)
          return int(r);
      }
      return -1;
    };
    // A move as the list makes one: the row and its widget made anew at
    // the front of the others.
    auto move = [&](int who, bool mark, int index, const QPixmap& picture) {
      const int from = rowOf(who);
      if (from <= 0)
        return;
      delete list.takeItem(from);
      order.erase(order.begin() + from);
      auto* item = new QListWidgetItem;
      item->setSizeHint(QSize(0, 42));
      list.insertItem(1, item);
      list.setItemWidget(item, plainRow(who, &list));
      order.insert(order.begin() + 1, who);
      label(&list, 1, index)->setPixmap(mark ? picture : QPixmap());
    };
    bool up[kJoins] = {};
    bool camera[kJoins] = {};
    for (const Change& c : changes()) {
      if (c.kind == 0) {
        up[c.who] = !up[c.who];
        move(c.who, up[c.who], 1, hand);
      } else if (c.kind == 1) {
        camera[c.who] = !camera[c.who];
        move(c.who, camera[c.who], 2, videoOn);
      } else {
        label(&list, rowOf(c.who), 3)->setPixmap(levels[c.value / 2]);
      }
      QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(list.count());
  }
}
BENCHMARK(BM_BareListWidget)->Unit(benchmark::kMillisecond);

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
