#pragma once

#include <QString>

// Data goes to stdout, messages to stderr, both as UTF-8 lines; file names
// as their bytes (FileAccess), so that a name that is no UTF-8 reads as given.
// Data is buffered (a map of thousands of runs is not a write per line),
// messages are not; stdout is flushed before each message, so that on a
// terminal the two come in the order written.
namespace Console {

void out(const QString& line);
// Bytes already in UTF-8, written as they are.
void outBytes(const QByteArray& bytes);
// A message line; ends a progress bar's line first.
void err(const QString& line);
// "path: message"
void err(const QString& path, const QString& message);
// Redraws the line under way on stderr (a progress bar): `text` replaces it.
void errProgress(const QString& text);
// Ends the line under way, if there is one.
void endProgress();
bool stderrIsTerminal();

} // namespace Console
