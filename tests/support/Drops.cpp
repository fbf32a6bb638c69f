#include "support/Drops.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace Drops {

namespace {
QMimeData* mimeOf(const QStringList& paths, bool windowsShell)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    if (windowsShell && !paths.isEmpty())
        data->setData(QStringLiteral("Filename"), paths.last().toLocal8Bit());
    return data;
}
} // namespace

bool dragEnter(QWidget* target, const QStringList& paths)
{
    QMimeData* data = mimeOf(paths, false);
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    const bool accepted = event.isAccepted();
    delete data;
    return accepted;
}

bool drop(QWidget* target, const QStringList& paths, bool windowsShell)
{
    QMimeData* data = mimeOf(paths, windowsShell);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    const bool accepted = event.isAccepted();
    delete data;
    return accepted;
}

} // namespace Drops
