// The account platform's requests of CHttpHandle: environment, sign-in, SDK
// token, QR query, head photos, the address book, member disconnect,
// duration extension, feedback and log upload.

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QTextCodec>

#include "http/account_parsers.h"
#include "http/http_handle.h"
#include "shell/app_dir.h"

namespace {

// The platform's QR signing text unless the site sets its own.
const char kDefaultQrSignKey[] = "qr0Sgn";

const QByteArray kJsonType = "application/json;charset=utf-8";

// The MD5 of a file as lower-case hex, read through the device rather than loaded whole. A file
// that can't be opened gives an empty string, which matches no given sum, so startHeadDownload()
// fetches that photo again.
QString md5OfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&file);
  return QString::fromLatin1(hash.result().toHex());
}

// A file name as a form-data parameter: no quote, backslash or line end
// can end the parameter early.
QString formFileName(QString name) {
  // Each unwanted character becomes one underscore, so the length stays: a"b.zip turns into
  // a_b.zip. The control category takes in carriage return, line feed and tab.
  for (QChar& c : name) {
    if (c == '"' || c == '\\' || c.category() == QChar::Other_Control)
      c = '_';
  }
  return name;
}

}  // namespace

// One head photo on its way: written to a temporary file that becomes the
// photo only when the whole reply arrived.
struct CHttpHandle::Download {
  // Also the key in downloadByTarget_, kept here so that finishHeadDownload() can remove that
  // entry from the reply alone.
  QString target;
  QSaveFile file;
  // False when the temporary file could not be opened. The request still runs to its end then, so
  // that the functions in |done| get called.
  bool writable = false;
  // Called in the order they were added once the download ends, whether it worked or not.
  QList<std::function<void()>> done;
};

// Drops the downloads still running: a QSaveFile that was not committed discards its temporary
// file, and the waiting functions are not called.
CHttpHandle::~CHttpHandle() {
  qDeleteAll(downloads_);
}

// The current time as the text the Date header and the signatures use; |clock_|, when set, takes
// the place of the system clock.
QString CHttpHandle::dateNow() const {
  return accountDateText(clock_ ? clock_() : QDateTime::currentDateTimeUtc());
}

// The root is joined without a separator, so |dataRoot_| has to end in a slash. The same holds for
// the cache path and the settings path below.
QString CHttpHandle::headDirectory() const {
  return (dataRoot_.isEmpty() ? getDataPath() : dataRoot_) + "custom/headFiles/";
}

QString CHttpHandle::addressBookCachePath() const {
  return (dataRoot_.isEmpty() ? getDataPath() : dataRoot_) + "custom/cache.add";
}

// The handle's own text comes first, then the one in the settings file, then the default. The file
// is looked up on each call, so a changed setting counts from the next request on. The default
// stands in only for a missing key: a key stored with an empty value gives an empty text.
QString CHttpHandle::qrSignKey() const {
  if (!qrSignKey_.isEmpty())
    return qrSignKey_;
  const QString root = dataRoot_.isEmpty() ? getDataPath() : dataRoot_;
  return QSettings(root + "custom/setting.ini", QSettings::IniFormat)
      .value("setting/qrSignKey", QString::fromLatin1(kDefaultQrSignKey))
      .toString();
}

// The common way out for the signed and JSON requests. |type| is passed along rather than read
// from |type_|, which the next request overwrites. A started request is counted under its manager
// in |inFlight_|.
void CHttpHandle::post(int type,
                       const QUrl& url,
                       const QByteArray& body,
                       const QList<Header>& headers) {
  if (!url.isValid()) {
    // Answered as on the GET road: a caller waiting for the result hears
    // of the failure.
    networkFailure(type, int(QNetworkReply::ProtocolUnknownError));
    return;
  }
  QNetworkRequest r = request(type, url);
  // Set after request() has built the request: setRawHeader() replaces a header of the same name,
  // so the caller's value wins.
  for (const Header& h : headers)
    r.setRawHeader(h.first, h.second);
  QNetworkReply* reply = manager_->post(r, body);
  if (reply)
    ++inFlight_[manager_];
}

