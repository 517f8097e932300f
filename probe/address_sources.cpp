// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/address_sources.h"

#include <QStringList>
#include <algorithm>

#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "probe/ip_text.h"
#include "probe/router_address.h"

namespace {

// Host names, IPv4 addresses and DNS names as the list may hold them: letters, digits,
// dots, hyphens and (in service names such as _dns) underscores. Nothing a shell reads.
bool plain_name(const QString& text) {
  if (text.isEmpty() || text.size() > 253) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'.' || c == u'-';
  });
}

std::optional<AddressSource> parse_dns(const QString& entry) {
  const QUrl url(entry, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("dns") || url.port() != -1 ||
      !url.userInfo().isEmpty() || url.hasFragment())
    return std::nullopt;
  AddressSource source;
  source.kind = AddressSource::Kind::Dns;
  source.entry = entry;
  source.server = url.host();
  source.name = url.path().mid(1);
  source.type = QStringLiteral("A");
  source.dns_class = QStringLiteral("IN");
  // RFC 4501 section 2: "dnsquery = dnsqueryelement [";" dnsquery]", the element names
  // and values without regard to case.
  if (url.hasQuery()) {
    for (const QString& element : url.query(QUrl::FullyDecoded).split(';')) {
      const qsizetype equals = element.indexOf('=');
      if (equals < 0) return std::nullopt;
      const QString key = element.left(equals).toLower();
      const QString value = element.mid(equals + 1).toUpper();
      if (key == QLatin1String("type"))
        source.type = value;
      else if (key == QLatin1String("class"))
        source.dns_class = value;
      else
        return std::nullopt;
    }
  }
  if (!plain_name(source.server) || !plain_name(source.name)) return std::nullopt;
  if (source.type != QLatin1String("A") && source.type != QLatin1String("TXT")) return std::nullopt;
  if (source.dns_class != QLatin1String("IN") && source.dns_class != QLatin1String("CH"))
    return std::nullopt;
  return source;
}

std::optional<AddressSource> parse_https(const QString& entry) {
  const QUrl url(entry, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
      !url.userInfo().isEmpty() || url.hasFragment())
    return std::nullopt;
  AddressSource source;
  source.kind = AddressSource::Kind::Https;
  source.entry = entry;
  source.url = url;
  return source;
}

// One source as a shell command that prints its answer. The tool's own limits come
// first; the program's watch over each source is the net behind them.
QString source_command(const AddressSource& source) {
  if (source.kind == AddressSource::Kind::Https) {
    // -f: an HTTP error status ends the request with nothing printed; an error page's
    // body is never an address. -4: the updates send IPv4 addresses, so the address that
    // counts is the one this machine has towards IPv4 services.
    return "curl -4 -f -s -g --connect-timeout 3 --max-time " +
           QString::number(address_limits::kSourceMilliseconds / 1000) + " --max-filesize " +
           QString::number(address_limits::kAnswerBytes) + " --user-agent " +
           shell_quote(user_agent()) + ' ' + shell_quote(source.url.toString(QUrl::FullyEncoded));
  }
  // One try of at most three seconds, over IPv4 like the HTTPS sources.
  return "dig -4 +short +time=3 +tries=1 -c " + source.dns_class + " -t " + source.type + " @" +
         shell_quote(source.server) + ' ' + shell_quote(source.name);
}

struct VerdictName {
  AnswerVerdict verdict;
  const char* word;
};
constexpr VerdictName kVerdictWords[] = {
    {AnswerVerdict::Usable, "usable"},
    {AnswerVerdict::Shared, "shared"},
    {AnswerVerdict::Private, "private"},
    {AnswerVerdict::Reserved, "reserved"},
    {AnswerVerdict::NotAnAddress, "not-an-address"},
    {AnswerVerdict::NoAnswer, "no-answer"},
    {AnswerVerdict::TimedOut, "timed-out"},
};

LocalAddresses& local_addresses() {
  static LocalAddresses source = [] { return interface_ipv4_addresses(); };
  return source;
}

}  // namespace

QString AddressSource::label() const {
  if (kind == Kind::Https) return entry;
  QString question = "dig " + name + ' ' + type;
  if (dns_class != QLatin1String("IN")) question += ' ' + dns_class;
  return question + " @" + server;
}

std::optional<AddressSource> parse_address_source(const QString& entry) {
  if (entry.startsWith(QLatin1String("dns://"))) return parse_dns(entry);
  if (entry.startsWith(QLatin1String("https://"))) return parse_https(entry);
  return std::nullopt;
}

