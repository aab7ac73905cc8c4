#include "src/nyxbase/annotation/annotationcapture.h"

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace {

TEST(AnnotationCaptureTest, SupportsTheFourteenToolBits) {
  EXPECT_EQ(0x3FFF, AnnotationCapture::supportAnnotationToolTypes());

  struct Case {
    int32_t tools;
    bool supported;
  } const cases[] = {
      {1, true},           // the mouse pointer
      {8192, true},        // the last tool
      {0x3FFF, true},      // every tool at once
      {0x4001, true},      // one known bit is enough
      {0, false},          // no tool
      {0x4000, false},     // the first bit past the set
      {INT32_MIN, false},  // the sign bit alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.supported, AnnotationCapture::isSupported(c.tools))
        << std::hex << c.tools;
  }
}

TEST(AnnotationCaptureTest, HoldsOneScreenCapturerAtATime) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> first(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  rtc::scoped_refptr<cricket::FakeVideoCapturer> second(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  {
    AnnotationCapture annotation;
    EXPECT_EQ(nullptr, annotation.screenCapture());

    EXPECT_EQ(0, annotation.SetScreenCapture(first.get()));
    EXPECT_EQ(first.get(), annotation.screenCapture());
    // Its own reference keeps the capturer alive past the factory's sweep.
    EXPECT_FALSE(first->HasOneRef());

    EXPECT_EQ(0, annotation.SetScreenCapture(second.get()));
    EXPECT_EQ(second.get(), annotation.screenCapture());
    EXPECT_TRUE(first->HasOneRef());
    EXPECT_FALSE(second->HasOneRef());

    EXPECT_EQ(0, annotation.SetScreenCapture(second.get()));
    EXPECT_FALSE(second->HasOneRef());

    EXPECT_EQ(0, annotation.SetScreenCapture(nullptr));
    EXPECT_EQ(nullptr, annotation.screenCapture());
    EXPECT_TRUE(second->HasOneRef());

    EXPECT_EQ(0, annotation.SetScreenCapture(first.get()));
  }
  // Destroying the annotation lets go of what it held.
  EXPECT_TRUE(first->HasOneRef());
}

}  // namespace
}  // namespace rtcimp
