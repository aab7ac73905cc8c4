#pragma once

// The room's local record module: recorders of the room's stream session
// that write a file or hand encoded frames to an application sink, the
// selection of what each records, and the room's one mix recorder. The
// module checks the arguments, logs, reports each operation to the room's
// log upload and leaves the recording to the session.
//
// Operations run on the caller's thread; the sinks are called on the
// session's media threads. A sink is reached through a bridge that the
// module keeps until the recorder is stopped through it (or the module
// goes), so the application's sink never sees the session's own types.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "nyx/nyx_local_record.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class MixRecorderImp;
class RecorderSinkBridge;

class LocalRecordImp : public RoomModuleInternal<vexo::nyx::IMLocalRecord> {
 public:
  LocalRecordImp();
  ~LocalRecordImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }

  // vexo::nyx::IMLocalRecord.
  int createRecorder(StreamOut* streamOut,
                     const std::string& recorderId,
                     bool continueDecode) override;
  int createRecorder(const std::string& filePath,
                     const std::string& recorderId,
                     bool continueDecode) override;
  int selectVideo4Recorder(const std::string& recorderId,
                           const std::string& deviceId) override;
  int selectAudio4Recorder(const std::string& recorderId,
                           const std::string& userId) override;
  int selectAllAudio4Recorder(const std::string& recorderId) override;
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId) override;
  int stopRecorder(const std::string& recorderId) override;
  int stopRecorderAll() override;
  vexo::nyx::IMixRecorder* getMixRecorder() override;

 private:
  // The failure line of a check, and its code.
  int Failed(const char* operation, int line, const char* check, int rv);
  // The report of an operation to the room's log upload.
  void Report(const std::string& text, int level);
  // 0 with a session, else 1008 with the failure line.
  int CheckSession(const char* operation, int line);
  // Stops the mix recorder and the recorders made through this module,
  // whose sinks may go with it, and drops their bridges.
  void StopOwnRecorders();
  // Drops the bridges of stopped recorders.
  void DropBridge(const std::string& recorderId);
  void DropBridges();

  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  rtcbase::scoped_refptr<MixRecorderImp> m_mixRecorder;
  std::mutex m_bridgesLock;
  std::map<std::string, std::unique_ptr<RecorderSinkBridge>> m_bridges;
};

}  // namespace rtcimp
