// The participant row: the name from the record, the address book or the
// account, the host mark, the avatar, the media icons, the grey line and
// the hover buttons.

#include "panels/c_user_item.h"

#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "core/records/address_book_person.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "panels/testing/panels_test_util.h"
#include "shell/display_helpers.h"
#include "testing/qt_log_capture.h"

namespace {

// An empty name is meaningful here: it makes the row look past the record when it chooses what to
// show. Only the id and the name are assigned; the rest of the record stays as constructed.
vexo::nyx::User user(const char* id, const char* name) {
  vexo::nyx::User u;
  u.userId = id;
  u.userName = name;
  return u;
}

// The address book goes into the CHttpHandle singleton, so the fixture loads it again for each
// test. Of its two people only "pic" has a photoUrl, while "carol" serves both the name lookup and
// the case of a person without photo.
class UserItemTest : public testing::Test {
 protected:
  // The icons member is constructed before this body runs, so the icon folder is in place before
  // any text is set or any row made.
  UserItemTest() {
    usePanelTexts();
    // A constructor cannot use the ASSERT macros, which return from the function; a failed parse
    // is therefore recorded and the test body still runs.
    EXPECT_TRUE(CHttpHandle::instance()->parseAddressBook(
        R"({"statusCode":"000000","statusMsg":"success","departsInfo":[],
            "usersInfo":[{"id":5,"departId":0,"userId":"carol","name":"Carol Chen"},
                         {"id":6,"departId":0,"userId":"pic","name":"Pic",
                          "photoUrl":"http://ph/pic.png"}]})"));
  }
  // findChild searches by object name through all descendants and gives null when there is none.
  // The raised hand's label may not exist yet, so tests that reach for it check the pointer first.
  static QLabel* label(CUserItem& item, const char* name) {
    return item.findChild<QLabel*>(name);
  }
  // The row makes its hover buttons on demand, so a test must first send an Enter event or call
  // showHoverButtons; before that the lookup may give null.
  static QPushButton* button(CUserItem& item, const char* name) {
    return item.findChild<QPushButton*>(name);
  }
  static QImage picture(QLabel* l) {
    return argb(l->pixmap(Qt::ReturnByValue).toImage());
  }

  // Tests that need missing icons put a second folder over this one and remove files there; the
  // paths of this folder stay readable for the expected pictures.
  ScopedIconFolder icons;
};

TEST_F(UserItemTest, DisplayNameComesFromTheRecordTheAddressBookOrTheAccount) {
  struct Case {
    const char* id;
    const char* name;
    bool host;
    const char* shown;
  };
  // The id is cut at the first "@" to get the account, which is looked up in the address book when
  // the record has no name. "carol@20" gives "carol" and so "Carol Chen"; "dave@1" gives "dave",
  // which the book does not know, so the account itself is shown. The host mark follows whichever
  // name was found.
  const Case cases[] = {
      {"bob@20", "Bob", false, "Bob"},
      {"carol@20", "", false, "Carol Chen"},
      {"dave@1", "", false, "dave"},
      {"dave", "", false, "dave"},
      {"", "", false, ""},
      {"bob@20", "Bob", true, "Bob (主持人)"},
      {"carol@20", "", true, "Carol Chen (主持人)"},
      // Two "@": the account is the part before the first.
      {"eve@x@20", "", false, "eve"},
  };
  for (const Case& c : cases) {
    CUserItem item(user(c.id, c.name));
    item.setHost(c.host);
    item.updateItem();
    EXPECT_EQ(item.nameText(), u8(c.shown)) << c.id << "/" << c.name;
    // Only the shown name is derived from the account part; the id is handed back whole, with its
    // "@20", since callers identify the participant by it.
    EXPECT_EQ(item.getUserId(), u8(c.id));
    EXPECT_EQ(item.getUserIdString(), QByteArray(c.id));
  }
}

TEST_F(UserItemTest, TheHostMarkGoesWhenTheFlagIsClearedAndTheItemRefreshed) {
  CUserItem item(user("bob@20", "Bob"));
  item.setHost(true);
  item.updateItem();
  EXPECT_EQ(item.nameText(), u8("Bob (主持人)"));
  // setHost stores the flag and leaves the label alone, so whoever changes the flag must call
  // updateItem for the mark to follow.
  item.setHost(false);
  EXPECT_EQ(item.nameText(), u8("Bob (主持人)"));  // until refreshed
  item.updateItem();
  EXPECT_EQ(item.nameText(), "Bob");
}

TEST_F(UserItemTest, NamesAreShownAsPlainText) {
  CUserItem item(user("x@20", "<b>bold</b>"));
  item.updateItem();
  item.setPlatformText("<i>pc</i>");
  // A QLabel left at its automatic format would render these strings as markup. Comparing the text
  // alone would not show that, because the label returns the same string in either format, so the
  // format is checked too.
  EXPECT_EQ(label(item, "label_name")->textFormat(), Qt::PlainText);
  EXPECT_EQ(label(item, "label_share")->textFormat(), Qt::PlainText);
  EXPECT_EQ(item.nameText(), "<b>bold</b>");
}

TEST_F(UserItemTest, AvatarIsThePhotoOrAGeneratedTile) {
  const QString photo = CHttpHandle::instance()->getPersonById("pic").last()->getHeadFilePath();
  ASSERT_FALSE(photo.isEmpty());
  // Saving an image does not create directories, so the photo's folder has to exist first. The
  // file is put where the person's record expects it, and no download is involved.
  QDir().mkpath(QFileInfo(photo).path());
  // One flat colour stays exact when the 8x8 picture is enlarged to 40x40, so the centre pixel can
  // be compared exactly. The format has no alpha, so a clear corner can only come from the row's
  // own rounding.
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(photo, "PNG"));

