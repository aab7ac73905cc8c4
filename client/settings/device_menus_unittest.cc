/*
 * Checks the device menus through their list widgets, found by object name, and through the
 * signals they emit. A test fills a menu from pairs of id and name, emits the list's itemClicked
 * itself in place of a mouse click, and compares the ids that IdSpy recorded. Rows are 30 pixels
 * high, so the expected list heights are row counts times 30.
 */
#include <string>
#include <vector>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "settings/c_audio_set_menu.h"
#include "settings/c_video_set_menu.h"

namespace {

// Sets just the id and the name of each record, in the order given; other fields keep what
// Record's default construction leaves in them.
template <typename Record>
std::vector<Record> devices(
    std::initializer_list<std::pair<const char*, const char*>> idNames) {
  std::vector<Record> out;
  for (const auto& p : idNames) {
    Record r;
    r.id = p.first;
    r.name = p.second;
    out.push_back(r);
  }
  return out;
}

QStringList rowTexts(QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i)
    texts << list->item(i)->text();
  return texts;
}

// An empty string means that no row is current, which lets a table of cases write "nothing marked"
// as "".
QString currentId(QListWidget* list) {
  return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString()
                             : QString();
}

// Records the ids of a switch signal, copied during the emission.
struct IdSpy {
  void operator()(vexo::DeviceId& id) { ids.push_back(id); }
  std::vector<std::string> ids;
};

// Holds an audio menu together with its two lists and a record of the ids each one signals. The
// menu is declared first because members are built in declaration order and the list pointers are
// looked up in it.
struct AudioMenu {
  AudioMenu()
      : mic(menu.findChild<QListWidget*>("listWidget_mic")),
        speaker(menu.findChild<QListWidget*>("listWidget_speaker")) {
    // connect() keeps its own copy of a functor, so passing micPicks itself would collect the ids
    // in that copy. The lambda captures this instead, which also means an AudioMenu must stay
    // where it was built.
    QObject::connect(&menu, &CAudioSetMenu::switchMicrophone,
                     [this](vexo::DeviceId& id) { micPicks(id); });
    QObject::connect(&menu, &CAudioSetMenu::switchSpeaker,
                     [this](vexo::DeviceId& id) { speakerPicks(id); });
  }
  CAudioSetMenu menu{nullptr};
  QListWidget* mic;
  QListWidget* speaker;
  IdSpy micPicks, speakerPicks;
};

TEST(CAudioSetMenuTest, BuiltFramelessAndTranslucentWithItsForm) {
  AudioMenu m;
  ASSERT_NE(nullptr, m.mic);
  ASSERT_NE(nullptr, m.speaker);
  EXPECT_TRUE(m.menu.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(m.menu.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, m.mic->verticalScrollBarPolicy());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, m.mic->horizontalScrollBarPolicy());
  EXPECT_EQ(QString::fromUtf8("选择麦克风"),
            m.menu.findChild<QLabel*>("label_mic")->text());
  EXPECT_EQ(QString::fromUtf8("设备热插拔刷新"),
            m.menu.findChild<QPushButton*>("pushButton_settingAudio")->text());
}

TEST(CAudioSetMenuTest, OnlyTheEnginesOwnFakeMicrophoneIsLeftOut) {
  AudioMenu m;
  // Only m1 is dropped: m2 has a longer name and m3 differs in case, so the match has to be on the
  // full, exact name. Three of the four rows remain, 90 pixels in all.
  m.menu.setMicrophones(
      devices<vexo::nyx::Microphone>({{"m1", "fake_audio_device"},
                                      {"m2", "fake_audio_device2"},
                                      {"m3", "Fake_audio_device"},
                                      {"m4", "USB Mic"}}),
      "m4");
  EXPECT_EQ(QStringList({"fake_audio_device2", "Fake_audio_device", "USB Mic"}),
            rowTexts(m.mic));
  EXPECT_EQ(3 * 30, m.mic->height());
  EXPECT_EQ("m4", currentId(m.mic));
  EXPECT_EQ(QSize(0, 30), m.mic->item(0)->sizeHint());
  // Row 0 carries m2, not m1, so ids stay with their names when a record is left out.
  EXPECT_EQ("m2", m.mic->item(0)->data(Qt::UserRole).toString());
}

