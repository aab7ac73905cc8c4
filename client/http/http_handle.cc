/*
 * Sends requests to the meeting service and reports each outcome it has a signal for. The http_
 * and request calls build a query and hand it to send(), which tags the request with its type and
 * counts it against the current network manager. slot_finished reads the tag back and passes the
 * reply to networkFailure or to dispatch, where a parser fills a record that a signal carries out.
 * type_ holds the type used last and decides only for replies without a tag. A manager can be
 * replaced while requests run: the old one is kept in retired_ until its count in inFlight_ is
 * gone.
 */
#include "http/http_handle.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTextCodec>
#include <QUrl>

#include "http/meeting_parsers.h"

namespace {

// The bounds tagOf searches between. A request type outside them would be sent but not recognised
// in its reply.
const int kFirstTag = HTTP_REQ_LOGIN;
const int kLastTag = HTTP_REQ_UPLOAD_LOG;

}  // namespace

// Hashes the UTF-8 bytes and gives 32 lower-case hex digits, whatever the length of the text.
QString md5Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// A request's type is stored under an attribute whose number is the type itself, so the range is
// tried one number at a time and the first one set is the answer. Unset attributes give an invalid
// QVariant.
int MyNetworkAccessManager::tagOf(const QNetworkRequest& request) {
  for (int n = kFirstTag; n <= kLastTag; ++n) {
    const QVariant tag = request.attribute(QNetworkRequest::Attribute(n));
    if (tag.isValid())
      return tag.toInt();
  }
  // No tag; slot_finished then falls back on type_.
  return 0;
}

