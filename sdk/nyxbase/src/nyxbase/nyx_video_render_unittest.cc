/*
 * Checks who is told of a destruction, in what order and how often, and then the defaults of the
 * frame and renderer bases. The listeners write their names into a shared log, so one comparison
 * proves both the order and the count of calls. Notifiers are made with new and deleted by hand,
 * because the moment of destruction is what the tests observe. Small concrete classes fill in the
 * pure virtual methods so that the base code can run.
 */
#include "nyx/nyx_video_render.h"

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace vexo {
namespace nyx {
namespace {

// Records its notifications; may run an action from OnDestroy.
class Listener : public DestroyNotify::IListener {
 public:
  // The log is borrowed, so it must outlive the listener.
  Listener(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}

  // The name is logged before the action runs, so the log keeps the order of the calls whatever
  // the action does to the list.
  void OnDestroy(DestroyNotify* source) override {
    log_->push_back(name_);
    last_source_ = source;
    if (action_)
      action_(source);
  }

  std::function<void(DestroyNotify*)> action_;
  // The last notifier that called, which tells apart several notifiers sharing one listener.
  DestroyNotify* last_source_ = nullptr;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The log is declared before the listeners because they take its address, and members are built in
// declaration order.
class DestroyNotifyTest : public ::testing::Test {
 protected:
  std::vector<std::string> log_;
  Listener a_{&log_, "a"};
  Listener b_{&log_, "b"};
  Listener c_{&log_, "c"};
};

// Registering b, a, b must give b, a: the second b neither adds a call nor moves b to the end.
TEST_F(DestroyNotifyTest, NotifiesEachListenerOnceInRegistrationOrder) {
  DestroyNotify* notify = new DestroyNotify;
  EXPECT_EQ(0, notify->AddDestroyNotify(&b_));
  EXPECT_EQ(0, notify->AddDestroyNotify(&a_));
  EXPECT_EQ(0, notify->AddDestroyNotify(&b_));     // Kept once.
  EXPECT_EQ(0, notify->RemoveDestroyNotify(&c_));  // Unknown: no change.
  delete notify;
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), log_);
  EXPECT_EQ(notify, a_.last_source_);
}

// Removing the middle entry shows that the neighbours keep their places.
TEST_F(DestroyNotifyTest, RemovedListenerIsNotCalled) {
  DestroyNotify* notify = new DestroyNotify;
  notify->AddDestroyNotify(&a_);
  notify->AddDestroyNotify(&b_);
  notify->AddDestroyNotify(&c_);
  EXPECT_EQ(0, notify->RemoveDestroyNotify(&b_));
  delete notify;
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), log_);
}

// Registrations are not counted, so two adds need one removal, not two.
TEST_F(DestroyNotifyTest, ATwiceAddedListenerIsGoneAfterOneRemoval) {
  DestroyNotify* notify = new DestroyNotify;
  notify->AddDestroyNotify(&a_);
  notify->AddDestroyNotify(&a_);
  notify->AddDestroyNotify(&b_);
  EXPECT_EQ(0, notify->RemoveDestroyNotify(&a_));
  delete notify;
  EXPECT_EQ((std::vector<std::string>{"b"}), log_);
}

// The listener that removes itself stands between two others. If the walk ran over the live list,
// erasing a would shift c into its place and the walk could skip it.
TEST_F(DestroyNotifyTest, AListenerRemovingItselfLeavesTheOthersNotified) {
  a_.action_ = [this](DestroyNotify* source) {
    EXPECT_EQ(0, source->RemoveDestroyNotify(&a_));
  };
  DestroyNotify* notify = new DestroyNotify;
  notify->AddDestroyNotify(&b_);
  notify->AddDestroyNotify(&a_);
  notify->AddDestroyNotify(&c_);
  delete notify;
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), log_);
}

// The live list is already empty when the actions run, so both removals by a find nothing and c is
// still called. The newcomer goes into the emptied list, which no one walks again before the
// object is gone.
TEST_F(DestroyNotifyTest, ListenersMayChangeTheListFromOnDestroy) {
  Listener late(&log_, "late");
  // a removes itself and c; b adds a newcomer. Everyone registered before
  // the destruction is called exactly once, the newcomer never.
  a_.action_ = [this](DestroyNotify* source) {
    source->RemoveDestroyNotify(&a_);
    source->RemoveDestroyNotify(&c_);
  };
  b_.action_ = [&late](DestroyNotify* source) {
    source->AddDestroyNotify(&late);
  };
  DestroyNotify* notify = new DestroyNotify;
  notify->AddDestroyNotify(&a_);
  notify->AddDestroyNotify(&b_);
  notify->AddDestroyNotify(&c_);
  delete notify;
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), log_);
}

