// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A dynamic-DNS provider and a what-is-my-IP service in one: an HTTPS server on the
// loopback interface that answers whatever host curl was sent to and records each request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <functional>
#include <optional>

class LocalProvider {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    QByteArray host;
    QByteArray authorization;  // empty when the request carried none
    QByteArray user_agent;
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case, in order
    QByteArray body;
    QString peer;  // the client's address: "127.0.0.1" or "::1"

    QByteArray header(const QByteArray& lower_case_name) const;
    // The query as the provider reads it: name and value pairs, percent-decoded, in order.
    QList<QPair<QByteArray, QByteArray>> query() const;
  };

  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "text/plain";
    // False: no Content-Length, the body ends where the connection closes, so the client
    // cannot know its length before it has read it all.
    bool length_announced = true;
  };

  // Requests for these hosts (the address services) get `address`, unless an address
  // responder is set; every other host gets `reply`, unless a responder is set. A
  // responder that gives nothing leaves the request unanswered (the connection stays
  // open), as a provider that never answers does.
  LocalProvider(QList<QByteArray> address_hosts, QByteArray address);

  // On 127.0.0.1 and on ::1, with the same port; on 127.0.0.1 alone where the machine has
  // no ::1.
  bool listen(const QSslConfiguration& configuration);
  // Whether it also listens on ::1.
  bool on_ipv6() const { return server6_.isListening(); }
  // What the address service's host answers from now on.
  void set_address(QByteArray address) { address_ = std::move(address); }
  // What it answers a request that came over IPv6 (from ::1) instead; nullopt: the same.
  void set_ipv6_address(std::optional<QByteArray> address) { ipv6_address_ = std::move(address); }
  // Answers the oldest request a responder left unanswered, so a test can look around
  // while the client waits; false when none is held.
  bool answer_held(const Response& response);
  quint16 port() const { return server_.serverPort(); }

  QByteArray reply;
  // Holds the address service's requests too, until answer_held().
  bool hold_address = false;
  std::function<std::optional<Response>(const Request&)> responder;
  std::function<std::optional<Response>(const Request&)> address_responder;
  // Whether a request went to one of the address services.
  bool for_address(const Request& request) const;
  // How many of the requests so far went to the address services.
  int address_requests() const;
  QList<Request> requests;
  // Connections that reached the TLS handshake, whatever became of them.
  int handshakes = 0;
  // TLS and socket errors, for failure messages.
  QStringList problems;

 private:
  void watch(QSslServer& server);
  void serve(QSslSocket* socket);
  static void respond(QSslSocket* socket, const Response& response);

  QSslServer server_;
  QSslServer server6_;
  QList<QByteArray> address_hosts_;
  QByteArray address_;
  std::optional<QByteArray> ipv6_address_;
  QList<QPointer<QSslSocket>> held_;
};
