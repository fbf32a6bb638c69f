/*
 * Reads the compiled-in style sheets and images and keeps a widget in step with the desktop's
 * palette. styleSheet and pixmap register the resources themselves, so they can be called in any
 * order; followPalette leaves behind an event filter on the application that applies both anew
 * when dark and light change places.
 */
#include "app/Resources.h"

#include "common/Palettes.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found in
// the global one.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace Resources {

namespace {

const char* const kMakerLogo = ":/images/Resources/harlundLogo.png";
const char* const kMakerLogoDark = ":/images/Resources/harlundLogo-dark.png";

// Watches the application's palette for its owner, the central widget.
class PaletteFollower : public QObject
{
public:
    PaletteFollower(QWidget* central, QLabel* makerLogo)
        : QObject(central)
        , mCentral(central)
        , mMakerLogo(makerLogo)
    {
        apply(Palettes::isDark(QApplication::palette()));
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            const bool dark = Palettes::isDark(QApplication::palette());
            if (dark != mDark)
                apply(dark);
        }
        return false;
    }

private:
    void apply(bool dark)
    {
        mDark = dark;
        mCentral->setStyleSheet(styleSheet(dark));
        if (mMakerLogo)
            mMakerLogo->setPixmap(pixmap(QString::fromLatin1(dark ? kMakerLogoDark : kMakerLogo),
                                         mMakerLogo->devicePixelRatioF()));
    }

    QWidget* mCentral;
    // The label may be deleted first, and the pointer then turns null. mCentral needs no such
    // guard: it is the parent and deletes this object.
    QPointer<QLabel> mMakerLogo;
    bool mDark = false;
};

} // namespace

void init()
{
    // A static local is initialised once, so later calls register nothing.
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}

QString styleSheet(bool dark)
{
    init();
    QFile style(dark ? QStringLiteral(":/QuavrintSync/Resources/viewstyle-dark.qss")
                     : QStringLiteral(":/QuavrintSync/Resources/viewstyle.qss"));
    if (!style.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(style.readAll());
}

QPixmap pixmap(const QString& path, qreal devicePixelRatio)
{
    init();
    if (devicePixelRatio > 1.0 && path.endsWith(QLatin1String(".png"))) {
        QPixmap twin(path.left(path.size() - 4) + QStringLiteral("@2x.png"));
        if (!twin.isNull()) {
            twin.setDevicePixelRatio(2.0);
            return twin;
        }
    }
    return QPixmap(path);
}

void followPalette(QWidget* central, QLabel* makerLogo)
{
    new PaletteFollower(central, makerLogo);
}

} // namespace Resources