// Both environment requests differ only in |type|, which picks the branch of accountReply() that
// answers. An empty url or user id ends here with a log line and no signal.
void CHttpHandle::environmentRequest(int type,
                                     const QString& userId,
                                     const QString& url,
                                     bool value) {
  type_ = type;
  if (url.isEmpty() || userId.isEmpty()) {
    qDebug() << "url or userId is empty";
    return;
  }
  // Kept until the reply comes: for HTTP_REQ_ENVIRONMENT, accountReply() reads it to pick the
  // signal for a signed-in or a not signed-in caller.
  environmentFlag_ = value;
  // Taken once and used for both the Date header and the signature. Two calls of dateNow() could
  // fall on either side of a tick, and the signature would then be made over another text than the
  // header shows.
  const QString date = dateNow();
  post(type,
       address(type, url, "/profile/environment/get", {{"UserId", userId}}),
       "{}",
       {{"User-Agent", kAccountUserAgent},
        {"Date", date.toUtf8()},
        {"Authorization", accountSignature(date, userId, userId).toLatin1()}});
}

void CHttpHandle::http_check_evn_info_request(QString userId, QString url, bool value) {
  environmentRequest(HTTP_REQ_CHECK_ENV, userId, url, value);
}

void CHttpHandle::http_get_environmentInfo_request(QString userId,
                                                   QString url,
                                                   bool value) {
  environmentRequest(HTTP_REQ_ENVIRONMENT, userId, url, value);
}

// The password goes into both the body and the signature. An empty user name ends the request
// without a signal; an empty password does not.
void CHttpHandle::http_get_auth_request(QString loginWith,
                                        QString userName,
                                        QString password,
                                        QString url) {
  type_ = HTTP_REQ_AUTH_LOGIN;
  if (userName.isEmpty()) {
    qDebug() << "userName is empty";
    return;
  }
  const QByteArray body = signInBody(loginWith, userName, password);
  const QString date = dateNow();
  post(type_, address(type_, url, "/auth/login", {}), body,
       {{"Date", date.toUtf8()},
        {"Authorization", accountSignature(date, userName, password).toLatin1()},
        {"Content-Length", QByteArray::number(body.size())}});
}

// Unlike the requests around it, this one carries no Date or Authorization header of its own: the
// key pair goes to send() as fields.
void CHttpHandle::http_roomtoken_request(QString access, QString secret, QString url) {
  type_ = HTTP_REQ_SDK_TOKEN;
  if (access.isEmpty() || secret.isEmpty()) {
    qDebug() << "access or secret is empty";
    return;
  }
  send(type_, httpsAddress(url), "/sdkapi/v2/app/get_token",
       {{"access_key", access}, {"secret_key", secret}});
}

void CHttpHandle::http_getHardwareCode_request(QString userId,
                                               QString userName,
                                               QString code,
                                               QString url) {
  type_ = HTTP_REQ_HARDWARE_CODE;
  if (userId.isEmpty() || code.isEmpty()) {
    qDebug() << "userName or code is empty";
    return;
  }
  const QByteArray body = qrCodeBody(code);
  const QString date = dateNow();
  // The query names the user by the id as withoutAt20() returns it, while the signature is made
  // from the user name and the QR signing text.
  post(type_,
       address(type_, url, "/api/qrcode/query", {{"UserId", withoutAt20(userId)}}),
       body,
       {{"Date", date.toUtf8()},
        {"Authorization", accountSignature(date, userName, qrSignKey()).toLatin1()},
        {"Content-Length", QByteArray::number(body.size())}});
}

void CHttpHandle::http_get_DownloadUserHead_request(QString urlList, QString headMd5) {
  startHeadDownload(urlList, headMd5, nullptr);
}

