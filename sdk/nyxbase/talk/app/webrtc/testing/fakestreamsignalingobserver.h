#pragma once

// Records every stream-signalling callback, in order, as one line each
// ("RemoteAudioTrackAdded s1 a1 1234"), and keeps the last data channel.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/app/webrtc/mediastreamsignaling.h"

namespace webrtc {

class FakeStreamSignalingObserver : public StreamSignalingObserver {
 public:
  void OnRemoteStreamAdded(MediaStreamInterface* stream) override {
    Record("RemoteStreamAdded " + stream->label());
  }
  void OnRemoteStreamRemoved(MediaStreamInterface* stream) override {
    Record("RemoteStreamRemoved " + stream->label());
  }
  void OnDataChannelAdded(DataChannel* channel) override {
    last_data_channel = channel;
    Record("DataChannelAdded " + channel->label());
  }
  void OnRemoteAudioTrackAdded(MediaStreamInterface* stream,
                               AudioTrackInterface* track,
                               uint32_t ssrc) override {
    Record("RemoteAudioTrackAdded " + stream->label() + " " + track->GetId() +
           " " + std::to_string(ssrc));
  }
  void OnRemoteVideoTrackAdded(MediaStreamInterface* stream,
                               VideoTrackInterface* track,
                               uint32_t ssrc) override {
    Record("RemoteVideoTrackAdded " + stream->label() + " " + track->GetId() +
           " " + std::to_string(ssrc));
  }
  void OnRemoteAudioTrackRemoved(MediaStreamInterface* stream,
                                 AudioTrackInterface* track) override {
    Record("RemoteAudioTrackRemoved " + stream->label() + " " +
           track->GetId());
  }
  void OnRemoteVideoTrackRemoved(MediaStreamInterface* stream,
                                 VideoTrackInterface* track) override {
    Record("RemoteVideoTrackRemoved " + stream->label() + " " +
           track->GetId());
  }
  void OnLocalAudioTrackAdded(MediaStreamInterface* stream,
                              AudioTrackInterface* track,
                              uint32_t ssrc) override {
    Record("LocalAudioTrackAdded " + stream->label() + " " + track->GetId() +
           " " + std::to_string(ssrc));
  }
  void OnLocalVideoTrackAdded(MediaStreamInterface* stream,
                              VideoTrackInterface* track,
                              uint32_t ssrc) override {
    Record("LocalVideoTrackAdded " + stream->label() + " " + track->GetId() +
           " " + std::to_string(ssrc));
  }
  void OnLocalAudioTrackRemoved(const std::string& stream_label,
                                const std::string& track_id,
                                uint32_t ssrc) override {
    Record("LocalAudioTrackRemovedByLabel " + stream_label + " " + track_id +
           " " + std::to_string(ssrc));
  }
  void OnLocalAudioTrackRemoved(MediaStreamInterface* stream,
                                AudioTrackInterface* track,
                                uint32_t ssrc) override {
    Record("LocalAudioTrackRemoved " + stream->label() + " " + track->GetId() +
           " " + std::to_string(ssrc));
  }
  void OnLocalVideoTrackRemoved(const std::string& stream_label,
                                const std::string& track_id) override {
    Record("LocalVideoTrackRemovedByLabel " + stream_label + " " + track_id);
  }
  void OnLocalVideoTrackRemoved(MediaStreamInterface* stream,
                                VideoTrackInterface* track) override {
    Record("LocalVideoTrackRemoved " + stream->label() + " " +
           track->GetId());
  }
  void OnLocalStreamRemoved(MediaStreamInterface* stream) override {
    Record("LocalStreamRemoved " + stream->label());
  }

  // The calls since the last Take, and forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

  std::vector<std::string> calls;
  DataChannel* last_data_channel = nullptr;

 private:
  void Record(const std::string& call) { calls.push_back(call); }
};

}  // namespace webrtc