  CUserItem withPhoto(user("pic@20", "Pic"));
  withPhoto.updateItem();
  const QImage shown = picture(label(withPhoto, "label_Flag"));
  // The size must hold before the pixels are read, since (20, 20) could lie outside a smaller
  // picture.
  ASSERT_EQ(shown.size(), QSize(40, 40));
  EXPECT_EQ(QColor(shown.pixel(20, 20)), QColor(Qt::red));
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);  // rounded, with a clear margin

  // No person, a person without photo, and a photo that does not load:
  // the tile of the account with the record's name.
  QFile::remove(photo);
  struct Case {
    const char* id;
    const char* name;
  };
  // In order: an account the address book lacks, a person without photoUrl, and a person whose
  // photo file has just been removed.
  for (const Case& c : {Case{"alice@20", "Alice Wong"}, Case{"carol@20", "Carol"},
                        Case{"pic@20", "Pic"}}) {
    CUserItem item(user(c.id, c.name));
    item.updateItem();
    const QString account = QString(c.id).section('@', 0, 0);
    // The expected tile comes from the same drawing function, so this checks the account, name and
    // size handed to it; the drawing itself is held by the golden picture below. Both sides are
    // brought to one format because QImage counts images of different formats as unequal.
    EXPECT_EQ(picture(label(item, "label_Flag")).convertToFormat(QImage::Format_ARGB32),
              makeAvatarPixmap(account, c.name, 40, 40, true)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32))
        << c.id;
  }

  // The tile itself, drawn at 96 dpi.
  CUserItem alice(user("alice@20", "Alice Wong"));
  alice.updateItem();
  const QString goldenFile = QString(NYX_PANELS_TESTDATA) + "/golden/avatar_alice.png";
  // With the variable set, the present picture overwrites the golden file and is then compared
  // with itself, so such a run proves nothing about the drawing; look at the new file before
  // keeping it.
  if (qEnvironmentVariableIsSet("NYX_UPDATE_GOLDENS")) {
    ASSERT_TRUE(picture(label(alice, "label_Flag")).save(goldenFile));
  }
  const QImage golden(goldenFile);
  ASSERT_FALSE(golden.isNull());
  // Up to 16 of the tile's 1600 pixels may differ, which leaves room for small differences in
  // drawing text and edges.
  EXPECT_LE(countDifferentPixels(picture(label(alice, "label_Flag")), golden, 8), 16);
}

