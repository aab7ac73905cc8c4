// The room's events reach the participants list and the screen toolbar as
// queued signals from the engine's threads: calls posted from a second
// thread land on the GUI thread in order, with their arguments copied.

#include <thread>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QObject>

#include "gtest/gtest.h"
#include "panels/c_user_item.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/screen_toolbar.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"

// What the participants page relays from the room's listeners.
class RoomEventRelay : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void camera(const QString& uid, bool on);
  void microphone(const QString& uid, bool on);
  void level(const QString& uid, int value);
  void hand(const QString& uid, bool up);
  void remoteUser(const QString& uid, const QString& name, bool add);
  void controlStatus(const QString& uid, int status);
};

namespace {

vexo::nyx::User user(const QString& id) {
  vexo::nyx::User u;
  u.userId = id.toStdString();
  u.userName = id.toStdString();
  return u;
}

TEST(RoomFaceQueueTest, CallsQueuedFromAnotherThreadArriveInOrder) {
  const QtLogCapture quiet;
  FakeRoomWindow room;
  room.userId = "me";
  room.hostId = "h";
  CUserPageUi page;
  page.setRoomWindow(&room);
  ScreenToolbar bar(nullptr, &room);
  page.addUserItem(user("me"), true, false, QString());
  page.addUserItem(user("h"), false, true, QString());
  for (int i = 0; i < 20; ++i)
    page.addUserItem(user(QString("p%1").arg(i)), false, false, QString());

  RoomEventRelay relay;
  QObject::connect(&relay, &RoomEventRelay::camera, &page,
                   &CUserPageUi::updataCamera, Qt::QueuedConnection);
  QObject::connect(&relay, &RoomEventRelay::microphone, &page,
                   &CUserPageUi::updateMicphone, Qt::QueuedConnection);
  QObject::connect(&relay, &RoomEventRelay::level, &page,
                   &CUserPageUi::updateUserAudioLeve, Qt::QueuedConnection);
  QObject::connect(&relay, &RoomEventRelay::hand, &page,
                   &CUserPageUi::setUserHandState, Qt::QueuedConnection);
  QObject::connect(&relay, &RoomEventRelay::remoteUser, &bar,
                   &ScreenToolbar::updateUserList, Qt::QueuedConnection);
  QObject::connect(&relay, &RoomEventRelay::controlStatus, &bar,
                   &ScreenToolbar::updateInviteUserStatus,
                   Qt::QueuedConnection);

  std::thread engine([&relay] {
    for (int round = 0; round < 50; ++round) {
      const QString id = QString("p%1").arg(round % 20);
      Q_EMIT relay.camera(id, round % 3 != 0);
      Q_EMIT relay.hand(id, round % 4 == 0);
      Q_EMIT relay.microphone(id, round % 2 == 0);
      Q_EMIT relay.level(id, round % 10);
      Q_EMIT relay.remoteUser(id, "name " + id, round < 40);
    }
    // p19 ends with its camera on and its hand down; p0 controls.
    Q_EMIT relay.camera("p19", true);
    Q_EMIT relay.hand("p19", false);
    Q_EMIT relay.remoteUser("p0", "name p0", true);
    Q_EMIT relay.controlStatus("p0", 1);
  });
  engine.join();
  QCoreApplication::sendPostedEvents();

  const QList<CUserItem*> items = page.getUserItems();
  ASSERT_EQ(items.size(), 22);
  EXPECT_EQ(items[0]->getUserId(), "me");
  EXPECT_EQ(items[1]->getUserId(), "h");
  EXPECT_TRUE(page.getUserItem("p19")->isVideoOn());
  EXPECT_FALSE(page.getUserItem("p19")->isHandupShown());
  // Rounds 40 to 49 removed the entries of p0 to p9 that rounds 0 to 39
  // added; p10 to p19 were added twice; then p0 once more.
  QStringList entries;
  for (QAction* a : bar.remoteUserMenu()->actions())
    entries << a->objectName() + "/" + QString::number(a->data().toInt());
  EXPECT_EQ(entries.size(), 21);
  EXPECT_EQ(entries.count("p0/1000"), 1);
  EXPECT_EQ(entries.count("p10/0"), 2);
}

}  // namespace

#include "room_face_queue_unittest.moc"
