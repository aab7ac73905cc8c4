#include "room/window/c_users_page.h"

#include <cstring>

#include <limits>

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "agents/conference_agent.h"
#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_room.h"
#include "panels/c_user_item.h"
#include "panels/cinvite_page.h"
#include "panels/panel_icons.h"
#include "room/faces/room_window_face.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/room_address_book.h"
#include "settings/c_set_name_dlg.h"
#include "shell/message_boxes.h"
#include "shell/meta_types.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

constexpr int kTipMs = 3000;
constexpr int kJoinTipMs = 1500;
const char kMixerName[] = "nyx_media_mixer";

QString account(const QString& uid) { return uid.section('@', 0, 0); }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Whether |text| reads |utf8|: compared in place while |utf8| is ASCII (as
// user ids are), which makes no copy of either.
bool sameText(const QString& text, const std::string& utf8) {
  const QChar* at = text.constData();
  const int size = text.size();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80)
      return qs(utf8) == text;
    // All before were ASCII: character i of the text |utf8| holds is c.
    if (int(i) >= size || at[i].unicode() != c)
      return false;
  }
  return size == int(utf8.size());
}

// |text| as a JSON string, quotes included: an id with quotes or
// backslashes stays one value of the command.
QString jsonText(const QString& text) {
  const QByteArray array =
      QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

const char* const CUsersPage::kBookPendingTip =
    "正在获取通讯录，请稍后重试";

bool CUsersPage::isMasterState(int state) {
  switch (state) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
      return true;
    default:
      return false;
  }
}

bool CUsersPage::readHandText(const std::string& userData, bool& up) {
  up = false;
  if (userData.size() > size_t(std::numeric_limits<int>::max()))
    return false;
  // Qt's reader takes an escape JSON does not have ("\d") for its letter,
  // so that a text naming no "handup" could raise a hand: such a text is
  // no JSON.
  for (size_t i = 0; i < userData.size(); ++i) {
    if (userData[i] != '\\')
      continue;
    if (++i >= userData.size() || !std::strchr("\"\\/bfnrtu", userData[i]) ||
        userData[i] == '\0') {
      qDebug() << "user data refused: not JSON";
      return false;
    }
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray(userData.data(), int(userData.size())), &error);
  if (error.error != QJsonParseError::NoError) {
    qDebug() << "user data refused: not JSON";
    return false;
  }
  // A text that is JSON but no object has no hand.
  up = doc.isObject() && doc.object().contains("handup");
  return true;
}

