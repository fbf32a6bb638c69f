#pragma once

#include <QPalette>

// Light and dark desktops: which one a palette belongs to, and a dark
// palette as a desktop with a dark theme sets it (screenshots and tests).
namespace Palettes {

bool isDark(const QPalette& palette);
QPalette dark();

} // namespace Palettes
