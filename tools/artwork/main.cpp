// Draws the four images of the program into a folder:
//   qvn-artwork resources/
// (run with QT_QPA_PLATFORM=offscreen on a machine without a display).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>

namespace {

const QColor kInk(34, 48, 72);
const QColor kAccent(62, 150, 110);
const QColor kAccentLight(160, 222, 184);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A row of bars of varying height: the picture of a tempo map.
void drawBars(QPainter& p, const QRectF& area, int count, const QColor& color, qreal phase)
{
    const qreal step = area.width() / count;
    for (int i = 0; i < count; ++i) {
        const qreal t = 0.5 + 0.5 * std::sin(phase + i * 0.55) * std::cos(i * 0.21);
        const qreal h = area.height() * (0.25 + 0.75 * t);
        QRectF bar(area.left() + i * step + step * 0.18, area.bottom() - h, step * 0.64, h);
        p.fillRect(bar, color);
    }
}

QImage appIcon()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(52, 72, 104));
    g.setColorAt(1, kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    drawBars(p, QRectF(5, 9, 22, 16), 5, kAccentLight, 0.8);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 27), QPointF(26, 27));
    return image;
}

QImage backLogo()
{
    QImage image(550, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 500);
    g.setColorAt(0, QColor(226, 232, 240));
    g.setColorAt(1, QColor(196, 206, 220));
    p.fillRect(image.rect(), g);
    QRadialGradient glow(QPointF(420, 90), 320);
    glow.setColorAt(0, QColor(255, 255, 255, 150));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);
    // Faint staff lines sweeping across the window.
    for (int line = 0; line < 5; ++line) {
        QPainterPath path;
        for (int x = -10; x <= 560; x += 10) {
            const qreal y = 330 + line * 14 + 38 * std::sin(x / 95.0) - x * 0.12;
            if (x == -10)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(QColor(255, 255, 255, 120), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    drawBars(p, QRectF(24, 400, 502, 80), 28, QColor(62, 150, 110, 38), 0.3);
    return image;
}

QImage makerLogo()
{
    QImage image = canvas(145, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QRectF(2, 4, 20, 20));
    p.setBrush(kAccentLight);
    p.drawEllipse(QRectF(8, 10, 8, 8));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(28, 0, 117, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("HARLUND"));
    return image;
}

QImage pageLogo()
{
    QImage image = canvas(341, 149);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawBars(p, QRectF(10, 70, 321, 70), 18, QColor(62, 150, 110, 70), 1.7);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(38);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(34, 48, 72, 150));
    p.drawText(QRectF(0, 10, 341, 60), Qt::AlignCenter, QStringLiteral("QuavrintSYNC"));
    p.setPen(QPen(QColor(34, 48, 72, 110), 2));
    p.drawLine(QPointF(40, 142), QPointF(301, 142));
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const struct
    {
        const char* name;
        QImage image;
    } images[] = {{"appIcon.png", appIcon()},
                  {"backLogo.png", backLogo()},
                  {"harlundLogo.png", makerLogo()},
                  {"logo.png", pageLogo()}};
    QTextStream out(stdout);
    for (const auto& entry : images) {
        const QString path = dir.filePath(QString::fromLatin1(entry.name));
        if (!entry.image.save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
        out << path << " " << entry.image.width() << "x" << entry.image.height() << "\n";
    }
    return 0;
}