TEST_F(UserItemTest, MediaIconsFollowTheStatesAndAMissingFileKeepsThePicture) {
  struct Case {
    bool on;
    const char* file;
  };
  // Read into memory now, as the picture the label must still show after the closed icons have
  // gone.
  const QImage open = argbFile(icons.path("bt_audio_open.png"));
  ASSERT_FALSE(open.isNull());
  CUserItem item(user("bob@20", "Bob"));
  // Closed icons from the start.
  EXPECT_FALSE(item.isAudioOn());
  EXPECT_FALSE(item.isVideoOn());
  // No state has been set yet, so these pictures come from the constructor.
  EXPECT_EQ(picture(label(item, "label_audio")), argbFile(icons.path("bt_audio_close.png")));
  EXPECT_EQ(picture(label(item, "label_video")), argbFile(icons.path("bt_video_close.png")));
  // The last pass leaves both icons open, which the part with missing files relies on: a kept
  // picture can then be told from a closed one.
  for (const Case& c : {Case{true, "open"}, Case{false, "close"}, Case{true, "open"}}) {
    QtLogCapture log;
    item.setAudioState(c.on);
    item.setVideoState(c.on);
    EXPECT_EQ(item.isAudioOn(), c.on);
    EXPECT_EQ(item.isVideoOn(), c.on);
    const QString audio = icons.path(QString("bt_audio_%1.png").arg(c.file));
    EXPECT_EQ(picture(label(item, "label_audio")), argbFile(audio));
    EXPECT_EQ(picture(label(item, "label_video")),
              argbFile(icons.path(QString("bt_video_%1.png").arg(c.file))));
    // The log text is matched letter by letter, including the spelling of its first word, so a
    // change to the message in the row has to be made here as well.
    EXPECT_EQ(log.count("setMicorphoneStat uid=bob@20,icon=" + audio), 1);
  }

  // The files go away: states change, pictures stay, one line a file.
  ScopedIconFolder bare;
  for (const char* f : {"bt_audio_close.png", "bt_video_close.png"})
    ASSERT_TRUE(bare.remove(f));
  QtLogCapture log;
  item.setAudioState(false);
  item.setVideoState(false);
  // The second request for the same missing file must add no warning: three calls, but two files,
  // give the two lines counted below.
  item.setAudioState(false);
  EXPECT_FALSE(item.isAudioOn());
  EXPECT_FALSE(item.isVideoOn());
  EXPECT_EQ(picture(label(item, "label_audio")), open);
  EXPECT_EQ(picture(label(item, "label_video")), argbFile(icons.path("bt_video_open.png")));
  // The state line is logged only together with a picture that loaded; the flags above changed all
  // the same.
  EXPECT_EQ(log.count("setMicorphoneStat"), 0);
  EXPECT_EQ(log.count("icon not loaded:"), 2) << log.all().toStdString();

  // Shown or hidden on request.
  item.hideMediaIcons(true);
  // isHidden tells the label's own setting. isVisible would be false in any case here, because the
  // row itself is not shown.
  EXPECT_TRUE(label(item, "label_audio")->isHidden());
  EXPECT_TRUE(label(item, "label_video")->isHidden());
  item.hideMediaIcons(false);
  EXPECT_FALSE(label(item, "label_audio")->isHidden());
  item.setVideoIconVisible(false);
  EXPECT_TRUE(label(item, "label_video")->isHidden());
}

