#pragma once

#include <QStringList>

// The commands that work on files alone. Each takes its own arguments and
// returns the exit status.
namespace FileCommands {

int convert(const QStringList& arguments);
int show(const QStringList& arguments);
int pack(const QStringList& arguments);
// `export`, a keyword in C++.
int exportMidi(const QStringList& arguments);
int checkFirmware(const QStringList& arguments);

} // namespace FileCommands
