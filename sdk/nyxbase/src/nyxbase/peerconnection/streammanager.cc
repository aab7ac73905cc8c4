#include "src/nyxbase/peerconnection/streammanager.h"

#include <stdio.h>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/peerconnectioninterface.h"

namespace rtcimp {

namespace {

std::string Label(uint32_t number) {
  char text[16];
  snprintf(text, sizeof(text), "%u", number);
  return text;
}

}  // namespace

rtcbase::scoped_refptr<StreamManager> StreamManager::Create() {
  return new rtcbase::RefCountedObject<StreamManager>(
      GetPeerConnectionFactory());
}

StreamManager::StreamManager(webrtc::PeerConnectionFactoryInterface* factory)
    : factory_(factory) {}

StreamManager::~StreamManager() {
  factory_ = nullptr;
  for (auto& entry : streams_)
    entry.second->Release();
  streams_.clear();
}

webrtc::MediaStreamInterface* StreamManager::CreateStream(
    const std::string& label) {
  auto it = streams_.find(label);
  if (it != streams_.end())
    return it->second;
  if (!factory_)
    return nullptr;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      factory_->CreateLocalMediaStream(label);
  if (!stream)
    return nullptr;
  stream->AddRef();
  streams_[label] = stream.get();
  return stream.get();
}

webrtc::MediaStreamInterface* StreamManager::GetStream(
    const std::string& label) {
  auto it = streams_.find(label);
  return it == streams_.end() ? nullptr : it->second;
}

void StreamManager::DeleteStream(const std::string& label) {
  auto it = streams_.find(label);
  if (it == streams_.end())
    return;
  it->second->Release();
  streams_.erase(it);
}

void StreamManager::AddRemoteStream(const std::string& label,
                                    webrtc::MediaStreamInterface* stream) {
  if (!stream || streams_.count(label))
    return;
  stream->AddRef();
  streams_[label] = stream;
}

webrtc::MediaStreamInterface* StreamManager::CreateStream(uint32_t label) {
  return CreateStream(Label(label));
}

webrtc::MediaStreamInterface* StreamManager::GetStream(uint32_t label) {
  return GetStream(Label(label));
}

void StreamManager::DeleteStream(uint32_t label) {
  DeleteStream(Label(label));
}

void StreamManager::AddRemoteStream(uint32_t label,
                                    webrtc::MediaStreamInterface* stream) {
  AddRemoteStream(Label(label), stream);
}

}  // namespace rtcimp
