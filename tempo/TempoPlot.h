#pragma once

#include "common/TempoMapItem.h"

#include <QColor>
#include <QPalette>
#include <QVector>
#include <QWidget>

// Tempo over bars: a step line of the runs' tempi, a dashed mark with its
// time signature where the signature changes, axes with bar numbers and
// beats per minute. Drawn in the palette's colours (the line in the
// highlight colour on the base), so it reads on light and dark palettes;
// a colour too close to the base is moved until it reads.
class TempoPlot : public QWidget
{
    Q_OBJECT

public:
    explicit TempoPlot(QWidget* parent = nullptr);

    void setMap(const TempoMap& map);
    const TempoMap& map() const { return mMap; }

    // The run drawn at `x` in the widget; -1 outside the plot's area.
    int runAt(int x) const;
    // Where the plot's area lies in the widget (inside the axes).
    QRect plotArea() const;
    // The horizontal position of the start of bar `bar` (0 = the first's start).
    double xOfBar(double bar) const;
    // The vertical position of a tempo in beats per minute.
    double yOfTempo(double bpm) const;

    // What the plot is drawn in: text at least 4.5:1 and the step line and
    // the signature marks at least 3:1 against the base; the grid is faint.
    static constexpr double kTextContrast = 4.5;
    static constexpr double kLineContrast = 3.0;
    struct Colours
    {
        QColor base, text, line, grid, mark;
    };
    static Colours coloursOf(const QPalette& palette);

    // The plot in words, for a screen reader: each run's bars, time
    // signature and tempo, as the table has them.
    QString runsText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A run was clicked.
    void sigRunClicked(int run);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Bars and tempi the axes span, and the step of the tempo labels.
    struct Scale
    {
        double bars = 1;
        double low = 0, high = 1; // beats per minute
        double tempoStep = 1;
    };
    void measure();

    TempoMap mMap;
    QVector<qint64> mStart; // bars before each run, one more for the end
    Scale mScale;
};
