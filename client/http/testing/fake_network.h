#pragma once

// A network manager for the REST client's tests that answers nothing by
// itself: it keeps every request (address, headers, operation, body) and
// its reply, and the test answers each reply when it chooses, on the
// reply's own thread.

#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>

#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "testing/thread_handover.h"

namespace fake_network {

// Replies the tests made that have been destroyed.
inline std::atomic<int> g_released{0};

// Qt's network-status plugins start threads of their own (D-Bus, bearer)
// whose hand-offs the race checker cannot see; the tests need none of them.
// Called before the first manager is made (the platform plugin is loaded
// by then), so that they are never loaded.
inline void withoutNetworkStatusPlugins() {
  QCoreApplication::setLibraryPaths({});
}

// A reply the test answers: its body and error are set when it finishes.
class FakeReply : public QNetworkReply {
 public:
  FakeReply(const QNetworkRequest& request,
            QObject* parent,
            QNetworkAccessManager::Operation op = QNetworkAccessManager::GetOperation)
      : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly);
  }
  ~FakeReply() override { ++g_released; }

  void answer(const QByteArray& body, NetworkError error) {
    body_ = body;
    // Worded as the network manager words its failures: with the whole
    // address.
    if (error != NoError)
      setError(error, "Error transferring " + url().toString() + " - fake failure");
    setFinished(true);
    Q_EMIT finished();
  }
  void abort() override {}
  qint64 bytesAvailable() const override {
    return body_.size() - pos_ + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = qMin<qint64>(max, body_.size() - pos_);
    memcpy(data, body_.constData() + pos_, size_t(n));
    pos_ += n;
    return n;
  }

 private:
  QByteArray body_;
  qint64 pos_ = 0;
};

// Every request the handle sends, across the managers it makes.
struct FakeService {
  std::mutex mutex;
  QList<QUrl> urls;
  QList<QNetworkRequest> requests;
  QList<QNetworkAccessManager::Operation> operations;
  QList<QByteArray> bodies;
  QList<QPointer<FakeReply>> replies;
  QList<QNetworkAccessManager*> managers;

  QUrl url(int i) {
    std::lock_guard<std::mutex> lock(mutex);
    return urls.value(i);
  }
  QNetworkRequest request(int i) {
    std::lock_guard<std::mutex> lock(mutex);
    return requests.value(i);
  }
  QByteArray body(int i) {
    std::lock_guard<std::mutex> lock(mutex);
    return bodies.value(i);
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex);
    return urls.size();
  }
  // Answers request |i| on its own thread.
  void answer(int i, const QByteArray& body,
              QNetworkReply::NetworkError error = QNetworkReply::NoError) {
    QPointer<FakeReply> r;
    {
      std::lock_guard<std::mutex> lock(mutex);
      r = replies.value(i);
    }
    ASSERT_TRUE(r);
    // Through the checked hand-over: the thread checker cannot follow the
    // reply's copy of this work through Qt's own queue.
    postToThread(r->thread(), [r, body, error] {
      if (r)
        r->answer(body, error);
    });
  }
};

class FakeManager : public MyNetworkAccessManager {
 public:
  FakeManager(FakeService* service, QObject* parent)
      : MyNetworkAccessManager(parent), service_(service) {
    std::lock_guard<std::mutex> lock(service_->mutex);
    service_->managers << this;
  }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                               QIODevice* outgoing) override {
    auto* reply = new FakeReply(request, this, op);
    const QByteArray body = outgoing ? outgoing->readAll() : QByteArray();
    std::lock_guard<std::mutex> lock(service_->mutex);
    service_->urls << request.url();
    service_->requests << request;
    service_->operations << op;
    service_->bodies << body;
    service_->replies << reply;
    return reply;
  }

 private:
  FakeService* service_;
};

// Runs the event loop until |done| holds or five seconds passed.
inline bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace fake_network