// Starts or joins the fetch of one head photo. True means a download is running and |done|, if
// given, will be called when it ends. False means nothing was started and |done| is not called, so
// the caller must go on by itself; that covers a photo already in place as well as an empty
// address, a folder that can't be made and a refused name.
bool CHttpHandle::startHeadDownload(const QString& url,
                                    const QString& md5,
                                    std::function<void()> done) {
  if (url.isEmpty())
    return false;
  const QString dir = headDirectory();
  if (!QDir().mkpath(dir)) {
    qWarning().noquote() << "cannot make the head photo folder";
    return false;
  }
  // The folder is opened to its owner only, on each call, so a folder made earlier with wider
  // rights is narrowed too.
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
  const QUrl from = QUrl::fromUserInput(url.trimmed());
  const QString name = headFileName(url.trimmed());
  const QString target = dir + name;
  // The name comes from the address, so the joined path is cleaned and must still lie under the
  // folder. A name of ../x would give custom/x and is refused. The slash added after the cleaned
  // folder keeps out a sibling such as custom/headFiles2.
  if (name.isEmpty() ||
      !QDir::cleanPath(target).startsWith(QDir::cleanPath(dir) + '/')) {
    qWarning().noquote() << "head photo name refused";
    return false;
  }
  // Without an MD5 a photo that exists is taken as current. With one, the stored file must match,
  // in either letter case, or it is fetched again and replaced.
  if (QFile::exists(target) &&
      (md5.isEmpty() || md5OfFile(target).compare(md5, Qt::CaseInsensitive) == 0))
    return false;
  // Two requests for the same target share one transfer: the second only adds its function to the
  // list. Two QSaveFiles for one target would otherwise race, and the last to commit would win.
  if (QNetworkReply* running = downloadByTarget_.value(target)) {
    if (done)
      downloads_.value(running)->done << std::move(done);
    return true;
  }
  type_ = HTTP_REQ_HEAD_DOWNLOAD;
  auto* download = new Download;
  download->target = target;
  download->file.setFileName(target);
  download->writable = download->file.open(QIODevice::WriteOnly);
  if (!download->writable)
    qWarning().noquote() << download->file.errorString();
  if (done)
    download->done << std::move(done);
  QNetworkReply* reply = manager_->get(request(type_, from));
  if (!reply) {
    // The copy of |done| held by the download goes with it, uncalled, in keeping with the false
    // returned.
    delete download;
    return false;
  }
  ++inFlight_[manager_];
  // Both maps are filled together and emptied together in finishHeadDownload(): one finds the
  // download from its reply, the other the running reply from the target path.
  downloads_.insert(reply, download);
  downloadByTarget_.insert(target, reply);
  connect(reply, &QIODevice::readyRead, this, &CHttpHandle::slot_readyRead);
  return true;
}

// Writes each piece as it arrives, so a photo is not gathered in memory. Runs only as a slot of
// the reply, which it gets from sender().
void CHttpHandle::slot_readyRead() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  Download* d = downloads_.value(reply);
  if (d && d->writable)
    d->file.write(reply->readAll());
}

// Ends one download and calls those who wait for it. |reply| must be one that startHeadDownload()
// put in the map, as the record is used without a null check.
void CHttpHandle::finishHeadDownload(QNetworkReply* reply, bool failed) {
  Download* d = downloads_.take(reply);
  // Both entries go before the waiting functions run, so one that asks for the same photo again
  // starts a new download instead of joining this finished one.
  downloadByTarget_.remove(d->target);
  if (failed) {
    qDebug() << "slot_finished DownloadUserHead error";
    d->file.cancelWriting();
  } else if (d->writable) {
    // Takes what arrived since the last readyRead. A write error here or in slot_readyRead() makes
    // commit() fail, so a cut-off photo does not replace the old one.
    d->file.write(reply->readAll());
    if (!d->file.commit())
      qWarning().noquote() << "head photo not stored:" << d->file.errorString();
  }
  // Copied out because the record is deleted first; a function called below may start downloads
  // and change the maps.
  const QList<std::function<void()>> done = d->done;
  delete d;
  for (const auto& f : done)
    f();
}

