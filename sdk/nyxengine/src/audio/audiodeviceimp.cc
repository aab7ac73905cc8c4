/*
 * Keeps a room's own copy of the local device lists and current choices, filled by a load and then
 * kept up to date by hot-plug events. LoadAudioDevice registers for the events and copies the
 * lists; listing and choosing calls trigger it on first use, while volume, level and playback
 * calls go straight to the device manager and fail, or give zero or false, without one. A plug
 * event changes the list, then the choice, then goes to the listener through the signal thread; a
 * microphone event may end in a call to the audio module. UnInit detaches from the events before
 * it empties the lists.
 */
#include "src/audio/audiodeviceimp.h"

#include <sstream>

#include "nyx/nyx_fake_audio_capturer.h"
#include "src/audio/audioimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

const char kClass[] = "rtcimp::AudioDeviceImp::";
// The name the device list gives the microphone the application feeds.
const char kFedMicrophoneName[] = "fake_audio_device";

// kFailed covers both a missing device manager and one that refuses the call, kNotFound an id or
// record that is not there, and kWrongStatus a voice playback asked for while one is running.
constexpr int kFailed = 1001;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;

// Copies the first record with the id into |out|. Without a match |out| is left untouched, so a
// caller that passes a default-made record can take its empty id as "not found". A null |out|
// makes this a plain presence test.
template <typename Record>
bool FindById(const std::vector<Record>& list,
              const std::string& id,
              Record* out) {
  for (const Record& record : list) {
    if (record.id == id) {
      if (out)
        *out = record;
      return true;
    }
  }
  return false;
}

// Removes one record at most and does nothing when the id is absent. It has to return right after
// the erase, because erasing from a vector invalidates the iterator the loop would advance.
template <typename Record>
void EraseFirst(std::vector<Record>* list, const std::string& id) {
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->id == id) {
      list->erase(it);
      return;
    }
  }
}

}  // namespace

AudioDeviceImp::AudioDeviceImp() {
  ModuleCallLog::Record("AudioDeviceImp::AudioDeviceImp");
}

AudioDeviceImp::~AudioDeviceImp() {
  ModuleCallLog::Record("AudioDeviceImp::~AudioDeviceImp");
  {
    // Cleared under the lock PostToListener holds while it reads the listener and posts, so an
    // event that arrives during the detach below is logged but posted to nobody. The lock is
    // released before Detach, which waits for an event under way that may itself need it.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  m_owner = nullptr;
  Detach();
}

// --- binding and loading
// ---------------------------------------------------------

void AudioDeviceImp::Init(RoomModuleHost* room,
                          AudioImp* owner,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AudioDeviceImp::Init");
  m_owner = owner;
  initRoomModule(room, workThread, signalThread);
  // Set after the base is bound: a non-null room is what permits LoadOnFirstUse to load, and that
  // load asks for the own user id.
  m_recordRoom = room;
  // Only a device manager that is there already: making one starts the
  // whole media factory, which the first load does when it is needed.
  DeviceManagerProxy* expected = nullptr;
  // Stores only over null, so a device manager taken earlier is kept. This merely makes volume and
  // playback calls usable before a load; the listeners are registered in LoadAudioDevice.
  m_deviceManager.compare_exchange_strong(expected,
                                          ExistingDeviceManagerProxy());
}

void AudioDeviceImp::UnInit() {
  ModuleCallLog::Record("AudioDeviceImp::UnInit");
  // Cleared before the detach, so a plug event that reads it from now on skips its call into the
  // audio module.
  m_owner = nullptr;
  // Detached first: once the removes return, no notification reads the
  // room binding that is dropped below.
  StopDeviceEvents();
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    m_localMicrophones.clear();
    m_localSpeakers.clear();
    m_remoteMicrophones.clear();
    m_recordingMicrophone = vexo::nyx::Microphone();
  }
  // Makes the next first use after a new Init read the lists again. Until then the cleared room
  // pointer keeps LoadOnFirstUse from refilling what was just emptied.
  m_loaded = false;
  uninitRoomModule();
}

void AudioDeviceImp::StopDeviceEvents() {
  m_recordRoom = nullptr;
  Detach();
}

