/*
 * Keeps one cached list per device kind and answers fetches, selections and change signals with
 * ids that carry the asking user's prefix. A camera, microphone or speaker getter refreshes its
 * cache through the base layer and prefixes a copy; a change signal lists the devices again,
 * replaces the cache and reports the difference. Selections and volumes go to the peer-connection
 * factory first, and listeners hear of them only after it accepts. lock_ covers the maps and
 * caches for short copies, while delivery_lock_ is held for a whole round of calls. Where both are
 * needed, delivery_lock_ is taken first.
 */
#include "src/nyxbase/capture/devicemanagerproxyimp.h"

#include <algorithm>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/media/devices/devicemanager.h"

namespace rtcimp {

namespace {

// The id of one device as |userId| sees it. Unlike a prefixed list, an
// empty user still gets the underscore.
std::string DeviceIdFor(const std::string& userId, const std::string& id) {
  // The id is first mapped back to the real one, so it may come in bare or with another user's
  // prefix. A microphone listed for "other" and then selected reaches a listener of "u1" under its
  // u1 id.
  return GetFakeIdByRealDeviceId(userId + "_", GetRealDeviceIdByFakeId(id));
}

// What a change did to one kind of device, by unprefixed id: |added| in
// the order of the fresh list, |removed| in the order of the old one.
template <typename Record>
void Difference(const std::vector<Record>& before,
                const std::vector<Record>& now,
                std::vector<Record>* added,
                std::vector<Record>* removed) {
  *added = now;
  // Devices match by id alone, so a renamed one is neither added nor removed. Each match is erased
  // from |added|, which pairs duplicates one to one. With {A, B} before and {C, B} now, A finds
  // nothing and goes to |removed|, B is erased, and |added| is left with C.
  for (const Record& old : before) {
    auto same = std::find_if(added->begin(), added->end(),
                             [&](const Record& r) { return r.id == old.id; });
    if (same != added->end())
      added->erase(same);
    else
      removed->push_back(old);
  }
}

// First decimal 5 or more rounds up, as the volume controls always have.
unsigned int RoundOnFirstDecimal(float x) {
  // The casts truncate, so |x| must not be negative. 2.55 gives 2 and 25, whose last digit 5
  // rounds up to 3; 252.45 gives 252 and 2524, whose 4 leaves 252.
  const unsigned int whole = static_cast<unsigned int>(x);
  const unsigned int tenths = static_cast<unsigned int>(x * 10);
  return whole + (tenths % 10 >= 5 ? 1 : 0);
}

// The first record wins when several share the name; null when none has it. The pointer leads into
// |list|, so a caller searching a cache keeps lock_ until it has copied the record.
template <typename Record>
const Record* FindByName(const std::vector<Record>& list,
                         const std::string& name) {
  for (const Record& record : list) {
    if (record.name == name)
      return &record;
  }
  return nullptr;
}

}  // namespace

DeviceManagerProxyImp::DeviceManagerProxyImp(
    cricket::DeviceManagerInterface* manager)
    : manager_(manager) {
  // Without a manager no change signal arrives, and the caches move only when a getter refreshes
  // them.
  if (manager_) {
    manager_->SignalDevicesChange.connect(
        this, &DeviceManagerProxyImp::OnDevicesChange);
  }
}

DeviceManagerProxyImp::~DeviceManagerProxyImp() {
  // The manager is not owned and is used once more here, so it has to outlive the proxy.
  if (manager_)
    manager_->SignalDevicesChange.disconnect(this);
}

unsigned int DeviceManagerProxyImp::VolumeToDevice(unsigned int volume) {
  // There is no clamp: 50 becomes 127.5 and so 128, 100 becomes 255, and 101 becomes 258, which
  // the device may accept or refuse.
  return RoundOnFirstDecimal(static_cast<float>(volume) * 2.55f);
}

unsigned int DeviceManagerProxyImp::VolumeFromDevice(unsigned int level) {
  // 128 gives 50.2 and reads back as 50. Neighbouring levels can share a volume: 254 gives 99.6,
  // so 254 and 255 both read as 100.
  return RoundOnFirstDecimal(static_cast<float>(level) / 2.55f);
}

void DeviceManagerProxyImp::addCameraListener(CameraListener* listener,
                                              const std::string& userId) {
  if (!listener)
    return;
  // Takes lock_ alone, so adding does not wait for a delivery in progress. A listener may
  // therefore wait for another thread that is adding one.
  std::lock_guard<std::mutex> lock(lock_);
  camera_listeners_[listener] = userId;
}

void DeviceManagerProxyImp::addMicrophoneListener(
    MicrophoneListener* listener,
    const std::string& userId) {
  if (!listener)
    return;
  std::lock_guard<std::mutex> lock(lock_);
  microphone_listeners_[listener] = userId;
}

void DeviceManagerProxyImp::addSpeakerListener(SpeakerListener* listener,
                                               const std::string& userId) {
  if (!listener)
    return;
  std::lock_guard<std::mutex> lock(lock_);
  speaker_listeners_[listener] = userId;
}

void DeviceManagerProxyImp::removeCameraListener(CameraListener* listener) {
  // Taking delivery_lock_ first waits out a round running on another thread; without it a call
  // could still follow the remove. On the delivering thread the lock is re-entrant, so a listener
  // can remove itself from inside a call. Notify takes the two locks in the same order, and
  // reversing it here could deadlock.
  std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
  std::lock_guard<std::mutex> lock(lock_);
  camera_listeners_.erase(listener);
}

void DeviceManagerProxyImp::removeMicrophoneListener(
    MicrophoneListener* listener) {
  std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
  std::lock_guard<std::mutex> lock(lock_);
  microphone_listeners_.erase(listener);
}

void DeviceManagerProxyImp::removeSpeakerListener(SpeakerListener* listener) {
  std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
  std::lock_guard<std::mutex> lock(lock_);
  speaker_listeners_.erase(listener);
}

template <typename Listener, typename Call>
void DeviceManagerProxyImp::Notify(Listeners<Listener>& listeners,
                                   const Call& call) {
  // The round works from a snapshot of the pointers, because lock_ is released while listeners run
  // and they may change the map. |call| must ask |current| before it uses the listener: a pointer
  // in the snapshot may belong to one removed since. A listener first added during the round waits
  // for the next one.
  std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
  std::vector<Listener*> order;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto& entry : listeners)
      order.push_back(entry.first);
  }
  for (Listener* listener : order) {
    // A listener may remove itself or another one, or change its user,
    // from inside an earlier call: |current| asks anew before each call.
    auto current = [&](std::string* userId) {
      std::lock_guard<std::mutex> lock(lock_);
      auto it = listeners.find(listener);
      if (it == listeners.end())
        return false;
      *userId = it->second;
      return true;
    };
    call(listener, current);
  }
}

