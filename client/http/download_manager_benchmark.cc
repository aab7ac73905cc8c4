// 200 site files of 64 KiB from the fake service over HTTPS through the
// download manager, against the same GETs through a bare
// QNetworkAccessManager (the same TLS settings) that writes each body to
// the same file with a plain QFile.

#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include "benchmark/benchmark.h"
#include "http/download_manager.h"
#include "http/testing/service_loop.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace {

// The addresses number their files from 0, so the last one is f199.bin. BM_DownloadManager looks
// for that name as a literal, so a change of this count has to change the literal too.
const int kFiles = 200;
const int kSize = 64 * 1024;

// Both point at locals of main and are set before the benchmarks run, so they hold only while
// RunSpecifiedBenchmarks is on the stack.
rtcimp::testing::RestServiceFixture* g_service = nullptr;
QTemporaryDir* g_folder = nullptr;

QList<QUrl> addresses() {
  QList<QUrl> urls;
  for (int i = 0; i < kFiles; ++i) {
    // Each address gets its own last segment, so a run writes 200 separate files instead of
    // replacing one. The first is .../site/files/65536/f0.bin.
    urls << QUrl(QString::fromStdString(g_service->url()) + "/site/files/" +
                 QString::number(kSize) + "/f" + QString::number(i) + ".bin");
  }
  return urls;
}

template <typename Done>
void runUntil(Done done) {
  // Both benchmarks test their condition again after this returns, so a wait that ended early
  // would show as an error and not as a fast run.
  runServiceLoopUntil(g_service, done);
}

// The manager and its certificates are set up outside the timed loop. The connections are not: the
// first GETs open them inside it, so the handshakes count.
void BM_DownloadManager(benchmark::State& state) {
  const QList<QUrl> urls = addresses();
  DownloadManager manager(g_folder->path() + "/manager");
  manager.setCaFile(QString::fromStdString(g_service->ca()));
  bool ended = false;
  QObject::connect(&manager, &DownloadManager::sig_downloadFinished, [&ended] { ended = true; });
  for (auto _ : state) {
    ended = false;
    manager.startDownloads(urls);
    runUntil([&] { return ended; });
    // The end signal also comes when downloads failed, so the last address's file is looked for as
    // well.
    if (!ended || !QFile::exists(manager.saveDir() + "f199.bin"))
      state.SkipWithError("not every download ended");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
// Real time is used because much of the work is waiting for the service, which this thread's CPU
// time would leave out.
BENCHMARK(BM_DownloadManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BareManagerWritingFiles(benchmark::State& state) {
  const QList<QUrl> urls = addresses();
  const QString folder = g_folder->path() + "/bare/";
  QDir().mkpath(folder);
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
  cas << QSslCertificate::fromPath(QString::fromStdString(g_service->ca()));
  // setCaCertificates replaces the whole list, which is why the system's certificates are gathered
  // first and the service's one is added to them.
  conf.setCaCertificates(cas);
  QNetworkAccessManager manager;
  int saved = 0;
  int ended = 0;
  QObject::connect(&manager, &QNetworkAccessManager::finished,
                   [&](QNetworkReply* reply) {
                     QFile file(folder + reply->url().fileName());
                     if (reply->error() == QNetworkReply::NoError &&
                         file.open(QIODevice::WriteOnly)) {
                       file.write(reply->readAll());
                       ++saved;
                     }
                     // Failed replies count here too, so the wait ends whatever the outcomes;
                     // saved then tells whether all 200 were written.
                     ++ended;
                     reply->deleteLater();
                   });
  for (auto _ : state) {
    saved = ended = 0;
    for (const QUrl& url : urls) {
      QNetworkRequest request(url);
      request.setSslConfiguration(conf);
      manager.get(request);
    }
    runUntil([&] { return ended == kFiles; });
    if (saved != kFiles)
      state.SkipWithError("not every GET was saved");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_BareManagerWritingFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Declared before the service and the application, so the folder is removed after both are gone.
  QTemporaryDir folder;
  // The data root the manager reads its settings from.
  setenv("CORVALA_HOME", folder.path().toLocal8Bit().constData(), 1);
  QCoreApplication app(argc, argv);
  // The log and the success lines would measure the terminal.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // The manager's success lines go nowhere; the figures to the terminal.
  const int console = dup(1);
  // The duplicate keeps the terminal reachable once freopen has pointed descriptor 1 at /dev/null.
  if (console < 0 || !freopen("/dev/null", "w", stdout))
    return 1;
  // Opening the duplicate through /proc gives the reporter a C++ stream on the terminal; this path
  // exists on Linux only.
  std::ofstream figures("/proc/self/fd/" + std::to_string(console));
  rtcimp::testing::RestServiceFixture service(rtcimp::testing::RestServiceFixture::kHttps);
  if (!service.ok()) {
    fprintf(stderr, "fake service: %s\n", service.error().c_str());
    return 1;
  }
  g_service = &service;
  g_folder = &folder;
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&figures);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
