/*
 * Drives a CSetPage against fake audio and video modules, which hold their device state and a
 * journal of the calls made on them. The usual order is to build a Room, change the fakes where
 * the case needs it, and only then make the page, because the page reads its devices while it is
 * built. The tests then act on child widgets found by object name and compare the widgets, the
 * fakes' state and the journals. The journals are compared as ordered lists, so a changed sequence
 * of calls fails just as a missing call does.
 */
#include "settings/c_set_page.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "gtest/gtest.h"
#include "shell/app_dir.h"
#include "testing/fake_audio_module.h"
#include "testing/fake_video_module.h"
#include "settings/testing/held_mouse.h"
#include "testing/recording_render_view.h"

namespace {

// Record appears in no parameter, so the caller has to name the type. Members other than id and
// name are left as the type's own initialization leaves them.
template <typename Record>
Record device(const char* id, const char* name) {
  Record r;
  r.id = id;
  r.name = name;
  return r;
}

// Joins text and user data into strings such as "USB Mic=m2", so one list comparison covers the
// number of entries, their order, their names and the ids behind them.
QStringList entries(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i)
    out << combo->itemText(i) + "=" + combo->itemData(i).toString();
  return out;
}

// A room's modules with two microphones (one the engine's own), two
// speakers and three cameras, the page over them, and render views that
// record their calls.
struct Room {
  // The device lists hold more than the combos show: m0 and m3 are left out of the microphones and
  // c2 out of the cameras, while speaker s0 stays although it has the same name as m0.
  Room() {
    auto& a = audio.device;
    a.microphones = {
        device<vexo::nyx::Microphone>("m0", "fake_audio_device"),
        device<vexo::nyx::Microphone>("m1", "Built-in Mic"),
        device<vexo::nyx::Microphone>("m2", "USB Mic"),
        device<vexo::nyx::Microphone>("m3", "my fake_mic")};
    a.speakers = {device<vexo::nyx::Speaker>("s0", "fake_audio_device"),
                  device<vexo::nyx::Speaker>("s1", "Speakers")};
    a.recordingMicrophone = "m1";
    a.playoutSpeaker = "s1";
    // The fake keeps volumes in its raw scale, so 40 is converted first; the raw 255 is full
    // volume.
    a.recordingRaw = FakeAudioDevice::toRaw(40);
    a.playoutRaw = 255;
    video.addCamera("c1", "Front");
    video.addCamera("c2", "Logi Capture");
    video.addCamera("c3", "USB Cam");
    video.device.defaultCamera = "c1";
  }
  // The page gets plain pointers to this Room's modules, so the Room has to outlive it; tests
  // declare the Room first for that reason. Both journals are emptied after construction, so that
  // a test sees just the calls its own steps cause.
  std::unique_ptr<CSetPage> makePage() {
    auto page = std::make_unique<CSetPage>(&audio, &video, nullptr);
    audio.device.calls.clear();
    video.clearCalls();
    return page;
  }
  FakeAudioModule audio;
  FakeVideoModule video;
  RecordingRenderViews views;
};

// Searches the page's whole widget tree by type and object name. EXPECT is used because gtest's
// ASSERT macros return without a value, which a function with a result can't do; a missing widget
// is therefore reported by name and handed back as null.
template <typename T>
T* child(QWidget* page, const char* name) {
  T* w = page->findChild<T*>(name);
  EXPECT_NE(nullptr, w) << name;
  return w;
}

// What the combo's pop-up gives when the user picks the entry.
void pick(QWidget* page, const char* combo, const QString& text) {
  // Emitting the signal does not by itself move the combo's current index. The direct connection
  // emits it within this call, so the caller can check the journals right after.
  QMetaObject::invokeMethod(child<QComboBox>(page, combo), "activated",
                            Qt::DirectConnection, Q_ARG(QString, text));
}

