#include "room/pages/c_audio_page.h"

#include <QDateTime>
#include <QDebug>
#include <QMenu>
#include <QMetaType>

#include "settings/c_audio_set_menu.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

constexpr vexo::nyx::DeviceStatus kOpen = vexo::nyx::ds_published;

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

CAudioPage::CAudioPage(QWidget* parent,
                       RoomWindowFace* roomWnd,
                       vexo::nyx::IMAudio* module,
                       AudioPageParts parts)
    : CDetailMod(parent, roomWnd, module),
      _settings(parts.settings ? parts.settings : CSettingManager::instance()),
      _clock(parts.clock ? std::move(parts.clock)
                         : [] { return QDateTime::currentMSecsSinceEpoch(); }),
      _menuRunner(parts.menuRunner
                      ? std::move(parts.menuRunner)
                      : [](QMenu* menu, const QPoint& at) { menu->exec(at); }) {
  hide();
  qRegisterMetaType<vexo::nyx::AudioInfo>("vexo::nyx::AudioInfo");
  _lastLargerMs = _clock();

  connect(this, &CAudioPage::sig_onMicrophoneStatusNotify, this,
          &CAudioPage::slot_onMicrophoneStatusNotify);
  connect(this, &CAudioPage::sig_onAudioLevelMonitorNotify, this,
          &CAudioPage::slot_onAudioLevelMonitorNotify);
  connect(this, &CAudioPage::sig_onOpenMicrophoneResult, this,
          &CAudioPage::slot_onOpenMicrophoneResult);
  connect(this, &CAudioPage::sig_onCloseMicrophoneResult, this,
          &CAudioPage::slot_onCloseMicrophoneResult);
  connect(this, &CAudioPage::sig_onMicrophonePlugin, this,
          &CAudioPage::slot_onMicrophonePlugin);
  connect(this, &CAudioPage::sig_onMicrophonePlugout, this,
          &CAudioPage::slot_onMicrophonePlugout);
  connect(this, &CAudioPage::sig_onSpeakerPlugin, this,
          &CAudioPage::slot_onSpeakerPlugin);
  connect(this, &CAudioPage::sig_onSpeakerPlugout, this,
          &CAudioPage::slot_onSpeakerPlugout);
  connect(this, &CAudioPage::sig_onMicrophoneVolumeChanged, this,
          &CAudioPage::slot_onMicrophoneVolumeChanged);
  connect(this, &CAudioPage::sig_onSpeakerVolumeChanged, this,
          &CAudioPage::slot_onSpeakerVolumeChanged);

  // The engine may call either listener at once, from its own thread.
  if (_module)
    _device = _module->getAudioDevice();
  if (_device)
    _device->setListener(this);
  startListening();
}

void CAudioPage::releaseModule() {
  CDetailMod::releaseModule();
  if (_device)
    _device->setListener(nullptr);
  _device = nullptr;
}

CAudioPage::~CAudioPage() {
  // Waits for a running call and drops later ones, then unregisters.
  stopListening();
  if (_device)
    _device->setListener(nullptr);
  _device = nullptr;
}

void CAudioPage::onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                          const std::string& userId) {
  deliver([&] { Q_EMIT sig_onMicrophoneStatusNotify(status, userId); });
}
void CAudioPage::onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info) {
  deliver([&] { Q_EMIT sig_onAudioLevelMonitorNotify(info); });
}
void CAudioPage::onOpenMicrophoneResult(int result) {
  deliver([&] { Q_EMIT sig_onOpenMicrophoneResult(result); });
}
void CAudioPage::onCloseMicrophoneResult(int result) {
  deliver([&] { Q_EMIT sig_onCloseMicrophoneResult(result); });
}
void CAudioPage::onSubscribeMicrophoneResult(int, const std::string&) {}
void CAudioPage::onUnsubscribeMicrophoneResult(int, const std::string&) {}
void CAudioPage::onMicrophonePlugin(vexo::nyx::Microphone item) {
  deliver([&] { Q_EMIT sig_onMicrophonePlugin(item); });
}
void CAudioPage::onMicrophonePlugout(vexo::nyx::Microphone item) {
  deliver([&] { Q_EMIT sig_onMicrophonePlugout(item); });
}
void CAudioPage::onSpeakerPlugin(vexo::nyx::Speaker item) {
  deliver([&] { Q_EMIT sig_onSpeakerPlugin(item); });
}
void CAudioPage::onSpeakerPlugout(vexo::nyx::Speaker item) {
  deliver([&] { Q_EMIT sig_onSpeakerPlugout(item); });
}
void CAudioPage::onMicrophoneVolumeChanged(int volume) {
  qDebug() << "onMicrophoneVolumeChanged=" << volume;
}
void CAudioPage::onSpeakerVolumeChanged(int volume) {
  qDebug() << "onSpeakerVolumeChanged=" << volume;
}

bool CAudioPage::recordingIsRtsp() {
  if (!_device)
    return false;
  const std::string fake = _device->getFakeMicrophoneId();
  return !fake.empty() && _device->getRecordingMicrophone().id == fake;
}

