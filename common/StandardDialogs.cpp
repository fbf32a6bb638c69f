#include "common/StandardDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    case Dialogs::Kind::Information: {
        QMessageBox box(QMessageBox::Information, prompt.title, prompt.text, QMessageBox::Ok, parentWidget(prompt));
        box.setInformativeText(prompt.informativeText);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        answer.accepted = true;
        break;
    }
    case Dialogs::Kind::Question: {
        QMessageBox box(QMessageBox::Question, prompt.title, prompt.text, QMessageBox::NoButton,
                        parentWidget(prompt));
        box.setInformativeText(prompt.informativeText);
        QAbstractButton* accept = nullptr;
        QAbstractButton* reject = nullptr;
        if (prompt.acceptText.isEmpty()) {
            accept = box.addButton(QMessageBox::Ok);
            reject = box.addButton(QMessageBox::Cancel);
        } else {
            accept = box.addButton(prompt.acceptText, QMessageBox::AcceptRole);
            reject = box.addButton(prompt.rejectText, QMessageBox::RejectRole);
        }
        box.setDefaultButton(qobject_cast<QPushButton*>(reject));
        box.setEscapeButton(reject);
        box.exec();
        answer.accepted = box.clickedButton() == accept;
        break;
    }
    case Dialogs::Kind::SaveChanges: {
        QMessageBox box(QMessageBox::Warning, prompt.title, prompt.text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parentWidget(prompt));
        box.setInformativeText(prompt.informativeText);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        answer.accepted = true;
        answer.saveChoice = chosen == QMessageBox::Save
            ? Dialogs::SaveChoice::Save
            : chosen == QMessageBox::Discard ? Dialogs::SaveChoice::Discard : Dialogs::SaveChoice::Cancel;
        break;
    }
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
