// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The public address from several sources: real bash runs the program, real curl asks the
// local HTTPS provider for the web sources and the stub dig answers the DNS questions.
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "https_fixture.h"
#include "probe/address_sources.h"
#include "probe/ip_text.h"
#include "probe/router_address.h"
#include "providers/cloudflare_api.h"
#include "test_env.h"

namespace {

// How one source behaves in a case: an answer ("203.0.113.7", "<html>…"), or one of
// "hang" (never answers), "fail" (HTTP 503 / no server reached), "" (answers nothing).
using Behaviour = QByteArray;
// The two words travel in the same type as real answers and are told apart by value in behave(),
// so no case can make a source answer the literal text "hang" or "fail".
const Behaviour kHang = "hang";
const Behaviour kFail = "fail";

// The built-in list, by what each source is; the tests expect this order.
const QStringList kSourceEntries = {
    "https://ifconfig.me/ip",     "dns://resolver1.opendns.com/myip.opendns.com?type=A",
    "https://api.ipify.org",      "dns://1.1.1.1/whoami.cloudflare?type=TXT;class=CH",
    "https://ipv4.icanhazip.com", "dns://ns1.google.com/o-o.myaddr.l.google.com?type=TXT",
};
// Both lists follow the order of kSourceEntries, where web services and DNS names alternate: the
// entry at index i is found here at i / 2. Reordering or extending one list without the others
// would script the wrong source, and a seventh entry would index past the end of this one.
const QList<QByteArray> kWebHosts = {"ifconfig.me", "api.ipify.org", "ipv4.icanhazip.com"};
const QList<QByteArray> kDnsNames = {"myip.opendns.com", "whoami.cloudflare",
                                     "o-o.myaddr.l.google.com"};

// Source number -> its verdict word, as the program reported it.
using Verdicts = QMap<int, QString>;

// QMap iterates in ascending key order, so the text does not depend on the order in which the
// answers arrived: {3: "timed-out", 1: "usable"} becomes "1=usable 3=timed-out". Comparing the
// text also lets a failed case print both sides readably.
QString verdicts_text(const Verdicts& verdicts) {
  QStringList parts;
  for (auto it = verdicts.begin(); it != verdicts.end(); ++it)
    parts << QString::number(it.key()) + '=' + it.value();
  return parts.join(' ');
}

// Runs `script` with real bash, the event loop serving the local provider meanwhile; what
// it printed. The arguments are $1, $2, … as given.
QByteArray bash(const QString& script, const QStringList& arguments = {}) {
  // Each argument is quoted on its own and handed over with `set --`, so blanks, quotes and line
  // feeds in it stay inside one positional parameter. Without arguments, `set --` just clears the
  // parameters and the script runs unchanged.
  QStringList words;
  for (const QString& argument : arguments) words << shell_quote(argument);
  StreamingRunner runner(nullptr);
  return QCoro::waitFor(
             runner.run("set -- " + words.join(' ') + "\n" + script, std::chrono::seconds(30)))
      .output.toUtf8();
}

}  // namespace

// Test data columns are stored as QVariant, so the type in the "address" column of the agent
// line's table has to be known to Qt's metatype system. The macro specializes a Qt template and
// therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class AddressSourcesTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls this static function before it creates the application object, so the
  // environment is already isolated when Qt and the child processes first read it.
  static void initMain() { test_env::isolate(); }

 private slots:
  // Qt Test finds these slots by name: initTestCase() runs once, init() before each test function
  // and again before each of its data rows, and a slot ending in _data fills the table for the
  // test it is named after.
  void initTestCase();
  void init();
  void built_in_list();
  void entries_data();
  void entries();
  void sources_are_asked_as_written_data();
  void sources_are_asked_as_written();
  void answers_are_checked_alike_data();
  void answers_are_checked_alike();
  void sources_decide_data();
  void sources_decide();
  void router_counts_as_one_source_data();
  void router_counts_as_one_source();
  void program_checks_the_router_address_data();
  void program_checks_the_router_address();
  void agent_line_sends_only_a_usable_address_data();
  void agent_line_sends_only_a_usable_address();
  void local_interfaces();

 private:
  // Scripts all six built-in sources at once for the next fetch: the web ones through the
  // provider's address_responder, the DNS ones through the file the stub dig reads. It replaces
  // whatever was scripted before.
  void behave(const QList<Behaviour>& behaviours);

  // Holds the provider's files, the stub dig's answers and the tool log. It is declared before
  // provider_, and members are destroyed in reverse order, so the directory outlives the provider
  // that was started in it.
  QTemporaryDir work_;
  // One provider serves the whole run; init() resets its scripted state between cases. It is set
  // after initTestCase() has succeeded, which is why the tests use it without a null check.
  std::unique_ptr<LocalProvider> provider_;
  // The path stays the same for the whole run and is exported once; what changes from case to case
  // is the file's content, or whether it exists.
  QString dns_hosts_;
};

// A failed check here makes Qt Test skip the test functions, so they can rely on the directory,
// the provider and the stub dig being in place.
void AddressSourcesTest::initTestCase() {
  QVERIFY(work_.isValid());
  // api.cloudflare.com is added to the provider's usual hosts because the agent line sends its
  // PATCH request there; that test then reads the request back from provider_->requests.
  provider_ = https_fixture::start(work_.path(), QByteArray(),
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  // Makes sure the dig that will be found is the one in the work directory. With another one found
  // first, the DNS questions would go to real servers and the scripted verdicts would mean
  // nothing.
  QCOMPARE(https_fixture::tool_path("dig"), work_.path() + "/bin/dig");
  dns_hosts_ = work_.path() + "/dns-hosts";
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(dns_hosts_));
}

