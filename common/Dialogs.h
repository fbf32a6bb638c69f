#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Every modal message box and file dialog of the program goes through here,
// so that tests and the command-line tool can answer them. Without a handler
// the standard handler answers: the standard static Qt dialogs, which the
// utility's application object installs (StandardDialogs). With neither, the
// prompt goes to the debug log and is refused (Cancel, no file). The seam
// itself needs no widgets, so a program without windows links none: the
// parent is any object and only the standard handler treats it as a widget.
namespace Dialogs {

// The title of every message box.
QString title();

enum class Kind { Information, Question, OpenFile, SaveFile, SaveChanges };

// What to do with changes that a step would lose.
enum class SaveChoice { Save, Discard, Cancel };

struct Prompt
{
    Kind kind = Kind::Information;
    QPointer<QObject> parent; // the window a box or dialog belongs to, if any
    QString title;    // message boxes
    QString text;     // message boxes
    QString informativeText; // message boxes: what the text means, beneath it
    // A question's two buttons when they say what they do; OK and Cancel when empty.
    QString acceptText;
    QString rejectText;
    QString caption;  // file dialogs
    QString dir;      // file dialogs: the folder or file the caller names; empty for none
    QString startDir; // file dialogs: where the dialog opens (see openFileName)
    QString filter;   // file dialogs
};

struct Answer
{
    bool accepted = false; // OK for a question; a chosen file for a dialog
    QString path;          // file dialogs
    SaveChoice saveChoice = SaveChoice::Cancel; // SaveChanges
};

class Handler
{
public:
    virtual ~Handler() = default;
    virtual Answer answer(const Prompt& prompt) = 0;
};

// Installs a handler (null restores the standard dialogs); returns the previous one.
Handler* setHandler(Handler* handler);
// What answers while no handler is installed; returns the previous one.
Handler* setStandardHandler(Handler* handler);

// Information box, single button OK; the informative text, if any, beneath.
void information(QObject* parent, const QString& text, const QString& informativeText = QString());
// Question box with OK and Cancel, Cancel the default; true only on OK.
bool question(QObject* parent, const QString& text, const QString& informativeText = QString());
// Question box whose two buttons say what they do; the rejecting one is the
// default and what Escape gives. True only for `acceptText`.
bool choose(QObject* parent, const QString& text, const QString& acceptText, const QString& rejectText,
            const QString& informativeText = QString());
// Save, Discard or Cancel for changes that would be lost; Save the default,
// Escape cancels.
SaveChoice askToSave(QObject* parent, const QString& text, const QString& informativeText = QString());
// Standard open and save dialogs; a null string when cancelled. A dialog
// opens in `dir` when the caller names one; with none, in the folder of the
// file chosen last in this run, else in the user's documents folder (else
// the home folder); a relative name (a file name alone) is taken in there. The
// program keeps no settings, so the folder last used lasts for the run.
QString openFileName(QObject* parent, const QString& caption, const QString& dir, const QString& filter);
QString saveFileName(QObject* parent, const QString& caption, const QString& dir, const QString& filter);

} // namespace Dialogs
