/*
 * Keeps device lists, selections and volumes in memory and turns the changes that listeners should
 * hear of into tasks, which one notifier thread runs in order. A change is stored under mutex_
 * before its task is queued, so a listener that reads back sees that change or a later one. Run()
 * runs each task with mutex_ free, and ForEach() holds delivery_lock_ for the whole round of
 * calls, which is what makes a remove wait for a delivery under way. Where both locks are taken,
 * delivery_lock_ comes first. The hold and the waiting removes are signalled through gate_.
 */
#pragma once

// A device manager proxy over lists the test sets, for code that reads
// devices, selects them, changes volumes and listens for changes, without
// a peer-connection factory. Ids work as the real proxy's: a device's bare
// id is the fake id of its real id, lists carry "user_" before it (bare for
// an empty user), notifications "user_" always, and every id handed out
// maps back through GetRealDeviceIdByFakeId.
//
// Listeners are called on the proxy's own notifier thread, as a device
// manager's thread would call them, never on the caller's: plugging a
// device in or out, an accepted selection and a volume change each queue
// one delivery. Flush() waits until all queued deliveries are done. A
// listener may call the proxy back; once a remove returns, the listener
// is not called again. HoldDeliveries() stops the notifier at the start of
// its next delivery, so that a test can show what happens while one is
// under way.
//
//   FakeDeviceManagerProxy proxy;
//   proxy.AddMicrophone("Headset", "{headset}");
//   proxy.addMicrophoneListener(&listener, "u1");
//   proxy.PlugInMicrophone("USB Mic", "{usb}");
//   proxy.Flush();  // listener got OnMicrophonePlugin("u1_<md5 of {usb}>")

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"

namespace rtcimp {
namespace testing {

// mutex_ is not recursive, so a method that holds it must not call one that takes it. Add,
// Prefixed and Current leave the locking to their caller, while Take, Select, Read, Write and Post
// lock it themselves.
class FakeDeviceManagerProxy : public DeviceManagerProxy {
 public:
  FakeDeviceManagerProxy() : notifier_([this] { Run(); }) {}
  ~FakeDeviceManagerProxy() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Run() leaves its loop only once the queue is empty, so deliveries still queued here are
      // made before the join returns. Their listeners must still exist, and a hold must have been
      // lifted, or the join waits forever.
      stopping_ = true;
    }
    wake_.notify_all();
    notifier_.join();
  }

  // Devices present from the start: no notification.
  vexo::nyx::Camera AddCamera(
      const std::string& name,
      const std::string& real_id,
      std::vector<vexo::nyx::CameraCapability> capabilities = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by the real id, so that the bare id and each user's prefixed id lead to the same
    // entry. The entry outlives a plug-out and is overwritten when the same real id is added
    // again.
    capabilities_[real_id] = capabilities;
    return Add(&cameras_, name, real_id);
  }
  vexo::nyx::Microphone AddMicrophone(const std::string& name,
                                      const std::string& real_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Add(&microphones_, name, real_id);
  }
  vexo::nyx::Speaker AddSpeaker(const std::string& name,
                                const std::string& real_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Add(&speakers_, name, real_id);
  }
  void SetScreenWindows(const std::vector<vexo::nyx::ScreenWindow>& list) {
    std::lock_guard<std::mutex> lock(mutex_);
    screens_ = list;
  }

  // Hot plug, told to the listeners of the kind.
  void PlugInCamera(const std::string& name,
                    const std::string& real_id,
                    std::vector<vexo::nyx::CameraCapability> capabilities = {}) {
    // AddCamera has released mutex_ by the time Queue takes it again in Post. The camera is
    // therefore listed before any listener hears of it.
    const vexo::nyx::Camera camera = AddCamera(name, real_id, capabilities);
    Queue(&camera_listeners_, camera, &CameraListener::OnCameraPlugin);
  }
  void PlugOutCamera(const std::string& real_id) {
    vexo::nyx::Camera camera;
    // A real id that is not listed queues nothing. Otherwise the copy taken here carries the id
    // and name to the listeners after the entry is gone.
    if (Take(&cameras_, real_id, &camera)) {
      camera.status = vexo::nyx::ds_none;
      Queue(&camera_listeners_, camera, &CameraListener::OnCameraPlugout);
    }
  }
  void PlugInMicrophone(const std::string& name, const std::string& real_id) {
    Queue(&microphone_listeners_, AddMicrophone(name, real_id),
          &MicrophoneListener::OnMicrophonePlugin);
  }
  void PlugOutMicrophone(const std::string& real_id) {
    vexo::nyx::Microphone mic;
    if (Take(&microphones_, real_id, &mic)) {
      Queue(&microphone_listeners_, mic,
            &MicrophoneListener::OnMicrophonePlugout);
    }
  }
  void PlugInSpeaker(const std::string& name, const std::string& real_id) {
    Queue(&speaker_listeners_, AddSpeaker(name, real_id),
          &SpeakerListener::OnSpeakerPlugin);
  }
  void PlugOutSpeaker(const std::string& real_id) {
    vexo::nyx::Speaker speaker;
    if (Take(&speakers_, real_id, &speaker))
      Queue(&speaker_listeners_, speaker, &SpeakerListener::OnSpeakerPlugout);
  }

