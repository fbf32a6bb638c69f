#pragma once

#include "common/TempoMapItem.h"
#include "common/Types.h"
#include "tempo/TempoConversion.h"
#include "ui_TempoSlotWidget.h"

#include <QWidget>

// One row of the tempo-map page: the map of one of the device's nine slots.
class TempoSlotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TempoSlotWidget(QWidget* parent = nullptr);
    ~TempoSlotWidget() override;

    // The conversion of a MIDI file into this slot: the file's kept events
    // (null when it is not valid or keeps none), then the map made of them.
    const TempoEvents* collectTempoEvents(const QString& fileName);
    void convertToTempoMap(const QString& fileName, const TempoEvents& events);
    void writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent, std::uint64_t repeats);
    void dumpTempoMap();

signals:
    void sigTempoMapLoaded(BYTEu slotID);

private:
    Ui::TempoSlotWidgetClass ui;
    int mSlotID = 0;
    TempoMap mTempoMap;
    TempoEvents mMetaEvents;
};
