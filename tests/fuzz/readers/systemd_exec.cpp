// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readers/systemd_exec.h"

// systemd.service(5), "Command lines"
// (https://www.freedesktop.org/software/systemd/man/latest/systemd.service.html#Command%20lines):
// - "Each command line is unquoted using the rules described in "Quoting" section in
//   systemd.syntax(7). The first item becomes the command to execute, and the subsequent
//   items the arguments."
// - "If the first character of the command is one of "@", "-", ":", "+", "!", "!!" it has
//   a special meaning" (a prefix; refused here).
// - "Basic environment variable substitution is supported. Use "${FOO}" as part of a word,
//   or as a word of its own ... Use "$FOO" as a separate word on the command line ... To
//   pass a literal dollar sign, use "$$"." (the command itself is not substituted.)
// - "a lone semicolon may be escaped as "\;"" (a lone one parts commands; refused here).
// - "This syntax is inspired by shell syntax, but only the meta-characters and expansions
//   described in the following paragraphs are understood, and the expansion of variables
//   is different."
// systemd.syntax(7), "Quoting"
// (https://www.freedesktop.org/software/systemd/man/latest/systemd.syntax.html#Quoting):
// - "Each token may be a single word... or enclosed in single or double quotes... The
//   quotes themselves are removed. C-style escapes are supported.": \a \b \f \n \r \t \v
//   \\ \" \' \s (space) \xxx (two hexadecimal digits) \nnn (three octal digits) \unnnn
//   \Unnnnnnnn; any other escape is an error, and so is one that would write a NUL.
// systemd.unit(5), "Specifiers"
// (https://www.freedesktop.org/software/systemd/man/latest/systemd.unit.html#Specifiers):
// - "Many settings resolve specifiers which may be used to write generic unit files...";
//   "%%" is "Single percent sign"; they are resolved in each word after the unquoting.

namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// `count` digits of `base` at `at`, as one number.
std::optional<quint32> digits(const QByteArray& text, qsizetype& at, int count, int base) {
  quint32 value = 0;
  for (int i = 0; i < count; ++i, ++at) {
    if (at >= text.size()) return std::nullopt;
    const int digit = digit_value(text[at], base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

bool append_code_point(QByteArray& out, quint32 code) {
  if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
  const char32_t point = code;
  out += QString::fromUcs4(&point, 1).toUtf8();
  return true;
}

// One C-style escape after its backslash; false for one systemd refuses.
bool unescape(const QByteArray& text, qsizetype& at, QByteArray& out) {
  if (at >= text.size()) return false;
  const char e = text[at++];
  switch (e) {
    case 'a':
      out += '\a';
      return true;
    case 'b':
      out += '\b';
      return true;
    case 'f':
      out += '\f';
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'v':
      out += '\v';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '"':
      out += '"';
      return true;
    case '\'':
      out += '\'';
      return true;
    case 's':
      out += ' ';
      return true;
    case 'x': {
      const std::optional<quint32> value = digits(text, at, 2, 16);
      if (!value || *value == 0) return false;
      out += char(*value);
      return true;
    }
    case 'u':
    case 'U': {
      const std::optional<quint32> value = digits(text, at, e == 'u' ? 4 : 8, 16);
      return value && append_code_point(out, *value);
    }
    default: {
      if (e < '0' || e > '7') return false;
      --at;
      const std::optional<quint32> value = digits(text, at, 3, 8);
      if (!value || *value == 0 || *value > 0xff) return false;
      out += char(*value);
      return true;
    }
  }
}

// The next word with its quotes removed and its escapes read; `at` ends after it.
std::optional<QByteArray> next_word(const QByteArray& value, qsizetype& at) {
  QByteArray word;
  char quote = 0;
  for (; at < value.size(); ++at) {
    const char c = value[at];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\') {
        ++at;
        if (!unescape(value, at, word)) return std::nullopt;
        --at;
      } else {
        word += c;
      }
    } else if (is_whitespace(c)) {
      break;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '\\') {
      ++at;
      if (!unescape(value, at, word)) return std::nullopt;
      --at;
    } else {
      word += c;
    }
  }
  if (quote) return std::nullopt;
  return word;
}

// Specifiers: only "%%" is read; any other would put a value of the system's in the text.
std::optional<QByteArray> resolve_specifiers(const QByteArray& word) {
  QByteArray resolved;
  for (qsizetype at = 0; at < word.size(); ++at) {
    if (word[at] != '%') {
      resolved += word[at];
      continue;
    }
    if (at + 1 >= word.size() || word[at + 1] != '%') return std::nullopt;
    resolved += '%';
    ++at;
  }
  return resolved;
}

// The substitution when the process starts: "$$" is one "$"; a variable is refused. A
// "$" before anything else stays as it is.
std::optional<QByteArray> substitute_variables(const QByteArray& word) {
  if (word.startsWith('$') && !word.startsWith("$$") && !word.startsWith("${"))
    return std::nullopt;  // "$FOO" as a word of its own
  QByteArray substituted;
  for (qsizetype at = 0; at < word.size(); ++at) {
    if (word[at] != '$' || at + 1 >= word.size()) {
      substituted += word[at];
    } else if (word[at + 1] == '$') {
      substituted += '$';
      ++at;
    } else if (word[at + 1] == '{') {
      return std::nullopt;
    } else {
      substituted += '$';
    }
  }
  return substituted;
}

}  // namespace

std::optional<QList<QByteArray>> read_systemd_exec(const QByteArray& value) {
  QList<QByteArray> arguments;
  qsizetype at = 0;
  while (true) {
    while (at < value.size() && is_whitespace(value[at])) ++at;
    if (at >= value.size()) break;
    const bool first = arguments.isEmpty();
    if (first && QByteArrayView("@-:+!").contains(value[at])) return std::nullopt;
    // A lone ";" (or "\;") between blanks parts two commands; not Quorbit's.
    const qsizetype end = [&] {
      qsizetype e = at;
      while (e < value.size() && !is_whitespace(value[e])) ++e;
      return e;
    }();
    const QByteArray raw = value.mid(at, end - at);
    if (raw == ";" || raw == "\\;") return std::nullopt;
    std::optional<QByteArray> word = next_word(value, at);
    if (!word) return std::nullopt;
    word = resolve_specifiers(*word);
    if (!word) return std::nullopt;
    if (!first) {
      word = substitute_variables(*word);
      if (!word) return std::nullopt;
    }
    arguments << *word;
  }
  if (arguments.isEmpty()) return std::nullopt;
  return arguments;
}
