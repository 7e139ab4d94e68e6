#pragma once
// Temporary main window of the client until the main window with the
// object tree (TFolv) takes its place: the title and a status line naming
// the server and the write mode in use.

#include <QtWidgets/QMainWindow>

class QLabel;

class TFolvShell : public QMainWindow {
    Q_OBJECT
public:
    explicit TFolvShell(QWidget *parent = nullptr);
    void refreshStatus();

    QLabel *lbInfo = nullptr;     // the server and mode, one fact a line
    QLabel *lbStatus = nullptr;   // the same on the status bar
};