// Runs before each data row, so no row sees the requests, responders or DNS answers of the one
// before. The request list matters most: sources_decide() and the agent line's test check whatever
// it holds.
void AddressSourcesTest::init() {
  provider_->requests.clear();
  provider_->responder = nullptr;
  provider_->address_responder = nullptr;
  QFile::remove(dns_hosts_);
}

// Source i (from 1) behaves as behaviours[i - 1]; sources past the list answer nothing.
void AddressSourcesTest::behave(const QList<Behaviour>& behaviours) {
  // Web behaviours are looked up by host when a request arrives, while DNS behaviours are written
  // out beforehand, since the stub dig is a separate process and can learn them just from its
  // file.
  QHash<QByteArray, Behaviour> web;
  QByteArray hosts;
  for (qsizetype i = 0; i < kSourceEntries.size(); ++i) {
    // value() returns an empty Behaviour past the end of the list, so short lists are fine: with
    // {kFail, a, a}, source 1 fails, sources 2 and 3 answer a, and sources 4 to 6 answer nothing.
    const Behaviour behaviour = behaviours.value(i);
    // Even indexes are web services, odd ones DNS questions. Index 4 (source 5) takes
    // kWebHosts[2], ipv4.icanhazip.com; index 3 (source 4) takes kDnsNames[1], whoami.cloudflare.
    if (i % 2 == 0) {
      web.insert(kWebHosts[i / 2], behaviour);
      continue;
    }
    // A line is the name, a tab and the answer; a "-" in the answer's place is followed by a word
    // for how the question fails. An empty behaviour writes no line, so the stub finds no entry
    // for that name.
    const QByteArray& name = kDnsNames[i / 2];
    if (behaviour == kHang)
      hosts += name + "\t-\thang\n";
    else if (behaviour == kFail)
      hosts += name + "\t-\tunreachable\n";
    else if (!behaviour.isEmpty())
      hosts += name + '\t' + behaviour + '\n';
  }
  QVERIFY(test_env::write_file(dns_hosts_, hosts));
  // The table is captured by value because the responder runs later, while a fetch is under way,
  // when behave() has long returned and its local variables are gone.
  provider_->address_responder =
      [web](const LocalProvider::Request& request) -> std::optional<LocalProvider::Response> {
    // The keys are lower case, hence toLower(). A host that is not in the table yields an empty
    // Behaviour and so an empty answer with status 200, not a failure.
    const Behaviour behaviour = web.value(request.host.toLower());
    // No response object means the request is left open: curl waits until its own time limit ends
    // it, which is how a hanging service looks from outside.
    if (behaviour == kHang) return std::nullopt;
    if (behaviour == kFail) return LocalProvider::Response{503, "<html>busy</html>", "text/html"};
    return LocalProvider::Response{200, behaviour};
  };
}

// The order is part of what is checked, because the number of a source is its position in this
// list and the other tests name sources by that number.
void AddressSourcesTest::built_in_list() {
  QStringList entries;
  for (const AddressSource& source : address_sources()) entries << source.entry;
  QCOMPARE(entries, kSourceEntries);
  QStringList labels;
  for (const AddressSource& source : address_sources()) labels << source.label();
  QCOMPARE(labels,
           QStringList({"https://ifconfig.me/ip", "dig myip.opendns.com A @resolver1.opendns.com",
                        "https://api.ipify.org", "dig whoami.cloudflare TXT CH @1.1.1.1",
                        "https://ipv4.icanhazip.com",
                        "dig o-o.myaddr.l.google.com TXT @ns1.google.com"}));
}

void AddressSourcesTest::entries_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("label");  // empty: refused
  QTest::newRow("web service") << "https://example.net/ip"
                               << "https://example.net/ip";
  // Keys and values are accepted in any case and in either order, but the label is uniform: upper
  // case, type before class. The next row shows the defaults, type A and class IN, with IN left
  // out of the label.
  QTest::newRow("DNS, type and class in any case")
      << "dns://192.0.2.53/me.example?CLASS=ch;Type=txt"
      << "dig me.example TXT CH @192.0.2.53";
  QTest::newRow("DNS, A in IN by default") << "dns://ns.example/me.example"
                                           << "dig me.example A @ns.example";
  QTest::newRow("plain HTTP") << "http://example.net/ip"
                              << "";
  QTest::newRow("credentials in the URL") << "https://user:pw@example.net/ip"
                                          << "";
  QTest::newRow("record type dig cannot read as an address")
      << "dns://ns.example/me.example?type=MX"
      << "";
  QTest::newRow("unknown query element") << "dns://ns.example/me.example?type=A;x=1"
                                         << "";
  // The name becomes part of a bash program, so characters with a meaning to the shell have to be
  // refused when the entry is parsed.
  QTest::newRow("shell in the name") << "dns://ns.example/me$(reboot).example"
                                     << "";
  QTest::newRow("no server") << "dns:me.example"
                             << "";
  QTest::newRow("neither") << "ftp://example.net/ip"
                           << "";
}

void AddressSourcesTest::entries() {
  QFETCH(QString, entry);
  QFETCH(QString, label);
  const std::optional<AddressSource> source = parse_address_source(entry);
  // A refused entry is turned into an empty string, which equals the empty label of its row, so
  // one comparison covers accepted and refused entries alike.
  QCOMPARE(source ? source->label() : QString(), label);
}

