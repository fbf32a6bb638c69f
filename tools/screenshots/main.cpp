// Renders the main window and each page on its own into PNG files:
//   qvn-screenshots OUTDIR
// Under Xvfb (xvfb-run -a) the window is shown for real before it is grabbed.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "firmware/FirmwareWidget.h"
#include "tempo/TempoWidget.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTextStream>

static bool save(QWidget& widget, const QDir& dir, const QString& name)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        QTextStream(stderr) << "window not exposed; the picture may be empty\n";
    QTest::qWait(200);
    const QString path = dir.filePath(name);
    const bool ok = widget.grab().save(path, "PNG");
    QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "cannot write ") << path << "\n";
    return ok;
}

int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    const QDir dir(out);
    bool ok = true;
    {
        QuavrintSync window;
        ok &= save(window, dir, QStringLiteral("window.png"));
    }
    {
        TempoWidget page;
        ok &= save(page, dir, QStringLiteral("tempo-page.png"));
    }
    {
        FirmwareWidget page;
        ok &= save(page, dir, QStringLiteral("firmware-page.png"));
    }
    return ok ? 0 : 1;
}
