#pragma once

#include <QSize>

class QWidget;

// Windows sized and placed within the screen's available area, whatever its
// size and scale: a window as large as it wants where there is room, as
// large as the room otherwise.
namespace ScreenFit {

// The room a window of `widget`'s screen has, its frame taken off.
QSize room(const QWidget* window);
// `window` resized to `wanted`, bounded by the room.
void resizeWithin(QWidget* window, const QSize& wanted);
// As resizeWithin, then centred over `over` (another top-level window),
// kept inside the screen.
void placeOver(QWidget* window, const QSize& wanted, const QWidget* over);

} // namespace ScreenFit