void AddressSourcesTest::sources_are_asked_as_written_data() {
  QTest::addColumn<int>("source");
  QTest::addColumn<QStringList>("arguments");
  // The exact list matters: -f keeps the body of an HTTP error page from being taken for an
  // answer, -4 forces IPv4, and the four seconds of --max-time bound what a hanging service costs.
  // The time limits in sources_decide_data() are built on that figure.
  const QStringList curl{"curl",
                         "-4",
                         "-f",
                         "-s",
                         "-g",
                         "--connect-timeout",
                         "3",
                         "--max-time",
                         "4",
                         "--max-filesize",
                         "1024",
                         "--user-agent",
                         "Quorbit/1.0.0 quorbit@velmora.de"};
  // +short leaves just the answer's data in the output, and +tries=1 with +time=3 keeps a silent
  // server to a single wait of three seconds instead of repeated ones.
  const QStringList dig{"dig", "-4", "+short", "+time=3", "+tries=1"};
  QTest::newRow("ifconfig.me") << 1 << curl + QStringList{"https://ifconfig.me/ip"};
  QTest::newRow("OpenDNS")
      << 2
      << dig + QStringList{"-c", "IN", "-t", "A", "@resolver1.opendns.com", "myip.opendns.com"};
  QTest::newRow("ipify") << 3 << curl + QStringList{"https://api.ipify.org"};
  QTest::newRow("Cloudflare") << 4 << dig + QStringList{"-c",  "CH",       "-t",
                                                        "TXT", "@1.1.1.1", "whoami.cloudflare"};
  QTest::newRow("icanhazip") << 5 << curl + QStringList{"https://ipv4.icanhazip.com"};
  QTest::newRow("Google")
      << 6
      << dig + QStringList{"-c", "IN", "-t", "TXT", "@ns1.google.com", "o-o.myaddr.l.google.com"};
}

// What each tool receives, argument by argument (the stub curl and the stub dig record it).
void AddressSourcesTest::sources_are_asked_as_written() {
  // The program is built from a single source, so exactly one tool is asked, and its recorded
  // arguments can be compared as a whole list, order included.
  QFETCH(int, source);
  QFETCH(QStringList, arguments);
  const QString log = work_.path() + "/tool-log";
  QFile::remove(log);
  // The stubs' directory goes in front of the existing PATH: bash finds the stub curl and dig
  // first but still reaches the ordinary tools the program needs.
  EnvironmentChange path("PATH", QUORBIT_FIXTURES_BIN ":" + qgetenv("PATH"));
  // Both stubs may write to the same file because each row runs just one of them.
  EnvironmentChange curl_log("QUORBIT_CURL_ARGS", QFile::encodeName(log));
  EnvironmentChange dig_log("QUORBIT_STUB_LOG", QFile::encodeName(log));

  // Source numbers start at 1 while the list starts at 0, hence source - 1. The definitions alone
  // ask nothing; the call of address_sources on the last line starts the work.
  bash(address_program_definitions({address_sources().value(source - 1)}) + "\naddress_sources");

  QByteArray logged = test_env::read_file(log);
  QStringList seen;
  // The two logs differ in form: the stub curl ends each argument with a NUL and leaves out its
  // own name, which is added back here, while the stub dig writes one line with tabs between the
  // words, its name first.
  if (arguments.first() == "curl") {
    // Without the cut, split() would return an extra empty string after the last terminator and
    // the comparison would fail.
    logged.chop(1);  // the NUL after the last argument
    seen = QString::fromUtf8(logged).split(QChar(0));
    seen.prepend("curl");
  } else {
    logged.chop(1);  // the line feed
    seen = QString::fromUtf8(logged).split('\t');
  }
  QCOMPARE(seen, arguments);
}