CUsersPage::CUsersPage(QWidget* parent, RoomWindowFace* roomWnd,
                       vexo::nyx::IMUserManager* module)
    : CDetailMod(parent, roomWnd, module) {
  // Once per process: the names stay registered.
  static const bool registered = (registerClientMetaTypes(), true);
  (void)registered;
  setObjectName("usersPage");
  setWindowModality(Qt::WindowModal);
  // The docked list lives in the room window and shows its tip row; the
  // floating one is a window of its own.
  // Both forms wait for their first use, which a join need not bring.
  _docked = new CUserPageUi(parent, CUserPageUi::FormBuild::OnFirstUse);
  _docked->setRoomWindow(roomWnd);
  _docked->setTipVisible(true);
  _docked->hide();
  _floating = new CUserPageUi(nullptr, CUserPageUi::FormBuild::OnFirstUse);
  _floating->setRoomWindow(roomWnd);
  _floating->setTipVisible(false);
  _floating->hide();
  for (CUserPageUi* list : {_docked, _floating}) {
    connect(list, &CUserPageUi::sig_close_userpage, this,
            &CUsersPage::slot_close_userpage);
    connect(list, &CUserPageUi::sig_combineToMainWnd, this,
            &CUsersPage::slot_combinetownd);
    connect(list, &CUserPageUi::sig_muteAllclicked, this,
            &CUsersPage::slot_muteAllClicked);
    connect(list, &CUserPageUi::sig_forbiddenCams, this,
            &CUsersPage::slot_forbiddenCamsClicked);
    connect(list, &CUserPageUi::sig_handup, this,
            &CUsersPage::slot_self_handup);
    connect(list, &CUserPageUi::sig_putdown, this,
            &CUsersPage::slot_self_putdown);
    connect(list, &CUserPageUi::sig_putdownOther, this,
            &CUsersPage::slot_putdownOhterUser);
    connect(list, &CUserPageUi::sig_putdownAll, this,
            &CUsersPage::slot_putdownAllUsers);
    connect(list, &CUserPageUi::sig_renameUser, this,
            &CUsersPage::slot_rename);
  }
  hide();

  connect(this, &CUsersPage::sig_onUserJoinNotify, this,
          &CUsersPage::slot_onUserJoinNotify);
  connect(this, &CUsersPage::sig_onUserLeaveNotify, this,
          &CUsersPage::slot_onUserLeaveNotify);
  connect(this, &CUsersPage::sig_onUserUpdateNotify, this,
          &CUsersPage::slot_onUserUpdateNotify);
  connect(this, &CUsersPage::sig_onUserStatusNotify, this,
          &CUsersPage::slot_onUserStatusNotify);
  connect(this, &CUsersPage::sig_onUserDataNotify, this,
          &CUsersPage::slot_onUserDataNotify);
  // One lasting connection: the answers are matched to the open requests
  // by room and member id. The agent answers from its own thread, so the
  // call is queued here.
  connect(Conference_Agent::instance(),
          &Conference_Agent::sig_onGetConferenceMemberInfo, this,
          &CUsersPage::slot_OnGetMemberInfo);
  startListening();
}

CUsersPage::~CUsersPage() {
  // No listener call may reach the page once its destruction began.
  stopListening();
  delete _floating;
  _floating = nullptr;
  delete _docked;
  _docked = nullptr;
}

void CUsersPage::onUserJoinNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserJoinNotify(user); });
}

void CUsersPage::onUserLeaveNotify(int, const vexo::nyx::User&) {}

void CUsersPage::onUserLeaveNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserLeaveNotify(user); });
}

void CUsersPage::onUserUpdateNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserUpdateNotify(user); });
}

void CUsersPage::onUserStatusNotify(vexo::nyx::UserStatus status,
                                    const vexo::UserId& fromId) {
  deliver([&] { Q_EMIT sig_onUserStatusNotify(status, fromId); });
}

void CUsersPage::onUserDataNotify(const vexo::String& userData,
                                  const vexo::UserId& fromId) {
  deliver([&] { Q_EMIT sig_onUserDataNotify(userData, fromId); });
}

// ---- The room window behind the face. ----

QString CUsersPage::roomId() const {
  RoomWindowFace* w = _room_wnd;
  return w ? w->getRoomId() : QString();
}

// ---- Questions. ----

int CUsersPage::getParticipantsCount() const {
  return _module ? int(_module->getParticipantsCount()) : 0;
}

void CUsersPage::getParticipants(std::vector<vexo::nyx::User>& out) const {
  if (!_module)
    return;
  unsigned count = _module->getParticipantsCount();
  _module->getParticipants(0, count, out);
}

QString CUsersPage::getSelfUserId() const {
  if (!_module || !_room_wnd || !_room_wnd->is_working())
    return QString();
  return qs(_module->getSelfUserId());
}

bool CUsersPage::isSelfUser(const QString& uid) const {
  if (!_module || !_room_wnd || !_room_wnd->is_working())
    return uid.isEmpty();
  return sameText(uid, _module->getSelfUserId());
}

vexo::nyx::User CUsersPage::getUser(const std::string& uid) const {
  return _module ? _module->getUser(uid) : vexo::nyx::User();
}

QString CUsersPage::getUserName(const QString& uid) const {
  const vexo::nyx::User user = getUser(uid.toStdString());
  if (!user.userName.empty())
    return QString::fromUtf8(user.userName.c_str());
  return RoomAddressBook::bookName(account(uid));
}

