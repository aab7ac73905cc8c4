// Which recordings of a folder reach the converter and with what
// arguments: a stand-in converter records its arguments.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "shell/kvf_convert.h"
#include "testing/qt_log_capture.h"

namespace {

// Opening for writing truncates, so a second call on trans.txt replaces the former list. The
// content defaults to empty because the selection of recordings goes by name.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray()) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// listKvfFiles promises no order, so its results are compared as sets.
QSet<QString> asSet(const QStringList& list) {
  return QSet<QString>(list.begin(), list.end());
}

class KvfConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    folder_ = root_.path() + "/rec";
    ASSERT_TRUE(QDir().mkpath(folder_));
    // The stand-in writes its arguments, one a line, and renames the list
    // into place once it is whole.
    converter_ = root_.path() + "/converter.sh";
    writeFile(converter_,
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/args.txt\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
              "mv \"$out.part\" \"$out\"\n");
    // The shell has to read the script as well as the system execute it, hence both permissions.
    QFile(converter_).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }

  // The arguments the stand-in was started with; empty when it was not
  // started within a few seconds.
  QStringList recordedArgs() {
    QFile file(root_.path() + "/args.txt");
    QElapsedTimer t;
    t.start();
    while (!file.exists() && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!file.open(QIODevice::ReadOnly))
      return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Every argument ends in a newline, so the split gives one empty part too many. Only that last
    // one is dropped, which keeps an empty argument visible.
    lines.removeLast();
    // Removed so that the next call waits for the next start instead of reading this list again.
    file.remove();
    return lines;
  }

  QTemporaryDir root_;
  QString folder_;
  QString converter_;
};

TEST_F(KvfConvertTest, OnlyUnconvertedFilesWithTheExactSuffixAreListed) {
  // Only a.kvf and b.kvf qualify: the others differ in case, end in another suffix, have no dot at
  // all or are hidden by a leading dot.
  for (const char* name : {"a.kvf", "b.kvf", "A.KVF", "c.kvf.bak", "d.Kvf", "kvf", ".e.kvf"})
    writeFile(folder_ + "/" + name);
  // A folder of that name counts as well: the converter then fails on it.
  ASSERT_TRUE(QDir().mkpath(folder_ + "/x.kvf"));
  // The "\r" before the newline must not hide a.kvf, a listed name without a file does no harm,
  // and "b.kv" must not count for b.kvf, since whole lines are compared.
  writeFile(folder_ + "/trans.txt", "a.kvf\r\nnot-there.kvf\nb.kv\n");
  EXPECT_EQ(asSet({folder_ + "/b.kvf", folder_ + "/x.kvf"}), asSet(listKvfFiles(folder_)));

  writeFile(folder_ + "/trans.txt", "a.kvf\nb.kvf\nx.kvf\n");
  EXPECT_TRUE(listKvfFiles(folder_).isEmpty());
  QFile::remove(folder_ + "/trans.txt");
  // Without trans.txt nothing counts as converted: a.kvf, b.kvf and the folder x.kvf are all
  // listed.
  EXPECT_EQ(3, listKvfFiles(folder_).size());

  EXPECT_TRUE(listKvfFiles(folder_ + "/a.kvf").isEmpty());
  EXPECT_TRUE(listKvfFiles(root_.path() + "/none").isEmpty());
}

TEST_F(KvfConvertTest, TheConverterGetsItsArgumentsInOrder) {
  writeFile(folder_ + "/a.kvf");
  writeFile(folder_ + "/b.kvf");
  writeFile(folder_ + "/trans.txt", "a.kvf\n");
  for (const bool stamp : {true, false}) {
    SCOPED_TRACE(stamp);
    ASSERT_TRUE(startKvfConverter(folder_, converter_, stamp));
    EXPECT_EQ((QStringList{"--cmd=t2m", "--progress-only=true",
                           stamp ? "--addTimeStamp=true" : "--addTimeStamp=false",
                           "--multiKvf=" + folder_ + "/b.kvf", "--mp4=" + folder_ + "/"}),
              recordedArgs());
  }
  writeFile(folder_ + "/c.kvf");
  ASSERT_TRUE(startKvfConverter(folder_, converter_, false));
  const QStringList args = recordedArgs();
  ASSERT_EQ(5, args.size());
  // With two recordings the order within the list is open, so the prefix is cut off and the paths
  // are compared as a set.
  const QStringList list = args[3].mid(QString("--multiKvf=").size()).split('&');
  EXPECT_EQ(asSet({folder_ + "/b.kvf", folder_ + "/c.kvf"}), asSet(list));
}

TEST_F(KvfConvertTest, NothingToConvertStartsNothing) {
  writeFile(folder_ + "/notes.txt");
  EXPECT_FALSE(startKvfConverter(folder_, converter_, false));
  EXPECT_FALSE(startKvfConverter("", converter_, false));
  writeFile(folder_ + "/a.kvf");
  writeFile(folder_ + "/trans.txt", "a.kvf\n");
  EXPECT_FALSE(startKvfConverter(folder_, converter_, false));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(root_.path() + "/args.txt"));
}

TEST_F(KvfConvertTest, ANameWithTheListSeparatorIsNotPassed) {
  QtLogCapture log;
  writeFile(folder_ + "/me&you.kvf");
  EXPECT_FALSE(startKvfConverter(folder_, converter_, false));
  // The skipped file stays in the folder, so the second start below logs it again and the count
  // becomes 2.
  EXPECT_EQ(1, log.count("not passed, its name holds &"));
  writeFile(folder_ + "/plain.kvf");
  ASSERT_TRUE(startKvfConverter(folder_, converter_, false));
  // value(3) gives an empty string when fewer arguments were recorded, so the comparison fails
  // without an index out of range.
  EXPECT_EQ("--multiKvf=" + folder_ + "/plain.kvf", recordedArgs().value(3));
  EXPECT_EQ(2, log.count("not passed, its name holds &"));
}

}  // namespace
