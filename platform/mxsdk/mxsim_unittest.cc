// The library's contract as the simulation keeps it: a journal row per
// call with deep copies, results and keys, scripted answers after return
// or before it, callbacks from several threads, bounded texts, refusals
// before sign-in and a trace file without secrets.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "mxsdk/mx_call.h"
#include "mxsdk/mxsdk.h"
#include "mxsdk/testing/mxsim.h"

namespace {

// Runs the exported C functions against the simulation and checks what the caller, the journal and
// the callbacks get to see. A test usually signs in, sets how the simulation should answer, makes
// a call, and then compares the result, the key or the rows from JournalOf. Settings and journal
// belong to the whole process, so the fixture resets them before and after each test. Scripts
// capture test locals by reference and run on other threads; a test that scripts an answer must
// therefore call WaitIdle itself before it returns, since TearDown runs after those locals are
// gone.
class MxsimTest : public ::testing::Test {
 protected:
  // The simulation is chosen before the library is initialized. A fatal failure here makes the
  // test framework skip the test body.
  void SetUp() override {
    mxsim::Use();
    mxsim::Reset();
    ASSERT_EQ(MXSDK_Initialize(), 0);
  }
  // Pending answers are waited for first, so that none runs into the sign-out or the reset.
  // Tracing is switched off for the next test's sake.
  void TearDown() override {
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    SetTraceFlag(0, "");
    mxsim::Reset();
  }
  // Login has no key parameter and uses up no key, so the first keyed request after it gets key 1,
  // which several tests count on. The token is the text that the trace test searches for. A failed
  // assertion leaves only this helper, not the calling test.
  void SignIn() {
    char user[MXSDK_LOGIN_TEXT] = "alice";
    char empty[MXSDK_LOGIN_TEXT] = "";
    char app[MXSDK_LOGIN_TEXT] = "app-1";
    char token[MXSDK_LOGIN_TEXT] = "tok-secret-77";
    MXLoginInfo login = {1, user, empty, app, token, empty, empty};
    ASSERT_EQ(Login(&login), 0);
  }
};

TEST_F(MxsimTest, JournalKeepsDeepCopiesOfEveryFamilysArguments) {
  SignIn();
  struct Case {
    const char* function;
    std::function<void()> call;
    // Arguments are counted without the key pointer: in MakeCall(&key, 7, "dave") the 7 is
    // argument 0 and "dave" argument 1.
    size_t textArg;
    std::string text;
  };
  MXMatchKey key = 0;
  char msgId[MXSDK_MSGID_BUFFER];
  const Case cases[] = {
      {"DeleteConference", [&] { DeleteConference(&key, "c1", "", "{}"); }, 0, "c1"},
      {"SendTextMessageEX",
       [&] {
         std::string text = "hello";
         SendTextMessageEX(&key, "bob", text.c_str(), 1, "u", msgId, "{}");
         text.assign("xxxxx");  // the journal kept its own copy
       },
       1, "hello"},
      {"QueryGroupDetail", [&] { QueryGroupDetail(&key, "g42"); }, 0, "g42"},
      {"GetPersonInfo", [&] { GetPersonInfo(&key, "carol"); }, 0, "carol"},
      {"MakeCall", [&] { MakeCall(&key, 7, "dave"); }, 1, "dave"},
      {"StartVoiceRecording", [&] { StartVoiceRecording("v.amr", "s1"); }, 0, "v.amr"},
  };
  for (const Case& c : cases) {
    c.call();
    auto rows = mxsim::JournalOf(c.function);
    // Each case calls a different function, so exactly one row per name is expected; a second case
    // for the same function would break this.
    ASSERT_EQ(rows.size(), 1u) << c.function;
    EXPECT_EQ(rows[0].text(c.textArg), c.text) << c.function;
  }
}

TEST_F(MxsimTest, JournalHoldsRecordImagesAsTheyWereAtTheCall) {
  SignIn();
  MemberRefData members[2] = {};
  mxsdk::WriteField(members[0].memberId, "m1");
  members[0].deviceType = 5;
  mxsdk::WriteField(members[1].memberId, "m2");
  MXMatchKey key = 0;
  ConferenceKickoutMember(&key, "c1", members, 2, "", "{}");
  // Wiping the caller's array shows whether the journal kept the bytes or just the pointer.
  std::memset(members, 0, sizeof(members));
  auto rows = mxsim::JournalOf("ConferenceKickoutMember");
  ASSERT_EQ(rows.size(), 1u);
  const std::string& image = rows[0].text(1);
  // The size must be right before the copy below, which writes image.size() bytes into an array of
  // two records.
  ASSERT_EQ(image.size(), 2 * sizeof(MemberRefData));
  MemberRefData copy[2];
  std::memcpy(copy, image.data(), image.size());
  EXPECT_EQ(mxsdk::ReadField(copy[0].memberId), "m1");
  EXPECT_EQ(copy[0].deviceType, 5);
  EXPECT_EQ(mxsdk::ReadField(copy[1].memberId), "m2");
  EXPECT_EQ(rows[0].number(2), 2);
}

// Keys come from one counter, and the cases run in order. Fixed and unwritten keys do not advance
// it: the two GetConferenceInfo calls get 1 and 2, LockConference its fixed value,
// DeleteConference 0, and WithDrawMessage goes on with 3. A nonzero result does not stop the key
// from being written.
TEST_F(MxsimTest, ResultsAndKeysFollowEachFunctionsSetting) {
  SignIn();
  mxsim::SetResult("LockConference", 171550);
  mxsim::SetKeys("LockConference", mxsim::KeyMode::kFixed, 0xFFFFFFFFu);
  mxsim::SetKeys("DeleteConference", mxsim::KeyMode::kUnwritten);
  struct Case {
    std::function<int(MXMatchKey*)> call;
    int result;
    MXMatchKey key;
  };
  const Case cases[] = {
      {[](MXMatchKey* k) { return GetConferenceInfo(k, "c1", ""); }, 0, 1},
      {[](MXMatchKey* k) { return GetConferenceInfo(k, "c1", ""); }, 0, 2},
      {[](MXMatchKey* k) { return LockConference(k, "c1", 1, ""); }, 171550, 0xFFFFFFFFu},
      {[](MXMatchKey* k) { return DeleteConference(k, "c1", "", ""); }, 0, 0},
      {[](MXMatchKey* k) { return WithDrawMessage(k, "m1", 1); }, 0, 3},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    MXMatchKey key = 12345;  // overwritten even when no key is given out
    EXPECT_EQ(cases[i].call(&key), cases[i].result) << i;
    EXPECT_EQ(key, cases[i].key) << i;
  }
}

// A caller that does not care about the key may pass null; the request still succeeds and is
// journaled, with the null recorded in its row.
TEST_F(MxsimTest, NullKeyPointerIsAccepted) {
  SignIn();
  EXPECT_EQ(ReadMessage(nullptr, "m1"), 0);
  auto rows = mxsim::JournalOf("ReadMessage");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].keyPointerNull);
}