template <typename Record>
std::vector<Record> DeviceManagerProxyImp::Refresh(
    bool (*enumerate)(std::vector<Record>&),
    std::vector<Record>* cache) {
  // Listed without the lock: the list functions reach the factory's lock.
  std::vector<Record> list;
  {
    // The device layer gets a copy of the last list to work on. Its result is not looked at, so
    // whatever it leaves in |list| becomes the new cache.
    std::lock_guard<std::mutex> lock(lock_);
    list = *cache;
  }
  enumerate(list);
  std::lock_guard<std::mutex> lock(lock_);
  *cache = list;
  // The cache keeps ids without a user; callers prefix only this returned copy.
  return list;
}

bool DeviceManagerProxyImp::getCameras(const std::string& userId,
                                       std::vector<vexo::nyx::Camera>& out) {
  std::vector<vexo::nyx::Camera> list = Refresh(&GetCameras, &cameras_);
  PrefixDeviceIds(userId, &list);
  // Runs after Refresh has filled cameras_ and released lock_, because the lookup searches that
  // cache and takes the lock itself.
  for (vexo::nyx::Camera& camera : list)
    camera.deviceOptions.setCapabilities(getCameraCapabilities(camera.id));
  out = list;
  return true;
}

bool DeviceManagerProxyImp::getMicrophones(
    const std::string& userId,
    std::vector<vexo::nyx::Microphone>& out) {
  out = Refresh(&GetMicphones, &microphones_);
  PrefixDeviceIds(userId, &out);
  return true;
}

bool DeviceManagerProxyImp::getFakeMicrophone(const std::string& userId,
                                              vexo::nyx::Microphone& out) {
  // Built from a fresh GUID, not from a real device's id.
  out.id = userId + "_" + GenerateGUID();
  out.name = userId + "_fake_audio_device";
  out.status = vexo::nyx::ds_ready;
  return true;
}

bool DeviceManagerProxyImp::getSpeakers(const std::string& userId,
                                        std::vector<vexo::nyx::Speaker>& out) {
  out = Refresh(&GetSpeakers, &speakers_);
  PrefixDeviceIds(userId, &out);
  return true;
}

bool DeviceManagerProxyImp::getScreenWindows(
    const std::string& userId,
    std::vector<vexo::nyx::ScreenWindow>& out) {
  // Screens and windows have no cache and take no part in the change passes.
  GetScreenWnds(out);
  PrefixDeviceIds(userId, &out);
  return true;
}