QNetworkReply* MyNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData) {
  // The reply keeps its request, and with it the tag the dispatch reads.
  return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

// Made on the first call and never deleted. It belongs to the thread of that first caller until it
// is moved.
CHttpHandle* CHttpHandle::instance() {
  static CHttpHandle* handle = new CHttpHandle(HTTP_REQ_LOGIN);
  return handle;
}

// The manager is made in the body because makeManager reads factory_, which has to be initialised
// by then.
CHttpHandle::CHttpHandle(int firstType, ManagerFactory factory)
    : QObject(nullptr), factory_(std::move(factory)), type_(firstType) {
  manager_ = makeManager();
}


MyNetworkAccessManager* CHttpHandle::makeManager() {
  MyNetworkAccessManager* m =
      factory_ ? factory_(this) : new MyNetworkAccessManager(this);
  // A factory may return a manager with another parent or none. It has to be a direct child,
  // because endRequests finds the managers that way, and as a child it is also deleted with the
  // handle.
  if (m->parent() != this)
    m->setParent(this);
  // Each manager reports to the same slot, which tells them apart by the signal's sender.
  connect(m, &QNetworkAccessManager::finished, this,
          &CHttpHandle::slot_finished);
  return m;
}

// Drops every request, also those on retired managers, and leaves the handle ready for new ones.
// The dropped requests get no result signal, so a caller must not go on waiting for one.
void CHttpHandle::endRequests() {
  const QList<QNetworkAccessManager*> managers =
      findChildren<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
  // Nothing of the dropped replies reaches this handle: a deleted reply
  // says finished to whoever still listens.
  for (QNetworkAccessManager* m : managers) {
    for (QNetworkReply* reply : m->findChildren<QNetworkReply*>())
      disconnect(reply, nullptr, this, nullptr);
    // The manager's own finished() leads to slot_finished and has to be cut off as well as the
    // replies' signals.
    disconnect(m, nullptr, this, nullptr);
  }
  qDeleteAll(downloads_);
  downloads_.clear();
  downloadByTarget_.clear();
  // Both are keyed by manager pointers. Cleared before the managers are deleted, so a new manager
  // that happens to get an old address does not inherit a count or a retirement.
  inFlight_.clear();
  retired_.clear();
  qDeleteAll(managers);
  // Reset so that it cannot point at a manager deleted just above.
  uploadManager_ = nullptr;
  manager_ = makeManager();
}

// The earlier certificates go first, so an empty path or a file without a PEM certificate leaves
// just the system's store in use. Requests already sent keep the settings they were made with.
void CHttpHandle::setCaFile(const QString& path) {
  extraCa_.clear();
  if (path.isEmpty())
    return;
  const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
  if (extra.isEmpty()) {
    qWarning().noquote() << "no certificate in caFile" << path;
    return;
  }
  // The system store is read once here: reading it for every request cost
  // a scan of the certificate folder each time.
  extraCa_ = QSslConfiguration::systemCaCertificates() + extra;
}

// Requires a verified peer and TLS 1.2 or later, starting from the configuration the request
// already has.
void CHttpHandle::SetSslConfig(QNetworkRequest& request) {
  QSslConfiguration conf = request.sslConfiguration();
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  conf.setProtocol(QSsl::TlsV1_2OrLater);
  // setCaCertificates replaces the list, which is why extraCa_ holds the system's certificates and
  // the operator's together. Empty, it leaves Qt's default in force.
  if (!extraCa_.isEmpty())
    conf.setCaCertificates(extraCa_);
  request.setSslConfiguration(conf);
}

// Joins the texts as they are, so the site must come without a trailing slash, and parses the
// result strictly: a site with a space in it is refused instead of being corrected. A refused
// address comes back as an empty QUrl, which send() tests for.
QUrl CHttpHandle::address(int type,
                          const QString& site,
                          const QString& path,
                          const QList<Field>& query) {
  const QString address = site + path + encodedQuery(query);
  const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  if (!url.isValid()) {
    // The address itself stays out of this line, since its query can hold a password digest or a
    // token.
    qWarning().noquote() << "invalid site address, type=" << type;
    return QUrl();
  }
  // Warns once for each request type, so repeated requests do not fill the log.
  if (url.scheme() == "http" && !plainWarned_.contains(type)) {
    plainWarned_.insert(type);
    qWarning().noquote() << "request" << type
                         << "goes out unencrypted over http";
  }
  return url;
}

// Only the values are encoded; the keys are expected to be plain already. {room_id: "a b"}, {name:
// "x&y"} gives "?room_id=a%20b&name=x%26y", so a "&" in a value cannot start a new field. An empty
// list gives an empty text.
QString CHttpHandle::encodedQuery(const QList<Field>& query) {
  QString text;
  for (int i = 0; i < query.size(); ++i) {
    text += (i == 0 ? "?" : "&") + query[i].first + "=" +
            QString::fromLatin1(QUrl::toPercentEncoding(query[i].second));
  }
  return text;
}

// Builds a request with the TLS settings, the type tag and the time-out that apply at this moment.
QNetworkRequest CHttpHandle::request(int type, const QUrl& url) {
  // The braces matter: with QUrl() in their place the line would declare a function.
  QNetworkRequest request(QUrl{});
  SetSslConfig(request);
  request.setUrl(url);
  // The type is both the attribute's number and its value, as tagOf expects.
  request.setAttribute(QNetworkRequest::Attribute(type), type);
  // A transfer that stalls for this long is aborted and finishes with an error, so its caller is
  // answered through slot_finished like any other failure.
  request.setTransferTimeout(transferTimeoutMs_);
  return request;
}

// The one way out for the requests of this file. The answer comes later through slot_finished,
// except for an unusable address, whose failure signal is emitted before this call returns.
void CHttpHandle::send(int type,
                       const QString& site,
                       const QString& path,
                       const QList<Field>& query) {
  const QUrl url = address(type, site, path, query);
  if (!url.isValid()) {
    // Answered as a request the network layer could not make, so that a
    // caller waiting for the result hears of it.
    networkFailure(type, int(QNetworkReply::ProtocolUnknownError));
    return;
  }
  // Counted under the manager that made the reply, because manager_ may be another one by the time
  // the answer arrives.
  QNetworkReply* reply = manager_->get(request(type, url));
  if (reply)
    ++inFlight_[manager_];
}

// Shared by the first sign-in and the re-sign-in, which differ only in type. An empty site, or a
// name or password of more than 50 characters, ends the call with a log line: nothing is sent and
// no signal follows.
void CHttpHandle::signIn(int type,
                         const QString& user,
                         const QString& pwd,
                         QString url) {
  type_ = type;
  // The user is logged, the password is not.
  qDebug().noquote() << "login request,site=" + url + ",user=" + user;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  // Counted in UTF-16 units: 50 pass and 51 do not.
  if (user.size() > 50) {
    qDebug() << "invalid :user length > 50";
    return;
  }
  if (pwd.size() > 50) {
    qDebug() << "invalid :pwd length > 50";
    return;
  }
  if (url.endsWith('/') || url.endsWith('\\'))
    url.chop(1);
  // The password leaves as its MD5 digest in hex and not as typed.
  send(type, url, "/nyx2api/v1/auth/login",
       {{"email", user}, {"password", md5Hex(pwd)}});
}

void CHttpHandle::http_login_request(QString user, QString pwd, QString url) {
  signIn(HTTP_REQ_LOGIN, user, pwd, url);
}

// Goes to the same address as http_login_request, but its type brings the result out through
// sig_relogin_token instead of sig_http_login_respond.
void CHttpHandle::http_relogin_request(QString user, QString pwd, QString url) {
  signIn(HTTP_REQ_RELOGIN, user, pwd, url);
}

// Answered through sig_http_login_respond, as a sign-in with a password is, so listeners cannot
// tell the two apart by the signal. The session id is left out of the log.
void CHttpHandle::http_login_by_session(QString url, QString session_id) {
  type_ = HTTP_REQ_LOGIN_BY_SESSION;
  qDebug().noquote() << "login by session,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/auth/single_login",
       {{"session_id", session_id}});
}