TEST(CSetPageTest, BuiltFramelessOnTheAudioTab) {
  Room r;
  auto page = r.makePage();
  EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(QString::fromUtf8("设置"), page->windowTitle());
  EXPECT_EQ(QSize(600, 420), page->minimumSize());
  // In the stacked widget, index 1 is the audio page and index 2 the video page; the tab tests
  // below rely on the same numbers.
  EXPECT_EQ(1, child<QStackedWidget>(page.get(), "stackedWidget")->currentIndex());
  EXPECT_TRUE(child<QPushButton>(page.get(), "btn_voice")->isChecked());
  EXPECT_FALSE(child<QPushButton>(page.get(), "btn_video")->isChecked());
  // The page has not been shown yet, so isVisible would be false for its other children too;
  // isHidden tells the widgets that were hidden on purpose.
  for (const char* hidden : {"widget_7", "widget_10", "widget_12", "checkBox_3"})
    EXPECT_TRUE(child<QWidget>(page.get(), hidden)->isHidden()) << hidden;
  auto* list = child<QListWidget>(page.get(), "listWidget");
  ASSERT_EQ(2, list->count());
  EXPECT_EQ("itemaudio", list->itemWidget(list->item(0))->objectName());
  EXPECT_EQ("itemvideo", list->itemWidget(list->item(1))->objectName());
  EXPECT_EQ(QSize(0, 30), list->item(0)->sizeHint());
  // Both test buttons begin checked, so the first click unchecks them, and that is the click which
  // starts a test in TheTestButtonsStartThenStop.
  EXPECT_TRUE(child<QPushButton>(page.get(), "pushButton_mic")->isChecked());
  EXPECT_TRUE(child<QPushButton>(page.get(), "pushButton_speaker")->isChecked());
}

TEST(CSetPageTest, FillsTheCombosFilteredWithTheDevicesInUse) {
  Room r;
  auto page = r.makePage();
  auto* mic = child<QComboBox>(page.get(), "comboBox_mic");
  auto* speaker = child<QComboBox>(page.get(), "comboBox_speaker");
  auto* camera = child<QComboBox>(page.get(), "comboBox_camera");
  EXPECT_EQ(QStringList({"Built-in Mic=m1", "USB Mic=m2"}), entries(mic));
  EXPECT_EQ(QStringList({"fake_audio_device=s0", "Speakers=s1"}),
            entries(speaker));
  EXPECT_EQ(QStringList({"Front=c1", "USB Cam=c3"}), entries(camera));
  EXPECT_EQ("Built-in Mic", mic->currentText());
  EXPECT_EQ("Speakers", speaker->currentText());
  EXPECT_EQ("Front", camera->currentText());
  // 40 % as the device keeps it; 100 % shows as the slider's top, 99.
  EXPECT_EQ(40, child<QSlider>(page.get(), "recording_volume")->value());
  EXPECT_EQ(99, child<QSlider>(page.get(), "playout_volume")->value());
  // Filling previews nothing and sets nothing.
  EXPECT_TRUE(r.video.calls().isEmpty());
  EXPECT_TRUE(r.audio.device.calls.isEmpty());
}

// An id in use can lack an entry in three ways: m0 and c2 are listed by the device but filtered,
// "gone" is in no list, and an empty id means no choice. A QComboBox selects its first entry by
// itself when it is filled, so without an explicit -1 the user would see "Built-in Mic" as if it
// were in use.
TEST(CSetPageTest, DevicesInUseThatNoEntryHasShowNone) {
  const struct {
    const char* name;
    const char* mic;
    const char* camera;
  } cases[] = {
      {"filtered out", "m0", "c2"},
      {"not listed", "gone", "gone"},
      {"none chosen", "", ""},
  };
  for (const auto& c : cases) {
    Room r;
    r.audio.device.recordingMicrophone = c.mic;
    r.video.device.defaultCamera = c.camera;
    auto page = r.makePage();
    EXPECT_EQ(-1, child<QComboBox>(page.get(), "comboBox_mic")->currentIndex())
        << c.name;
    EXPECT_EQ(-1,
              child<QComboBox>(page.get(), "comboBox_camera")->currentIndex())
        << c.name;
  }
}

// The preview takes its camera from the device's default id, not from the combo, whose index is -1
// here because c2 has no entry.
TEST(CSetPageTest, AFilteredCameraInUseIsStillTheOnePreviewed) {
  Room r;
  r.video.device.defaultCamera = "c2";
  auto page = r.makePage();
  child<QPushButton>(page.get(), "btn_video")->click();
  EXPECT_EQ(QStringList({"previewLocalCamera(c2)", "attachRender(c2)"}),
            r.video.calls());
}

