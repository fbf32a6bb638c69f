#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

// The user's files as the file system holds them.
//
// Names: on Unix a file name is bytes. Bytes that are not UTF-8 are held in
// a QString as U+DC80 + byte (lone surrogates, which no valid name decodes
// to), so that such a name opens, is written and prints byte for byte.
//
// Reading takes regular files only: a FIFO would block the open, and opening
// a device can have effects of its own. Writing replaces a file whole or
// not at all: a temporary file beside it is renamed over it once complete.
namespace FileAccess {

QByteArray encodeName(const QString& name);
QString decodeName(const QByteArray& bytes);
// A name for messages: native separators, bytes that are no UTF-8 as U+FFFD.
QString displayName(const QString& name);

// The program's arguments, its name first. On Unix they are the bytes the
// shell passed, decoded as above, so that a file name that is no UTF-8 opens
// as given (QCoreApplication::arguments() would replace such bytes). Call it
// after the application object took its own options out of argv.
QStringList commandLine(int argc, char** argv);

bool exists(const QString& path);
// Why `path` cannot be read as a regular file; empty when it can.
QString readProblem(const QString& path);
// Opens `path` read-only when it is a regular file, without opening anything
// else; false with the reason otherwise.
bool openForReading(QFile& file, const QString& path, QString* reason = nullptr);

// Replaces the file at `path` (or the file a symbolic link there points to)
// with `bytes`, keeping the old file's permissions; a new file is made when
// there is none. Anything that exists there and is no regular file is
// refused. On failure the old file is untouched, the reason in `reason`.
// `beforeRename` runs once the temporary file is complete (a seam for tests
// of an interrupted save).
bool replaceWhole(const QString& path, const QByteArray& bytes, QString* reason,
                  const std::function<void()>& beforeRename = {});
// Removes the temporary files that saves of `path` left behind when their
// process was killed (a save in progress elsewhere is left alone).
void removeLeftovers(const QString& path);

// "headline" and, on a line of its own, "name: reason": for message boxes.
QString withReason(const QString& headline, const QString& path, const QString& reason);

} // namespace FileAccess