template <typename Record>
bool DeviceManagerProxyImp::FindCurrent(bool recording,
                                        const std::vector<Record>& cache,
                                        const std::string& userId,
                                        Record* out) {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  // The factory reports both devices in one call, the recording name in slot 0 and the playout
  // name in slot 1.
  std::string names[2];
  if (!factory || !factory->GetCurrentAudioDevices(&names[0], &names[1]))
    return false;
  Record found;
  {
    std::lock_guard<std::mutex> lock(lock_);
    const Record* device = FindByName(cache, names[recording ? 0 : 1]);
    if (!device)
      return false;
    // Copied under the lock, since |device| points into a cache that another thread may replace.
    found = *device;
  }
  found.id = DeviceIdFor(userId, found.id);
  *out = found;
  return true;
}

bool DeviceManagerProxyImp::getRecordingMicrophone(const std::string& userId,
                                                   vexo::nyx::Microphone& out) {
  return FindCurrent(true, microphones_, userId, &out);
}

bool DeviceManagerProxyImp::getPlayoutSpeaker(const std::string& userId,
                                              vexo::nyx::Speaker& out) {
  return FindCurrent(false, speakers_, userId, &out);
}

template <typename Record, typename Listener>
bool DeviceManagerProxyImp::Select(bool recording,
                                   const Record& device,
                                   Listeners<Listener>* listeners,
                                   void (Listener::*changed)(Record)) {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  std::string names[2];
  if (!factory || !factory->GetCurrentAudioDevices(&names[0], &names[1]))
    return false;
  std::string& name = names[recording ? 0 : 1];
  // Already in use: this counts as success, with nothing set and nobody told.
  if (name == device.name)
    return true;
  // The factory sets both devices together, so the other slot keeps the name just read. Choosing
  // "mic 1" while "mic 0" and "speaker 0" are in use sends "mic 1" with "speaker 0".
  name = device.name;
  if (!factory->SetCurrentAudioDevices(names[0], names[1]))
    return false;
  Notify(*listeners, [&](Listener* listener, const auto& current) {
    std::string userId;
    if (!current(&userId))
      return;
    // |device| carries the prefix of whoever listed it, so each listener gets a copy with the id
    // rewritten for its own user.
    Record copy = device;
    copy.id = DeviceIdFor(userId, device.id);
    (listener->*changed)(copy);
  });
  return true;
}

bool DeviceManagerProxyImp::setRecordingMicrophone(
    const vexo::nyx::Microphone& mic) {
  return Select(true, mic, &microphone_listeners_,
                &MicrophoneListener::OnRecordingMicrophoneChanged);
}

bool DeviceManagerProxyImp::setPlayoutSpeaker(vexo::nyx::Speaker speaker) {
  return Select(false, speaker, &speaker_listeners_,
                &SpeakerListener::OnPlayoutSpeakerChanged);
}

bool DeviceManagerProxyImp::setPlayoutVolume(unsigned int volume) {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  if (!factory || !factory->SetOutputVolume(VolumeToDevice(volume)))
    return false;
  // Listeners get the value the caller passed, not the scaled level.
  Notify(speaker_listeners_, [&](SpeakerListener* listener,
                                 const auto& current) {
    std::string userId;
    if (current(&userId))
      listener->OnSpeakerVolumeChanged(volume);
  });
  return true;
}

unsigned int DeviceManagerProxyImp::getPlayoutVolume() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  unsigned int level = 0;
  // A result of 0 stands for a failed read as well as for a volume of zero.
  if (!factory || !factory->GetOutputVolume(&level))
    return 0;
  return VolumeFromDevice(level);
}

bool DeviceManagerProxyImp::setRecordingVolume(unsigned int volume,
                                               bool notify) {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  if (!factory || !factory->SetInputVolume(VolumeToDevice(volume)))
    return false;
  // Without |notify| delivery_lock_ is not touched, so a thread that a listener is waiting for can
  // still set the volume.
  if (notify) {
    Notify(microphone_listeners_, [&](MicrophoneListener* listener,
                                      const auto& current) {
      std::string userId;
      if (current(&userId))
        listener->OnMicrophoneVolumeChanged(volume);
    });
  }
  return true;
}

unsigned int DeviceManagerProxyImp::getRecordingVolume() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  unsigned int level = 0;
  if (!factory || !factory->GetInputVolume(&level))
    return 0;
  return VolumeFromDevice(level);
}

