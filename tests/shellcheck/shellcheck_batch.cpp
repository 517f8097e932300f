// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shellcheck_batch.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// One finding as a person reads it: where, which check, what, and the line itself.
QString described(const QJsonObject& comment, const QList<QByteArray>& lines) {
  const int line = comment.value("line").toInt();
  QString text = QStringLiteral("line %1, column %2: SC%3 (%4): %5")
                     .arg(line)
                     .arg(comment.value("column").toInt())
                     .arg(comment.value("code").toInt())
                     .arg(comment.value("level").toString(), comment.value("message").toString());
  if (line >= 1 && line <= lines.size())
    text += "\n        " + QString::fromUtf8(lines.at(line - 1)).left(400);
  return text;
}

}  // namespace

void ShellCheckBatch::add(const QByteArray& text) {
  if (!found_.contains(text) && !queued_.contains(text)) queued_ << text;
}

QList<ShellCheckFinding> ShellCheckBatch::findings(const QByteArray& text) {
  if (!found_.contains(text)) {
    add(text);
    check_queued();
  }
  return found_.value(text);
}

void ShellCheckBatch::check_queued() {
  const QList<QByteArray> texts = std::exchange(queued_, {});
  // A text with a "#!" line is checked in the dialect it names; every other text is bash:
  // the agent script runs under /bin/bash, the window's lines under /bin/bash -s.
  QList<QByteArray> named, bash;
  for (const QByteArray& text : texts) (text.startsWith("#!") ? named : bash) << text;
  check(named, {});
  check(bash, {QStringLiteral("--shell=bash")});
}

void ShellCheckBatch::check(const QList<QByteArray>& texts, const QStringList& options) {
  if (texts.isEmpty()) return;
  const auto fail_all = [&](const QString& why) {
    for (const QByteArray& text : texts) found_.insert(text, {ShellCheckFinding{0, why}});
  };
  const QString shellcheck = QStandardPaths::findExecutable(QStringLiteral("shellcheck"));
  if (shellcheck.isEmpty())
    return fail_all(
        QStringLiteral("shellcheck is not installed; scripts/install-deps installs it"));
  QTemporaryDir folder;
  if (!folder.isValid()) return fail_all(QStringLiteral("no temporary folder for the texts"));
  // QUORBIT_KEEP_SHELL=1 keeps the texts, to run ShellCheck on one by hand.
  if (qEnvironmentVariableIsSet("QUORBIT_KEEP_SHELL")) {
    folder.setAutoRemove(false);
    qInfo().noquote() << "The texts are kept in" << folder.path();
  }
  QStringList files;
  for (qsizetype i = 0; i < texts.size(); ++i) {
    const QString path = folder.filePath(QString::number(i));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(texts.at(i)) != texts.at(i).size())
      return fail_all("could not write " + path);
    files << path;
  }
  // Every severity, style included; no rc file of the machine's.
  QProcess process;
  process.setProgram(shellcheck);
  process.setArguments(QStringList{"--norc", "--severity=style", "--format=json1"} + options +
                       QStringList{"--"} + files);
  process.start();
  if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit)
    return fail_all(QStringLiteral("shellcheck did not finish"));
  // 0: nothing found; 1: findings. Anything else means it could not check.
  if (process.exitCode() != 0 && process.exitCode() != 1)
    return fail_all("shellcheck failed: " + QString::fromUtf8(process.readAllStandardError()));
  QJsonParseError error;
  const QJsonDocument report = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
  if (error.error != QJsonParseError::NoError || !report.isObject())
    return fail_all("shellcheck's report could not be read: " + error.errorString());
  QHash<QString, QList<ShellCheckFinding>> by_file;
  for (const QJsonValue& value : report.object().value("comments").toArray()) {
    const QJsonObject comment = value.toObject();
    const QString file = comment.value("file").toString();
    const qsizetype index = files.indexOf(file);
    if (index < 0) return fail_all("shellcheck reported on a file it was not given: " + file);
    by_file[file] << ShellCheckFinding{comment.value("code").toInt(),
                                       described(comment, texts.at(index).split('\n'))};
  }
  // A run that found fault with a text says so even when it named no file: then every
  // text counts as unchecked.
  if (process.exitCode() == 1 && by_file.isEmpty())
    return fail_all(QStringLiteral("shellcheck failed without naming a finding"));
  for (qsizetype i = 0; i < texts.size(); ++i)
    found_.insert(texts.at(i), by_file.value(files.at(i)));
}
