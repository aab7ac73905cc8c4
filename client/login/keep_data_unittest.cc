/*
 * Pins down the byte layout of ikeep.data and the rules for reading and rewriting it. The tests
 * save through one CKeepData and load through another, or write handmade bytes first, so that only
 * the file and the seal's key link the two sides. The records run in a fixed order: scrambled
 * account, sealed password, plain join name, room count, scrambled rooms. Damaged data must still
 * load as far as its whole records go, a password that cannot be sealed or opened is dropped, and
 * a save touches the file only when its content would change or the file is no longer the one
 * known.
 */
#include "core/keep_data.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "gtest/gtest.h"
#include "shell/secret_seal.h"

namespace {

// The helpers are public because the case tables below hold lambdas that reach them through a
// KeepDataTest pointer, which protected access would refuse even inside a derived test.
class KeepDataTest : public testing::Test {
 public:
  QString file() const { return dir_.path() + "/ikeep.data"; }
  // A file that cannot be opened reads as empty, the same as an empty file; tests that care about
  // the difference check existence or the inode.
  QByteArray bytes() const {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The file is closed, and so flushed, when f goes out of scope; a load right after the call sees
  // all the bytes. It truncates in place, so an existing file keeps its inode.
  void writeBytes(const QByteArray& data) {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  }
  // Each call gives a fresh object with nothing loaded, on the same file and seal.
  CKeepData keep() { return CKeepData(file(), &seal_); }

 protected:
  QTemporaryDir dir_;
  SecretSeal seal_{dir_.path() + "/keys/client.key"};
};

// A QString record as QDataStream writes it.
QByteArray record(const QString& text) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setVersion(QDataStream::Qt_5_15);
  // A big-endian 32-bit byte length, then UTF-16 with the high byte first: "a" becomes 00 00 00 02
  // 00 61. An empty text is four zero bytes, while a null QString has the length FF FF FF FF.
  s << text;
  return out;
}

QByteArray count(qint32 n) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s << n;
  return out;
}

