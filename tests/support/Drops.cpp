/*
 * Stands in for a real drag by sending the widget one synthetic event at (5, 5) and reporting its
 * accepted flag. Both entry points build the data with mimeOf and hand it to deliver, which frees
 * it.
 */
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
    // Only the last path goes into this format, in the local 8-bit encoding, while the URL list
    // holds every path.
    if (windowsShell && !paths.isEmpty())
        data->setData(QStringLiteral("Filename"), paths.last().toLocal8Bit());
    return data;
}
} // namespace

namespace {
// Sends a drag event and says whether the target took it; the event does not
// own its data.
bool deliver(QWidget* target, QDropEvent& event, QMimeData* data)
{
    // Cleared first so that a true result can come only from the handling of the event.
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    delete data;
    return event.isAccepted();
}
} // namespace

bool dragEnter(QWidget* target, const QStringList& paths)
{
    QMimeData* data = mimeOf(paths, false);
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    return deliver(target, event, data);
}

bool drop(QWidget* target, const QStringList& paths, bool windowsShell)
{
    QMimeData* data = mimeOf(paths, windowsShell);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    return deliver(target, event, data);
}

} // namespace Drops
