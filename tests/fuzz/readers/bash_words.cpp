// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readers/bash_words.h"

// bash(1), QUOTING (https://www.gnu.org/software/bash/manual/bash.html#Quoting):
// - "Enclosing characters in single quotes preserves the literal value of each character
//   within the quotes. A single quote may not occur between single quotes."
// - "A non-quoted backslash is the escape character. It preserves the literal value of the
//   next character that follows, with the exception of <newline>" (a line continuation).
// - "Words of the form $'string' are treated specially. The word expands to string, with
//   backslash-escaped characters replaced as specified by the ANSI C standard": \a \b \e \E
//   \f \n \r \t \v \\ \' \" \? \nnn \xHH (the \u, \U and \cx forms are not read here).
// - Within double quotes "$", "`" and "\" keep their special meaning; the backslash only
//   before $ ` " \ and newline.
// - metacharacter: "space, tab, newline, or one of: | & ; ( ) < >".

namespace {

bool is_blank(QChar c) { return c == ' ' || c == '\t'; }
bool is_metacharacter(QChar c) {
  return is_blank(c) || c == '\n' || c == '|' || c == '&' || c == ';' || c == '(' || c == ')' ||
         c == '<' || c == '>';
}

int hex_value(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

// The text of $'...' from just after the opening quote; `at` ends after the closing one.
// Bytes are collected, since \xHH and \nnn write bytes; the word is read as UTF-8.
std::optional<QByteArray> ansi_c_string(const QString& line, qsizetype& at) {
  QByteArray bytes;
  while (at < line.size()) {
    const QChar c = line[at++];
    if (c == '\'') return bytes;
    if (c != '\\') {
      bytes += QString(c).toUtf8();
      continue;
    }
    if (at >= line.size()) return std::nullopt;
    const QChar e = line[at++];
    switch (e.unicode()) {
      case 'a':
        bytes += '\a';
        break;
      case 'b':
        bytes += '\b';
        break;
      case 'e':
      case 'E':
        bytes += '\x1b';
        break;
      case 'f':
        bytes += '\f';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'v':
        bytes += '\v';
        break;
      case '\\':
        bytes += '\\';
        break;
      case '\'':
        bytes += '\'';
        break;
      case '"':
        bytes += '"';
        break;
      case '?':
        bytes += '?';
        break;
      case 'x': {
        int value = 0;
        int digits = 0;
        while (digits < 2 && at < line.size() && hex_value(line[at]) >= 0)
          value = value * 16 + hex_value(line[at++]), ++digits;
        if (digits == 0) return std::nullopt;
        bytes += char(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e.unicode() - '0';
          for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7';
               ++digits)
            value = value * 8 + (line[at++].unicode() - '0');
          bytes += char(value & 0xff);
        } else {
          return std::nullopt;  // \u, \U, \c and the rest: not Quorbit's
        }
    }
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

std::optional<QString> read_bash_word(const QString& line, qsizetype& at, bool positional) {
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at >= line.size() || is_metacharacter(line[at])) return std::nullopt;
  QString word;
  while (at < line.size() && !is_metacharacter(line[at])) {
    const QChar c = line[at];
    if (c == '\'') {
      const qsizetype close = line.indexOf('\'', at + 1);
      if (close < 0) return std::nullopt;
      word += line.mid(at + 1, close - at - 1);
      at = close + 1;
    } else if (c == '\\') {
      if (at + 1 >= line.size() || line[at + 1] == '\n') return std::nullopt;
      word += line[at + 1];
      at += 2;
    } else if (c == '$' && at + 1 < line.size() && line[at + 1] == '\'') {
      at += 2;
      const std::optional<QByteArray> bytes = ansi_c_string(line, at);
      if (!bytes) return std::nullopt;
      word += QString::fromUtf8(*bytes);
    } else if (c == '"') {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (positional && line[at] == '$' && at + 2 < line.size() &&
            (line[at + 1] == '1' || line[at + 1] == '2') && !line[at + 2].isDigit()) {
          word += QChar('%');
          word += line[at + 1];
          ++at;
          continue;
        }
        if (line[at] == '$' || line[at] == '`') return std::nullopt;
        if (line[at] == '\\' && at + 1 < line.size() &&
            QStringView(u"$`\"\\").contains(line[at + 1]))
          ++at;
        else if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '\n')
          return std::nullopt;
        word += line[at];
      }
      if (at >= line.size()) return std::nullopt;
      ++at;
    } else if (c == '$' || c == '`' || c == '*' || c == '?' || c == '[' || c == '{' ||
               ((c == '#' || c == '~') && (at == 0 || is_metacharacter(line[at - 1])))) {
      // Expansions, globs, brace expansion, a comment: more than quote removal.
      return std::nullopt;
    } else {
      word += c;
      ++at;
    }
  }
  return word;
}

std::optional<QList<QString>> read_bash_words(const QString& line, qsizetype& at) {
  QList<QString> words;
  while (true) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at >= line.size() || is_metacharacter(line[at])) return words;
    const std::optional<QString> word = read_bash_word(line, at);
    if (!word) return std::nullopt;
    words << *word;
  }
}