// One table, three readers: the C++ check, the program's own reading of a real HTTPS answer
// (curl, the program's file, its trimming), and the strict check the CloudFlare agent line
// and the runner apply to the trusted address.
void AddressSourcesTest::answers_are_checked_alike_data() {
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<QString>("verdict");
  QTest::addColumn<bool>("strict");  // usable as the address itself, with nothing around it

  QTest::newRow("documentation address") << QByteArray("203.0.113.7") << "usable" << true;
  // The line feed that ends a normal web answer is trimmed by the reader, so the verdict is
  // "usable", but the strict check takes the text as it stands and refuses it. This is why the
  // table needs two result columns.
  QTest::newRow("with a line feed") << QByteArray("203.0.113.7\n") << "usable" << false;
  QTest::newRow("with CR LF") << QByteArray("198.51.100.23\r\n") << "usable" << false;
  QTest::newRow("TEST-NET-1") << QByteArray("192.0.2.1") << "usable" << true;
  QTest::newRow("public") << QByteArray("8.8.8.8") << "usable" << true;
  QTest::newRow("highest public") << QByteArray("223.255.255.254") << "usable" << true;
  QTest::newRow("10/8") << QByteArray("10.1.2.3") << "private" << false;
  QTest::newRow("172.16/12 low") << QByteArray("172.16.0.1") << "private" << false;
  QTest::newRow("172.16/12 high") << QByteArray("172.31.255.255") << "private" << false;
  QTest::newRow("just below 172.16/12") << QByteArray("172.15.255.255") << "usable" << true;
  QTest::newRow("just above 172.16/12") << QByteArray("172.32.0.0") << "usable" << true;
  QTest::newRow("192.168/16") << QByteArray("192.168.178.1") << "private" << false;
  QTest::newRow("192.169") << QByteArray("192.169.0.1") << "usable" << true;
  QTest::newRow("shared low") << QByteArray("100.64.0.1") << "shared" << false;
  QTest::newRow("shared high") << QByteArray("100.127.255.255") << "shared" << false;
  QTest::newRow("below shared") << QByteArray("100.63.255.255") << "usable" << true;
  QTest::newRow("above shared") << QByteArray("100.128.0.0") << "usable" << true;
  QTest::newRow("loopback") << QByteArray("127.0.0.1") << "reserved" << false;
  QTest::newRow("link-local") << QByteArray("169.254.10.20") << "reserved" << false;
  QTest::newRow("169.253") << QByteArray("169.253.0.1") << "usable" << true;
  QTest::newRow("multicast") << QByteArray("224.0.0.251") << "reserved" << false;
  QTest::newRow("240/4") << QByteArray("240.0.0.1") << "reserved" << false;
  QTest::newRow("broadcast") << QByteArray("255.255.255.255") << "reserved" << false;
  QTest::newRow("unspecified") << QByteArray("0.0.0.0") << "reserved" << false;
  QTest::newRow("0/8") << QByteArray("0.1.2.3") << "reserved" << false;
  QTest::newRow("HTML") << QByteArray("<html><body>203.0.113.7</body></html>") << "not-an-address"
                        << false;
  QTest::newRow("second line") << QByteArray("203.0.113.7\n198.51.100.23") << "not-an-address"
                               << false;
  QTest::newRow("empty line between")
      << QByteArray("203.0.113.7\n\n1") << "not-an-address" << false;
  QTest::newRow("blank after") << QByteArray("203.0.113.7 ") << "not-an-address" << false;
  QTest::newRow("blank before") << QByteArray(" 203.0.113.7") << "not-an-address" << false;
  QTest::newRow("octet over 255") << QByteArray("203.0.113.256") << "not-an-address" << false;
  QTest::newRow("three octets") << QByteArray("203.0.113") << "not-an-address" << false;
  QTest::newRow("five octets") << QByteArray("203.0.113.7.1") << "not-an-address" << false;
  // Some address parsers read a leading zero as octal, so the same text could mean different
  // addresses to different tools; it is refused instead of interpreted.
  QTest::newRow("leading zero") << QByteArray("203.0.113.07") << "not-an-address" << false;
  QTest::newRow("hexadecimal") << QByteArray("0xcb.0.113.7") << "not-an-address" << false;
  QTest::newRow("IPv6") << QByteArray("2001:db8::7") << "not-an-address" << false;
  QTest::newRow("with a port") << QByteArray("203.0.113.7:80") << "not-an-address" << false;
  QTest::newRow("JSON") << QByteArray("{\"ip\":\"203.0.113.7\"}") << "not-an-address" << false;
  // Unicode counts these as decimal digits, so a check built on a general "is a digit" test would
  // accept them. Only ASCII digits may pass.
  QTest::newRow("Arabic-Indic digits") << QByteArray("٢٠٣.٠.١١٣.٧") << "not-an-address" << false;
  QTest::newRow("shell") << QByteArray("$(reboot)") << "not-an-address" << false;
  QTest::newRow("nothing") << QByteArray() << "no-answer" << false;
  // Bash drops a NUL byte from what it reads; the address before it is still no answer.
  QTest::newRow("a NUL after the address")
      << QByteArray("203.0.113.7\0", 12) << "not-an-address" << false;
  // The length is given because a QByteArray made from a plain C string would end at the first
  // NUL. The 12 bytes are "203.0", the NUL and ".113.7"; with the NUL silently dropped they would
  // read as the usable address 203.0.113.7.
  QTest::newRow("a NUL inside") << QByteArray("203.0\0.113.7", 12) << "not-an-address" << false;
  // Judged whole, not on its first kilobyte.
  QTest::newRow("2,000 line feeds and a page after the address")
      << "203.0.113.7" + QByteArray(2000, '\n') + "<html><body>Service moved</body></html>"
      << "not-an-address" << false;
  QTest::newRow("2,000 line feeds after the address")
      << "203.0.113.7" + QByteArray(2000, '\n') << "not-an-address" << false;
  // The address has 11 characters, so 1,013 line feeds make 1,024 bytes, the longest answer still
  // accepted. The next row has one more, 1,025 bytes, and is refused although it would trim to the
  // same address.
  QTest::newRow("1,024 bytes: the address and its line feeds")
      << "203.0.113.7" + QByteArray(1013, '\n') << "usable" << false;
  QTest::newRow("1,025 bytes: one line feed more")
      << "203.0.113.7" + QByteArray(1014, '\n') << "not-an-address" << false;
  // Bytes that are no UTF-8 text, and a character the cut for display falls inside: the
  // answer is still reported, in words that can be shown.
  QTest::newRow("bytes that are not UTF-8")
      << QByteArray("203.0.113.7\xff\xfe") << "not-an-address" << false;
  // After 59 one-byte characters, the two-byte "ü" takes bytes 60 and 61, so a cut after 60 bytes
  // splits it in the middle.
  QTest::newRow("a character cut at 60 bytes")
      << QByteArray(59, 'x') + QByteArray("\xc3\xbc.203.0.113.7") << "not-an-address" << false;
  QTest::newRow("Latin-1 page") << QByteArray("<p>Zugriff verweigert f\xfcr 203.0.113.7</p>")
                                << "not-an-address" << false;
}

