/*
 * Restores a window's stored bounds or gives it a first-start geometry, then installs a filter
 * that saves the bounds whenever the program hides the window. The window is the filter's QObject
 * parent, so the filter is deleted along with it.
 */
#include "app/windowbounds.h"

#include "app/temptmp.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

constexpr int kMargin = 40;

// Saves the window's bounds when the program hides it.
class BoundsKeeper : public QObject
{
public:
    explicit BoundsKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
        , m_class(window->metaObject())
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous hide, such as minimising, is skipped. While the window is being destroyed,
        // metaObject() already returns a base class, so the comparison fails and nothing is saved
        // under a wrong section.
        if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()
            && m_window->metaObject() == m_class) {
            TTempTmp store(m_window);
            store.SaveBounds();
        }
        // Returning false lets the hide reach the window as usual.
        return false;
    }

private:
    QPointer<QWidget> m_window;
    const QMetaObject *m_class;
};

QRect availableArea(const QWidget *window)
{
    // A child window takes the screen of its top-level parent, so a dialog is sized for the screen
    // it will appear on.
    const QWidget *anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen *screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

bool HasStoredBounds(const QWidget *window)
{
    const TTempTmp store(const_cast<QWidget *>(window));
    return store.valueExists(store.section(), QStringLiteral("Left"));
}

void ApplyFirstStartSize(QWidget *window, FirstStartSize firstStart)
{
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    if (firstStart == FirstStartSize::ShareOfScreen) {
        // For an available area of 1920x1040 this gives 1440x780, centred by moving the
        // rectangle's centre onto the area's centre.
        const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
        window->setGeometry(QRect(QPoint(), size).translated(area.center() - QRect(QPoint(), size).center()));
        return;
    }
    // A window never resized is 640x480 until Qt fits it to its contents.
    const QSize own = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize(0, 0);
    // Takes the largest of the window's own size, its size hint and its minimum size hint. The
    // result is capped to the available area and then raised to minimumSize, which may exceed the
    // area.
    QSize size = own.expandedTo(window->sizeHint()).expandedTo(window->minimumSizeHint());
    size = size.boundedTo(area.size()).expandedTo(window->minimumSize());
    window->resize(size);
}

void KeepWindowBounds(QWidget *window, FirstStartSize firstStart)
{
    if (HasStoredBounds(window)) {
        TTempTmp store(window);
        store.RestoreBounds(kMargin);
    } else {
        ApplyFirstStartSize(window, firstStart);
    }
    window->installEventFilter(new BoundsKeeper(window));
}
