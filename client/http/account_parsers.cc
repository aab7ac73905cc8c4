#include "http/account_parsers.h"

#include <cmath>

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const char kAccountUserAgent[] =
    "Talvo_Client_PC; 0.7.5; Talvo_Client_PC; Talvo_Client_PC; ";
const char kAddressBookUserAgent[] =
    "Talvo_Client_PC;0.7.5;Talvo_Client_PC;Talvo_Client_PC;";

namespace {

QString text(const QJsonObject& object, const char* key) {
  const QJsonValue v = object.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

QStringList texts(const QJsonObject& object, const char* key) {
  QStringList out;
  for (const QJsonValue& v : object.value(QLatin1String(key)).toArray())
    out << (v.isString() ? v.toString() : QString());
  return out;
}

// A number's integer part as decimal text; another kind gives empty.
QString integerText(const QJsonObject& object, const char* key) {
  const QJsonValue v = object.value(QLatin1String(key));
  if (!v.isDouble())
    return QString();
  return QString::number(std::trunc(v.toDouble()), 'f', 0);
}

bool objectOf(const QString& body, QJsonObject& object) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return false;
  object = doc.object();
  return true;
}

QByteArray compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QString accountDateText(const QDateTime& instant) {
  const QDateTime local = instant.toLocalTime();
  QString out = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  const int offset = local.offsetFromUtc();
  if (offset == 0)
    return out + 'Z';
  const int minutes = std::abs(offset) / 60;
  out += offset < 0 ? '-' : '+';
  out += QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return out;
}

QString md5HexLocal8Bit(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Md5)
          .toHex());
}

QString accountSignature(const QString& date, const QString& a, const QString& b) {
  return md5HexLocal8Bit(date + a + b);
}

QString jsonStringLiteral(const QString& text) {
  const QByteArray array =
      QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QByteArray signInBody(const QString& loginWith,
                      const QString& userName,
                      const QString& password) {
  return ('{' + jsonStringLiteral(loginWith) + ':' + jsonStringLiteral(userName) +
          ", \"Password\":" + jsonStringLiteral(md5HexLocal8Bit(password)) + '}')
      .toUtf8();
}

QByteArray qrCodeBody(const QString& code) {
  return ("{\"CodeId\":" + jsonStringLiteral(code) + '}').toUtf8();
}

QString withoutAt20(QString userId) {
  return userId.remove(QStringLiteral("@20"));
}

QString httpsAddress(const QString& address) {
  if (address.startsWith(QLatin1String("http:")))
    return QStringLiteral("https:") + address.mid(5);
  return address;
}

bool parseEnvironment(const QString& body, PBS_UserInfo& env) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    qDebug() << "httpgetconfRoom::parse error!";
    return false;
  }
  if (!doc.isObject())
    return false;
  const QJsonObject root = doc.object();
  if (text(root, "StatusCode") != QLatin1String("000000"))
    return false;
  const QJsonObject e = root.value(QLatin1String("Env")).toObject();
  env.AppId = text(e, "AppId");
  env.AppToken = text(e, "AppToken");
  env.AccountSid = text(e, "AccountSid");
  env.AccountToken = text(e, "AccountToken");
  // Each reply names the whole lists: an earlier reply's addresses are
  // not kept beside them.
  env.ConnectorAddrs = texts(e, "ConnectorAddrs");
  env.FileServerAddrs = texts(e, "FileServerAddrs");
  env.LvsAddrs = texts(e, "LvsAddrs");
  env.WbssAddrs = texts(e, "WbssAddrs");
  const QJsonValue with =
      e.value(QLatin1String("ClientParams")).toObject().value(QLatin1String("LoginWith"));
  env.LoginWith = with.isDouble() ? with.toInt() : 0;
  return true;
}