void CHttpHandle::fetchPhotos(const QVector<QPair<QString, QString>>& photos) {
  for (const auto& p : photos)
    startHeadDownload(p.first, p.second, nullptr);
}

void CHttpHandle::http_get_AddressBook_request(QString userId, QString, QString url) {
  type_ = HTTP_REQ_ADDRESS_BOOK;
  if (userId.isEmpty()) {
    qDebug() << "userId is empty";
    return;
  }
  const QByteArray body =
      addressBookBody(userId, clock_ ? clock_() : QDateTime::currentDateTimeUtc());
  post(type_,
       address(type_, url, "/webConfConsole/contact/getAll",
               {{"UserId", withoutAt20(userId)}}),
       body,
       {{"Date", dateNow().toUtf8()},
        {"Content-Type", kJsonType},
        {"Content-Length", QByteArray::number(body.size())}});
}

// Lets a caller feed in a text, such as the stored cache, without the cache being written again.
bool CHttpHandle::parseAddressBook(const QString& text) {
  return applyAddressBook(text) >= AddressBookReading::kPartly;
}

// Puts a new address book in place in three steps: copy the held department source under the lock,
// parse without it, then swap the results in under it.
int CHttpHandle::applyAddressBook(const QString& text) {
  QJsonArray held;
  {
    std::lock_guard<std::mutex> lock(bookLock_);
    held = book_.departsSource;
  }
  // Read outside the lock: readers wait only for the swap.
  AddressBookReading reading = readAddressBook(text, held, headDirectory());
  if (reading.outcome != AddressBookReading::kRead)
    return reading.outcome;
  {
    std::lock_guard<std::mutex> lock(bookLock_);
    // A new list of persons brings its departments along, even when the departments were not read
    // anew.
    if (reading.departmentsRead || reading.personsRead) {
      book_.topDepartments.swap(reading.state.topDepartments);
      book_.departments.swap(reading.state.departments);
      book_.departsSource = reading.state.departsSource;
    }
    // The two maps and the list change under one lock, so no reader meets a book that is half
    // swapped.
    if (reading.personsRead) {
      book_.personsById.swap(reading.state.personsById);
      book_.personsByAccount.swap(reading.state.personsByAccount);
      book_.persons.swap(reading.state.persons);
    }
  }
  // The old records go here, outside the lock; the photos are fetched on
  // the handle's own thread whoever parsed.
  reading.state = AddressBookState();
  if (!reading.photos.isEmpty()) {
    const auto photos = reading.photos;
    // On the handle's own thread this runs at once; from another it is queued and may run after
    // |reading| is gone, hence the lambda's own copy of the list.
    QMetaObject::invokeMethod(this, [this, photos] { fetchPhotos(photos); });
  }
  return reading.outcome;
}

// Stores the text as received. It is written to a temporary file that takes the old one's place at
// commit(), so a failed write leaves the last cache as it was.
void CHttpHandle::writeAddressBookCache(const QString& text) {
  const QString path = addressBookCachePath();
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return;
  // Set before any text is written, so the contents are not readable by others even for a moment.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(text.toUtf8());
  file.commit();
}

