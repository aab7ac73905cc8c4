/*
 * Checks Session by itself, with null commands, as nothing here calls them. The cases cover which
 * instance is current, the starting values, and, by counting with QSignalSpy, when setters signal.
 * One parameterised body runs over a table of setters; the last cases look at the arguments of the
 * status signal and at the pending room's life.
 */
#include "core/session.h"

#include <QSignalSpy>

#include <functional>
#include <memory>

#include "gtest/gtest.h"

namespace {

TEST(SessionTest, IsCurrentWhileItLives) {
  EXPECT_EQ(nullptr, Session::current());
  {
    Session first(nullptr);
    EXPECT_EQ(&first, Session::current());
    auto second = std::make_unique<Session>(nullptr);
    EXPECT_EQ(second.get(), Session::current());
    // Only the last one made is current; when it goes, none is.
    second.reset();
    // |first| still lives, but making |second| overwrote the pointer and nothing restores it.
    EXPECT_EQ(nullptr, Session::current());
  }
  EXPECT_EQ(nullptr, Session::current());
}

TEST(SessionTest, StartsSignedOutWithoutEngineOrAge) {
  Session session(nullptr);
  EXPECT_EQ(Session::kSignedOut, session.userStatus());
  EXPECT_EQ(Session::kSignedOut, session.previousUserStatus());
  EXPECT_EQ(Session::kConOff, session.connectionStatus());
  EXPECT_EQ(-1, session.lastInitMs());
  EXPECT_FALSE(session.engineReady());
  EXPECT_FALSE(session.inMeeting());
  EXPECT_EQ(nullptr, session.mainWindow());
  EXPECT_EQ(nullptr, session.joinPage());
  EXPECT_EQ(nullptr, session.keptLogin());
}

// Each property's setter tells its change once, and says nothing when the
// value stays.
struct ChangeCase {
  const char* name;
  // The text SIGNAL() makes; if it matches no signal of Session, the spy is invalid and the test
  // stops there.
  const char* signal;
  // Must set a value other than the starting one, or the first count would be 0. An age of 0 works
  // because the age starts at -1.
  std::function<void(Session&)> change;
};

class SessionChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SessionChangeTest, SignalsOncePerChange) {
  const ChangeCase& c = GetParam();
  Session session(nullptr);
  QSignalSpy spy(&session, c.signal);
  ASSERT_TRUE(spy.isValid()) << c.name;
  c.change(session);
  EXPECT_EQ(1, spy.count()) << c.name;
  c.change(session);
  EXPECT_EQ(1, spy.count()) << c.name << ": the same value again";
}

INSTANTIATE_TEST_SUITE_P(
    Properties, SessionChangeTest,
    ::testing::Values(
        ChangeCase{"engine", SIGNAL(engineReadyChanged(bool)),
                   [](Session& s) { s.setEngineReady(true); }},
        ChangeCase{"meeting", SIGNAL(inMeetingChanged(bool)),
                   [](Session& s) { s.setInMeeting(true); }},
        ChangeCase{"user status", SIGNAL(statusChanged(int, int)),
                   [](Session& s) { s.setUserStatus(513); }},
        ChangeCase{"previous status", SIGNAL(statusChanged(int, int)),
                   [](Session& s) { s.setPreviousUserStatus(513); }},
        ChangeCase{"connection", SIGNAL(statusChanged(int, int)),
                   [](Session& s) { s.setConnectionStatus(258); }},
        ChangeCase{"age", SIGNAL(ageChanged(qint64)),
                   [](Session& s) { s.setLastInitMs(0); }}));

TEST(SessionTest, StatusSignalCarriesBothStatuses) {
  Session session(nullptr);
  QSignalSpy spy(&session, SIGNAL(statusChanged(int, int)));
  session.setConnectionStatus(258);
  session.setUserStatus(513);
  ASSERT_EQ(2, spy.count());
  // The first signal came from the connection change alone, so the user status in it is still the
  // starting one.
  EXPECT_EQ(Session::kSignedOut, spy.at(0).at(0).toInt());
  EXPECT_EQ(258, spy.at(0).at(1).toInt());
  EXPECT_EQ(513, spy.at(1).at(0).toInt());
  EXPECT_EQ(258, spy.at(1).at(1).toInt());
}

// An empty room id still waits: it asks for the default room.
TEST(SessionTest, PendingRoomWaitsForTheReloginUntilCleared) {
  Session session(nullptr);
  QSignalSpy spy(&session, SIGNAL(pendingRoomChanged()));
  EXPECT_FALSE(session.roomAwaitsRelogin());
  session.setPendingRoom(QString());
  EXPECT_TRUE(session.roomAwaitsRelogin());
  session.setPendingRoom("123456");
  EXPECT_EQ(QString("123456"), session.pendingRoom());
  session.clearPendingRoom();
  EXPECT_FALSE(session.roomAwaitsRelogin());
  EXPECT_TRUE(session.pendingRoom().isEmpty());
  session.clearPendingRoom();
  // Two sets and the first clear make three; the second clear finds nothing to drop and stays
  // silent.
  EXPECT_EQ(3, spy.count());
}

}  // namespace