TEST(CAudioSetMenuTest, SpeakersAreListedUnfiltered) {
  AudioMenu m;
  m.menu.setSpeakers(devices<vexo::nyx::Speaker>(
                         {{"s1", "fake_audio_device"}, {"s2", "喇叭"}}),
                     "s2");
  EXPECT_EQ(QStringList({"fake_audio_device", QString::fromUtf8("喇叭")}),
            rowTexts(m.speaker));
  EXPECT_EQ(60, m.speaker->height());
  EXPECT_EQ("s2", currentId(m.speaker));
}

TEST(CAudioSetMenuTest, AnEmptyListIsNoRowHighAndKeepsLabelAndButton) {
  AudioMenu m;
  // One row goes in first, so the empty fill has to remove it and shrink the list again.
  m.menu.setMicrophones(devices<vexo::nyx::Microphone>({{"m1", "a"}}), "m1");
  m.menu.setMicrophones({}, "m1");
  m.menu.setSpeakers({}, "");
  m.menu.resize(468, 306);
  // isVisible() is true only for widgets whose ancestors are shown too, so the menu has to be up
  // before the labels and the button are checked.
  m.menu.show();
  EXPECT_EQ(0, m.mic->count());
  EXPECT_EQ(0, m.mic->height());
  EXPECT_EQ(0, m.speaker->height());
  EXPECT_TRUE(m.menu.findChild<QLabel*>("label_mic")->isVisible());
  EXPECT_TRUE(m.menu.findChild<QLabel*>("label_speaker")->isVisible());
  EXPECT_TRUE(
      m.menu.findChild<QPushButton*>("pushButton_settingAudio")->isVisible());
}

TEST(CAudioSetMenuTest, ACurrentIdNoRowHasMarksNothing) {
  AudioMenu m;
  // The lists are not empty here, so a null current item shows that no row is marked by default.
  m.menu.setMicrophones(
      devices<vexo::nyx::Microphone>({{"m1", "a"}, {"m2", "b"}}), "gone");
  m.menu.setSpeakers(devices<vexo::nyx::Speaker>({{"s1", "a"}}), "gone");
  EXPECT_EQ(nullptr, m.mic->currentItem());
  EXPECT_EQ(nullptr, m.speaker->currentItem());
}

TEST(CAudioSetMenuTest, APickSignalsOnceUntilTheNextFill) {
  AudioMenu m;
  m.menu.setMicrophones(
      devices<vexo::nyx::Microphone>({{"m1", "a"}, {"m2", "b"}}), "m1");
  m.menu.setSpeakers(
      devices<vexo::nyx::Speaker>({{"s1", "a"}, {"s2", "b"}}), "s1");
  // The current rows emit nothing.
  Q_EMIT m.mic->itemClicked(m.mic->item(0));
  Q_EMIT m.speaker->itemClicked(m.speaker->item(0));
  EXPECT_TRUE(m.micPicks.ids.empty());
  EXPECT_TRUE(m.speakerPicks.ids.empty());
  // A pick, and the same pick again: one signal, even if the owner's
  // switch failed.
  for (int i = 0; i < 2; ++i) {
    // Emitting the signal directly does not move the list's own current row; what silences the
    // second round is the id the menu remembers.
    Q_EMIT m.mic->itemClicked(m.mic->item(1));
    Q_EMIT m.speaker->itemClicked(m.speaker->item(1));
  }
  EXPECT_EQ(std::vector<std::string>({"m2"}), m.micPicks.ids);
  EXPECT_EQ(std::vector<std::string>({"s2"}), m.speakerPicks.ids);
  // The next fill says what is current again.
  m.menu.setMicrophones(
      devices<vexo::nyx::Microphone>({{"m1", "a"}, {"m2", "b"}}), "m1");
  // The refill named m1 as current, so m2 counts as a new pick and signals a second time.
  Q_EMIT m.mic->itemClicked(m.mic->item(1));
  EXPECT_EQ(std::vector<std::string>({"m2", "m2"}), m.micPicks.ids);
}

