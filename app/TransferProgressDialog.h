#pragma once

#include <QProgressDialog>

class QCloseEvent;

// The progress of a transfer. It has no button of its own to stop it:
// closing it (its window's close button, Escape) asks the window to, which
// asks the user first; the dialog stays while the transfer runs.
class TransferProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    TransferProgressDialog(const QString& labelText, QWidget* parent);

signals:
    void stopRequested();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
