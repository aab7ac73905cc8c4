// Download addresses come from the meeting service's reply: whatever the
// address, the name it is saved under keeps the file inside the folder,
// and a site id either names one folder below custom/images/ or is refused.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QUrl>

#include "http/download_manager.h"

namespace {

// Whether |folder| + |name|, made plain, is an entry directly in |folder|.
bool staysInside(const QString& folder, const QString& name) {
  const QString path = QDir::cleanPath(folder + name);
  return path.startsWith(folder) && path.size() > folder.size() &&
         !path.mid(folder.size()).contains('/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  const QString folder = QStringLiteral("/data/custom/images/3/");
  for (const QUrl& url : {QUrl::fromEncoded(bytes, QUrl::TolerantMode),
                          QUrl(QString::fromUtf8(bytes), QUrl::TolerantMode),
                          QUrl(QStringLiteral("https://site.example/") +
                               QString::fromUtf8(bytes))}) {
    const QString name = downloadFileName(url);
    if (name.isEmpty())
      continue;
    if (!isPlainFileName(name) || !staysInside(folder, name))
      abort();
  }
  // A site id the folder takes names one folder below custom/images/.
  const QString site = QString::fromUtf8(bytes);
  if (isPlainFileName(site) && !staysInside(QStringLiteral("/data/custom/images/"), site))
    abort();
  return 0;
}
