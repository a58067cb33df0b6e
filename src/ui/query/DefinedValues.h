// TDefinedValuesParser: the query window's substitution of defined values.
// A line "DEFINE name=value ..." defines names; "&&name" elsewhere in the
// text is replaced by the value. Definition lines stay in the text.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace rowspill {

class TDefinedValuesParser {
 public:
  QString Script;
  // name=value pairs in the order of definition.
  QList<QPair<QString, QString>> Values;

  // Fills Values from every definition in Script.
  void Parse();
  // Script with every use of a defined name replaced (Parse first).
  QString Apply() const;
  // Parse and Apply on `script`.
  static QString Substitute(const QString& script);
  // The text without its definition lines, as the server must get it (SQL
  // Server has no DEFINE statement).
  static QString WithoutDefinitions(const QString& script);

 private:
  // The value of a name (names compare without regard to case); null when
  // the name is not defined.
  QString ValueOf(const QString& name) const;
};

}  // namespace rowspill