// Level pictures repeat; whatever set the microphone's picture last (a
// level, the state, nothing), the picture asked for is the one shown.
TEST_F(UserItemTest, TheMicrophoneShowsTheLastPictureAskedFor) {
  QPixmap level(14, 20);
  level.fill(Qt::green);
  QPixmap other(14, 20);
  other.fill(Qt::blue);
  const QImage closed = argbFile(icons.path("bt_audio_close.png"));
  const QImage open = argbFile(icons.path("bt_audio_open.png"));
  struct Step {
    const char* what;
    int op;  // 0 level picture, 1 other picture, 2 state off, 3 state on, 4 none
    const QImage* shown;
  };
  const QImage green = argb(level.toImage());
  const QImage blue = argb(other.toImage());
  const QImage none;
  // The row remembers the cache key of the microphone's picture. "level after state" and "level
  // after none" are the steps that would catch a stale key: if "state off" left the key of the
  // green picture behind, asking for green again could be taken for a repeat and the closed icon
  // would stay.
  const Step steps[] = {
      {"level", 0, &green},         {"same level", 0, &green}, {"state off", 2, &closed},
      {"level after state", 0, &green}, {"other", 1, &blue},   {"level again", 0, &green},
      {"state on", 3, &open},       {"state on again", 3, &open}, {"level", 0, &green},
      {"none", 4, &none},           {"level after none", 0, &green},
  };
  CUserItem item(user("bob@20", "Bob"));
  for (const Step& s : steps) {
    switch (s.op) {
      case 0: item.setAudioPixmap(level); break;
      case 1: item.setAudioPixmap(other); break;
      case 2: item.setAudioState(false); break;
      case 3: item.setAudioState(true); break;
      // A null pixmap stands for no picture: it must clear the label and also what the row
      // remembers of the previous picture.
      case 4: item.setAudioPixmap(QPixmap()); break;
    }
    const QPixmap shown = label(item, "label_audio")->pixmap(Qt::ReturnByValue);
    if (s.shown->isNull())
      EXPECT_TRUE(shown.isNull()) << s.what;
    else
      EXPECT_EQ(argb(shown.toImage()), *s.shown) << s.what;
  }
}

// A row made while its closed icons do not load shows the stand-in texts
// instead; with the icons it shows the pictures and no text.
// However a row came to its microphone picture (levels of one size, the
// state icons of another, none, with the hand raised or not), it looks as
// a new row given that picture alone does.
TEST_F(UserItemTest, ARowLooksTheSameWhicheverPicturesCameBefore) {
  // Both levels are scaled to one size, so changing between them leaves the label's size alone,
  // while changing to a state icon may not.
  const QPixmap level = panelIcon("custom/images/bt_more.png").scaled(16, 16);
  const QPixmap otherLevel = panelIcon("custom/images/bt_handup.png").scaled(16, 16);
  ASSERT_FALSE(level.isNull());
  enum Op { kLevel, kOtherLevel, kOn, kOff, kNone };
  auto apply = [&](CUserItem& item, Op op) {
    switch (op) {
      case kLevel: item.setAudioPixmap(level); break;
      case kOtherLevel: item.setAudioPixmap(otherLevel); break;
      case kOn: item.setAudioState(true); break;
      case kOff: item.setAudioState(false); break;
      case kNone: item.setAudioPixmap(QPixmap()); break;
    }
  };
  struct Case {
    const char* name;
    bool hand;
    std::vector<Op> before;
    Op last;
  };
  const Case cases[] = {
      {"levels then on", false, {kLevel, kOtherLevel}, kOn},
      {"on then level", false, {kOn}, kLevel},
      {"level, level", false, {kLevel}, kOtherLevel},
      {"none then level", false, {kLevel, kNone}, kLevel},
      {"level then none", false, {kOn, kLevel}, kNone},
      {"hand: on then level", true, {kOn, kOff}, kLevel},
      {"hand: level then off", true, {kLevel, kOtherLevel}, kOff},
  };
  // Renders a fresh row after the given steps. Everything but the steps and the hand is fixed, so
  // two images can differ only through the pictures that came before. The parent widget owns the
  // row and deletes it on return.
  auto look = [&](bool hand, const std::vector<Op>& ops) {
    QWidget list;
    list.resize(300, 42);
    auto* item = new CUserItem(user("bob@20", "Bob"), &list);
    item->setGeometry(0, 0, 300, 42);
    item->setPlatformText("PC");
    item->updateItem();
    item->showHandup(hand);
    list.show();
    for (Op op : ops) {
      apply(*item, op);
      // Each step is laid out before the next one; without this the steps would merge into a
      // single layout and traces left by an earlier picture would not show.
      QCoreApplication::sendPostedEvents();
    }
    // As the event loop would: the layout requests that laying out posts.
    for (int i = 0; i < 3; ++i)
      QCoreApplication::sendPostedEvents();
    return item->grab().toImage();
  };
  for (const Case& c : cases) {
    std::vector<Op> all = c.before;
    all.push_back(c.last);
    // For "levels then on" this compares a row taken through both levels and then switched on with
    // a row that was only switched on.
    EXPECT_EQ(look(c.hand, all), look(c.hand, {c.last})) << c.name;
  }
}

