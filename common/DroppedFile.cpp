#include "common/DroppedFile.h"

#include "common/FileAccess.h"

#include <QMimeData>
#include <QUrl>

namespace DroppedFile {

namespace {

QString localPath(const QUrl& url)
{
#ifdef Q_OS_UNIX
    // The URL's bytes as they stand: a name that is no UTF-8 comes
    // percent-encoded byte for byte, which toLocalFile() would replace.
    if (url.isLocalFile() && url.host().isEmpty())
        return FileAccess::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    return url.toLocalFile();
}

} // namespace

bool isFileDrag(const QMimeData* data)
{
    if (!data)
        return false;
    if (data->hasFormat(QStringLiteral("Filename")))
        return true;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            return true;
    return false;
}

QString path(const QMimeData* data)
{
    if (!isFileDrag(data))
        return QString();
    QString path;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls)
        path = localPath(url);
    return path;
}

QStringList paths(const QMimeData* data)
{
    if (!isFileDrag(data))
        return {};
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls)
        if (const QString path = localPath(url); !path.isEmpty())
            paths << path;
    return paths;
}

} // namespace DroppedFile
