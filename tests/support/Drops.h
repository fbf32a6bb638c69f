#pragma once

#include <QStringList>

class QWidget;

// Synthesized file drags (no real drag is possible offscreen or under Xvfb).
namespace Drops {

// Sends a drag-enter event carrying local-file URLs of `paths`; returns
// whether the widget accepted it.
bool dragEnter(QWidget* target, const QStringList& paths);
// Sends a drop of local-file URLs; returns whether the widget accepted it.
// With `windowsShell`, the data also offers the "Filename" format.
bool drop(QWidget* target, const QStringList& paths, bool windowsShell = false);

} // namespace Drops