// A missing cache is no error: the address book just stays as it is. The book is filled without a
// signal from here.
void CHttpHandle::loadAddressBookCache() {
  QFile file(addressBookCachePath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  parseAddressBook(QString::fromUtf8(file.readAll()));
}

// Copies under the lock and signals after it. The mutex is not recursive, so a slot run directly
// that called a getter such as personsById() would otherwise block on it.
void CHttpHandle::emitAddressBook() {
  DepartmentList departments;
  PersonList persons;
  {
    std::lock_guard<std::mutex> lock(bookLock_);
    departments = book_.departments;
    persons = book_.persons;
  }
  Q_EMIT sig_get_AddressBook_respond(departments, persons);
}

// Compares the account, not the numeric id that personsById() is keyed by. Goes through the whole
// list, since one account may stand there more than once, and gives an empty list when none
// matches.
QList<QSharedPointer<AddressBookPerson>> CHttpHandle::getPersonById(
    const QString& userId) const {
  PersonList out;
  std::lock_guard<std::mutex> lock(bookLock_);
  for (const PersonPtr& p : book_.persons) {
    if (p->getAccount() == userId)
      out << p;
  }
  return out;
}

// Gives at most one record, the first whose account is the signed-in user's. |selfUserId_| is
// under the same lock because the sign-in reply writes it there.
QList<QSharedPointer<AddressBookPerson>> CHttpHandle::getSelfPerson() const {
  std::lock_guard<std::mutex> lock(bookLock_);
  for (const PersonPtr& p : book_.persons) {
    if (p->getAccount() == selfUserId_)
      return {p};
  }
  return {};
}

DepartmentMap CHttpHandle::topDepartments() const {
  std::lock_guard<std::mutex> lock(bookLock_);
  return book_.topDepartments;
}

// The map is a copy, but its pointers lead to the same person records the book holds.
QMap<int, PersonPtr> CHttpHandle::personsById() const {
  std::lock_guard<std::mutex> lock(bookLock_);
  return book_.personsById;
}

QMap<QString, PersonPtr> CHttpHandle::personsByAccount() const {
  std::lock_guard<std::mutex> lock(bookLock_);
  return book_.personsByAccount;
}

// Takes the application id and account sid from the last environment reply, so that has to come
// first. Both path parts go into one arg() call on purpose: an encoded sid can hold %2F, and a
// second, chained arg() would take its %2 for the next placeholder.
void CHttpHandle::http_dicconnect_request(QString confId,
                                          QString userId,
                                          QString userName,
                                          int idType,
                                          QString url) {
  type_ = HTTP_REQ_DISCONNECT_MEMBER;
  if (confId.isEmpty() || userId.isEmpty()) {
    qDebug() << "confId or userId is empty";
    return;
  }
  const QByteArray body = disconnectBody(environment_.AppId, confId, userId,
                                         userName, idType, signedIn_.UserId);
  // The account sid comes from the platform: encoded, it stays one path
  // segment.
  const QString path =
      QStringLiteral("/2013-12-26/Accounts/%1/%2")
          .arg(QString::fromLatin1(QUrl::toPercentEncoding(environment_.AccountSid)),
               QStringLiteral("Conference/Member/Disconnect"));
  post(type_, address(type_, httpsAddress(url + path), QString(), {}), body,
       {{"Date", dateNow().toUtf8()},
        {"Content-Type", kJsonType},
        {"Content-Length", QByteArray::number(body.size())}});
}

void CHttpHandle::http_ExtendDuration_request(QString confId,
                                              int maxDuration,
                                              int minDuration,
                                              QString url) {
  type_ = HTTP_REQ_EXTEND_DURATION;
  if (confId.isEmpty()) {
    qDebug() << "confId is empty";
    return;
  }
  const QUrl to = durationAddress(url);
  // Only logs: post() below meets the same invalid address and reports the failure.
  if (!to.isValid())
    qWarning().noquote() << "invalid site address, type=" << type_;
  const QByteArray body = durationBody(environment_.AppId, confId, maxDuration,
                                       minDuration, signedIn_.UserId);
  post(type_, to, body,
       {{"Date", dateNow().toUtf8()},
        {"Content-Type", kJsonType},
        {"Content-Length", QByteArray::number(body.size())}});
}

void CHttpHandle::http_feedback_request(int selectType,
                                        QString content,
                                        QStringList pic,
                                        QString url) {
  type_ = HTTP_REQ_FEEDBACK;
  const QByteArray body = feedbackBody(selectType, content, pic);
  // The user is the one of the last accepted sign-in, not an argument.
  post(type_,
       address(type_, url, "/feedback/upload", {{"UserId", signedIn_.UserId}}),
       body,
       {{"Date", dateNow().toUtf8()},
        {"Content-Type", kJsonType},
        {"Content-Length", QByteArray::number(body.size())}});
}

// Sends a log package, with |content| as the path of the file and |selectType| as the id of the
// feedback it belongs to. A file that can't be read and an invalid address are both answered at
// once with status -1, so the caller hears of them as of a failed upload.
void CHttpHandle::http_UploadLog_request(int selectType,
                                         QString content,
                                         QStringList,
                                         QString url) {
  type_ = HTTP_REQ_UPLOAD_LOG;
  const QString date = dateNow();
  auto* file = new QFile(content);
  if (!file->open(QIODevice::ReadOnly)) {
    // An empty part would be taken as the user's logs.
    qWarning().noquote() << "log package cannot be read:" << file->errorString();
    delete file;
    Q_EMIT sig_upload_logs_response(QStringLiteral("-1"),
                                    QString::fromUtf8("上传失败！"));
    return;
  }
  const QUrl to = address(type_, url, "/feedback/log/upload",
                          {{"FeedbackId", QString::number(selectType)}});
  // The file has no parent yet, so this way out has to delete it.
  if (!to.isValid()) {
    delete file;
    Q_EMIT sig_upload_logs_response(QStringLiteral("-1"),
                                    QString::fromUtf8("上传失败！"));
    return;
  }
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QStringLiteral("form-data; name=\"file\"; filename=\"%1\"")
                     .arg(formFileName(QFileInfo(content).fileName())));
  part.setBodyDevice(file);
  // The part does not take ownership of its device, and the file must stay open while it is sent.
  // The file therefore belongs to the multipart and, after the post, the multipart to the reply:
  // deleting the reply frees all three.
  file->setParent(multi);
  multi->append(part);
  // Uploads have a manager of their own, made at the first one and kept. A manager from the
  // factory is given this handle as parent if it has none or another, so it goes with the handle.
  if (!uploadManager_) {
    uploadManager_ = factory_ ? factory_(this) : new MyNetworkAccessManager(this);
    if (uploadManager_->parent() != this)
      uploadManager_->setParent(this);
  }
  QNetworkRequest r(QUrl{});
  SetSslConfig(r);
  r.setUrl(to);
  // The transfer is aborted when no bytes move for this long; the reply then ends with an error
  // and is answered with -1.
  r.setTransferTimeout(transferTimeoutMs_);
  r.setRawHeader("Date", date.toUtf8());
  QNetworkReply* reply = uploadManager_->post(r, multi);
  multi->setParent(reply);
  connect(reply, &QNetworkReply::finished, this, &CHttpHandle::slot_parse_upload_logs);
}