// Three notifiers end up holding a, and each deletion logs it once. The source pointer shows which
// object spoke, and the absence of c from the log proves that assignment dropped the old list
// instead of merging the two.
TEST_F(DestroyNotifyTest, CopiesCarryTheListeners) {
  DestroyNotify* original = new DestroyNotify;
  original->AddDestroyNotify(&a_);
  DestroyNotify* copy = new DestroyNotify(*original);
  DestroyNotify* assigned = new DestroyNotify;
  assigned->AddDestroyNotify(&c_);
  *assigned = *original;  // Replaces c with a.

  delete copy;
  EXPECT_EQ(copy, a_.last_source_);
  delete assigned;
  EXPECT_EQ(assigned, a_.last_source_);
  delete original;
  EXPECT_EQ((std::vector<std::string>{"a", "a", "a"}), log_);
}

// A frame that answers only its size; the chroma helpers read nothing else.
class SizedFrame : public IVideoFrame {
 public:
  // The pitch is given apart from the width so that a test can model padded rows, such as 336
  // bytes for 321 samples.
  SizedFrame(unsigned w, unsigned h, int32_t u_pitch)
      : w_(w), h_(h), u_pitch_(u_pitch) {}

  unsigned GetWidth() const override { return w_; }
  unsigned GetHeight() const override { return h_; }
  int32_t GetUPitch() const override { return u_pitch_; }

  bool InitToBlack(int, int, unsigned, unsigned, int64_t, int64_t) override {
    return false;
  }
  bool Reset(unsigned,
             int,
             int,
             int,
             int,
             uint8_t*,
             unsigned,
             unsigned,
             unsigned,
             int64_t,
             int64_t,
             int) override {
    return false;
  }
  uint8_t* GetYPlane() override { return nullptr; }
  const uint8_t* GetYPlane() const override { return nullptr; }
  uint8_t* GetUPlane() override { return nullptr; }
  const uint8_t* GetUPlane() const override { return nullptr; }
  uint8_t* GetVPlane() override { return nullptr; }
  const uint8_t* GetVPlane() const override { return nullptr; }
  int32_t GetYPitch() const override { return 0; }
  int32_t GetVPitch() const override { return 0; }
  void* GetNativeHandle() const override { return nullptr; }
  unsigned GetPixelWidth() const override { return 1; }
  unsigned GetPixelHeight() const override { return 1; }
  int64_t GetElapsedTime() const override { return 0; }
  int64_t GetTimeStamp() const override { return 0; }
  void SetElapsedTime(int64_t) override {}
  void SetTimeStamp(int64_t) override {}
  int GetRotation() const override { return 0; }
  IVideoFrame* Copy() const override { return nullptr; }
  bool MakeExclusive() override { return false; }
  unsigned CopyToBuffer(uint8_t*, unsigned) const override { return 0; }
  bool CopyToPlanes(uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t)
      const override {
    return false;
  }
  void CopyToFrame(IVideoFrame*) const override {}
  unsigned ConvertToRgbBuffer(unsigned,
                              uint8_t*,
                              unsigned,
                              int32_t) const override {
    return 0;
  }
  void StretchToPlanes(uint8_t*,
                       uint8_t*,
                       uint8_t*,
                       int32_t,
                       int32_t,
                       int32_t,
                       unsigned,
                       unsigned,
                       bool,
                       bool) const override {}
  void StretchToFrame(IVideoFrame*, bool, bool) const override {}
  IVideoFrame* Stretch(unsigned, unsigned, bool, bool) const override {
    return nullptr;
  }
  bool SetToBlack() override { return false; }
  IVideoFrame* CopyRange(int, int, int, int) const override { return nullptr; }

 private:
  unsigned w_;
  unsigned h_;
  int32_t u_pitch_;
};

