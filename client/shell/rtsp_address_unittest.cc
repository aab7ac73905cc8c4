#include "shell/rtsp_address.h"

#include "gtest/gtest.h"

namespace {

TEST(RtspAddressTest, SplitsUserInfoFromTheAddress) {
  struct Case {
    const char* setting;
    bool valid;
    const char* uri;
    const char* masked;
    const char* user;
    const char* password;
  } cases[] = {
      {"rtsp://cam7:s3cret9@127.0.0.1:8554/t", true,
       "rtsp://cam7:s3cret9@127.0.0.1:8554/t", "rtsp://127.0.0.1:8554/t",
       "cam7", "s3cret9"},
      {"rtsp://127.0.0.1:8554/t", true, "rtsp://127.0.0.1:8554/t",
       "rtsp://127.0.0.1:8554/t", "", ""},
      {"  rtsp://u@cam.local/live  ", true, "rtsp://u@cam.local/live",
       "rtsp://cam.local/live", "u", ""},
      // An "@" and ":" in the path stay in the path.
      {"rtsp://a:b@host/x:y@z", true, "rtsp://a:b@host/x:y@z",
       "rtsp://host/x:y@z", "a", "b"},
      {"rtsp://host/x:y@z", true, "rtsp://host/x:y@z", "rtsp://host/x:y@z", "",
       ""},
      // A password with an encoded "@" decodes.
      {"rtsp://me:p%40ss@10.0.0.9/s", true, "rtsp://me:p%40ss@10.0.0.9/s",
       "rtsp://10.0.0.9/s", "me", "p@ss"},
      {"rtsps://h:554/s", true, "rtsps://h:554/s", "rtsps://h:554/s", "", ""},
      {"", false, "", "", "", ""},
      {"http://user:pw@host/x", false, "", "", "", ""},
      {"rtsp://", false, "", "", "", ""},
      {"not an address", false, "", "", "", ""},
      {"rtsp://u:p@/nohost", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    const RtspAddress a = splitRtspAddress(QString::fromUtf8(c.setting));
    EXPECT_EQ(a.valid, c.valid) << c.setting;
    EXPECT_EQ(a.uri, QString::fromUtf8(c.uri)) << c.setting;
    EXPECT_EQ(a.masked, QString::fromUtf8(c.masked)) << c.setting;
    EXPECT_EQ(a.user, QString::fromUtf8(c.user)) << c.setting;
    EXPECT_EQ(a.password, QString::fromUtf8(c.password)) << c.setting;
    if (!a.password.isEmpty()) {
      EXPECT_FALSE(a.masked.contains(a.password)) << c.setting;
    }
  }
}

}  // namespace
