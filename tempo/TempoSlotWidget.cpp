#include "tempo/TempoSlotWidget.h"

TempoSlotWidget::TempoSlotWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    for (QWidget* small : {static_cast<QWidget*>(ui.mLoadButton), static_cast<QWidget*>(ui.mDeleteButton),
                           static_cast<QWidget*>(ui.slotNumberLabel), static_cast<QWidget*>(ui.slotNameLabel),
                           static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.label_2),
                           static_cast<QWidget*>(ui.mLoopBtn)})
        small->setAttribute(Qt::WA_MacSmallSize);
    ui.mCountInSpinner->setAttribute(Qt::WA_MacNormalSize);
}

TempoSlotWidget::~TempoSlotWidget() = default;

const TempoEvents* TempoSlotWidget::collectTempoEvents(const QString& fileName)
{
    return TempoConversion::collectTempoEvents(fileName, mMetaEvents) ? &mMetaEvents : nullptr;
}

void TempoSlotWidget::convertToTempoMap(const QString& fileName, const TempoEvents& events)
{
    TempoConversion::convertToTempoMap(fileName, events, mTempoMap);
    emit sigTempoMapLoaded(BYTEu(mSlotID));
}

void TempoSlotWidget::writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent,
                                    std::uint64_t repeats)
{
    TempoConversion::writeMapItems(mTempoMap, tempo, numerator, exponent, repeats);
}

void TempoSlotWidget::dumpTempoMap()
{
    TempoConversion::dumpTempoMap(mTempoMap);
}