// Unlike the camera combo, these two do not compare the pick with the device in use: the repeated
// m2 and the already active s1 each reach the device.
TEST(CSetPageTest, PickingAMicrophoneOrSpeakerAlwaysCallsTheDevice) {
  Room r;
  auto page = r.makePage();
  pick(page.get(), "comboBox_mic", "USB Mic");
  pick(page.get(), "comboBox_mic", "USB Mic");
  pick(page.get(), "comboBox_speaker", "Speakers");
  EXPECT_EQ(QStringList({"setRecordingMicrophone(m2)",
                         "setRecordingMicrophone(m2)",
                         "setPlayoutSpeaker(s1)"}),
            r.audio.device.calls);
}

// The signal carries just the text, so the id has to be looked up by name and the first match
// wins: "USB Mic" gives m2 rather than m9, and "USB Cam" gives c3 rather than c9.
TEST(CSetPageTest, EqualNamesApplyTheFirstEntrysId) {
  Room r;
  r.audio.device.microphones.push_back(
      device<vexo::nyx::Microphone>("m9", "USB Mic"));
  r.video.addCamera("c9", "USB Cam");
  auto page = r.makePage();
  pick(page.get(), "comboBox_mic", "USB Mic");
  pick(page.get(), "comboBox_camera", "USB Cam");
  EXPECT_EQ(QStringList({"setRecordingMicrophone(m2)"}), r.audio.device.calls);
  EXPECT_EQ("c3", r.video.device.defaultCamera);
}

// "Front" resolves to c1, which is already the default, so neither the preview is restarted nor
// the signal sent.
TEST(CSetPageTest, TheCameraInUseIsNoSwitch) {
  Room r;
  auto page = r.makePage();
  QSignalSpy switched(page.get(), &CSetPage::sig_setCamera);
  pick(page.get(), "comboBox_camera", "Front");
  EXPECT_TRUE(r.video.calls().isEmpty());
  EXPECT_EQ(0, switched.count());
}

TEST(CSetPageTest, ASwitchMovesTheCameraThenRestartsThePreviewThenSignals) {
  Room r;
  // The camera being left is published here; the next test does not set this status and expects
  // the same switchLocalCamera call.
  r.video.device.cameras[0].status = vexo::nyx::ds_published;
  auto page = r.makePage();
  child<QPushButton>(page.get(), "btn_video")->click();
  // Drops the calls that started the preview of c1, so the list below begins with the switch.
  r.video.clearCalls();
  QStringList atSignal;
  QObject::connect(page.get(), &CSetPage::sig_setCamera,
                   [&](const QString& id) {
                     // The journal is copied at the moment of the signal, which shows that a
                     // listener finds the new camera already previewed. Reading it after the pick
                     // could not tell a late signal from an early one.
                     atSignal = r.video.calls();
                     atSignal << "sig_setCamera(" + id + ")";
                   });
  pick(page.get(), "comboBox_camera", "USB Cam");
  EXPECT_EQ(QStringList({"switchLocalCamera(c1,c3)",
                         // every local camera, not only the one left
                         "unpreviewLocalCamera(c1)", "unpreviewLocalCamera(c2)",
                         "unpreviewLocalCamera(c3)", "detachRender",
                         "previewLocalCamera(c3)", "attachRender(c3)",
                         "sig_setCamera(c3)"}),
            atSignal);
  EXPECT_EQ(std::set<std::string>({"c3"}), r.video.previewing());
}

// A pick starts the preview even while the audio page is in front. With no preview running, the
// unpreview and detach calls of the previous test are absent.
TEST(CSetPageTest, ASwitchOnTheAudioTabStartsThePreviewOfTheNewCamera) {
  Room r;
  auto page = r.makePage();
  pick(page.get(), "comboBox_camera", "USB Cam");
  // Nothing was previewed to stop.
  EXPECT_EQ(QStringList({"switchLocalCamera(c1,c3)", "previewLocalCamera(c3)",
                         "attachRender(c3)"}),
            r.video.calls());
}

