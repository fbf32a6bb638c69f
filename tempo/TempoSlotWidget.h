#pragma once

#include "common/TempoMapItem.h"
#include "common/Types.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoSlotSet.h"
#include "ui_TempoSlotWidget.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMimeData;

// One row of the tempo-map page, a view of one slot of a TempoSlotSet: its
// name over a bar of the memory its map takes, its count-in and loop flag.
// Filled from a MIDI file or the first non-empty slot of a backup file,
// chosen with "Load" or dropped on the row. A row on its own shows a set of
// its own; the page gives its rows the page's set.
class TempoSlotWidget : public QWidget
{
    Q_OBJECT

public:

    explicit TempoSlotWidget(QWidget* parent = nullptr);
    ~TempoSlotWidget() override;

    // The set whose slot the row shows; the row's own set until one is given.
    void setSlotSet(TempoSlotSet* set);
    TempoSlotSet* slotSet() const { return mSet; }
    // The row's slot in its set, 0 to 8; shown as "Slot 1:" to "Slot 9:".
    void setSlotID(int id);
    int slotID() const { return mSlotID; }

    // Count-in and loop as the device packs them: bit 7 loop, bits 0-6 count-in.
    void setCountInAndLoop(BYTEu packed);
    int countIn() const;
    bool isLoop() const;

    // The slot's name as the device stores it (TempoSlot::nameText); the
    // bar shows it elided to fit (shownName).
    QString slotName() const;

    // Renaming a filled slot (F2 on the row, or its menu): a field under the
    // bar shows what the device will store as the name is typed; Enter or
    // leaving the field renames the slot, Escape keeps the name.
    void startRename();
    bool isRenaming() const;
    // What the rename field says the device stores of `name`.
    static QString storedNameText(const QString& name);
    // "Rename…", F2; enabled while the slot holds a map.
    QAction* renameAction() const { return mRenameAction; }
    QString shownName() const { return mShownName; }

    // Order: Ctrl+Up and Ctrl+Down move the row's slot one place, as does
    // dragging the row's bar onto another row; the slots between shift.
    QAction* moveUpAction() const { return mMoveUpAction; }
    QAction* moveDownAction() const { return mMoveDownAction; }
    // What a drag of the row carries: its slot, within this run and set.
    QMimeData* slotMimeData() const;
    // A MIDI file or backup into the slot, as Load does with the file chosen.
    void loadFile(const QString& path);
    // The slot's map, as the set holds it.
    const TempoMap& tempoMap() const;

    // How the slot compares with the device's, once the page knows that:
    // said at the bar's right end (and in its tool tip) in place of the red
    // of a marked name.
    enum class DeviceState { Unknown, OnDevice, Changed, NotOnDevice };
    void setDeviceState(DeviceState state);
    DeviceState deviceState() const { return mDeviceState; }
    static QString deviceStateText(DeviceState state);

    // A marked name is drawn in red: the map came from a file or the device.
    // An emptied row is unmarked.
    void setMarked(bool marked);
    bool isMarked() const { return mMarked; }

    // The name as the device reports it: unmarked; an empty name is "empty".
    void showSlotName(const QString& name);
    void clearSlot();
    // Names the slot `name` ("empty" while the map is empty) and redraws the bar.
    void updateSlotDisplay(const QString& name);
    // What the conversion of the row's MIDI file told beyond the map, while
    // the slot holds the map it made (nothing for a map from a backup or the
    // device, or once the map changed); its warnings show as a mark on the row.
    const TempoConversion::Report& conversionReport() const;
    // Counts the part bar the file goes on for after the map's last bar as
    // a whole bar (the slot's map is changed); nothing when there is none.
    void countUnfinishedBar();
    // "Export as MIDI file…": the map into a MIDI file the user picks, with a
    // click track if asked; a map no MIDI file holds is refused with why.
    void exportMidiFile(bool click);
    // What all nine slots take of the device's memory, for the bar's tool tip.
    void setSpaceInUse(qint64 allBytes);

    // The conversion of a MIDI file into this slot in two steps: the file's
    // kept events (null when it is not valid or keeps none), then the map
    // made of them, which replaces the slot's map (its name stays). A load
    // takes TempoSlotSource's one step instead.
    const TempoEvents* collectTempoEvents(const QString& fileName);
    void convertToTempoMap(const QString& fileName, const TempoEvents& events);
    const TempoEvents* collectTempoEvents(MidiFileIn& reader);
    void convertToTempoMap(const MidiFileIn& reader, const TempoEvents& events);
    void writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent, std::uint64_t repeats);
    void dumpTempoMap();

    // The device's tempo-map memory in bytes, that of the transfer-out
    // manager; a row or page on its own (no manager) measures against the
    // device's capacity.
    static int tempoMapCapacity();

signals:
    void sigTempoMapLoaded(BYTEu slotID);
    // The map, the name, the count-in or the loop flag changed.
    void sigSlotChanged();
    // The row moved its slot to `to`, by its keys or a drag onto it.
    void sigSlotMoved(int from, int to);
    // Several files were dropped on the row; the page fills the rows below
    // with them. A row on its own takes the last.
    void sigFilesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    // "Show tempo map…"; a double-click on the name does the same.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void loadButtonClicked(bool checked = false);
    void deleteButtonClicked(bool checked = false);

private:
    // The slot's content into the controls and the bar.
    void showSlot();
    void drawBar();
    // The bar's size for the application's font.
    void sizeBar();
    void showUsageToolTip();
    // The slot a drag of a row of this set carries, or -1.
    int draggedSlot(const QMimeData* data) const;
    void moveSlotTo(int to);
    void startDrag();
    // Accessible names and descriptions, with the slot's number.
    void nameControls();

    void finishRename(bool accepted);
    void showStoredName();

    Ui::TempoSlotWidgetClass ui;
    QLabel* mWarningMark;
    QAction* mRenameAction = nullptr;
    QAction* mMoveUpAction = nullptr;
    QAction* mMoveDownAction = nullptr;
    std::optional<QPoint> mPressedAt; // on the bar, while the left button is down
    // Under the bar in the row's window, which may outlive the row or go first.
    QPointer<QWidget> mRenameBox;
    QLineEdit* mNameEdit = nullptr; // in mRenameBox, only while that is there
    QLabel* mStoredName = nullptr;
    QPointer<TempoSlotSet> mSet;
    int mSlotID = 0;
    TempoEvents mMetaEvents;
    QString mShownName;
    bool mMarked = false;
    DeviceState mDeviceState = DeviceState::Unknown;
    std::optional<qint64> mSpaceInUse;
};