std::string AudioDeviceImp::OwnUserId() {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  return m_ownUserId;
}

// Must not be called with the device lock or m_lock held: the removes wait for a slot that is
// running, and the slots take both locks, so the two threads would wait for each other. A second
// call finds null and has nothing left to remove.
void AudioDeviceImp::Detach() {
  std::lock_guard<std::mutex> lock(m_detachLock);
  // The pointer is taken out before the listeners are removed, so operations that load it from now
  // on find no device manager and return their failure value.
  DeviceManagerProxy* manager = m_deviceManager.exchange(nullptr);
  if (!manager)
    return;
  manager->removeMicrophoneListener(this);
  manager->removeSpeakerListener(this);
}

// Can be run again on a loaded module: the lists are replaced, not added to. The device manager's
// current devices are taken over, and only when it names none does the first listed device become
// the choice. The result is 0 even without a device manager, but m_loaded then stays false and the
// next first use tries again.
int AudioDeviceImp::LoadAudioDevice(const std::string& userId) {
  RTLOG_F(LS_INFO) << "userId = " << userId;
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager) {
    manager = GetDeviceManagerProxy();
    DeviceManagerProxy* expected = nullptr;
    // When another thread stored a device manager in the meantime, the exchange fails and writes
    // that one into |expected|. Going on with it keeps the registration on the same object Detach
    // will later remove the listeners from.
    if (!m_deviceManager.compare_exchange_strong(expected, manager))
      manager = expected;
  }
  if (!manager) {
    RTLOG_F(LS_ERROR) << "GetDeviceManagerProxy is null.";
    return 0;
  }
  {
    // Stored before the listeners are added, since a slot can run as soon as it is registered and
    // asks the device manager for devices under this id.
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    m_ownUserId = userId;
  }
  manager->addMicrophoneListener(this, userId);
  manager->addSpeakerListener(this, userId);

  std::vector<vexo::nyx::Microphone> microphones;
  std::vector<vexo::nyx::Speaker> speakers;
  manager->getMicrophones(userId, microphones);
  manager->getSpeakers(userId, speakers);
  vexo::nyx::Microphone recording;
  vexo::nyx::Speaker playout;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    m_localMicrophones = microphones;
    m_localSpeakers = speakers;
    // The present records are the starting values for the queries below, so a query that leaves
    // its argument alone keeps the earlier choice instead of losing it.
    recording = m_recordingMicrophone;
    playout = m_playoutSpeaker;
  }

  if (!microphones.empty()) {
    vexo::nyx::Microphone resource;
    manager->getFakeMicrophone(userId, resource);
    manager->getRecordingMicrophone(userId, recording);
    // An empty id means neither the device manager nor the earlier record names a microphone. With
    // the list [a, b] and no current one, a is recorded and then set; with b current, b is only
    // recorded and the device manager is not told anything.
    const bool choose = recording.id.empty();
    if (choose)
      recording = microphones.front();
    {
      std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
      m_localMicrophoneResource = resource;
      m_recordingMicrophone = recording;
    }
    if (choose)
      manager->setRecordingMicrophone(recording);
  }
  if (!speakers.empty()) {
    manager->getPlayoutSpeaker(userId, playout);
    // The same rule as for the recording microphone: the first speaker is set only when no current
    // one is known.
    const bool choose = playout.id.empty();
    if (choose)
      playout = speakers.front();
    {
      std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
      m_playoutSpeaker = playout;
    }
    if (choose)
      manager->setPlayoutSpeaker(playout);
  }
  // Set last, so a call that sees it true finds lists already filled by this load.
  m_loaded = true;
  return 0;
}

void AudioDeviceImp::LoadOnFirstUse() {
  // Unbound, the module is leaving its room: the lists stay as the unbind
  // left them until the next join reads them again.
  if (!m_loaded.load() && m_recordRoom.load())
    LoadAudioDevice(getSelfUserId());
}

// --- the application's operations
// ---------------------------------------------------------

int AudioDeviceImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_listener = listener;
  return 0;
}

int AudioDeviceImp::getMicrophones(std::vector<vexo::nyx::Microphone>& out) {
  LoadOnFirstUse();
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  // Appends to the caller's vector: whatever |out| held before stays in front of the devices.
  out.insert(out.end(), m_localMicrophones.begin(), m_localMicrophones.end());
  return 0;
}

