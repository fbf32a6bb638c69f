#include "tempo/TempoRunModel.h"

#include "tempo/TempoMapDuration.h"
#include "tempo/TempoMapEdit.h"

#include <cmath>

TempoRunModel::TempoRunModel(QObject* parent)
    : QAbstractTableModel(parent)
    , mStart{0}
{
}

void TempoRunModel::setMap(const TempoMap& map)
{
    if (map.size() == mMap.size() && !map.isEmpty()) {
        mMap = map;
        mStart = TempoMapDuration::startBars(map);
        emit dataChanged(index(0, 0), index(mMap.size() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    mMap = map;
    mStart = TempoMapDuration::startBars(map);
    endResetModel();
}

int TempoRunModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; a valid parent must report zero in a flat table.
    return parent.isValid() ? 0 : mMap.size();
}

int TempoRunModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TempoRunModel::barsText(qint64 first, int repeats)
{
    if (repeats == 0)
        return tr("none (less than a bar)");
    if (repeats == 1)
        return QLocale().toString(first);
    return tr("%L1–%L2").arg(first).arg(first + repeats - 1);
}

QString TempoRunModel::timeSignatureText(TempoMapItem item)
{
    // The denominator is stored as a power of two: exponent 3 gives 8, as in "6/8".
    return QStringLiteral("%1/%2").arg(TempoMapItems::numerator(item)).arg(1 << TempoMapItems::denominatorExponent(item));
}

QString TempoRunModel::tempoText(TempoMapItem item)
{
    // Hundredths are exact in a double to far more than two places.
    return QLocale().toString(TempoMapItems::tempo(item) / 100.0, 'f', 2);
}

QString TempoRunModel::text(int row, int column) const
{
    const TempoMapItem item = mMap[row];
    switch (column) {
    case BarsColumn:
        return barsText(mStart[row] + 1, TempoMapItems::repeats(item));
    case TimeSignatureColumn:
        return timeSignatureText(item);
    case TempoColumn:
        return tempoText(item);
    case DurationColumn: {
        const std::optional<double> seconds = TempoMapDuration::runSeconds(item);
        return seconds ? TempoMapDuration::clock(*seconds, QLocale()) : tr("–");
    }
    }
    return QString();
}

QVariant TempoRunModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= mMap.size())
        return QVariant();
    const TempoMapItem item = mMap[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        switch (index.column()) {
        case BarsColumn:
            return int(TempoMapItems::repeats(item));
        case TimeSignatureColumn:
            return timeSignatureText(item);
        case TempoColumn:
            return TempoMapItems::tempo(item) / 100.0;
        }
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ToolTipRole:
        if (index.column() == DurationColumn && TempoMapItems::tempo(item) == 0)
            return tr("No time: the run has tempo 0");
        break;
    }
    return QVariant();
}

QVariant TempoRunModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Row headers number the runs from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case BarsColumn:
        return tr("Bars");
    case TimeSignatureColumn:
        return tr("Time signature");
    case TempoColumn:
        return tr("Tempo (BPM)");
    case DurationColumn:
        return tr("Duration");
    }
    return QVariant();
}

Qt::ItemFlags TempoRunModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != DurationColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TempoRunModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= mMap.size())
        return false;
    TempoMap edited = mMap;
    bool ok = false;
    switch (index.column()) {
    case BarsColumn: {
        const int bars = value.toInt(&ok);
        ok = ok && TempoMapEdit::setBars(edited, index.row(), bars);
        break;
    }
    case TimeSignatureColumn: {
        int numerator = 0, exponent = 0;
        ok = TempoMapEdit::checkTimeSignature(value.toString(), &numerator, &exponent) == TempoMapEdit::Validity::Valid
             && TempoMapEdit::setTimeSignature(edited, index.row(), numerator, exponent);
        break;
    }
    case TempoColumn: {
        const double bpm = value.toDouble(&ok);
        ok = ok && std::isfinite(bpm) && bpm < 1e6 && TempoMapEdit::setTempo(edited, index.row(), int(std::lround(bpm * 100)));
        break;
    }
    }
    if (!ok)
        return false;
    if (edited != mMap)
        emit sigMapEdited(edited, editName(index.column()));
    return true;
}

QString TempoRunModel::editName(int column)
{
    switch (column) {
    case BarsColumn:
        return tr("Edit Bars");
    case TimeSignatureColumn:
        return tr("Edit Time Signature");
    case TempoColumn:
        return tr("Edit Tempo");
    }
    return QString();
}