TEST(CAudioSetMenuTest, AReceiverThatRefillsTheListDuringThePickIsSafe) {
  AudioMenu m;
  const auto mics =
      devices<vexo::nyx::Microphone>({{"m1", "a"}, {"m2", "b"}});
  m.menu.setMicrophones(mics, "m1");
  // Qt calls receivers in the order they were connected, so the recorder in AudioMenu has noted
  // the id before this one rebuilds the list and deletes the clicked row. The rebuild also names
  // m1 as current, and the pick of m2 has to win over that.
  QObject::connect(&m.menu, &CAudioSetMenu::switchMicrophone,
                   [&](vexo::DeviceId&) { m.menu.setMicrophones(mics, "m1"); });
  Q_EMIT m.mic->itemClicked(m.mic->item(1));
  // The pick stands as the current microphone.
  Q_EMIT m.mic->itemClicked(m.mic->item(1));
  EXPECT_EQ(std::vector<std::string>({"m2"}), m.micPicks.ids);
}

TEST(DeviceMenusTest, TheRefreshButtonsSignal) {
  CAudioSetMenu audio(nullptr);
  CVideoSetMenu video(nullptr);
  // The spies have to be attached before the clicks, as they count only what is emitted from then
  // on.
  QSignalSpy audioSpy(&audio, &CAudioSetMenu::clickAudioSet);
  QSignalSpy videoSpy(&video, &CVideoSetMenu::clickVideoSet);
  audio.findChild<QPushButton*>("pushButton_settingAudio")->click();
  video.findChild<QPushButton*>("pushButton_settingVideo")->click();
  EXPECT_EQ(1, audioSpy.count());
  EXPECT_EQ(1, videoSpy.count());
}

TEST(CVideoSetMenuTest, PreferredAndCurrentDecideTheMarkedRow) {
  const auto cameras = devices<vexo::nyx::Camera>(
      {{"c1", "Front"}, {"c2", "Back"}, {"c3", "USB"}});
  const struct {
    const char* name;
    const char* current;
    const char* preferred;
    // The id of the row expected to be marked, or "" when neither id is in the list.
    const char* marked;
  } cases[] = {
      {"preferred listed after current", "c1", "c3", "c3"},
      {"preferred listed before current", "c3", "c1", "c1"},
      {"preferred not listed", "c2", "gone", "c2"},
      {"preferred equals current", "c2", "c2", "c2"},
      {"neither listed", "gone", "lost", ""},
      {"empty preferred", "c1", "", "c1"},
  };
  for (const auto& c : cases) {
    // A new menu for each case keeps the mark and the current id of one case out of the next.
    CVideoSetMenu menu(nullptr);
    auto* list = menu.findChild<QListWidget*>("listWidget_video");
    menu.setCameras(cameras, c.current, c.preferred);
    EXPECT_EQ(QString(c.marked), currentId(list)) << c.name;
    // The current id is the one passed in even when the preferred row carries the mark: in the
    // first case c3 is marked and c1 is reported.
    EXPECT_EQ(c.current, menu.currentCameraId()) << c.name;
    EXPECT_EQ(90, list->height()) << c.name;
    EXPECT_EQ(QStringList({"Front", "Back", "USB"}), rowTexts(list)) << c.name;
  }
}

TEST(CVideoSetMenuTest, APickSignalsOnceAndBecomesCurrent) {
  CVideoSetMenu menu(nullptr);
  auto* list = menu.findChild<QListWidget*>("listWidget_video");
  IdSpy picks;
  QObject::connect(&menu, &CVideoSetMenu::switchCamera,
                   [&](vexo::DeviceId& id) { picks(id); });
  menu.setCameras(devices<vexo::nyx::Camera>({{"c1", "a"}, {"c2", "b"}}), "c1",
                  "c1");
  // c1 is already current and gives nothing; the first click on c2 signals, and the second finds
  // c2 current.
  Q_EMIT list->itemClicked(list->item(0));
  Q_EMIT list->itemClicked(list->item(1));
  Q_EMIT list->itemClicked(list->item(1));
  EXPECT_EQ(std::vector<std::string>({"c2"}), picks.ids);
  EXPECT_EQ("c2", menu.currentCameraId());
  // An empty fill after a filled one has to bring the height from 60 back to 0.
  menu.setCameras({}, "", "");
  EXPECT_EQ(0, list->height());
}

}  // namespace
