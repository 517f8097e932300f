/*
 * Answers HTTPS requests through Qt signals, one response per connection. The constructor connects
 * the handshake count, the error list and the accept loop; listen installs the TLS configuration
 * and opens the port; serve then handles each accepted socket until it disconnects. Results
 * collect in public members that the owner can read or reset between requests.
 */
#include "local_provider.h"

#include <QSslSocket>
#include <memory>

LocalProvider::LocalProvider(QByteArray address_host, QByteArray address)
    : address_host_(std::move(address_host)), address_(std::move(address)) {
  QObject::connect(&server_, &QSslServer::startedEncryptionHandshake, &server_,
                   [this](QSslSocket*) { ++handshakes; });
  QObject::connect(&server_, &QSslServer::sslErrors, &server_,
                   [this](QSslSocket*, const QList<QSslError>& errors) {
                     for (const QSslError& error : errors) problems << error.errorString();
                   });
  QObject::connect(&server_, &QSslServer::errorOccurred, &server_,
                   [this](QSslSocket* socket, QAbstractSocket::SocketError) {
                     problems << socket->errorString();
                   });
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server_.nextPendingConnection())
      serve(static_cast<QSslSocket*>(socket));
  });
}

bool LocalProvider::listen(const QSslConfiguration& configuration) {
  server_.setSslConfiguration(configuration);
  // Port 0 lets the system pick a free port, which port() then reports.
  return server_.listen(QHostAddress::LocalHost, 0);
}

void LocalProvider::serve(QSslSocket* socket) {
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  // Shared by the connected slot and the direct call below, so a request split over several reads
  // adds up.
  auto received = std::make_shared<QByteArray>();
  const auto read = [this, socket, received] {
    received->append(socket->readAll());
    const qsizetype end = received->indexOf("\r\n\r\n");
    // Until the blank line ends the headers, the partial text stays buffered.
    if (end < 0) return;

    const QList<QByteArray> lines = received->left(end).split('\n');
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    Request request{request_line.value(0), request_line.value(1), {}, {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
      // Only the first colon splits: "Host: a.example:81" gives "host" and "a.example:81".
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed().toLower();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      if (name == "host") request.host = value;
      if (name == "authorization") request.authorization = value;
    }
    requests << request;
    received->clear();

    // The reply is looked up per request, so a change applies to the next one.
    const QByteArray& body = request.host.toLower() == address_host_ ? address_ : reply;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Pending bytes are still written before the socket closes.
    socket->disconnectFromHost();
  };
  QObject::connect(socket, &QIODevice::readyRead, socket, read);
  // The request may have arrived with the end of the handshake, before anyone listened.
  if (socket->bytesAvailable() > 0) read();
}
