#pragma once
// The bounds of a window kept between runs in Temp.tmp, in the window's own
// section. One line in the window's constructor, once its controls are
// built:
//
//     KeepWindowBounds(this);                                  // dialogs
//     KeepWindowBounds(this, FirstStartSize::ShareOfScreen);   // the main window
//
// The stored bounds are restored at once (RestoreBounds with the 40-pixel
// margin) and the window state with them. When nothing is stored yet (the
// first start on this workstation) the window gets a first-start size
// instead: a dialog the size its contents need (never less than the size
// the window gave itself, never more than the screen's available area),
// left for Qt to centre over its parent; the main window three quarters of
// the available screen, centred.
//
// The bounds are saved each time the program hides the window: closing,
// accepting or rejecting a dialog, hide(). A hide by the window system
// (minimising) saves nothing, and nothing is saved while the window is
// being destroyed (its class and so its section are gone by then).

class QWidget;

enum class FirstStartSize {
    Contents,      // dialogs: what the contents need
    ShareOfScreen, // the main window: three quarters of the available screen, centred
};

void KeepWindowBounds(QWidget *window, FirstStartSize firstStart = FirstStartSize::Contents);

// The first-start geometry alone (no stored bounds, nothing kept).
void ApplyFirstStartSize(QWidget *window, FirstStartSize firstStart);

// Whether Temp.tmp holds bounds for the window.
bool HasStoredBounds(const QWidget *window);