bool CUsersPage::hostAccount(const QString& uid) const {
  RoomWindowFace* w = _room_wnd;
  const QString host = w ? w->getHostId() : QString();
  return !host.isEmpty() && account(uid) == account(host);
}

QString CUsersPage::getDisplayName(const QString& uid) const {
  const bool self = isSelfUser(uid);
  bool host = _room_wnd && _room_wnd->isHostUser(uid);
  if (!self && !host)
    host = hostAccount(uid);
  QString name = getUserName(uid);
  if (host)
    name += "(" + getStringVar("nyx3.meeting.host") + ")";
  return name;
}

QList<CUserItem*> CUsersPage::getFloatingUserItems() const {
  return _floating ? _floating->getUserItems() : QList<CUserItem*>();
}

// ---- Rows. ----

void CUsersPage::fillName(vexo::nyx::User& user) const {
  if (!user.userName.empty())
    return;
  const QString name = RoomAddressBook::bookName(account(qs(user.userId)));
  if (!name.isEmpty())
    user.userName = name.toUtf8().toStdString();
  else
    user.userName = user.userId;
}

bool CUsersPage::takeMixer(const vexo::nyx::User& user) {
  if (!_room_wnd || !_room_wnd->isAvcMode() || user.userName != kMixerName)
    return false;
  _mixer.userId = user.userId;
  _mixer.userName = user.userName;
  _mixer.nodeId = user.nodeId;
  qDebug() << "avc_video.userId = " + qs(user.userId);
  qDebug() << "avc_video.userName = " + qs(user.userName);
  qDebug() << "avc_video.nodeId = " + QString::number(user.nodeId);
  return true;
}

void CUsersPage::updateTitle() {
  const QString title =
      QString::fromUtf8("参会者(") + QString::number(_count) + ")";
  bothLists([&](CUserPageUi* l) { l->setPageTitle(title); });
  RoomWindowFace* w = _room_wnd;
  if (_count != 0 && w)
    w->setParticipantCount(QString::number(_count));
}

void CUsersPage::addUser(vexo::nyx::User user) {
  fillName(user);
  if (takeMixer(user))
    return;
  const QString style = _docked->getUserItemFlagBkgroud();
  const bool host = hostAccount(qs(user.userId));
  bothLists([&](CUserPageUi* l) {
    l->addUserItem(user, false, host, style, -1);
  });
  ++_count;
  updateTitle();
}

void CUsersPage::addSelf(bool isHost) {
  if (_module) {
    vexo::nyx::User self = _module->getSelfUser();
    if (self.userName.empty()) {
      const auto persons = CHttpHandle::instance()->getSelfPerson();
      if (persons.isEmpty()) {
        if (_room_wnd)
          _room_wnd->showTipMsg(QString::fromUtf8(kBookPendingTip), kTipMs);
        return;
      }
      self.userName = persons.first()->getName().toUtf8().toStdString();
    }
    const QString style = _docked->getUserItemFlagBkgroud();
    bothLists([&](CUserPageUi* l) {
      l->addUserItem(self, true, isHost, style, -1);
    });
    ++_count;
  }
  updateTitle();
}

// ---- Rows taken away: only a listed participant is counted out (the room
// and the conference both report leaves, of ids the page may not list, and
// after clearUsers it lists none). ----
void CUsersPage::removeSelf() {
  if (_module) {
    const vexo::nyx::User self = _module->getSelfUser();
    const bool listed =
        _docked->getUserItem(QString::fromStdString(self.userId)) != nullptr;
    bothLists([&](CUserPageUi* l) { l->removeUserItem(self); });
    if (listed)
      --_count;
  }
  updateTitle();
}

void CUsersPage::removeUser(const vexo::nyx::User& user) {
  const bool listed =
      _docked->getUserItem(QString::fromStdString(user.userId)) != nullptr;
  bothLists([&](CUserPageUi* l) { l->removeUserItem(user); });
  if (listed)
    --_count;
  updateTitle();
}
// ---- End of the rows taken away. ----