// False means that nothing was sent and no signal will come. True means the request was handed to
// send(): an address that turns out invalid still returns true and is answered by
// sig_room_token_respond with false.
bool CHttpHandle::requestRoomToken(QString url, QString roomId, QString name) {
  if (url.isEmpty() || roomId.isEmpty() || name.isEmpty()) {
    qDebug() << "requestRoomToken url , roomid or name is empty";
    return false;
  }
  type_ = HTTP_REQ_ROOM_TOKEN;
  send(type_, url, "/nyx2api/v1/auth/get_room_token",
       {{"room_id", roomId}, {"name", name}});
  return true;
}

// A failed transfer is not signalled for this type, because networkFailure has no case for it. A
// reply that arrives is signalled through sig_check_update_respond, also when it cannot be parsed.
void CHttpHandle::http_check_update_request(QString sel_version,
                                            QString site_id,
                                            QString app_scheme,
                                            QString url) {
  type_ = HTTP_REQ_CHECK_UPDATE;
  qDebug().noquote() << "check update request,site=" + url + ",site_id=" +
                            site_id + "app_scheme" + app_scheme;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/system/get_version",
       {{"self_version", sel_version},
        {"client_type", "pc"},
        {"site_id", site_id},
        {"app_scheme", app_scheme}});
  qDebug() << "requestUpdate end";
}

// Both a failed transfer and a reply end in sig_user_define_respond; an empty site ends in
// neither.
void CHttpHandle::http_define_info_request(QString url,
                                           QString sel_version,
                                           QString site_id,
                                           uint32 timestamp) {
  type_ = HTTP_REQ_USER_DEFINE_INFO;
  qDebug().noquote() << "get user define info request,site=" + url +
                            ",site_id=" + site_id + "timestamp:" +
                            QString::number(timestamp);
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/system/get_rtc_user_defined_info",
       {{"version", sel_version}, {"client_type", "pc"}, {"site_id", site_id}});
}

// The log line names the site alone, since the session id and the room token are credentials.
void CHttpHandle::http_refresh_session(QString url,
                                       QString session_id,
                                       QString token) {
  type_ = HTTP_REQ_REFRESH_SESSION;
  qDebug().noquote() << "refresh_session,site=" + url;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/auth/refresh",
       {{"session_id", session_id}, {"room_token", token}});
}

// isLgoin chooses the type and with it the signal: sig_get_param_respond_login when true,
// sig_get_param_respond when false. The request on the wire is the same. The return value means
// what it does in requestRoomToken.
bool CHttpHandle::requestParams(QString url,
                                QString roomId,
                                bool check_master,
                                QString seesion_id,
                                bool isLgoin) {
  if (url.isEmpty() || roomId.isEmpty()) {
    qDebug() << "requestParams url , roomid is empty";
    return false;
  }
  type_ = isLgoin ? HTTP_REQ_ROOM_PARAMS_LOGIN : HTTP_REQ_ROOM_PARAMS_JOIN;
  QList<Field> query{{"room_id", roomId},
                     {"check_have_host", check_master ? "true" : "false"}};
  // Left out when empty, so that the service sees no session field at all instead of a blank one.
  if (!seesion_id.isEmpty())
    query << Field{"session_id", seesion_id};
  send(type_, url, "/nyx2api/v1/room/get_room_params", query);
  return true;
}

