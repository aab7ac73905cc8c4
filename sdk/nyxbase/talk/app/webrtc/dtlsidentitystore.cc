#include "talk/app/webrtc/dtlsidentitystore.h"

#include <utility>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/opensslutility.h"
#include "webrtc/base/thread.h"

namespace webrtc {

namespace {

enum {
  MSG_DESTROY = 0,
  MSG_GENERATE_IDENTITY = 1,
  MSG_GENERATE_IDENTITY_RESULT = 2,
  MSG_RETURN_FREE_IDENTITY = 3,
};

// Carries an identity between threads; deleting it frees an identity that
// nobody took.
class IdentityResultMessageData : public rtc::MessageData {
 public:
  explicit IdentityResultMessageData(std::unique_ptr<rtc::SSLIdentity> identity)
      : identity_(std::move(identity)) {}
  std::unique_ptr<rtc::SSLIdentity>& data() { return identity_; }

 private:
  std::unique_ptr<rtc::SSLIdentity> identity_;
};

}  // namespace

const char DtlsIdentityStore::kIdentityName[] = "WebRTC";
const size_t DtlsIdentityStore::kSpareIdentities;

// One generation. It lives in the payload of the messages that carry it and
// is deleted on the signalling thread, where its signal connection lives; the
// worker only reads the store pointer under the lock, so a store destroyed
// meanwhile is never touched.
class DtlsIdentityStore::WorkerJob : public sigslot::has_slots<>,
                                     public rtc::MessageHandler {
 public:
  WorkerJob(DtlsIdentityStore* store, const Generator& generator)
      : signaling_thread_(rtc::Thread::Current()),
        store_(store),
        generator_(generator) {
    store->SignalDestroyed.connect(this, &WorkerJob::OnStoreDestroyed);
  }

  void OnMessage(rtc::Message* msg) override {
    switch (msg->message_id) {
      case MSG_GENERATE_IDENTITY:
        GenerateIdentity();
        // Back to the signalling thread to be deleted there.
        signaling_thread_->Post(this, MSG_DESTROY, msg->pdata);
        break;
      case MSG_DESTROY:
        delete msg->pdata;  // and with it this job
        break;
      default:
        break;
    }
  }

  void OnStoreDestroyed() {
    rtc::CritScope lock(&crit_);
    store_ = nullptr;
  }

 private:
  void GenerateIdentity() {
    std::unique_ptr<rtc::SSLIdentity> identity(generator_());
    // The identity thread lives with its factory, often as long as the
    // process: what the library kept for this generation goes now.
    rtc::ReleaseSSLThreadState();
    rtc::CritScope lock(&crit_);
    if (store_) {
      signaling_thread_->Post(store_, MSG_GENERATE_IDENTITY_RESULT,
                              new IdentityResultMessageData(std::move(identity)));
    }
  }

  rtc::Thread* const signaling_thread_;
  rtc::CriticalSection crit_;
  DtlsIdentityStore* store_;
  const Generator generator_;
};

namespace {

rtc::SSLIdentity* GenerateWebRtcIdentity() {
  return rtc::SSLIdentity::Generate(DtlsIdentityStore::kIdentityName);
}

}  // namespace

DtlsIdentityStore::DtlsIdentityStore(rtc::Thread* signaling_thread,
                                     rtc::Thread* worker_thread)
    : DtlsIdentityStore(signaling_thread, worker_thread,
                        &GenerateWebRtcIdentity) {}

DtlsIdentityStore::DtlsIdentityStore(rtc::Thread* signaling_thread,
                                     rtc::Thread* worker_thread,
                                     const Generator& generator)
    : signaling_thread_(signaling_thread),
      worker_thread_(worker_thread),
      generator_(generator) {}

DtlsIdentityStore::~DtlsIdentityStore() {
  SignalDestroyed();
  // Results and spares already posted to us would otherwise reach a deleted
  // handler; clearing deletes their payloads and the identities in them.
  signaling_thread_->Clear(this);
}

void DtlsIdentityStore::Initialize() {
  // With one thread for both roles a spare would block the signalling
  // thread for nothing.
  if (worker_thread_ == signaling_thread_)
    return;
  for (size_t i = 0; i < kSpareIdentities; ++i)
    GenerateIdentity();
}

void DtlsIdentityStore::RequestIdentity(
    DtlsIdentityRequestObserver* observer) {
  if (!free_identities_.empty()) {
    // Answered later, never inside the request.
    std::unique_ptr<rtc::SSLIdentity> spare =
        std::move(free_identities_.front());
    free_identities_.pop_front();
    signaling_thread_->Post(this, MSG_RETURN_FREE_IDENTITY,
                            new IdentityResultMessageData(std::move(spare)));
  }
  pending_observers_.push_back(observer);
  // Replaces the spare taken, or serves this request when none was left.
  GenerateIdentity();
}

void DtlsIdentityStore::OnMessage(rtc::Message* msg) {
  std::unique_ptr<IdentityResultMessageData> data(
      static_cast<IdentityResultMessageData*>(msg->pdata));
  switch (msg->message_id) {
    case MSG_GENERATE_IDENTITY_RESULT:
      OnIdentityGenerated(std::move(data->data()));
      break;
    case MSG_RETURN_FREE_IDENTITY:
      ReturnIdentity(std::move(data->data()));
      break;
    default:
      break;
  }
}

void DtlsIdentityStore::GenerateIdentity() {
  ++pending_jobs_;
  LOG(LS_VERBOSE) << "New DTLS identity generation is posted, "
                  << "pending_identities=" << pending_jobs_;
  WorkerJob* job = new WorkerJob(this, generator_);
  worker_thread_->Post(job, MSG_GENERATE_IDENTITY,
                       new rtc::DisposeData<WorkerJob>(job));
}

void DtlsIdentityStore::OnIdentityGenerated(
    std::unique_ptr<rtc::SSLIdentity> identity) {
  --pending_jobs_;
  LOG(LS_VERBOSE) << "A DTLS identity generation job returned, "
                  << "pending_identities=" << pending_jobs_;
  if (!pending_observers_.empty()) {
    ReturnIdentity(std::move(identity));
    return;
  }
  if (KeepAsSpare(&identity))
    LOG(LS_VERBOSE) << "A free DTLS identity is saved";
}

bool DtlsIdentityStore::KeepAsSpare(
    std::unique_ptr<rtc::SSLIdentity>* identity) {
  if (!*identity || free_identities_.size() >= kSpareIdentities)
    return false;
  free_identities_.push_back(std::move(*identity));
  return true;
}

void DtlsIdentityStore::ReturnIdentity(
    std::unique_ptr<rtc::SSLIdentity> identity) {
  if (pending_observers_.empty()) {
    // A result overtook the spare's posted hand-over and served its
    // requester; the spare stays a spare.
    KeepAsSpare(&identity);
    return;
  }
  rtc::scoped_refptr<DtlsIdentityRequestObserver> observer =
      pending_observers_.front();
  pending_observers_.pop_front();
  if (identity) {
    observer->OnSuccessWithIdentityObj(identity.release());
  } else {
    LOG(LS_WARNING) << "Failed to generate SSL identity";
    observer->OnFailure(0);
  }
  // After failures fewer generations are under way than spares missing.
  if (worker_thread_ != signaling_thread_ && pending_observers_.empty()) {
    while (free_identities_.size() + static_cast<size_t>(pending_jobs_) <
           kSpareIdentities) {
      GenerateIdentity();
    }
  }
}

}  // namespace webrtc
