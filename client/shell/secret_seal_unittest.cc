#include "shell/secret_seal.h"

#include <sys/stat.h>

#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gtest/gtest.h"
#include "shell/app_dir.h"
#include "testing/qt_log_capture.h"

namespace {

class SecretSealTest : public testing::Test {
 protected:
  QString keyFile(const char* name = "client.key") const {
    return dir_.path() + "/keys/" + name;
  }
  QTemporaryDir dir_;
};

int modeOf(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0
             ? int(st.st_mode & 0777)
             : -1;
}

TEST_F(SecretSealTest, RoundTripsAndMakesThePrivateKeyFileOnce) {
  SecretSeal seal(keyFile());
  EXPECT_EQ(-1, modeOf(keyFile()));  // nothing until first use
  for (const QString& clear :
       {QString("pw"), QString::fromUtf8("密码 with spaces"),
        QString(1000, 'x'), QString::fromUtf8("a\0b", 3)}) {
    const QString sealed = seal.seal(clear);
    EXPECT_TRUE(sealed.startsWith("sealed1:"));
    // A text of a few letters can stand in any random text by chance.
    if (clear.size() >= 8) {
      EXPECT_FALSE(sealed.contains(clear));
    }
    EXPECT_EQ(clear, seal.unseal(sealed));
    EXPECT_NE(sealed, seal.seal(clear));  // a fresh nonce each time
  }
  EXPECT_EQ(QString(), seal.seal(QString()));
  EXPECT_EQ(0600, modeOf(keyFile()));
  EXPECT_EQ(0700, modeOf(dir_.path() + "/keys"));
  QFile f(keyFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray key = f.readAll();
  EXPECT_EQ(32, key.size());

  // Another seal of the same file keeps the key.
  const QString sealed = seal.seal("pw");
  SecretSeal again(keyFile());
  EXPECT_EQ(QString("pw"), again.unseal(sealed));
  f.seek(0);
  EXPECT_EQ(key, f.readAll());
}

TEST_F(SecretSealTest, WhatItCannotOpenGivesEmptyTextAndOneLogLine) {
  SecretSeal seal(keyFile());
  SecretSeal foreign(keyFile("other.key"));
  const QString sealed = seal.seal("CLEAR-SECRET");
  QByteArray raw =
      QByteArray::fromBase64(sealed.mid(int(strlen("sealed1:"))).toLatin1());
  auto damaged = [&](int index) {
    QByteArray copy = raw;
    copy[index] = char(copy[index] ^ 0x01);
    return "sealed1:" + QString::fromLatin1(copy.toBase64());
  };
  const QString cases[] = {
      damaged(0),                                // nonce
      damaged(12),                               // cipher text
      damaged(raw.size() - 1),                   // tag
      sealed.left(sealed.size() - 4),            // cut
      sealed + "AAAA",                           // longer
      sealed.mid(0, 20) + "*" + sealed.mid(21),  // not Base64
      QString(sealed).replace("sealed1:", "sealed2:"),
      "sealed1:",
      "sealed1:AAAA",
      "CLEAR-SECRET",
      QString(),
  };
  for (const QString& text : cases) {
    QtLogCapture log;
    EXPECT_EQ(QString(), seal.unseal(text)) << text.toStdString();
    EXPECT_EQ(1, log.lines().size()) << text.toStdString();
    EXPECT_FALSE(log.all().contains("CLEAR-SECRET"));
    EXPECT_FALSE(log.all().contains(text.mid(8, 10)) && text.size() > 18);
  }
  QtLogCapture log;
  EXPECT_EQ(QString(), foreign.unseal(sealed));
  EXPECT_EQ(1, log.lines().size());
}

TEST_F(SecretSealTest, AKeyFileOfTheWrongSizeSealsNothing) {
  QDir().mkpath(dir_.path() + "/keys");
  QFile f(keyFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("short");
  f.close();
  SecretSeal seal(keyFile());
  QtLogCapture log;
  EXPECT_EQ(QString(), seal.seal("pw"));
  EXPECT_EQ(1, log.lines().size());
}

TEST_F(SecretSealTest, KeyFileIsMadeOnceByThreeThreads) {
  // Three seals of one file (as three processes would) and one shared seal,
  // all first used at once.
  std::vector<std::unique_ptr<SecretSeal>> seals;
  for (int i = 0; i < 3; ++i)
    seals.push_back(std::make_unique<SecretSeal>(keyFile()));
  SecretSeal shared(keyFile());
  std::vector<QString> own(3), viaShared(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      own[i] = seals[i]->seal(QString("secret %1").arg(i));
      viaShared[i] = shared.seal(QString("shared %1").arg(i));
    });
  }
  for (auto& t : threads)
    t.join();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(QString("secret %1").arg(i), seals[j]->unseal(own[i]));
      EXPECT_EQ(QString("shared %1").arg(i), seals[j]->unseal(viaShared[i]));
    }
  }
  EXPECT_EQ(QStringList{"client.key"},
            QDir(dir_.path() + "/keys").entryList(QDir::Files));
}

// The process's seal, its folders and its key file, first used by three
// threads at once.
TEST(SecretSealInstanceTest,
     FirstUseFromThreeThreadsSharesOneKeyInTheDataRoot) {
  std::vector<QString> sealed(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      sealed[i] = SecretSeal::instance().seal(QString::number(i));
    });
  }
  for (auto& t : threads)
    t.join();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(QString::number(i), SecretSeal::instance().unseal(sealed[i]));
  EXPECT_EQ(0600, modeOf(getDataPath() + "keys/client.key"));
  EXPECT_EQ(0700, modeOf(getDataPath() + "keys"));
}

}  // namespace