QList<AddressSource> address_sources() {
  QList<AddressSource> sources;
  const QStringList entries =
      QStringList{QStringLiteral(QUORBIT_IP_SERVICE)} +
      QStringLiteral(QUORBIT_ADDRESS_SOURCES).split(' ', Qt::SkipEmptyParts);
  for (const QString& entry : entries) {
    const std::optional<AddressSource> source = parse_address_source(entry);
    if (!source) continue;
    const bool listed = std::any_of(sources.begin(), sources.end(), [&](const AddressSource& seen) {
      return seen.entry == source->entry;
    });
    if (!listed) sources << *source;
  }
  return sources;
}

AnswerVerdict judge_answer(const QString& answer) {
  // The program keeps one byte beyond the limit of what a source printed, so that it can
  // tell a long answer from a short one; an address that only begins a long answer is
  // none.
  if (answer.toUtf8().size() > address_limits::kAnswerBytes) return AnswerVerdict::NotAnAddress;
  QString text = answer;
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  if (text.isEmpty()) return AnswerVerdict::NoAnswer;
  const QStringList parts = text.split('.');
  if (parts.size() != 4) return AnswerVerdict::NotAnAddress;
  int octets[4] = {};
  for (int i = 0; i < 4; ++i) {
    const QString& part = parts[i];
    // Leading zeros are refused: some readers take "010" as octal, and then two tools
    // would read two different addresses from one answer.
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith('0')))
      return AnswerVerdict::NotAnAddress;
    for (const QChar c : part)
      if (c < u'0' || c > u'9') return AnswerVerdict::NotAnAddress;
    octets[i] = part.toInt();
    if (octets[i] > 255) return AnswerVerdict::NotAnAddress;
  }
  const int a = octets[0];
  const int b = octets[1];
  // RFC 1918 private networks.
  if (a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))
    return AnswerVerdict::Private;
  // RFC 6598 shared address space, used between a carrier's NAT and its customers.
  if (a == 100 && b >= 64 && b <= 127) return AnswerVerdict::Shared;
  // "This network", loopback, link-local, multicast, and 240/4 with the broadcast
  // address (RFC 6890). The documentation ranges stay usable.
  if (a == 0 || a == 127 || (a == 169 && b == 254) || a >= 224) return AnswerVerdict::Reserved;
  return AnswerVerdict::Usable;
}

bool usable_public_ipv4(const QString& address) {
  return judge_answer(address) == AnswerVerdict::Usable && !address.endsWith('\n') &&
         !address.endsWith('\r');
}

QString verdict_word(AnswerVerdict verdict) {
  for (const VerdictName& entry : kVerdictWords)
    if (entry.verdict == verdict) return QString::fromLatin1(entry.word);
  return {};
}

std::optional<AnswerVerdict> verdict_from_word(const QString& word) {
  for (const VerdictName& entry : kVerdictWords)
    if (word == QLatin1String(entry.word)) return entry.verdict;
  return std::nullopt;
}

QString ipv4_check_function() {
  // LC_ALL=C: [0-9] means the ASCII digits only, whatever the user's locale. The octet
  // pattern has no leading zeros, so the arithmetic below never reads one as octal.
  return QStringLiteral(
      "ipv4_verdict() { local LC_ALL=C a b "
      "octet='(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])'; "
      "ipv4_verdict=not-an-address; "
      "[[ $1 =~ ^$octet\\.$octet\\.$octet\\.$octet$ ]] || return 1; "
      "a=${BASH_REMATCH[1]} b=${BASH_REMATCH[2]}; "
      "if ((a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168))); then "
      "ipv4_verdict=private; "
      "elif ((a == 100 && b >= 64 && b <= 127)); then ipv4_verdict=shared; "
      "elif ((a == 0 || a == 127 || (a == 169 && b == 254) || a >= 224)); then "
      "ipv4_verdict=reserved; "
      "else ipv4_verdict=usable; fi; [[ $ipv4_verdict == usable ]]; }");
}

