#include "tempo/TempoPlot.h"

#include "common/Palettes.h"
#include "tempo/TempoMapDuration.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotSummary.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Labels keep at least this much room between them, in average characters.
constexpr int kLabelGap = 2;
// A screen reader hears this many runs of a map; the table holds them all.
constexpr int kSpokenRuns = 40;

// The item holds hundredths of a beat per minute: 12050 gives 120.5.
double bpmOf(TempoMapItem item)
{
    return TempoMapItems::tempo(item) / 100.0;
}

// A step of 1, 2 or 5 × 10^k that divides `span` into at most `count` parts.
double niceStep(double span, int count)
{
    // `span` must be above zero for the logarithm. A span of 21 in 5 parts gives raw 4.2 and
    // magnitude 1, so the step is 5.
    const double raw = span / std::max(1, count);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * magnitude >= raw)
            return factor * magnitude;
    }
    // Reached only if rounding in the logarithm or power leaves even the factor 10 just short of
    // raw.
    return 10 * magnitude;
}

// Bars go in powers of two, as phrases do: labels 1, 9, 17, ...
qint64 barStep(double bars, int count)
{
    // `count` must be at least 1, or the loop has no proper end. For 100 bars and 10 labels, 8
    // covers only 80, so the step is 16.
    qint64 step = 1;
    while (step * count < bars)
        step *= 2;
    return step;
}


} // namespace

TempoPlot::TempoPlot(QWidget* parent)
    : QWidget(parent)
    , mStart{0}
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Tempo over bars"));
    setAccessibleDescription(runsText());
}

TempoPlot::Colours TempoPlot::coloursOf(const QPalette& palette)
{
    Colours colours;
    colours.base = palette.color(QPalette::Active, QPalette::Base);
    colours.text = Palettes::withContrast(palette.color(QPalette::Active, QPalette::Text), colours.base,
                                          kTextContrast, Palettes::isDark(palette) ? Qt::white : Qt::black);
    // The highlight where it stands out from the base (a dark theme's may
    // not), else moved towards the text until it does.
    colours.line = Palettes::withContrast(palette.color(QPalette::Active, QPalette::Highlight), colours.base,
                                          kLineContrast, colours.text);
    colours.grid = Palettes::mix(colours.base, colours.text, 0.12);
    colours.mark = Palettes::withContrast(Palettes::mix(colours.base, colours.text, 0.45), colours.base, kLineContrast,
                                          colours.text);
    return colours;
}

void TempoPlot::setMap(const TempoMap& map)
{
    mMap = map;
    mStart = TempoMapDuration::startBars(map);
    measure();
    setAccessibleDescription(runsText());
    update();
}

QString TempoPlot::runsText() const
{
    if (mMap.isEmpty())
        return tr("No tempo map");
    // As the table lists them; a long map's first runs, and how many follow.
    QStringList runs;
    const int shown = std::min<int>(int(mMap.size()), kSpokenRuns);
    for (int i = 0; i < shown; ++i)
        runs << tr("bars %1: %2, %3 BPM")
                    .arg(TempoRunModel::barsText(mStart[i] + 1, TempoMapItems::repeats(mMap[i])),
                         TempoRunModel::timeSignatureText(mMap[i]), TempoRunModel::tempoText(mMap[i]));
    QString text = runs.join(QStringLiteral("; "));
    if (shown < mMap.size())
    {
        const int more = int(mMap.size()) - shown;
        text += QStringLiteral("; ")
              + (more == 1 ? tr("1 more run in the table") : tr("%L1 more runs in the table").arg(more));
    }
    return text;
}