bool CAudioPage::openMicrophone(bool isOn, bool isRemote) {
  if (!_room_wnd)
    return false;
  if (_room_wnd->isControlMode() && !_room_wnd->isHost() && !isRemote) {
    _room_wnd->showTipMsg(
        getStringVar("nyx3.meeting.tip.control_mode_lack_right"), kTipMs);
    _room_wnd->updateMicrophoneState(!isOn);
    return false;
  }
  if (_room_wnd->isMuteAll() && !_room_wnd->isHost()) {
    qDebug() << "is mute ";
    if (_module)
      _module->closeMicrophone();
    _room_wnd->updateMicrophoneState(false);
    if (isOn)
      _room_wnd->showTipMsg(QString::fromUtf8("主持人开启了全员静音"), kTipMs);
    return false;
  }
  if (!_module)
    return false;
  if (_device && isOn) {
    // No real microphone: nothing listed but the application-fed one (one
    // real microphone alone is a usable device), or nothing at all.
    std::vector<vexo::nyx::Microphone> mics;
    _device->getMicrophones(mics);
    const std::string fake = _device->getFakeMicrophoneId();
    size_t real = 0;
    for (const auto& m : mics)
      if (fake.empty() || m.id != fake)
        ++real;
    if (real == 0) {
      _room_wnd->handleDeviceError(1011, 0);
      return false;
    }
  }
  int code = 0;
  bool rtsp = false;
  if (recordingIsRtsp()) {
    rtsp = true;
    if (isOn)
      code = _room_wnd->startFakebyAudio();
  }
  if (code == 0)
    code = isOn ? _module->openMicrophone() : _module->closeMicrophone();
  const int exDev = _settings ? _settings->getExDevOption() : 0;
  if (_device && (exDev == 1 || exDev == 2)) {
    vexo::DeviceId fake = _device->getFakeMicrophoneId();
    switchMicrophone(fake);
  }
  if (rtsp && code != 0) {
    _room_wnd->updateMicrophoneState(false);
    if (_room_wnd->hasRtspClient())
      _room_wnd->showTipMsg(_room_wnd->rtspErrorText(), kTipMs);
  } else {
    _room_wnd->handleDeviceError(code, 0);
  }
  return code != 0;
}

bool CAudioPage::rtspMicOpened() {
  return _device && _module && recordingIsRtsp() &&
         _module->getMicrophoneStatus() == kOpen;
}

void CAudioPage::controlMicrophone(bool value) {
  if (!_module)
    return;
  if (value) {
    _module->closeMicrophone();
    return;
  }
  // An unmute command goes through the same rules as the host's own
  // command to open (mute-all, a usable device, the RTSP source).
  openMicrophone(true, true);
}

void CAudioPage::switchMicrophone(vexo::DeviceId& id) {
  if (!_device)
    return;
  const int status = _module ? int(_module->getMicrophoneStatus()) : 0;
  qDebug() << "switch microphone,published state:" << status;
  if (status == kOpen) {
    const std::string fake = _device->getFakeMicrophoneId();
    qDebug() << "fakeMicrophoneid" << qs(fake);
    qDebug() << "selected microphone id" << qs(id);
    if (!id.empty() && id == fake && _room_wnd) {
      const int res = _room_wnd->startFakebyAudio();
      qDebug() << "start fake client for using audio,res:" << res;
    }
  }
  _device->setRecordingMicrophone(id);
}

void CAudioPage::switchSpeaker(vexo::DeviceId& id) {
  if (_device)
    _device->setPlayoutSpeaker(id);
}

void CAudioPage::showAudioSetMenu(CAudioSetMenu* menu, QWidget* anchor) {
  if (!menu)
    return;
  _menu = menu;
  if (_device) {
    std::vector<vexo::nyx::Microphone> mics;
    _device->getMicrophones(mics);
    if (_settings && !_settings->getRtspDevAddr().isEmpty()) {
      vexo::nyx::Microphone rtsp;
      rtsp.id = _device->getFakeMicrophoneId();
      rtsp.name = "rtsp microphone";
      rtsp.status = vexo::nyx::ds_none;
      mics.push_back(rtsp);
    }
    menu->setMicrophones(mics, _device->getRecordingMicrophone().id);
    refreshSpeakers();
  }
  QPoint at(0, -menu->sizeHint().height() - 10);
  if (anchor)
    at = anchor->mapToGlobal(at);
  connect(menu, SIGNAL(switchMicrophone(vexo::DeviceId&)), this,
          SLOT(switchMicrophone(vexo::DeviceId&)));
  connect(menu, SIGNAL(switchSpeaker(vexo::DeviceId&)), this,
          SLOT(switchSpeaker(vexo::DeviceId&)));
  _menuRunner(menu, at);
  disconnect(menu, SIGNAL(switchMicrophone(vexo::DeviceId&)), this,
             SLOT(switchMicrophone(vexo::DeviceId&)));
  disconnect(menu, SIGNAL(switchSpeaker(vexo::DeviceId&)), this,
             SLOT(switchSpeaker(vexo::DeviceId&)));
}

