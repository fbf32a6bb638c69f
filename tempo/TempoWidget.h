#pragma once

#include "common/Types.h"
#include "tempo/TempoMapStore.h"
#include "transfer/TransferInManager.h"
#include "ui_TempoWidget.h"

#include <QPalette>
#include <QString>
#include <QVector>
#include <QWidget>

class TempoSlotWidget;

// The tab page for the device's tempo maps: nine slot rows, the space they
// take, Sync, Clear All and the backup file. The device's maps, received
// after each connection, are shown in the rows.
class TempoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlotCount = TempoMapStore::kSlotCount;

    explicit TempoWidget(QWidget* parent = nullptr);
    ~TempoWidget() override;

    // What "Load File" does with the file chosen: the backup's nine slots
    // into the rows; a file that is no backup is refused with a message.
    // False when the rows did not take the file.
    bool openBackupFile(const QString& path);

public slots:
    // Enables Load File and Sync on connection, unless the device's firmware
    // is too old for the current tempo-map format.
    void QVNConnected(bool state);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onSyncClicked(bool checked = false);
    void onClearClicked(bool checked = false);
    void onSaveClicked(bool checked = false);
    void onLoadClicked(bool checked = false);
    void onSlotName(QString slotName, BYTEu index);
    void onTempoMapLoaded(BYTEu slot);
    void onTempoMapReceived(const TempoMapImage& image);

private:
    static bool oldFirmware();
    // Bytes of items in all nine rows.
    qint64 totalBytes() const;
    // Sync, Clear All, Save File and the bar, after the rows changed.
    void updateSpace();
    // The bar and the note in the warning colours of this palette, or not.
    void showWarningColours(bool over);
    // The rows as an image takes them, slot 1 first.
    QVector<TempoSlotRecord> slotRecords() const;
    // What the rows would hold after fillSlotsFromStore; empty when nothing.
    QVector<TempoSlotRecord> recordsFromStore(const TempoMapStore& store) const;
    void fillSlotsFromStore(const TempoMapStore& store);
    // Whether the rows hold what is neither on the device nor in a file.
    bool hasUnsavedChanges() const;
    // Whether to replace the page's unsaved rows with the device's maps.
    bool askToReplaceRows();

    Ui::TempoWidgetClass ui;
    TempoSlotWidget* mSlots[kSlotCount];
    QPalette mBarPalette;
    // The rows as last taken from the device or a backup file, or saved.
    QVector<TempoSlotRecord> mKept;
    bool mAskingToReplace = false;
    TempoMapImage mLaterDownload; // arrived while the question was open
};