TEST_F(MxsimTest, RequestsBeforeLoginAnswerNonzeroAndReachNoBackend) {
  MXMatchKey key = 99;
  EXPECT_EQ(GetConferenceInfo(&key, "c1", ""), MXSDK_ERR_NOT_LOGGED_IN);
  // A refused request also clears the caller's key, so the old 99 cannot be taken for a key that
  // was given out.
  EXPECT_EQ(key, 0u);
  EXPECT_TRUE(mxsim::JournalOf("GetConferenceInfo").empty());
  // Settings made before sign-in, as the SDK agent makes them, go through.
  EXPECT_EQ(SetCodecEnabled(10, 0), 0);
  SignIn();
  EXPECT_EQ(GetConferenceInfo(&key, "c1", ""), 0);
  Logout();
  EXPECT_EQ(GetConferenceInfo(&key, "c1", ""), MXSDK_ERR_NOT_LOGGED_IN);
}

// Only 127 bytes fit before the terminator. A cut there would keep one byte of the three-byte
// character, so the text ends before it, at 126.
TEST_F(MxsimTest, MessageIdBufferGetsAtMost127BytesCutAtACharacter) {
  SignIn();
  // 126 ASCII bytes and one three-byte character: 129 bytes in all.
  mxsim::SetMessageId(std::string(126, 'a') + "\xE4\xB8\xAD");
  char buffer[MXSDK_MSGID_BUFFER + 4];
  // The nonzero fill shows which bytes the call wrote: zeros inside the buffer come from it, and
  // the 0x55 behind it must survive.
  std::memset(buffer, 0x55, sizeof(buffer));
  MXMatchKey key = 0;
  SendTextMessageEX(&key, "bob", "hi", 1, "", buffer, "");
  EXPECT_EQ(std::strlen(buffer), 126u);
  EXPECT_EQ(buffer[127], '\0');
  EXPECT_EQ(buffer[MXSDK_MSGID_BUFFER], 0x55);  // nothing past the buffer
}

