#pragma once

// The room window's page for sound: opens and closes the own microphone
// under the room's rules (control mode, mute-all, no usable device, the
// RTSP microphone), switches microphone and speaker from the device menu,
// passes microphone states and levels on, and, for the host, hands the
// loudest speakers to the room window for the large video. Invisible; every
// reaction runs on the GUI thread.

#include <functional>

#include <QPoint>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"
#include "nyx/nyx_common.h"
#include "room/faces/room_window_face.h"
#include "room/pages/c_detail_mod.h"

namespace vexo {
namespace nyx {
using MicrophoneStatus = DeviceStatus;
}  // namespace nyx
}  // namespace vexo

// The names the queued signatures use (registered with the meta types).
using Result = vexo::nyx::Result;
using Speaker = vexo::nyx::Speaker;
using uint32 = vexo::nyx::uint32;

class CAudioSetMenu;
class CSettingManager;
class QMenu;

// What the page takes from outside besides the room window and the module;
// the defaults are the client's own.
struct AudioPageParts {
  CSettingManager* settings = nullptr;  // CSettingManager::instance()
  // Milliseconds of a steady clock.
  std::function<qint64()> clock;
  // Runs a menu modally at a global point.
  std::function<void(QMenu*, const QPoint&)> menuRunner;
};

class CAudioPage : public CDetailMod<vexo::nyx::IMAudio,
                                     vexo::nyx::IMAudio::IListener>,
                   public vexo::nyx::IAudioDevice::IListener {
  Q_OBJECT
 public:
  // Large-video updates are at least this far apart.
  static constexpr qint64 kLargerIntervalMs = 4000;
  static constexpr int kTipMs = 3000;

  CAudioPage(QWidget* parent,
             RoomWindowFace* roomWnd,
             vexo::nyx::IMAudio* module,
             AudioPageParts parts = AudioPageParts());
  ~CAudioPage() override;
  // The room is about to go with its modules: the audio module's device
  // interface is let go too.
  void releaseModule();

  // IMAudio::IListener; engine thread.
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override;
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info) override;
  void onOpenMicrophoneResult(int result) override;
  void onCloseMicrophoneResult(int result) override;
  void onSubscribeMicrophoneResult(int result,
                                   const std::string& userId) override;
  void onUnsubscribeMicrophoneResult(int result,
                                     const std::string& userId) override;
  // IAudioDevice::IListener; engine thread.
  void onMicrophonePlugin(vexo::nyx::Microphone item) override;
  void onMicrophonePlugout(vexo::nyx::Microphone item) override;
  void onSpeakerPlugin(vexo::nyx::Speaker item) override;
  void onSpeakerPlugout(vexo::nyx::Speaker item) override;
  void onMicrophoneVolumeChanged(int volume) override;
  void onSpeakerVolumeChanged(int volume) override;

  Q_INVOKABLE bool openMicrophone(bool isOn, bool isRemote = false);
  Q_INVOKABLE bool rtspMicOpened();
  Q_INVOKABLE void controlMicrophone(bool value);
  Q_INVOKABLE void UpdateLarger(const vexo::nyx::AudioInfo& info);

  void showAudioSetMenu(CAudioSetMenu* menu, QWidget* anchor);
  bool isMicrophoneOpened(const vexo::UserId& userId);
  void sendRemoteMicrophoneCommand(const vexo::UserId& userId, bool open);
  int monitorAudioLevel();
  int unmonitorAudioLevel();
  bool isMonitoringAudioLevel();

  vexo::nyx::IAudioDevice* audioDevice() const { return _device; }

 public Q_SLOTS:
  void switchMicrophone(vexo::DeviceId& id);
  void switchSpeaker(vexo::DeviceId& id);

  void slot_onMicrophoneStatusNotify(vexo::nyx::MicrophoneStatus status,
                                     const vexo::UserId& fromId);
  void slot_onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info);
  void slot_onOpenMicrophoneResult(Result result);
  void slot_onCloseMicrophoneResult(Result result);
  void slot_onMicrophonePlugin(vexo::nyx::Microphone item);
  void slot_onMicrophonePlugout(vexo::nyx::Microphone item);
  void slot_onSpeakerPlugin(const Speaker& item);
  void slot_onSpeakerPlugout(const Speaker& item);
  void slot_onMicrophoneVolumeChanged(uint32 volume);
  void slot_onSpeakerVolumeChanged(uint32 volume);

 Q_SIGNALS:
  void sig_onMicrophoneStatusNotify(vexo::nyx::MicrophoneStatus status,
                                    const vexo::UserId& fromId);
  void sig_onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info);
  void sig_onOpenMicrophoneResult(Result result);
  void sig_onCloseMicrophoneResult(Result result);
  void sig_onMicrophonePlugin(vexo::nyx::Microphone item);
  void sig_onMicrophonePlugout(vexo::nyx::Microphone item);
  void sig_onSpeakerPlugin(const Speaker& item);
  void sig_onSpeakerPlugout(const Speaker& item);
  void sig_onMicrophoneVolumeChanged(uint32 volume);
  void sig_onSpeakerVolumeChanged(uint32 volume);

 private:
  // The recording microphone is the application-fed one.
  bool recordingIsRtsp();
  void refreshMicrophones();
  void refreshSpeakers();

  vexo::nyx::IAudioDevice* _device = nullptr;
  CSettingManager* _settings;
  std::function<qint64()> _clock;
  std::function<void(QMenu*, const QPoint&)> _menuRunner;
  qint64 _lastLargerMs = 0;
  CAudioSetMenu* _menu = nullptr;
  bool _levelBusy = false;
  bool _firstLevel = true;
};