TEST_F(UserItemTest, MissingClosedIconsShowTheirStandInTexts) {
  struct Case {
    bool audioMissing;
    bool videoMissing;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    // The folder must be in place before the row is made, since the constructor is what loads the
    // closed icons; a new one for each pass brings the removed files back.
    ScopedIconFolder folder;
    if (c.audioMissing)
      ASSERT_TRUE(folder.remove("bt_audio_close.png"));
    if (c.videoMissing)
      ASSERT_TRUE(folder.remove("bt_video_close.png"));
    CUserItem item(user("bob@20", "Bob"));
    QLabel* audio = label(item, "label_audio");
    QLabel* video = label(item, "label_video");
    EXPECT_EQ(audio->text(), c.audioMissing ? "s" : "") << c.audioMissing << c.videoMissing;
    EXPECT_EQ(audio->pixmap(Qt::ReturnByValue).isNull(), c.audioMissing);
    EXPECT_EQ(video->text(), c.videoMissing ? "3" : "") << c.audioMissing << c.videoMissing;
    EXPECT_EQ(video->pixmap(Qt::ReturnByValue).isNull(), c.videoMissing);
    // A picture that loads later replaces the text.
    item.setAudioState(true);
    item.setVideoState(true);
    // Only closed icons were removed, so the open ones load, and a QLabel given a pixmap drops its
    // text.
    EXPECT_EQ(audio->text(), "");
    EXPECT_EQ(video->text(), "");
    EXPECT_FALSE(audio->pixmap(Qt::ReturnByValue).isNull());
  }
}

TEST_F(UserItemTest, TheGreyLineShowsTheDeviceOrTheSharingNote) {
  CUserItem item(user("bob@20", "Bob"));
  QLabel* line = label(item, "label_share");
  EXPECT_TRUE(line->isHidden());
  EXPECT_TRUE(line->text().isEmpty());
  struct Step {
    int op;  // 0 setPlatformText, 1 setSharing
    const char* text;
    bool sharing;
    const char* shown;
    bool hidden;
  };
  // All steps act on one row, so each starts from what the previous one left. Sharing covers the
  // device text without losing it, which is why "PC" returns in the third step. In the last step a
  // new device text replaces the sharing note at once, although sharing was not ended.
  const Step steps[] = {
      {0, "PC", false, "PC", false},
      {1, "", true, "正在共享屏幕", false},
      {1, "", false, "PC", false},
      {0, "", false, "PC", true},  // empty: hidden, the device kept
      {1, "", false, "PC", true},  // visibility unchanged
      {1, "", true, "正在共享屏幕", false},
      {0, "Android", false, "Android", false},
  };
  for (const Step& s : steps) {
    if (s.op == 0)
      item.setPlatformText(u8(s.text));
    else
      item.setSharing(s.sharing);
    EXPECT_EQ(line->text(), u8(s.shown)) << s.shown;
    EXPECT_EQ(line->isHidden(), s.hidden) << s.shown;
  }
}

