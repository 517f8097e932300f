// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "local_provider.h"

#include <QSslSocket>
#include <memory>

// Serves HTTP over TLS on the loopback addresses and records what clients ask. The constructor
// wires both servers, listen() binds them, and connections go to serve(), which gathers bytes
// until a request is whole, appends it to requests and picks a reply by its host. respond() sends
// that reply and closes the connection; without a reply the socket waits in held_ for
// answer_held(). Replies and responders are looked up when a request is complete, so changing them
// affects later requests only.
QByteArray LocalProvider::Request::header(const QByteArray& lower_case_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_case_name) return value;
  return {};
}

QList<QPair<QByteArray, QByteArray>> LocalProvider::Request::query() const {
  QList<QPair<QByteArray, QByteArray>> pairs;
  const qsizetype question = target.indexOf('?');
  if (question < 0) return pairs;
  for (const QByteArray& part : target.mid(question + 1).split('&')) {
    const qsizetype equals = part.indexOf('=');
    // Splitting comes before decoding, so an encoded & or = stays inside its value:
    // "/u?a=1%262&b=x=y" gives (a, "1&2") and (b, "x=y"), as only the first = divides a pair.
    pairs.append({QByteArray::fromPercentEncoding(part.left(equals)),
                  QByteArray::fromPercentEncoding(part.mid(equals + 1))});
  }
  return pairs;
}

int LocalProvider::address_requests() const {
  int count = 0;
  for (const Request& request : requests) count += for_address(request);
  return count;
}

// Compares the whole Host value, so entries of address_hosts_ must be in lower case and include
// the port if the client sends one.
bool LocalProvider::for_address(const Request& request) const {
  return address_hosts_.contains(request.host.toLower());
}

LocalProvider::LocalProvider(QList<QByteArray> address_hosts, QByteArray address)
    : address_hosts_(std::move(address_hosts)), address_(std::move(address)) {
  // Connected once here, because listen() may close and reopen server_ several times and must not
  // add the handlers again.
  watch(server_);
  watch(server6_);
}

void LocalProvider::watch(QSslServer& server) {
  QObject::connect(&server, &QSslServer::startedEncryptionHandshake, &server,
                   [this](QSslSocket*) { ++handshakes; });
  QObject::connect(&server, &QSslServer::sslErrors, &server,
                   [this](QSslSocket*, const QList<QSslError>& errors) {
                     for (const QSslError& error : errors) problems << error.errorString();
                   });
  QObject::connect(&server, &QSslServer::errorOccurred, &server,
                   [this](QSslSocket* socket, QAbstractSocket::SocketError) {
                     problems << socket->errorString();
                   });
  QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = server.nextPendingConnection())
      serve(static_cast<QSslSocket*>(socket));
  });
}

void LocalProvider::respond(QSslSocket* socket, const Response& response) {
  const QByteArray length = response.length_announced
                                ? "\r\nContent-Length: " + QByteArray::number(response.body.size())
                                : QByteArray();
  // The status number carries the meaning; the word after it is fixed. Connection: close holds for
  // each reply, and without a length it is the close that ends the body.
  socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nContent-Type: " +
                response.content_type + length + "\r\nConnection: close\r\n\r\n" + response.body);
  // Closes only after the pending bytes are written.
  socket->disconnectFromHost();
}

bool LocalProvider::answer_held(const Response& response) {
  while (!held_.isEmpty()) {
    // The pointer is null when the client has gone, since serve() deletes sockets on disconnect.
    // Such entries are dropped, so true means that a reply was written to a socket that still
    // existed.
    const QPointer<QSslSocket> socket = held_.takeFirst();
    if (!socket) continue;
    respond(socket, response);
    return true;
  }
  return false;
}

bool LocalProvider::listen(const QSslConfiguration& configuration) {
  server_.setSslConfiguration(configuration);
  server6_.setSslConfiguration(configuration);
  // The port the system gives on 127.0.0.1 may be taken on ::1; another try takes another.
  // A machine without ::1 (IPv6 switched off) gets 127.0.0.1 alone: its IPv6 tests skip.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!server_.listen(QHostAddress::LocalHost, 0)) return false;
    if (server6_.listen(QHostAddress::LocalHostIPv6, server_.serverPort())) return true;
    // Only a taken port is worth another try. Any other error counts as a machine without ::1,
    // which is noted in problems but still a success.
    if (server6_.serverError() != QAbstractSocket::AddressInUseError) {
      problems << "::1 cannot be bound: " + server6_.errorString();
      return true;
    }
    // A server that is listening cannot listen again, so it must be closed before the next try
    // asks for a new port.
    server_.close();
  }
  return false;
}

void LocalProvider::serve(QSslSocket* socket) {
  QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  // Shared with the lambda, so the bytes outlive this call and add up over several reads.
  auto received = std::make_shared<QByteArray>();
  const auto read = [this, socket, received] {
    received->append(socket->readAll());
    const qsizetype end = received->indexOf("\r\n\r\n");
    if (end < 0) return;

    const QList<QByteArray> lines = received->left(end).split('\n');
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = request_line.value(0);
    request.target = request_line.value(1);
    // Stays 0 without a Content-Length, so the request is whole at the blank line. With that blank
    // line found at offset 100 and a length of 20, nothing is recorded before 124 bytes are in.
    qsizetype content_length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed().toLower();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      request.headers.append({name, value});
      if (name == "host") request.host = value;
      if (name == "authorization") request.authorization = value;
      if (name == "user-agent") request.user_agent = value;
      if (name == "content-length") content_length = value.toLongLong();
    }
    // The body may still be on its way.
    if (received->size() < end + 4 + content_length) return;
    request.body = received->mid(end + 4, content_length);
    request.peer = socket->peerAddress().toString();
    // Recorded before a reply is chosen, so a test also sees requests that are held.
    requests << request;
    // Keeps a later read on this socket from recording the same request twice.
    received->clear();

    std::optional<Response> response;
    if (for_address(request)) {
      // hold_address goes before address_responder, which goes before the separate answer for ::1;
      // address_ is the last resort.
      if (!hold_address)
        response = address_responder                        ? address_responder(request)
                   : ipv6_address_ && request.peer == "::1" ? Response{200, *ipv6_address_}
                                                            : Response{200, address_};
    } else if (responder)
      response = responder(request);
    else
      response = Response{200, reply};
    if (!response) {
      held_ << socket;
      return;
    }
    respond(socket, *response);
  };
  QObject::connect(socket, &QIODevice::readyRead, socket, read);
  // The request may have arrived with the end of the handshake, before anyone listened.
  if (socket->bytesAvailable() > 0) read();
}
