#pragma once
// A short note in the main window's status line ("Сохранено", "Запрос
// отправлен"), from any window: modal dialogs have no status line of their
// own, so the note goes to the application's main window.

#include <QtCore/QString>

class QWidget;
class QMainWindow;

namespace ui {

// The main window the note goes to: the window of `from` when it is one,
// else the first visible top-level main window; nullptr when none.
QMainWindow *statusWindow(QWidget *from);

// Shows the text for timeoutMs (0: until replaced).
void showStatus(QWidget *from, const QString &text, int timeoutMs = 15000);

} // namespace ui
