/*
 * Keeps the recorders of a session in a table by id, and passes selections and media notices on to
 * them. Creation settles the id, starts the recorder and gives it the session, and only then
 * enters it in the table, so a failed start leaves no entry. Selections look a recorder up under
 * lock_ and call it after the lock is released, while notices and the detaching of all media run
 * with the lock held. Stopping comes before removal from the table. The lock is taken again by a
 * thread that already holds it, so it has to be a recursive one.
 */
#include "src/nyxbase/peerconnection/mediarecordermanager.h"

#include <vector>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

constexpr int kLogicFailed = 1001;
constexpr int kInvalidArgument = 1008;
constexpr int kNotFound = 1011;
// The part of an id looked at for being all NUL characters.
constexpr size_t kIdScan = 256;

// An empty id counts as missing, and so does one whose first 256 characters are all NUL, whatever
// follows them. One other character among those makes it a real id.
bool IdMissing(const std::string& id) {
  const size_t n = id.size() < kIdScan ? id.size() : kIdScan;
  for (size_t i = 0; i < n; ++i) {
    if (id[i] != '\0')
      return false;
  }
  return true;
}

}  // namespace

int RecorderIsValid(const MediaRecorder* recorder) {
  if (recorder)
    return 0;
  RTLOG(LS_WARNING) << "Not found recorder";
  return kNotFound;
}

rtcbase::scoped_refptr<MediaRecorderManager> MediaRecorderManager::Create(
    StreamSessionBase* session,
    int32_t number) {
  return new rtcbase::RefCountedObject<MediaRecorderManager>(session, number);
}

// Stops the recorders explicitly, since one that is also referenced elsewhere would outlive the
// table and go on recording.
MediaRecorderManager::~MediaRecorderManager() {
  RTLOG_THIS(LS_INFO) << "~MediaRecorderManager";
  StopRecorderAll();
}

// Returns a counted reference taken under the lock, so the recorder stays alive for the caller
// even if another thread stops and erases it. An unknown id gives null.
rtcbase::scoped_refptr<MediaRecorder> MediaRecorderManager::GetRecorder(
    const std::string& recorderId) {
  rtc::CritScope hold(&lock_);
  auto found = recorders_.find(recorderId);
  return found == recorders_.end() ? nullptr : found->second;
}

size_t MediaRecorderManager::recorderCount() {
  rtc::CritScope hold(&lock_);
  return recorders_.size();
}

// Needs lock_ held by the caller. A missing id is replaced by a generated one, which reaches the
// application through the reference; false means the id is taken.
bool MediaRecorderManager::Prepare(std::string& recorderId) {
  if (IdMissing(recorderId)) {
    recorderId = rtcbase::GenerateGUID();
    return true;
  }
  if (recorders_.count(recorderId)) {
    RTLOG_THIS(LS_WARNING) << "Recorder is already existed. recorderId = "
                           << recorderId;
    return false;
  }
  return true;
}

// Needs lock_ held by the caller, so that the id Prepare() found free is still free when the entry
// is made.
int MediaRecorderManager::Start(
    const rtcbase::scoped_refptr<MediaRecorder>& recorder,
    std::string& recorderId) {
  if (recorder->StartRecorder() != 0) {
    RTLOG_THIS(LS_ERROR) << "Recorder file write failed. recorderId = "
                         << recorderId;
    // The log line above still needs the id; clearing it tells the caller that no recorder exists
    // under it.
    recorderId.clear();
    // This recorder never reaches the table, so StopRecorderAll() would not find it later.
    recorder->StopRecorder();
    return kLogicFailed;
  }
  // Set before the entry is made: a recorder without a session answers every selection with 1015.
  recorder->setStreamSession(session_);
  recorders_[recorderId] = recorder;
  return 0;
}

