/*
 * Turns a prompt into a blocking Qt dialog and its result into an answer. The object registers
 * itself on construction and puts the former handler back on destruction, so nested ones must go
 * in reverse order of creation.
 */
#include "common/StandardDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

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
    // There is nothing to decline, so this counts as accepted however the box is closed.
    case Dialogs::Kind::Information:
        QMessageBox::information(prompt.parent, prompt.title, prompt.text, QMessageBox::Ok, QMessageBox::Ok);
        answer.accepted = true;
        break;
    case Dialogs::Kind::Question:
        // Cancel is the default button, so a stray Enter or Escape declines.
        answer.accepted = QMessageBox::question(prompt.parent, prompt.title, prompt.text,
                                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
        break;
    case Dialogs::Kind::OpenFile:
        answer.path = QFileDialog::getOpenFileName(prompt.parent, prompt.caption, prompt.dir, prompt.filter);
        // Qt returns a null string when the user cancels.
        answer.accepted = !answer.path.isNull();
        break;
    case Dialogs::Kind::SaveFile:
        answer.path = QFileDialog::getSaveFileName(prompt.parent, prompt.caption, prompt.dir, prompt.filter);
        answer.accepted = !answer.path.isNull();
        break;
    }
    return answer;
}
