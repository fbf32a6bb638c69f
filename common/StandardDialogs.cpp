#include "common/StandardDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// The seam takes any object as parent; a box belongs to the window it names.
QWidget* parentWidget(const Dialogs::Prompt& prompt)
{
    return qobject_cast<QWidget*>(prompt.parent.data());
}

} // namespace

StandardDialogs::StandardDialogs()
    : mPrevious(Dialogs::setStandardHandler(this))
{
}

StandardDialogs::~StandardDialogs()
{
    Dialogs::setStandardHandler(mPrevious);
}

Dialogs::Answer StandardDialogs::answer(const Dialogs::Prompt& prompt)
{
    Dialogs::Answer answer;
    switch (prompt.kind) {
    case Dialogs::Kind::Information:
        QMessageBox::information(parentWidget(prompt), prompt.title, prompt.text, QMessageBox::Ok, QMessageBox::Ok);
        answer.accepted = true;
        break;
    case Dialogs::Kind::Question:
        answer.accepted = QMessageBox::question(parentWidget(prompt), prompt.title, prompt.text,
                                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
        break;
    case Dialogs::Kind::OpenFile:
        answer.path =
            QFileDialog::getOpenFileName(parentWidget(prompt), prompt.caption, prompt.startDir, prompt.filter);
        answer.accepted = !answer.path.isNull();
        break;
    case Dialogs::Kind::SaveFile:
        answer.path =
            QFileDialog::getSaveFileName(parentWidget(prompt), prompt.caption, prompt.startDir, prompt.filter);
        answer.accepted = !answer.path.isNull();
        break;
    }
    return answer;
}