vexo::nyx::Microphone AudioDeviceImp::getMicrophone(const std::string& id) {
  LoadOnFirstUse();
  return GetLocalMicrohoneInternal(id);
}

// Only looks at the list and never starts a load, unlike getMicrophone. An unknown id gives a
// record with an empty id.
vexo::nyx::Microphone AudioDeviceImp::GetLocalMicrohoneInternal(
    const std::string& id) {
  vexo::nyx::Microphone found;
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  FindById(m_localMicrophones, id, &found);
  return found;
}

vexo::nyx::Microphone AudioDeviceImp::getRecordingMicrophone() {
  LoadOnFirstUse();
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  return m_recordingMicrophone;
}

// The id has to be in the local list, because the device manager is handed the whole record and
// not just the id. An unknown one ends as 1011 before the device manager is asked.
int AudioDeviceImp::setRecordingMicrophone(const std::string& id) {
  const vexo::nyx::Microphone microphone = getMicrophone(id);
  if (microphone.id.empty())
    return kNotFound;
  return SetRecordingMicrophoneInternal(microphone);
}

int AudioDeviceImp::setRecordingVolume(unsigned int volume) {
  // 0 and 100 are both accepted. The argument is unsigned, so a caller's -1 arrives as a very
  // large number and is refused here as well.
  if (volume > 100) {
    RTLOG_F(LS_ERROR) << "Recording volume must between 0 and 100.";
    return kIllegalArgument;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  // True lets the change be reported as a volume event; the switch of microphones passes false to
  // keep it quiet.
  if (!manager || !manager->setRecordingVolume(volume, true)) {
    RTLOG_F(LS_ERROR) << "Recording volume set failed internal.";
    return kFailed;
  }
  return 0;
}

// Without a device manager the answer is 0, which a caller cannot tell from a volume of 0. Volume
// calls do not trigger a load.
unsigned int AudioDeviceImp::getRecordingVolume() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  return manager ? manager->getRecordingVolume() : 0;
}

std::string AudioDeviceImp::getFakeMicrophoneId() {
  LoadOnFirstUse();
  return FakeMicrophoneIdInternal();
}

// Finds the fed microphone by its name, as its id is not fixed here. The result is empty while the
// list does not hold it, and stays empty until a load or a plug event adds it.
std::string AudioDeviceImp::FakeMicrophoneIdInternal() {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  for (const vexo::nyx::Microphone& microphone : m_localMicrophones) {
    if (microphone.name == kFedMicrophoneName)
      return microphone.id;
  }
  return std::string();
}

int AudioDeviceImp::getSpeakers(std::vector<vexo::nyx::Speaker>& out) {
  LoadOnFirstUse();
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  out.insert(out.end(), m_localSpeakers.begin(), m_localSpeakers.end());
  return 0;
}

vexo::nyx::Speaker AudioDeviceImp::getSpeaker(const std::string& id) {
  LoadOnFirstUse();
  vexo::nyx::Speaker found;
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  // Both cases return a speaker with an empty id; they are told apart only in the log.
  if (m_localSpeakers.empty()) {
    RTLOG_F(LS_ERROR) << "Not found Speaker device, list is empty. ";
  } else if (!FindById(m_localSpeakers, id, &found)) {
    RTLOG_F(LS_ERROR) << "Not found Speaker device in list. ";
  }
  return found;
}

vexo::nyx::Speaker AudioDeviceImp::getPlayoutSpeaker() {
  LoadOnFirstUse();
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  return m_playoutSpeaker;
}

// Works as setRecordingMicrophone does: the empty id getSpeaker returns for an unknown speaker
// becomes 1011.
int AudioDeviceImp::setPlayoutSpeaker(const std::string& id) {
  const vexo::nyx::Speaker speaker = getSpeaker(id);
  if (speaker.id.empty())
    return kNotFound;
  return SetPlayoutSpeakerInternal(speaker);
}

