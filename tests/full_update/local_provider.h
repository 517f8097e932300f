// A dynamic-DNS provider and a what-is-my-IP service in one: an HTTPS server on the
// loopback interface that answers whatever host curl was sent to and records each request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>

class LocalProvider {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    QByteArray host;
    QByteArray authorization;  // empty when the request carried none
  };

  // Requests for this host get `address`; every other host gets `reply`.
  LocalProvider(QByteArray address_host, QByteArray address);

  bool listen(const QSslConfiguration& configuration);
  quint16 port() const { return server_.serverPort(); }

  QByteArray reply;
  QList<Request> requests;
  // Connections that reached the TLS handshake, whatever became of them.
  int handshakes = 0;
  // TLS and socket errors, for failure messages.
  QStringList problems;

 private:
  void serve(QSslSocket* socket);

  QSslServer server_;
  QByteArray address_host_;
  QByteArray address_;
};