TEST_F(MxsimTest, ScriptedAnswerRunsOnAnotherThreadOnceTheKeyIsWritten) {
  SignIn();
  MXMatchKey key = 0;
  // Atomic because the script writes these on another thread while the test's thread is still
  // running.
  std::atomic<MXMatchKey> keySeen{0};
  std::atomic<bool> otherThread{false};
  const std::thread::id caller = std::this_thread::get_id();
  mxsim::Script("GetConferenceInfo", [&](const mxsim::Row& row) {
    // The caller's key is written before the answer is let go.
    keySeen = key;
    otherThread = std::this_thread::get_id() != caller;
    EXPECT_EQ(row.key, 1u);
  });
  GetConferenceInfo(&key, "c1", "");
  mxsim::WaitIdle();
  EXPECT_EQ(keySeen.load(), 1u);
  EXPECT_TRUE(otherThread);
}

TEST_F(MxsimTest, AnswerBeforeReturnRunsWhileTheCallIsInside) {
  SignIn();
  mxsim::SetAnswerBeforeReturn(true);
  std::atomic<bool> returned{false};
  std::atomic<bool> answeredBeforeReturn{false};
  mxsim::Script("DeleteConference",
                [&](const mxsim::Row&) { answeredBeforeReturn = !returned.load(); });
  MXMatchKey key = 0;
  DeleteConference(&key, "c1", "", "");
  // Set only once the call is back, so an answer that came later would find it true and leave
  // answeredBeforeReturn false.
  returned = true;
  mxsim::WaitIdle();
  EXPECT_TRUE(answeredBeforeReturn);
}

// The calling thread holds the very mutex the callback needs. If the call waited for its answer
// without limit, both would hang here for good.
TEST_F(MxsimTest, AnswerBeforeReturnDoesNotMakeTheCallWaitForABlockedCallback) {
  SignIn();
  mxsim::SetAnswerBeforeReturn(true, 20);
  std::mutex held;
  std::unique_lock<std::mutex> caller(held);  // what the callback needs
  std::atomic<bool> ran{false};
  mxsim::Script("DeleteConference", [&](const mxsim::Row&) {
    std::lock_guard<std::mutex> lock(held);
    ran = true;
  });
  MXMatchKey key = 0;
  DeleteConference(&key, "c1", "", "");  // returns although the answer is stuck
  EXPECT_FALSE(ran);
  // The lock must be released before WaitIdle, which would otherwise wait for a callback that
  // cannot finish.
  caller.unlock();
  mxsim::WaitIdle();
  EXPECT_TRUE(ran);
}

TEST_F(MxsimTest, FiresARegisteredSlotFromFourThreadsAtOnce) {
  // A slot is a plain function pointer, so its lambda can capture nothing and has to reach these
  // through static storage. They outlive the test, hence the clearing below for repeated runs.
  static std::mutex mutex;
  static std::set<std::thread::id> threads;
  static std::atomic<int> calls{0};
  threads.clear();
  calls = 0;
  MXMessageCallBackTable table = {};
  table.onOfflineMessageCount = [](int) {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
    ++calls;
  };
  SetMessageCallBackFunction(&table);
  // The simulation hands back the registered pointer itself, not a copy, so the table must stay
  // alive while slots are fired.
  ASSERT_EQ(mxsim::MessageTable(), &table);
  mxsim::FireFromThreads(4, [](int i) {
    for (int n = 0; n < 100; ++n)
      mxsim::MessageTable()->onOfflineMessageCount(i);
  });
  EXPECT_EQ(calls.load(), 400);
  EXPECT_EQ(threads.size(), 4u);
}