// The outcome comes through sig_room_pass_invalidate in either case, with its flag telling whether
// the reply was parsed, and the record's ret carrying the code.
void CHttpHandle::http_room_pass_validate(QString url,
                                          QString room_id,
                                          QString password) {
  type_ = HTTP_REQ_ROOM_PASS_VALIDATE;
  qDebug().noquote() << "room_pass_validate,site=" + url + ",room_id=" + room_id;
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/room/room_pass_validate",
       {{"room_id", room_id}, {"password", password}});
}

// Locks and unlocks with the same request; the is_lock field carries "true" or "false" as text.
void CHttpHandle::http_room_lock(QString url,
                                 QString room_id,
                                 QString seesion_id,
                                 bool is_lock) {
  type_ = HTTP_REQ_ROOM_LOCK;
  qDebug().noquote() << "room_lock,site=" + url + ",room_id=" + room_id +
                            ",is_lock" + (is_lock ? "true" : "false");
  if (url.isEmpty()) {
    qDebug() << "url is empty";
    return;
  }
  send(type_, url, "/nyx2api/v1/room/room_lock",
       {{"room_id", room_id},
        {"session_id", seesion_id},
        {"is_lock", is_lock ? "true" : "false"}});
}

namespace {

// The reply's error text names the whole address, whose query may carry a
// password digest, a session id or a token: the logged text keeps the
// address without its query.
QString loggedErrorString(const QNetworkReply* reply) {
  QString text = reply->errorString();
  const QUrl url = reply->url();
  if (!url.hasQuery())
    return text;
  const QString bare = url.adjusted(QUrl::RemoveQuery).toString();
  // The same address can be written decoded, for display or percent-encoded, and a spelling that
  // was not tried would keep its query in the log.
  for (const QString& form :
       {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())})
    text.replace(form, bare);
  return text;
}

}  // namespace

// Works out the reply's type, settles the count of its manager, answers the caller, and last
// replaces or releases managers. That order keeps a manager alive until the signals for its reply
// have been emitted.
void CHttpHandle::slot_finished(QNetworkReply* reply) {
  if (!reply)
    return;
  qDebug().noquote() << "http respond code = " +
                            QString::number(int(reply->error())) +
                            ",errstr = " + loggedErrorString(reply);
  const int tag = MyNetworkAccessManager::tagOf(reply->request());
  // The tag wins over type_, since requests overlap. If a sign-in is followed by a room token
  // request, type_ names the token request when the sign-in's reply arrives, and the tag still
  // leads it to the right parser.
  if (tag != 0) {
    if (tag != type_)
      qDebug().noquote() << "vars:" << tag << "_r_type" << type_;
    type_ = tag;
  }
  const int type = type_;

  // The manager whose finished() brought the reply; a reply handed in
  // directly names its own.
  QNetworkAccessManager* owner = qobject_cast<QNetworkAccessManager*>(sender());
  // Without a sending manager the reply is asked for its own, so the count below is kept for it
  // too.
  if (!owner)
    owner = reply->manager();
  // The entry is removed at zero, because its mere presence means that the manager is still busy.
  // Managers without an entry were not counted by send() and are left alone.
  if (inFlight_.contains(owner) && --inFlight_[owner] <= 0)
    inFlight_.remove(owner);

  const QNetworkReply::NetworkError error = reply->error();
  // Tested before the error, as these downloads end in finishHeadDownload whether they succeeded
  // or not and must not reach networkFailure.
  if (downloads_.contains(reply)) {
    finishHeadDownload(reply, error != QNetworkReply::NoError);
  } else if (error != QNetworkReply::NoError) {
    qDebug().noquote() << "request" << type << "failed:" << loggedErrorString(reply);
    networkFailure(type, int(error));
  } else {
    dispatch(type, reply);
  }
  // Deleted later and not at once, since the signal that led here is still being delivered.
  reply->deleteLater();

  // Only an error on the current manager replaces it. If three requests of one manager fail this
  // way, the first retires it and the other two find it already retired, so one new manager is
  // made and not three.
  if (error == QNetworkReply::UnknownNetworkError && owner == manager_) {
    // The old manager stays until its replies in flight are answered, so
    // none of them goes unanswered; new requests use a fresh one.
    manager_->clearAccessCache();
    retired_.insert(manager_);
    manager_ = makeManager();
  }
  // Also covers a manager retired a moment ago: when the failed reply was its only one, the count
  // is already gone and it is released in the same call.
  if (retired_.contains(owner) && !inFlight_.contains(owner)) {
    retired_.remove(owner);
    owner->deleteLater();
  }
}