void AddressSourcesTest::answers_are_checked_alike() {
  QFETCH(QByteArray, answer);
  QFETCH(QString, verdict);
  QFETCH(bool, strict);

  // fromUtf8() puts replacement characters in the place of invalid bytes, so an answer that is not
  // UTF-8 cannot turn into a valid address by losing them.
  QCOMPARE(verdict_word(judge_answer(QString::fromUtf8(answer))), verdict);
  QCOMPARE(usable_public_ipv4(QString::fromUtf8(answer)), strict);

  // A long answer comes without its length announced, as a stream does: curl's own size
  // limit (--max-filesize) then cannot refuse it before it arrives.
  provider_->address_responder = [answer](const LocalProvider::Request&) {
    LocalProvider::Response response{200, answer};
    response.length_announced = answer.size() <= address_limits::kAnswerBytes;
    return std::optional(response);
  };
  const std::optional<AddressSource> source = parse_address_source("https://api.ipify.org");
  QVERIFY(source);
  const QByteArray printed = bash(address_program_definitions({*source}) + "\naddress_sources", {});
  const QList<QByteArray> lines = printed.split('\n');
  // value() returns an empty array when the program printed fewer lines than expected, so a broken
  // program shows up as a failed comparison and not as an access past the end.
  QCOMPARE(lines.value(0), QByteArray("asking\t1"));
  QVERIFY2(lines.value(1).startsWith("answer\t1\t" + verdict.toLatin1() + '\t'),
           printed.constData());
  QCOMPARE(lines.value(2), QByteArray(verdict == "usable" ? "trusted\t" + answer.trimmed() + "\t1"
                                                          : "untrusted\tnone"));
  // What the window and the tools window show of the answer: printable ASCII, at most 60
  // bytes, as the C++ reads it.
  const QByteArray shown = lines.value(1).split('\t').value(5);
  // Bytes above 127 fail this test whether char is signed or not: they are either negative, thus
  // below ' ', or larger than '~'.
  QVERIFY2(shown.size() <= 60 &&
               std::all_of(shown.begin(), shown.end(), [](char c) { return c >= ' ' && c <= '~'; }),
           shown.constData());
  // The same output goes through the C++ reader, which ties the two sides of the line format
  // together: verdict and shown text must survive the trip unchanged.
  const AddressFetch fetch = read_address_fetch(QString::fromUtf8(printed));
  QCOMPARE(fetch.answers.size(), 1);
  QCOMPARE(verdict_word(fetch.answers.first().verdict), verdict);
  QCOMPARE(fetch.answers.first().text, QString::fromLatin1(shown));

  // A bash argument cannot hold a NUL byte: the runner's strict check never gets one.
  if (answer.contains('\0')) return;

  // The function reports in two ways: its exit status, 0 for a usable address, and the verdict
  // word it leaves in a variable of the same name. `$?` has to be read right after the call,
  // before another command overwrites it.
  const QByteArray checked =
      bash(ipv4_check_function() + "; ipv4_verdict \"$1\"; echo \"$? $ipv4_verdict\"",
           {QString::fromUtf8(answer)});
  QCOMPARE(checked.startsWith("0 "), strict);
  if (!answer.contains('\n') && !answer.isEmpty())
    QCOMPARE(checked, QByteArray("") + (strict ? "0 " : "1 ") + verdict.toLatin1() + '\n');
}