  // Waits until every delivery queued so far has been made. Not from a
  // listener.
  void Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough, as Run() takes a task off before running it; delivering_
    // covers that time. A listener that waited here would wait for its own delivery to end.
    idle_.wait(lock, [this] { return queue_.empty() && !delivering_; });
  }
  // While held, a delivery stops before its first listener (with the
  // delivery lock taken, as a device manager's thread would hold it) until
  // the hold is lifted.
  void HoldDeliveries(bool hold) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = hold;
    }
    // The waits on gate_ have different conditions, so all waiters are woken and each checks its
    // own.
    gate_.notify_all();
  }
  // Waits until a delivery stopped at the hold.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns only if a delivery reaches the hold: set the hold, then cause a notification, then
    // wait here.
    gate_.wait(lock, [this] { return held_; });
  }
  // Waits until a remove waits for the delivery under way.
  void WaitUntilARemoveWaits() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count goes up just before a remove tries for the delivery lock and comes down once it
    // has it. It stays up long enough to be seen reliably only while a delivery is held, so wait
    // for the hold first.
    gate_.wait(lock, [this] { return waiting_removes_ > 0; });
  }
  size_t microphone_listeners() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return microphone_listeners_.size();
  }
  size_t camera_listeners() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera_listeners_.size();
  }
  bool OnNotifierThread() const {
    return std::this_thread::get_id() == notifier_.get_id();
  }

  // The selection and volume state, as the audio device would hold it.
  std::string recording_name() const { return Read(recording_); }
  std::string playout_name() const { return Read(playout_); }
  void set_recording_name(const std::string& name) { Write(&recording_, name); }
  void set_playout_name(const std::string& name) { Write(&playout_, name); }
  // Selections are refused while set.
  void set_refuse_selection(bool refuse) { Write(&refuse_selection_, refuse); }
  // Counts accepted changes of microphone and speaker together. Choosing the device already in use
  // or being refused adds nothing.
  int selections() const { return Read(selections_); }
  bool mic_test() const { return Read(mic_test_); }
  std::string voice_file() const { return Read(voice_file_); }
  void set_levels(int record, int playout) {
    // Two separate writes: a reader in between can see the new record level with the old playout
    // level.
    Write(&record_level_, record);
    Write(&playout_level_, playout);
  }

  void addCameraListener(CameraListener* listener,
                         const std::string& userId) override {
    AddListener(&camera_listeners_, listener, userId);
  }
  void addMicrophoneListener(MicrophoneListener* listener,
                             const std::string& userId) override {
    AddListener(&microphone_listeners_, listener, userId);
  }
  void addSpeakerListener(SpeakerListener* listener,
                          const std::string& userId) override {
    AddListener(&speaker_listeners_, listener, userId);
  }
  void removeCameraListener(CameraListener* listener) override {
    RemoveListener(&camera_listeners_, listener);
  }
  void removeMicrophoneListener(MicrophoneListener* listener) override {
    RemoveListener(&microphone_listeners_, listener);
  }
  void removeSpeakerListener(SpeakerListener* listener) override {
    RemoveListener(&speaker_listeners_, listener);
  }

  bool getCameras(const std::string& userId,
                  std::vector<vexo::nyx::Camera>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out = Prefixed(cameras_, userId);
    for (vexo::nyx::Camera& camera : out) {
      // The lookup goes through the id just made by Prefixed, which has already tied it to the
      // real id; the order of the two steps matters.
      camera.deviceOptions.setCapabilities(
          capabilities_[GetRealDeviceIdByFakeId(camera.id)]);
    }
    return true;
  }
  bool getMicrophones(const std::string& userId,
                      std::vector<vexo::nyx::Microphone>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out = Prefixed(microphones_, userId);
    return true;
  }
  bool getFakeMicrophone(const std::string& userId,
                         vexo::nyx::Microphone& out) override {
    // A new id on each call, and nothing is added to microphones_, so getMicrophones does not list
    // this device.
    out.id = userId + "_" + GenerateGUID();
    out.name = userId + "_fake_audio_device";
    out.status = vexo::nyx::ds_ready;
    return true;
  }
  bool getSpeakers(const std::string& userId,
                   std::vector<vexo::nyx::Speaker>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out = Prefixed(speakers_, userId);
    return true;
  }
  bool getScreenWindows(const std::string& userId,
                        std::vector<vexo::nyx::ScreenWindow>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // screens_ holds the records as the test gave them; unlike Add, SetScreenWindows makes no ids
    // for them.
    out = Prefixed(screens_, userId);
    return true;
  }

  bool getRecordingMicrophone(const std::string& userId,
                              vexo::nyx::Microphone& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // False before a first selection, unless a device has an empty name, and also once the
    // selected device is unplugged: the name stays in recording_ but no longer matches an entry.
    // The output is then left as it was.
    return Current(microphones_, recording_, userId, &out);
  }
  bool getPlayoutSpeaker(const std::string& userId,
                         vexo::nyx::Speaker& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Current(speakers_, playout_, userId, &out);
  }
  // The device already in use: true, and nobody is told.
  bool setRecordingMicrophone(const vexo::nyx::Microphone& mic) override {
    bool changed = false;
    // Only the name decides; whether such a device is listed is not checked. A refusal also sets
    // changed, so the result has to be tested first.
    if (!Select(&recording_, mic.name, &changed))
      return false;
    if (changed) {
      // Listeners get the caller's record with the id rewritten for their own user, so its id must
      // be one that maps back to a real id.
      Queue(&microphone_listeners_, mic,
            &MicrophoneListener::OnRecordingMicrophoneChanged);
    }
    return true;
  }
  bool setPlayoutSpeaker(vexo::nyx::Speaker speaker) override {
    bool changed = false;
    if (!Select(&playout_, speaker.name, &changed))
      return false;
    if (changed) {
      Queue(&speaker_listeners_, speaker,
            &SpeakerListener::OnPlayoutSpeakerChanged);
    }
    return true;
  }

  // 0..100; anything above is refused.
  bool setPlayoutVolume(unsigned int volume) override {
    if (volume > 100)
      return false;
    Write(&playout_volume_, volume);
    // Unlike a selection, setting the same volume again is told again: 40 set twice gives two
    // calls.
    QueueVolume(&speaker_listeners_, volume,
                &SpeakerListener::OnSpeakerVolumeChanged);
    return true;
  }
  unsigned int getPlayoutVolume() override { return Read(playout_volume_); }
  bool setRecordingVolume(unsigned int volume, bool notify) override {
    if (volume > 100)
      return false;
    Write(&recording_volume_, volume);
    // Without notify the new value is stored silently and shows only through getRecordingVolume.
    if (notify) {
      QueueVolume(&microphone_listeners_, volume,
                  &MicrophoneListener::OnMicrophoneVolumeChanged);
    }
    return true;
  }
  unsigned int getRecordingVolume() override {
    return Read(recording_volume_);
  }
  int getRecordLevel() override { return Read(record_level_); }
  int getPlayoutLevel() override { return Read(playout_level_); }

  bool recordPlayStart() override {
    Write(&mic_test_, true);
    return true;
  }
  bool recordPlayStop() override {
    Write(&mic_test_, false);
    return true;
  }
  bool playVoice(const char* file, bool, int) override {
    // A null file is stored as an empty name, which isPlayingVoice reads as not playing. Any other
    // name counts as playing until stopVoice, since nothing here ends it by itself.
    Write(&voice_file_, std::string(file ? file : ""));
    return true;
  }
  bool isPlayingVoice() override { return !Read(voice_file_).empty(); }
  bool stopVoice() override {
    Write(&voice_file_, std::string());
    return true;
  }

  std::vector<vexo::nyx::CameraCapability> getCameraCapabilities(
      const std::string& cameraId) override {
    // Comparing real ids lets the caller pass a bare id or one with any user's prefix.
    const std::string real_id = GetRealDeviceIdByFakeId(cameraId);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const vexo::nyx::Camera& camera : cameras_) {
      // An id without a real id must not match a camera. An unplugged camera gives an empty list
      // although its entry in capabilities_ remains, because the search goes over cameras_.
      if (!real_id.empty() && GetRealDeviceIdByFakeId(camera.id) == real_id)
        return capabilities_[real_id];
    }
    return {};
  }

 private:
  // Listener to user id. A listener has one entry per kind, so adding it again replaces its user,
  // and calls go in the order of the map's keys, not of registration.
  template <typename Listener>
  using Listeners = std::map<Listener*, std::string>;

  // The caller holds mutex_. The stored id is the bare one, and duplicates are not checked: the
  // same real id added twice gives two entries with equal ids, of which one Take removes the
  // first.
  template <typename Record>
  static Record Add(std::vector<Record>* list,
                    const std::string& name,
                    const std::string& real_id) {
    Record record;
    record.id = GetFakeIdByRealDeviceId("", real_id);
    record.name = name;
    record.status = vexo::nyx::ds_ready;
    list->push_back(record);
    return record;
  }
  template <typename Record>
  bool Take(std::vector<Record>* list,
            const std::string& real_id,
            Record* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string id = GetFakeIdByRealDeviceId("", real_id);
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const Record& r) { return r.id == id; });
    if (it == list->end())
      return false;
    *out = *it;
    list->erase(it);
    return true;
  }
  // Works on a copy, so the stored list keeps its bare ids. For user "u1" an id "X" becomes
  // "u1_X".
  template <typename Record>
  static std::vector<Record> Prefixed(std::vector<Record> list,
                                      const std::string& userId) {
    if (userId.empty())
      return list;
    for (Record& record : list) {
      // Read before the id is overwritten; the new id is then registered with the same real id, so
      // that it maps back too.
      const std::string real_id = GetRealDeviceIdByFakeId(record.id);
      record.id = userId + "_" + record.id;
      SetFakeRealDeviceId(record.id, real_id);
    }
    return list;
  }
  // Goes back to the real id first, so a prefix is replaced and not stacked: "u1_X" for user "u2"
  // gives "u2_X", not "u2_u1_X". An empty user still gets the "_".
  static std::string IdFor(const std::string& userId, const std::string& id) {
    return GetFakeIdByRealDeviceId(userId + "_", GetRealDeviceIdByFakeId(id));
  }
  // The caller holds mutex_. When several devices share the name, the first in the list is
  // returned.
  template <typename Record>
  static bool Current(const std::vector<Record>& list,
                      const std::string& name,
                      const std::string& userId,
                      Record* out) {
    for (const Record& record : list) {
      if (record.name == name) {
        *out = record;
        out->id = IdFor(userId, record.id);
        return true;
      }
    }
    return false;
  }
  // With "A" current, choosing "A" returns true with changed false, even while selections are
  // refused. Choosing "B" returns false and keeps "A" while refusing, and otherwise stores "B" and
  // counts it.
  bool Select(std::string* current, const std::string& name, bool* changed) {
    std::lock_guard<std::mutex> lock(mutex_);
    *changed = *current != name;
    if (!*changed)
      return true;
    if (refuse_selection_)
      return false;
    *current = name;
    ++selections_;
    return true;
  }

  // Takes the field by reference so that it is first read under the lock; the copy returned is
  // made before the lock is released.
  template <typename T>
  T Read(const T& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  // T is deduced from both arguments, so they must agree exactly. That is why playVoice and
  // stopVoice build a std::string for it.
  template <typename T>
  void Write(T* field, const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    *field = value;
  }

  template <typename Listener>
  void AddListener(Listeners<Listener>* listeners,
                   Listener* listener,
                   const std::string& userId) {
    if (!listener)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    (*listeners)[listener] = userId;
  }
  // On return no call to the listener is running and none will follow. A caller on another thread
  // must not hold a lock that a listener needs, or the two wait for each other. Removing an
  // unknown listener changes nothing.
  template <typename Listener>
  void RemoveListener(Listeners<Listener>* listeners, Listener* listener) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Raised before the wait for the delivery lock, since a blocked thread could no longer
      // announce itself.
      ++waiting_removes_;
    }
    gate_.notify_all();
    // Recursive, so a listener may remove itself or another during a delivery: the notifier thread
    // already owns this lock and passes.
    std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
    std::lock_guard<std::mutex> lock(mutex_);
    --waiting_removes_;
    listeners->erase(listener);
  }

  // One delivery per listener registered when the delivery is made, with
  // the id for that listener's user.
  template <typename Listener, typename Record>
  void Queue(Listeners<Listener>* listeners,
             const Record& device,
             void (Listener::*call)(Record)) {
    // The device is captured by value because the caller's record may be gone when the task runs.
    // The listener map is captured by address, so who is registered is decided at delivery.
    Post([this, listeners, device, call] {
      ForEach(listeners, [&](Listener* listener, const std::string& userId) {
        Record copy = device;
        copy.id = IdFor(userId, device.id);
        (listener->*call)(copy);
      });
    });
  }
  template <typename Listener>
  void QueueVolume(Listeners<Listener>* listeners,
                   unsigned int volume,
                   void (Listener::*call)(unsigned int)) {
    // The volume is fixed when queued: setting 30 and then 70 delivers 30 and then 70, though
    // reading the volume during the first call may already give 70.
    Post([this, listeners, volume, call] {
      ForEach(listeners, [&](Listener* listener, const std::string&) {
        (listener->*call)(volume);
      });
    });
  }
  template <typename Listener, typename Call>
  void ForEach(Listeners<Listener>* listeners, const Call& call) {
    // Held until the last listener has been called, which keeps removes on other threads out for
    // the whole delivery.
    std::lock_guard<std::recursive_mutex> delivery(delivery_lock_);
    std::vector<Listener*> order;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (hold_) {
        held_ = true;
        gate_.notify_all();
        // The wait gives up mutex_ but not the delivery lock: other threads can still read, add
        // listeners and queue, while removes block.
        gate_.wait(lock, [this] { return !hold_; });
        held_ = false;
      }
      // Listeners may add or remove entries during their calls, so the loop below goes over a
      // copy. It is made after the hold, so a listener added meanwhile is included; one added
      // during the calls waits for the next delivery.
      for (const auto& entry : *listeners)
        order.push_back(entry.first);
    }
    for (Listener* listener : order) {
      std::string userId;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Looked up again for each call: an earlier listener of this delivery may have removed
        // this one, or changed its user by adding it again.
        auto it = listeners->find(listener);
        if (it == listeners->end())
          continue;
        userId = it->second;
      }
      // Called with mutex_ free, since a listener that calls the proxy back would otherwise block
      // on it.
      call(listener, userId);
    }
  }

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_all();
  }
  // Body of the notifier thread. It holds mutex_ except while waiting or running a task.
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Woken with nothing queued means stopping; with tasks left, they are run first.
      if (queue_.empty())
        return;
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the removal from the queue, so Flush cannot see an empty queue
      // with the task not yet counted.
      delivering_ = true;
      lock.unlock();
      task();
      lock.lock();
      delivering_ = false;
      idle_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  // Held for a whole delivery. Take it before mutex_, never while holding mutex_, or a remove and
  // a delivery could block each other.
  std::recursive_mutex delivery_lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::condition_variable gate_;
  bool hold_ = false;
  bool held_ = false;
  int waiting_removes_ = 0;
  std::deque<std::function<void()>> queue_;
  bool delivering_ = false;
  bool stopping_ = false;

  std::vector<vexo::nyx::Camera> cameras_;
  std::vector<vexo::nyx::Microphone> microphones_;
  std::vector<vexo::nyx::Speaker> speakers_;
  std::vector<vexo::nyx::ScreenWindow> screens_;
  std::map<std::string, std::vector<vexo::nyx::CameraCapability>>
      capabilities_;
  Listeners<CameraListener> camera_listeners_;
  Listeners<MicrophoneListener> microphone_listeners_;
  Listeners<SpeakerListener> speaker_listeners_;
  // The selected devices are kept by name, not by id, and empty means none has been chosen yet.
  std::string recording_;
  std::string playout_;
  bool refuse_selection_ = false;
  int selections_ = 0;
  unsigned int playout_volume_ = 0;
  unsigned int recording_volume_ = 0;
  int record_level_ = 0;
  int playout_level_ = 0;
  bool mic_test_ = false;
  std::string voice_file_;

  // Last: started once everything above exists.
  std::thread notifier_;
};

}  // namespace testing
}  // namespace rtcimp