int AudioDeviceImp::setPlayoutVolume(unsigned int volume) {
  if (volume > 100) {
    RTLOG_F(LS_ERROR) << "Playout volume must between 0 and 100.";
    return kIllegalArgument;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager || !manager->setPlayoutVolume(volume)) {
    RTLOG_F(LS_ERROR) << "Playout volume set failed internal.";
    return kFailed;
  }
  return 0;
}

unsigned int AudioDeviceImp::getPlayoutVolume() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  return manager ? manager->getPlayoutVolume() : 0;
}

int AudioDeviceImp::recordPlayStart() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager || !manager->recordPlayStart()) {
    RTLOG_F(LS_ERROR) << "Recording test start failed.";
    return kFailed;
  }
  return 0;
}

int AudioDeviceImp::recordPlayStop() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager || !manager->recordPlayStop()) {
    RTLOG_F(LS_ERROR) << "Recording test stop failed.";
    return kFailed;
  }
  return 0;
}

int AudioDeviceImp::playVoice(const std::string& file, bool loop, int option) {
  // The argument is checked before the playback state, so an unusable file name gives the argument
  // error even while another file is playing.
  if (InputStringArgValid(file) != 0)
    return kIllegalArgument;
  // A running playback is not replaced: the caller has to stop it with stopVoice before starting
  // the next file.
  if (isPlayingVoice()) {
    RTLOG_F(LS_ERROR) << "Already start play audio file,";
    return kWrongStatus;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager || !manager->playVoice(file.c_str(), loop, option)) {
    RTLOG_F(LS_ERROR) << "Play voice test failed.";
    return kFailed;
  }
  return 0;
}

int AudioDeviceImp::stopVoice() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (!manager || !manager->stopVoice()) {
    RTLOG_F(LS_ERROR) << "Stop play voice test failed.";
    return kFailed;
  }
  return 0;
}

bool AudioDeviceImp::isPlayingVoice() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  return manager ? manager->isPlayingVoice() : false;
}

int AudioDeviceImp::getRecordLevel() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  return manager ? manager->getRecordLevel() : 0;
}

int AudioDeviceImp::getPlayoutLevel() {
  DeviceManagerProxy* manager = m_deviceManager.load();
  return manager ? manager->getPlayoutLevel() : 0;
}

// --- choosing devices
// ---------------------------------------------------------

int AudioDeviceImp::SetRecordingMicrophoneInternal(
    const vexo::nyx::Microphone& microphone) {
  // Switches only when it must, in three steps: compare with the own record, then with what the
  // device manager says is current, then set. If the record says a, the device manager says b and
  // b is asked for, the record is corrected to b and 0 is returned without setting anything.
  vexo::nyx::Microphone current;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    // An empty record stands for "none chosen" and must never count as a match, so the device
    // manager is still asked.
    if (!m_recordingMicrophone.id.empty() &&
        m_recordingMicrophone.id == microphone.id) {
      return 0;
    }
    current = m_recordingMicrophone;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (manager && manager->getRecordingMicrophone(OwnUserId(), current)) {
    {
      // The device manager's answer is kept even when it is not the wanted device, so after a
      // failed switch below the record still names the one it reported.
      std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
      m_recordingMicrophone = current;
    }
    if (current.id == microphone.id)
      return 0;
  }
  // Read before the switch, while the old microphone is still the current one; afterwards the
  // value could be that of the new device, and there would be nothing to carry over.
  const unsigned int volume = getRecordingVolume();
  if (!manager || !manager->setRecordingMicrophone(microphone))
    return kFailed;
  RTLOG_F(LS_INFO) << "mic:" << microphone.id << "," << microphone.name;
  // The new device keeps the user's volume, without a volume event.
  manager->setRecordingVolume(volume, false);
  // Recorded only after the device manager accepted the switch. The lock is taken this late
  // because it may not be held during the calls above.
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  m_recordingMicrophone = microphone;
  return 0;
}