void AddressSourcesTest::sources_decide_data() {
  QTest::addColumn<QList<Behaviour>>("behaviours");
  QTest::addColumn<QString>("address");
  QTest::addColumn<int>("confirmations");
  QTest::addColumn<bool>("disagreement");
  // The map also states which sources are asked at all: one that the program never reached has no
  // entry, so an extra question fails the case just as a wrong verdict does.
  QTest::addColumn<Verdicts>("verdicts");
  QTest::addColumn<int>("most_ms");  // the whole fetch ends within this

  const Behaviour a = "203.0.113.7";
  const Behaviour b = "198.51.100.23";
  QTest::newRow("the first two agree, nothing more is asked")
      << QList<Behaviour>{a, a, a, a, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}} << 3000;
  // The slow web request ends after four seconds, which leaves some room below 6.5 seconds.
  // Waiting for two such limits in a row would take eight and fail the case.
  QTest::newRow("the first hangs: passed over at its limit, the next one decides")
      << QList<Behaviour>{kHang, a, a, a, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "timed-out"}, {2, "usable"}, {3, "usable"}} << 6500;
  QTest::newRow("an error page is passed over")
      << QList<Behaviour>{kFail, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "no-answer"}, {2, "usable"}, {3, "usable"}} << 3000;
  QTest::newRow("HTML with status 200 is passed over")
      << QList<Behaviour>{"<html>" + a + "</html>", a, a} << QString(a) << 2 << false
      << Verdicts{{1, "not-an-address"}, {2, "usable"}, {3, "usable"}} << 3000;
  QTest::newRow("a private and a shared address are passed over")
      << QList<Behaviour>{"192.168.1.2", "100.64.3.4", a, a} << QString(a) << 2 << false
      << Verdicts{{1, "private"}, {2, "shared"}, {3, "usable"}, {4, "usable"}} << 3000;
  // The disagreement flag is expected to be false here although the first two answers differ: it
  // stands for a fetch that ends without any two sources agreeing, as in the next row.
  QTest::newRow("two disagree: a third decides")
      << QList<Behaviour>{a, b, b} << QString(b) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}, {3, "usable"}} << 3000;
  QTest::newRow("all disagree: nothing is trusted")
      << QList<Behaviour>{a, b, "192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"} << QString()
      << 0 << true << Verdicts{{1, "usable"}, {2, "usable"}, {3, "usable"},
                               {4, "usable"}, {5, "usable"}, {6, "usable"}}
      << 3000;
  // Source 3 answers with status 200 and an empty body, source 6 has no DNS entry, and the others
  // fail outright. All of them count as "no-answer", and the single address is used with a count
  // of 1.
  QTest::newRow("one alone answers: it is used, confirmed once")
      << QList<Behaviour>{kFail, kFail, "", kFail, a, ""} << QString(a) << 1 << false
      << Verdicts{{1, "no-answer"}, {2, "no-answer"}, {3, "no-answer"},
                  {4, "no-answer"}, {5, "usable"},    {6, "no-answer"}}
      << 3000;
  QTest::newRow("all fail") << QList<Behaviour>{kFail, kFail, kFail, kFail, kFail, kFail}
                            << QString() << 0 << false
                            << Verdicts{{1, "no-answer"}, {2, "no-answer"}, {3, "no-answer"},
                                        {4, "no-answer"}, {5, "no-answer"}, {6, "no-answer"}}
                            << 3000;
  // Sources 5 and 6 are missing from the expected verdicts because they are never asked. Two
  // rounds of four seconds make eight; a third would reach twelve and break the limit of 10.5
  // seconds.
  QTest::newRow("all hang: two rounds of two, within ten seconds")
      << QList<Behaviour>{kHang, kHang, kHang, kHang, kHang, kHang} << QString() << 0 << false
      << Verdicts{{1, "timed-out"}, {2, "timed-out"}, {3, "timed-out"}, {4, "timed-out"}} << 10500;
  QTest::newRow("two hang, the next two agree")
      << QList<Behaviour>{kHang, kHang, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "timed-out"}, {2, "timed-out"}, {3, "usable"}, {4, "usable"}} << 6500;
}

// In the window: the real runner, the program of the built-in list, the fetch as the
// window reads it.
void AddressSourcesTest::sources_decide() {
  QFETCH(QList<Behaviour>, behaviours);
  QFETCH(QString, address);
  QFETCH(int, confirmations);
  QFETCH(bool, disagreement);
  QFETCH(Verdicts, verdicts);
  QFETCH(int, most_ms);
  behave(behaviours);

  CapturingRunner runner;
  QElapsedTimer clock;
  clock.start();
  const AddressFetch fetch = QCoro::waitFor(fetch_public_address(runner));
  const qint64 took = clock.elapsed();

  QCOMPARE(fetch.address, address);
  QCOMPARE(fetch.confirmations, confirmations);
  QCOMPARE(fetch.disagreement, disagreement);
  // Two sources may be asked at the same time and answer in either order; collecting them by
  // number makes the comparison independent of that.
  Verdicts seen;
  for (const SourceAnswer& answer : fetch.answers)
    seen.insert(answer.source, verdict_word(answer.verdict));
  QCOMPARE(verdicts_text(seen), verdicts_text(verdicts));
  QVERIFY2(took < most_ms, qPrintable(QString::number(took) + " ms"));
  QCOMPARE(fetch.shared_reported(), behaviours.contains("100.64.3.4"));
  // Every web request named us and asked over HTTPS for the service's own path.
  for (const LocalProvider::Request& request : provider_->requests) {
    QVERIFY(request.user_agent.startsWith("Quorbit/"));
    QCOMPARE(request.method, QByteArray("GET"));
  }
}

namespace {

// The router's report as a router that named `natpmp` and `upnp` would give it (an empty
// text: that protocol named nothing).
RouterReport router_said(const QString& natpmp, const QString& upnp) {
  // The first pass finds the list empty and becomes the NAT-PMP answer, the second the UPnP one.
  // Both entries are there even when a protocol named nothing, and the verdicts come from the same
  // judge_answer() that judges the internet's sources.
  RouterReport report;
  report.gateway = QStringLiteral("192.0.2.1");
  for (const QString& text : {natpmp, upnp}) {
    RouterAnswer answer;
    answer.protocol =
        report.answers.isEmpty() ? RouterAnswer::Protocol::NatPmp : RouterAnswer::Protocol::Upnp;
    answer.text = text;
    answer.verdict = text.isEmpty() ? AnswerVerdict::NoAnswer : judge_answer(text);
    report.answers << answer;
  }
  return report;
}

}  // namespace