// FillText repeats the text until the field is full and leaves no terminator, so "abc" becomes
// "abcabc" and so on. ReadField has to stop at the array's size, where strlen would run on into
// the next field.
TEST_F(MxsimTest, UnterminatedFieldsAreReadNoFurtherThanTheirField) {
  mxsim::SetUnterminatedFields(true);
  MXMessageInfo message = {};
  mxsim::FillText(message.msgId, "abc");
  mxsim::FillText(message.dateCreated, "2026");
  EXPECT_NE(message.msgId[sizeof(message.msgId) - 1], '\0');
  const std::string id = mxsdk::ReadField(message.msgId);
  EXPECT_EQ(id.size(), sizeof(message.msgId));
  EXPECT_EQ(id.substr(0, 6), "abcabc");
  EXPECT_EQ(mxsdk::ReadField(message.dateCreated).size(), sizeof(message.dateCreated));
}

// WriteField keeps one byte for the terminator and returns false when it had to cut: "abcd" in a
// field of 4 is stored as "abc". This needs no simulation, so it does without the fixture.
TEST(MxsdkFields, WritesEndInsideTheFieldAtACharacterBoundary) {
  struct Case {
    std::string text;
    size_t size;
    std::string stored;
    bool fits;
  };
  const Case cases[] = {
      {"abc", 4, "abc", true},
      {"abcd", 4, "abc", false},
      {"", 4, "", true},
      {"ab\xE4\xB8\xAD", 5, "ab", false},       // the character would need 5 + NUL
      {"ab\xE4\xB8\xAD", 6, "ab\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80xyz", 4, "", false},    // a 4-byte character never splits
  };
  for (const Case& c : cases) {
    // Larger than the biggest size in the table, 6, so the byte behind the field still lies inside
    // this array.
    char field[8];
    std::memset(field, 0x7F, sizeof(field));
    EXPECT_EQ(mxsdk::WriteField(field, c.size, c.text), c.fits) << c.text;
    EXPECT_EQ(std::string(field), c.stored) << c.text;
    // The rest of the field is zeroed, not just one terminator: "ab" in a field of 5 leaves bytes
    // 2 to 4 zero, so nothing stale remains in a record.
    for (size_t i = c.stored.size(); i < c.size; ++i)
      EXPECT_EQ(field[i], '\0') << c.text << " byte " << i;
    EXPECT_EQ(field[c.size], 0x7F) << c.text;  // nothing past the field
  }
}

TEST_F(MxsimTest, TraceFileNamesCallsAndLengthsButNoTexts) {
  char path[] = "/tmp/mxsim_traceXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The client hands over backslashes; "/tmp\mxsim_trace..." is the same file.
  std::string windowsStyle = path;
  // Index 4 is the slash right after "/tmp".
  windowsStyle[4] = '\\';
  // Tracing starts before the sign-in, so that the login's token has a chance to show up in the
  // file.
  ASSERT_EQ(SetTraceFlag(1, windowsStyle.c_str()), 0);
  SignIn();
  MXMatchKey key = 0;
  char msgId[MXSDK_MSGID_BUFFER];
  SendTextMessageEX(&key, "bob", "the-secret-message", 1, "", msgId, "");
  MemberJoinConference(&key, "c1", "room-pass-123", "alice", "", 0, "", 0, 0, "", 0, "", "");
  SetTraceFlag(0, "");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The text is already in memory, so the file goes before the checks and a failing one leaves
  // nothing behind.
  std::remove(path);
  // The names must be found first: an empty trace would pass the search for secrets below without
  // proving anything.
  EXPECT_THAT(text.str(), ::testing::HasSubstr("SendTextMessageEX"));
  EXPECT_THAT(text.str(), ::testing::HasSubstr("MemberJoinConference"));
  for (const char* secret : {"tok-secret-77", "the-secret-message", "room-pass-123"})
    EXPECT_THAT(text.str(), ::testing::Not(::testing::HasSubstr(secret)));
}

}  // namespace
