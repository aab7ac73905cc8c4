// A meeting of many engine processes through the test media server, held
// for a while: each participant ("meeting-party", through the engine's C
// functions) publishes its camera at 640x360 and its microphone, and
// subscribes to every other camera. Once the meeting runs, each keeps
// rendering every other participant's pattern (zbarimg) with no stream
// waiting over a second for a frame, hears the others' tones in its
// speaker (the mixer takes the three loudest at a time), and neither grows its
// resident size by 5 % nor its thread or descriptor count. The figures of every
// process, taken every ten seconds, are printed as a table.
//
// The short form (CI): four participants for 30 s, measured from 10 s on;
// under ThreadSanitizer three for 20 s, measured from 8 s on, the gaps
// printed but not judged. The long
// form (NYX_LONG_RUN=1): nine participants for five minutes, measured
// from the first minute on. NYX_SOAK_PARTIES and NYX_SOAK_SECONDS set
// other sizes.

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_party_test.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;
using testing::ProcessFigures;
using testing::RoomChild;
using testing::StreamFigures;

constexpr bool kThreadSanitizer =
    rtc::testing::kSanitizerSlowdown == 4;  // see sanitizer_slowdown.h
constexpr int kSampleMs = 10000;
// A tone's power ratio against the quiet frequency that counts as heard.
constexpr long kClearTone = 20;

struct SoakSize {
  size_t parties;
  int seconds;      // from the first frame of every stream on
  int warmSeconds;  // figures and gaps are measured from here on
};

SoakSize Size() {
  SoakSize size = testing::LongRun() ? SoakSize{9, 300, 60}
                                     : (kThreadSanitizer ? SoakSize{3, 20, 8}
                                                         : SoakSize{4, 30, 10});
  size.parties = static_cast<size_t>(
      testing::EnvNumber("NYX_SOAK_PARTIES", static_cast<int>(size.parties)));
  size.seconds = testing::EnvNumber("NYX_SOAK_SECONDS", size.seconds);
  size.warmSeconds = std::min(size.warmSeconds, size.seconds / 2);
  return size;
}

class MeetingSoakTest : public testing::MeetingPartyTest {
 protected:
  // One row of the table: the seconds since the start, then resident
  // size (MB), threads, descriptors and CPU share (% of one core since
  // the row before) of each process.
  void Sample(int seconds, std::vector<std::vector<ProcessFigures>>* rows) {
    std::vector<ProcessFigures> row;
    std::string text = std::to_string(seconds) + " s";
    for (size_t i = 0; i < children_.size(); ++i) {
      const ProcessFigures f = Figures(children_[i].get());
      row.push_back(f);
      const int wallMs = (seconds - lastSeconds_) * 1000;
      const long cpu = rows->empty() || wallMs <= 0
                           ? -1
                           : (f.cpuMs - rows->back()[i].cpuMs) * 100 / wallMs;
      char cell[64];
      snprintf(cell, sizeof(cell), " | %5.1f %3d %3d %3ld%%", f.rssKb / 1024.0,
               f.threads, f.fds, cpu);
      text += cell;
    }
    lastSeconds_ = seconds;
    printf("figures at %s\n", text.c_str());
    fflush(stdout);
    rows->push_back(row);
  }

  int lastSeconds_ = 0;
};

