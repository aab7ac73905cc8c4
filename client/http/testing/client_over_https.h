#pragma once

// The REST client on its own thread behind the sender, as the program runs
// it, against the fake account platform and meeting service over HTTPS,
// with the client's real log installed, for tests that check what the
// service received and that no secret they set reaches the log file.

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "nyx_os/testing/outside_tool.h"
#include "shell/client_log.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/thread_handover.h"

namespace client_over_https {

using rtcimp::testing::RestServiceFixture;

inline bool waitFor(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The handle's signals as the windows get them: queued onto the test's
// thread, so that reading them needs no lock.
class GuiSpy : public QList<QVariantList> {
 public:
  template <typename Sender, typename Signal>
  GuiSpy(Sender* sender, Signal signal) {
    QObject::connect(
        sender, signal, &receiver_,
        [this](auto... args) { append(QVariantList{QVariant::fromValue(args)...}); },
        Qt::QueuedConnection);
  }

 private:
  QObject receiver_;
};

// The handle on the HTTP thread behind the sender, as the program runs it,
// and the client log the program writes.
class ClientOverHttps : public ::testing::Test {
 protected:
  ClientOverHttps() : service_(RestServiceFixture::kHttps) { registerHttpMetaTypes(); }

  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("python3"), "python3");
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
    ASSERT_TRUE(service_.ok()) << service_.error();
    previous_ = qInstallMessageHandler(&logMessageHandler);
    ASSERT_TRUE(initLogFile());
    handle_.setCaFile(QString::fromStdString(service_.ca()));
    handle_.setDataRoot(root_.path() + "/");
    sender_.initConnect(&handle_);
    handle_.moveToThread(&thread_);
    thread_.start();
  }
  void TearDown() override {
    if (thread_.isRunning()) {
      runOnThread(&thread_, [this] { handle_.moveToThread(qApp->thread()); });
      thread_.quit();
      thread_.wait();
    }
    qInstallMessageHandler(previous_);
  }

  QString site() const { return QString::fromStdString(service_.url()); }
  // Something the handle's thread answers, asked from the test.
  template <typename T>
  T onHandleThread(const std::function<T()>& f) {
    T result{};
    runOnThread(&thread_, [&] { result = f(); });
    return result;
  }
  // The log file as written so far; every secret the test set is looked
  // for in it.
  void expectNoSecretInLog(const QStringList& secrets) {
    const QByteArray log = readFile(clientLog().currentPath());
    ASSERT_FALSE(log.isEmpty());
    for (const QString& secret : secrets)
      EXPECT_FALSE(log.contains(secret.toUtf8())) << secret.toStdString();
  }

  RestServiceFixture service_;
  QTemporaryDir root_;
  CHttpHandle handle_;
  HttpSender sender_;
  QThread thread_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace client_over_https
