#include "common/Dialogs.h"

#include "common/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

namespace Dialogs {

namespace {

// Neither handler is owned: exchanging a pointer deletes nothing, so whoever installs one must
// keep it alive while prompts can still reach it.
std::atomic<Handler*> sHandler{nullptr};
std::atomic<Handler*> sStandard{nullptr};

std::mutex sFolderLock;
QString sLastFolder; // the folder of the file chosen last; empty before the first

QString startFolder()
{
    {
        std::lock_guard<std::mutex> guard(sFolderLock);
        // A folder removed since is no place to start.
        if (!sLastFolder.isEmpty() && QFileInfo(sLastFolder).isDir())
            return sLastFolder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString startDir(const QString& dir)
{
    if (dir.isEmpty())
        return startFolder();
    if (QFileInfo(dir).isRelative())
        return QDir(startFolder()).filePath(dir);
    return dir;
}

void rememberFolderOf(const QString& path)
{
    std::lock_guard<std::mutex> guard(sFolderLock);
    sLastFolder = QFileInfo(path).absolutePath();
}

Answer ask(const Prompt& prompt)
{
    Handler* handler = sHandler.load();
    if (!handler)
        handler = sStandard.load();
    if (handler)
        return handler->answer(prompt);
    QVN_LOG << "Dialogs: nobody to answer, refused:" << (prompt.text.isEmpty() ? prompt.caption : prompt.text);
    return Answer();
}

Prompt messageBox(Kind kind, QObject* parent, const QString& text)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.parent = parent;
    prompt.title = title();
    prompt.text = text;
    return prompt;
}

QString fileName(Kind kind, QObject* parent, const QString& caption, const QString& dir, const QString& filter)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.parent = parent;
    prompt.caption = caption;
    prompt.dir = dir;
    prompt.startDir = startDir(dir);
    prompt.filter = filter;
    const Answer answer = ask(prompt);
    if (!answer.accepted || answer.path.isEmpty())
        return QString();
    rememberFolderOf(answer.path);
    return answer.path;
}

} // namespace

QString title()
{
    return QStringLiteral("Quavrint Sync");
}

Handler* setHandler(Handler* handler)
{
    return sHandler.exchange(handler);
}

Handler* setStandardHandler(Handler* handler)
{
    return sStandard.exchange(handler);
}

void information(QObject* parent, const QString& text, const QString& informativeText)
{
    Prompt prompt = messageBox(Kind::Information, parent, text);
    prompt.informativeText = informativeText;
    ask(prompt);
}

bool question(QObject* parent, const QString& text, const QString& informativeText)
{
    Prompt prompt = messageBox(Kind::Question, parent, text);
    prompt.informativeText = informativeText;
    return ask(prompt).accepted;
}

bool choose(QObject* parent, const QString& text, const QString& acceptText, const QString& rejectText,
            const QString& informativeText)
{
    Prompt prompt = messageBox(Kind::Question, parent, text);
    prompt.informativeText = informativeText;
    prompt.acceptText = acceptText;
    prompt.rejectText = rejectText;
    return ask(prompt).accepted;
}

SaveChoice askToSave(QObject* parent, const QString& text, const QString& informativeText)
{
    Prompt prompt = messageBox(Kind::SaveChanges, parent, text);
    prompt.informativeText = informativeText;
    const Answer answer = ask(prompt);
    return answer.accepted ? answer.saveChoice : SaveChoice::Cancel;
}

QString openFileName(QObject* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileName(Kind::OpenFile, parent, caption, dir, filter);
}

QString saveFileName(QObject* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return fileName(Kind::SaveFile, parent, caption, dir, filter);
}

} // namespace Dialogs