// Answers a request that got no usable reply. The signal is the one a reply would have used, with
// false and a record that is empty but for ret, which holds the QNetworkReply error code: a
// refused connection arrives as ret 1. Some types have no such signal and are at most logged.
void CHttpHandle::networkFailure(int type, int error) {
  switch (type) {
    case HTTP_REQ_LOGIN:
    case HTTP_REQ_LOGIN_BY_SESSION: {
      LoginRespond r;
      r.ret = error;
      Q_EMIT sig_http_login_respond(false, r);
      break;
    }
    // Apart from the sign-ins above, because a re-sign-in has its own signal.
    case HTTP_REQ_RELOGIN: {
      LoginRespond r;
      r.ret = error;
      Q_EMIT sig_relogin_token(false, r);
      break;
    }
    case HTTP_REQ_ROOM_TOKEN: {
      RoomToken r;
      r.ret = error;
      Q_EMIT sig_room_token_respond(false, r);
      break;
    }
    case HTTP_REQ_USER_DEFINE_INFO: {
      UserDefInfo r;
      r.ret = error;
      Q_EMIT sig_user_define_respond(false, r);
      break;
    }
    case HTTP_REQ_REFRESH_SESSION: {
      RefreshSession r;
      r.ret = error;
      Q_EMIT sig_refresh_session(false, r);
      break;
    }
    case HTTP_REQ_ROOM_PARAMS_JOIN:
    case HTTP_REQ_ROOM_PARAMS_LOGIN: {
      ParamInfo r;
      r.ret = error;
      // One record type serves both requests, and the type decides which listener hears of it.
      if (type == HTTP_REQ_ROOM_PARAMS_LOGIN)
        Q_EMIT sig_get_param_respond_login(false, r);
      else
        Q_EMIT sig_get_param_respond(false, r);
      break;
    }
    case HTTP_REQ_ROOM_PASS_VALIDATE: {
      PassValidate r;
      r.ret = error;
      Q_EMIT sig_room_pass_invalidate(false, r);
      break;
    }
    case HTTP_REQ_ROOM_LOCK: {
      RoomLock r;
      r.ret = error;
      Q_EMIT sig_room_lock_respond(false, r);
      break;
    }
    case HTTP_REQ_SEARCH_OUTGOING_DEVS:
    case HTTP_REQ_ENUM_BIT_DATA:
    case HTTP_REQ_INVITE_OUTGOING_DEV:
      // Their callers watch their own time-outs.
      break;
    case HTTP_REQ_INVITED_LIST: {
      GetInviteListRespond r;
      r.ret = error;
      Q_EMIT sig_get_invite_list(false, r);
      break;
    }
    case HTTP_REQ_INVITE_DEVICE: {
      InviteDevice r;
      r.ret = error;
      Q_EMIT sig_invite_device(false, r);
      break;
    }
    case HTTP_REQ_INVITE_STATUS:
      // The state query reports a failed transfer with the record as it
      // starts (ret 0).
      Q_EMIT sig_get_invite_status(false, InviteStatus());
      break;
    case HTTP_REQ_INVITE_TYPES: {
      InviteTypes r;
      r.ret = error;
      Q_EMIT sig_get_invite_types(false, r);
      break;
    }
    case HTTP_REQ_CREATE_LIVE: {
      CreateLiveRespond r;
      r.ret = error;
      Q_EMIT sig_create_user_liver(false, r);
      break;
    }
    case HTTP_REQ_DESTROY_LIVE: {
      DestroyLiveRespond r;
      r.ret = error;
      Q_EMIT sig_destroy_user_liver(false, r);
      break;
    }
    case HTTP_REQ_LIVE_BY_ROOM: {
      GetRoomLiveRespond r;
      r.ret = error;
      Q_EMIT sig_getlive_by_roomid(false, r);
      break;
    }
    case HTTP_REQ_DEFAULT_PUBLISH_URL: {
      GetDefPubUrlRespond r;
      r.ret = error;
      Q_EMIT sig_get_def_pub_url(false, r);
      break;
    }
    // This signal carries no record, so the error code is not passed on.
    case HTTP_REQ_CHECK_ENV:
      Q_EMIT sig_http_check_evninfo_respond(false);
      break;
    // From here to the feedback case a failure is only logged; a caller of these types hears
    // nothing from this method.
    case HTTP_REQ_ENVIRONMENT:
      qDebug() << "slot_finished GET_USER_INFO error";
      break;
    case HTTP_REQ_AUTH_LOGIN:
      qDebug() << "slot_finished GET_AUTH_LOGIN error";
      break;
    case HTTP_REQ_SDK_TOKEN:
      qDebug() << "slot_finished GET_ROOM_TOKEN error";
      break;
    case HTTP_REQ_HARDWARE_CODE:
      qDebug() << "slot_finished WirelessSharing error";
      break;
    case HTTP_REQ_ADDRESS_BOOK:
      qDebug() << "slot_finished AddressBook error";
      qDebug() << "slot_finished AddressBook error";
      break;
    case HTTP_REQ_HEAD_DOWNLOAD:
      qDebug() << "slot_finished DownloadUserHead error";
      break;
    case HTTP_REQ_DISCONNECT_MEMBER:
      qDebug() << "slot_finished DisconnectMember error";
      break;
    case HTTP_REQ_EXTEND_DURATION:
      qDebug() << "slot_finished ExtendDuration error";
      break;
    case HTTP_REQ_FEEDBACK:
      qDebug() << "slot_finished FeedBack error";
      qDebug() << "slot_finished FeedBack error";
      break;
    default:  // the version check and types without a case: nothing
      break;
  }
}