TEST_F(KeepDataTest, RoundTripsTextsAndStoresThemScrambledOrSealed) {
  struct Case {
    const char* account;
    const char* password;
    const char* joinName;
    QStringList rooms;
  } cases[] = {
      {"张三@例子.cn", "密码pass", "王小明", {"12345", "a9B", "会议7"}},
      // "Z" is the key byte: its scrambled byte is 0.
      {"ZZZ", "ZZZZZZ", "Z", {"Z", "9Z9"}},
      {"user@example.com", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    CKeepData out = keep();
    out.account = QString::fromUtf8(c.account);
    out.password = QString::fromUtf8(c.password);
    out.joinName = QString::fromUtf8(c.joinName);
    out.recentRooms = c.rooms;
    ASSERT_TRUE(out.save());

    CKeepData in = keep();
    ASSERT_TRUE(in.load());
    EXPECT_EQ(out.account, in.account);
    EXPECT_EQ(out.password, in.password);
    EXPECT_EQ(out.joinName, in.joinName);
    EXPECT_EQ(out.recentRooms, in.recentRooms);

    // Neither the account nor the password lies in the file as typed, in
    // UTF-8 or UTF-16; the first record is the XORed UTF-8.
    const QByteArray data = bytes();
    const QByteArray account = QByteArray(c.account);
    EXPECT_FALSE(data.contains(account));
    // An empty password is left out because every byte array contains the empty one. The mid(4)
    // below cuts off the length, leaving the bare UTF-16 text to search for.
    if (*c.password) {
      EXPECT_FALSE(data.contains(QByteArray(c.password)));
      EXPECT_FALSE(data.contains(record(out.password).mid(4)));
    }
    // Scrambling gives one character per UTF-8 byte and each takes two bytes in the record, after
    // four of length: "ZZZ" fills 4 + 2 * 3 = 10 bytes.
    EXPECT_EQ(record(CKeepData::scramble(out.account)),
              data.left(4 + 2 * account.size()));
    // The low byte of character i lies at 4 + 2 * i + 1, so 'u' (0x75) must be stored as 0x2F. The
    // uchar casts keep UTF-8 bytes above 0x7F from being sign-extended.
    for (int i = 0; i < account.size(); ++i)
      EXPECT_EQ(uchar(account[i]) ^ 0x5A, uchar(data[4 + 2 * i + 1]));
  }
}

TEST_F(KeepDataTest, AnEmptyListStoresCountZeroAndNothingAfter) {
  CKeepData out = keep();
  out.account = "a";
  ASSERT_TRUE(out.save());
  const QByteArray data = bytes();
  // The whole file is 6 + 4 + 4 + 4 = 18 bytes. An empty password is stored as an empty record,
  // not as a sealed empty text, and unset texts must have length zero, not the null marker.
  EXPECT_EQ(record(CKeepData::scramble("a")) + record("") + record("") +
                count(0),
            data);
}

TEST_F(KeepDataTest, AJoinKeepsTheLastThreeRoomsOldestFirst) {
  CKeepData data = keep();
  for (const char* room : {"1", "2", "3"})
    EXPECT_TRUE(data.rememberRoom(room));
  // A room already in the list is refused and keeps its place; it does not become the newest.
  EXPECT_FALSE(data.rememberRoom("2"));
  EXPECT_EQ(QStringList({"1", "2", "3"}), data.recentRooms);
  EXPECT_TRUE(data.rememberRoom("4"));
  EXPECT_EQ(QStringList({"2", "3", "4"}), data.recentRooms);
  EXPECT_TRUE(data.containsRoom("4"));
  EXPECT_FALSE(data.containsRoom("1"));
  // A longer list from an older file shrinks to the newest entries.
  data.recentRooms = QStringList({"a", "b", "c", "d", "e"});
  // Five old entries and the new one make six, of which the last three stay.
  EXPECT_TRUE(data.rememberRoom("f"));
  EXPECT_EQ(QStringList({"d", "e", "f"}), data.recentRooms);
  EXPECT_FALSE(data.containsRoom("D"));  // case-sensitive
}

TEST_F(KeepDataTest, ReadsNoMoreThanTheDataHolds) {
  // The account is scrambled but the join name is stored as it is. This head is whole in every
  // row, so both must load whatever follows it.
  const QByteArray head = record(CKeepData::scramble("me")) + record("") +
                          record(QString::fromUtf8("名"));
  // The count is only an upper bound: 5 over two rooms gives two, and -3 gives none although a
  // record follows. In the last row the length 7F FF FF FE claims 2147483646 bytes with two
  // present; that room is dropped and the one before it stays.
  struct Case {
    const char* name;
    QByteArray data;
    QStringList rooms;
  } cases[] = {
      {"count above the rooms",
       head + count(5) + record(CKeepData::scramble("11")) +
           record(CKeepData::scramble("22")),
       {"11", "22"}},
      {"huge count, nothing after", head + count(0x7FFFFFFF), {}},
      {"negative count", head + count(-3) + record("x"), {}},
      {"empty rooms skipped",
       head + count(3) + record("") + record(CKeepData::scramble("9")) +
           record(QString()),
       {"9"}},
      {"a room claiming 2 GB",
       head + count(2) + record(CKeepData::scramble("5")) +
           QByteArray("\x7f\xff\xff\xfe", 4) + "ab",
       {"5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(c.data);
    CKeepData data = keep();
    ASSERT_TRUE(data.load());
    EXPECT_EQ("me", data.account);
    EXPECT_EQ(QString::fromUtf8("名"), data.joinName);
    EXPECT_EQ(c.rooms, data.recentRooms);
  }
}

TEST_F(KeepDataTest, ATruncatedFileFillsOnlyWholeRecords) {
  CKeepData out = keep();
  out.account = "acc";
  out.password = "secret1";
  out.joinName = "jn";
  out.recentRooms = QStringList({"r1", "r2"});
  ASSERT_TRUE(out.save());
  const QByteArray full = bytes();
  // For "acc" this is 4 + 2 * 3 = 10, so cuts at 0 to 9 bytes give no account and longer ones give
  // it whole.
  const int accountEnd = record(CKeepData::scramble("acc")).size();
  for (int size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    writeBytes(full.left(size));
    CKeepData in = keep();
    // Even a file of zero bytes counts as loaded; only a file that cannot be read makes load fail.
    ASSERT_TRUE(in.load());
    EXPECT_EQ(size >= accountEnd ? QString("acc") : QString(), in.account);
    EXPECT_TRUE(in.password.isEmpty() || in.password == "secret1");
    EXPECT_LE(in.recentRooms.size(), 2);
    // The rooms read must be the start of the saved list, so a cut never yields half a room or
    // skips one.
    EXPECT_TRUE(QStringList({"r1", "r2"}).mid(0, in.recentRooms.size()) ==
                in.recentRooms);
  }
}

TEST_F(KeepDataTest, AMissingFileLeavesTheFieldsAsTheyAre) {
  CKeepData data = keep();
  data.account = "kept";
  EXPECT_FALSE(data.load());
  EXPECT_EQ("kept", data.account);
  data.clear();
  EXPECT_TRUE(data.account.isEmpty());
  EXPECT_TRUE(data.recentRooms.isEmpty());
}

TEST_F(KeepDataTest, AFailedSaveKeepsTheOldFile) {
  CKeepData data = keep();
  data.account = "old";
  ASSERT_TRUE(data.save());
  const QByteArray old = bytes();

  // The file size limit makes the new file's writes fail (root passes every
  // permission check, not this one).
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct sigaction ignore = {}, before = {};
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with an
  // error that save can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit small = saved;
  // Only the soft limit goes down, so the test may raise it again without privileges. The join
  // name below takes 4 + 2 * 200 = 404 bytes, well over these 64.
  small.rlim_cur = 64;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  data.account = "new";
  data.joinName = QString(200, 'n');
  // The result is kept and checked only after the limit is restored, so that the test's own output
  // to a file is not cut off by it.
  const bool saved_ok = data.save();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(old, bytes());
  // And no temporary file is left behind.
  EXPECT_EQ(QStringList({"ikeep.data"}),
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// The file's inode: a save that wrote put a new file in place.
ino_t inodeOf(const QString& path) {
  // Two files that exist at once on a filesystem have different inodes, so a replacement shows
  // even where the bytes are equal. Zero stands for a failed stat.
  struct stat st = {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(KeepDataTest, ASaveOfUnchangedFieldsLeavesItsFileAlone) {
  struct Case {
    const char* what;
    void (*change)(CKeepData&);
    bool writes;
  } cases[] = {
      {"nothing", [](CKeepData&) {}, false},
      {"account", [](CKeepData& d) { d.account = "other@example.com"; }, true},
      {"password", [](CKeepData& d) { d.password = "another-secret"; }, true},
      {"join name", [](CKeepData& d) { d.joinName = QString::fromUtf8("李四"); }, true},
      {"rooms", [](CKeepData& d) { d.rememberRoom("900200"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKeepData data = keep();
    data.account = "me@example.com";
    data.password = "secret1";
    data.joinName = "me";
    data.recentRooms = QStringList{"900100"};
    ASSERT_TRUE(data.save());
    const ino_t first = inodeOf(file());
    ASSERT_NE(ino_t(0), first);
    c.change(data);
    // The same object saves twice, so it can compare its fields with what it wrote itself, without
    // a load in between.
    ASSERT_TRUE(data.save());
    EXPECT_EQ(c.writes, inodeOf(file()) != first);
    CKeepData back = keep();
    ASSERT_TRUE(back.load());
    EXPECT_EQ(data.account, back.account);
    EXPECT_EQ(data.password, back.password);
    EXPECT_EQ(data.recentRooms, back.recentRooms);
  }
  // A file replaced or removed since is written again.
  CKeepData data = keep();
  data.account = "me@example.com";
  ASSERT_TRUE(data.save());
  // The fields are unchanged but the file is not. Since writeBytes keeps the inode, a save that
  // compared inodes alone would miss this.
  writeBytes(record("x"));
  ASSERT_TRUE(data.save());
  CKeepData back = keep();
  ASSERT_TRUE(back.load());
  EXPECT_EQ("me@example.com", back.account);
  ASSERT_TRUE(QFile::remove(file()));
  ASSERT_TRUE(data.save());
  EXPECT_TRUE(QFile::exists(file()));
}

// The file a run reads at its start is not written again by its first
// sign-in when the fields are the ones it holds: only a file that holds
// just what a save would write counts, and only while it stands as read.
TEST_F(KeepDataTest, AFileReadWholeIsNotWrittenAgainForTheSameFields) {
  SecretSeal other(dir_.path() + "/other.key");
  struct Case {
    const char* what;
    // Leaves ikeep.data as the case starts from.
    std::function<void(KeepDataTest*)> prepare;
    // What the run does between its load and its save.
    std::function<void(KeepDataTest*, CKeepData&)> change;
    bool writes;
  } cases[] = {
      {"the same fields", nullptr, nullptr, false},
      {"another account", nullptr, [](KeepDataTest*, CKeepData& d) { d.account = "b@example.com"; },
       true},
      {"the password no longer kept", nullptr,
       [](KeepDataTest*, CKeepData& d) { d.password.clear(); }, true},
      {"a room joined", nullptr, [](KeepDataTest*, CKeepData& d) { d.rememberRoom("900300"); },
       true},
      {"a password sealed under another key",
       [&other](KeepDataTest* t) {
         // The run cannot open this password and loads it as empty. Its fields then match what it
         // read, yet the file holds a sealed text that a save would not write, so it must be
         // written.
         CKeepData foreign(t->file(), &other);
         foreign.account = "a@example.com";
         foreign.password = "secret1";
         ASSERT_TRUE(foreign.save());
       },
       [](KeepDataTest*, CKeepData& d) { d.password.clear(); }, true},
      {"bytes after the records",
       [](KeepDataTest* t) {
         // The records load completely, but a save would end after the count, so the extra bytes
         // make the file differ.
         t->writeBytes(record(CKeepData::scramble("a@example.com")) + record("") + record("me") +
                       count(0) + QByteArray("tail"));
       },
       nullptr, true},
      {"a room that reads empty",
       [](KeepDataTest* t) {
         // Loading skips the empty room, so a save would write count 0 and no record instead of
         // count 1 and an empty one.
         t->writeBytes(record(CKeepData::scramble("a@example.com")) + record("") + record("me") +
                       count(1) + record(""));
       },
       nullptr, true},
      {"the file replaced after the read", nullptr,
       [](KeepDataTest* t, CKeepData& d) {
         // Another object puts a file with equal fields in place; the run must notice that it is
         // not the file it read.
         CKeepData elsewhere = t->keep();
         elsewhere.account = d.account;
         elsewhere.password = d.password;
         elsewhere.joinName = d.joinName;
         elsewhere.recentRooms = d.recentRooms;
         ASSERT_TRUE(elsewhere.save());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one folder; without this a row would start from the file the previous one
    // left.
    QFile::remove(file());
    if (c.prepare) {
      c.prepare(this);
    } else {
      CKeepData earlier = keep();
      earlier.account = "a@example.com";
      earlier.password = "secret1";
      earlier.joinName = "me";
      earlier.recentRooms = QStringList{"900100"};
      ASSERT_TRUE(earlier.save());
    }
    CKeepData run = keep();
    ASSERT_TRUE(run.load());
    if (c.change)
      c.change(this, run);
    // Taken after the change, because the last row's change replaces the file itself and only the
    // run's own save is to be measured.
    const ino_t before = inodeOf(file());
    const QByteArray held = bytes();
    ASSERT_TRUE(run.save());
    EXPECT_EQ(c.writes, inodeOf(file()) != before);
    if (!c.writes)
      EXPECT_EQ(held, bytes());
    CKeepData back = keep();
    ASSERT_TRUE(back.load());
    EXPECT_EQ(run.account, back.account);
    EXPECT_EQ(run.password, back.password);
    EXPECT_EQ(run.recentRooms, back.recentRooms);
  }
}

TEST_F(KeepDataTest, NoKeyKeepsNoPassword) {
  // A key that cannot be made: the password is not written.
  SecretSeal keyless("/dev/null/keys/client.key");
  // /dev/null is no folder, so the key cannot be made under it, even by root. The save still
  // succeeds and keeps the other fields.
  CKeepData out(file(), &keyless);
  out.account = "a";
  out.password = "secret1";
  ASSERT_TRUE(out.save());
  EXPECT_FALSE(bytes().contains("secret1"));
  CKeepData in = keep();
  ASSERT_TRUE(in.load());
  EXPECT_EQ("a", in.account);
  EXPECT_TRUE(in.password.isEmpty());

  // Sealed under another key, or written in the clear: not kept either.
  SecretSeal other(dir_.path() + "/other.key");
  CKeepData foreign(file(), &other);
  foreign.password = "secret2";
  ASSERT_TRUE(foreign.save());
  CKeepData back = keep();
  ASSERT_TRUE(back.load());
  EXPECT_TRUE(back.password.isEmpty());
  // A password record without a seal is ignored on load, though the file itself loads.
  writeBytes(record("") + record("secret3") + record("") + count(0));
  ASSERT_TRUE(back.load());
  EXPECT_TRUE(back.password.isEmpty());
}

}  // namespace