TEST(CSetPageTest, WithoutADefaultCameraThePreviewWaitsForAPick) {
  Room r;
  r.video.device.defaultCamera = "";
  auto page = r.makePage();
  child<QPushButton>(page.get(), "btn_video")->click();
  EXPECT_TRUE(r.video.calls().isEmpty());
  pick(page.get(), "comboBox_camera", "Front");
  // Only the last two calls are compared, so whatever the pick did with the empty default id
  // before the preview is left open.
  EXPECT_EQ(QStringList({"previewLocalCamera(c1)", "attachRender(c1)"}),
            r.video.calls().mid(r.video.calls().size() - 2));
}

// Asks the slider's style where the handle is drawn. The option is filled by hand because
// QSlider's own initStyleOption is protected. The result is in the slider's coordinates and holds
// for its present size and value, so call it after the page is shown and again after the value
// changes.
QPoint handleCentre(QSlider* slider) {
  QStyleOptionSlider opt;
  opt.initFrom(slider);
  opt.orientation = slider->orientation();
  opt.maximum = slider->maximum();
  opt.minimum = slider->minimum();
  opt.sliderPosition = slider->sliderPosition();
  opt.sliderValue = slider->value();
  opt.subControls = QStyle::SC_All;
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
      .center();
}

TEST(CSetPageTest, OnlyDraggingTheHandleSetsAVolume) {
  Room r;
  auto page = r.makePage();
  page->show();
  auto* slider = child<QSlider>(page.get(), "recording_volume");
  const int start = slider->value();
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_PageUp);
  sendWheel(slider, 120);
  // A click on the groove, far right of the handle.
  const QPoint groove(slider->width() - 3, slider->height() / 2);
  sendHeldMouse(slider, QEvent::MouseButtonPress, groove);
  sendHeldMouse(slider, QEvent::MouseButtonRelease, groove);
  // Proves that the keys, the wheel and the groove click really moved the slider; otherwise the
  // empty journal on the next check would mean nothing.
  EXPECT_NE(start, slider->value());
  EXPECT_TRUE(r.audio.device.calls.isEmpty()) << r.audio.device.calls.join(" ").toStdString();

  // A drag of the handle in two steps, to the left end: each step sets
  // the volume the handle shows, the last one included.
  const QPoint handle = handleCentre(slider);
  sendHeldMouse(slider, QEvent::MouseButtonPress, handle);
  sendHeldMouse(slider, QEvent::MouseMove, handle - QPoint(10, 0));
  // How far 10 pixels carry the value depends on the slider's width and style, so the expected
  // volume is read from the slider instead of being fixed.
  const int firstStep = slider->value();
  // A full slider width to the left of the handle lies beyond the groove's end, so the value is
  // clamped to 0. The release after it must not add a third call.
  sendHeldMouse(slider, QEvent::MouseMove, handle - QPoint(slider->width(), 0));
  sendHeldMouse(slider, QEvent::MouseButtonRelease, handle - QPoint(slider->width(), 0));
  EXPECT_EQ(0, slider->value());
  EXPECT_EQ(QStringList({QString("setRecordingVolume(%1)").arg(firstStep),
                         "setRecordingVolume(0)"}),
            r.audio.device.calls);
  EXPECT_EQ(0u, r.audio.device.getRecordingVolume());

  r.audio.device.calls.clear();
  auto* playout = child<QSlider>(page.get(), "playout_volume");
  // QSlider emits sliderMoved for a new position only while it is down, so this order imitates a
  // drag without mouse events: down, move to 55, up. Letting go adds no call.
  playout->setSliderDown(true);
  playout->setSliderPosition(55);
  playout->setSliderDown(false);
  EXPECT_EQ(QStringList({"setPlayoutVolume(55)"}), r.audio.device.calls);
}

TEST(CSetPageTest, TheTestButtonsStartThenStop) {
  Room r;
  auto page = r.makePage();
  auto* mic = child<QPushButton>(page.get(), "pushButton_mic");
  auto* speaker = child<QPushButton>(page.get(), "pushButton_speaker");
  mic->click();
  speaker->click();
  EXPECT_TRUE(r.audio.device.recordTestRunning);
  EXPECT_TRUE(r.audio.device.playingVoice);
  // The first clicks left both buttons unchecked; these check them again, which stops the
  // microphone test and the ring.
  mic->click();
  speaker->click();
  const std::string ring = (getAppDir() + "Ring.wav").toStdString();
  EXPECT_EQ(QStringList({"recordPlayStart()",
                         QString::fromStdString("playVoice(" + ring + ",1,1)"),
                         "recordPlayStop()", "stopVoice()"}),
            r.audio.device.calls);
  EXPECT_FALSE(r.audio.device.recordTestRunning);
  EXPECT_FALSE(r.audio.device.playingVoice);
}

