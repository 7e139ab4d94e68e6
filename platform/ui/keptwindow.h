#pragma once
// A window created on first use and kept for the rest of the run: the
// registration files hold one guarded pointer per window and reopen the
// same window on every later call (it is recreated if it was destroyed).

#include <QtCore/QPointer>

class QWidget;

namespace ui {

template<class W>
W *kept(QPointer<W> &slot, QWidget *parent)
{
    if (!slot)
        slot = new W(parent);
    return slot;
}

} // namespace ui
