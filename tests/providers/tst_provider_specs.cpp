// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The provider specs as a whole: what no single provider's request or reply test sees.
// Whether every reply row says where its meaning comes from and can decide at all, whether
// the address families a provider claims are the ones it builds requests for, and whether
// anything outside the spec folder still tells providers apart by their names.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "providers/provider.h"
#include "providers/reply_table.h"
#include "providers/update_command.h"

namespace {

// The source text with its line comments blanked: a name may be mentioned in a comment.
// A "//" inside a string literal is no comment.
QString without_line_comments(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  bool in_string = false;
  bool in_comment = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '\n') {
      in_string = false;
      in_comment = false;
    } else if (in_comment) {
      continue;
    } else if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        kept += c;
        kept += text[++i];
        continue;
      }
      if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      in_comment = true;
      continue;
    }
    kept += c;
  }
  return kept;
}

// Every file of code outside the spec folder and the tests, relative to the source tree.
QStringList product_sources(const QDir& root) {
  QStringList files;
  QDirIterator it(root.path(), {"*.cpp", "*.h", "*.c", "*.in"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = root.relativeFilePath(it.next());
    const QString top = path.section('/', 0, 0);
    if (!path.contains('/') || top == "providers" || top == "tests" || top.startsWith("build") ||
        top.startsWith('.'))
      continue;
    files << path;
  }
  return files;
}

}  // namespace

class ProviderSpecTests : public QObject {
  Q_OBJECT

 private slots:
  void reply_rows_cite_their_source_data();
  void reply_rows_cite_their_source();
  void every_reply_word_can_decide_data();
  void every_reply_word_can_decide();
  void claimed_families_are_the_requested_ones_data();
  void claimed_families_are_the_requested_ones();
  void no_provider_name_outside_the_spec();
};

void ProviderSpecTests::reply_rows_cite_their_source_data() {
  QTest::addColumn<QString>("provider");
  for (const Provider& provider : providers())
    QTest::newRow(provider.identifier) << QString::fromUtf8(provider.identifier);
}

// A meaning nobody can look up cannot be checked when the provider changes its replies.
void ProviderSpecTests::reply_rows_cite_their_source() {
  QFETCH(QString, provider);
  const Provider* spec = find_provider(provider);
  QVERIFY(spec);
  QVERIFY2(!spec->reply_words.empty(), "a provider without reply words has every reply Neither");
  static const QRegularExpression kPage(QStringLiteral("^https?://[a-z0-9.-]+\\.[a-z]+(/\\S*)?$"));
  for (const ReplyWord& word : spec->reply_words)
    QVERIFY2(word.source && kPage.match(QString::fromUtf8(word.source)).hasMatch(), word.word);
  for (const ReplyStatus& status : spec->reply_statuses)
    QVERIFY2(status.source && kPage.match(QString::fromUtf8(status.source)).hasMatch(),
             qPrintable(QString::number(status.from)));
}

void ProviderSpecTests::every_reply_word_can_decide_data() { reply_rows_cite_their_source_data(); }

// The first word found decides, so a word that holds an earlier word of the same list as a
// whole word ("error-auth-suspend" after "error-auth") is never the one that decides: its
// meaning is lost. The one exception that is harmless is a later word meaning exactly the
// same as the earlier one.
void ProviderSpecTests::every_reply_word_can_decide() {
  QFETCH(QString, provider);
  const std::span<const ReplyWord> words = find_provider(provider)->reply_words;
  for (std::size_t later = 0; later < words.size(); ++later) {
    const QString reply = QString::fromUtf8(words[later].word);
    const ReplyJudgement judgement = judge_reply(provider, reply);
    const bool same_meaning = judgement.verdict != ReplyJudgement::Verdict::Neither &&
                              judgement.meaning == QString::fromUtf8(words[later].meaning) &&
                              int(judgement.verdict) == int(words[later].kind);
    QVERIFY2(
        judgement.word == reply || same_meaning,
        qPrintable(QString("\"%1\" is decided by the earlier \"%2\"").arg(reply, judgement.word)));
  }
}

void ProviderSpecTests::claimed_families_are_the_requested_ones_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<int>("family");
  for (const Provider& provider : providers())
    for (const auto& [name, family] :
         {std::pair{"IPv4", AddressFamily::IPv4}, std::pair{"IPv6", AddressFamily::IPv6},
          std::pair{"both", AddressFamily::Both}})
      QTest::addRow("%s, %s", provider.identifier, name)
          << QString::fromUtf8(provider.identifier) << int(family);
}

// The form offers the families a provider claims and the update sends what its requests
// say: a family claimed without a request would be offered and send nothing, one built but
// not claimed would never be offered. A provider with an API builds no update URL at all.
void ProviderSpecTests::claimed_families_are_the_requested_ones() {
  QFETCH(QString, provider);
  QFETCH(int, family);
  const Provider* spec = find_provider(provider);
  const auto kept = AddressFamily(family);
  const QList<ProviderRequest> requests =
      spec->requests(request_values("home.example.org", "alice", "s3cret", "42"), kept);
  if (spec->api != Api::None) {
    QVERIFY(requests.isEmpty());
    QVERIFY(!update_command(provider, "home.example.org", "alice", "s3cret", "42", kept));
    return;
  }
  QCOMPARE(!requests.isEmpty(), spec->keeps(kept));
  QCOMPARE(bool(update_command(provider, "home.example.org", "alice", "s3cret", "42", kept)),
           spec->keeps(kept));
  // A request that keeps a record by an address the update found must name that address;
  // IPv4 alone may leave it to the connection.
  for (const ProviderRequest& request : requests) {
    if (kept != AddressFamily::IPv4) {
      const bool names_an_address =
          request.path_and_query.contains(kIpv4Mark) || request.path_and_query.contains(kIpv6Mark);
      QVERIFY2(names_an_address, qPrintable(request.path_and_query));
    }
  }
  if (kept == AddressFamily::Both && requests.size() == 1) {
    QVERIFY(requests[0].path_and_query.contains(kIpv4Mark));
    QVERIFY(requests[0].path_and_query.contains(kIpv6Mark));
  }
}

// Code outside the spec folder asks the specs; a provider's name as a string literal there
// is a branch on that provider (or a lookup of it) the spec does not know about.
void ProviderSpecTests::no_provider_name_outside_the_spec() {
  const QDir root(QStringLiteral(QUORBIT_SOURCE_DIR));
  const QStringList files = product_sources(root);
  QVERIFY2(files.size() > 20, "the source tree was not found");
  QStringList found;
  for (const QString& path : files) {
    QFile file(root.filePath(path));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QStringList lines = without_line_comments(QString::fromUtf8(file.readAll())).split('\n');
    for (qsizetype line = 0; line < lines.size(); ++line)
      for (const Provider& provider : providers())
        if (lines[line].contains('"' + QString::fromUtf8(provider.identifier) + '"'))
          found << QString("%1:%2: %3").arg(path).arg(line + 1).arg(lines[line].trimmed());
  }
  QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

QTEST_GUILESS_MAIN(ProviderSpecTests)
#include "tst_provider_specs.moc"
