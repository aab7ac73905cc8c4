#include "webrtc/system_wrappers/include/field_trial.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace field_trial {
namespace {

// Leaves no trial string behind for other tests.
class FieldTrialTest : public ::testing::Test {
 protected:
  ~FieldTrialTest() override { InitFieldTrialsFromString(nullptr); }
};

TEST_F(FieldTrialTest, NoTrialStringFindsNothing) {
  InitFieldTrialsFromString(nullptr);
  EXPECT_EQ("", FindFullName("WebRTC-CVO"));
  EXPECT_EQ("", FindFullName(""));
}

TEST_F(FieldTrialTest, FindsValuesByExactName) {
  struct Case {
    const char* trials;
    const char* name;
    const char* value;
  } cases[] = {
      {"A/1/B/2/", "B", "2"},
      {"A/1/B/2/", "A", "1"},
      {"A/1/B/2/", "C", ""},
      {"A/1/B/2/", "", ""},
      {"AB/1/A/2/", "A", "2"},  // Not a prefix match.
      {"A/1/AB/2/", "AB", "2"},
      {"A/1/", "AB", ""},
      {"A/1/A/2/", "A", "1"},  // The first pair wins.
      {"A/B/B/C/", "B", "C"},  // Values are not names.
      {"WebRTC-CVO/Enabled/WebRTC-SupportVP9/Disabled/", "WebRTC-SupportVP9",
       "Disabled"},
      // The walk ends at the first malformed pair.
      {"A/1/B/2", "B", ""},      // No closing slash.
      {"A/1/B//C/3/", "C", ""},  // Empty value.
      {"A/1//C/3/", "C", ""},    // Empty name.
      {"/A/1/", "A", ""},
      {"", "A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.trials << " " << c.name);
    InitFieldTrialsFromString(c.trials);
    EXPECT_EQ(c.value, FindFullName(c.name));
  }
}

TEST_F(FieldTrialTest, InstalledStringIsTheCallersOwn) {
  const char* trials = "X/1/";
  InitFieldTrialsFromString(trials);
  EXPECT_EQ(trials, GetFieldTrialString());
}

}  // namespace
}  // namespace field_trial
}  // namespace webrtc
