#pragma once

// A stand-in for the web-service client behind the request front end, for
// widget tests: it takes the invitation, device and live requests that leave as
// HttpSender signals, keeps a journal of them, and answers each with the
// reply scripted for its kind, emitted as CHttpHandle::instance()'s reply
// signal from a thread of its own, so that the widgets get it queued as
// they get the real one. A request without a script stays unanswered (a
// silent service).

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "testing/thread_handover.h"

class ScriptedHttpHandle : public QObject {
 public:
  // One request as it left the front end: its kind and its arguments.
  struct Request {
    QString kind;
    QStringList args;
  };

  ScriptedHttpHandle() {
    registerHttpMetaTypes();
    thread_.start();
    HttpSender* s = HttpSender::instance();
    connect(s, &HttpSender::sig_getInviteTypes, this,
            [this](QString url) { take("invite_types", {url}); });
    connect(s, &HttpSender::sig_inviteDevice, this,
            [this](QString url, QString token, QString room, QString user, QString call,
                   QString addr) {
              take("invite_device", {url, token, room, user, call, addr});
            });
    connect(s, &HttpSender::sig_http_search_outgoing_devs, this,
            [this](QString url, QString site, QString proto, QString tag, QString count) {
              take("search_devs", {url, site, proto, tag, count});
            });
    connect(s, &HttpSender::sig_http_invite_outgoing_devs, this,
            [this](QString url, QString site, QString dev, QString room, QString token) {
              take("invite_devs", {url, site, dev, room, token});
            });
    connect(s, &HttpSender::sig_getDefPubUrl, this,
            [this](QString url, QString session, QString room) {
              take("def_pub_url", {url, session, room});
            });
    connect(s, &HttpSender::sig_createUserLive, this,
            [this](QString url, QString token, QString room, QString creator, QString name) {
              take("create_live", {url, token, room, creator, name});
            });
    connect(s, &HttpSender::sig_destroyUserLive, this,
            [this](QString url, QString room, QString liver) {
              take("destroy_live", {url, room, liver});
            });
    connect(s, &HttpSender::sig_getLiveByRoomid, this,
            [this](QString url, QString room) { take("live_by_room", {url, room}); });
  }
  ~ScriptedHttpHandle() override {
    disconnect(HttpSender::instance(), nullptr, this, nullptr);
    thread_.quit();
    thread_.wait();
  }

  // The answer to the coming requests of |kind|: it gets the request's
  // arguments and emits the reply through CHttpHandle::instance(). Runs on
  // the double's thread.
  using Answer = std::function<void(const QStringList& args)>;
  void script(const QString& kind, Answer answer) {
    QMutexLocker lock(&mutex_);
    answers_[kind] = std::move(answer);
  }

  // Scripts for the kinds the invite page sends.
  void answerInviteTypes(InviteTypes reply) {
    script("invite_types", [reply](const QStringList&) {
      Q_EMIT CHttpHandle::instance()->sig_get_invite_types(true, reply);
    });
  }
  // Each protocol bit's devices, by the bit's decimal text.
  void answerSearch(QMap<QString, OutgoingDevs> byProtocol) {
    script("search_devs", [byProtocol](const QStringList& args) {
      Q_EMIT CHttpHandle::instance()->sig_search_devs_respond(true, byProtocol.value(args[2]));
    });
  }
  void answerInviteDevs(int ret) {
    script("invite_devs", [ret](const QStringList& args) {
      InviteDevRespond reply;
      reply.ret = ret;
      reply.device_id = args[2];
      Q_EMIT CHttpHandle::instance()->sig_invite_devs_respond(ret == 0, reply);
    });
  }

  // Scripts for the kinds the live page sends: each reply as given.
  void answerDefPubUrl(GetDefPubUrlRespond reply) {
    script("def_pub_url", [reply](const QStringList&) {
      Q_EMIT CHttpHandle::instance()->sig_get_def_pub_url(reply.ret == 0, reply);
    });
  }
  void answerCreateLive(CreateLiveRespond reply) {
    script("create_live", [reply](const QStringList&) {
      Q_EMIT CHttpHandle::instance()->sig_create_user_liver(reply.ret == 0, reply);
    });
  }
  void answerDestroyLive(int ret) {
    script("destroy_live", [ret](const QStringList&) {
      DestroyLiveRespond reply;
      reply.ret = ret;
      Q_EMIT CHttpHandle::instance()->sig_destroy_user_liver(ret == 0, reply);
    });
  }
  // The room's list; an entry's empty room id becomes the asked room's.
  void answerLiveByRoom(GetRoomLiveRespond reply) {
    script("live_by_room", [reply](const QStringList& args) {
      GetRoomLiveRespond r = reply;
      for (LiveStreamInfo& live : r.lives)
        if (live.room_id.isEmpty())
          live.room_id = args[1];
      Q_EMIT CHttpHandle::instance()->sig_getlive_by_roomid(r.ret == 0, r);
    });
  }

  QList<Request> journal() const {
    QMutexLocker lock(&mutex_);
    return journal_;
  }
  QList<Request> journal(const QString& kind) const {
    QList<Request> out;
    for (const Request& r : journal())
      if (r.kind == kind)
        out << r;
    return out;
  }
  // Returns once every answer posted so far has been emitted.
  void drain() { runOnThread(&thread_, [] {}); }

 private:
  void take(const QString& kind, const QStringList& args) {
    Answer answer;
    {
      QMutexLocker lock(&mutex_);
      journal_ << Request{kind, args};
      answer = answers_.value(kind);
    }
    if (answer)
      postToThread(&thread_, [answer, args] { answer(args); });
  }

  QThread thread_;
  mutable QMutex mutex_;
  QMap<QString, Answer> answers_;
  QList<Request> journal_;
};