void AddressSourcesTest::router_counts_as_one_source_data() {
  QTest::addColumn<QString>("natpmp");
  QTest::addColumn<QString>("upnp");
  QTest::addColumn<QList<Behaviour>>("behaviours");
  QTest::addColumn<QString>("address");
  QTest::addColumn<int>("confirmations");
  QTest::addColumn<bool>("router_confirmed");
  QTest::addColumn<Verdicts>("verdicts");

  const Behaviour a = "203.0.113.7";
  const Behaviour b = "198.51.100.23";
  // The router and source 1 together make the two confirmations, so source 2 has no entry. Both
  // protocols name the address here, yet they count once; the row in which no source answers shows
  // this, with a count of 1.
  QTest::newRow("the first source agrees: no other is asked")
      << "203.0.113.7"
      << "203.0.113.7" << QList<Behaviour>{a, a, a, a, a, a} << QString(a) << 2 << true
      << Verdicts{{1, "usable"}};
  QTest::newRow("one protocol alone answers") << ""
                                              << "203.0.113.7" << QList<Behaviour>{a, a, a, a, a, a}
                                              << QString(a) << 2 << true << Verdicts{{1, "usable"}};
  QTest::newRow("a source fails: the next one confirms")
      << "203.0.113.7"
      << "203.0.113.7" << QList<Behaviour>{kFail, a, a} << QString(a) << 2 << true
      << Verdicts{{1, "no-answer"}, {2, "usable"}};
  // The router's address stands against source 1, so the result rests on sources 1 and 2 alone and
  // router_confirmed is false, although the count is 2 as in the rows above.
  QTest::newRow("the router disagrees: two sources must agree")
      << "203.0.113.7"
      << "203.0.113.7" << QList<Behaviour>{b, b, b} << QString(b) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}};
  // Once contradicted, the router no longer counts: the second source agreeing with it
  // confirms nothing.
  QTest::newRow("contradicted, the router counts no more")
      << "203.0.113.7"
      << "203.0.113.7" << QList<Behaviour>{b, a, b} << QString(b) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}, {3, "usable"}};
  QTest::newRow("no source answers: the router alone, confirmed once")
      << "203.0.113.7"
      << "203.0.113.7" << QList<Behaviour>{kFail, kFail, kFail, kFail, kFail, kFail} << QString(a)
      << 1 << true << Verdicts{{1, "no-answer"}, {2, "no-answer"}, {3, "no-answer"},
                               {4, "no-answer"}, {5, "no-answer"}, {6, "no-answer"}};
  // Source 1 agrees with what NAT-PMP named, and if that counted, the check would end there. The
  // entry for source 2 shows that it does not.
  QTest::newRow("NAT-PMP and UPnP name two addresses: the router is not heard")
      << "203.0.113.7"
      << "198.51.100.23" << QList<Behaviour>{a, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}};
  QTest::newRow("a private external address is not heard")
      << "192.168.1.2"
      << "192.168.1.2" << QList<Behaviour>{a, a, a} << QString(a) << 2 << false
      << Verdicts{{1, "usable"}, {2, "usable"}};
}

// The router's part in the check, the router played in-process (its protocols are tested
// against real routers in tst_router_address.cpp): the program of the built-in list, real
// bash and curl, the fetch as the window and the agent read it.
void AddressSourcesTest::router_counts_as_one_source() {
  QFETCH(QString, natpmp);
  QFETCH(QString, upnp);
  QFETCH(QList<Behaviour>, behaviours);
  QFETCH(QString, address);
  QFETCH(int, confirmations);
  QFETCH(bool, router_confirmed);
  QFETCH(Verdicts, verdicts);
  behave(behaviours);
  const RouterReport report = router_said(natpmp, upnp);
  // The report is captured by value, and the query that was in place before is kept so that it can
  // be put back.
  const RouterQuery none =
      replace_router_query([report]() -> QCoro::Task<RouterReport> { co_return report; });
  // A failed QCOMPARE returns from the function at once. The guard restores the earlier query on
  // that path too; otherwise the played router would answer in the tests that follow.
  const auto restore = qScopeGuard([none] { replace_router_query(none); });

  CapturingRunner runner;
  const AddressFetch fetch = QCoro::waitFor(fetch_public_address(runner));

  QCOMPARE(fetch.address, address);
  QCOMPARE(fetch.confirmations, confirmations);
  QCOMPARE(fetch.router_confirmed, router_confirmed);
  Verdicts seen;
  for (const SourceAnswer& answer : fetch.answers)
    seen.insert(answer.source, verdict_word(answer.verdict));
  QCOMPARE(verdicts_text(seen), verdicts_text(verdicts));
  // Both protocols' answers reach the caller with the fetch, including those that were empty or
  // did not count.
  QCOMPARE(fetch.router.answers.size(), 2);
}

void AddressSourcesTest::program_checks_the_router_address_data() {
  QTest::addColumn<QString>("router");
  QTest::addColumn<QByteArray>("first");  // the program's first lines
  // The order of the first lines shows how many sources run together: "asking 1" followed by its
  // answer means one at a time, "asking 1" followed by "asking 2" means two at once, as without a
  // router.
  QTest::newRow("a public address: one source at a time")
      << "203.0.113.7" << QByteArray("asking\t1\nanswer\t1\t");
  QTest::newRow("a private address: two at once")
      << "192.168.1.2" << QByteArray("asking\t1\nasking\t2\n");
  QTest::newRow("with a line feed") << "203.0.113.7\n" << QByteArray("asking\t1\nasking\t2\n");
  QTest::newRow("two addresses") << "203.0.113.7 198.51.100.23"
                                 << QByteArray("asking\t1\nasking\t2\n");
  // The single quote would end the quoted value if it were not escaped, and the command behind it
  // would then create the file the test looks for.
  QTest::newRow("shell") << "203.0.113.7'; touch router-ran; '"
                         << QByteArray("asking\t1\nasking\t2\n");
}