QString address_program_definitions(const QList<AddressSource>& sources) {
  QStringList lines;
  lines << ipv4_check_function();
  QStringList txt;
  QStringList timeout;
  // The router's external address, when the call sets it.
  lines << QStringLiteral("address_router=''");
  for (qsizetype i = 0; i < sources.size(); ++i) {
    lines << "address_source_" + QString::number(i + 1) + "() { " + source_command(sources[i]) +
                 "; }";
    const bool dns = sources[i].kind == AddressSource::Kind::Dns;
    txt << (dns && sources[i].type == "TXT" ? "1" : "0");
    // curl ends at its own limit with status 28 ("Operation timeout"), a little before the
    // program's watch would.
    timeout << (dns ? "-" : "28");
  }
  // Every source runs in the background into a file of its own, with its exit status
  // beside it once it ends; the loop looks every tenth of a second. A source that has
  // not ended within its limit (and half a second) is passed over, and left to its
  // tool's own limit. No source is started that could end after the whole limit.
  lines
      << QStringLiteral(
             "address_clock() { local t=${EPOCHREALTIME//[!0-9]/}; "
             "if [[ -n $t ]]; then now=$((10#$t / 1000)); else now=$((SECONDS * 1000)); fi; }")
      << "address_sources() {"
      << "  local LC_ALL=C count=" + QString::number(sources.size()) +
             " bytes=" + QString::number(address_limits::kAnswerBytes) +
             " limit=" + QString::number(address_limits::kSourceMilliseconds) +
             " whole=" + QString::number(address_limits::kWholeMilliseconds)
      << "  local txt=(0 " + txt.join(' ') + ") timeout=(- " + timeout.join(' ') + ")"
      << QStringLiteral(
             "  local dir now start i j answer status verdict shown running=0 next=1 most=0 "
             "agreed='' same router='' mark=''\n"
             "  local since=() ended=() good=()\n"
             "  if [[ -n $address_router ]] && ipv4_verdict \"$address_router\"; then "
             "router=$address_router good=(\"$router\") most=1 agreed=$router; fi\n"
             "  dir=$(mktemp -d \"${TMPDIR:-/tmp}/quorbit-address.XXXXXX\") || "
             "{ printf 'untrusted\\tnone\\n'; return 0; }\n"
             "  address_clock; start=$now\n"
             "  while :; do\n"
             "    address_clock\n"
             "    while ((running + most < 2 && next <= count && now - start + limit <= "
             "whole)); do\n"
             "      ( \"address_source_$next\" 2>/dev/null | head -c $((bytes + 1)) "
             ">\"$dir/$next\"; "
             "echo \"${PIPESTATUS[0]}\" >\"$dir/$next.end\" ) >/dev/null 2>&1 &\n"
             "      since[next]=$now running=$((running + 1))\n"
             "      printf 'asking\\t%s\\n' \"$next\"\n"
             "      next=$((next + 1))\n"
             "    done\n"
             "    ((running > 0)) || break\n"
             "    sleep 0.1\n"
             "    address_clock\n"
             "    for ((i = 1; i < next; i++)); do\n"
             "      [[ -z ${ended[i]} ]] || continue\n"
             "      status='' answer=''\n"
             "      if [[ -f $dir/$i.end ]] && status=$(<\"$dir/$i.end\") && [[ -n $status ]]; "
             "then\n"
             // (Without the warning bash gives for a NUL byte it drops.)
             "        { answer=$(head -c \"$bytes\" \"$dir/$i\"); } 2>/dev/null\n"
             "        while [[ $answer == *[$'\\r\\n'] ]]; do answer=${answer%?}; done\n"
             "        if [[ ${txt[i]} == 1 && $answer == \\\"*\\\" ]]; then "
             "answer=${answer:1:${#answer}-2}; fi\n"
             "        if [[ $status == \"${timeout[i]}\" ]]; then verdict=timed-out\n"
             "        elif [[ $status != 0 || -z $answer ]]; then verdict=no-answer\n"
             // Bash drops a NUL byte from what it reads, and curl's size limit holds only
             // for an answer whose length is announced: the file tells either.
             "        elif (($(wc -c <\"$dir/$i\") > bytes)) || "
             "IFS= read -r -d '' _ <\"$dir/$i\"; then verdict=not-an-address\n"
             "        else ipv4_verdict \"$answer\"; verdict=$ipv4_verdict; fi\n"
             "      elif ((now - since[i] >= limit + 500)); then\n"
             "        verdict=timed-out\n"
             "      else\n"
             "        continue\n"
             "      fi\n"
             "      ended[i]=$now running=$((running - 1))\n"
             // ASCII alone, so that the line is whole text whatever the source sent and
             // wherever the cut falls.
             "      shown=${answer//[[:cntrl:]]/ } shown=${shown//[![:print:]]/?}\n"
             "      printf 'answer\\t%s\\t%s\\t%s\\t%s\\t%s\\n' \"$i\" \"$verdict\" "
             "\"$((now - since[i]))\" \"$status\" \"${shown:0:60}\"\n"
             "      [[ $verdict == usable ]] || continue\n"
             // The internet's view is the one that counts: a router that names another
             // address (a VPN on this machine, say) no longer counts.
             "      if [[ -n $router && $answer != \"$router\" ]]; then router='' good=() most=0; "
             "fi\n"
             "      good+=(\"$answer\") same=0\n"
             "      for j in \"${good[@]}\"; do [[ $j == \"$answer\" ]] && same=$((same + 1)); "
             "done\n"
             "      if ((same > most)); then most=$same agreed=$answer; fi\n"
             "    done\n"
             "    ((most < 2)) || break\n"
             "  done\n"
             "  rm -rf \"$dir\"\n"
             "  [[ -z $router ]] || mark=$'\\trouter'\n"
             "  if ((most >= 2)); then printf 'trusted\\t%s\\t2%s\\n' \"$agreed\" \"$mark\"\n"
             "  elif ((${#good[@]} == 1)); then printf 'trusted\\t%s\\t1%s\\n' \"$agreed\" "
             "\"$mark\"\n"
             "  elif ((${#good[@]} > 1)); then printf 'untrusted\\tdisagree\\n'\n"
             "  else printf 'untrusted\\tnone\\n'\n"
             "  fi\n"
             "}");
  return lines.join('\n');
}

