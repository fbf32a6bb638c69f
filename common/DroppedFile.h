#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// The file of a drop. Drags from the Windows shell offer a format named
// "Filename"; elsewhere a file drag carries local-file URLs only, so either
// marks a file drag. With several URLs the last one wins. Empty when the
// drop is not a file drag or its last URL is not a local file.
namespace DroppedFile {

bool isFileDrag(const QMimeData* data);
QString path(const QMimeData* data);
// Every local file of the drop, in the order the drag gives them.
QStringList paths(const QMimeData* data);

} // namespace DroppedFile
