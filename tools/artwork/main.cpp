// Draws the program's images into a folder:
//   qvn-artwork resources/
// (run with QT_QPA_PLATFORM=offscreen on a machine without a display).
// Every image comes at its own size and, as NAME@2x.png, at twice that size
// for HiDPI screens; the backgrounds and the maker's logo also as NAME-dark
// for dark desktops. The program's icon is written for the hicolor theme
// under icons/: PNG files from 16 to 256 pixels, each drawn at its size, and
// a scalable SVG of the same shapes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Base name of the PNG and SVG files under icons/. A theme icon is looked up by file name, so it
// has to be the same in each size folder.
const char* const kIconName = "com.harlund.QuavrintSync";

const QColor kInk(34, 48, 72);
const QColor kInkLight(226, 232, 240);
const QColor kPlateTop(52, 72, 104);
const QColor kAccentLight(160, 222, 184);
// Shows on a light and on a dark page alike.
const QColor kMidInk(104, 118, 142);

// Size is in units of the plain image and scale turns it into pixels: 145x28 at scale 2 gives
// 290x56. The fill is needed because a new QImage holds undefined pixels. The painter is not
// scaled here; the drawing functions do that themselves.
QImage canvas(const QSize& size, qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Heights of a row of bars, 0 to 1: the picture of a tempo map.
qreal barLevel(int i, qreal phase)
{
    // The product of sine and cosine lies between -1 and 1, so the result stays within 0 and 1.
    // For i = 0 and phase 0.8 it is 0.5 + 0.5 * 0.717, about 0.859.
    return 0.5 + 0.5 * std::sin(phase + i * 0.55) * std::cos(i * 0.21);
}

void drawBars(QPainter& p, const QRectF& area, int count, const QColor& color, qreal phase)
{
    // Each bar has a slot of this width and fills the middle 64 percent of it, with 18 percent
    // free on either side. For 28 bars across 502 units a slot is about 17.9 wide and its bar
    // about 11.5.
    const qreal step = area.width() / count;
    for (int i = 0; i < count; ++i) {
        // Even the lowest level keeps a quarter of the height, so no bar vanishes: in an area 80
        // high the bars are 20 to 80 tall, standing on its bottom edge.
        const qreal h = area.height() * (0.25 + 0.75 * barLevel(i, phase));
        p.fillRect(QRectF(area.left() + i * step + step * 0.18, area.bottom() - h, step * 0.64, h), color);
    }
}

// The icon on a grid of 32 units: a rounded plate, five bars and a baseline.
struct IconShapes
{
    // Both icon() and svgIcon() take their geometry from here, which keeps the PNG files and the
    // SVG alike. svgIcon() writes 32 into its header and gradient as plain text, so a change of
    // the grid has to be made there too.
    static constexpr qreal kGrid = 32;
    QRectF plate{1, 1, 30, 30};
    qreal radius = 6;
    QVector<QRectF> bars;
    // With a width of 2 the line covers y 26 to 28. The bars end at 9 + 16 = 25, which leaves one
    // unit between them and the line.
    QLineF baseline{6, 27, 26, 27};
    qreal lineWidth = 2;

    IconShapes()
    {
        // Same proportions as drawBars(), but kept as rectangles so that they can be painted or
        // written as SVG. A slot is 22 / 5 = 4.4 wide; the first bar starts at 5 + 0.792 = 5.792,
        // is 2.816 wide and about 14.3 high, so its top is near 10.7.
        const QRectF area(5, 9, 22, 16);
        const int count = 5;
        const qreal step = area.width() / count;
        for (int i = 0; i < count; ++i) {
            const qreal h = area.height() * (0.25 + 0.75 * barLevel(i, 0.8));
            bars << QRectF(area.left() + i * step + step * 0.18, area.bottom() - h, step * 0.64, h);
        }
    }
};

// Edges on whole pixels, so that the small sizes stay sharp.
QRectF snapped(const QRectF& r, qreal scale)
{
    // The edges are rounded, not position and size. At 16 pixels the first bar runs from 2.896 to
    // 4.304, which becomes 3 to 4. The minimum of 1 keeps a bar visible when both edges round to
    // the same pixel.
    const qreal left = std::round(r.left() * scale), right = std::round(r.right() * scale);
    const qreal top = std::round(r.top() * scale), bottom = std::round(r.bottom() * scale);
    return QRectF(left, top, qMax<qreal>(1, right - left), qMax<qreal>(1, bottom - top));
}

QImage icon(int pixels)
{
    const IconShapes shapes;
    // kGrid is a floating-point number, so this is no integer division: 16 pixels give 0.5, not 0.
    const qreal scale = pixels / IconShapes::kGrid;
    QImage image = canvas(QSize(pixels, pixels), 1);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient plate(0, 0, 0, pixels);
    plate.setColorAt(0, kPlateTop);
    plate.setColorAt(1, kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(shapes.plate.topLeft() * scale, shapes.plate.size() * scale), shapes.radius * scale,
                      shapes.radius * scale);
    // Whole-pixel edges leave nothing for antialiasing to blur, though it stays on for the plate's
    // round corners.
    for (const QRectF& bar : shapes.bars)
        p.fillRect(snapped(bar, scale), kAccentLight);
    // At 16 pixels the width is 1 and y is round(13.5) + 0.5 = 14.5, so the line fills the row
    // from 14 to 15. At 24 pixels 1.5 rounds to 2, and y = 20 covers 19 to 21 without the half.
    const qreal width = qMax<qreal>(1, std::round(shapes.lineWidth * scale));
    // A line of odd width sits on a pixel's centre.
    const qreal y = std::round(shapes.baseline.y1() * scale) + (int(width) % 2 ? 0.5 : 0);
    p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(std::round(shapes.baseline.x1() * scale), y), QPointF(std::round(shapes.baseline.x2() * scale), y));
    return image;
}

