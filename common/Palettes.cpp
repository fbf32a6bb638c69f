/*
 * Judges a palette by comparing two lightness values, and builds one fixed dark palette that
 * isDark reports as dark.
 */
#include "common/Palettes.h"

#include <QColor>

namespace Palettes {

// Compares rather than using a fixed threshold: dark() has a window lightness of about 48 against
// about 234 for its text, so it is dark. Equal values count as light.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness()
         < palette.color(QPalette::Active, QPalette::WindowText).lightness();
}

QPalette dark()
{
    const QColor window(45, 47, 51);
    const QColor base(30, 31, 34);
    const QColor text(232, 234, 237);
    const QColor disabledText(150, 154, 160);
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 61, 66));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 120, 120));
    palette.setColor(QPalette::Link, QColor(120, 180, 255));
    palette.setColor(QPalette::Highlight, QColor(61, 122, 204));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The two-argument setColor above writes all colour groups, so the disabled colours have to
    // come after it or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // A disabled input field takes the window's colour and blends into it.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    return palette;
}

} // namespace Palettes
