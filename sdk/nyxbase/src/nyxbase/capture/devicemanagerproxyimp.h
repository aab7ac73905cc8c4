#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class DeviceManagerInterface;
}  // namespace cricket

namespace rtcimp {

// Lists come from the base layer's device lists, selection and volumes go
// to the process-wide peer-connection factory, and every device change the
// device manager reports is compared with the last lists fetched.
//
// Listeners are called with no lock of the proxy's data held, so they may
// call any operation back. Deliveries are serialised by a separate
// re-entrant lock, which the remove operations also take: once a remove
// returns, the listener is not called again. A listener must therefore not
// wait for another thread that is removing a listener.
class DeviceManagerProxyImp : public DeviceManagerProxy,
                              public sigslot::has_slots<> {
 public:
  explicit DeviceManagerProxyImp(cricket::DeviceManagerInterface* manager);
  ~DeviceManagerProxyImp() override;

  void addCameraListener(CameraListener* listener,
                         const std::string& userId) override;
  void addMicrophoneListener(MicrophoneListener* listener,
                             const std::string& userId) override;
  void addSpeakerListener(SpeakerListener* listener,
                          const std::string& userId) override;
  void removeCameraListener(CameraListener* listener) override;
  void removeMicrophoneListener(MicrophoneListener* listener) override;
  void removeSpeakerListener(SpeakerListener* listener) override;

  bool getCameras(const std::string& userId,
                  std::vector<vexo::nyx::Camera>& out) override;
  bool getMicrophones(const std::string& userId,
                      std::vector<vexo::nyx::Microphone>& out) override;
  bool getFakeMicrophone(const std::string& userId,
                         vexo::nyx::Microphone& out) override;
  bool getSpeakers(const std::string& userId,
                   std::vector<vexo::nyx::Speaker>& out) override;
  bool getScreenWindows(const std::string& userId,
                        std::vector<vexo::nyx::ScreenWindow>& out) override;

  bool getRecordingMicrophone(const std::string& userId,
                              vexo::nyx::Microphone& out) override;
  bool getPlayoutSpeaker(const std::string& userId,
                         vexo::nyx::Speaker& out) override;
  bool setRecordingMicrophone(const vexo::nyx::Microphone& mic) override;
  bool setPlayoutSpeaker(vexo::nyx::Speaker speaker) override;

  bool setPlayoutVolume(unsigned int volume) override;
  unsigned int getPlayoutVolume() override;
  bool setRecordingVolume(unsigned int volume, bool notify) override;
  unsigned int getRecordingVolume() override;
  int getRecordLevel() override;
  int getPlayoutLevel() override;

  bool recordPlayStart() override;
  bool recordPlayStop() override;
  bool playVoice(const char* file, bool flag, int value) override;
  bool isPlayingVoice() override;
  bool stopVoice() override;

  std::vector<vexo::nyx::CameraCapability> getCameraCapabilities(
      const std::string& cameraId) override;

  // Volumes between the SDK's 0..100 and the device's 0..255, rounded on
  // the first decimal.
  static unsigned int VolumeToDevice(unsigned int volume);
  static unsigned int VolumeFromDevice(unsigned int level);

 private:
  // One delivery: each listener of |listeners| still registered when its
  // turn comes is called with its current user id.
  template <typename Listener>
  using Listeners = std::map<Listener*, std::string>;
  template <typename Listener, typename Call>
  void Notify(Listeners<Listener>& listeners, const Call& call);

  template <typename Record>
  std::vector<Record> Refresh(bool (*enumerate)(std::vector<Record>&),
                              std::vector<Record>* cache);
  template <typename Record>
  bool FindCurrent(bool recording,
                   const std::vector<Record>& cache,
                   const std::string& userId,
                   Record* out);
  template <typename Record, typename Listener>
  bool Select(bool recording,
              const Record& device,
              Listeners<Listener>* listeners,
              void (Listener::*changed)(Record));

  // Three passes, cameras first, each comparing a fresh list with the last
  // one fetched.
  void OnDevicesChange();
  template <typename Record, typename Listener>
  void ChangePass(bool (*enumerate)(std::vector<Record>&),
                  std::vector<Record>* cache,
                  Listeners<Listener>* listeners,
                  void (Listener::*plugin)(Record),
                  void (Listener::*plugout)(Record));
  // What a listener learns beyond the id: a camera's formats, and that an
  // unplugged camera is gone.
  void Describe(vexo::nyx::Camera* camera, bool plugged_in);
  void Describe(vexo::nyx::Device*, bool) {}

  cricket::DeviceManagerInterface* const manager_;
  // Guards the listener maps and the lists below; never held while a
  // listener or the device layer is called.
  std::mutex lock_;
  std::recursive_mutex delivery_lock_;
  Listeners<CameraListener> camera_listeners_;
  Listeners<MicrophoneListener> microphone_listeners_;
  Listeners<SpeakerListener> speaker_listeners_;
  // Unprefixed fake ids; refreshed by the getters and every change pass.
  std::vector<vexo::nyx::Camera> cameras_;
  std::vector<vexo::nyx::Microphone> microphones_;
  std::vector<vexo::nyx::Speaker> speakers_;
};

}  // namespace rtcimp
