// Conference notices, member lists and command data come from the IM/VoIP
// service with whatever types, counts, ids and texts it sends. Through the
// room window's slots: nothing crashes, a notice of another conference
// changes nothing, the conference id only ever empties (a forced leave or
// the end), and the own client leaves only for an entry that is exactly
// its account.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "agents/conference_agent.h"
#include "core/records/address_book_person.h"
#include "widgets/c_tips_msg.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// The conference the window joins below, so only notices with this id may change it.
const char kConf[] = "c1";
const char kOwn[] = "12";

// Turns the input bytes into typed values. Past the end every read yields zeros and empty texts,
// so a short input still builds whole notices and the main loop ends.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  int byte() { return at_ < size_ ? data_[at_++] : 0; }
  int number() {
    static const int pool[] = {0,  1,  2,  3,  4,  5,  7,  12,  13,  17,
                               19, 20, 21, 22, 26, 53, 58, 121, 200, 814014};
    // Below 200 each pool entry gets ten byte values: 117 % 20 is 17 and picks 121, the action a
    // media disconnect needs. Other bytes lead to numbers outside the pool.
    const int b = byte();
    return b < 200 ? pool[b % 20] : (b << 24) | (byte() << 16) | byte();
  }
  QString text() {
    const int n = byte() % 40;
    // The length is cut to what is left, and at_ never passes size_, so the range stays inside the
    // input.
    const size_t end = std::min(size_, at_ + size_t(n));
    const QString t = QString::fromUtf8(
        reinterpret_cast<const char*>(data_ + at_), int(end - at_));
    at_ = end;
    return t;
  }
  // Mostly ids that meet the own account and each other.
  QString id() {
    static const char* const pool[] = {"12", "112",   "1",   "bob",
                                       "",   "12@20", "carl"};
    const int b = byte();
    // "12" is the own account; "112", "1" and "12@20" are near misses that would expose a
    // comparison by part of the id or by the full participant id.
    return b < 220 ? pool[b % 7] : text();
  }
  // Command data: a conference command built from the bytes, or raw text.
  QString command() {
    if (byte() % 3 == 0)
      return text();
    return RoomWindow::conferenceCommand(number(), byte() % 2 ? kConf : text(),
                                         id());
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What outlives a single input: the settings and the engine and box recorders. The settings are
// given the engine's address, so both live here together.
struct World {
  QTemporaryDir dir;
  RecordingEngineFace engine;
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
};

World* world() {
  static World* w = nullptr;
  if (!w) {
    // Never deleted; the static pointer keeps it reachable, so the leak check does not report it.
    w = new World;
    setEngineFace(&w->engine);
    const QString path = w->dir.filePath("setting.ini");
    { QSettings s(path, QSettings::IniFormat); }
    w->settings = std::make_unique<CSettingManager>(path, &w->engine);
    w->settings->load();
    registerRoomWindowMetaTypes();
  }
  return w;
}

// The abort is what the fuzzer reports as a finding; the text names the broken rule.
[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

Agent_ConfNtyMsg readNotice(Reader& r) {
  Agent_ConfNtyMsg n;
  static const int types[] = {1, 2, 4, 5, 17, 19, 22, 26};
  const int t = r.byte();
  n.type = t < 240 ? types[t % 8] : r.number();
  const int c = r.byte();
  // Of eight remainders one gives another conference, one an empty id and six the joined one, so
  // most notices get past the id check.
  n.confId = c % 8 == 0   ? QString("c2")
             : c % 8 == 1 ? QString()
                          : QString(kConf);
  n.action = r.number();
  n.state = r.number();
  n.memberId = r.id();
  // Half the notices carry 20, the device code without which a removal never counts as the own
  // client's.
  n.field17 = r.byte() % 2 ? 20 : r.number();
  // Drawn independently of the list below, so the claimed count and the entries present often
  // disagree.
  n.memberCount = r.number();
  for (int i = r.byte() % 5; i > 0; --i)
    n.members.append({r.id(), 2, r.number()});
  n.memberDetailCount = r.number();
  for (int i = r.byte() % 5; i > 0; --i) {
    Agent_ConfNtyMemberDetail d;
    d.memberId = r.id();
    n.memberDetails.append(d);
  }
  n.cmdData = r.command();
  n.appData = r.text();
  return n;
}

QList<Agent_ConferenceMemberInfo> readMembers(Reader& r) {
  QList<Agent_ConferenceMemberInfo> list;
  for (int i = r.byte() % 6; i > 0; --i) {
    Agent_ConferenceMemberInfo m;
    m.memberId = r.id();
    m.field2 = r.byte() % 2 ? r.text() : QString();
    m.field4 = r.number();
    m.deviceType = r.byte() % 4 ? 0 : r.number();
    m.field27 = r.number();
    list << m;
  }
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Has to be set before the application object picks its platform plugin.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to these, so they must outlive this call.
  static int argc = 1;
  static char name[] = "conference_notice_fuzzer";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  world();
  return 0;
}

// The first byte sets the host flag and whether the signed-in person is
// known; then a sequence of notices, member lists and results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Covers a driver that runs inputs without calling the initializer first.
  if (!qApp)
    LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 1)
    return 0;
  World* w = world();
  Reader r(data, size);
  const int flags = r.byte();
  // Declared before the window, which uses its parts, so it is destroyed after it.
  FakeRoom room("r1");
  room.users.selfId = std::string(kOwn) + "@20";
  auto window = std::make_unique<RoomWindow>("r1", nullptr,
                                             room.parts(w->settings.get()));
  window->joinRoom("Me", kOwn, "", flags & 1);
  Agent_ConfInfo info;
  info.confId = kConf;
  info.ownerId = "host";
  window->setConfInfo(info);
  const bool known = flags & 2;
  auto self = QSharedPointer<AddressBookPerson>::create();
  window->setSelfPersonSource([known, self] {
    return known ? QList<QSharedPointer<AddressBookPerson>>{self}
                 : QList<QSharedPointer<AddressBookPerson>>();
  });
  window->setWirelessSharing(flags & 4);
  window->setWirelessSharingClosing(flags & 8);
  // The recorder is shared by all inputs, so boxes of the previous one are dropped.
  w->boxes.boxes.clear();

  int left = 0;
  while (!r.done()) {
    // The answer for boxes shown in this step. For the camera question 1 accepts, 0 sends a
    // refusal and 2 does neither.
    w->boxes.result = r.byte() % 3;
    const QString confBefore = window->confInfo().confId;
    const int leavesBefore = room.calls().count("leave(0)");
    switch (r.byte() % 5) {
      case 0:
      case 1: {
        const Agent_ConfNtyMsg n = readNotice(r);
        const size_t boxesBefore = w->boxes.boxes.size();
        const QString tipBefore = window->getTipsMsg()->text();
        window->slot_onReceivedConferenceNotification(n, r.text());
        // After a leave confBefore is empty; without the isEmpty test a notice with an empty id
        // would then pass as ours.
        const bool ours = !confBefore.isEmpty() && n.confId == confBefore;
        if (!ours && (window->confInfo().confId != confBefore ||
                      w->boxes.boxes.size() != boxesBefore ||
                      window->getTipsMsg()->text() != tipBefore))
          fail("a notice of another conference changed the window");
        const int leaves = room.calls().count("leave(0)") - leavesBefore;
        if (leaves > 0) {
          // Repeats the window's own conditions over all entries, with whole ids compared: "112"
          // or "12@20" does not name account "12".
          bool named = false;
          for (const auto& m : n.members)
            named |= n.type == 4 && m.memberId == kOwn && n.field17 == 20;
          for (const auto& d : n.memberDetails)
            named |= n.type == 5 && n.action == 121 && d.memberId == kOwn;
          // With no signed-in person both roads stop at a tip before leaving, so a leave is wrong
          // then too.
          if (!named || !known)
            fail("the own client left for an entry that is not its account");
          left += leaves;
        }
        break;
      }
      case 2:
        window->slot_onGetConferenceMemberInfoList(
            {}, r.byte() % 2 ? 200 : r.number(), kConf, readMembers(r),
            r.text());
        break;
      case 3:
        window->slot_onConferenceInviteMember({}, r.number(), kConf, {},
                                              r.text());
        window->slot_ExtendDuration_respond(r.number());
        window->slot_selectMinute(r.number());
        break;
      default: {
        UpdateReserveConfInfo edit;
        edit.confTopic = r.text();
        edit.mode = r.number();
        window->slot_updateConfInfo(edit);
        window->slot_dicconnect_respond(false, r.text(), r.text());
        break;
      }
    }
    const QString confAfter = window->confInfo().confId;
    // "c1" to empty passes; "c1" to "c2", or empty back to "c1", fails.
    if (confAfter != confBefore && !confAfter.isEmpty())
      fail("the conference id changed to another");
  }
  // The first forced leave empties the conference id, so no later notice can be ours and cause
  // another.
  if (left > 1)
    fail("the own client left twice");
  window.reset();
  // No event loop runs here, so objects given to deleteLater would pile up over the inputs; they
  // go while the room still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
