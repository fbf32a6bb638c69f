#include "common/Palettes.h"

#include <algorithm>
#include <cmath>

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

namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mix(const QColor& colour, const QColor& towards, double share)
{
    // Whole steps of 8 bits, as the colour is drawn.
    const auto part = [share](int from, int to) { return int(std::lround(from + (to - from) * share)); };
    return QColor(part(colour.red(), towards.red()), part(colour.green(), towards.green()),
                  part(colour.blue(), towards.blue()));
}

QColor withContrast(const QColor& colour, const QColor& background, double ratio, const QColor& towards)
{
    // Steps of a twentieth: the first that reads, else `towards` itself.
    for (int step = 0; step <= 20; ++step) {
        const QColor tried = mix(colour, towards, step / 20.0);
        if (contrast(tried, background) >= ratio)
            return tried;
    }
    return towards;
}

SlotBar slotBar(const QPalette& palette)
{
    // The red of a marked name keeps 4.5:1 on both parts of the light bar
    // (pure red has 3.7:1 on the free part and 3.3:1 on the used part).
    if (!isDark(palette))
        return {QColor(160, 255, 160), QColor(245, 245, 245), QColor(Qt::black), QColor(176, 0, 0)};
    // A dark bar of the palette's own base, its used part a dark green.
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor free = palette.color(QPalette::Active, QPalette::Base);
    const QColor used = mix(free, QColor(40, 170, 80), 0.45);
    // Light text reads on the darker part once it reads on the lighter one;
    // a little above 4.5:1, which the glyphs' soft edges take back.
    const QColor lighter = luminance(used) > luminance(free) ? used : free;
    constexpr double kBarTextContrast = 5.0;
    return {used, free, withContrast(text, lighter, kBarTextContrast, Qt::white),
            withContrast(QColor(255, 140, 130), lighter, kBarTextContrast, Qt::white)};
}

} // namespace Palettes
