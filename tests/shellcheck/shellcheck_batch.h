// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// ShellCheck over many bash texts in one run of it: each text a file of its own, the
// findings told per text. One run for hundreds of lines costs what one run for each of ten
// would.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One thing ShellCheck found: its check's number and the finding as a person reads it,
// with the line it points at. A code of 0 means ShellCheck could not check at all.
struct ShellCheckFinding {
  int code = 0;
  QString text;
};

class ShellCheckBatch {
 public:
  // Queues a whole text as its shell reads it: in the dialect its "#!" line names, else
  // bash. An equal text is checked once.
  void add(const QByteArray& text);
  // ShellCheck's findings on the text at every severity; none when it is clean. The first
  // call checks everything queued; a text never queued is checked on its own. When
  // ShellCheck cannot run, that is the finding.
  QList<ShellCheckFinding> findings(const QByteArray& text);

 private:
  void check_queued();
  void check(const QList<QByteArray>& texts, const QStringList& options);

  QList<QByteArray> queued_;
  QHash<QByteArray, QList<ShellCheckFinding>> found_;
};
