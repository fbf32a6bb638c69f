#pragma once

#include "common/TempoMapItem.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QVector>

// The runs of a tempo map as a table: the bars each covers (from–to,
// counted from 1), its time signature, its tempo in beats per minute with
// two decimals and its duration (m:ss.s). A run's bars, time signature and
// tempo can be edited: the model does not change its map itself but offers
// the edited one (sigMapEdited), and shows it once it is given it back.
class TempoRunModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { BarsColumn, TimeSignatureColumn, TempoColumn, DurationColumn, ColumnCount };

    explicit TempoRunModel(QObject* parent = nullptr);

    // A map of as many runs as the one shown changes the cells, keeping the
    // view's current cell and its selection; any other resets the model.
    void setMap(const TempoMap& map);
    const TempoMap& map() const { return mMap; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Bars as an int, the time signature as "7/8", the tempo in beats per
    // minute as a double; false for a value the run cannot hold.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The name of the edit of `column`: "Edit Bars", "Edit Time Signature", "Edit Tempo".
    static QString editName(int column);

    // The table shows numbers as the user's locale writes them (QLocale's
    // default): "1–8", "9" for a single bar; a run of no bar (a map shorter
    // than one) has none.
    static QString barsText(qint64 first, int repeats);
    // "4/4", "6/8"
    static QString timeSignatureText(TempoMapItem item);
    // "120.00", "120,00" in German
    static QString tempoText(TempoMapItem item);

signals:
    // The map with one run edited, and the edit's name.
    void sigMapEdited(const TempoMap& map, const QString& action);

private:
    QString text(int row, int column) const;

    TempoMap mMap;
    QVector<qint64> mStart;
};