QString public_address_fetch_line(const QString& router_address) {
  QString line = address_program_definitions();
  if (!router_address.isEmpty()) line += "\naddress_router=" + shell_quote(router_address);
  return line + QStringLiteral("\naddress_sources");
}

bool AddressFetch::shared_reported() const {
  return router.external() == AnswerVerdict::Shared ||
         std::any_of(answers.begin(), answers.end(), [](const SourceAnswer& answer) {
           return answer.verdict == AnswerVerdict::Shared;
         });
}

std::optional<SourceAnswer> read_answer_line(const QString& line) {
  const QStringList fields = line.split('\t');
  if (fields.size() != 6 || fields[0] != QLatin1String("answer")) return std::nullopt;
  SourceAnswer answer;
  bool number = false;
  answer.source = fields[1].toInt(&number);
  if (!number || answer.source < 1) return std::nullopt;
  const std::optional<AnswerVerdict> verdict = verdict_from_word(fields[2]);
  if (!verdict) return std::nullopt;
  answer.verdict = *verdict;
  answer.milliseconds = fields[3].toInt(&number);
  if (!number) return std::nullopt;
  if (!fields[4].isEmpty()) {
    answer.exit_status = fields[4].toInt(&number);
    if (!number) answer.exit_status.reset();
  }
  answer.text = fields[5];
  return answer;
}

AddressFetch read_address_fetch(const QString& output) {
  AddressFetch fetch;
  for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
    if (const std::optional<SourceAnswer> answer = read_answer_line(line)) {
      fetch.answers << *answer;
      continue;
    }
    const QStringList fields = line.split('\t');
    const bool router = fields.size() == 4 && fields[3] == QLatin1String("router");
    if (fields.value(0) == QLatin1String("trusted") && (fields.size() == 3 || router) &&
        usable_public_ipv4(fields[1]) &&
        (fields[2] == QLatin1String("1") || fields[2] == QLatin1String("2"))) {
      fetch.address = fields[1];
      fetch.confirmations = fields[2].toInt();
      fetch.router_confirmed = router;
    } else if (line == QLatin1String("untrusted\tdisagree")) {
      fetch.disagreement = true;
    }
  }
  return fetch;
}

QCoro::Task<AddressFetch> fetch_public_address(CommandRunner& runner) {
  const RouterReport router = co_await ask_router();
  const RunResult run =
      co_await runner.run(public_address_fetch_line(router.address()), address_limits::kDeadline);
  AddressFetch fetch = run.end == RunEnd::Exited ? read_address_fetch(run.output) : AddressFetch{};
  fetch.router = router;
  // Said only of the address the router named.
  fetch.router_confirmed = fetch.router_confirmed && fetch.address == router.address();
  co_return fetch;
}

bool local_interface_shared() {
  const QStringList addresses = local_addresses()();
  return std::any_of(addresses.begin(), addresses.end(), [](const QString& address) {
    const std::optional<quint32> number = ipv4_number(address);
    return number && (*number & 0xFFC00000u) == 0x64400000u;  // 100.64.0.0/10
  });
}

LocalAddresses replace_local_addresses(LocalAddresses source) {
  return std::exchange(local_addresses(), std::move(source));
}
