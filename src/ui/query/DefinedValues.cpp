/*
 * Reads DEFINE definitions in a query script into name/value pairs and replaces "&&name" uses with
 * those values. Parse must run before Apply, and Substitute does both on a fresh parser.
 * WithoutDefinitions strips definition lines independently of both.
 */
#include "ui/query/DefinedValues.h"

#include <QRegularExpression>
#include <QStringList>

namespace rowspill {

namespace {

// Blank-separated tokens; a double-quoted part is one token without its
// quotes, and a doubled double quote is passed over.
QStringList Tokens(const QString& text) {
  QStringList out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text[i].isSpace()) {
      ++i;
      continue;
    }
    QString token;
    bool quotedAny = false;
    while (i < n && !text[i].isSpace()) {
      if (text[i] == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          i += 2;
          continue;
        }
        quotedAny = true;
        // An unclosed quote runs to the end of the text, blanks included. For example, a="x y"
        // gives the single token a=x y.
        qsizetype close = text.indexOf('"', i + 1);
        if (close < 0) close = n;
        token += text.mid(i + 1, close - i - 1);
        i = close + 1;
        continue;
      }
      token += text[i++];
    }
    // A quoted part makes a token even when it is empty.
    if (!token.isEmpty() || quotedAny) out << token;
  }
  return out;
}

}  // namespace

void TDefinedValuesParser::Parse() {
  Values.clear();
  // The match is case-sensitive and unanchored, taking the text from the first DEFINE on a line to
  // that line's end.
  static const QRegularExpression definition("DEFINE.*");
  for (const QString& line : Script.split('\n')) {
    auto it = definition.globalMatch(line);
    while (it.hasNext()) {
      QString match = it.next().captured(0);
      // Only one blank on each side of = is removed: "a = 1" becomes "a=1", but "a  =  1" still
      // leaves "=" as a separate token.
      match.replace(" =", "=").replace("= ", "=");
      const QStringList tokens = Tokens(match);
      // Token 0 is DEFINE itself. A token without = gets a null value, so "DEFINE a=1 b" gives (a,
      // 1) and (b, null).
      for (qsizetype t = 1; t < tokens.size(); ++t) {
        const qsizetype eq = tokens[t].indexOf('=');
        Values.append(eq < 0 ? qMakePair(tokens[t], QString()) : qMakePair(tokens[t].left(eq), tokens[t].mid(eq + 1)));
      }
    }
  }
}

QString TDefinedValuesParser::ValueOf(const QString& name) const {
  // When a name is defined twice, the first definition wins. A name defined without a value gives
  // an empty, non-null string, so its uses are simply removed.
  for (const auto& v : Values)
    if (v.first.compare(name, Qt::CaseInsensitive) == 0) return v.second.isNull() ? QString("") : v.second;
  return QString();
}

QString TDefinedValuesParser::Apply() const {
  QString text = Script;
  if (Values.isEmpty()) return text;
  // Names with no definition keep their "&&name" text untouched.
  static const QRegularExpression use("&&([\\d|\\w]+)");
  QStringList names;
  auto it = use.globalMatch(Script);
  while (it.hasNext()) names << it.next().captured(1);
  for (const QString& name : names) {
    const QString value = ValueOf(name);
    // replace changes every occurrence of that spelling anywhere in the text, definition lines
    // included.
    if (!value.isNull()) text.replace("&&" + name, value);
  }
  return text;
}

QString TDefinedValuesParser::Substitute(const QString& script) {
  TDefinedValuesParser p;
  p.Script = script;
  p.Parse();
  return p.Apply();
}

QString TDefinedValuesParser::WithoutDefinitions(const QString& script) {
  // Only lines that start, after blanks or tabs, with the whole word DEFINE are removed, together
  // with their line break.
  static const QRegularExpression definitionLine("^[ \\t]*DEFINE\\b[^\\n]*(\\n|$)",
                                                 QRegularExpression::MultilineOption);
  QString text = script;
  text.remove(definitionLine);
  return text;
}

}  // namespace rowspill
