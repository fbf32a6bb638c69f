#include "common/DroppedFile.h"

#include <QMimeData>
#include <QUrl>

namespace DroppedFile {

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
        path = url.toLocalFile();
    return path;
}

} // namespace DroppedFile