bool CAudioPage::isMicrophoneOpened(const vexo::UserId& userId) {
  if (!_module)
    return false;
  if (_module->isSelfUser(userId))
    return _module->getMicrophoneStatus() == kOpen;
  return _module->getRemoteMicrophoneStatus(userId) == kOpen;
}

void CAudioPage::sendRemoteMicrophoneCommand(const vexo::UserId& userId,
                                             bool open) {
  if (!_module)
    return;
  if (open)
    _module->remotecmdOpenMicrophone(userId);
  else
    _module->remotecmdCloseMicrophone(userId);
}

int CAudioPage::monitorAudioLevel() {
  return _module ? _module->monitorAudioLevel() : -1;
}
int CAudioPage::unmonitorAudioLevel() {
  return _module ? _module->unmonitorAudioLevel() : -1;
}
bool CAudioPage::isMonitoringAudioLevel() {
  return _module && _module->ismonitorAudioLevel();
}

void CAudioPage::slot_onMicrophoneStatusNotify(
    vexo::nyx::MicrophoneStatus status,
    const vexo::UserId& fromId) {
  if (!roomWorking("CAudioPage::slot_onMicrophoneStatusNotify"))
    return;
  const bool open = status == kOpen;
  const QString uid = qs(fromId);
  _room_wnd->onRemoteMicrophoneStatus(uid, open);
  _room_wnd->setUserAudioLevel(uid, open ? 0 : -1);
  if (!open)
    _room_wnd->clearLecturerIfMicClosed(uid);
}

void CAudioPage::slot_onAudioLevelMonitorNotify(
    const vexo::nyx::AudioInfo& info) {
  if (!roomWorking("CAudioPage::slot_onAudioLevelMonitorNotify"))
    return;
  _room_wnd->updateAudioLevels(info);
  if (!_room_wnd->isHost()) {
    qDebug() << " audio level ,but not master";
    return;
  }
  if (_room_wnd->isAvcMode() || _levelBusy)
    return;
  const qint64 now = _clock();
  if (_firstLevel) {
    _lastLargerMs = now;
    _firstLevel = false;
  }
  _levelBusy = true;
  if ((now - _lastLargerMs) / 1000 > 3) {
    _lastLargerMs = now;
    UpdateLarger(info);
  }
  _levelBusy = false;
}

void CAudioPage::UpdateLarger(const vexo::nyx::AudioInfo& info) {
  if (!_room_wnd)
    return;
  AudioLevelMap levels;
  // emplace keeps the first user of a level.
  levels.emplace(info.inputLevel, _room_wnd->getUserId().toStdString());
  for (const auto& entry : info.activeStreams)
    levels.emplace(entry.second, entry.first);
  _room_wnd->chooseLecturer(levels);
}

void CAudioPage::slot_onOpenMicrophoneResult(Result result) {
  if (!roomWorking("CAudioPage::slot_onOpenMicrophoneResult"))
    return;
  if (result == 0)
    _room_wnd->updateMicrophoneState(true);
  _room_wnd->handleDeviceError(result, 0);
}

void CAudioPage::slot_onCloseMicrophoneResult(Result result) {
  if (!roomWorking("CAudioPage::slot_onCloseMicrophoneResult"))
    return;
  if (result != 0)
    return;
  if (recordingIsRtsp())
    _room_wnd->stopFakeClient();
  _room_wnd->updateMicrophoneState(false);
}

void CAudioPage::refreshMicrophones() {
  if (!_menu || !_device)
    return;
  std::vector<vexo::nyx::Microphone> mics;
  _device->getMicrophones(mics);
  _menu->setMicrophones(mics, _device->getRecordingMicrophone().id);
}

void CAudioPage::refreshSpeakers() {
  if (!_menu || !_device)
    return;
  std::vector<vexo::nyx::Speaker> speakers;
  _device->getSpeakers(speakers);
  _menu->setSpeakers(speakers, _device->getPlayoutSpeaker().id);
}

void CAudioPage::slot_onMicrophonePlugin(vexo::nyx::Microphone item) {
  if (!roomWorking("CAudioPage::slot_onMicrophonePlugin"))
    return;
  qDebug() << "onMicrophonePlugin=" << qs(item.id);
  refreshMicrophones();
}

void CAudioPage::slot_onMicrophonePlugout(vexo::nyx::Microphone item) {
  if (!roomWorking("CAudioPage::slot_onMicrophonePlugout"))
    return;
  qDebug() << "onMicrophonePlugout=" << qs(item.id);
  refreshMicrophones();
}

void CAudioPage::slot_onSpeakerPlugin(const Speaker& item) {
  if (!roomWorking("CAudioPage::slot_onSpeakerPlugin"))
    return;
  qDebug() << "onSpeakerPlugin=" << qs(item.id);
  refreshSpeakers();
}

void CAudioPage::slot_onSpeakerPlugout(const Speaker& item) {
  if (!roomWorking("CAudioPage::slot_onSpeakerPlugout"))
    return;
  qDebug() << "onSpeakerPlugout=" << qs(item.id);
  refreshSpeakers();
}

void CAudioPage::slot_onMicrophoneVolumeChanged(uint32) {}
void CAudioPage::slot_onSpeakerVolumeChanged(uint32) {}
