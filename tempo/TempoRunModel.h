#pragma once

#include "common/TempoMapItem.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QVector>

// The runs of a tempo map as a table: the bars each covers (from–to,
// counted from 1), its time signature, its tempo in beats per minute with
// two decimals and its duration (m:ss.s).
class TempoRunModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { BarsColumn, TimeSignatureColumn, TempoColumn, DurationColumn, ColumnCount };

    explicit TempoRunModel(QObject* parent = nullptr);

    void setMap(const TempoMap& map);
    const TempoMap& map() const { return mMap; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table shows numbers as the user's locale writes them (QLocale's
    // default): "1–8", "9" for a single bar; a run of no bar (a map shorter
    // than one) has none.
    static QString barsText(qint64 first, int repeats);
    // "4/4", "6/8"
    static QString timeSignatureText(TempoMapItem item);
    // "120.00", "120,00" in German
    static QString tempoText(TempoMapItem item);

private:
    QString text(int row, int column) const;

    TempoMap mMap;
    QVector<qint64> mStart;
};
