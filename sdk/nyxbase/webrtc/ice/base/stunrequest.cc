#include "webrtc/ice/base/stunrequest.h"

#include <algorithm>
#include <vector>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace cricket {

namespace {
const int kMaxSends = 9;
const int kBaseDelayMs = 100;
const int kMaxBackoffFactor = 16;
}  // namespace

StunRequestManager::StunRequestManager(rtc::Thread* thread)
    : thread_(thread) {}

StunRequestManager::~StunRequestManager() {
  while (!requests_.empty()) {
    StunRequest* request = requests_.begin()->second;
    requests_.erase(requests_.begin());
    // Already forgotten: the destructor must not look it up again.
    request->set_manager(nullptr);
    thread_->Clear(request);
    delete request;
  }
}

void StunRequestManager::Send(StunRequest* request) {
  SendDelayed(request, 0);
}

void StunRequestManager::SendDelayed(StunRequest* request, int delay) {
  request->set_manager(this);
  request->set_origin(origin_);
  if (request->msg_->type() == 0) {
    if (!origin_.empty()) {
      request->msg_->AddAttribute(
          new StunByteStringAttribute(STUN_ATTR_ORIGIN, origin_));
    }
    request->Prepare(request->msg_);
  }
  requests_[request->id()] = request;
  if (delay < 1) {
    thread_->Send(request, MSG_STUN_SEND, nullptr);
  } else {
    thread_->PostDelayed(delay, request, MSG_STUN_SEND, nullptr);
  }
}

void StunRequestManager::Clear() {
  std::vector<StunRequest*> requests;
  for (const auto& entry : requests_)
    requests.push_back(entry.second);
  for (StunRequest* request : requests)
    delete request;
}

void StunRequestManager::Remove(StunRequest* request) {
  RequestMap::iterator iter = requests_.find(request->id());
  if (iter != requests_.end() && iter->second == request) {
    requests_.erase(iter);
    thread_->Clear(request);
  }
}

bool StunRequestManager::MatchResponse(StunMessage* msg) {
  RequestMap::iterator iter = requests_.find(msg->transaction_id());
  if (iter == requests_.end())
    return false;
  StunRequest* request = iter->second;
  if (msg->type() == GetStunSuccessResponseType(request->type())) {
    request->OnResponse(msg);
  } else if (msg->type() == GetStunErrorResponseType(request->type())) {
    request->OnErrorResponse(msg);
  } else {
    LOG(LS_ERROR) << "Received response with wrong type: " << msg->type()
                  << " (expecting "
                  << GetStunSuccessResponseType(request->type()) << ")";
    return false;
  }
  delete request;
  return true;
}

bool StunRequestManager::MatchResponse(const char* data, size_t size) {
  if (size < kStunHeaderSize)
    return false;
  std::string id(data + 8, kStunTransactionIdLength);
  RequestMap::iterator iter = requests_.find(id);
  if (iter == requests_.end())
    return false;
  StunMessage* response = iter->second->msg_->CreateEmpty();
  rtc::ByteBuffer buf(data, size);
  if (!response->Read(&buf)) {
    LOG(LS_WARNING) << "Failed to read STUN response "
                    << rtc::hex_encode(id.data(), id.size());
    delete response;
    return false;
  }
  bool matched = MatchResponse(response);
  delete response;
  return matched;
}

StunRequest::StunRequest()
    : count_(0),
      timeout_(false),
      manager_(nullptr),
      msg_(new StunMessage()),
      tstamp_(0) {
  msg_->SetTransactionID(rtc::CreateRandomString(kStunTransactionIdLength));
}

StunRequest::StunRequest(StunMessage* request)
    : count_(0),
      timeout_(false),
      manager_(nullptr),
      msg_(request),
      tstamp_(0) {
  msg_->SetTransactionID(rtc::CreateRandomString(kStunTransactionIdLength));
}

StunRequest::~StunRequest() {
  if (manager_) {
    manager_->Remove(this);
    manager_->thread_->Clear(this);
  }
  delete msg_;
}

void StunRequest::set_manager(StunRequestManager* manager) {
  manager_ = manager;
}

int StunRequest::Elapsed() const {
  return rtc::TimeSince(tstamp_);
}

void StunRequest::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id != MSG_STUN_SEND || !manager_)
    return;
  if (timeout_) {
    OnTimeout();
    delete this;
    return;
  }
  tstamp_ = rtc::Time();
  rtc::ByteBuffer buf;
  msg_->Write(&buf);
  manager_->SignalSendPacket(buf.Data(), buf.Length(), this);
  OnSent();
  manager_->thread_->PostDelayed(GetNextDelay(), this, MSG_STUN_SEND, nullptr);
}

void StunRequest::OnSent() {
  count_ += 1;
  if (count_ == kMaxSends)
    timeout_ = true;
}

int StunRequest::GetNextDelay() {
  if (count_ == 0)
    return 0;
  int factor = 1 << std::min(count_ - 1, 30);
  return kBaseDelayMs * std::min(factor, kMaxBackoffFactor);
}

}  // namespace cricket
