#include "common/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace FileAccess {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileAccess", text);
}

constexpr char16_t kEscapeBase = 0xDC00; // U+DC80..U+DCFF hold the bytes 0x80..0xFF

bool isEscapedByte(char16_t unit)
{
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

// Splits the code into groups of six bits behind a lead byte that tells the length: U+00E9 gives
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
int sequenceLength(const unsigned char* at, int left)
{
    const unsigned char lead = at[0];
    int length = 0;
    // Refusing surrogates keeps the escapes unambiguous: 0xED 0xB2 0x80 would decode to U+DC80,
    // the escape of the single byte 0x80, so decodeName() escapes its three bytes one by one
    // instead.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        else if (lead == 0xED)
            high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    }
    // The length is compared with `left` before at[1] is read, so a sequence cut off at the end of
    // the name is refused without reading past it.
    if (length == 0 || length > left || at[1] < low || at[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    return length;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString nonRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    if (S_ISFIFO(mode))
        return tr("Not a regular file but a named pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return tr("Not a regular file but a device");
    if (S_ISSOCK(mode))
        return tr("Not a regular file but a socket");
    return tr("Not a regular file");
}

void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

// A write beyond the file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, which
// ends the process; ignored, the write fails with EFBIG and says so.
class FileSizeSignalIgnored
{
public:
    // The signal's disposition belongs to the whole process, so other threads share it until the
    // destructor puts the previous one back.
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &mPrevious);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &mPrevious, nullptr); }

private:
    struct sigaction mPrevious = {};
};

// A temporary file of a save: ".NAME.PID-XXXXXX.saving" beside NAME, hidden,
// and with a suffix that no reader of the program takes.
const QByteArray kSavingSuffix = QByteArrayLiteral(".saving");
constexpr int kRandomLetters = 6;
constexpr int kNameMax = 255;

// The part of a temporary's name before the process number, for `base`;
// long names are cut so that the temporary's name still fits.
QByteArray temporaryPrefix(const QByteArray& base)
{
    // Room is kept for two dots, ten digits of process number, a dash, the letters and the suffix:
    // 255 - 2 - 10 - 1 - 6 - 7 leaves 229 bytes of `base`.
    const int room = kNameMax - 2 - 10 - 1 - kRandomLetters - int(kSavingSuffix.size());
    return '.' + base.left(room) + '.';
}

struct SplitPath
{
    QByteArray folder; // empty for the current folder
    QByteArray base;
};

SplitPath split(const QByteArray& path)
{
    const int slash = int(path.lastIndexOf('/'));
    if (slash < 0)
        return {QByteArray(), path};
    // The slash stays with the folder, so that folder + name is a path again: "/tmp/a.txt" gives
    // "/tmp/" and "a.txt".
    return {path.left(slash + 1), path.mid(slash + 1)};
}

// The process number of a leftover temporary of `prefix`; 0 when `name` is none.
pid_t leftoverOwner(const QByteArray& name, const QByteArray& prefix)
{
    if (!name.startsWith(prefix) || !name.endsWith(kSavingSuffix))
        return 0;
    // With the prefix ".a.txt.", the name ".a.txt.4711-Ab3dE9.saving" leaves "4711-Ab3dE9": the
    // dash is at 4, six letters follow, and the owner is 4711.
    const QByteArray middle = name.mid(prefix.size(), name.size() - prefix.size() - kSavingSuffix.size());
    const int dash = int(middle.indexOf('-'));
    if (dash <= 0 || middle.size() - dash - 1 != kRandomLetters)
        return 0;
    bool ok = false;
    const qlonglong pid = middle.left(dash).toLongLong(&ok);
    return ok && pid > 0 ? pid_t(pid) : 0;
}

// Signal 0 only asks whether the process exists. Only ESRCH counts as gone; a live process of
// another user gives EPERM, and its file stays. A folder that cannot be opened is passed over
// silently, since the cleanup is no condition for a save.
void removeLeftoversOf(const SplitPath& parts)
{
    const QByteArray prefix = temporaryPrefix(parts.base);
    DIR* folder = ::opendir(parts.folder.isEmpty() ? "." : parts.folder.constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        const pid_t owner = leftoverOwner(name, prefix);
        if (owner == 0)
            continue;
        // A save of this process is never under way while another begins;
        // one of a live process elsewhere is left alone.
        if (owner == ::getpid() || (::kill(owner, 0) != 0 && errno == ESRCH))
            ::unlink((parts.folder + name).constData());
    }
    ::closedir(folder);
}