QString svgIcon()
{
    const IconShapes shapes;
    QString svg;
    QTextStream out(&svg);
    // At most six significant digits and no trailing zeros, with a decimal point whatever the
    // user's locale, as SVG requires.
    const auto n = [](qreal value) { return QString::number(value, 'g', 6); };
    // The gradient is given in the grid's own units from 0 to 32, not relative to the plate,
    // because icon() also spans it over the full image height. With the default units it would
    // start and end at the plate's edges.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"plate\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"32\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << kPlateTop.name() << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << kInk.name() << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <rect x=\"" << n(shapes.plate.x()) << "\" y=\"" << n(shapes.plate.y()) << "\" width=\""
        << n(shapes.plate.width()) << "\" height=\"" << n(shapes.plate.height()) << "\" rx=\"" << n(shapes.radius)
        << "\" fill=\"url(#plate)\"/>\n";
    // The bars go in unrounded: the size at which an SVG is shown is not known here, so snapped()
    // has nothing to align to.
    for (const QRectF& bar : shapes.bars)
        out << "  <rect x=\"" << n(bar.x()) << "\" y=\"" << n(bar.y()) << "\" width=\"" << n(bar.width())
            << "\" height=\"" << n(bar.height()) << "\" fill=\"" << kAccentLight.name() << "\"/>\n";
    out << "  <line x1=\"" << n(shapes.baseline.x1()) << "\" y1=\"" << n(shapes.baseline.y1()) << "\" x2=\""
        << n(shapes.baseline.x2()) << "\" y2=\"" << n(shapes.baseline.y2()) << "\" stroke=\"#ffffff\" stroke-width=\""
        << n(shapes.lineWidth) << "\" stroke-linecap=\"round\"/>\n"
        << "</svg>\n";
    return svg;
}

// main() fills this by position, and all five members are colours, so a changed order would swap
// them without a compiler error.
struct Background
{
    QColor top, bottom, glow, staff, bars;
};

