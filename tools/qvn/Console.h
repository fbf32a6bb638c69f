#pragma once

#include <QString>

// Data goes to stdout, messages to stderr, both as UTF-8 lines; file names
// as their bytes (FileAccess), so that a name that is no UTF-8 reads as given.
namespace Console {

void out(const QString& line);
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
