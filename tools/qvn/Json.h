#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// A few helpers that write JSON text with the members in the order given, so
// that the output keeps the documented shape: ", " between members and ": "
// after a name, all on one line.
namespace Json {

typedef QVector<QPair<QString, QString>> Members; // name, value already in JSON

QString string(const QString& text);
QString number(qint64 value);
QString boolean(bool value);
QString null();
QString object(const Members& members);
QString array(const QStringList& values);

} // namespace Json
