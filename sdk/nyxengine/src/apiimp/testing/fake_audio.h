#pragma once

// A scripted audio module and its audio device for the C families over the
// fake engine: IMAudio::getAudio hands these out, one per room. Operations
// record "name(argument)" and return the scripted result.

#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"

namespace rtcimp {
namespace testing {

class FakeAudioDevice : public vexo::nyx::IAudioDevice {
 public:
  using Microphone = vexo::nyx::Microphone;
  using Speaker = vexo::nyx::Speaker;

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int getMicrophones(std::vector<Microphone>& out) override {
    out.insert(out.end(), microphones.begin(), microphones.end());
    return result;
  }
  Microphone getMicrophone(const std::string&) override { return recording; }
  Microphone getRecordingMicrophone() override { return recording; }
  int setRecordingMicrophone(const std::string& id) override {
    return call("setRecordingMicrophone", id);
  }
  int setRecordingVolume(unsigned int volume) override {
    return call("setRecordingVolume", std::to_string(volume));
  }
  unsigned int getRecordingVolume() override { return recordingVolume; }
  std::string getFakeMicrophoneId() override { return fakeMicrophoneId; }
  int getSpeakers(std::vector<Speaker>& out) override {
    out.insert(out.end(), speakers.begin(), speakers.end());
    return result;
  }
  Speaker getSpeaker(const std::string&) override { return playout; }
  Speaker getPlayoutSpeaker() override { return playout; }
  int setPlayoutSpeaker(const std::string& id) override {
    return call("setPlayoutSpeaker", id);
  }
  int setPlayoutVolume(unsigned int volume) override {
    return call("setPlayoutVolume", std::to_string(volume));
  }
  unsigned int getPlayoutVolume() override { return playoutVolume; }
  int recordPlayStart() override { return call("recordPlayStart", ""); }
  int recordPlayStop() override { return call("recordPlayStop", ""); }
  int playVoice(const std::string& file, bool loop, int option) override {
    return call("playVoice", file + "," + (loop ? "true" : "false") + "," +
                                 std::to_string(option));
  }
  int stopVoice() override { return call("stopVoice", ""); }
  bool isPlayingVoice() override { return playing; }
  int getRecordLevel() override { return recordLevel; }
  int getPlayoutLevel() override { return playoutLevel; }

  // The script.
  int result = 0;
  std::vector<Microphone> microphones;
  std::vector<Speaker> speakers;
  Microphone recording;
  Speaker playout;
  unsigned int recordingVolume = 0;
  unsigned int playoutVolume = 0;
  std::string fakeMicrophoneId;
  bool playing = false;
  int recordLevel = 0;
  int playoutLevel = 0;

  // The record.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;

 private:
  int call(const std::string& name, const std::string& argument) {
    calls.push_back(name + "(" + argument + ")");
    return result;
  }
};

class FakeAudio : public vexo::nyx::IMAudio {
 public:
  // The audio module of |room| (a FakeRoom), made on first use and kept by
  // the room's id: a room made again finds its module.
  static FakeAudio* Of(vexo::nyx::IRoom* room);
  // Whether the module of the room with that id was ever asked for.
  static bool Made(const std::string& roomId);

  explicit FakeAudio(vexo::nyx::IRoom* room) : room_(room) {}

  vexo::nyx::IRoom* getRoom() override { return room_; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return ""; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return ""; }

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int openMicrophone() override { return call("openMicrophone", ""); }
  int closeMicrophone() override { return call("closeMicrophone", ""); }
  vexo::nyx::DeviceStatus getMicrophoneStatus() override { return status; }
  int muteMicrophone() override { return call("muteMicrophone", ""); }
  int unmuteMicrophone() override { return call("unmuteMicrophone", ""); }
  bool ismuteMicrophone() override { return microphoneMuted; }
  int muteSpeaker() override { return call("muteSpeaker", ""); }
  int unmuteSpeaker() override { return call("unmuteSpeaker", ""); }
  bool ismuteSpeaker() override { return speakerMuted; }
  vexo::nyx::DeviceStatus getRemoteMicrophoneStatus(
      const std::string& userId) override {
    calls.push_back("getRemoteMicrophoneStatus(" + userId + ")");
    return remoteStatus;
  }
  int remotecmdOpenMicrophone(const std::string& userId) override {
    return call("remotecmdOpenMicrophone", userId);
  }
  int remotecmdCloseMicrophone(const std::string& userId) override {
    return call("remotecmdCloseMicrophone", userId);
  }
  vexo::nyx::IAudioDevice* getAudioDevice() override { return &device; }
  int monitorAudioLevel() override { return call("monitorAudioLevel", ""); }
  int unmonitorAudioLevel() override {
    return call("unmonitorAudioLevel", "");
  }
  bool ismonitorAudioLevel() override { return monitoring; }
  int setMixerDataListener(vexo::nyx::IAudioRender*, int, int) override {
    return 1004;
  }
  int setMixerDataListener(vexo::nyx::IAudioRender*) override { return 1004; }
  int subscribe(const std::string& userId) override {
    return call("subscribe", userId);
  }
  int unsubscribe(const std::string& userId) override {
    return call("unsubscribe", userId);
  }
  int getPubAudioUsers(std::vector<std::string>& userIds) override {
    userIds.insert(userIds.end(), published.begin(), published.end());
    return result;
  }
  int getSubAudioUsers(std::vector<std::string>& userIds) override {
    userIds.insert(userIds.end(), subscribed.begin(), subscribed.end());
    return result;
  }
  bool isAudioPublished(const std::string& userId) override {
    calls.push_back("isAudioPublished(" + userId + ")");
    return Has(published, userId);
  }
  bool isAudioSubscribed(const std::string& userId) override {
    calls.push_back("isAudioSubscribed(" + userId + ")");
    return Has(subscribed, userId);
  }

  // The script.
  int result = 0;
  vexo::nyx::DeviceStatus status = vexo::nyx::ds_none;
  vexo::nyx::DeviceStatus remoteStatus = vexo::nyx::ds_none;
  bool microphoneMuted = false;
  bool speakerMuted = false;
  bool monitoring = false;
  std::vector<std::string> published;
  std::vector<std::string> subscribed;
  FakeAudioDevice device;

  // The record.
  IListener* listener = nullptr;
  int listenerSets = 0;
  std::vector<std::string> calls;

 private:
  int call(const std::string& name, const std::string& argument) {
    calls.push_back(name + "(" + argument + ")");
    return result;
  }
  static bool Has(const std::vector<std::string>& list,
                  const std::string& id) {
    for (const std::string& s : list)
      if (s == id)
        return true;
    return false;
  }
  vexo::nyx::IRoom* room_;
};

}  // namespace testing
}  // namespace rtcimp
