#include "common/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include <atomic>

namespace Dialogs {

namespace {
std::atomic<Handler*> sHandler{nullptr};
}

QString title()
{
    return QStringLiteral("Quavrint Sync");
}

Handler* setHandler(Handler* handler)
{
    return sHandler.exchange(handler);
}

void information(QWidget* parent, const QString& text)
{
    if (Handler* handler = sHandler.load()) {
        Prompt prompt;
        prompt.kind = Kind::Information;
        prompt.parent = parent;
        prompt.title = title();
        prompt.text = text;
        handler->answer(prompt);
        return;
    }
    QMessageBox::information(parent, title(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool question(QWidget* parent, const QString& text)
{
    if (Handler* handler = sHandler.load()) {
        Prompt prompt;
        prompt.kind = Kind::Question;
        prompt.parent = parent;
        prompt.title = title();
        prompt.text = text;
        return handler->answer(prompt).accepted;
    }
    return QMessageBox::question(parent, title(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel)
        == QMessageBox::Ok;
}

static QString fileName(Kind kind, QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    if (Handler* handler = sHandler.load()) {
        Prompt prompt;
        prompt.kind = kind;
        prompt.parent = parent;
        prompt.caption = caption;
        prompt.dir = dir;
        prompt.filter = filter;
        const Answer answer = handler->answer(prompt);
        return answer.accepted ? answer.path : QString();
    }
    if (kind == Kind::OpenFile)
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileName(Kind::OpenFile, parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileName(Kind::SaveFile, parent, caption, dir, filter);
}

} // namespace Dialogs