// The router's address reaches the program as a variable, quoted, and is checked there
// again: anything but one usable address changes nothing.
void AddressSourcesTest::program_checks_the_router_address() {
  QFETCH(QString, router);
  QFETCH(QByteArray, first);
  behave({"203.0.113.7", "203.0.113.7"});
  const QString line = public_address_fetch_line(router);
  // Inside single quotes, bash takes a quote written as '\'': close, an escaped quote, open again.
  // The variable has to be set before address_sources is called, so the expected end of the line
  // fixes that order as well.
  QVERIFY(line.endsWith("\naddress_router='" + QString(router).replace("'", "'\\''") +
                        "'\naddress_sources"));
  // The program runs inside the work directory, so a router-ran file made by broken quoting would
  // land exactly where the last check looks for it.
  StreamingRunner runner(nullptr);
  const RunResult run =
      QCoro::waitFor(runner.run("cd " + work_.path() + "\n" + line, std::chrono::seconds(30)));
  QVERIFY2(run.output.toUtf8().startsWith(first), qPrintable(run.output));
  QVERIFY(!QFile::exists(work_.path() + "/router-ran"));
}

void AddressSourcesTest::agent_line_sends_only_a_usable_address_data() {
  QTest::addColumn<std::optional<QByteArray>>("address");
  QTest::addColumn<QString>("sent");  // the PATCH body, "" for no request at all
  QTest::newRow("usable") << std::optional<QByteArray>("203.0.113.7")
                          << "{\"content\":\"203.0.113.7\"}";
  // An absent variable and an empty one are separate cases: the missing optional leaves the
  // variable unset, while the next row sets it to an empty string. Neither may lead to a request.
  QTest::newRow("not handed over") << std::optional<QByteArray>() << "";
  QTest::newRow("empty: a failed fetch") << std::optional<QByteArray>("") << "";
  QTest::newRow("an error page") << std::optional<QByteArray>("<html>503</html>") << "";
  QTest::newRow("private") << std::optional<QByteArray>("192.168.1.2") << "";
  QTest::newRow("shared") << std::optional<QByteArray>("100.64.0.9") << "";
  QTest::newRow("with a line feed") << std::optional<QByteArray>("203.0.113.7\n") << "";
  QTest::newRow("IPv6") << std::optional<QByteArray>("2001:db8::7") << "";
  // Placed in the request body unchecked, this text would close the JSON string early and add a
  // field of its own.
  QTest::newRow("JSON") << std::optional<QByteArray>("1.2.3.4\",\"proxied\":true") << "";
}

// The CloudFlare agent line fetches nothing itself: it takes the runner's address, and sends
// nothing unless that address passes the check.
void AddressSourcesTest::agent_line_sends_only_a_usable_address() {
  QFETCH(std::optional<QByteArray>, address);
  QFETCH(QString, sent);
  // The provider would accept any request with a success reply, so a request that should not have
  // been sent is recorded and found below instead of failing unnoticed.
  provider_->responder = [](const LocalProvider::Request&) {
    return std::optional(LocalProvider::Response{200, "{\"success\":true}", "application/json"});
  };
  const QString line = cloudflare::agent_line({"", "token-0123"}, "zone0123", "record0123");
  QProcess agent;
  // The copy keeps PATH and the rest that bash and curl need. The variable is removed first, so a
  // value inherited from outside cannot stand in for the "not handed over" case.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("QUORBIT_PUBLIC_ADDRESS");
  if (address) environment.insert("QUORBIT_PUBLIC_ADDRESS", QString::fromUtf8(*address));
  agent.setProcessEnvironment(environment);
  agent.start("/bin/bash", {"-c", line});
  // The macro keeps the event loop running while it waits. The provider answers from that same
  // loop, so a blocking wait for the process would leave the agent's request without a reply.
  QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QProcess::NotRunning, 30000);

  QStringList bodies;
  for (const LocalProvider::Request& request : provider_->requests)
    bodies << QString::fromUtf8(request.method + ' ' + request.host + ' ' + request.body);
  // The whole list is compared, so a second request, or one that fetched an address, would fail
  // the case even with the right PATCH among them.
  QCOMPARE(bodies,
           sent.isEmpty() ? QStringList() : QStringList{"PATCH api.cloudflare.com " + sent});
}

void AddressSourcesTest::local_interfaces() {
  // The call returns the function that was in use before; it is kept so that it can be put back
  // once the made-up lists have been tried.
  const LocalAddresses real = replace_local_addresses([] {
    return QStringList{"127.0.0.1", "192.168.1.5"};
  });
  QVERIFY(!local_interface_shared());
  // One address in the shared range is enough, whatever else the list holds: 72 lies between 64
  // and 127. Further down, 63 and 128 fall just outside and 127 is the last second octet inside.
  replace_local_addresses([] { return QStringList{"127.0.0.1", "100.72.14.3"}; });
  QVERIFY(local_interface_shared());
  // The edges of 100.64.0.0/10.
  replace_local_addresses([] { return QStringList{"100.63.255.255", "100.128.0.1"}; });
  QVERIFY(!local_interface_shared());
  replace_local_addresses([] { return QStringList{"100.127.255.254"}; });
  QVERIFY(local_interface_shared());
  replace_local_addresses(real);
  // The machine's own list, read with getifaddrs, holds the loopback address.
  QVERIFY2(interface_ipv4_addresses().contains("127.0.0.1"),
           qPrintable(interface_ipv4_addresses().join(' ')));
}

// The guiless main creates a QCoreApplication, which supplies the event loop that the runners and
// the provider depend on without needing a display. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AddressSourcesTest)
#include "tst_address_sources.moc"
