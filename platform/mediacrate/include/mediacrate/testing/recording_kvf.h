#pragma once

// A stand-in for the recording library in tests of its callers: while it
// lives, IKvfWriter::create and IKvf2Player::create hand out its writers and
// transfer objects, which write nothing and record every call with its
// arguments and calling thread. Any call can be made to fail.
//
//   mediacrate_testing::RecordingKvf kvf;
//   kvf.failCall("writer.addCommand", 5);         // every addCommand gives 5
//   kvf.failCall("player.create", 1, 1);          // the first create gives null
//   ... code under test ...
//   EXPECT_EQ(kvf.callNames(false), (std::vector<std::string>{
//       "writer.create", "writer.addMetaData", ...}));
//
// Call names are "<object>.<operation>": object "writer" or "player";
// operations as in mediacrate/kvf.h, plus "create" and "destroy" (the
// destructor, reached through IKvfWriter::destroy or IKvfTransfer::destroy).

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mediacrate/kvf.h"
#include "mediacrate/testing/kvf_test_seam.h"

namespace mediacrate_testing {

struct KvfCall {
  std::string call;               // "writer.addMetaData"
  int object = 0;                 // which writer or player, from 0 in
                                  // creation order (create: the new one's)
  std::vector<std::string> args;  // as texts; booleans "1" / "0"
  std::string data;               // writeMedia's bytes
  std::thread::id thread;
  int result = 0;                 // what the call returned (create: 0, or 1
                                  // for null)
};

// Arguments of each call:
//   writer.create      name, realtime
//   writer.addMetaData key, value
//   writer.addCommand  command, payload
//   writer.addStream   stream id, type, text
//   writer.removeStream stream id
//   writer.writeMedia  stream id, kind, length, parm   (data: the bytes)
//   writer.flush, writer.destroy                        none
//   player.create      name, realtime
//   player.setDestFile file name     player.setDestUrl url
//   player.start       progress callback set, interval
//   player.stop, player.destroy                         none
// Queries (bytesWritten, state, ...) are not recorded.
class MEDIACRATE_API RecordingKvf : public KvfFactory {
 public:
  // Installs itself; the destructor puts back what was installed before.
  RecordingKvf();
  ~RecordingKvf() override;
  RecordingKvf(const RecordingKvf&) = delete;
  RecordingKvf& operator=(const RecordingKvf&) = delete;

  // The |nth| call (from 1; 0: every call) of |call| returns |result|
  // instead of 0; a failing create returns null. Failures add up: the
  // first matching one wins.
  void failCall(const std::string& call, int result, int nth = 0);
  void clearFailures();

  std::vector<KvfCall> calls() const;
  // The calls' names in order; |withMedia| false leaves writeMedia out.
  std::vector<std::string> callNames(bool withMedia = true) const;
  std::vector<KvfCall> callsOf(const std::string& call) const;
  int count(const std::string& call) const;
  // Writers and players created and not yet destroyed.
  int liveWriters() const;
  int livePlayers() const;
  void clear();

  IKvfWriter* createWriter(const std::string& name, bool realtime) override;
  IKvf2Player* createPlayer(const std::string& name, bool realtime) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  KvfFactory* previous_ = nullptr;
};

}  // namespace mediacrate_testing
