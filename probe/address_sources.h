// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The public IPv4 address, asked of several independent sources and trusted only when two
// of them agree. One bash program does the asking, in the window and in the agent
// alike, and one check decides which answers count.
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class CommandRunner;

// One entry of the build's source list: a plain-text HTTPS service ("https://…", the body
// is the address) or a DNS question in the form of RFC 4501
// ("dns://SERVER/NAME?type=TXT;class=CH"), asked with dig.
struct AddressSource {
  enum class Kind { Https, Dns };
  Kind kind = Kind::Https;
  QString entry;      // as the build setting writes it
  QUrl url;           // Https
  QString server;     // Dns: the name server asked directly
  QString name;       // Dns: the name asked for
  QString type;       // Dns: A or TXT
  QString dns_class;  // Dns: IN or CH
  // What a person reads in the tools window: the URL, or the dig question.
  QString label() const;
};

// Nothing for an entry that is neither form, or whose parts could carry anything but a
// host name, a record type and a class.
std::optional<AddressSource> parse_address_source(const QString& entry);
// The build's list in order: the what-is-my-IP service first, then the others.
QList<AddressSource> address_sources();

// What one source's answer is worth.
enum class AnswerVerdict {
  Usable,        // exactly one public IPv4 address
  Shared,        // 100.64.0.0/10: the carrier's side of a shared (carrier-grade NAT) line
  Private,       // 10/8, 172.16/12, 192.168/16
  Reserved,      // loopback, link-local, multicast, 0/8, 240/4 and broadcast
  NotAnAddress,  // anything else: HTML, a second line, an IPv6 address, blanks
  NoAnswer,      // nothing, or the tool failed (an HTTP error status, no such name)
  TimedOut,      // nothing within the source's own limit
};

// The check every answer passes, on the C++ side. An answer of more than
// address_limits::kAnswerBytes bytes (in UTF-8) is no address, whatever it begins with.
// Line feeds and carriage returns at the end are dropped; what remains must be four
// decimal numbers 0-255 without leading zeros.
// The shell check (ipv4_check_function) decides every answer alike.
AnswerVerdict judge_answer(const QString& answer);
// An address that may be compared with the DNS record and sent to a provider.
bool usable_public_ipv4(const QString& address);
// The word the program prints for a verdict ("usable", "shared", …) and back.
QString verdict_word(AnswerVerdict verdict);
std::optional<AnswerVerdict> verdict_from_word(const QString& word);

// The same check in bash, as one line that defines `ipv4_verdict ANSWER`: it sets the
// variable ipv4_verdict to a verdict word and returns 0 only for a usable address.
QString ipv4_check_function();

namespace address_limits {
// The most an answer may hold; an address with a line feed takes 16.
inline constexpr int kAnswerBytes = 1024;
// Each source's own limit; a source that takes longer is passed over.
inline constexpr int kSourceMilliseconds = 4000;
// No source is started that could end after this; with every source hanging the fetch
// ends after two rounds of two, well inside it.
inline constexpr int kWholeMilliseconds = 10000;
// The window's last net around the whole program.
inline constexpr std::chrono::milliseconds kDeadline{15000};
}  // namespace address_limits

// The bash definitions of the program: ipv4_verdict, one function per source and
// `address_sources`, which asks two sources at once, a further one while no two agree, and
// prints one line per event. Given the router's external address in `address_router` (and
// when that is usable), it counts as one answer and the sources are asked one at a time: the first
// that agrees confirms it; once one disagrees the router no longer counts and two sources
// must agree as without it.
//   asking<TAB>N                                       source N was started
//   answer<TAB>N<TAB>VERDICT<TAB>MS<TAB>EXIT<TAB>TEXT  its answer (EXIT empty when timed out;
//                                                      TEXT its first 60 bytes in printable
//                                                      ASCII, every other byte shown as "?"
//                                                      and a control character as a blank)
//   trusted<TAB>ADDRESS<TAB>1|2[<TAB>router]           the address and how many confirmed it,
//                                                      the router among them
//   untrusted<TAB>disagree|none                        no address can be trusted
QString address_program_definitions(const QList<AddressSource>& sources = address_sources());
// The definitions and the call, as the window runs it; with the router's external address
// when it has one (shell-quoted, and checked again by the program).
QString public_address_fetch_line(const QString& router_address = QString());

struct SourceAnswer {
  int source = 0;  // 1-based index into the list
  AnswerVerdict verdict = AnswerVerdict::NoAnswer;
  int milliseconds = 0;
  std::optional<int> exit_status;
  QString text;
};

// The default gateway's own word on its external address, by one protocol.
struct RouterAnswer {
  enum class Protocol { NatPmp, Upnp };
  Protocol protocol = Protocol::NatPmp;
  // judge_answer's verdict on the address the router named; NoAnswer when it named none
  // (or the protocol's port is closed), TimedOut when nothing came within the limit.
  AnswerVerdict verdict = AnswerVerdict::NoAnswer;
  int milliseconds = 0;
  QString text;  // the address as the router named it, at most 60 printable ASCII bytes
  // Why it named none: NAT-PMP's result code or the UPnP error; 0 when it said nothing.
  int code = 0;
  // The port did not take the question (an ICMP "port unreachable" came back).
  bool refused = false;
};

struct RouterReport {
  QString gateway;  // the default gateway asked, dotted; empty when there is none
  QList<RouterAnswer> answers;
  // The address the router's answers agree on when it is usable; empty otherwise (no
  // answer, an address that is not public, or NAT-PMP and UPnP naming two).
  QString address() const;
  // The verdict on the address the answers agree on (Usable, Shared, Private, Reserved);
  // nullopt when none named one or they named two.
  std::optional<AnswerVerdict> external() const;
  // That address, whatever its verdict; empty when external() is nullopt.
  QString external_address() const;
};

struct AddressFetch {
  QString address;  // empty when none could be trusted
  // 2: two sources agreed; 1: only one source gave a usable answer; 0: none trusted.
  int confirmations = 0;
  // Two or more sources gave usable answers and no two of them agreed.
  bool disagreement = false;
  QList<SourceAnswer> answers;
  // The router was asked first; confirmed: its address is among those that agreed.
  RouterReport router;
  bool router_confirmed = false;
  // A source (the router among them) answered with an address from the shared range.
  bool shared_reported() const;
};

// One line of the program's output, when it is an answer line.
std::optional<SourceAnswer> read_answer_line(const QString& line);
// The program's whole output. The trusted address is checked once more here: nothing but
// a usable address ever leaves this function.
AddressFetch read_address_fetch(const QString& output);

// Asks the router (see ask_router), then runs the program with its address and reads
// what it printed. Stopped or timed out: no address.
QCoro::Task<AddressFetch> fetch_public_address(CommandRunner& runner);

// Whether an interface of this machine holds an address of the shared range
// 100.64.0.0/10, as on a line behind carrier-grade NAT.
bool local_interface_shared();
// The IPv4 addresses local_interface_shared looks at, as text; the network interfaces'
// unless replaced.
// Returns the previous source, so a test can put it back.
using LocalAddresses = std::function<QStringList()>;
LocalAddresses replace_local_addresses(LocalAddresses source);