int DeviceManagerProxyImp::getRecordLevel() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory ? factory->GetInputLevel() : 0;
}

int DeviceManagerProxyImp::getPlayoutLevel() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory ? factory->GetOutputLevel() : 0;
}

bool DeviceManagerProxyImp::recordPlayStart() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory && factory->StartMicTest();
}

bool DeviceManagerProxyImp::recordPlayStop() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory && factory->StopMicTest();
}

bool DeviceManagerProxyImp::playVoice(const char* file, bool flag, int value) {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory && factory->PlayTestSound(file ? file : "", flag ? 1 : 0,
                                           value);
}

bool DeviceManagerProxyImp::isPlayingVoice() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory && factory->IsTestSoundPlaying();
}

bool DeviceManagerProxyImp::stopVoice() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  return factory && factory->StopTestSound();
}

std::vector<vexo::nyx::CameraCapability>
DeviceManagerProxyImp::getCameraCapabilities(const std::string& cameraId) {
  const std::string real_id = GetRealDeviceIdByFakeId(cameraId);
  if (real_id.empty())
    return {};
  std::string name;
  {
    // Only the name is copied under the lock; the format lookup below goes to the device layer and
    // has to run without it.
    std::lock_guard<std::mutex> lock(lock_);
    for (const vexo::nyx::Camera& camera : cameras_) {
      if (GetRealDeviceIdByFakeId(camera.id) == real_id) {
        name = camera.name;
        break;
      }
    }
  }
  if (name.empty())
    return {};
  return GetCameraCapabilities(name);
}

void DeviceManagerProxyImp::OnDevicesChange() {
  // Each pass delivers its calls before the next kind is listed, so a camera listener called here
  // still finds the microphone cache as it was.
  ChangePass(&GetCameras, &cameras_, &camera_listeners_,
             &CameraListener::OnCameraPlugin, &CameraListener::OnCameraPlugout);
  ChangePass(&GetMicphones, &microphones_, &microphone_listeners_,
             &MicrophoneListener::OnMicrophonePlugin,
             &MicrophoneListener::OnMicrophonePlugout);
  ChangePass(&GetSpeakers, &speakers_, &speaker_listeners_,
             &SpeakerListener::OnSpeakerPlugin,
             &SpeakerListener::OnSpeakerPlugout);
}

template <typename Record, typename Listener>
void DeviceManagerProxyImp::ChangePass(bool (*enumerate)(std::vector<Record>&),
                                       std::vector<Record>* cache,
                                       Listeners<Listener>* listeners,
                                       void (Listener::*plugin)(Record),
                                       void (Listener::*plugout)(Record)) {
  std::vector<Record> fresh;
  enumerate(fresh);
  std::vector<Record> added;
  std::vector<Record> removed;
  {
    // Compared and replaced under one lock, so no refresh slips in between. The new list is in
    // place before anyone is told: the formats of a new camera can be looked up, and a listener
    // calling back finds the new devices.
    std::lock_guard<std::mutex> lock(lock_);
    Difference(*cache, fresh, &added, &removed);
    *cache = fresh;
  }
  auto deliver = [&](const std::vector<Record>& devices, bool plugged_in) {
    Notify(*listeners, [&](Listener* listener, const auto& current) {
      for (const Record& device : devices) {
        std::string userId;
        // Asked again for each device: a listener that removes itself on the first is not called
        // for the second, and a new user id applies from the next device on.
        if (!current(&userId))
          return;
        Record copy = device;
        copy.id = DeviceIdFor(userId, device.id);
        // Has to follow the new id, which the camera version uses for its lookup. Microphones and
        // speakers take the empty overload.
        Describe(&copy, plugged_in);
        (listener->*(plugged_in ? plugin : plugout))(copy);
      }
    });
  };
  // Plugged in first: a device swapped for another is seen arriving before
  // the old one leaves.
  if (!added.empty())
    deliver(added, true);
  // A second round with its own snapshot, so a listener added during the first one can hear of the
  // removals.
  if (!removed.empty())
    deliver(removed, false);
}

void DeviceManagerProxyImp::Describe(vexo::nyx::Camera* camera,
                                     bool plugged_in) {
  // Looked up under the new id; an unplugged camera is no longer in the
  // list and so has none.
  camera->deviceOptions = vexo::nyx::VideoDeviceOptions();
  camera->deviceOptions.setCapabilities(getCameraCapabilities(camera->id));
  // Only cameras get this; an unplugged microphone or speaker keeps the status it was last listed
  // with.
  if (!plugged_in)
    camera->status = vexo::nyx::ds_none;
}

}  // namespace rtcimp
