// The invite history: the file's lines read and written back, the list
// items they make, a click on one, two pages saving in turn, and a save
// that fails keeping the old file.

#include "panels/invite_history.h"

#include <signal.h>
#include <sys/resource.h>

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "panels/testing/panels_test_util.h"

namespace {

// The marker for a file that cannot be opened keeps it distinct from an empty one, which the
// empty-history check relies on.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here leaves only this helper, not the calling test. The bytes are flushed when f
// is destroyed.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(InviteHistoryTest, LinesReadAsTheirFields) {
  struct Case {
    const char* line;
    bool kept;
    InviteHistoryEntry entry;
  };
  // Unknown code 9 is kept, since parsing does not check types. "5  42" splits into "5", "" and
  // "42", so the time is still read from the third field. 99999999999 does not fit in 32 bits and
  // shows that the time is read as a 64-bit number.
  const Case cases[] = {
      {"2 a@b.c 1700000000", true, {2, "a@b.c", 1700000000}},
      {"3 13800138000 1700000001 extra fields", true, {3, "13800138000", 1700000001}},
      // Two spaces: an empty address, the time read from the address text.
      {"2  a@b.c 1700000000", true, {2, "", 0}},
      {"5  42", true, {5, "", 42}},
      {"x y z", true, {0, "y", 0}},
      {"9 far.host 12", true, {9, "far.host", 12}},
      {"2 a@b.c 99999999999", true, {2, "a@b.c", 99999999999LL}},
      {"2 a@b.c", false, {}},
      {"", false, {}},
      {"2a@b.c1700000000", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The added CRLF puts the '\r' removal under test as well, and the empty piece after it must
    // not become a second entry.
    const QVector<InviteHistoryEntry> got = parseInviteHistory(QByteArray(c.line) + "\r\n");
    if (!c.kept) {
      EXPECT_TRUE(got.isEmpty());
      continue;
    }
    // Stops the test here, as got[0] below would be out of range on an empty result.
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].type, c.entry.type);
    EXPECT_EQ(got[0].address, c.entry.address);
    EXPECT_EQ(got[0].time, c.entry.time);
  }
}

TEST(InviteHistoryTest, FileRoundTripsInOrder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("inviteHistory.txt");
  // The Chinese characters in the last address check that it passes through UTF-8 in both
  // directions.
  const QVector<InviteHistoryEntry> entries = {
      {2, "a@b.c", 1700000000}, {3, "13800138000", 1}, {5, u8("直播.example:1935/x"), 2}};
  ASSERT_TRUE(saveInviteHistory(path, entries));
  // The first line is exactly 20 bytes: 1 for the type, 5 for the address, 10 for the time, two
  // spaces and CRLF.
  EXPECT_EQ(readFile(path).left(20), QByteArray("2 a@b.c 1700000000\r\n"));
  QVector<InviteHistoryEntry> back;
  ASSERT_TRUE(loadInviteHistory(path, &back));
  EXPECT_EQ(back, entries);

  // An empty history leaves an existing, empty file.
  ASSERT_TRUE(saveInviteHistory(path, {}));
  EXPECT_EQ(readFile(path), QByteArray());

  // A missing file leaves the entries alone.
  back = entries;
  EXPECT_FALSE(loadInviteHistory(dir.filePath("none.txt"), &back));
  EXPECT_EQ(back, entries);
}

// A save replaces the whole file and does not merge, so nothing of the first page's two entries
// remains after the second save.
TEST(InviteHistoryTest, TwoPagesSavingInTurnLeaveTheLastOnes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("inviteHistory.txt");
  ASSERT_TRUE(saveInviteHistory(path, {{2, "first@a", 1}, {2, "first@b", 2}}));
  ASSERT_TRUE(saveInviteHistory(path, {{3, "5550100", 3}}));
  EXPECT_EQ(readFile(path), QByteArray("3 5550100 3\r\n"));
}

