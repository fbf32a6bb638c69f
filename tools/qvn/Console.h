#pragma once

#include <QString>

// Data goes to stdout, messages to stderr, both as UTF-8 lines.
namespace Console {

void out(const QString& line);
void err(const QString& line);
// Writes `text` to stderr as it is, without a line end (a progress bar).
void errRaw(const QString& text);
bool stderrIsTerminal();

} // namespace Console
