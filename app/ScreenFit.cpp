#include "app/ScreenFit.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace ScreenFit {

namespace {

QScreen* screenOf(const QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// What the window manager adds around the window: known once it is shown,
// a title bar's height until then.
QSize frameOf(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (window->isVisible() && !frame.isEmpty())
        return frame;
    return QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

QRect available(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QSize room(const QWidget* window)
{
    // Without a screen there is nothing to fit into.
    const QRect area = available(window);
    return area.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : area.size() - frameOf(window);
}

void resizeWithin(QWidget* window, const QSize& wanted)
{
    const QSize space = room(window);
    // Never below what the window's layout needs, even where that is more.
    window->resize(wanted.boundedTo(space).expandedTo(window->minimumSizeHint()));
}

void placeOver(QWidget* window, const QSize& wanted, const QWidget* over)
{
    if (over)
        window->setScreen(screenOf(over));
    resizeWithin(window, wanted);
    const QRect area = available(window);
    if (area.isEmpty())
        return;
    QRect target(QPoint(0, 0), window->size() + frameOf(window));
    target.moveCenter(over ? over->frameGeometry().center() : area.center());
    // Inside the screen, its top left corner first.
    target.moveLeft(qMax(area.left(), qMin(target.left(), area.right() + 1 - target.width())));
    target.moveTop(qMax(area.top(), qMin(target.top(), area.bottom() + 1 - target.height())));
    window->move(target.topLeft());
}

} // namespace ScreenFit