void CUsersPage::addAbsentMember(vexo::nyx::User user) {
  fillName(user);
  if (takeMixer(user))
    return;
  const QString style = _docked->getUserItemFlagBkgroud();
  bothLists([&](CUserPageUi* l) {
    l->addWillUserItem(user, false, false, style, -1);
  });
}

void CUsersPage::removeAbsentMember(const vexo::nyx::User& user) {
  bothLists([&](CUserPageUi* l) { l->removeWillUserItem(user); });
  vexo::nyx::User absent = user;
  absent.userId = (account(qs(user.userId)) + "@0").toStdString();
  bothLists([&](CUserPageUi* l) { l->removeWillUserItem(absent); });
}

void CUsersPage::clearUsers() {
  bothLists([](CUserPageUi* l) { l->clearUserItems(); });
  _count = 0;
}

void CUsersPage::hideLists() {
  bothLists([](CUserPageUi* l) { l->hide(); });
}

void CUsersPage::showUsersList(bool show) {
  RoomWindowFace* w = _room_wnd;
  const bool sharing = w && w->isScreenSharing();
  if (!_docked->isHidden() && !sharing) {
    _floating->hide();
    slot_combinetownd(true);
    return;
  }
  if (!show) {
    _floating->hide();
    return;
  }
  int x = _floating->x();
  int y = _floating->y();
  QWidget* frame = _room_wnd ? _room_wnd->roomFrame() : nullptr;
  if (frame) {
    centerWidgetPos(frame, _floating, x, y);
    _floating->move(frame->mapToGlobal(QPoint(x, y)));
  }
  _floating->show();
  _floating->resortHandups();
  _docked->resortHandups();
  _floating->showNormal();
  _floating->raise();
  startAudioLevelMonitor();
}

// ---- Marks. ----

void CUsersPage::updateMaster(const QString& uid) {
  updateItemStatus(uid);
  const bool self = isSelfUser(uid);
  bothLists([&](CUserPageUi* l) { l->showHostButtons(self); });
}

void CUsersPage::setMasterUid(const QString& uid) {
  _masterUid = uid;
  bothLists([&](CUserPageUi* l) { l->setMasterUid(uid); });
}

void CUsersPage::updateItemStatus(const QString& masterId) {
  bothLists([&](CUserPageUi* l) { l->updateItemStatus(masterId); });
}

void CUsersPage::updateLocalVideoStatus(bool ishow) {
  bothLists([&](CUserPageUi* l) { l->updateLocalVideoStatus(ishow); });
}

void CUsersPage::updateSelfMicphone(bool on) {
  const QString self = getSelfUserId();
  bothLists([&](CUserPageUi* l) { l->updateMicphone(self, on); });
}

void CUsersPage::updateSelfCamera(bool on) {
  const QString self = getSelfUserId();
  bothLists([&](CUserPageUi* l) { l->updataCamera(self, on); });
}

void CUsersPage::updateMicphone(const std::string& uid, bool on) {
  bothLists([&](CUserPageUi* l) { l->updateMicphone(qs(uid), on); });
}

void CUsersPage::updataCamera(const std::string& uid, bool on) {
  bothLists([&](CUserPageUi* l) { l->updataCamera(qs(uid), on); });
}

void CUsersPage::updateAllMicphone(bool ison) {
  const bool host = _room_wnd && _room_wnd->isHost();
  bothLists([&](CUserPageUi* l) { l->updateAllMicphone(ison, host); });
}

void CUsersPage::updateForbiddenState(bool forbidden) {
  const bool host = _room_wnd && _room_wnd->isHost();
  bothLists([&](CUserPageUi* l) { l->updateForbiddenState(forbidden, host); });
}

void CUsersPage::updateScreenShareState(const QString& uid, bool on) {
  bothLists([&](CUserPageUi* l) { l->setUserSharing(uid, on); });
}

void CUsersPage::setCombineActionVisible(bool visible) {
  bothLists([&](CUserPageUi* l) {
    if (QAction* a = l->findChild<QAction*>("combin"))
      a->setVisible(visible);
  });
}

void CUsersPage::updateUserAudioLevel(const QString& uid, int level) {
  _docked->updateUserAudioLeve(uid, level);
  _floating->updateUserAudioLeve(uid, level);
}