// Follows the same three steps as SetRecordingMicrophoneInternal, but carries no volume over to
// the new speaker.
int AudioDeviceImp::SetPlayoutSpeakerInternal(
    const vexo::nyx::Speaker& speaker) {
  vexo::nyx::Speaker current;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    if (!m_playoutSpeaker.id.empty() && m_playoutSpeaker.id == speaker.id)
      return 0;
    current = m_playoutSpeaker;
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (manager && manager->getPlayoutSpeaker(OwnUserId(), current)) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
      m_playoutSpeaker = current;
    }
    if (current.id == speaker.id)
      return 0;
  }
  if (!manager || !manager->setPlayoutSpeaker(speaker))
    return kFailed;
  RTLOG_F(LS_INFO) << "speaker:" << speaker.id << "," << speaker.name;
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  m_playoutSpeaker = speaker;
  return 0;
}

// Decides whether a newly plugged microphone takes over: yes when none is recording, no when an
// ordinary one is, and for the fed microphone only while its capturer is not running. A microphone
// in use is thus not taken away by plugging in another.
bool AudioDeviceImp::ShouldSwitchRecordingMicrophone() {
  std::string recording;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    recording = m_recordingMicrophone.id;
  }
  if (recording.empty())
    return true;
  // |recording| is not empty here, so a list without the fed microphone, which gives an empty id,
  // can never look like a match.
  if (recording != FakeMicrophoneIdInternal())
    return false;
  // Asked without making the capturer: one never made is not running.
  return !vexo::nyx::FakeAudioCapturer::hasUsedCapturer() ||
         !vexo::nyx::FakeAudioCapturer::Instance()->isRunning();
}

// Repairs the choice after a removal. With a recording and the list now [b, c], b is switched to;
// with c recording nothing changes; with an empty list the record is cleared. The result is 0 even
// if the switch fails.
int AudioDeviceImp::UpdateRecordingMicrophone() {
  vexo::nyx::Microphone first;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    if (m_localMicrophones.empty()) {
      m_recordingMicrophone = vexo::nyx::Microphone();
      return 0;
    }
    // The cast gives the null pointer a type: from a bare nullptr the template could not deduce
    // its record type.
    if (FindById(m_localMicrophones, m_recordingMicrophone.id,
                 static_cast<vexo::nyx::Microphone*>(nullptr))) {
      return 0;
    }
    // Copied under the lock and used after it, since the switch below calls the device manager.
    first = m_localMicrophones.front();
  }
  SetRecordingMicrophoneInternal(first);
  return 0;
}

// The speaker side of UpdateRecordingMicrophone: it keeps a playout speaker that is still listed,
// else takes the first one, else clears the record.
int AudioDeviceImp::UpdatePlayoutSpeaker() {
  vexo::nyx::Speaker first;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    if (m_localSpeakers.empty()) {
      m_playoutSpeaker = vexo::nyx::Speaker();
      return 0;
    }
    if (FindById(m_localSpeakers, m_playoutSpeaker.id,
                 static_cast<vexo::nyx::Speaker*>(nullptr))) {
      return 0;
    }
    first = m_localSpeakers.front();
  }
  SetPlayoutSpeakerInternal(first);
  return 0;
}

void AudioDeviceImp::RemoveLocalMicrophone(const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  EraseFirst(&m_localMicrophones, id);
}

void AudioDeviceImp::RemoveLocalSpeaker(const std::string& id) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  EraseFirst(&m_localSpeakers, id);
}

// --- the device manager's events
// ---------------------------------------------------------

void AudioDeviceImp::OnMicrophonePlugin(vexo::nyx::Microphone microphone) {
  {
    // Listed before the choice is made, because ShouldSwitchRecordingMicrophone looks up the fed
    // microphone in this list.
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    m_localMicrophones.push_back(microphone);
  }
  if (ShouldSwitchRecordingMicrophone()) {
    RTLOG_F(LS_INFO) << "mic switch to: deviceId=" << microphone.id;
    SetRecordingMicrophoneInternal(microphone);
  }
  // A load that found no microphones fetched no resource, so the first one plugged in later has to
  // fetch it here, before the audio module is given the resource below.
  bool noResource;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    noResource = m_localMicrophoneResource.id.empty();
  }
  DeviceManagerProxy* manager = m_deviceManager.load();
  if (noResource && manager) {
    vexo::nyx::Microphone resource;
    manager->getFakeMicrophone(OwnUserId(), resource);
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    // Tested again because the lock was released for the call: a load on another thread may have
    // stored a resource by now, and that one is kept.
    if (m_localMicrophoneResource.id.empty())
      m_localMicrophoneResource = resource;
  }
  CallBack_onMicrophonePlugin(microphone);
  AudioImp* audio = m_owner.load();
  // Only the step from no microphone to one is passed on. The room announces a single resource for
  // all local microphones, so a second one, making the count 2, changes nothing for the audio
  // module.
  if (audio && GetLocalMicrophoneCount() == 1)
    audio->OnLocalMicrophoneAdded(GetLocalMicrophoneResource());
}

