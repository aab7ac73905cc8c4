/*
 * Parses the server list into a DOM tree, swaps host and port texts in place, and serialises the
 * whole tree again. The file function wraps the in-memory edit: it reads the bytes, takes an empty
 * result as a refusal, and only then opens the path for writing.
 */
#include "login/server_config_xml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QtDebug>

namespace {

// Sets the text that |element| holds as its first child.
void setElementText(QDomElement element, const QString& text) {
  // QDomElement is a handle to shared node data, so edits through this by-value copy reach the
  // document.
  QDomNode first = element.firstChild();
  if (first.isCharacterData()) {
    first.setNodeValue(text);
    return;
  }
  QDomText node = element.ownerDocument().createTextNode(text);
  if (first.isNull())
    element.appendChild(node);
  else
    element.insertBefore(node, first);
}

void rewriteEntry(const QDomElement& server, const QString& address) {
  // A missing entry or host gives null nodes, whose own lookups are null too, so nothing is
  // written. For "c.example:7001" the host becomes "c.example" and the port "7001".
  const QDomNode entry = server.firstChild();
  const QDomNode host = entry.firstChild();
  if (host.isElement() && host.nodeName() == "host")
    setElementText(host.toElement(), address.section(':', 0, 0));
  const QDomNode port = host.nextSibling();
  if (!host.isNull() && port.isElement() && port.nodeName() == "port")
    setElementText(port.toElement(), address.section(':', -1));
}

}  // namespace

QByteArray rewriteServerConfig(const QByteArray& xml, const ServerConfigAddresses& addresses) {
  QDomDocument doc;
  if (!doc.setContent(xml))
    return QByteArray();
  const QDomElement root = doc.documentElement();
  if (root.tagName() != "ServerAddr")
    return QByteArray();
  for (QDomElement child = root.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    const QString name = child.tagName();
    if (name == "Connector")
      rewriteEntry(child, addresses.connector);
    else if (name == "LVS")
      rewriteEntry(child, addresses.lvs);
    else if (name == "FileServer")
      rewriteEntry(child, addresses.fileServer);
  }
  QByteArray out;
  {
    // The stream buffers, and its destructor flushes into the array, so the block must end before
    // the return.
    QTextStream stream(&out);
    stream.setCodec("utf-8");
    doc.save(stream, 4, QDomNode::EncodingFromTextStream);
  }
  return out;
}

bool rewriteServerConfigFile(const QString& path, const ServerConfigAddresses& addresses) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    qWarning().noquote() << "the server file cannot be read:" << path;
    return false;
  }
  const QByteArray out = rewriteServerConfig(in.readAll(), addresses);
  in.close();
  if (out.isEmpty()) {
    qWarning().noquote() << "the server file is not a server list, left as it is:" << path;
    return false;
  }
  QSaveFile file(path);
  // Until commit() succeeds the data sits in a temporary file, which a failed step discards.
  if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
    qWarning("error::ParserXML->writeOperateXml->file.open\n");
    return false;
  }
  return true;
}