void CUsersPage::updateAudioLevels(const vexo::nyx::AudioInfo& info) {
  // A report names up to every participant: each named row takes its last
  // level in the lists' range (1 to 9; others are ignored, as the lists
  // do), found through the lists' index rather than a walk over the rows.
  QHash<QString, int> levels;
  // Room for every entry at once: no growing and rehashing per report.
  levels.reserve(int(info.activeStreams.size()) + 1);
  auto take = [&levels](const QString& uid, int level) {
    if (level > 0 && level <= 9)
      levels[uid] = level;
  };
  const QString self = getSelfUserId();
  if (!self.isEmpty())
    take(self, info.inputLevel);
  for (const auto& entry : info.activeStreams)
    take(qs(entry.first), entry.second);
  if (levels.isEmpty())
    return;
  bothLists([&](CUserPageUi* l) { l->setAudioLevels(levels); });
}

void CUsersPage::startAudioLevelMonitor() {
  RoomWindowFace* w = _room_wnd;
  CAudioPage* audio = w ? w->getAudioPage() : nullptr;
  if (audio && !audio->isMonitoringAudioLevel())
    audio->monitorAudioLevel();
}

// ---- Events. ----

void CUsersPage::slot_onUserJoinNotify(const vexo::nyx::User& user) {
  if (!roomWorking("CUsersPage::slot_onUserJoinNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserJoinNotify" << qs(user.userId);
  RoomWindowFace* w = _room_wnd;
  const QString uid = qs(user.userId);
  // The name as it arrived: empty stays empty in the tips.
  const QString name = QString::fromUtf8(user.userName.c_str());
  if (w && w->getVideoPage())
    w->getVideoPage()->onUserJoined(user.userId);
  // An invite page not yet built has no invitation waiting for anyone.
  if (w && w->hasInvitePage())
    w->getInvitePage()->updateInviteInfo(uid);
  if (w && w->getChatsPage())
    w->getChatsPage()->addUser(user);
  addUser(user);
  if (w && user.extraInfo == "win")
    w->updateScreenUserList(uid, name, true);
  CSettingManager* settings = w ? w->roomSettings() : nullptr;
  if (settings && settings->getRoomParams().is_show_text)
    _room_wnd->showTipMsg(name + QString::fromUtf8("加入会议"), kJoinTipMs);
  removeAbsentMember(user);
  requestMemberInfo(uid);
}

void CUsersPage::slot_onUserLeaveNotify(const vexo::nyx::User& user) {
  if (!roomWorking("CUsersPage::slot_onUserLeaveNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserLeaveNotify" << qs(user.userId);
  const QString uid = qs(user.userId);
  if (uid.endsWith("@0")) {
    removeAbsentMember(user);
    return;
  }
  RoomWindowFace* w = _room_wnd;
  const QString name = QString::fromUtf8(user.userName.c_str());
  if (w && w->getVideoPage())
    w->getVideoPage()->onUserLeft(user.userId);
  if (w && w->getChatsPage())
    w->getChatsPage()->removeUser(user.userId);
  removeUser(user);
  CRemoteMod* remote = w ? w->getRemotePage() : nullptr;
  if (remote)
    remote->onUserLeave(uid);
  if (w)
    w->updateScreenUserList(uid, name, false);
  if (remote && remote->getStatus() == 1000 &&
      (remote->getControlledUserId() == uid ||
       remote->getControllerUserId() == uid))
    remote->reset();
  if (w)
    w->removeBoardOfUser(uid);
  CSettingManager* settings = w ? w->roomSettings() : nullptr;
  if (settings && settings->getRoomParams().is_show_text)
    _room_wnd->showTipMsg(name + QString::fromUtf8("已退出会议"), kJoinTipMs);
}

void CUsersPage::slot_onUserUpdateNotify(const vexo::nyx::User& user) {
  if (!roomWorking("CUsersPage::slot_onUserUpdateNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserUpdateNotify" << qs(user.userId);
  bothLists([&](CUserPageUi* l) { l->updateUserName(user); });
  RoomWindowFace* w = _room_wnd;
  if (w && w->getVideoPage())
    w->getVideoPage()->updateViewName(qs(user.userId),
                                      QString::fromUtf8(user.userName.c_str()));
  if (w && w->getChatsPage())
    w->getChatsPage()->updateUser(user);
}

void CUsersPage::slot_onUserStatusNotify(vexo::nyx::UserStatus,
                                         const vexo::UserId& fromId) {
  if (!roomWorking("CUsersPage::slot_onUserStatusNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserStatusNotify" << qs(fromId);
}

void CUsersPage::slot_onUserDataNotify(const vexo::String& userData,
                                       const vexo::UserId& fromId) {
  if (!roomWorking("CUsersPage::slot_onUserDataNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserDataNotify" << qs(fromId);
  bool up = false;
  if (!readHandText(userData, up))
    return;
  const QString uid = qs(fromId);
  if (up) {
    _floating->markHandup(uid);
    _docked->markHandup(uid);
  } else {
    _floating->clearHandup(uid);
    _docked->clearHandup(uid);
  }
  if (up && _room_wnd && _room_wnd->isHost())
    _room_wnd->showNotice(
        QString::fromUtf8("%1正在举手").arg(getUserName(uid)));
}

// ---- What the lists ask. ----

void CUsersPage::showHandButtons(bool handup, bool putdown) {
  bothLists([&](CUserPageUi* l) {
    if (QWidget* b = l->findChild<QWidget*>("pushButton_handup"))
      b->setVisible(handup);
    if (QWidget* b = l->findChild<QWidget*>("pushButton_putdown"))
      b->setVisible(putdown);
  });
}

void CUsersPage::slot_self_handup() {
  if (_module)
    _module->updateSelfUserData("{\"handup\":true}");
  const QString self = _room_wnd ? _room_wnd->getUserId() : QString();
  for (CUserPageUi* l : {_docked, _floating}) {
    if (CUserItem* item = l->getUserItem(self))
      item->showHandup(true);
  }
  showHandButtons(false, false);
}

void CUsersPage::slot_self_putdown() {
  if (_module)
    _module->updateSelfUserData("{}");
  const QString self = _room_wnd ? _room_wnd->getUserId() : QString();
  for (CUserPageUi* l : {_docked, _floating}) {
    if (CUserItem* item = l->getUserItem(self))
      item->showHandup(false);
  }
  showHandButtons(false, false);
}

void CUsersPage::sendHandCommand(const QString& json, const QString& uid) {
  RoomWindowFace* w = _room_wnd;
  vexo::nyx::IRoom* room = w ? w->getRoom() : nullptr;
  if (!room)
    return;
  const QByteArray data = json.toUtf8().toBase64();
  if (uid.isEmpty())
    room->sendPublicData(data.constData(), unsigned(data.size()));
  else
    room->sendPrivateData(data.constData(), unsigned(data.size()),
                          uid.toStdString());
}

void CUsersPage::slot_putdownOhterUser(QString& uid) {
  // A command without a participant would go to the whole room.
  if (uid.isEmpty())
    return;
  const QString self = _room_wnd ? _room_wnd->getUserId() : QString();
  sendHandCommand(QString::fromUtf8(
                      "{\"cmd\":100,\"fromUserId\":%1,"
                      "\"content\":{\"userId\":%2}}")
                      .arg(jsonText(self), jsonText(uid)),
                  uid);
}

void CUsersPage::slot_putdownAllUsers() {
  const QString self = _room_wnd ? _room_wnd->getUserId() : QString();
  sendHandCommand(
      QString::fromUtf8("{\"cmd\":101,\"content\":{},\"fromUserId\":%1}")
          .arg(jsonText(self)),
      QString());
}

void CUsersPage::slot_muteAllClicked(bool checked) {
  if (RoomWindowFace* w = _room_wnd)
    w->muteAllThroughConference(checked);
}

void CUsersPage::slot_forbiddenCamsClicked() {
  if (RoomWindowFace* w = _room_wnd)
    w->slots_forbiddenCams_all();
  bothLists([&](CUserPageUi* l) {
    for (const char* name :
         {"pushButton_forbidden_cams", "pushButton_unforbidden_cams"}) {
      if (QWidget* b = l->findChild<QWidget*>(name))
        b->hide();
    }
  });
}

void CUsersPage::slot_close_userpage() {
  RoomWindowFace* w = _room_wnd;
  CAudioPage* audio = w ? w->getAudioPage() : nullptr;
  if (audio && audio->isMonitoringAudioLevel() && !_room_wnd->isHost())
    audio->unmonitorAudioLevel();
}

void CUsersPage::slot_rename(QString& uid) { renameUser(uid); }

void CUsersPage::slot_combinetownd(bool checked) {
  bothLists([&](CUserPageUi* l) { l->setCombined(checked); });
  CUserPageUi* source = _docked->isVisible() ? _docked : _floating;
  CUserPageUi* target = source == _docked ? _floating : _docked;
  target->setSearchKey(source->searchKey());
  target->setSearchVisible(source->isSearchVisible());
  if (RoomWindowFace* w = _room_wnd)
    w->combineUserPage(checked);
}

// ---- Renames. ----

void CUsersPage::setUserName(const QString& uid, const QString& name) {
  if (_module)
    _module->updateUserName(uid.toStdString(), name.toUtf8().toStdString());
}

void CUsersPage::rename(const QString& givenUid, bool self) {
  if (!_module)
    return;
  const QString uid = self ? qs(_module->getSelfUserId()) : givenUid;
  vexo::nyx::User record = _module->getUser(uid.toStdString());
  CSetNameDlg* dialog =
      new CSetNameDlg(nullptr, QString::fromUtf8(record.userName.c_str()));
  RoomWindowFace* w = _room_wnd;
  if (QWidget* frame = w ? w->roomFrame() : nullptr) {
    int x = 0;
    int y = 0;
    centerWidgetPos(frame, dialog, x, y);
    dialog->move(frame->mapToGlobal(QPoint(x, y)));
  }
  const int result =
      _nameDialogRunner ? _nameDialogRunner(dialog) : dialog->exec();
  const QString name = dialog->newName();
  if (result == 1) {
    setUserName(uid, name);
    if (self && w)
      w->forwardMemberName(uid, name);
    record.userName = name.toUtf8().toStdString();
    bothLists([&](CUserPageUi* l) { l->updateUserName(record); });
    if (w && w->getVideoPage())
      w->getVideoPage()->updateViewName(uid, name);
    if (w && w->getChatsPage())
      w->getChatsPage()->updateUser(record);
  }
  delete dialog;
}

void CUsersPage::renameSelf() { rename(QString(), true); }

void CUsersPage::renameUser(const QString& uid) { rename(uid, false); }

// ---- The conference's member record. ----

void CUsersPage::requestMemberInfo(const QString& uid) {
  Agent_RequestGetConfMemberInfo request;
  request.confId = roomId();
  request.memberId = uid;
  request.idType = 2;
  _pendingMembers.insert(uid);
  Q_EMIT Conference_Agent::instance()->sig_getConferenceMemberInfo(request);
}

void CUsersPage::slot_OnGetMemberInfo(Agent_RequestGetConfMemberInfo request,
                                      int, QString,
                                      Agent_ConferenceMemberInfo info,
                                      QString) {
  // Only the answers to this page's own requests, in this room.
  if (request.confId != roomId())
    return;
  auto it = _pendingMembers.find(request.memberId);
  if (it == _pendingMembers.end())
    return;
  _pendingMembers.erase(it);
  if (!isMasterState(info.field4))
    return;
  const QString uid = request.memberId;
  updateMaster(uid);
  setMasterUid(uid);
  RoomWindowFace* w = _room_wnd;
  if (w) {
    w->setHostId(uid);
    if (w->getVideoPage())
      w->getVideoPage()->updateViewName(uid, QString());
  }
}
