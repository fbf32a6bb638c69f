#include "app/TransferProgressDialog.h"

#include <QCloseEvent>

TransferProgressDialog::TransferProgressDialog(const QString& labelText, QWidget* parent)
    : QProgressDialog(labelText, QString(), 0, 100, parent)
{
}

void TransferProgressDialog::reject()
{
    emit stopRequested();
}

void TransferProgressDialog::closeEvent(QCloseEvent* event)
{
    // QProgressDialog would hide and reset itself, the transfer going on unseen.
    event->ignore();
    emit stopRequested();
}