QImage backLogo(qreal scale, const Background& colours)
{
    QImage image = canvas(QSize(550, 500), scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are those of the 550x500 image; pen widths and radii grow with the
    // scale as well.
    p.scale(scale, scale);
    QLinearGradient g(0, 0, 0, 500);
    g.setColorAt(0, colours.top);
    g.setColorAt(1, colours.bottom);
    p.fillRect(QRectF(0, 0, 550, 500), g);
    QRadialGradient glow(QPointF(420, 90), 320);
    glow.setColorAt(0, colours.glow);
    // The outer stop is the same colour at alpha 0, so the glow fades out without a rim. Beyond
    // the radius of 320 the last stop goes on, so filling the whole image leaves the rest
    // unchanged.
    glow.setColorAt(1, QColor(colours.glow.red(), colours.glow.green(), colours.glow.blue(), 0));
    p.fillRect(QRectF(0, 0, 550, 500), glow);
    // Faint staff lines sweeping across the window.
    for (int line = 0; line < 5; ++line) {
        // The points run from -10 to 560, past both sides of the 550 wide image, so the line ends
        // are not seen. The last term lifts the lines to the right: the first one is at y = 330
        // for x = 0 and near 246 for x = 550.
        QPainterPath path;
        for (int x = -10; x <= 560; x += 5) {
            const qreal y = 330 + line * 14 + 38 * std::sin(x / 95.0) - x * 0.12;
            if (x == -10)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(colours.staff, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Drawn last, so the bars lie over the background, the glow and the lines.
    drawBars(p, QRectF(24, 400, 502, 80), 28, colours.bars, 0.3);
    return image;
}

QImage makerLogo(qreal scale, const QColor& ink)
{
    QImage image = canvas(QSize(145, 28), scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Both circles have their centre at (12, 14), so the smaller one leaves a ring of ink 6 units
    // wide.
    p.drawEllipse(QRectF(2, 4, 20, 20));
    p.setBrush(kAccentLight);
    p.drawEllipse(QRectF(8, 10, 8, 8));
    // The size is set in pixels, so the screen's DPI does not change the lettering; the painter's
    // scale enlarges it for the double size. On a machine without this font Qt substitutes another
    // and the image comes out different.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(28, 0, 117, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("HARLUND"));
    return image;
}

// Behind the firmware page's warning, on the text box of a light or a dark
// desktop: mid tones only.
QImage pageLogo(qreal scale)
{
    QImage image = canvas(QSize(341, 149), scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    // Half-transparent bars, so the page behind shows through. They take y 70 to 140, below the
    // lettering's box of 10 to 70 and above the line at 142.
    drawBars(p, QRectF(10, 70, 321, 70), 18, QColor(62, 150, 110, 110), 1.7);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(38);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kMidInk);
    p.drawText(QRectF(0, 10, 341, 60), Qt::AlignCenter, QStringLiteral("QuavrintSYNC"));
    p.setPen(QPen(kMidInk, 2));
    p.drawLine(QPointF(40, 142), QPointF(301, 142));
    return image;
}

bool write(const QDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.filePath(name);
    // The folder is made first because save() does not create one; mkpath() also succeeds when it
    // already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << " " << image.width() << "x" << image.height() << "\n";
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must exist before the first image is drawn, as Qt needs it for fonts and text.
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    const Background light{QColor(226, 232, 240), QColor(196, 206, 220), QColor(255, 255, 255, 150),
                           QColor(255, 255, 255, 120), QColor(62, 150, 110, 38)};
    const Background dark{QColor(44, 49, 58), QColor(27, 30, 36), QColor(255, 255, 255, 22),
                          QColor(255, 255, 255, 30), QColor(62, 150, 110, 48)};
    // Each image at its size and at twice its size.
    const struct
    {
        // std::function lets lambdas with and without captures and the plain function pageLogo()
        // share one table. A new image needs just a line here.
        const char* name;
        std::function<QImage(qreal)> draw;
    } images[] = {
        {"appIcon", [](qreal scale) { return icon(int(32 * scale)); }},
        {"backLogo", [&](qreal scale) { return backLogo(scale, light); }},
        {"backLogo-dark", [&](qreal scale) { return backLogo(scale, dark); }},
        {"harlundLogo", [](qreal scale) { return makerLogo(scale, kInk); }},
        {"harlundLogo-dark", [](qreal scale) { return makerLogo(scale, kInkLight); }},
        {"logo", pageLogo},
    };
    for (const auto& entry : images) {
        const QString name = QString::fromLatin1(entry.name);
        // The first failure ends the program with exit code 1; images written before it stay in
        // the folder. For appIcon the two calls give 32 and 64 pixels.
        if (!write(dir, name + QStringLiteral(".png"), entry.draw(1))
            || !write(dir, name + QStringLiteral("@2x.png"), entry.draw(2)))
            return 1;
    }

    const QString iconFile = QString::fromLatin1(kIconName);
    for (int pixels : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %1 are replaced by the one pixel value, so 48 gives the folder 48x48.
        const QString name = QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(pixels).arg(iconFile);
        if (!write(dir, name, icon(pixels)))
            return 1;
    }
    const QString svgPath = dir.filePath(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(iconFile));
    // The result is not looked at here: without the folder, the open() below fails and reports the
    // path.
    QDir().mkpath(QFileInfo(svgPath).absolutePath());
    QFile svg(svgPath);
    // Truncate removes an older, longer file's tail. The text is written as UTF-8 to match the
    // encoding named in its XML header, and write() returns -1 on an error.
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(svgIcon().toUtf8()) < 0) {
        QTextStream(stderr) << "cannot write " << svgPath << "\n";
        return 1;
    }
    QTextStream(stdout) << svgPath << "\n";
    return 0;
}