SignInReply parseSignIn(const QString& body,
                        PBS_UserInfo& record,
                        QString& code,
                        QString& message) {
  QJsonObject root;
  if (!objectOf(body, root) || !root.contains(QLatin1String("StatusCode")))
    return SignInReply::kIgnored;
  code = text(root, "StatusCode");
  message = text(root, "StatusMsg");
  if (code != QLatin1String("000000"))
    return SignInReply::kRefused;
  PBS_UserInfo r;
  r.StatusMsg = message;
  r.UserId = text(root, "UserId");
  r.ClientSecretKey = text(root, "ClientSecretKey");
  r.AppId = text(root, "AppId");
  r.AppToken = text(root, "AppToken");
  r.AccountSid = text(root, "AccountSid");
  r.AccountToken = text(root, "AccountToken");
  r.VexaHubAccessKey = text(root, "VexaHubAccessKey");
  r.VexaHubSecretKey = text(root, "VexaHubSecretKey");
  r.ConnectorAddrs = texts(root, "ConnectorAddrs");
  r.WbssAddrs = texts(root, "WbssAddrs");
  r.LvsAddrs = texts(root, "LvsAddrs");
  r.FileServerAddrs = texts(root, "FileServerAddrs");
  for (const QString& a : r.ConnectorAddrs)
    qDebug().noquote() << "connector = " + a;
  for (const QString& a : r.WbssAddrs)
    qDebug().noquote() << "wbServer = " + a;
  for (const QString& a : r.LvsAddrs)
    qDebug().noquote() << "lvs = " + a;
  for (const QString& a : r.FileServerAddrs)
    qDebug().noquote() << "fileserver = " + a;
  const QJsonValue profileValue = root.value(QLatin1String("Profile"));
  if (profileValue.isObject()) {
    const QJsonObject p = profileValue.toObject();
    r.NickName = text(p, "NickName");
    r.PhotoUrl = text(p, "PhotoUrl");
    r.Gender = integerText(p, "Gender");
    r.UpdatedAt = text(p, "UpdatedAt");
    r.Mobile = text(p, "Mobile");
    r.FirstLogin = integerText(p, "FirstLogin");
    r.Email = text(p, "Email");
    r.UserType = integerText(p, "UserType");
    r.CompanyId = text(p, "CompanyId");
  }
  record = r;
  return SignInReply::kAccepted;
}

QString parseSdkToken(const QString& body) {
  QJsonObject root;
  if (!objectOf(body, root))
    return QString();
  return text(root, "token");
}

void parseQrCodeQuery(const QString& body, QMap<QString, QString>& result) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    qDebug() << "HttpAddFriends::parse error!";
    return;
  }
  const QJsonObject root = doc.object();
  if (!root.contains(QLatin1String("StatusCode")))
    return;
  const QString code = text(root, "StatusCode");
  result.insert(QStringLiteral("StatusMsg"), text(root, "StatusMsg"));
  result.insert(QStringLiteral("StatusCode"), code);
  if (code != QLatin1String("000000")) {
    qDebug().noquote() << "HttpDelFriends Response wrong! state:" << code;
    return;
  }
  if (!root.contains(QLatin1String("Data")))
    return;
  const QString data = text(root, "Data");
  QJsonObject inner;
  if (!objectOf(data, inner)) {
    qDebug().noquote() << "===> please check the string " + data;
    return;
  }
  for (const char* key : {"confRoomId", "userId", "confId"}) {
    const QJsonValue v = inner.value(QLatin1String(key));
    if (v.isUndefined())
      continue;
    // A number is taken as its decimal text.
    result.insert(QLatin1String(key),
                  v.isDouble() ? QString::number(std::trunc(v.toDouble()), 'f', 0)
                               : v.toString());
  }
  qDebug() << "HttpDelFriends parseBody success!";
}

