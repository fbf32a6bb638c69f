#pragma once

#include <QDebug>
#include <QLoggingCategory>

// The debug log: one plain line per diagnostic on Qt's debug stream, pieces
// joined by single blanks, strings without quotes, no level or time stamp.
// The category lets a run filter it out: QT_LOGGING_RULES="qvn.debug=false".
Q_DECLARE_LOGGING_CATEGORY(qvnLog)

#define QVN_LOG qCDebug(qvnLog).noquote()

namespace Log {

// Makes the program's own lines plain on stderr: Qt's default output puts the
// category's name before each ("qvn: "). Other messages go on as before.
// Programs call it first thing in main.
void installPlainLines();

// "%.2x " for every byte, all on one line.
QString hexLine(const unsigned char* bytes, int count);

} // namespace Log