// A symbolic link at `path` becomes the file it points to; false (errno
// set) when that cannot be found.
bool followLink(QByteArray& path)
{
    struct stat info;
    // A path that lstat() cannot find passes unchanged, because a save may create a new file
    // there.
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return true;
    // Given a null buffer, realpath() allocates the result, which is freed once `path` has its own
    // copy.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return false;
    path = resolved;
    std::free(resolved);
    return true;
}

QByteArray randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text;
    // sizeof counts the terminating null, hence the - 1: bounded(62) yields 0 to 61, the indexes
    // of the 62 characters.
    for (int i = 0; i < kRandomLetters; ++i)
        text.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return text;
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: after 4 of
// 10 bytes, 6 are left. On false, errno still holds the cause for the caller. Empty `bytes`
// succeed without a write.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

} // namespace

QByteArray encodeName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    const int size = int(name.size());
    for (int i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
            // Both halves of the pair are consumed here. U+1F480 is 0xD83D 0xDC80, and its second
            // half, met alone in the next round, would be written as the raw byte 0x80.
            ++i;
        } else if (isEscapedByte(unit)) {
            out.append(char(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate outside the escape range stands for no byte and has no valid UTF-8
            // form.
            out.append('?');
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString decodeName(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int size = int(bytes.size());
    for (int i = 0; i < size;) {
        if (at[i] < 0x80) {
            out.append(QChar(at[i++]));
            continue;
        }
        const int length = sequenceLength(at + i, size - i);
        if (length == 0) {
            // Only one byte is escaped before decoding resumes, so valid text after a broken
            // sequence survives: 0xE2 0x82 0x41 becomes U+DCE2, U+DC82 and "A".
            out.append(QChar(char16_t(kEscapeBase + at[i++])));
            continue;
        }
        out.append(QString::fromUtf8(reinterpret_cast<const char*>(at + i), length));
        i += length;
    }
    return out;
}

QStringList commandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeName(QByteArray(argv[i]));
    return arguments;
}

// stat() follows links, so a link to a missing file does not exist here, while a folder does. Any
// other failure, such as a folder that may not be searched, also gives false.
bool exists(const QString& path)
{
    struct stat info;
    return ::stat(encodeName(path).constData(), &info) == 0;
}

// `file` must not be open yet. O_NONBLOCK keeps the open from waiting should a FIFO have taken the
// path since stat(), and it is cleared once fstat() has confirmed a regular file.
bool openForReading(QFile& file, const QString& path, QString* reason)
{
    const QByteArray native = encodeName(path);
    struct stat info;
    // Looked at before it is opened: a FIFO would block, a device may act.
    if (::stat(native.constData(), &info) != 0) {
        setReason(reason, systemReason(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setReason(reason, nonRegularReason(info.st_mode));
        return false;
    }
    // And checked again once open, should it have been replaced meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setReason(reason, systemReason(errno));
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        // When fstat() itself failed, `info` is expected to hold the regular mode from the earlier
        // stat(), which selects the system's error; otherwise the new mode names what was found.
        setReason(reason, S_ISREG(info.st_mode) ? systemReason(error) : nonRegularReason(info.st_mode));
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From success on, AutoCloseHandle makes the QFile close the descriptor; after a failure that
    // is still up to this function.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        setReason(reason, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

bool replaceWhole(const QString& path, const QByteArray& bytes, QString* reason,
                  const std::function<void()>& beforeRename)
{
    QByteArray target = encodeName(path);
    if (!followLink(target)) {
        setReason(reason, errno == ENOENT ? tr("A symbolic link to a file that does not exist") : systemReason(errno));
        return false;
    }
    struct stat info;
    bool existing = false;
    if (::stat(target.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            setReason(reason, nonRegularReason(info.st_mode));
            return false;
        }
        existing = true;
    } else if (errno != ENOENT) {
        setReason(reason, systemReason(errno));
        return false;
    }
    const SplitPath parts = split(target);
    if (parts.base.size() > kNameMax) {
        setReason(reason, systemReason(ENAMETOOLONG));
        return false;
    }
    removeLeftoversOf(parts);
    const QByteArray prefix = parts.folder + temporaryPrefix(parts.base) + QByteArray::number(qlonglong(::getpid()))
        + '-';
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        temporary = prefix + randomLetters() + kSavingSuffix;
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        // No new file beside the old one (a read-only folder, a full disk):
        // the old one is never written in place.
        setReason(reason, systemReason(errno));
        return false;
    }
    if (existing) {
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
            const int kept = ::fchown(fd, info.st_uid, info.st_gid); // only root may; the content matters more
            Q_UNUSED(kept);
        }
        ::fchmod(fd, info.st_mode & 07777);
    }

    bool written;
    int error = 0;
    {
        FileSizeSignalIgnored guard;
        // A file system that cannot sync (some network and FUSE ones) still
        // takes the file.
        written = writeAll(fd, bytes) && (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS);
        if (!written)
            error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
    }
    if (written && beforeRename)
        beforeRename();
    if (written && ::rename(temporary.constData(), target.constData()) != 0) {
        written = false;
        error = errno;
    }
    if (written) {
        // The rename lives in the folder: until the folder is synced, a power
        // cut can bring the old file back. Best effort, as for the file: the
        // new file is in place either way.
        const int folder = ::open(parts.folder.isEmpty() ? "." : parts.folder.constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    if (!written) {
        ::unlink(temporary.constData());
        setReason(reason, systemReason(error));
    }
    return written;
}

// Follows a link as replaceWhole() does, because the temporaries lie beside the file it points to.
// A dangling link leaves nothing to do.
void removeLeftovers(const QString& path)
{
    QByteArray target = encodeName(path);
    if (followLink(target))
        removeLeftoversOf(split(target));
}

#else // not Unix: names are UTF-16 and need no escape

QByteArray encodeName(const QString& name)
{
    return QFile::encodeName(name);
}

QString decodeName(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QStringList commandLine(int, char**)
{
    // Comes from the application object, which must therefore exist.
    return QCoreApplication::arguments();
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool openForReading(QFile& file, const QString& path, QString* reason)
{
    const QFileInfo info(path);
    // A missing file passes this test, so that open() fails and supplies the reason.
    if (info.exists() && !info.isFile()) {
        if (reason)
            *reason = info.isDir() ? tr("Is a directory") : tr("Not a regular file");
        return false;
    }
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

bool replaceWhole(const QString& path, const QByteArray& bytes, QString* reason,
                  const std::function<void()>& beforeRename)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (reason)
            *reason = info.isDir() ? tr("Is a directory") : tr("Not a regular file");
        return false;
    }
    QSaveFile file(path);
    // A short write counts as a failure. The flush hands buffered bytes to the temporary file
    // before beforeRename() runs, and only commit() replaces the target.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
        if (beforeRename)
            beforeRename();
        if (file.commit())
            return true;
    }
    // Read before cancelWriting(), which sets an error text of its own.
    if (reason)
        *reason = file.errorString();
    file.cancelWriting();
    return false;
}

// QSaveFile names its own temporaries, so saves here leave none with the suffix above.
void removeLeftovers(const QString&) {}

#endif

// For display only: different escaped bytes all become the same character, so the result cannot be
// turned back into the name.
QString displayName(const QString& name)
{
    QString shown = QDir::toNativeSeparators(name);
    for (QChar& c : shown)
        if (isEscapedByte(c.unicode()))
            c = QChar::ReplacementCharacter;
    return shown;
}

// Really opens the file, so permissions are tested too; the local QFile closes it on return. The
// answer holds for that moment only, and a later open can still fail.
QString readProblem(const QString& path)
{
    QFile file;
    QString reason;
    return openForReading(file, path, &reason) ? QString() : reason;
}

QString withReason(const QString& headline, const QString& path, const QString& reason)
{
    // The three-argument arg() fills all places in one pass, so a "%1" or "%3" within a file name
    // stays as it is.
    return QStringLiteral("%1\n\n%2: %3").arg(headline, displayName(path), reason);
}

} // namespace FileAccess
