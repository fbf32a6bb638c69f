#pragma once

#include "common/TempoMapItem.h"
#include "common/Types.h"
#include "tempo/TempoConversion.h"
#include "ui_TempoSlotWidget.h"

#include <QString>
#include <QWidget>

#include <optional>

class QContextMenuEvent;
class QDragEnterEvent;
class QDropEvent;

// One row of the tempo-map page: the map of one of the device's nine slots,
// its name over a bar of the memory it takes, its count-in and loop flag.
// Filled from a MIDI file or the first non-empty slot of a backup file,
// chosen with "Load" or dropped on the row.
class TempoSlotWidget : public QWidget
{
    Q_OBJECT

public:

    explicit TempoSlotWidget(QWidget* parent = nullptr);
    ~TempoSlotWidget() override;

    // The row's index, 0 to 8; shown as "Slot 1:" to "Slot 9:".
    void setSlotID(int id);
    int slotID() const { return mSlotID; }

    // Count-in and loop as the device packs them: bit 7 loop, bits 0-6 count-in.
    void setCountInAndLoop(BYTEu packed);
    int countIn() const;
    bool isLoop() const;

    // The name as it is sent and saved (a MIDI file's base name, whole);
    // the bar shows it elided to fit (shownName).
    QString slotName() const { return mSlotName; }
    QString shownName() const { return mShownName; }
    // The map itself, for reading and for refilling by the page.
    TempoMap& tempoMap() { return mTempoMap; }
    const TempoMap& tempoMap() const { return mTempoMap; }

    // A marked name is drawn in red: the map came from a file or the device.
    void setMarked(bool marked) { mMarked = marked; }
    bool isMarked() const { return mMarked; }

    // The name as the device reports it: unmarked; an empty name is "empty".
    void showSlotName(const QString& name);
    void clearSlot();
    // Redraws the bar with `name` over it ("empty" while the map is empty).
    void updateSlotDisplay(const QString& name);
    // What all nine slots take of the device's memory, for the bar's tool tip.
    void setSpaceInUse(qint64 allBytes);

    // The conversion of a MIDI file into this slot: the file's kept events
    // (null when it is not valid or keeps none), then the map made of them.
    const TempoEvents* collectTempoEvents(const QString& fileName);
    void convertToTempoMap(const QString& fileName, const TempoEvents& events);
    // The same on a file already read: a row's load reads the file once, so
    // that its check, its events and its tick rate come from the same bytes
    // even when another program rewrites the file meanwhile.
    const TempoEvents* collectTempoEvents(MidiFileIn& reader);
    void convertToTempoMap(const MidiFileIn& reader, const TempoEvents& events);
    void writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent, std::uint64_t repeats);
    void dumpTempoMap();

    // The device's tempo-map memory in bytes, that of the transfer-out
    // manager; a row or page on its own (no manager) measures against 4096.
    static int tempoMapCapacity();

signals:
    void sigTempoMapLoaded(BYTEu slotID);
    // The map, the name, the count-in or the loop flag changed.
    void sigSlotChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // "Show tempo map…"; a double-click on the name does the same.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void loadButtonClicked(bool checked = false);
    void deleteButtonClicked(bool checked = false);

private:
    void loadFile(const QString& path);
    // Whether `path` is a MIDI file to convert; a backup file is imported
    // here instead, anything else refused with a message.
    bool checkFile(const QString& path, const MidiFileIn& reader);
    void importFromBackup(const QString& path);
    // "The file does not contain a tempo map", with the file and why.
    void refuse(const QString& path, const QString& reason);

    Ui::TempoSlotWidgetClass ui;
    int mSlotID = 0;
    TempoMap mTempoMap;
    TempoEvents mMetaEvents;
    QString mSlotName;
    QString mShownName;
    bool mMarked = false;
    std::optional<qint64> mSpaceInUse;
};
