#pragma once

#include "common/Types.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"
#include "transfer/TransferInManager.h"
#include "ui_TempoWidget.h"

#include <QPalette>
#include <QStringList>
#include <QString>
#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class QUndoStack;
class TempoSlotWidget;
class TempoUndoRecorder;

// The tab page for the device's tempo maps: nine slot rows, the space they
// take, Sync, Clear All and the backup file. The rows show the page's slot
// set; the device's maps, received after each connection, fill it.
class TempoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlotCount = TempoSlotSet::kSlotCount;

    explicit TempoWidget(QWidget* parent = nullptr);
    ~TempoWidget() override;

    // What "Load File" does with the file chosen: the backup's nine slots
    // into the rows, and the file becomes the set's document; a file that is
    // no backup is refused with a message. False when the rows did not take
    // the file.
    bool openBackupFile(const QString& path);

    // The set as a document: the backup file it was opened from or saved to
    // last (empty for none), and whether it holds changes that file lacks.
    QString documentPath() const { return mDocumentPath; }
    bool hasUnsavedChanges() const;
    // Opens another set: as Load File, but changes that would be lost are
    // offered to be saved first (maybeSave). False when nothing was opened.
    bool openDocument(const QString& path);
    // Into the document's file, or (with none yet) as Save File asks for one.
    bool save();
    bool saveAs();
    // Unsaved changes: Save, Discard or Cancel. True when the set may go.
    bool maybeSave();
    // Opened in this run, latest first; the program keeps no settings.
    QStringList recentFiles() const { return mRecentFiles; }
    // Open, Save, Save As and the recent files, with their shortcuts: they
    // work wherever the page shows, whether the window's menu bar does or not.
    QList<QAction*> fileActions() const;

    // The nine slots the rows show.
    TempoSlotSet* slotSet() const { return mSet; }
    // Every change to the set, to be undone and redone (the page's Edit
    // menu, Ctrl+Z and Ctrl+Shift+Z).
    QUndoStack* undoStack() const;
    // Undo and Redo, named after the step they take.
    QList<QAction*> editActions() const { return {mUndoAction, mRedoAction}; }

    // Whether a device is there to sync with or clear. Sync and Clear All
    // are off without one and say why; the rows, Load File and Save File
    // work all the same. A page on its own has its device.
    void setDeviceReachable(bool reachable);
    bool isDeviceReachable() const { return mReachable; }

    QSize sizeHint() const override;

signals:
    // The document's file or its unsaved state may have changed.
    void documentChanged();

public slots:
    // Enables Load File and Sync on connection, unless the device's firmware
    // is too old for the current tempo-map format.
    void QVNConnected(bool state);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSyncClicked(bool checked = false);
    void onClearClicked(bool checked = false);
    void onSaveClicked(bool checked = false);
    void onLoadClicked(bool checked = false);
    void onSlotName(QString slotName, BYTEu index);
    void onTransferEnded(bool completed);
    void onTempoMapReceived(const TempoMapImage& image);
    void onOpenTriggered();
    // A row moved its slot: the focus and the row's mark go with it.
    void onSlotMoved(int from, int to);
    // Several files dropped on row `first`: the rows from there down take
    // them in order; those left over are named in a message.
    void onFilesDropped(int first, const QStringList& paths);

private:
    // Return on buttons, the Tab order; the names a screen reader says.
    void setUpKeyboard();
    void nameControls();
    // The rows' scroll area as wide as the rows and a few of them high.
    void fitRowsArea();
    // Reads the backup; with `askFirst`, unsaved changes are offered to be
    // saved once the file proved readable.
    bool openFile(const QString& path, bool askFirst);
    bool saveTo(const QString& path);
    void setDocumentPath(const QString& path);
    void rememberRecent(const QString& path);
    void updateRecentMenu();
    void makeFileActions();
    void makeEditActions();
    // Each row against what the device holds, once that is known.
    void updateDeviceStates();
    static bool oldFirmware();
    // Sync, Clear All, Save File and the bar, after the rows changed.
    void updateSpace();
    // Sync and Clear All as the page would have them, off while no device
    // is there.
    void enableSync(bool enabled);
    void enableClear(bool enabled);
    // The bar and the note in the warning colours of this palette, or not.
    void showWarningColours(bool over);
    // The store's slots into the set, their rows marked.
    void fillSlotsFromStore(const TempoMapStore& store);
    // Whether to replace the page's rows with the device's maps.
    bool askToReplaceRows();

    Ui::TempoWidgetClass ui;
    TempoSlotWidget* mSlots[kSlotCount];
    TempoSlotSet* mSet = nullptr;
    QPalette mBarPalette;
    // What the upload under way sends, kept once the device has it all.
    QVector<TempoSlot> mSyncing;
    bool mAskingToReplace = false;
    bool mReachable = true;
    QString mDocumentPath;
    // Opened or loaded and not synced since: the device may hold another set.
    bool mNotSynced = false;
    QStringList mRecentFiles;
    // What the device holds as last read, synced or cleared; empty while unknown.
    QVector<TempoSlot> mDeviceSlots;
    QAction* mOpenAction = nullptr;
    QAction* mSaveAction = nullptr;
    QAction* mSaveAsAction = nullptr;
    QMenu* mRecentMenu = nullptr;
    QToolButton* mSetButton = nullptr;
    TempoUndoRecorder* mUndo = nullptr;
    QAction* mUndoAction = nullptr;
    QAction* mRedoAction = nullptr;
    bool mSyncWanted = false;
    bool mClearWanted = true;
    TempoMapImage mLaterDownload; // arrived while the question was open
};