int MediaRecorderManager::CreateRecorder(const std::string& filePath,
                                         std::string& recorderId,
                                         bool continueDecode) {
  RTLOG_THIS(LS_INFO) << "filePath = " << filePath
                      << ", recorderId = " << recorderId.c_str()
                      << ",continueDecode=" << continueDecode;
  // Held from the check to the entry, so two creations with one id cannot both pass Prepare().
  rtc::CritScope hold(&lock_);
  if (filePath.empty()) {
    RTLOG_THIS(LS_WARNING) << "Recorder's filePath is empty. recorderId = "
                           << recorderId.c_str();
    return kInvalidArgument;
  }
  // For an id in use the answer is 0 and the running recorder stays as it is; the new path is not
  // used.
  if (!Prepare(recorderId))
    return 0;
  rtcbase::scoped_refptr<MediaRecorderFile> recorder(
      new rtcbase::RefCountedObject<MediaRecorderFile>(
          recorderId, continueDecode, filePath));
  // Given before the start, so that the observer is in place when the first frame can arrive.
  recorder->SetStatusObserver(statusObserver_);
  return Start(recorder, recorderId);
}

void MediaRecorderManager::SetStatusObserver(RecorderStatusObserver* observer) {
  rtc::CritScope hold(&lock_);
  // Takes effect for file recorders created from now on; those already in the table keep the
  // pointer they were given.
  statusObserver_ = observer;
}

int MediaRecorderManager::CreateRecorder(RecorderStreamOut* streamOut,
                                         std::string& recorderId,
                                         bool continueDecode) {
  rtc::CritScope hold(&lock_);
  RTLOG_THIS(LS_INFO) << "streamOut = " << streamOut
                      << ", recorderId = " << recorderId.c_str()
                      << ",continueDecode=" << continueDecode;
  if (!streamOut) {
    RTLOG_THIS(LS_WARNING)
        << "Recorder's streamOutPointer is null. recorderId = "
        << recorderId.c_str();
    return kInvalidArgument;
  }
  if (!Prepare(recorderId))
    return 0;
  // The new object becomes a temporary reference that lasts through Start(), so a recorder that
  // fails to start is released on return.
  return Start(new rtcbase::RefCountedObject<MediaRecorderStreamOut>(
                   recorderId, continueDecode, streamOut),
               recorderId);
}

// The recorder of |recorderId| given to |op| outside the table's lock, or
// 1011 with the failed-check line.
#define WITH_RECORDER(what, recorderId, op)                          \
  do {                                                               \
    rtcbase::scoped_refptr<MediaRecorder> recorder =                 \
        GetRecorder(recorderId);                                     \
    if (RecorderIsValid(recorder.get()) != 0) {                      \
      RTLOG_THIS(LS_ERROR) << __FILE__ << ":" << __LINE__ << " "     \
                           << what << " Failed: (RT_FAILED(rv))";    \
      return kNotFound;                                              \
    }                                                                \
    return recorder->op;                                             \
  } while (0)

int MediaRecorderManager::SelectVideo4Recorder(const std::string& recorderId,
                                               const MediaId& id,
                                               bool isLocal) {
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId << ", " << toString(id)
                      << ", isLocal = " << isLocal;
  // The macro returns on both of its paths, so nothing placed after it would run. The call happens
  // without lock_, and a slow selection does not hold up the table.
  WITH_RECORDER("SelectVideo4Recorder", recorderId, SelectVideo(id, isLocal));
}

int MediaRecorderManager::SelectAudio4Recorder(const std::string& recorderId,
                                               const MediaId& id,
                                               bool isLocal) {
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId << ", " << toString(id)
                      << ", isLocal = " << isLocal;
  WITH_RECORDER("SelectAudio4Recorder", recorderId, SelectAudio(id, isLocal));
}

int MediaRecorderManager::SelectAllAudio4Recorder(
    const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId;
  WITH_RECORDER("SelectAllAudio4Recorder", recorderId, SelectAllAudio());
}

int MediaRecorderManager::selectAllAudioWithoutMe4Recorder(
    const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId;
  WITH_RECORDER("selectAllAudioWithoutMe4Recorder", recorderId,
                selectAllAudioWithoutMe());
}