TEST_F(UserItemTest, HoverButtonsByRoleAndRaisedHandNoneOnTheOwnRow) {
  struct Case {
    bool asHost;
    bool self;
    bool hand;
    bool putdown;
  };
  // The put-down button needs all three at once: the viewer is host, the row is not the viewer's
  // own, and the hand is raised. The first case meets them; each of the others breaks at least
  // one.
  const Case cases[] = {
      {true, false, true, true},   {true, false, false, false}, {true, true, true, false},
      {false, false, true, false}, {false, true, false, false},
  };
  for (const Case& c : cases) {
    QWidget list;
    // The row is declared after its parent and so destroyed first, taking itself off the parent's
    // child list; in the other order the parent would try to delete an object on the stack.
    CUserItem item(user("bob@20", "Bob"), &list);
    item.resize(300, 42);
    item.setSelf(c.self);
    item.showHandup(c.hand);
    EXPECT_EQ(item.isHandupShown(), c.hand);
    list.show();
    item.showHoverButtons(true, c.asHost);
    QPushButton* putdown = button(item, "btn_useritem_putdown");
    EXPECT_EQ(!putdown->isHidden(), c.putdown) << c.asHost << c.self << c.hand;
    if (c.putdown) {
      // Placed from the row's right edge: 300 - 135 = 165, and with a width of 40 it ends before
      // the rename button at 215. The row therefore needs its width before the buttons are shown.
      EXPECT_EQ(putdown->geometry(), QRect(300 - 135, 5, 40, 30));
    }
    EXPECT_FALSE(button(item, "btn_more")->isHidden());
    // The rename, second more and release-audio buttons exist and have names but stay hidden even
    // while the row is hovered; only their positions are set.
    EXPECT_TRUE(button(item, "btn_useritem_chnageName")->isHidden());
    EXPECT_EQ(button(item, "btn_useritem_chnageName")->geometry(), QRect(215, 5, 40, 30));
    EXPECT_TRUE(button(item, "btn_useritem_more")->isHidden());
    EXPECT_EQ(button(item, "btn_useritem_more")->geometry(), QRect(265, 9, 26, 22));
    EXPECT_TRUE(button(item, "btn_useritem_relaseaudio")->isHidden());

    // Leaving the row hides them all.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers at once and needs no real mouse pointer, so the result can be checked on
    // the next line.
    QCoreApplication::sendEvent(&item, &leave);
    for (const char* name : {"btn_useritem_putdown", "btn_more", "btn_useritem_chnageName",
                             "btn_useritem_relaseaudio"})
      EXPECT_TRUE(button(item, name)->isHidden()) << name;
  }
}

TEST_F(UserItemTest, EnteringTellsTheListAndButtonsNameTheParticipant) {
  CUserItem item(user("bob@20", "Bob"));
  QSignalSpy entered(&item, &CUserItem::sig_listItemEntered);
  QEvent enter(QEvent::Enter);
  // Entering also makes the hover buttons, which the clicks below depend on.
  QCoreApplication::sendEvent(&item, &enter);
  ASSERT_EQ(entered.count(), 1);
  EXPECT_EQ(entered.at(0).at(0).value<CUserItem*>(), &item);

  QStringList got;
  // The signals pass a reference to a string, so each lambda copies the id into its own text
  // during the call.
  QObject::connect(&item, &CUserItem::sig_putdownUser, [&](QString& uid) { got << "putdown " + uid; });
  QObject::connect(&item, &CUserItem::sig_renameUser, [&](QString& uid) { got << "rename " + uid; });
  QObject::connect(&item, &CUserItem::sig_userItemMenu, [&](QString& uid) { got << "menu " + uid; });
  // click() works on a hidden button as long as it is enabled, so the buttons need not be shown
  // first.
  button(item, "btn_useritem_putdown")->click();
  button(item, "btn_useritem_chnageName")->click();
  button(item, "btn_more")->click();
  button(item, "btn_useritem_relaseaudio")->click();  // connected to nothing
  // Comparing the whole list also proves that each click emitted one signal and that the
  // release-audio button added none.
  EXPECT_EQ(got, QStringList({"putdown bob@20", "rename bob@20", "menu bob@20"}));
}