TEST(InviteHistoryTest, InterruptedSaveKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("inviteHistory.txt");
  writeFile(path, "2 kept@host 7\r\n");
  // The shortest line, such as "2 user0@host 0" with its CRLF, takes 16 bytes, so 200 entries need
  // at least 3200 and run far past the 64-byte limit set below.
  QVector<InviteHistoryEntry> many;
  for (int i = 0; i < 200; ++i)
    many.push_back({2, QString("user%1@host").arg(i), i});
  // Files may grow to 64 bytes only: the save's writes stop part way, as
  // on a full disk (root too is held to this limit).
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 64;
  // By default this signal ends the process when a write passes the limit; ignored, it lets the
  // write report the failure to the save instead.
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is only stored here, because the limit holds for the whole process and has to be
  // lifted before anything else, such as a failure report, writes to a file.
  const bool saved = saveInviteHistory(path, many);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(saved);
  EXPECT_EQ(readFile(path), QByteArray("2 kept@host 7\r\n"));
  // The temporary file of the failed save must be gone too, leaving the old history alone in the
  // folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"inviteHistory.txt"});
}

TEST(InviteHistoryTest, ItemsShowTheEntryAndCarryItsData) {
  QListWidget list;
  // The width of 441 comes back in each item's size hint; the height of 221 plays no part in it.
  list.resize(441, 221);
  const qint64 t = 1700000000;
  // fromSecsSinceEpoch() already gives local time, so the expected text follows the time zone of
  // the machine running the test.
  const QString when = QDateTime::fromSecsSinceEpoch(t).toString(" yyyy-MM-dd hh:mm:ss");
  const struct {
    int type;
    const char* prefix;
  } cases[] = {{1, "rtsp:"}, {2, "sip:"}, {3, "pstn:"}, {4, "h323:"}, {5, "rtmp:"},
               {0, ":"},     {9, ":"},    {-1, ":"}};
  // Types 0, 9 and -1 have no name and show a bare ":", yet their data must still hold the
  // original code.
  for (const auto& c : cases) {
    QListWidgetItem* item = addInviteHistoryItem(&list, {c.type, "addr", t});
    EXPECT_EQ(item->text(), QString(c.prefix) + "addr" + when);
    EXPECT_EQ(item->font().family(), "Microsoft YaHei");
    EXPECT_EQ(item->font().pixelSize(), 16);
    EXPECT_EQ(item->sizeHint(), QSize(441, 30));
    EXPECT_EQ(item->data(Qt::UserRole + 1).toInt(), c.type);
    EXPECT_EQ(item->data(Qt::UserRole + 2).toLongLong(), t);
  }
  EXPECT_EQ(list.count(), 8);
  EXPECT_EQ(inviteHistoryEntries(&list).front(), (InviteHistoryEntry{1, "addr", t}));
}

TEST(InviteHistoryTest, ClickSelectsTheTypeByDataElseTheFirst) {
  QListWidget list;
  QLineEdit address;
  QComboBox types;
  types.addItem("sip", 2);
  types.addItem("pstn", 3);
  types.addItem("rtmp", 5);
  // Starting at index 1 makes both later results, 2 and then 0, real changes of the selection.
  types.setCurrentIndex(1);
  applyInviteHistoryItem(addInviteHistoryItem(&list, {5, "live.host/app", 1}), &address, &types);
  EXPECT_EQ(address.text(), "live.host/app");
  EXPECT_EQ(types.currentIndex(), 2);
  // No item of the box carries type 4, so the selection falls back to index 0 while the address is
  // still taken over.
  applyInviteHistoryItem(addInviteHistoryItem(&list, {4, "h.host", 1}), &address, &types);
  EXPECT_EQ(address.text(), "h.host");
  EXPECT_EQ(types.currentIndex(), 0);
  // A null item returns before either widget is touched, so the previous address stays.
  applyInviteHistoryItem(nullptr, &address, &types);
  EXPECT_EQ(address.text(), "h.host");
}

}  // namespace