TEST(CSetPageTest, TheWholeFormAndPreviewAreaLieInsideThePage) {
  Room r;
  auto page = r.makePage();
  child<QPushButton>(page.get(), "btn_video")->click();
  page->show();
  // The layout gives the widgets their final geometry when the page is shown, so the rectangles
  // are measured only after that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  const QRect inside = page->rect();
  for (const char* name : {"widget_setting_title", "widget_body", "comboBox_camera", "widget_show"}) {
    auto* w = child<QWidget>(page.get(), name);
    // A widget's own position is relative to its parent, and these are nested, so the corner is
    // mapped to the page before it is compared with the page's rectangle.
    const QRect area(w->mapTo(page.get(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(inside.contains(area)) << name << " at " << area.y() << "+" << area.height()
                                       << " in a page " << inside.height() << " high";
  }
  EXPECT_GE(page->width(), 600);
  EXPECT_GE(page->height(), 420);
}

// The rows run on one page, each starting from the state the row before it left, so their order
// matters. Each click flips both buttons: after the second row voice is checked on the video page,
// and clicking it in the third unchecks it yet shows page 1. Page and preview follow the button
// that was clicked, not its checked state.
TEST(CSetPageTest, TheTabsSwitchPagesAndThePreview) {
  Room r;
  auto page = r.makePage();
  auto* voice = child<QPushButton>(page.get(), "btn_voice");
  auto* video = child<QPushButton>(page.get(), "btn_video");
  auto* stack = child<QStackedWidget>(page.get(), "stackedWidget");
  const struct {
    QPushButton* button;
    int page;
    bool voiceChecked;
    bool videoChecked;
    std::set<std::string> previewing;
  } steps[] = {
      {video, 2, false, true, {"c1"}},
      // The checked tab clicked again unchecks itself, the page stays.
      {video, 2, true, false, {"c1"}},
      {voice, 1, false, true, {}},
      {voice, 1, true, false, {}},
      {video, 2, false, true, {"c1"}},
  };
  int n = 0;
  for (const auto& s : steps) {
    s.button->click();
    EXPECT_EQ(s.page, stack->currentIndex()) << n;
    EXPECT_EQ(s.voiceChecked, voice->isChecked()) << n;
    EXPECT_EQ(s.videoChecked, video->isChecked()) << n;
    EXPECT_EQ(s.previewing, r.video.previewing()) << n;
    ++n;
  }
  // One render view, made at the first preview on widget_show.
  EXPECT_EQ(1, r.views.live.load());
  // The preview stops in the third row and starts again in the fifth. The live count would also be
  // 1 if the view had been remade, so the journal is what shows that it was reused.
  EXPECT_EQ(1, r.views.journal().count("create(1,gdi=0,full=0,window=yes)"));
}

TEST(CSetPageTest, TheNavigationListSwitchesPagesAndThePreview) {
  Room r;
  auto page = r.makePage();
  auto* list = child<QListWidget>(page.get(), "listWidget");
  auto* stack = child<QStackedWidget>(page.get(), "stackedWidget");
  // Rows of the list count from 0 while the pages used start at 1, so row 1 opens page 2 and row 0
  // opens page 1.
  page->slot_itemClicked(list->item(1));
  EXPECT_EQ(2, stack->currentIndex());
  EXPECT_EQ(std::set<std::string>({"c1"}), r.video.previewing());
  page->slot_itemClicked(list->item(0));
  EXPECT_EQ(1, stack->currentIndex());
  EXPECT_TRUE(r.video.previewing().empty());
}

TEST(CSetPageTest, WithoutModulesTheCombosStayEmptyAndNothingIsCalled) {
  const struct {
    const char* name;
    bool audio;
    bool video;
    bool devices;
  } cases[] = {
      {"no modules", false, false, true},
      {"modules without devices", true, true, false},
  };
  for (const auto& c : cases) {
    Room r;
    r.audio.noDevice = !c.devices;
    r.video.noDevice = !c.devices;
    // Built directly rather than with makePage, so that null modules can be passed and the
    // journals are not emptied: the checks below cover construction as well as the clicks.
    CSetPage page(c.audio ? &r.audio : nullptr, c.video ? &r.video : nullptr,
                  nullptr);
    for (const char* combo : {"comboBox_mic", "comboBox_speaker",
                              "comboBox_camera"})
      EXPECT_EQ(0, child<QComboBox>(&page, combo)->count()) << c.name;
    child<QPushButton>(&page, "pushButton_mic")->click();
    child<QPushButton>(&page, "pushButton_speaker")->click();
    child<QPushButton>(&page, "btn_video")->click();
    // Emits the slider's signal directly, so the volume handler runs with no device to set.
    QMetaObject::invokeMethod(child<QSlider>(&page, "playout_volume"),
                              "sliderMoved", Qt::DirectConnection,
                              Q_ARG(int, 5));
    page.close();
    EXPECT_TRUE(r.audio.device.calls.isEmpty()) << c.name;
    EXPECT_TRUE(r.video.calls().isEmpty()) << c.name;
  }
  // The room form: a null room is no room.
  CSetPage page(static_cast<vexo::nyx::IRoom*>(nullptr), nullptr);
  EXPECT_EQ(0, child<QComboBox>(&page, "comboBox_camera")->count());
}

TEST(CSetPageTest, ClosingStopsThePreviewButNotTheTests) {
  Room r;
  auto page = r.makePage();
  page->show();
  child<QPushButton>(page.get(), "pushButton_mic")->click();
  child<QPushButton>(page.get(), "pushButton_speaker")->click();
  child<QPushButton>(page.get(), "btn_video")->click();
  // One render view on the shown page, and the frames reach it.
  EXPECT_EQ(1, r.views.live.load());
  EXPECT_EQ(1, r.video.deliverFrame());
  // Closing hides the page but does not delete it, so the pointer stays usable and the page can be
  // shown again below.
  child<QPushButton>(page.get(), "setting_close")->click();
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(r.video.previewing().empty());
  EXPECT_TRUE(r.audio.device.recordTestRunning);
  EXPECT_TRUE(r.audio.device.playingVoice);
  // Shown again on the video tab: the preview waits for a click.
  page->show();
  EXPECT_TRUE(r.video.previewing().empty());
  // The video page is still in front, so the missing preview is not the result of a return to the
  // audio tab.
  EXPECT_EQ(2, child<QStackedWidget>(page.get(), "stackedWidget")->currentIndex());
}

// The camera is switched from c1 to c3 first, so the destructor has to end the preview of the
// current camera rather than of the one it began with. The Room outlives the page, which lets the
// journal be read afterwards.
TEST(CSetPageTest, DestroyingThePageEndsThePreviewOfTheCameraShownNow) {
  Room r;
  auto page = r.makePage();
  child<QPushButton>(page.get(), "btn_video")->click();
  pick(page.get(), "comboBox_camera", "USB Cam");
  ASSERT_EQ(std::set<std::string>({"c3"}), r.video.previewing());
  page.reset();
  EXPECT_TRUE(r.video.previewing().empty());
  EXPECT_EQ("detachRender", r.video.calls().back());
  EXPECT_EQ(0, r.views.live.load());
  // No frame reaches the deleted render.
  EXPECT_EQ(0, r.video.deliverFrame());
}

TEST(CSetPageTest, ADragAnywhereMovesTheFramelessPage) {
  Room r;
  auto page = r.makePage();
  page->move(100, 100);
  page->show();
  const QPoint at(300, 30);
  sendHeldMouse(page.get(), QEvent::MouseButtonPress, at);
  sendHeldMouse(page.get(), QEvent::MouseMove, at + QPoint(40, 25));
  // The page moves by the same distance as the pointer: from (100, 100) by (40, 25) to (140, 125).
  EXPECT_EQ(QPoint(140, 125), page->pos());
  sendHeldMouse(page.get(), QEvent::MouseButtonRelease, at + QPoint(40, 25));
  // A move without a press grabs where it starts.
  sendHeldMouse(page.get(), QEvent::MouseMove, at);
  EXPECT_EQ(QPoint(140, 125), page->pos());
}

}  // namespace