QString headFileName(const QString& address) {
  // Read from the text as given, so that an encoded separator stays inside
  // the name and refuses it; the query and fragment are not the name's.
  int end = address.size();
  for (const QChar stop : {QChar('?'), QChar('#')}) {
    const int at = address.indexOf(stop);
    if (at >= 0 && at < end)
      end = at;
  }
  int start = 0;
  const int scheme = address.indexOf(QLatin1String("://"));
  if (scheme >= 0 && scheme < end) {
    start = address.indexOf('/', scheme + 3);
    if (start < 0 || start >= end)
      return QString();  // no path at all
  }
  const int slash = end > 0 ? address.lastIndexOf('/', end - 1) : -1;
  const int from = slash >= start ? slash + 1 : start;
  const QString segment = address.mid(from, end - from);
  const QString name = segment.contains('%')
                           ? QUrl::fromPercentEncoding(segment.toUtf8())
                           : segment;
  if (name.isEmpty() || name == QLatin1String(".") ||
      name.contains(QLatin1String("..")) || name.contains('/') ||
      name.contains('\\'))
    return QString();
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control)
      return QString();
  }
  return name;
}

QByteArray addressBookBody(const QString& userId, const QDateTime& now) {
  const QJsonObject body{{"account", userId}, {"isZip", "0"}, {"synctime", ""}};
  const QJsonObject head{
      {"reqtime", now.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"))},
      {"useragent", QLatin1String(kAddressBookUserAgent)}};
  return compact(QJsonObject{{"Request", QJsonObject{{"body", body}, {"head", head}}}});
}

QByteArray disconnectBody(const QString& appId,
                          const QString& confId,
                          const QString& memberId,
                          const QString& userName,
                          int idType,
                          const QString& selfUserId) {
  const QJsonObject member{
      {"idType", idType}, {"memberId", memberId}, {"userName", userName}};
  return compact(QJsonObject{{"appId", appId},
                             {"confId", confId},
                             {"deviceType", "20"},
                             {"members", QJsonArray{member}},
                             {"userId", selfUserId}});
}

QByteArray durationBody(const QString& appId,
                        const QString& confId,
                        int maxDuration,
                        int minDuration,
                        const QString& selfUserId) {
  return compact(QJsonObject{{"appId", appId},
                             {"confId", confId},
                             {"tryMaxDuration", maxDuration},
                             {"tryMinDuration", minDuration},
                             {"userId", selfUserId}});
}

QUrl durationAddress(const QString& base) {
  QUrl url(base.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty())
    return QUrl();
  url.setPort(5010);
  QString path = url.path();
  while (path.endsWith('/'))
    path.chop(1);
  url.setPath(path + QStringLiteral("/REST/Conference/ExtendDuration"));
  url.setQuery(QStringLiteral("source=RestAPI"));
  url.setFragment(QString());
  return url;
}

QByteArray feedbackBody(int category,
                        const QString& content,
                        const QStringList& photos) {
  return compact(QJsonObject{
      {"FeedBack", QJsonObject{{"Category", category},
                               {"Content", content},
                               {"Photos", QJsonArray::fromStringList(photos)}}},
      {"Tags", QJsonArray{category}}});
}

bool parseDisconnectReply(const QString& body, QString& code, QString& message) {
  QJsonObject root;
  if (!objectOf(body, root) || !root.contains(QLatin1String("statusCode")))
    return false;
  code = text(root, "statusCode");
  message = text(root, "statusMsg");
  return true;
}

bool parseDurationReply(const QString& body, int& result) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    return false;
  result = text(doc.object(), "statusCode") == QLatin1String("000000") ? 0 : -1;
  return true;
}

bool parseFeedbackReply(const QString& body, int& feedbackId) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    return false;
  const QJsonObject root = doc.object();
  feedbackId = -1;
  if (text(root, "StatusCode") != QLatin1String("000000"))
    return true;
  // Only a whole number names a feedback; 0 for a missing one would file
  // the logs under another user's feedback.
  const QJsonValue id = root.value(QLatin1String("FeedbackId"));
  if (id.isDouble()) {
    const double d = id.toDouble();
    if (d == std::trunc(d) && d >= 0 && d <= 2147483647.0)
      feedbackId = int(d);
  }
  return true;
}

void parseUploadReply(const QByteArray& body, QString& status, QString& message) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return;
  status = text(doc.object(), "StatusCode");
  message = text(doc.object(), "StatusMsg");
}