void AudioDeviceImp::OnMicrophonePlugout(vexo::nyx::Microphone microphone) {
  // Removed first, so that the new choice is made from the remaining microphones and the unplugged
  // one cannot be picked again.
  RemoveLocalMicrophone(microphone.id);
  UpdateRecordingMicrophone();
  CallBack_onMicrophonePlugout(microphone);
  vexo::nyx::Microphone withdrawn;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    // The resource is withdrawn only when the last microphone is gone and the resource was
    // published. With one microphone left, or a resource that was never published, the audio
    // module hears nothing.
    if (!m_localMicrophones.empty() ||
        m_localMicrophoneResource.status != vexo::nyx::ds_published) {
      return;
    }
    // Only the status is reset. The id stays, so the next plug-in finds a resource and does not
    // fetch another. The copy handed to the audio module already carries the new status.
    m_localMicrophoneResource.status = vexo::nyx::ds_none;
    withdrawn = m_localMicrophoneResource;
  }
  AudioImp* audio = m_owner.load();
  if (audio)
    audio->OnLocalMicrophoneRemoved(withdrawn);
}

// Brings the record in line with a change made in the device layer and tells neither listener nor
// audio module. For an id already recorded the stored record is left as it is.
void AudioDeviceImp::OnRecordingMicrophoneChanged(
    vexo::nyx::Microphone microphone) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  if (microphone.id != m_recordingMicrophone.id)
    m_recordingMicrophone = microphone;
}

void AudioDeviceImp::OnMicrophoneVolumeChanged(unsigned int volume) {
  CallBack_onMicrophoneVolumeChanged(static_cast<int>(volume));
}

void AudioDeviceImp::OnSpeakerPlugin(vexo::nyx::Speaker speaker) {
  bool noPlayout;
  {
    std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
    m_localSpeakers.push_back(speaker);
    // Read in the same hold of the lock as the list change. A new speaker is used only when there
    // is none; unlike a microphone, it does not take over from any particular device.
    noPlayout = m_playoutSpeaker.id.empty();
  }
  if (noPlayout)
    SetPlayoutSpeakerInternal(speaker);
  CallBack_onSpeakerPlugin(speaker);
}

void AudioDeviceImp::OnSpeakerPlugout(vexo::nyx::Speaker speaker) {
  // Same order as for microphones: remove, choose again from what is left, then tell the listener.
  RemoveLocalSpeaker(speaker.id);
  UpdatePlayoutSpeaker();
  CallBack_onSpeakerPlugout(speaker);
}

void AudioDeviceImp::OnPlayoutSpeakerChanged(vexo::nyx::Speaker speaker) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  if (speaker.id != m_playoutSpeaker.id)
    m_playoutSpeaker = speaker;
}

void AudioDeviceImp::OnSpeakerVolumeChanged(unsigned int volume) {
  CallBack_onSpeakerVolumeChanged(static_cast<int>(volume));
}

// --- relays to the application
// ---------------------------------------------------------

void AudioDeviceImp::PostToListener(
    const char* relay,
    const std::string& detail,
    const std::function<void(IListener*)>& call) {
  // This first read serves only the log text. An event is logged and recorded for the room even
  // when no listener is set.
  IListener* listener;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    listener = m_listener;
  }
  std::ostringstream text;
  text << kClass << relay << ":m_listener = "
       << static_cast<const void*>(listener) << detail;
  RTLOG(LS_INFO) << text.str();
  // Called past the dispatch table: a room that is going changes it as its
  // destruction begins, and stops the events only just after.
  if (RoomModuleHost* room = m_recordRoom.load())
    room->createLogPduMsg(text.str(), 2, 0);
  // The listener is read again because it may have been changed while the text was logged. The
  // lock is held until the call is queued, so setListener cannot change it between the test and
  // the post.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!m_listener || !events)
    return;
  listener = m_listener;
  // |call| is captured by value, with the device record or volume inside it, since this function
  // has returned by the time the signal thread runs it.
  m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

