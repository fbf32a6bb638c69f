/*
 * Creates file-system trouble on purpose: size limits, full disks, lost privileges and special
 * files. limitFileSize, becomeUnprivileged and mountSmallDisk change the calling process itself,
 * so they belong within the work given to inChild, which forks, sends the result back through a
 * pipe and reports how the child ended.
 */
#include "support/FileFaults.h"

#include "common/FileAccess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FileFaults {

namespace {

QByteArray native(const QString& path)
{
    return FileAccess::encodeName(path);
}

// Uses lstat, so a symbolic link is reported as a link and not as its target; 0 means the path
// could not be examined.
mode_t typeOf(const QString& path)
{
    struct stat info;
    return ::lstat(native(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

Outcome inChild(const std::function<QByteArray()>& work)
{
    Outcome outcome;
    int channel[2];
    if (::pipe(channel) != 0)
        return outcome;
    // The child leaves by _exit, which skips exit handlers and the flushing of stdio buffers
    // copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray result = work();
        const char* at = result.constData();
        qint64 left = result.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], at, size_t(left));
            if (written <= 0)
                break;
            at += written;
            left -= written;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return outcome;
    }
    // Reads until end of file before waiting: a child with more output than the pipe holds would
    // otherwise block in write while the parent waits for it. The end comes only because the
    // parent closed its own write end.
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            outcome.output.append(buffer, int(got));
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

void limitFileSize(qint64 bytes)
{
    // With the default action, a write starting at the limit kills the process with SIGXFSZ, which
    // inChild reports as the signal, instead of failing with EFBIG.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool becomeUnprivileged()
{
    if (::geteuid() == 0) {
        const gid_t nogroup = 65534;
        // Groups go first, since after setuid the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
            return false;
    }
    return ::geteuid() != 0;
}

bool mountSmallDisk(const QString& dir, int kilobytes)
{
#ifndef Q_OS_LINUX
    Q_UNUSED(dir);
    Q_UNUSED(kilobytes);
    return false;
#else
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // What is mounted here stays in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
    return ::mount("tmpfs", native(dir).constData(), "tmpfs", 0, options.constData()) == 0;
#endif
}

bool fillDisk(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'x');
    bool full = false;
    // Gives up after 1048576 blocks of 512 bytes, 512 MiB, so a large disk is not filled; the
    // result is then false.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            full = errno == ENOSPC;
    }
    // Also the last few bytes, one at a time.
    while (full && ::write(fd, "x", 1) == 1) {
    }
    ::close(fd);
    return full;
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(native(path).constData(), 0644) == 0;
}

bool makeDevice(const QString& path, int major, int minor)
{
    return ::mknod(native(path).constData(), S_IFCHR | 0666, makedev(unsigned(major), unsigned(minor))) == 0;
}

bool isFifo(const QString& path)
{
    return typeOf(path) == S_IFIFO;
}

bool isCharacterDevice(const QString& path)
{
    return typeOf(path) == S_IFCHR;
}

} // namespace FileFaults
