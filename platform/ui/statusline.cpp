/*
 * Finds a main window for a status note and shows the text in its status bar. It looks first among
 * the ancestors of the given widget, then among top-level windows, preferring a visible one. With
 * no main window at all, the note is dropped.
 */
#include "platform/ui/statusline.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStatusBar>

namespace ui {

QMainWindow *statusWindow(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *mw = qobject_cast<QMainWindow *>(w))
            return mw;
    // The first hidden main window is kept as a fallback for when none is visible.
    QMainWindow *hidden = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mw = qobject_cast<QMainWindow *>(w)) {
            if (mw->isVisible())
                return mw;
            if (!hidden)
                hidden = mw;
        }
    return hidden;
}

void showStatus(QWidget *from, const QString &text, int timeoutMs)
{
    if (QMainWindow *mw = statusWindow(from))
        mw->statusBar()->showMessage(text, timeoutMs);
}

} // namespace ui
