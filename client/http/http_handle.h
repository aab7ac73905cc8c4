#pragma once

// The client's REST client. One handle per process, made on the GUI thread
// and then moved onto the HTTP worker thread; its request slots run there,
// reached through the queued signals of HttpSender. Each request slot
// records its type, tags the request with its code and sends it; every
// reply comes back to slot_finished, which finds the type from the tag,
// handles network errors, parses the body into the type's record and emits
// the type's result signal.

#include <functional>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>

#include "http/http_records.h"
#include "http/param_info.h"

class QNetworkReply;

// The unsigned 32-bit type under the name the queued signals carry.
typedef quint32 uint32;

enum HttpRequestType {
  HTTP_REQ_LOGIN = 1001,
  HTTP_REQ_ROOM_PARAMS_JOIN = 1003,
  HTTP_REQ_ROOM_PARAMS_LOGIN = 1004,
  HTTP_REQ_ROOM_TOKEN = 1005,
  HTTP_REQ_RELOGIN = 1006,
  HTTP_REQ_CHECK_UPDATE = 1007,
  HTTP_REQ_USER_DEFINE_INFO = 1008,
  HTTP_REQ_SEARCH_OUTGOING_DEVS = 1009,
  HTTP_REQ_ENUM_BIT_DATA = 1010,
  HTTP_REQ_INVITE_OUTGOING_DEV = 1011,
  HTTP_REQ_ROOM_PASS_VALIDATE = 1012,
  HTTP_REQ_ROOM_LOCK = 1013,
  HTTP_REQ_REFRESH_SESSION = 1014,
  HTTP_REQ_CREATE_LIVE = 1015,
  HTTP_REQ_DESTROY_LIVE = 1016,
  HTTP_REQ_LIVE_BY_ROOM = 1017,
  HTTP_REQ_INVITED_LIST = 1018,
  HTTP_REQ_INVITE_DEVICE = 1019,
  HTTP_REQ_INVITE_STATUS = 1020,
  HTTP_REQ_INVITE_TYPES = 1021,
  HTTP_REQ_LOGIN_BY_SESSION = 1022,
  HTTP_REQ_DEFAULT_PUBLISH_URL = 1023,
  HTTP_REQ_CHECK_ENV = 1024,
  HTTP_REQ_ENVIRONMENT = 1025,
  HTTP_REQ_AUTH_LOGIN = 1026,
  HTTP_REQ_SDK_TOKEN = 1027,
  HTTP_REQ_HARDWARE_CODE = 1028,
  HTTP_REQ_ADDRESS_BOOK = 1029,
  HTTP_REQ_HEAD_DOWNLOAD = 1030,
  HTTP_REQ_DISCONNECT_MEMBER = 1031,
  HTTP_REQ_EXTEND_DURATION = 1033,
  HTTP_REQ_FEEDBACK = 1034,
  HTTP_REQ_UPLOAD_LOG = 1035,
};

// The tagging manager: a request carries its code as the attribute of the
// same number; the reply hands back its request, so the dispatch reads the
// tag from there. Tests derive from it to answer requests themselves.
class MyNetworkAccessManager : public QNetworkAccessManager {
  Q_OBJECT
 public:
  explicit MyNetworkAccessManager(QObject* parent = nullptr)
      : QNetworkAccessManager(parent) {}

  // The first of the attributes 1001 to 1035 that |request| carries, or 0.
  static int tagOf(const QNetworkRequest& request);

 protected:
  QNetworkReply* createRequest(Operation op,
                               const QNetworkRequest& request,
                               QIODevice* outgoingData) override;
};

class CHttpHandle : public QObject {
  Q_OBJECT
 public:
  using ManagerFactory = std::function<MyNetworkAccessManager*(QObject* parent)>;

  // Made on the first call, on the GUI thread before any other thread runs.
  static CHttpHandle* instance();

  explicit CHttpHandle(int firstType = HTTP_REQ_LOGIN,
                       ManagerFactory factory = ManagerFactory());
  ~CHttpHandle() override;

  // The request type the next untagged reply is taken for.
  int requestType() const { return type_; }
  void setRequestType(int type) { type_ = type; }

  // The operator's root certificates (PEM), trusted beside the system's.
  void setCaFile(const QString& path);
  // How long a request may go without data before it ends as an error.
  void setTransferTimeout(int ms) { transferTimeoutMs_ = ms; }
  // The manager new requests go out on.
  QNetworkAccessManager* mainManager() const { return manager_; }

  // Stores |value| under |key| in the JSON object of the file at |path|.
  static void setJsonFileValue(const QString& path,
                               const QString& key,
                               const QString& value);

 public Q_SLOTS:
  void SetSslConfig(QNetworkRequest& request);
  void slot_finished(QNetworkReply* reply);

  void http_login_request(QString user, QString pwd, QString url);
  void http_relogin_request(QString user, QString pwd, QString url);
  void http_login_by_session(QString url, QString session_id);
  bool requestRoomToken(QString url, QString roomId, QString name);
  void http_check_update_request(QString sel_version,
                                 QString site_id,
                                 QString app_scheme,
                                 QString url);
  void http_define_info_request(QString url,
                                QString sel_version,
                                QString site_id,
                                uint32 timestamp);
  void http_refresh_session(QString url, QString session_id, QString token);
  bool requestParams(QString url,
                     QString roomId,
                     bool check_master,
                     QString seesion_id,
                     bool isLgoin);
  void http_room_pass_validate(QString url, QString room_id, QString password);
  void http_room_lock(QString url, QString room_id, QString seesion_id, bool is_lock);

 Q_SIGNALS:
  void sig_http_login_respond(bool result, LoginRespond respond);
  void sig_relogin_token(bool result, LoginRespond respond);
  void sig_room_token_respond(bool result, RoomToken irooms);
  void sig_check_update_respond(bool result, UpdateInfo respond);
  void sig_user_define_respond(bool result, UserDefInfo respond);
  void sig_refresh_session(bool result, RefreshSession respond);
  void sig_get_param_respond(bool result, ParamInfo respond);
  void sig_get_param_respond_login(bool result, ParamInfo respond);
  void sig_room_pass_invalidate(bool reslult, PassValidate respond);
  void sig_room_lock_respond(bool reslult, RoomLock respond);

 private:
  using Field = QPair<QString, QString>;
  void signIn(int type, const QString& user, const QString& pwd, QString url);
  void send(int type, const QString& site, const QString& path,
            const QList<Field>& query);
  MyNetworkAccessManager* makeManager();
  void dispatch(int type, QNetworkReply* reply);
  void networkFailure(int type, int error);

  ManagerFactory factory_;
  MyNetworkAccessManager* manager_ = nullptr;
  int type_;
  // Replies still in flight per manager: a replaced manager goes once its
  // last one has been answered.
  QHash<QNetworkAccessManager*, int> inFlight_;
  QSet<QNetworkAccessManager*> retired_;
  QList<QSslCertificate> extraCa_;
  QSet<int> plainWarned_;
  int transferTimeoutMs_ = 60000;
};

// The lower-case hexadecimal MD5 digest of |text|'s UTF-8 bytes.
QString md5Hex(const QString& text);
