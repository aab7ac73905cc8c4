#pragma once

// The IM/VoIP SDK's server file (custom/sdk_server_config.xml of the data
// root): the login window's environment page points its connector, LVS and
// file server entries at another deployment.
//
// The file is only edited, never created. Its root is "ServerAddr"; under
// each of "Connector", "LVS" and "FileServer" the first child node is the
// server entry, whose first child must be "host" and second "port"; an
// entry laid out otherwise keeps its values. Every other element (a "ca"
// element, other servers) is kept. The result is UTF-8, indented by four
// spaces, and replaces the file only once written whole.

#include <QByteArray>
#include <QString>

struct ServerConfigAddresses {
  QString connector;   // host:port
  QString lvs;         // host:port
  QString fileServer;  // host:port
};

// The edited document of |xml|, or an empty array when |xml| is not XML
// or not rooted at "ServerAddr".
QByteArray rewriteServerConfig(const QByteArray& xml, const ServerConfigAddresses& addresses);

// Rewrites the file at |path|; false (the file untouched) when it cannot be
// read, is not a server file or cannot be replaced.
bool rewriteServerConfigFile(const QString& path, const ServerConfigAddresses& addresses);
