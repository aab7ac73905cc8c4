// The room's list of screens and windows: the local listing, the records
// the room learns of other participants, their statuses and lookups.

#include "src/screen/screendeviceimp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/screen/testing/screen_test_fixture.h"

namespace rtcimp {
namespace {

using testing::ScreenTest;
using vexo::nyx::ScreenWindow;

// The description is derived from the name ("B" gives "B-text"), so a test can tell which of two
// adds supplied it.
ScreenWindow Record(const std::string& id,
                    const std::string& name,
                    int32_t level,
                    vexo::nyx::DeviceStatus status) {
  ScreenWindow screen;
  screen.id = id;
  screen.name = name;
  screen.level = level;
  screen.status = status;
  screen.description = name + "-text";
  return screen;
}

class ScreenDeviceTest : public ScreenTest {};

// Adds the same screen twice with different details, then checks which fields follow the second
// add and which stay with the first.
TEST_F(ScreenDeviceTest, AddedRecordsGetFullIdsAndMergeByIdKeepingAStatus) {
  Joined();
  // The id comes without a user part, so it is stored as "u2_desk", the id looked up below.
  ASSERT_EQ(0, devices()->AddScreenDevice(
                   "u2", Record("desk", "A", 1, vexo::nyx::ds_published)));
  // The same id again: name, level and description move on to "B", 5 and "B-text", but the
  // published status already held stays.
  ASSERT_EQ(0, devices()->AddScreenDevice(
                   "u2", Record("desk", "B", 5, vexo::nyx::ds_muted)));
  // A record of no status yet takes the next one given.
  ASSERT_EQ(0, devices()->AddScreenDevice(
                   "u3", Record("u3_win", "W", 2, vexo::nyx::ds_none)));
  ASSERT_EQ(0, devices()->AddScreenDevice(
                   "u3", Record("u3_win", "W", 2, vexo::nyx::ds_muted)));
  // An empty id is refused, so u2 still has one record when the list is counted below.
  EXPECT_EQ(1008, devices()->AddScreenDevice(
                      "u2", Record("", "nameless", 0, vexo::nyx::ds_ready)));

  const ScreenWindow desk = devices()->GetInternalScreen("u2_desk");
  EXPECT_EQ("B", desk.name);
  EXPECT_EQ(5, desk.level);
  EXPECT_EQ("B-text", desk.description);
  EXPECT_EQ(vexo::nyx::ds_published, desk.status);
  EXPECT_EQ(vexo::nyx::ds_muted, devices()->GetInternalScreen("u3_win").status);
  std::vector<ScreenWindow> published;
  ASSERT_EQ(0, devices()->GetPublishedScreens(published));
  // One published and one muted record: both statuses count as shared.
  ASSERT_EQ(2u, published.size());
  EXPECT_EQ("u2_desk", published[0].id);  // by user id
  EXPECT_EQ("u3_win", published[1].id);
}

TEST_F(ScreenDeviceTest, LookupsAnswerACopyOrTheEmptyRecord) {
  Joined();
  devices()->AddScreenDevice("u2", Record("desk", "A", 1, vexo::nyx::ds_ready));
  // These cover an id without a user part, an empty user part, a user without an entry, a known
  // user without that screen, and the empty id.
  for (const char* id : {"desk", "_desk", "u9_desk", "u2_other", ""})
    EXPECT_TRUE(devices()->GetInternalScreen(id).id.empty()) << id;
  ScreenWindow copy = devices()->GetInternalScreen("u2_desk");
  // Editing the returned value must leave the stored record alone, which the second lookup proves.
  copy.name = "changed";
  EXPECT_EQ("A", devices()->GetInternalScreen("u2_desk").name);
}

// A status for an unknown id creates a record named after that id, and going back to ready takes
// it off the published list.
TEST_F(ScreenDeviceTest, StatusesOfUnknownRecordsMakeThemAndOnlySharedOnesList) {
  Joined();
  devices()->UpdateScreenWindowStatus("u2", "u2_new", vexo::nyx::ds_published);
  const ScreenWindow made = devices()->GetInternalScreen("u2_new");
  EXPECT_EQ("u2_new", made.name);
  EXPECT_EQ(vexo::nyx::ds_published, made.status);
  // From published back to ready: the record remains, but only u3's muted one is expected in the
  // list below.
  devices()->UpdateScreenWindowStatus("u2", "u2_new", vexo::nyx::ds_ready);
  devices()->UpdateScreenWindow("u3", Record("u3_m", "M", 4,
                                             vexo::nyx::ds_muted));
  std::vector<ScreenWindow> published;
  devices()->GetPublishedScreens(published);
  ASSERT_EQ(1u, published.size());
  EXPECT_EQ("u3_m", published[0].id);
  EXPECT_EQ(4, published[0].level);
}

// Lists twice with a publication in between, to show that a vanished window goes while the shared
// desktop keeps its status.
TEST_F(ScreenDeviceTest, ListingRefreshesTheLocalListAndKeepsWhatIsShared) {
  Joined();
  const ScreenWindow desktop = Local("Desktop");
  const ScreenWindow hidden = Local("Hidden");
  // Position 0 means that the listed id already starts with the local user's prefix.
  EXPECT_EQ(0u, desktop.id.find("u1_"));
  EXPECT_EQ(0, devices()->HasLocalScreen(hidden));
  devices()->UpdateScreenWindowStatus("u1", desktop.id,
                                      vexo::nyx::ds_published);

  // The hidden window is gone from the next listing.
  proxy_.SetScreenWindows(
      {testing::ScreenTest::Listed("Desktop", 1, "0")});
  std::vector<ScreenWindow> again;
  devices()->GetScreenWindows(again);
  EXPECT_EQ(1011, devices()->HasLocalScreen(hidden));
  EXPECT_EQ(0, devices()->HasLocalScreen(desktop));
  // The second listing replaced the record, so this status can only have been carried over from
  // the held one.
  EXPECT_EQ(vexo::nyx::ds_published,
            devices()->GetInternalScreen(desktop.id).status);
}

// A status update creates u1's entry first; the listing must then fill that same entry.
TEST_F(ScreenDeviceTest, TheLocalListBindsToAnEntryMadeBeforeTheFirstListing) {
  JoinAll();
  const ScreenWindow desktop = Listed("Desktop", 1, "0");
  devices()->UpdateScreenWindowStatus("u1", "u1_" + desktop.id,
                                      vexo::nyx::ds_published);
  std::vector<ScreenWindow> listed;
  devices()->GetScreenWindows(listed);
  ASSERT_EQ(4u, listed.size());
  for (const ScreenWindow& screen : listed)
    EXPECT_EQ(0, devices()->HasLocalScreen(screen)) << screen.name;
  std::vector<ScreenWindow> published;
  devices()->GetPublishedScreens(published);
  ASSERT_EQ(1u, published.size());
  // The early record was named after its id. Seeing "Desktop" here shows that the listing took
  // over its name while the published status survived.
  EXPECT_EQ("Desktop", published[0].name);
}

}  // namespace
}  // namespace rtcimp
