// The participants list takes user ids, names, device texts and user data
// from the room server, in whatever order its events come: joins, leaves,
// hands, cameras, host changes, renames, levels and searches. Whatever the
// bytes, nothing crashes, the own row stays first, the host's row second,
// the count label matches the rows and every row is found by its id.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include "panels/c_user_item.h"
#include "room/participants/c_user_page_ui.h"
#include "testing/fake_room_window.h"

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

const char kSelf[] = "me";

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  int byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A short text: a length byte, then that many bytes.
  QString text() {
    const int n = byte() % 24;
    const size_t end = std::min(size_, at_ + size_t(n));
    const QString t = QString::fromUtf8(
        reinterpret_cast<const char*>(data_ + at_), int(end - at_));
    at_ = end;
    return t;
  }
  // Mostly ids from a small pool, so that events meet the same rows.
  QString id() {
    static const char* const pool[] = {"a@20", "a@1", "b@21", "c",  "c@2",
                                       "dd@7", "e@20", "f",   "g@1", "h@20"};
    const int b = byte();
    if (b < 200)
      return pool[b % 10];
    return text();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

vexo::nyx::User user(const QString& id, const QString& name = QString(),
                     const QString& data = QString(),
                     const QString& extra = QString()) {
  vexo::nyx::User u;
  u.userId = id.toStdString();
  u.userName = name.toStdString();
  u.userData = data.toStdString();
  u.extraInfo = extra.toStdString();
  return u;
}

QString accountOf(const QString& id) { return id.section('@', 0, 0); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "user_list_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!QApplication::instance())
    LLVMFuzzerInitialize(nullptr, nullptr);
  FakeRoomWindow room;
  room.userId = kSelf;
  CUserPageUi page;
  page.setRoomWindow(&room);
  page.setMenuRunner([](QMenu*, const QPoint&) {});
  page.addUserItem(user(kSelf, "Me"), true, false, QString());
  int joined = 1;
  int will = 0;

  Reader in(data, size);
  for (int step = 0; step < 200 && !in.done(); ++step) {
    const int op = in.byte() % 12;
    const QString id = in.id();
    switch (op) {
      case 0: {
        const QString name = in.text();
        const QString userData = in.text();
        const QString extra = in.text();
        // The own id joins once, at the start.
        if (id == kSelf)
          break;
        page.addUserItem(user(id, name, userData, extra), false, false,
                         QString());
        ++joined;
        break;
      }
      case 1:
        // Neither the own row nor the host's (any device) leaves here.
        if (id == kSelf || (!room.hostId.isEmpty() &&
                            accountOf(id) == accountOf(room.hostId)))
          break;
        if (page.getUserItem(id))
          --joined;
        page.removeUserItem(user(id));
        break;
      case 2:
        page.setUserHandState(id, in.byte() & 1);
        break;
      case 3:
        page.updataCamera(id, in.byte() & 1);
        break;
      case 4: {
        const QString host = in.byte() & 1 ? QString(kSelf) : id;
        if (!page.getUserItem(host))
          break;
        room.hostId = host;
        room.host = host == kSelf;
        page.setMasterUid(host);
        page.updateItemStatus(host);
        break;
      }
      case 5:
        page.updateUserName(user(id, in.text()));
        break;
      case 6:
        page.updateUserAudioLeve(id, in.byte() - 128);
        break;
      case 7:
        page.setSearchVisible(in.byte() & 1);
        page.setSearchKey(in.text());
        break;
      case 8:
        page.addWillUserItem(user(id, in.text()), false, false, QString());
        ++will;
        break;
      case 9: {
        const int before = page.willList()->count();
        page.removeWillUserItem(user(id));
        will -= before - page.willList()->count();
        break;
      }
      case 10:
        page.updateAllMicphone(in.byte() & 1, in.byte() & 1);
        page.updateMicphone(id, in.byte() & 1);
        break;
      default:
        page.resortHandups();
        page.slot_more();
        break;
    }

    const QList<CUserItem*> items = page.getUserItems();
    if (items.size() != joined || page.willList()->count() != will)
      abort();
    if (items.isEmpty() || !items[0]->isSelf())
      abort();
    if (!room.hostId.isEmpty() && room.hostId != kSelf &&
        (items.size() < 2 || !items[1]->isHost()))
      abort();
    const QString count = QString::fromUtf8("（%1/%2）").arg(joined).arg(joined + will);
    if (page.findChild<QLabel*>("lab_userpage_count")->text() != count)
      abort();
    for (CUserItem* item : items) {
      CUserItem* found = page.getUserItem(item->getUserId());
      if (!found || found->getUserId() != item->getUserId())
        abort();
    }
  }
  return 0;
}