TEST_F(MeetingSoakTest, EveryoneSeesAndHearsEveryoneAndNothingGrows) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  const SoakSize size = Size();
  printf("%zu participants for %d s, measured from %d s on\n", size.parties,
         size.seconds, size.warmSeconds);
  ASSERT_TRUE(StartRoom());
  const std::vector<testing::PartyMember> people = People(size.parties);
  ASSERT_EQ(size.parties, people.size());
  for (const testing::PartyMember& p : people)
    ASSERT_NE(nullptr, Start(p, people)) << p.user;
  for (auto& child : children_)
    ASSERT_NO_FATAL_FAILURE(Join(child.get()));
  for (size_t i = 0; i < people.size(); ++i) {
    std::vector<std::string> others;
    for (const testing::PartyMember& p : people) {
      if (p.user != people[i].user)
        others.push_back(p.user);
    }
    ASSERT_TRUE(Rendering(children_[i].get(), others, ChildLimitMs(40000)))
        << people[i].user << " does not render every other camera";
  }

  const auto start = std::chrono::steady_clock::now();
  const auto since = [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
  };
  // The table has a row every ten seconds from the start; the figures are
  // judged from the row taken as the streams' gaps begin to count.
  std::vector<std::vector<ProcessFigures>> rows;
  Sample(since(), &rows);
  while (since() + kSampleMs / 1000 <= size.warmSeconds) {
    Media(kSampleMs);
    Sample(since(), &rows);
  }
  if (since() < size.warmSeconds) {
    Media((size.warmSeconds - since()) * 1000);
    Sample(since(), &rows);
  }
  for (auto& child : children_) {
    ASSERT_TRUE(child->Write("mark"));
    ASSERT_TRUE(child->Expect("marked"));
  }
  const size_t judged = rows.size() - 1;
  // What each process's threads and descriptors were then, to tell what a
  // count that grew holds.
  std::vector<std::string> had;
  for (auto& child : children_)
    had.push_back(Inventory(child.get()));
  while (since() + kSampleMs / 1000 <= size.seconds) {
    Media(kSampleMs);
    Sample(since(), &rows);
  }
  if (since() < size.seconds) {
    Media((size.seconds - since()) * 1000);
    Sample(since(), &rows);
  }

  // heard[i][j]: how clearly participant i hears participant j's tone.
  std::vector<std::vector<long>> heard;
  for (size_t i = 0; i < people.size(); ++i) {
    SCOPED_TRACE(people[i].user);
    RoomChild* child = children_[i].get();
    const std::vector<StreamFigures> streams = Streams(child);
    EXPECT_EQ(people.size() - 1, streams.size());
    for (const StreamFigures& s : streams) {
      printf("%s renders %s: %d frames, longest gap %ld ms, %s\n",
             people[i].user.c_str(), s.owner.c_str(), s.frames, s.gapMs,
             s.size.c_str());
      if (testing::kStreamGapsJudged) {
        EXPECT_LT(s.gapMs, testing::kStreamGapBoundMs) << s.owner;
      }
      EXPECT_GT(s.frames, size.seconds * 5) << s.owner;
    }
    // Every kept frame of every stream shows its owner's pattern.
    std::string line;
    ASSERT_TRUE(child->Write("check"));
    size_t patterns = 0;
    while (child->Expect("pattern ", &line, ChildLimitMs(30000))) {
      char owner[40];
      int kept = 0, matching = 0;
      ASSERT_EQ(3, sscanf(line.c_str(), "pattern %39s %d %d", owner, &kept,
                          &matching))
          << line;
      printf("%s reads %s's pattern in %d of %d frames\n",
             people[i].user.c_str(), owner, matching, kept);
      EXPECT_GE(kept, 2) << line;
      EXPECT_EQ(kept, matching) << line;
      if (++patterns == people.size() - 1)
        break;
    }
    ASSERT_TRUE(child->Expect("tones ", &line, ChildLimitMs(10000)));
    printf("%s hears: %s\n", people[i].user.c_str(), line.c_str());
    std::vector<long> tones;
    std::istringstream in(line.substr(6));
    for (long t; in >> t;)
      tones.push_back(t);
    ASSERT_EQ(people.size(), tones.size()) << line;
    heard.push_back(tones);
    ASSERT_TRUE(child->Expect("check end"));
  }

  // The mixer takes the three loudest streams at a time: each participant
  // hears that many of the others clearly and its own tone not at all,
  // and every participant's tone is heard clearly somewhere.
  const size_t mixed = std::min<size_t>(3, people.size() - 1);
  for (size_t i = 0; i < heard.size(); ++i) {
    size_t clear = 0;
    long loudest = 0;
    for (size_t j = 0; j < people.size(); ++j) {
      if (j == i)
        continue;
      clear += heard[i][j] > kClearTone;
      loudest = std::max(loudest, heard[i][j]);
    }
    EXPECT_GE(clear, mixed) << people[i].user << " hears too few";
    EXPECT_LT(heard[i][i] * 20, loudest) << people[i].user << " hears itself";
  }
  for (size_t j = 0; j < people.size(); ++j) {
    long best = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      if (i != j)
        best = std::max(best, heard[i][j]);
    }
    EXPECT_GT(best, kClearTone) << "nobody hears " << people[j].user;
  }

  // From the judged row on: resident size within 5 % (but under
  // AddressSanitizer), threads and descriptors no more than in that row.
  const std::vector<ProcessFigures>& first = rows[judged];
  const std::vector<ProcessFigures>& last = rows.back();
  for (size_t i = 0; i < people.size(); ++i) {
    SCOPED_TRACE(people[i].user);
    if (testing::kResidentSizeJudged) {
      EXPECT_LT(last[i].rssKb * 100, first[i].rssKb * 105)
          << first[i].rssKb << " kB then " << last[i].rssKb << " kB";
    }
    EXPECT_LE(last[i].threads, first[i].threads);
    EXPECT_LE(last[i].fds, first[i].fds);
    if (last[i].threads > first[i].threads || last[i].fds > first[i].fds) {
      printf("%s then: %s\n%s now: %s\n", people[i].user.c_str(),
             had[i].c_str(), people[i].user.c_str(),
             Inventory(children_[i].get()).c_str());
    }
  }
  for (auto& child : children_) {
    EXPECT_TRUE(LinesSince(child.get(), 0, "leave-indication").empty());
    // Neither connecting anew (1) nor failed (3).
    EXPECT_TRUE(LinesSince(child.get(), 0, "connection 1").empty());
    EXPECT_TRUE(LinesSince(child.get(), 0, "connection 3").empty());
  }
}

}  // namespace
}  // namespace rtcimp