#undef WITH_RECORDER

int MediaRecorderManager::StopRecorder(const std::string& recorderId) {
  RTLOG_THIS(LS_INFO) << "recorderId = " << recorderId;
  // This reference keeps the recorder alive after its entry is erased.
  rtcbase::scoped_refptr<MediaRecorder> recorder = GetRecorder(recorderId);
  if (RecorderIsValid(recorder.get()) != 0) {
    RTLOG_THIS(LS_ERROR) << __FILE__ << ":" << __LINE__
                         << " StopRecorder Failed: (RT_FAILED(rv))";
    return kNotFound;
  }
  // Done before the lock is taken here, so a direct call does not block the table while the
  // recorder finishes. Its answer, such as 1004 for refused video, is passed on.
  const int stopped = recorder->StopRecorder();
  rtc::CritScope hold(&lock_);
  // Comparing the pointer as well spares a new recorder that was started under the same id in the
  // meantime.
  auto found = recorders_.find(recorderId);
  // A second stop on another thread may have taken it meanwhile.
  if (found != recorders_.end() && found->second == recorder)
    recorders_.erase(found);
  return stopped;
}

int MediaRecorderManager::StopRecorderAll() {
  RTLOG_THIS(LS_INFO);
  rtc::CritScope hold(&lock_);
  // Ends because each StopRecorder() erases the entry it was given; under the held lock no other
  // thread can add one.
  while (!recorders_.empty()) {
    // A copy, because StopRecorder() takes its id by reference and the key itself is destroyed by
    // the erase.
    const std::string first = recorders_.begin()->first;
    StopRecorder(first);
  }
  return 0;
}

// The recorders stay in the table with their selections, so later notices can attach the media
// again.
void MediaRecorderManager::DetachAllRecorderMedias() {
  RTLOG_THIS(LS_INFO);
  rtc::CritScope hold(&lock_);
  for (auto& entry : recorders_)
    entry.second->DetachAllMedias();
}

template <class Op>
void MediaRecorderManager::Notify(const char* what,
                                  bool video,
                                  const MediaId& id,
                                  Op op) {
  RTLOG_THIS(LS_INFO) << what << ": " << toString(id);
  rtc::CritScope hold(&lock_);
  // Collected first and called afterwards, so that no recorder is called while the table is being
  // walked. Plain pointers are enough, as the held lock keeps the table's references in place.
  std::vector<MediaRecorder*> chosen;
  for (auto& entry : recorders_) {
    MediaRecorder* recorder = entry.second.get();
    // A recorder set to all audio answers false for a single id and is left out here.
    if (video ? recorder->isVideoSelected(id) : recorder->isAudioSelected(id))
      chosen.push_back(recorder);
  }
  for (MediaRecorder* recorder : chosen)
    op(recorder);
}

// The result of AttachVideo() is dropped: the selection stands after a failure, and the next
// notice tries again.
void MediaRecorderManager::NodifyVideoOn(const MediaId& id, bool isLocal) {
  Notify("NodifyVideoOn", true, id,
         [&](MediaRecorder* r) { r->AttachVideo(id, isLocal); });
}

// Ends only the delivery; the recorder keeps its selection, which lets a later NodifyVideoOn()
// find it.
void MediaRecorderManager::NodifyVideoOff(const MediaId& id, bool isLocal) {
  Notify("NodifyVideoOff", true, id,
         [&](MediaRecorder* r) { r->DetachVideo(id, isLocal); });
}

void MediaRecorderManager::NodifyAudioOn(const MediaId& id, bool isLocal) {
  Notify("NodifyAudioOn", false, id,
         [&](MediaRecorder* r) { r->AttachAudio(id, isLocal); });
}

void MediaRecorderManager::NodifyAudioOff(const MediaId& id, bool isLocal) {
  Notify("NodifyAudioOff", false, id,
         [&](MediaRecorder* r) { r->DetachAudio(id, isLocal); });
}

}  // namespace rtcimp