void TempoPlot::measure()
{
    Scale scale;
    // At least one bar, so xOfBar can divide by it even for an empty map or one of no whole bar.
    scale.bars = std::max<double>(1, mStart.last());
    if (!mMap.isEmpty()) {
        const auto [low, high] = std::minmax_element(mMap.begin(), mMap.end(), [](TempoMapItem a, TempoMapItem b) {
            return TempoMapItems::tempo(a) < TempoMapItems::tempo(b);
        });
        scale.low = bpmOf(*low);
        scale.high = bpmOf(*high);
    }
    // Some room above and below the line; a single tempo gets ±10 BPM.
    const double margin = std::max(10.0, (scale.high - scale.low) * 0.1);
    // The range is widened to whole steps, so the grid lines fall on round tempi. A single tempo
    // of 120 has margin 10 and span 20, which gives step 5 and an axis from 110 to 130. The margin
    // also keeps high above low, which yOfTempo needs for its division.
    scale.tempoStep = niceStep(scale.high - scale.low + 2 * margin, 5);
    scale.low = std::max(0.0, std::floor((scale.low - margin) / scale.tempoStep) * scale.tempoStep);
    scale.high = std::ceil((scale.high + margin) / scale.tempoStep) * scale.tempoStep;
    mScale = scale;
}

QSize TempoPlot::sizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 14);
}

QSize TempoPlot::minimumSizeHint() const
{
    // Eight text lines leave about four for the plot, as plotArea takes two above and two below.
    return QSize(fontMetrics().averageCharWidth() * 30, fontMetrics().height() * 8);
}

QRect TempoPlot::plotArea() const
{
    // Margins follow the font, so labels keep their room at any text size. In a very small widget
    // the rectangle can come out empty or inverted, which callers have to expect.
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("000.00")) + metrics.averageCharWidth() * 2;
    const int top = metrics.height() * 2;                // the axis title and the time signatures
    const int bottom = metrics.height() * 2 + 4;         // bar numbers and the axis title
    const int right = metrics.averageCharWidth() * 3;
    return QRect(QPoint(left, top), QPoint(width() - 1 - right, height() - 1 - bottom));
}

double TempoPlot::xOfBar(double bar) const
{
    const QRect area = plotArea();
    // Bar 0 lies on the left edge and the end of the last bar one pixel past area.right(), since
    // QRect's right edge is left + width - 1.
    return area.left() + bar / mScale.bars * area.width();
}

double TempoPlot::yOfTempo(double bpm) const
{
    const QRect area = plotArea();
    // Widget coordinates grow downwards, so a higher tempo is subtracted from the bottom edge.
    return area.bottom() - (bpm - mScale.low) / (mScale.high - mScale.low) * area.height();
}

int TempoPlot::runAt(int x) const
{
    const QRect area = plotArea();
    // An area without width has its right edge left of its left edge, so each x is turned away
    // here and the division below never meets zero.
    if (mMap.isEmpty() || x < area.left() || x > area.right())
        return -1;
    // Without a whole bar there are no distinct starts to search; the one run fills the plot.
    if (mStart.last() == 0)
        return 0;
    const double bar = (x - area.left()) * mScale.bars / area.width();
    // The last run that starts at or before the bar, skipping runs of no bar.
    const auto after = std::upper_bound(mStart.begin(), mStart.end() - 1, qint64(std::floor(bar)));
    // The search leaves out the end entry. With starts 0, 8, 8 and end 12, bar 8 finds the
    // position after the second 8, so run index 2 is returned and the empty run 1 is passed over.
    return std::clamp(int(after - mStart.begin()) - 1, 0, int(mMap.size()) - 1);
}

void TempoPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Colours colours = coloursOf(palette());
    const QColor& base = colours.base;
    const QColor& text = colours.text;
    const QColor& line = colours.line;
    const QColor& grid = colours.grid;
    const QColor& mark = colours.mark;
    const QFontMetrics metrics = fontMetrics();
    painter.fillRect(rect(), base);

    const QRect area = plotArea();
    if (area.width() < 10 || area.height() < 10)
        return;

    // Tempo grid and labels.
    painter.setPen(text);
    for (double bpm = mScale.low; bpm <= mScale.high + mScale.tempoStep / 2; bpm += mScale.tempoStep) {
        const int y = int(std::lround(yOfTempo(bpm)));
        painter.setPen(grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(text);
        const QString label = QLocale().toString(bpm, 'f', mScale.tempoStep < 1 ? 1 : 0);
        painter.drawText(QRect(0, y - metrics.height() / 2, area.left() - metrics.averageCharWidth(), metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawText(QRect(0, 0, area.left() + metrics.averageCharWidth() * 10, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tr("BPM"));

    // Bar numbers: the bar that starts at each step.
    const int labelWidth = metrics.horizontalAdvance(QLocale().toString(mStart.last() + 1)) + kLabelGap * metrics.averageCharWidth();
    const qint64 step = barStep(mScale.bars, std::max(1, area.width() / std::max(1, labelWidth)));
    for (qint64 bar = 0; bar <= qint64(mScale.bars); bar += step) {
        const int x = int(std::lround(xOfBar(double(bar))));
        painter.setPen(grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(text);
        painter.drawLine(x, area.bottom(), x, area.bottom() + 3);
        painter.drawText(QRect(x - labelWidth / 2, area.bottom() + 4, labelWidth, metrics.height()), Qt::AlignCenter,
                         QLocale().toString(bar + 1));
    }
    painter.drawText(QRect(area.left(), area.bottom() + 4 + metrics.height(), area.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, tr("Bar"));

    // Time signatures where they change, their labels on two lines above the
    // plot; a label only where there is room.
    QPen dashed(mark, 1, Qt::DashLine);
    int lastMark = -1000000;
    // Where each line's last label ends; the upper line starts after the axis title.
    int labelEnd[2] = {-1000000, metrics.horizontalAdvance(tr("BPM")) + metrics.averageCharWidth()};
    for (int i = 0; i < mMap.size(); ++i) {
        if (i > 0 && TempoMapItems::timeSignature(mMap[i]) == TempoMapItems::timeSignature(mMap[i - 1]))
            continue;
        const int x = int(std::lround(xOfBar(double(mStart[i]))));
        if (x - lastMark < 3)
            continue;
        lastMark = x;
        const QString label = TempoRunModel::timeSignatureText(mMap[i]);
        const int line = x + 2 > labelEnd[0] ? 0 : x + 2 > labelEnd[1] ? 1 : -1;
        painter.setPen(dashed);
        painter.drawLine(x, area.top() - (line == 1 ? metrics.height() * 3 / 2 : metrics.height() / 2), x,
                         area.bottom());
        if (line >= 0) {
            painter.setPen(text);
            painter.drawText(QPoint(x + 2, area.top() - metrics.descent() - 2 - line * metrics.height()), label);
            labelEnd[line] = x + 2 + metrics.horizontalAdvance(label) + metrics.averageCharWidth();
        }
    }

    // Axes.
    painter.setPen(text);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());

    // The step line: each run level over its bars, joined where the tempo changes.
    if (mMap.isEmpty())
        return;
    QPainterPath path;
    for (int i = 0; i < mMap.size(); ++i) {
        const double y = yOfTempo(bpmOf(mMap[i]));
        // A map of no whole bar is its one run across the plot.
        const double from = xOfBar(double(mStart[i]));
        const double to = mStart.last() == 0 ? area.right() : xOfBar(double(mStart[i + 1]));
        if (i == 0)
            path.moveTo(from, y);
        else
            path.lineTo(from, y);
        path.lineTo(to, y);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area.adjusted(0, -2, 1, 2));
    painter.setPen(QPen(line, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(path);
}

void TempoPlot::mousePressEvent(QMouseEvent* event)
{
    // Other buttons and clicks outside the area emit nothing; the base class gets the event in
    // every case.
    const int run = runAt(event->position().toPoint().x());
    if (run >= 0 && event->button() == Qt::LeftButton)
        emit sigRunClicked(run);
    QWidget::mousePressEvent(event);
}

bool TempoPlot::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int run = runAt(help->pos().x());
        if (run < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const TempoMapItem item = mMap[run];
        const QString tip = tr("Run %1: bars %2, %3, %4 BPM, %5")
                                .arg(QLocale().toString(run + 1),
                                     TempoRunModel::barsText(mStart[run] + 1, TempoMapItems::repeats(item)),
                                     TempoRunModel::timeSignatureText(item), TempoRunModel::tempoText(item),
                                     TempoSlotSummary::time(TempoMapDuration::runSeconds(item)));
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
