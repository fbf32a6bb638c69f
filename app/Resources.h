#pragma once

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// The style sheet and images compiled into the program. The library is
// static, so whoever shows them makes sure they are registered.
namespace Resources {
void init();

// The window's style sheet: as drawn for a light desktop, or its twin for a
// desktop with a dark palette. Empty when the resource cannot be read.
QString styleSheet(bool dark);

// An image of the resources for a screen of `devicePixelRatio`: its "@2x"
// twin, at ratio 2, on a HiDPI screen. (Style sheets and icons find the
// twins themselves; a plain QPixmap does not.)
QPixmap pixmap(const QString& path, qreal devicePixelRatio);

// Gives the central widget the style sheet, and the label the maker's logo,
// that fit the application's palette, now and whenever the palette changes
// between light and dark.
void followPalette(QWidget* central, QLabel* makerLogo);
} // namespace Resources
