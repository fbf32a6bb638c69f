#pragma once

#include <QColor>
#include <QPalette>

// Light and dark desktops: which one a palette belongs to, a dark palette as
// a desktop with a dark theme sets it (screenshots and tests), and the
// colours drawn on it that keep their contrast.
namespace Palettes {

bool isDark(const QPalette& palette);
QPalette dark();

// The contrast of two colours as readability guidelines measure it: 1 for
// the same luminance, 21 for black on white.
double contrast(const QColor& a, const QColor& b);
// `colour` moved `share` (0 to 1) of the way towards `towards`.
QColor mix(const QColor& colour, const QColor& towards, double share);
// `colour`, or the nearest mix of it with `towards` that keeps at least
// `ratio` against `background`.
QColor withContrast(const QColor& colour, const QColor& background, double ratio, const QColor& towards);

// The colours of a row's name bar: the share of the memory the slot takes,
// the rest, and the name drawn over both (marked: from a file or the
// device). A light palette keeps the bar's own light green and grey.
struct SlotBar
{
    QColor used, free, text, marked;
};
SlotBar slotBar(const QPalette& palette);

} // namespace Palettes