void AudioDeviceImp::CallBack_onMicrophonePlugin(
    vexo::nyx::Microphone microphone) {
  // __func__ is passed from here because it names the enclosing function; inside the lambda it
  // would name the lambda's call operator instead.
  PostToListener(__func__, vexo::nyx::toString(microphone),
                 [microphone](IListener* l) { l->onMicrophonePlugin(microphone); });
}

void AudioDeviceImp::CallBack_onMicrophonePlugout(
    vexo::nyx::Microphone microphone) {
  PostToListener(__func__, vexo::nyx::toString(microphone),
                 [microphone](IListener* l) { l->onMicrophonePlugout(microphone); });
}

void AudioDeviceImp::CallBack_onSpeakerPlugin(vexo::nyx::Speaker speaker) {
  PostToListener(__func__, vexo::nyx::toString(speaker),
                 [speaker](IListener* l) { l->onSpeakerPlugin(speaker); });
}

void AudioDeviceImp::CallBack_onSpeakerPlugout(vexo::nyx::Speaker speaker) {
  PostToListener(__func__, vexo::nyx::toString(speaker),
                 [speaker](IListener* l) { l->onSpeakerPlugout(speaker); });
}

void AudioDeviceImp::CallBack_onMicrophoneVolumeChanged(int volume) {
  // For a volume of 40 the text reads
  // "rtcimp::AudioDeviceImp::CallBack_onMicrophoneVolumeChanged:m_listener = ", then the address,
  // then ", volume = 40".
  PostToListener(__func__, ", volume = " + std::to_string(volume),
                 [volume](IListener* l) { l->onMicrophoneVolumeChanged(volume); });
}

void AudioDeviceImp::CallBack_onSpeakerVolumeChanged(int volume) {
  PostToListener(__func__, ", volume = " + std::to_string(volume),
                 [volume](IListener* l) { l->onSpeakerVolumeChanged(volume); });
}

// --- the own resource and the remote microphones
// ---------------------------------------------------------

vexo::nyx::Microphone AudioDeviceImp::GetLocalMicrophoneResource() {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  return m_localMicrophoneResource;
}

// The status is stored without a range check, so the caller has to pass a DeviceStatus value.
int AudioDeviceImp::SetLocalMicrophoneResourceStatus(int status) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  if (m_localMicrophoneResource.id.empty())
    return kNotFound;
  m_localMicrophoneResource.status =
      static_cast<vexo::nyx::DeviceStatus>(status);
  return 0;
}

int AudioDeviceImp::GetLocalMicrophoneCount() {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  return static_cast<int>(m_localMicrophones.size());
}

int AudioDeviceImp::GetMicrophoneCount(const std::string& userId) {
  if (isSelfUser(userId))
    return GetLocalMicrophoneCount();
  return GetRemoteMicrophoneCount(userId);
}

// For the own user this is the status of the one announced resource, whatever the number of local
// microphones; for others it is drawn from their whole list.
int AudioDeviceImp::GetMicrophoneStatus(const std::string& userId) {
  if (isSelfUser(userId))
    return GetLocalMicrophoneResource().status;
  return GetRemoteMicrophoneStatus(userId);
}

vexo::nyx::Microphone AudioDeviceImp::GetRemoteMicrophone(
    const std::string& userId,
    unsigned int index) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  auto it = m_remoteMicrophones.find(userId);
  if (it == m_remoteMicrophones.end()) {
    RTLOG_F(LS_ERROR) << "Not found user's device ,userId = " << userId;
    return vexo::nyx::Microphone();
  }
  // The index is unsigned, so only the upper end needs a test: with two microphones 0 and 1 are
  // valid. Both kinds of miss return a record with an empty id.
  if (index >= it->second.size()) {
    RTLOG_F(LS_ERROR) << "Not found Microphone by index ,userId = " << userId
                      << ",index = " << index
                      << ",devices.size = " << it->second.size();
    return vexo::nyx::Microphone();
  }
  return it->second[index];
}