namespace {

// What a failed parse leaves of the record: most types carry -1 and the
// parser's text; some keep the ret they read, some the whole record.
enum class FailedParse { kRetAndText, kText, kRecord };

// Emits |signal| with the parser's verdict.
template <typename Record, typename Parser, typename Emit>
void answer(const QString& body, Parser parse, Emit emitResult,
            FailedParse failed = FailedParse::kRetAndText) {
  // A new record for each reply, so nothing of an earlier answer can show through in fields the
  // parser does not fill.
  Record record;
  QString error;
  // On success the record goes out as the parser left it, including a ret by which the service
  // itself may report a refusal. The flag tells that the reply was understood, not that the
  // request was granted.
  if (parse(body, record, error)) {
    emitResult(true, record);
    return;
  }
  // With kRetAndText a failed parse sends ret -1 and the parser's text, with kText the ret stays
  // as the parser left it and just the text is set, and with kRecord neither is touched.
  if (failed == FailedParse::kRetAndText)
    record.ret = -1;
  if (failed != FailedParse::kRecord)
    record.msg = error;
  emitResult(false, record);
}

}  // namespace

// Reads the body once, decodes it as UTF-8 and hands it to the parser for the type. Runs only for
// replies without a network error.
void CHttpHandle::dispatch(int type, QNetworkReply* reply) {
  QTextCodec* codec = QTextCodec::codecForName("utf8");
  const QString body = codec->toUnicode(reply->readAll());
  switch (type) {
    case HTTP_REQ_LOGIN:
    case HTTP_REQ_LOGIN_BY_SESSION:
      // Unlike most cases this one logs no body, since a sign-in reply holds the session id and
      // the room token. The room token case below does the same.
      answer<LoginRespond>(body, parseLoginReply,
                           [this](bool ok, const LoginRespond& r) {
                             Q_EMIT sig_http_login_respond(ok, r);
                           });
      break;
    case HTTP_REQ_ROOM_TOKEN:
      answer<RoomToken>(body, parseRoomTokenReply,
                        [this](bool ok, const RoomToken& r) {
                          Q_EMIT sig_room_token_respond(ok, r);
                        });
      break;
    case HTTP_REQ_CHECK_UPDATE:
      qDebug().noquote() << "slot_finished CHECK_UPDATE" << body;
      answer<UpdateInfo>(body, parseUpdateReply,
                         [this](bool ok, const UpdateInfo& r) {
                           Q_EMIT sig_check_update_respond(ok, r);
                         });
      break;
    case HTTP_REQ_USER_DEFINE_INFO:
      qDebug().noquote() << "slot_finished USER_DEFINE_INFO" << body;
      answer<UserDefInfo>(body, parseUserDefReply,
                          [this](bool ok, const UserDefInfo& r) {
                            Q_EMIT sig_user_define_respond(ok, r);
                          });
      break;
    case HTTP_REQ_REFRESH_SESSION:
      // The reply carries the new room token.
      qDebug().noquote() << "slot_finished REFRESH_SESSION"
                         << maskJsonText(body, QStringLiteral("room_token"));
      answer<RefreshSession>(body, parseRefreshReply,
                             [this](bool ok, const RefreshSession& r) {
                               Q_EMIT sig_refresh_session(ok, r);
                             });
      break;
    case HTTP_REQ_ROOM_PARAMS_JOIN:
    case HTTP_REQ_ROOM_PARAMS_LOGIN:
      // The room's password is masked in the log, while the parser gets the body unchanged.
      qDebug().noquote() << "slot_finished GET_PARAMS  " + maskRoomPassword(body) +
                                ",type=" + QString::number(type);
      answer<ParamInfo>(body, parseRoomParams,
                        [this, type](bool ok, const ParamInfo& r) {
                          if (type == HTTP_REQ_ROOM_PARAMS_LOGIN)
                            Q_EMIT sig_get_param_respond_login(ok, r);
                          else
                            Q_EMIT sig_get_param_respond(ok, r);
                        });
      break;
    case HTTP_REQ_ROOM_PASS_VALIDATE:
      qDebug().noquote() << "slot_finised ROOM_PASS_VALIDATE" << body;
      // The lambda fixes the record type for parseResultReply, which the room lock and the end of
      // a live stream use with records of their own.
      answer<PassValidate>(
          body,
          [](const QString& b, PassValidate& r, QString& e) {
            return parseResultReply(b, r, e);
          },
          [this](bool ok, const PassValidate& r) {
            Q_EMIT sig_room_pass_invalidate(ok, r);
          });
      break;
    case HTTP_REQ_ROOM_LOCK:
      qDebug().noquote() << "slot_finished ROOM_LOCK" << body;
      answer<RoomLock>(
          body,
          [](const QString& b, RoomLock& r, QString& e) {
            return parseResultReply(b, r, e);
          },
          [this](bool ok, const RoomLock& r) {
            Q_EMIT sig_room_lock_respond(ok, r);
          });
      break;
    case HTTP_REQ_SEARCH_OUTGOING_DEVS:
      qDebug().noquote() << "slot_finished SEARCH_OUT_DEVS" << body;
      answer<OutgoingDevs>(body, parseOutgoingDevices,
                           [this](bool ok, const OutgoingDevs& r) {
                             Q_EMIT sig_search_devs_respond(ok, r);
                           });
      break;
    case HTTP_REQ_ENUM_BIT_DATA:
      qDebug().noquote() << "slot_finished ENUM_BIT_DATA" << body;
      answer<EnumBitData>(body, parseEnumBitData,
                          [this](bool ok, const EnumBitData& r) {
                            Q_EMIT sig_get_enum_data_respond(ok, r);
                          });
      break;
    case HTTP_REQ_INVITE_OUTGOING_DEV:
      qDebug().noquote() << "slot_finished INVITE_OUT_DVES" << body;
      // A failed parse keeps the ret that was read, so the service's own code reaches the listener
      // and is not overwritten by -1.
      answer<InviteDevRespond>(
          body, parseInviteOutgoingReply,
          [this](bool ok, const InviteDevRespond& r) {
            Q_EMIT sig_invite_devs_respond(ok, r);
          },
          FailedParse::kText);
      break;
    case HTTP_REQ_INVITED_LIST:
      qDebug().noquote() << "slot_finished GET_INVITE_LIST" << body;
      answer<GetInviteListRespond>(body, parseInvitedList,
                                   [this](bool ok, const GetInviteListRespond& r) {
                                     Q_EMIT sig_get_invite_list(ok, r);
                                   });
      break;
    case HTTP_REQ_INVITE_DEVICE:
      qDebug().noquote() << "slot_finished INVITE_DEVICE" << body;
      // The record goes out as parseCallState left it even when that returns false, so listeners
      // have to look at its fields and not at the flag alone. The status query below does the
      // same.
      answer<InviteDevice>(
          body,
          [](const QString& b, InviteDevice& r, QString& e) {
            return parseCallState(b, r, e);
          },
          [this](bool ok, const InviteDevice& r) { Q_EMIT sig_invite_device(ok, r); },
          FailedParse::kRecord);
      break;
    case HTTP_REQ_INVITE_STATUS:
      qDebug().noquote() << "slot_finished GET_INVITE_STATUS" << body;
      answer<InviteStatus>(
          body,
          [](const QString& b, InviteStatus& r, QString& e) {
            return parseCallState(b, r, e);
          },
          [this](bool ok, const InviteStatus& r) {
            Q_EMIT sig_get_invite_status(ok, r);
          },
          FailedParse::kRecord);
      break;
    case HTTP_REQ_INVITE_TYPES:
      qDebug().noquote() << "slot_finished GET_INVITE_TYPES" << body;
      answer<InviteTypes>(
          body, parseInviteTypes,
          [this](bool ok, const InviteTypes& r) { Q_EMIT sig_get_invite_types(ok, r); },
          FailedParse::kText);
      break;
    case HTTP_REQ_CREATE_LIVE:
      // Stream addresses carry the stream's key: logged masked.
      qDebug().noquote() << "slot_finished CREATE_LIVE" << maskStreamAddresses(body);
      answer<CreateLiveRespond>(body, parseCreateLive,
                                [this](bool ok, const CreateLiveRespond& r) {
                                  Q_EMIT sig_create_user_liver(ok, r);
                                });
      break;
    case HTTP_REQ_DESTROY_LIVE:
      qDebug().noquote() << "slot_finished DESTROY_LIVE" << body;
      answer<DestroyLiveRespond>(
          body,
          [](const QString& b, DestroyLiveRespond& r, QString& e) {
            return parseResultReply(b, r, e);
          },
          [this](bool ok, const DestroyLiveRespond& r) {
            Q_EMIT sig_destroy_user_liver(ok, r);
          });
      break;
    case HTTP_REQ_LIVE_BY_ROOM:
      // Masked for the log as in the case above; the parser still gets the full addresses.
      qDebug().noquote() << "slot_finished GETLIVE_BY_ROOMID"
                         << maskStreamAddresses(body);
      answer<GetRoomLiveRespond>(body, parseRoomLives,
                                 [this](bool ok, const GetRoomLiveRespond& r) {
                                   Q_EMIT sig_getlive_by_roomid(ok, r);
                                 });
      break;
    case HTTP_REQ_DEFAULT_PUBLISH_URL:
      qDebug().noquote() << "slot_finished SET_RTMPADDR" << maskStreamAddresses(body);
      answer<GetDefPubUrlRespond>(body, parseDefaultPublishUrl,
                                  [this](bool ok, const GetDefPubUrlRespond& r) {
                                    Q_EMIT sig_get_def_pub_url(ok, r);
                                  });
      break;
    case HTTP_REQ_CHECK_ENV:
    case HTTP_REQ_ENVIRONMENT:
    case HTTP_REQ_AUTH_LOGIN:
    case HTTP_REQ_SDK_TOKEN:
    case HTTP_REQ_HARDWARE_CODE:
    case HTTP_REQ_ADDRESS_BOOK:
    case HTTP_REQ_HEAD_DOWNLOAD:
    case HTTP_REQ_DISCONNECT_MEMBER:
    case HTTP_REQ_EXTEND_DURATION:
    case HTTP_REQ_FEEDBACK:
    case HTTP_REQ_UPLOAD_LOG:
      // These types share one handler, which gets the decoded text and the type to tell them
      // apart.
      accountReply(type, body);
      break;
    // HTTP_REQ_RELOGIN arrives here on purpose, so a new type needs its own case above or its
    // reply will go out as a re-sign-in.
    default:
      // The re-sign-in, and any type without a case of its own, is read as
      // a sign-in reply.
      answer<LoginRespond>(body, parseLoginReply,
                           [this](bool ok, const LoginRespond& r) {
                             Q_EMIT sig_relogin_token(ok, r);
                           });
      break;
  }
}

// Sets one key and keeps the others: {"a": 1} with key "b" and value "x" becomes {"a": 1, "b":
// "x"}. An existing key is replaced, and the value is always stored as a JSON string.
void CHttpHandle::setJsonFileValue(const QString& path,
                                   const QString& key,
                                   const QString& value) {
  if (path.isEmpty())
    return;
  QFile file(path);
  // Opening for reading and writing creates a missing file, but not a missing folder; in that case
  // the call ends with the warning.
  if (!file.open(QIODevice::ReadWrite)) {
    qWarning().noquote() << "cannot open" << path;
    return;
  }
  const QByteArray content = file.readAll();
  QJsonObject root;
  // A fresh install has no file yet; that is an empty object, not a fault.
  if (!content.trimmed().isEmpty()) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
    // Content that is no JSON object is left as it is, so a damaged or foreign file is not
    // overwritten with a single key.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
      return;
    root = doc.object();
  }
  root.insert(key, value);
  // After readAll the position is at the end. Emptying the file and going back to the start keeps
  // the new text from following the old one or leaving a piece of it behind.
  file.resize(0);
  file.seek(0);
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
