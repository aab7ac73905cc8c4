/*
 * Tests the recorder through the same static create and destroy functions that production code
 * calls, which also proves that the factory is really swapped. The first test checks what is
 * recorded, the second how injected failures are chosen and what they leave behind, and the third
 * that the real library returns once the recorder is gone.
 */
#include "mediacrate/testing/recording_kvf.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mediacrate_testing {
namespace {

using Names = std::vector<std::string>;

TEST(RecordingKvfTest, RecordsCallsWithArgumentsAndThreads) {
  RecordingKvf kvf;
  IKvfWriter* writer = IKvfWriter::create("r/a.kvf", true);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->addMetaData("recordid", "e1"), 0);
  EXPECT_EQ(writer->addCommand("mergeview", "w=640;h=360;"), 0);
  EXPECT_EQ(writer->addStream("cam1", 0, ""), 0);
  // The zero bytes matter: a copy that treated the data as a C string would come out empty.
  const uint8_t frame[] = {0, 0, 0, 1, 0x65, 0x88};
  std::thread media([&] {
    EXPECT_EQ(writer->writeMedia("cam1", 2, frame, sizeof(frame), "codec=1;"),
              0);
  });
  // The id must be read before join(); afterwards get_id() returns the id of no thread.
  const std::thread::id media_thread = media.get_id();
  media.join();
  IKvf2Player* player = IKvf2Player::create("r/a.kvf", true);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->setDestFile("r/a.mp4"), 0);
  EXPECT_EQ(player->start(IKvfTransfer::ProgressCallback(), 100), 0);
  EXPECT_EQ(player->state(), IKvfTransfer::kRunning);
  EXPECT_EQ(kvf.livePlayers(), 1);
  player->stop();
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);

  // The media call is left out here, which is why ten names stand against eleven calls below.
  EXPECT_EQ(kvf.callNames(false),
            (Names{"writer.create", "writer.addMetaData", "writer.addCommand",
                   "writer.addStream", "player.create", "player.setDestFile",
                   "player.start", "player.stop", "player.destroy",
                   "writer.destroy"}));
  const std::vector<KvfCall> calls = kvf.calls();
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[0].args, (Names{"r/a.kvf", "1"}));
  EXPECT_EQ(calls[2].args, (Names{"mergeview", "w=640;h=360;"}));
  EXPECT_EQ(calls[3].args, (Names{"cam1", "0", ""}));
  EXPECT_EQ(calls[4].call, "writer.writeMedia");
  EXPECT_EQ(calls[4].args, (Names{"cam1", "2", "6", "codec=1;"}));
  EXPECT_EQ(calls[4].data, std::string(reinterpret_cast<const char*>(frame),
                                       sizeof(frame)));
  EXPECT_EQ(calls[4].thread, media_thread);
  EXPECT_EQ(calls[3].thread, std::this_thread::get_id());
  // Index 7 is player.start: five writer calls, player.create and player.setDestFile come before
  // it. An empty callback is recorded as "0".
  EXPECT_EQ(calls[7].args, (Names{"0", "100"}));
  EXPECT_EQ(kvf.liveWriters(), 0);
  EXPECT_EQ(kvf.livePlayers(), 0);
}

TEST(RecordingKvfTest, InjectedFailures) {
  RecordingKvf kvf;
  // Only the second addMetaData gives 7; the calls before and after it succeed.
  kvf.failCall("writer.addMetaData", 7, 2);
  IKvfWriter* writer = IKvfWriter::create("a.kvf", false);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->addMetaData("a", "1"), 0);
  EXPECT_EQ(writer->addMetaData("b", "2"), 7);
  EXPECT_EQ(writer->addMetaData("c", "3"), 0);
  EXPECT_EQ(kvf.callsOf("writer.addMetaData")[1].result, 7);

  // Every create fails: null, and nothing is left to destroy.
  kvf.failCall("writer.create", 1);
  kvf.failCall("player.create", 1);
  EXPECT_EQ(IKvfWriter::create("b.kvf", false), nullptr);
  EXPECT_EQ(IKvf2Player::create("a.kvf", true), nullptr);
  // The one live writer is the first, made before the failures were set.
  EXPECT_EQ(kvf.liveWriters(), 1);
  EXPECT_EQ(kvf.livePlayers(), 0);
  kvf.clearFailures();
  IKvf2Player* player = IKvf2Player::create("a.kvf", true);
  ASSERT_NE(player, nullptr);
  kvf.failCall("player.start", 3);
  EXPECT_EQ(player->start(nullptr, 100), 3);
  // A start that fails must not leave the player looking as if it runs.
  EXPECT_EQ(player->state(), IKvfTransfer::kIdle);
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);
  // The second create's object is the second writer, not the failed one's.
  EXPECT_EQ(kvf.callsOf("writer.create")[1].result, 1);
  EXPECT_EQ(kvf.callsOf("writer.destroy")[0].object, 0);
}

// The same create call is made with and without a recorder, and the file on disk shows which
// implementation answered.
TEST(RecordingKvfTest, RemovedWithItsLifeTheRealLibraryComesBack) {
  char dir[] = "/tmp/recording_kvf_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/a.kvf";
  {
    RecordingKvf kvf;
    IKvfWriter::destroy(IKvfWriter::create(name, false));
    // No file may appear while the recorder is installed.
    EXPECT_NE(access(name.c_str(), F_OK), 0);
  }
  IKvfWriter* writer = IKvfWriter::create(name, false);
  ASSERT_NE(writer, nullptr);
  IKvfWriter::destroy(writer);
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  // rmdir() only removes an empty directory, so the file has to go first.
  unlink(name.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace mediacrate_testing