int AudioDeviceImp::GetRemoteMicrophoneCount(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  auto it = m_remoteMicrophones.find(userId);
  if (it == m_remoteMicrophones.end()) {
    RTLOG_F(LS_ERROR) << "Not found user's device ,userId = " << userId;
    return 0;
  }
  return static_cast<int>(it->second.size());
}

int AudioDeviceImp::GetRemoteMicrophoneStatus(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  auto it = m_remoteMicrophones.find(userId);
  if (it == m_remoteMicrophones.end() || it->second.empty())
    return vexo::nyx::ds_none;
  // For the statuses ready, published, none the result is published, as the first that is not
  // ready decides; the order of the list therefore matters.
  for (const vexo::nyx::Microphone& microphone : it->second) {
    if (microphone.status != vexo::nyx::ds_ready)
      return microphone.status;
  }
  return vexo::nyx::ds_ready;
}

int AudioDeviceImp::AddRemoteMicrophone(const std::string& userId,
                                        vexo::nyx::Microphone& microphone) {
  RoomModuleHost* room = m_recordRoom.load();
  DeviceIdCompatibilityManager* ids =
      room ? room->getDeviceIdCompatibilityManager() : nullptr;
  // Done before the search, so that records are compared by full id. Without a bound room the id
  // is used as it was given.
  if (ids)
    microphone.id = ids->toFullDeviceId(userId, microphone.id);
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  // Makes an empty list for a participant not seen before, which the loop passes over on its way
  // to the append.
  std::vector<vexo::nyx::Microphone>& list = m_remoteMicrophones[userId];
  for (vexo::nyx::Microphone& listed : list) {
    if (listed.id == microphone.id) {
      // A repeated announcement refreshes the record in place, so the list gets no duplicate and
      // the indexes used by GetRemoteMicrophone stay valid.
      listed.name = microphone.name;
      listed.status = microphone.status;
      return 0;
    }
  }
  list.push_back(microphone);
  return 0;
}

int AudioDeviceImp::UpdateRemoteMicrophoneStatus(std::string userId,
                                                 const std::string& deviceId,
                                                 int status,
                                                 bool addIfMissing) {
  // Prepared for the case that the device has to be added. Only an id is known here, so it doubles
  // as the name until AddRemoteMicrophone supplies a real one.
  vexo::nyx::Microphone added;
  added.id = deviceId;
  added.name = deviceId;
  added.status = static_cast<vexo::nyx::DeviceStatus>(status);
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  auto it = m_remoteMicrophones.find(userId);
  if (it == m_remoteMicrophones.end()) {
    std::vector<vexo::nyx::Microphone>& list = m_remoteMicrophones[userId];
    if (addIfMissing) {
      // Recorded as asked: a success, though the participant was new.
      list.push_back(added);
      return 0;
    }
    RTLOG_F(LS_ERROR) << "Not found user's device ,userId = " << userId;
    return kNotFound;
  }
  for (vexo::nyx::Microphone& listed : it->second) {
    // The id is compared as given and not made full here, so the caller has to pass the form
    // AddRemoteMicrophone stored.
    if (listed.id == deviceId) {
      listed.status = added.status;
      return 0;
    }
  }
  // For a participant already known, a missing device counts as success whether or not it is
  // added.
  if (addIfMissing)
    it->second.push_back(added);
  return 0;
}

// An unknown participant or device is not an error. Removing the last microphone leaves the
// participant with an empty list, for which the count is 0 and the status none.
int AudioDeviceImp::RemoveRemoteMicrophone(const std::string& userId,
                                           const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  auto it = m_remoteMicrophones.find(userId);
  if (it != m_remoteMicrophones.end())
    EraseFirst(&it->second, deviceId);
  return 0;
}

// Drops the participant's entry altogether, where RemoveRemoteMicrophone keeps an empty one.
// Erasing an unknown user id does nothing.
int AudioDeviceImp::RemoveRemoteMicrophones(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_deviceLock);
  m_remoteMicrophones.erase(userId);
  return 0;
}

}  // namespace rtcimp
