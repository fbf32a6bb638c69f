#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Faults of the user's file system for tests: special files, a full disk, a
// file-size limit, a user without rights. Those that change the process run
// in a forked child, which reports back through a pipe.
namespace FileFaults {

struct Outcome
{
    int exitCode = -1; // -1 when the child did not exit by itself
    int signal = 0;    // the signal that ended it, 0 for none
    QByteArray output; // what `work` returned
};

// Runs `work` in a forked child and waits for it. Only plain code belongs
// there (no event loop, no widgets, no test macros).
Outcome inChild(const std::function<QByteArray()>& work);

// In a child: writes beyond `bytes` fail, and SIGXFSZ does what it does by
// default, ending the process.
void limitFileSize(qint64 bytes);
// In a child run as root: becomes the user nobody, so that file permissions
// hold; true when it runs without root's rights afterwards.
bool becomeUnprivileged();
// In a child: a tmpfs of `kilobytes` at `dir`, in a mount namespace of the
// child's own; false when the system does not allow it (not root, a container).
bool mountSmallDisk(const QString& dir, int kilobytes);
// Fills the file system of `dir` up with a file of that name; true when it
// is full afterwards.
bool fillDisk(const QString& path);

bool makeFifo(const QString& path);
// A character device node (1, 3 is null, 1, 7 full); root only.
bool makeDevice(const QString& path, int major, int minor);
bool isFifo(const QString& path);
bool isCharacterDevice(const QString& path);

} // namespace FileFaults