// 640x480 is 307200 for Y plus 2 * 76800 for the chroma planes. At 1x1 each chroma plane still
// needs a byte, hence 3. With a zero width the chroma width is (0 + 1) / 2 = 0, so 0x7 takes
// nothing although its chroma height is 4.
TEST(VideoFrameSizeTest, PackedI420Sizes) {
  struct {
    unsigned w, h, size;
  } const cases[] = {
      {640, 480, 460800},
      {641, 481, 641 * 481 + 2 * 321 * 241},  // Odd sizes round up.
      {1, 1, 3},
      {0, 0, 0},
      {0, 7, 0},
  };
  // The streamed size names the failing case, since all of them share one line.
  for (const auto& c : cases)
    EXPECT_EQ(c.size, IVideoFrame::SizeOf(c.w, c.h)) << c.w << "x" << c.h;
}

// The odd frame has a pitch wider than its chroma row, so a size computed from the width, 321 *
// 241, would fail. In the even frame pitch and width agree.
TEST(VideoFrameSizeTest, ChromaPlanesRoundUp) {
  SizedFrame odd(641, 481, 336);
  EXPECT_EQ(321u, odd.GetChromaWidth());
  EXPECT_EQ(241u, odd.GetChromaHeight());
  EXPECT_EQ(336u * 241u, odd.GetChromaSize());  // The pitch, not the width.

  SizedFrame even(640, 480, 320);
  EXPECT_EQ(320u, even.GetChromaWidth());
  EXPECT_EQ(240u, even.GetChromaHeight());
  EXPECT_EQ(320u * 240u, even.GetChromaSize());
}

// A renderer that implements only what every renderer must.
class MinimalRender : public IVideoRender {
 public:
  void SetSize(int, int) override {}
  void RenderFrame(const IVideoFrame*) override {}
  ~MinimalRender() override {}
};

// The calls go through a base reference, as they would from code that knows the interface alone,
// and reach the base versions because MinimalRender overrides none of these methods.
TEST(VideoRenderDefaultsTest, UnimplementedOperationsAnswer1004) {
  MinimalRender render;
  IVideoRender& r = render;
  // The out-parameters start with distinct nonzero values, so a default that cleared or filled
  // them would show in the checks at the end.
  WindowId window(0x42);
  int width = 7;
  int height = 9;
  IMAnnotation* annotation = nullptr;

  EXPECT_EQ(1004, r.EnableCapture(true));
  EXPECT_EQ(1004, r.CaptureImage("/tmp/x.jpg", 80));
  EXPECT_EQ(1004, r.GetWindowId(window));
  EXPECT_EQ(1004, r.GetSize(width, height));
  EXPECT_EQ(1004, r.SetAnnotation(nullptr));
  EXPECT_EQ(1004, r.GetAnnotation(&annotation));
  EXPECT_EQ(1004, r.setFirstFrameListener(nullptr));
  EXPECT_EQ(1004, r.SetRemoteCtrlModule(nullptr, "user"));
  EXPECT_FALSE(r.getIsGdiView());
  // Out-parameters are left as they were.
  EXPECT_EQ(0x42u, window.id());
  EXPECT_EQ(7, width);
  EXPECT_EQ(9, height);
}

// The copy constructor of the renderer has to pass the listeners on to its base. If it built an
// empty base instead, deleting the copy would be silent and the log would hold one entry.
TEST(VideoRenderDefaultsTest, RenderAnnouncesItsDestruction) {
  std::vector<std::string> log;
  Listener listener(&log, "manager");
  MinimalRender* render = new MinimalRender;
  render->AddDestroyNotify(&listener);
  MinimalRender* copy = new MinimalRender(*render);
  delete render;
  delete copy;
  EXPECT_EQ((std::vector<std::string>{"manager", "manager"}), log);
}

// Tells its listeners first thing in its own destructor.
class EarlyRender : public MinimalRender {
 public:
  // The object is still a complete EarlyRender here. The call empties the list, so the one made
  // later by the base destructor has nobody left to tell.
  ~EarlyRender() override { NotifyDestroy(); }
};

// Two destructors in the chain ask for notification, yet the listener must be called once.
TEST(VideoRenderDefaultsTest, EarlyNoticeIsTheOnlyOne) {
  std::vector<std::string> log;
  Listener listener(&log, "proxy");
  EarlyRender* render = new EarlyRender;
  render->AddDestroyNotify(&listener);
  delete render;
  EXPECT_EQ((std::vector<std::string>{"proxy"}), log);
}

}  // namespace
}  // namespace nyx
}  // namespace vexo