// The raised hand and the more button are made when first needed: a hand
// raised before the row is shown or hovered, after, or never, and a hover
// before or after it, each leaves the icons in the form's order (hand,
// microphone, camera, more) with the hand's picture and the button's
// icon, name and tooltip.
TEST_F(UserItemTest, PartsMadeOnFirstNeedKeepTheirPlacesAndStates) {
  struct Case {
    const char* name;
    bool handBeforeShow;
    bool hoverBeforeHand;
    bool handAfter;
  };
  // The fourth case raises the hand twice around a hover, so a part already made must be used
  // again. The last leaves the hand's label unmade or hidden.
  const Case cases[] = {
      {"hand, show, hover", true, false, false},
      {"show, hover, hand", false, true, true},
      {"show, hand, hover", false, false, true},
      {"hand, show, hover, hand again", true, true, true},
      {"show, hover, never a hand", false, true, false},
  };
  const QImage hand = argbFile(icons.path("bt_handup.png"));
  const QImage more = argbFile(icons.path("bt_more.png"));
  ASSERT_FALSE(hand.isNull());
  ASSERT_FALSE(more.isNull());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget list;
    CUserItem item(user("bob@20", "Bob"), &list);
    item.resize(300, 42);
    if (c.handBeforeShow)
      item.showHandup(true);
    list.show();
    if (c.hoverBeforeHand)
      item.showHoverButtons(true, true);
    if (c.handAfter)
      item.showHandup(true);
    item.showHoverButtons(true, true);
    // Parts added to a row already shown get their places when the posted layout requests are
    // handled; the geometry checks below would otherwise read old positions.
    QCoreApplication::sendPostedEvents();

    const bool raised = c.handBeforeShow || c.handAfter;
    EXPECT_EQ(item.isHandupShown(), raised);
    QLabel* handLabel = label(item, "label_handup");
    QLabel* audio = label(item, "label_audio");
    QLabel* video = label(item, "label_video");
    QPushButton* moreButton = button(item, "btn_more");
    ASSERT_NE(moreButton, nullptr);
    EXPECT_FALSE(moreButton->isHidden());
    EXPECT_TRUE(moreButton->isVisible());
    // Asking the icon for its file's own size avoids scaling, so the pixels can be compared
    // exactly.
    EXPECT_EQ(argb(moreButton->icon().pixmap(more.size()).toImage()), more);
    EXPECT_EQ(moreButton->toolTip(), u8("更多操作"));
    EXPECT_EQ(moreButton->accessibleName(), u8("更多操作"));
    if (raised) {
      ASSERT_NE(handLabel, nullptr);
      EXPECT_TRUE(handLabel->isVisible());
      EXPECT_EQ(picture(handLabel), hand);
      // A strict comparison of one right edge with the next left edge checks the order and also
      // that the two do not overlap.
      EXPECT_LT(handLabel->geometry().right(), audio->geometry().left());
    } else {
      // Not making the label and making it hidden are both accepted; only a visible hand would be
      // wrong.
      EXPECT_TRUE(handLabel == nullptr || handLabel->isHidden());
    }
    EXPECT_LT(audio->geometry().right(), video->geometry().left());
    EXPECT_LT(video->geometry().right(), moreButton->geometry().left());
    // All in the row's right-hand box, inside the row.
    for (QWidget* w : {static_cast<QWidget*>(audio), static_cast<QWidget*>(video),
                       static_cast<QWidget*>(moreButton)})
      EXPECT_TRUE(QRect(QPoint(0, 0), item.size())
                      .contains(QRect(w->mapTo(&item, QPoint(0, 0)), w->size())));

    // Lowered and left: hidden again, and shown again on the next hover.
    item.showHandup(false);
    EXPECT_FALSE(item.isHandupShown());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&item, &leave);
    EXPECT_TRUE(moreButton->isHidden());
    // Shown to a viewer who is not host this time: the more button does not depend on the role.
    item.showHoverButtons(true, false);
    EXPECT_FALSE(moreButton->isHidden());
  }
}

// Lowering a hand never raised makes nothing and shows nothing.
TEST_F(UserItemTest, LoweringAHandNeverRaisedShowsNothing) {
  QWidget list;
  CUserItem item(user("bob@20", "Bob"), &list);
  list.show();
  item.showHandup(false);
  EXPECT_FALSE(item.isHandupShown());
  QLabel* handLabel = label(item, "label_handup");
  EXPECT_TRUE(handLabel == nullptr || handLabel->isHidden());
}

TEST_F(UserItemTest, ElideTextCountsIdeographsAsTwoUnits) {
  struct Case {
    const char* text;
    int units;
    const char* result;
  };
  // With 5 units "会议室" takes 2 + 2 = 4 and a third ideograph would make 6, so it stops at two and
  // one unit stays unused. "ab会议" with 3 stops after "ab", since the ideograph would bring 2 to 4.
  // Full-width letters count one unit each, wide as they look.
  const Case cases[] = {
      {"会议室", 5, "会议"}, {"会议室", 6, "会议室"}, {"会议室", 1, ""},
      {"ab会议", 3, "ab"},   {"ab会议", 4, "ab会"},   {"abc", 3, "abc"},
      {"abc", 0, ""},        {"", 0, ""},             {"ａｂ", 1, "ａ"},  // not CJK ideographs
  };
  for (const Case& c : cases)
    EXPECT_EQ(CUserItem::elideText(u8(c.text), c.units), u8(c.result)) << c.text << c.units;
}

}  // namespace
