// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/upnp_request.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <QList>
#include <QUrl>

#include "probe/ip_text.h"
#include "probe/udp_exchange.h"

// GetExternalIPAddress, UPNP_GetIGDFromUrl and FreeUPNPUrls keep one signature from API
// version 10 on; upnpDiscover and UPNP_GetValidIGD, which changed, are not used: the search
// below goes to the gateway alone and returns with its answer, where upnpDiscover waits a
// second of silence after the last answer from anyone on the LAN.
#if !defined(MINIUPNPC_API_VERSION) || MINIUPNPC_API_VERSION < 10
#error "libminiupnpc of API version 10 or later is needed"
#endif

namespace {

constexpr quint16 kSsdpPort = 1900;
constexpr char kDeviceType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:";

bool on_gateway(const QUrl& url, quint32 gateway) {
  return url.isValid() && url.scheme() == QLatin1String("http") &&
         url.host() == ipv4_text(gateway) && url.userInfo().isEmpty();
}

// At most 60 bytes of printable ASCII: what the router sent may be anything.
QString shown(const char* text) {
  QString result;
  for (const char* c = text; *c && result.size() < 60; ++c)
    result += *c >= 0x20 && *c < 0x7F ? QChar::fromLatin1(*c) : QChar(u'?');
  return result;
}

int since(std::chrono::steady_clock::time_point start) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count());
}

// Frees what UPNP_GetIGDFromUrl allocated, whichever way the call ends.
struct Description {
  UPNPUrls urls{};
  IGDdatas data{};
  ~Description() { FreeUPNPUrls(&urls); }
};

}  // namespace

QByteArray ssdp_search(quint32 gateway) {
  // A search sent to one device names that device as HOST (UPnP Device Architecture 1.1,
  // section 1.3.2); MX stays, as devices of version 1.0 require it.
  return "M-SEARCH * HTTP/1.1\r\nHOST: " + ipv4_text(gateway).toLatin1() + ":" +
         QByteArray::number(kSsdpPort) +
         "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: " + QByteArray(kDeviceType) + "1\r\n\r\n";
}

std::optional<QString> ssdp_location(const QByteArray& reply, quint32 gateway) {
  const QList<QByteArray> lines = reply.split('\n');
  if (lines.isEmpty() || !lines.first().startsWith("HTTP/1.1 200")) return std::nullopt;
  QByteArray target;
  QByteArray location;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0) continue;
    // Header names without regard to case, as in HTTP.
    const QByteArray name = lines[i].left(colon).trimmed().toUpper();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    if (name == "ST") target = value;
    if (name == "LOCATION") location = value;
  }
  if (!target.startsWith(kDeviceType)) return std::nullopt;
  const QUrl url(QString::fromLatin1(location), QUrl::StrictMode);
  if (!on_gateway(url, gateway)) return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

RouterAnswer ask_upnp(quint32 gateway, std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point deadline) {
  RouterAnswer answer;
  answer.protocol = RouterAnswer::Protocol::Upnp;
  std::optional<QString> location;
  const UdpOutcome search = udp_exchange(
      gateway, kSsdpPort, ssdp_search(gateway),
      [&](const QByteArray& reply) {
        location = ssdp_location(reply, gateway);
        return location.has_value();
      },
      start, deadline);
  if (search.end != UdpOutcome::End::Answered) {
    answer.milliseconds = since(start);
    answer.refused = search.end == UdpOutcome::End::Refused;
    if (search.end == UdpOutcome::End::TimedOut) answer.verdict = AnswerVerdict::TimedOut;
    return answer;
  }
  Description description;
  char lan_address[64] = {};
  const QByteArray url = location->toLatin1();
  const bool described = UPNP_GetIGDFromUrl(url.constData(), &description.urls, &description.data,
                                            lan_address, sizeof lan_address) == 1;
  // The control URL comes from the description, which may name any host.
  if (!described || !description.urls.controlURL ||
      !on_gateway(QUrl(QString::fromLatin1(description.urls.controlURL), QUrl::StrictMode),
                  gateway)) {
    answer.milliseconds = since(start);
    return answer;
  }
  // "at least 16 bytes must be available" (upnpcommands.h).
  char external[40] = {};
  answer.code = UPNP_GetExternalIPAddress(description.urls.controlURL,
                                          description.data.first.servicetype, external);
  answer.milliseconds = since(start);
  if (answer.code != UPNPCOMMAND_SUCCESS) return answer;
  answer.text = shown(external);
  answer.verdict = judge_answer(answer.text);
  return answer;
}
