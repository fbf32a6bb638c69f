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

// The debug log of a program run for a person: the file `name`.log in
// ${XDG_STATE_HOME:-~/.local/state}/quavrint-sync/ (elsewhere than Linux, in
// the application's local data folder).
QString defaultFilePath(const QString& name);
// The most a log file holds before it is moved aside.
constexpr qint64 kMaxFileBytes = 16 << 20;

// Sends the debug log into the file at `path` instead: the previous run's
// file is kept beside it as `path`.1, the folder is made when missing. Qt's
// warnings and errors go into the file as well and still reach stderr.
// Bounded: a line that would take the file beyond `limit` bytes (16 MiB)
// first moves it to `path`.1 (the one before goes) and starts a new one.
// False, with nothing changed, when the file cannot be written.
bool installFileLog(const QString& path, qint64 limit = kMaxFileBytes);

// "%.2x " for every byte, all on one line.
QString hexLine(const unsigned char* bytes, int count);

} // namespace Log
