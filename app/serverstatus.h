#pragma once
// The server line of the main window's status bar: which server is in use,
// whether writes are allowed and mirrored, and, after a failed mirrored
// write, what reached the main server only.

class QLabel;
class QMainWindow;

// Adds the label (objectName "lbServerStatus") to the window's status bar
// and keeps it current; returns it.
QLabel *AttachServerStatus(QMainWindow *window);
