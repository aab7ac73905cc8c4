#pragma once

// The client's REST client. One handle per process, made on the GUI thread
// and then moved onto the HTTP worker thread; its request slots run there,
// reached through the queued signals of HttpSender. Each request slot
// records its type, tags the request with its code and sends it; every
// reply comes back to slot_finished, which finds the type from the tag,
// handles network errors, parses the body into the type's record and emits
// the type's result signal.

#include <functional>
#include <mutex>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>

#include "http/address_book.h"
#include "http/http_records.h"
#include "shell/param_info.h"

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
  // Drops every request in flight unanswered (head photos unwritten) and
  // deletes the network managers, whose threads end with them; later
  // requests go out on a fresh manager. Called on the handle's thread
  // before the application object goes: a manager's thread left running
  // delivers into a dead application.
  void endRequests();

  // Where "now" comes from for the Date headers and request times.
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  // The data root the head photos and the address-book cache go under
  // (with a trailing slash); the client's own by default.
  void setDataRoot(const QString& root) { dataRoot_ = root; }
  QString headDirectory() const;
  QString addressBookCachePath() const;
  // The QR query's signing text; unset, setting/qrSignKey of the settings
  // file, else the platform's default.
  void setQrSignKey(const QString& key) { qrSignKey_ = key; }
  // The account platform's records, as the last replies left them (read
  // on the handle's thread).
  PBS_UserInfo environmentRecord() const { return environment_; }
  PBS_UserInfo signedInRecord() const { return signedIn_; }
  // Head photos still downloading.
  int downloadsInFlight() const { return downloads_.size(); }

  // The held address book, for any thread.
  bool parseAddressBook(const QString& text);
  void writeAddressBookCache(const QString& text);
  void loadAddressBookCache();
  void emitAddressBook();
  QList<QSharedPointer<AddressBookPerson>> getPersonById(const QString& userId) const;
  QList<QSharedPointer<AddressBookPerson>> getSelfPerson() const;
  DepartmentMap topDepartments() const;
  QMap<int, PersonPtr> personsById() const;
  QMap<QString, PersonPtr> personsByAccount() const;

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

  // The service's outgoing devices and invitations.
  void http_search_outgoing_devs(QString url,
                                 QString site_id,
                                 QString proto_ty,
                                 QString tag,
                                 QString count);
  void http_get_enum_bit_data(QString url);
  void http_invite_outgoing_devs(QString url,
                                 QString site_id,
                                 QString dev_id,
                                 QString room_id,
                                 QString token);
  void http_get_invited_list(QString url, QString user_id, QString session_id);
  void http_invite_device(QString url,
                          QString token,
                          QString room_id,
                          QString userid,
                          QString call_id,
                          QString addr);
  void http_get_invite_status(QString url,
                              QString session_id,
                              QString room_id,
                              QString call_id);
  void http_get_invite_types(QString url);

  // The room's live streams.
  void http_create_user_live(QString url,
                             QString token,
                             QString room_id,
                             QString creator_id,
                             QString liver_name);
  void http_destroy_user_live(QString url, QString room_id, QString liver_id);
  void http_getlive_by_roomid(QString url, QString room_id);
  void http_get_def_pub_url(QString url, QString session_id, QString room_id);

  void http_check_evn_info_request(QString userId, QString url, bool value);
  void http_get_environmentInfo_request(QString userId, QString url, bool value);
  void http_get_auth_request(QString loginWith,
                             QString userName,
                             QString password,
                             QString url);
  void http_roomtoken_request(QString access, QString secret, QString url);
  void http_getHardwareCode_request(QString userId,
                                    QString userName,
                                    QString code,
                                    QString url);
  void http_get_DownloadUserHead_request(QString urlList, QString headMd5);
  // Appends what a head photo's reply (the sender) has ready to its file.
  void slot_readyRead();
  void http_get_AddressBook_request(QString userId, QString password, QString url);
  void http_dicconnect_request(QString confId,
                               QString userId,
                               QString userName,
                               int idType,
                               QString url);
  void http_ExtendDuration_request(QString confId,
                                   int maxDuration,
                                   int minDuration,
                                   QString url);
  void http_feedback_request(int selectType,
                             QString content,
                             QStringList pic,
                             QString url);
  void http_UploadLog_request(int selectType,
                              QString content,
                              QStringList pic,
                              QString url);
  void slot_parse_upload_logs();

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
  void sig_search_devs_respond(bool result, OutgoingDevs respond);
  void sig_get_enum_data_respond(bool result, EnumBitData respond);
  void sig_invite_devs_respond(bool result, InviteDevRespond respond);
  void sig_get_invite_list(bool reslut, GetInviteListRespond respond);
  void sig_invite_device(bool result, InviteDevice respond);
  void sig_get_invite_status(bool result, InviteStatus respond);
  void sig_get_invite_types(bool result, InviteTypes respond);
  void sig_create_user_liver(bool result, CreateLiveRespond respond);
  void sig_destroy_user_liver(bool result, DestroyLiveRespond respond);
  void sig_getlive_by_roomid(bool reslut, GetRoomLiveRespond respond);
  void sig_get_def_pub_url(bool reslut, GetDefPubUrlRespond respond);

  void sig_http_check_evninfo_respond(bool res);
  void sig_get_environmentInfo_respond(PBS_UserInfo envInfo);
  void sig_get_environmentInfo_unLogin_respond(PBS_UserInfo envInfo);
  void sig_get_auth_respond(PBS_UserInfo envInfo);
  void sig_get_auth_respond_error(QString statusCode, QString statusMsg);
  void sig_get_roomtoken_respond(QString roomtoken);
  void sig_get_HardwareCode_respond(QMap<QString, QString> info);
  void sig_get_AddressBook_respond(
      QList<QSharedPointer<AddressBookDepartment>> departments,
      QList<QSharedPointer<AddressBookPerson>> persons);
  void sig_dicconnect_respond(bool isSuccess, QString statusCode, QString statusMsg);
  void sig_ExtendDuration_respond(int re);
  void sig_feedback_respond(int re);
  void sig_upload_logs_response(QString status, QString msg);

 private:
  using Field = QPair<QString, QString>;
  void signIn(int type, const QString& user, const QString& pwd, QString url);
  using Header = QPair<QByteArray, QByteArray>;
  void send(int type, const QString& site, const QString& path,
            const QList<Field>& query);
  // |site| + |path| with |query| percent-encoded; invalid (and logged)
  // when that is no address.
  QUrl address(int type, const QString& site, const QString& path,
               const QList<Field>& query);
  // "?name=value&..." with every value percent-encoded; empty without
  // fields.
  static QString encodedQuery(const QList<Field>& query);
  QNetworkRequest request(int type, const QUrl& url);
  void post(int type, const QUrl& url, const QByteArray& body,
            const QList<Header>& headers);
  QString dateNow() const;
  QString qrSignKey() const;
  void environmentRequest(int type, const QString& userId, const QString& url,
                          bool value);
  void accountReply(int type, const QString& body);
  void addressBookReply(const QString& body);
  // Reads |text| and swaps what it held into the address book; the
  // reading's outcome.
  int applyAddressBook(const QString& text);
  // Starts fetching the photo at |url| unless its file is there (and
  // matches |md5| when one is given); |done| runs once it has ended or
  // failed. False when nothing was started (|done| is not kept).
  bool startHeadDownload(const QString& url, const QString& md5,
                         std::function<void()> done);
  void finishHeadDownload(QNetworkReply* reply, bool failed);
  void fetchPhotos(const QVector<QPair<QString, QString>>& photos);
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
  // The system certificates and those of the CA file, empty without one.
  QList<QSslCertificate> extraCa_;
  QSet<int> plainWarned_;
  int transferTimeoutMs_ = 60000;

  std::function<QDateTime()> clock_;
  QString dataRoot_;
  QString qrSignKey_;
  PBS_UserInfo environment_;
  PBS_UserInfo signedIn_;
  int signIns_ = 0;
  bool environmentFlag_ = false;
  MyNetworkAccessManager* uploadManager_ = nullptr;
  struct Download;
  QHash<QNetworkReply*, Download*> downloads_;
  QHash<QString, QNetworkReply*> downloadByTarget_;

  // The address book: replaced on the handle's thread, read from any. A
  // standard mutex, whose hand-over the race checker sees whole.
  mutable std::mutex bookLock_;
  AddressBookState book_;
  QString selfUserId_;
};

// The lower-case hexadecimal MD5 digest of |text|'s UTF-8 bytes.
QString md5Hex(const QString& text);