void CHttpHandle::slot_parse_upload_logs() {
  auto* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply)
    return;
  QString status;
  QString message;
  if (reply->error() != QNetworkReply::NoError) {
    status = QStringLiteral("-1");
    message = QString::fromUtf8("上传失败！");
  } else {
    parseUploadReply(reply->readAll(), status, message);
  }
  // Deferred because the reply is still in the middle of its own finished signal.
  reply->deleteLater();
  Q_EMIT sig_upload_logs_response(status, message);
}

// Parses a finished reply by its type and sends the matching signal. Apart from the environment
// check, which signals either way, and the QR query, which signals whatever was parsed, a body
// that can't be parsed brings no signal here.
void CHttpHandle::accountReply(int type, const QString& body) {
  switch (type) {
    case HTTP_REQ_CHECK_ENV:
      Q_EMIT sig_http_check_evninfo_respond(parseEnvironment(body, environment_));
      break;
    case HTTP_REQ_ENVIRONMENT:
      qDebug() << "slot_finished GET_USER_INFO";
      if (parseEnvironment(body, environment_)) {
        if (environmentFlag_)
          Q_EMIT sig_get_environmentInfo_respond(environment_);
        else
          Q_EMIT sig_get_environmentInfo_unLogin_respond(environment_);
      }
      break;
    case HTTP_REQ_AUTH_LOGIN: {
      qDebug() << "slot_finished GET_AUTH_LOGIN";
      PBS_UserInfo record;
      QString code;
      QString message;
      const SignInReply result = parseSignIn(body, record, code, message);
      if (result == SignInReply::kRefused)
        Q_EMIT sig_get_auth_respond_error(code, message);
      if (result != SignInReply::kAccepted)
        break;
      // Stored before the photo is fetched, so requests made meanwhile already carry the new
      // user's id.
      signedIn_ = record;
      const int signIn = ++signIns_;
      {
        std::lock_guard<std::mutex> lock(bookLock_);
        selfUserId_ = record.UserId;
      }
      QString headPath;
      if (record.PhotoUrl.startsWith(QLatin1String("http"))) {
        const QString name = headFileName(record.PhotoUrl.trimmed());
        if (!name.isEmpty())
          headPath = headDirectory() + name;
      }
      // The result goes out once its photo is there or has failed.
      auto finish = [this, signIn, record, headPath]() mutable {
        // Looks at the disk, not at how the download ended: when a refresh fails, the older photo
        // is still there and is used.
        if (!headPath.isEmpty() && QFile::exists(headPath)) {
          record.HeadPath = headPath;
          // A later sign-in may have been accepted while this photo was on its way. If sign-in 1
          // still waits when sign-in 2 raises the count to 2, the photo of 1 goes only into its
          // own record and not into |signedIn_|.
          if (signIn == signIns_)
            signedIn_.HeadPath = headPath;
        }
        Q_EMIT sig_get_auth_respond(record);
      };
      // False from startHeadDownload() means |finish| will not be called from there, so it is
      // called here; either way the result goes out once.
      if (headPath.isEmpty() ||
          !startHeadDownload(record.PhotoUrl, record.HeadMd5, finish))
        finish();
      break;
    }
    case HTTP_REQ_SDK_TOKEN: {
      qDebug() << "slot_finished GET_AUTH_LOGIN";
      const QString token = parseSdkToken(body);
      if (!token.isEmpty())
        Q_EMIT sig_get_roomtoken_respond(token);
      break;
    }
    case HTTP_REQ_HARDWARE_CODE: {
      qDebug() << "slot_finished WirelessSharing";
      // Each reply stands alone: an earlier reply's conference must not
      // answer for this one.
      QMap<QString, QString> result;
      parseQrCodeQuery(body, result);
      Q_EMIT sig_get_HardwareCode_respond(result);
      break;
    }
    case HTTP_REQ_ADDRESS_BOOK:
      addressBookReply(body);
      break;
    case HTTP_REQ_DISCONNECT_MEMBER: {
      qDebug().noquote() << "slot_finished DisconnectMember" << body;
      QString code;
      QString message;
      // A reply that was read but carries another code is still signalled, with false and the
      // platform's own message.
      if (parseDisconnectReply(body, code, message))
        Q_EMIT sig_dicconnect_respond(code == QLatin1String("000000"), code, message);
      break;
    }
    case HTTP_REQ_EXTEND_DURATION: {
      qDebug().noquote() << "slot_finished ExtendDuration" << body;
      int result = -1;
      if (parseDurationReply(body, result))
        Q_EMIT sig_ExtendDuration_respond(result);
      break;
    }
    case HTTP_REQ_FEEDBACK: {
      qDebug().noquote() << "slot_finished FeedBack" << body;
      int id = -1;
      if (parseFeedbackReply(body, id))
        Q_EMIT sig_feedback_respond(id);
      break;
    }
    default:  // a head photo's reply is taken by its download
      break;
  }
}

void CHttpHandle::addressBookReply(const QString& body) {
  qDebug() << "slot_finished AddressBook";
  // Applied first and cached after, so a text that was refused never reaches the file.
  const int outcome = applyAddressBook(body);
  // Only a reply read whole replaces the cache: a refusal keeps the last
  // good address book for the next sign-in.
  if (outcome == AddressBookReading::kRead)
    writeAddressBookCache(body);
  if (outcome >= AddressBookReading::kPartly)
    qDebug() << "AddressBook ok";
}
