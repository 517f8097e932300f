// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The watcher's rules without its sockets: when a burst of events starts a run, which
// rtnetlink address messages are a change, which NAT-PMP packets are an announcement from
// the gateway, and the limits a test may shorten.
#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <QProcessEnvironment>
#include <QTest>
#include <cstring>

#include "agent/address_set.h"
#include "agent/natpmp_announcement.h"
#include "agent/run_debouncer.h"
#include "agent/watcher.h"
#include "agent/watcher_status.h"
#include "platform/host_profile.h"
#include "test_env.h"

namespace {

using Times = QList<qint64>;

// The times at which runs start for events at `events` (in order), driven the way the
// watcher drives the debouncer: a single-shot timer at each due time.
Times runs_for(const Times& events, RunDebouncer::Limits limits) {
  // Walks events and due times in order, as timer and sockets would. Each negative return marks a
  // broken promise: -1 a run granted when an event arrived early, -2 a run granted 1 ms before its
  // due time, -3 a run refused at it. Times in the tables are never negative, so such a list
  // cannot equal an expected one.
  RunDebouncer debouncer(limits);
  Times runs;
  qsizetype next = 0;
  for (;;) {
    // Read again on every pass, because each event may move the due time and each run may clear
    // it.
    const std::optional<qint64> due = debouncer.due();
    // Only an event strictly before the due time goes first. At a tie the run starts, and the
    // event then opens the next burst.
    if (next < events.size() && (!due || events.at(next) < *due)) {
      // Asked before its time, the debouncer starts nothing.
      if (due && debouncer.take(events.at(next))) return {-1};
      debouncer.event(events.at(next++));
      continue;
    }
    // With no run due, the branch above takes any event that is left, so this point means that the
    // events are used up too.
    if (!due) return runs;
    // The early question must also leave the debouncer unchanged, or the take at the due time on
    // the next line would be refused.
    if (debouncer.take(*due - 1)) return {-2};
    if (!debouncer.take(*due)) return {-3};
    runs << *due;
  }
}

// One rtnetlink address message as the kernel sends it.
struct Message {
  // The defaults describe a usable global IPv6 address on interface 2, so a row sets only the
  // fields its case is about.
  quint16 type = RTM_NEWADDR;
  quint8 family = AF_INET6;
  quint8 prefix = 64;
  quint8 scope = RT_SCOPE_UNIVERSE;
  quint32 interface_index = 2;
  quint32 flags = 0;         // IFA_FLAGS (and the low byte in ifa_flags)
  QByteArray local;          // IFA_LOCAL, left out when empty
  QByteArray address;        // IFA_ADDRESS
  quint32 preferred = 3600;  // IFA_CACHEINFO
  quint32 valid = 7200;
};

// Netlink's 4-byte alignment of messages and attributes.
qsizetype padding(qsizetype length) { return (4 - length % 4) % 4; }

// The length field counts header and value but not the padding behind them: a 5-byte value would
// give rta_len 9 and take up 12 bytes. A reader has to round up to find the next attribute.
QByteArray attribute(quint16 type, const QByteArray& value) {
  rtattr header{};
  header.rta_type = type;
  header.rta_len = quint16(sizeof header + size_t(value.size()));
  QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += value;
  bytes.append(QByteArray(padding(bytes.size()), '\0'));
  return bytes;
}

// Copies the object's bytes in the machine's own byte order, which is what netlink uses for its
// headers and integers. T must be a plain struct or number, without pointers or hidden padding
// that matters.
template <typename T>
QByteArray raw(const T& value) {
  return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Puts all messages into one buffer, as one read from the socket may return them. A default IPv6
// message takes 72 bytes: 16 of netlink header, 8 of ifaddrmsg, 20 for the address, 20 for the
// lifetimes and 8 for the flags.
QByteArray datagram(const QList<Message>& messages, bool done = false) {
  QByteArray bytes;
  for (const Message& message : messages) {
    ifaddrmsg body{};
    body.ifa_family = message.family;
    body.ifa_prefixlen = message.prefix;
    // The field in the header has only 8 bits. Flags above them, such as IFA_F_MANAGETEMPADDR,
    // reach the reader only through the IFA_FLAGS attribute added below.
    body.ifa_flags = quint8(message.flags & 0xff);
    body.ifa_scope = message.scope;
    body.ifa_index = message.interface_index;
    QByteArray payload = raw(body);
    if (!message.address.isEmpty()) payload += attribute(IFA_ADDRESS, message.address);
    if (!message.local.isEmpty()) payload += attribute(IFA_LOCAL, message.local);
    ifa_cacheinfo cache{};
    cache.ifa_prefered = message.preferred;
    cache.ifa_valid = message.valid;
    payload += attribute(IFA_CACHEINFO, raw(cache));
    payload += attribute(IFA_FLAGS, raw(message.flags));
    nlmsghdr header{};
    // Taken before the buffer is padded, so nlmsg_len is the message's true length, and the
    // padding after it puts the next header on a 4-byte boundary.
    header.nlmsg_len = quint32(sizeof header + size_t(payload.size()));
    header.nlmsg_type = message.type;
    bytes += raw(header) + payload;
    bytes.append(QByteArray(padding(bytes.size()), '\0'));
  }
  // The end of a listing is a message of its own: a header and an int status of 0, 20 bytes
  // together.
  if (done) {
    nlmsghdr header{};
    header.nlmsg_len = quint32(sizeof header + sizeof(int));
    header.nlmsg_type = NLMSG_DONE;
    bytes += raw(header) + QByteArray(sizeof(int), '\0');
  }
  return bytes;
}

// Gives an address in network byte order, 4 bytes for IPv4 and 16 for IPv6. Text that is neither
// gives an empty array, and datagram() then leaves the attribute out.
QByteArray ip(const char* text) {
  QByteArray bytes(16, '\0');
  if (inet_pton(AF_INET, text, bytes.data()) == 1) return bytes.left(4);
  if (inet_pton(AF_INET6, text, bytes.data()) == 1) return bytes;
  return {};
}

// Leaves `local` empty, so the message carries IFA_ADDRESS alone and the reader has to take the
// address from there.
Message v6(const char* address, quint32 flags = 0) {
  Message message;
  message.address = ip(address);
  message.flags = flags;
  return message;
}

// Sets both ends to the same address, as on an ordinary network. The point-to-point row overwrites
// `address` with the peer's.
Message v4(const char* address) {
  Message message;
  message.family = AF_INET;
  message.prefix = 24;
  message.address = ip(address);
  message.local = ip(address);
  return message;
}

// Works on a copy and keeps the flags, so the removal of a temporary address is still marked as
// temporary.
Message removed(Message message) {
  message.type = RTM_DELADDR;
  return message;
}

Message with_lifetimes(Message message, quint32 preferred, quint32 valid) {
  message.preferred = preferred;
  message.valid = valid;
  return message;
}

quint32 host(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return ntohl(address.s_addr);
}

// QByteArray::fromHex skips characters that are not hex digits, so a typing error makes a shorter
// packet and no error.
QByteArray packet(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

// These let the types be columns of the test tables, which hold their values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RunDebouncer::Limits)
Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(WatcherStatus::State)

class WatcherRulesTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls initMain before it creates the application object, so the isolated environment
  // is in place before Qt reads anything from it.
  static void initMain() { test_env::isolate(); }

 private slots:
  // Qt Test pairs the slots by name: the one ending in _data fills a table, then the slot without
  // the ending runs once for each row. Renaming one without the other breaks the pair.
  void bursts_make_one_run_data();
  void bursts_make_one_run();
  void address_messages_data();
  void address_messages();
  void counted_addresses_data();
  void counted_addresses();
  void announcements_data();
  void announcements();
  void default_gateways_data();
  void default_gateways();
  void announcement_news_data();
  void announcement_news();
  void limits_from_the_environment_data();
  void limits_from_the_environment();
  void watcher_status_for_the_window_data();
  void watcher_status_for_the_window();
};

// The expected times follow one rule: a run is due at the later of the last event plus the quiet
// time and the last run plus the spacing. The first run has no spacing to wait for.
void WatcherRulesTest::bursts_make_one_run_data() {
  QTest::addColumn<Times>("events");
  QTest::addColumn<RunDebouncer::Limits>("limits");
  QTest::addColumn<Times>("runs");
  const RunDebouncer::Limits normal{3000, 30000};
  QTest::newRow("nothing happens") << Times{} << normal << Times{};
  QTest::newRow("one event: a run 3 s after it") << Times{1000} << normal << Times{4000};
  // Each event moves the due time, so only the last one matters: 900 + 3000 = 3900.
  QTest::newRow("a burst of ten: one run after the last")
      << Times{0, 100, 200, 300, 400, 500, 600, 700, 800, 900} << normal << Times{3900};
  QTest::newRow("events 2 s apart keep the burst open")
      << Times{0, 2000, 4000, 6000} << normal << Times{9000};
  // The quiet time would end at 13000, but the run at 3000 holds the next one back until 3000 +
  // 30000 = 33000.
  QTest::newRow("a second burst within 30 s waits for the spacing")
      << Times{0, 10000} << normal << Times{3000, 33000};
  QTest::newRow("a second burst after 30 s runs 3 s after it")
      << Times{0, 40000} << normal << Times{3000, 43000};
  QTest::newRow("events in the spacing join one run")
      << Times{0, 5000, 6000, 20000, 29000} << normal << Times{3000, 33000};
  // Here the quiet time is the later of the two: 32500 + 3000 = 35500, past the end of the spacing
  // at 33000.
  QTest::newRow("an event just before the spacing ends still gets its quiet")
      << Times{0, 32500} << normal << Times{3000, 35500};
  // Events at 4000 and 8000 wait for 1000 + 10000 = 11000, those at 12000 and 16000 for 21000.
  // Steady events therefore cannot put a run off for ever once their gaps are longer than the
  // quiet time.
  QTest::newRow("events every 4 s with a 10 s spacing: a run every 10 s")
      << Times{0, 4000, 8000, 12000, 16000} << RunDebouncer::Limits{1000, 10000}
      << Times{1000, 11000, 21000};
  QTest::newRow("shortened for tests")
      << Times{0, 50, 100, 2000} << RunDebouncer::Limits{200, 1000} << Times{300, 2200};
  // With both limits at 0 the due time is the event's own time, and the run starts before the next
  // event is delivered.
  QTest::newRow("no quiet, no spacing: a run per event")
      << Times{0, 10, 20} << RunDebouncer::Limits{0, 0} << Times{0, 10, 20};
}

void WatcherRulesTest::bursts_make_one_run() {
  QFETCH(Times, events);
  QFETCH(RunDebouncer::Limits, limits);
  QFETCH(Times, runs);
  QCOMPARE(runs_for(events, limits), runs);
}

// `changes` holds one answer per datagram. The datagrams of a row go to the same set in order, so
// each answer depends on those before it.
void WatcherRulesTest::address_messages_data() {
  QTest::addColumn<QList<QByteArray>>("datagrams");
  QTest::addColumn<QList<bool>>("changes");
  const QByteArray listing = datagram({v4("192.0.2.2"), v6("2001:db8::2")}, true);
  QTest::newRow("a new global address")
      << QList<QByteArray>{datagram({v6("2001:db8::7")})} << QList<bool>{true};
  // The set starts empty, so the first listing is itself a change. Hearing of the same addresses
  // again is not.
  QTest::newRow("the listing at start, then the same addresses again")
      << QList<QByteArray>{listing, datagram({v4("192.0.2.2")}), datagram({v6("2001:db8::2")})}
      << QList<bool>{true, false, false};
  // The kernel reports an address again whenever its lifetimes are renewed. The last datagram has
  // a preferred lifetime of 0, and even that is no change.
  QTest::newRow("only the lifetimes change")
      << QList<QByteArray>{listing, datagram({with_lifetimes(v6("2001:db8::2"), 1800, 3600)}),
                           datagram({with_lifetimes(v6("2001:db8::2"), 0, 600)})}
      << QList<bool>{true, false, false};
  QTest::newRow("deprecated is still the same address")
      << QList<QByteArray>{listing, datagram({v6("2001:db8::2", IFA_F_DEPRECATED)})}
      << QList<bool>{true, false};
  QTest::newRow("an address goes, and goes again")
      << QList<QByteArray>{listing, datagram({removed(v4("192.0.2.2"))}),
                           datagram({removed(v4("192.0.2.2"))})}
      << QList<bool>{true, true, false};
  QTest::newRow("a link-local address comes and goes")
      << QList<QByteArray>{datagram({v6("fe80::1")}), datagram({removed(v6("fe80::1"))})}
      << QList<bool>{false, false};
  QTest::newRow("a temporary address comes and goes")
      << QList<QByteArray>{datagram({v6("2001:db8::9a", IFA_F_TEMPORARY)}),
                           datagram({removed(v6("2001:db8::9a", IFA_F_TEMPORARY))})}
      << QList<bool>{false, false};
  // A tentative address is not in the set yet, so the change comes with the second message, when
  // the flag is gone.
  QTest::newRow("tentative, then usable, then its lifetimes")
      << QList<QByteArray>{datagram({v6("2001:db8::5", IFA_F_TENTATIVE)}),
                           datagram({v6("2001:db8::5")}),
                           datagram({with_lifetimes(v6("2001:db8::5"), 10, 20)})}
      << QList<bool>{false, true, false};
  // Both messages are RTM_NEWADDR. The second still counts as a change, because its flags take an
  // address out that was in the set.
  QTest::newRow("usable, then its duplicate is found")
      << QList<QByteArray>{datagram({v6("2001:db8::6")}),
                           datagram({v6("2001:db8::6", IFA_F_DADFAILED | IFA_F_TENTATIVE)})}
      << QList<bool>{true, true};
  // The interface is part of what makes an address distinct, so the same four bytes on interface 3
  // are a new entry.
  QTest::newRow("the same address on another interface")
      << QList<QByteArray>{datagram({v4("192.0.2.2")}), datagram({[] {
                             Message other = v4("192.0.2.2");
                             other.interface_index = 3;
                             return other;
                           }()})}
      << QList<bool>{true, true};
  QTest::newRow("a point-to-point link: the local end counts")
      << QList<QByteArray>{datagram({[] {
                             Message link = v4("10.64.0.2");
                             link.address = ip("10.64.0.1");
                             return link;
                           }()}),
                           datagram({v4("10.64.0.2")})}
      << QList<bool>{true, false};
  // The 20 bytes left are the netlink header and half of the ifaddrmsg, while nlmsg_len still says
  // 72. The reader must compare that length with what it was given.
  QTest::newRow("a cut-off message changes nothing")
      << QList<QByteArray>{datagram({v6("2001:db8::7")}).left(20)} << QList<bool>{false};
  // Only the type is overwritten and the rest stays a valid address message, so the type alone
  // must rule it out.
  QTest::newRow("a route message is no address") << QList<QByteArray>{[] {
    QByteArray bytes = datagram({v6("2001:db8::7")});
    reinterpret_cast<nlmsghdr*>(bytes.data())->nlmsg_type = RTM_NEWROUTE;
    return bytes;
  }()} << QList<bool>{false};
}

// A fresh set for every row, kept across the row's datagrams.
void WatcherRulesTest::address_messages() {
  QFETCH(QList<QByteArray>, datagrams);
  QFETCH(QList<bool>, changes);
  AddressSet addresses;
  QList<bool> seen;
  for (const QByteArray& bytes : datagrams) seen << addresses.apply(bytes).changed;
  QCOMPARE(seen, changes);
}

void WatcherRulesTest::counted_addresses_data() {
  QTest::addColumn<int>("family");
  QTest::addColumn<int>("scope");
  QTest::addColumn<int>("flags");
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("counts");
  QTest::newRow("IPv4 global") << AF_INET << int(RT_SCOPE_UNIVERSE) << 0 << "203.0.113.7" << true;
  QTest::newRow("IPv4 private") << AF_INET << int(RT_SCOPE_UNIVERSE) << 0 << "192.168.1.20" << true;
  // The bit is IFA_F_SECONDARY for IPv4: a second address of the same network.
  QTest::newRow("IPv4 secondary") << AF_INET << int(RT_SCOPE_UNIVERSE) << int(IFA_F_SECONDARY)
                                  << "192.168.1.21" << true;
  // The scope says global, so only the range can rule this address out. The next row is the
  // reverse, an ordinary address ruled out by its scope.
  QTest::newRow("IPv4 link-local by its range")
      << AF_INET << int(RT_SCOPE_UNIVERSE) << 0 << "169.254.10.1" << false;
  QTest::newRow("IPv4 link scope") << AF_INET << int(RT_SCOPE_LINK) << 0 << "10.0.0.1" << false;
  QTest::newRow("IPv4 loopback") << AF_INET << int(RT_SCOPE_HOST) << 0 << "127.0.0.1" << false;
  QTest::newRow("IPv4 loopback range, global scope")
      << AF_INET << int(RT_SCOPE_UNIVERSE) << 0 << "127.0.0.2" << false;
  QTest::newRow("IPv6 global") << AF_INET6 << int(RT_SCOPE_UNIVERSE) << 0 << "2001:db8::1" << true;
  QTest::newRow("IPv6 managed, stable privacy")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << int(IFA_F_MANAGETEMPADDR | IFA_F_STABLE_PRIVACY)
      << "2001:db8::1" << true;
  QTest::newRow("IPv6 optimistic")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << int(IFA_F_OPTIMISTIC) << "2001:db8::1" << true;
  // IFA_F_TEMPORARY has the same value as IFA_F_SECONDARY, which counts for IPv4. The flag can be
  // judged only together with the family.
  QTest::newRow("IPv6 temporary") << AF_INET6 << int(RT_SCOPE_UNIVERSE) << int(IFA_F_TEMPORARY)
                                  << "2001:db8::1" << false;
  QTest::newRow("IPv6 tentative") << AF_INET6 << int(RT_SCOPE_UNIVERSE) << int(IFA_F_TENTATIVE)
                                  << "2001:db8::1" << false;
  QTest::newRow("IPv6 duplicate found")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << int(IFA_F_DADFAILED) << "2001:db8::1" << false;
  QTest::newRow("IPv6 link-local by its range")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << 0 << "fe80::1" << false;
  // The link-local range is fe80::/10, so its first 16 bits run from fe80 to febf. A test for fe80
  // alone would miss this one, and fec0 in the next row is the first value outside.
  QTest::newRow("IPv6 febf:: is link-local too")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << 0 << "febf::1" << false;
  QTest::newRow("IPv6 fec0:: is not")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << 0 << "fec0::1" << true;
  QTest::newRow("IPv6 loopback") << AF_INET6 << int(RT_SCOPE_HOST) << 0 << "::1" << false;
  QTest::newRow("IPv6 unique local")
      << AF_INET6 << int(RT_SCOPE_UNIVERSE) << 0 << "fd00::1" << true;
  // The bytes are a good IPv4 address, so the unknown family alone makes the answer false.
  QTest::newRow("another family") << int(AF_UNIX) << int(RT_SCOPE_UNIVERSE) << 0 << "10.0.0.1"
                                  << false;
}

void WatcherRulesTest::counted_addresses() {
  QFETCH(int, family);
  QFETCH(int, scope);
  QFETCH(int, flags);
  QFETCH(QString, address);
  QFETCH(bool, counts);
  QCOMPARE(address_counts(family, quint8(scope), quint32(flags), ip(qPrintable(address))), counts);
}

// In the first packet the bytes 00 80 are version and opcode, 0000 the result, 00001c20 the
// seconds (7200) and cb007107 the address 203.0.113.7.
void WatcherRulesTest::announcements_data() {
  QTest::addColumn<QByteArray>("packet");
  QTest::addColumn<QString>("address");  // empty: no announcement
  // RFC 6886 section 3.2: version, opcode 128, result, seconds since epoch, address.
  QTest::newRow("an announcement") << packet("0080000000001c20cb007107") << "203.0.113.7";
  // An address behind a carrier's NAT is still reported. Reading the packet does not judge whether
  // the address is public.
  QTest::newRow("shared address space") << packet(
                                               "0080000000000001"
                                               "64400001")
                                        << "100.64.0.1";
  QTest::newRow("a failure result") << packet("0080000300001c20cb007107") << "";
  // The result is the two bytes 01 00, or 256. A reader that looked at the low byte only would
  // take it for success.
  QTest::newRow("result in the high byte") << packet("0080010000001c20cb007107") << "";
  QTest::newRow("the request, not the answer") << packet("0000") << "";
  // Opcode 0x81 is 129, the answer to a mapping request. It has to be told apart from 128 even
  // when the length fits.
  QTest::newRow("a mapping answer") << packet("0081000000001c20cb007107") << "";
  QTest::newRow("PCP's version") << packet("0280000000001c20cb007107") << "";
  // This packet has 11 bytes and the next has 13, so only a length of exactly 12 is accepted.
  QTest::newRow("too short") << packet("0080000000001c20cb0071") << "";
  QTest::newRow("too long") << packet("0080000000001c20cb00710700") << "";
  QTest::newRow("empty") << QByteArray() << "";
}

void WatcherRulesTest::announcements() {
  QFETCH(QByteArray, packet);
  QFETCH(QString, address);
  const std::optional<quint32> got = announced_address(packet);
  if (address.isEmpty()) {
    QVERIFY(!got);
    return;
  }
  // QVERIFY leaves the function when it fails, so the value is read below only if there is one.
  QVERIFY(got);
  QCOMPARE(*got, host(qPrintable(address)));
}

// The tables have the form of /proc/net/route, with addresses as hex numbers in the byte order of
// a little-endian machine: 0102000A is the bytes 0A 00 02 01, that is 10.0.2.1. In the flags, 1
// means the route is up and 2 that it has a gateway.
void WatcherRulesTest::default_gateways_data() {
  QTest::addColumn<QByteArray>("table");
  QTest::addColumn<QList<quint32>>("gateways");
  const QByteArray head =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  QTest::newRow("one default route")
      << head +
             "eth0\t00000000\t0102000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "eth0\t0002000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      << QList<quint32>{host("10.0.2.1")};
  // Both gateways are expected although their metrics differ, so a higher metric does not drop a
  // route from the list.
  QTest::newRow("two default routes")
      << head +
             "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
             "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      << QList<quint32>{host("192.168.0.1"), host("192.168.1.1")};
  QTest::newRow("no default route")
      << head + "eth0\t0002000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      << QList<quint32>{};
  QTest::newRow("a default route without a gateway (point-to-point)")
      << head + "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
      << QList<quint32>{};
  // Flags 0002 have the gateway bit without the up bit, and the route is skipped despite its good
  // gateway.
  QTest::newRow("a route that is down")
      << head + "eth0\t00000000\t0102000A\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"
      << QList<quint32>{};
  QTest::newRow("a host route through a gateway is no default")
      << head + "eth0\t0700710B\t0102000A\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
      << QList<quint32>{};
  QTest::newRow("empty") << QByteArray() << QList<quint32>{};
  // A line without the expected columns is passed over. It must not turn into a gateway of 0.
  QTest::newRow("garbage") << head + "eth0 zz yy\n" << QList<quint32>{};
}

void WatcherRulesTest::default_gateways() {
  QFETCH(QByteArray, table);
  QFETCH(QList<quint32>, gateways);
  // The leading :: is needed, because inside the class the plain name means this test slot and not
  // the function under test.
  QCOMPARE(::default_gateways(table), gateways);
}

void WatcherRulesTest::announcement_news_data() {
  QTest::addColumn<QList<quint32>>("sources");
  QTest::addColumn<QList<QByteArray>>("packets");
  QTest::addColumn<QList<bool>>("news");
  const quint32 gateway = host("192.0.2.1");
  const quint32 stranger = host("192.0.2.66");
  // `first` and `repeat` differ only in their seconds, 16 and 17, and carry the same address.
  // `changed` carries 198.51.100.23.
  const QByteArray first = packet("0080000000000010cb007107");
  const QByteArray repeat = packet("0080000000000011cb007107");
  const QByteArray changed = packet("0080000000000020c6336417");
  QTest::newRow("from the gateway")
      << QList<quint32>{gateway} << QList<QByteArray>{first} << QList<bool>{true};
  QTest::newRow("from another host on the link")
      << QList<quint32>{stranger} << QList<QByteArray>{first} << QList<bool>{false};
  // A gateway sends an announcement several times, with the seconds moving on. The filter
  // therefore has to compare addresses; comparing whole packets would make every repeat news.
  QTest::newRow("the gateway's repeats are one announcement")
      << QList<quint32>{gateway, gateway, gateway} << QList<QByteArray>{first, repeat, repeat}
      << QList<bool>{true, false, false};
  QTest::newRow("a new address after the repeats")
      << QList<quint32>{gateway, gateway, gateway} << QList<QByteArray>{first, repeat, changed}
      << QList<bool>{true, false, true};
  // Both packets are the same bytes. Had the filter remembered the stranger's address, the
  // gateway's real announcement would look like a repeat and be lost.
  QTest::newRow("a stranger's packet does not count as the gateway's last")
      << QList<quint32>{stranger, gateway} << QList<QByteArray>{changed, changed}
      << QList<bool>{false, true};
  // The result field is 1 here, so the packet is refused although it comes from the gateway and
  // has the right length.
  QTest::newRow("a malformed packet from the gateway")
      << QList<quint32>{gateway} << QList<QByteArray>{packet("0080000100000010cb007107")}
      << QList<bool>{false};
}

void WatcherRulesTest::announcement_news() {
  QFETCH(QList<quint32>, sources);
  QFETCH(QList<QByteArray>, packets);
  QFETCH(QList<bool>, news);
  AnnouncementFilter filter;
  QList<bool> seen;
  // The three lists run in parallel, so a row needs a source and an expected answer for each
  // packet. One filter serves the whole row, since it must remember the last address.
  for (qsizetype i = 0; i < packets.size(); ++i)
    seen << filter.news(sources.at(i), packets.at(i), {host("192.0.2.1")});
  QCOMPARE(seen, news);
}

void WatcherRulesTest::limits_from_the_environment_data() {
  QTest::addColumn<QString>("quiet");
  QTest::addColumn<QString>("spacing");
  QTest::addColumn<qint64>("quiet_ms");
  QTest::addColumn<qint64>("spacing_ms");
  // The casts are needed because Qt Test checks each value against its column's type, and a plain
  // int does not match qint64.
  QTest::newRow("unset") << ""
                         << "" << qint64(3000) << qint64(30000);
  QTest::newRow("shortened") << "200"
                             << "1500" << qint64(200) << qint64(1500);
  // Zero is a valid limit and turns the wait off. It must not be mistaken for a missing value.
  QTest::newRow("zero") << "0"
                        << "0" << qint64(0) << qint64(0);
  QTest::newRow("negative") << "-5"
                            << "-1" << qint64(3000) << qint64(30000);
  QTest::newRow("not a number") << "3s"
                                << "fast" << qint64(3000) << qint64(30000);
  // Blanks around a number are not trimmed: both values are refused and the defaults stay.
  QTest::newRow("blanks") << " 200"
                          << "1500 " << qint64(3000) << qint64(30000);
  // A day is 86400000 ms, and the first value is 1 ms more. The second does not fit into 64 bits
  // at all, and also ends in the default.
  QTest::newRow("more than a day") << "86400001"
                                   << "99999999999999999999" << qint64(3000) << qint64(30000);
}

void WatcherRulesTest::limits_from_the_environment() {
  QFETCH(QString, quiet);
  QFETCH(QString, spacing);
  QFETCH(qint64, quiet_ms);
  QFETCH(qint64, spacing_ms);
  QProcessEnvironment environment;
  // An empty column leaves the variable out, so the "unset" row tests a missing variable and not
  // an empty one. The limits are read from this object, and the process's own environment stays as
  // it is.
  if (!quiet.isEmpty()) environment.insert("QUORBIT_WATCHER_QUIET_MS", quiet);
  if (!spacing.isEmpty()) environment.insert("QUORBIT_WATCHER_SPACING_MS", spacing);
  const RunDebouncer::Limits limits = watcher_limits(environment);
  QCOMPARE(limits.quiet_ms, quiet_ms);
  QCOMPARE(limits.spacing_ms, spacing_ms);
}

// The state file lists, one word per line, what the watcher has to do without. An empty file
// therefore means that it lacks nothing.
void WatcherRulesTest::watcher_status_for_the_window_data() {
  QTest::addColumn<bool>("mac");
  QTest::addColumn<QString>("is_active");  // what the service manager prints
  QTest::addColumn<QByteArray>("file");    // the watcher's state file; "-": none
  QTest::addColumn<WatcherStatus::State>("state");
  QTest::addColumn<QStringList>("lacking");
  using State = WatcherStatus::State;
  QTest::newRow("watching everything") << false << "active\n"
                                       << QByteArray() << State::Watching << QStringList{};
  QTest::newRow("no system bus") << false << "active\n"
                                 << QByteArray("wake\n") << State::Watching << QStringList{"wake"};
  QTest::newRow("no bus, no port")
      << false << "active\n"
      << QByteArray("wake\nrouter\n") << State::Watching << QStringList{"wake", "router"};
  QTest::newRow("a file from before the watcher wrote one")
      << false << "active\n"
      << QByteArray("-") << State::Watching << QStringList{};
  // Only whole lines that are known words are kept, in the file's order. The blank after
  // "addresses" is enough to drop it, and the last line counts without a newline.
  QTest::newRow("words that are not the watcher's")
      << false << "active\n"
      << QByteArray("wake\nrm -rf\naddresses \n\nrouter") << State::Watching
      << QStringList{"wake", "router"};
  // The file still says "wake", but a watcher that is not running lacks nothing in particular, so
  // the list is expected to be empty.
  QTest::newRow("stopped") << false << "inactive\n"
                           << QByteArray("wake\n") << State::NotRunning << QStringList{};
  QTest::newRow("failed after its restarts") << false << "failed\n"
                                             << QByteArray() << State::NotRunning << QStringList{};
  QTest::newRow("no service manager")
      << false << "" << QByteArray() << State::NotRunning << QStringList{};
  // "active" is scripted here to show that it has no influence: on macOS the answer comes without
  // asking the service manager.
  QTest::newRow("macOS keeps the interval") << true << "active\n"
                                            << QByteArray() << State::IntervalOnly << QStringList{};
}

void WatcherRulesTest::watcher_status_for_the_window() {
  QFETCH(bool, mac);
  QFETCH(QString, is_active);
  QFETCH(QByteArray, file);
  QFETCH(WatcherStatus::State, state);
  QFETCH(QStringList, lacking);
  // The macOS profile keeps its agent's files in a system folder: here one of the test's own,
  // so that a run as root writes nothing outside it.
  HostProfile::Environment environment = HostProfile::process_environment();
  environment.mac_agent_folder = test_env::home() + "/mac-agent";
  const HostProfile profile =
      HostProfile::for_os(mac ? HostProfile::Os::MacOS : HostProfile::Os::Linux, environment);
  // Checked before the file is removed or written, so that a wrong path stops the row while
  // nothing outside the test's home has been touched.
  QVERIFY(profile.watcher_state_path().startsWith(test_env::home()));
  // All rows share one home, so a file left by an earlier row would otherwise be read in the row
  // that wants none.
  QFile::remove(profile.watcher_state_path());
  if (file != "-") QVERIFY(test_env::write_file(profile.watcher_state_path(), file));
  ScriptedRunner runner;
  runner.outputs.insert("systemctl --user is-active de.velmora.quorbit-watcher.service", is_active);
  // watcher_status is a coroutine. waitFor runs an event loop until it has finished, so the checks
  // below see the final result.
  const WatcherStatus status = QCoro::waitFor(watcher_status(runner, profile));
  QCOMPARE(status.state, state);
  QCOMPARE(status.lacking, lacking);
  // Also fixes how the answer is found: one command on Linux and none at all on macOS.
  QCOMPARE(runner.ran, mac ? QStringList{}
                           : QStringList{"systemctl --user is-active "
                                         "de.velmora.quorbit-watcher.service"});
}

// Creates a QCoreApplication only, so the test runs without a display. The .moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(WatcherRulesTest)
#include "tst_watcher_rules.moc"
