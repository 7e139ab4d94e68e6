/*
 * Calls FormActivate on each activation of the visible dialog, except the first one after a
 * programmatic show, which has already called it; m_justShown carries that skip.
 */
#include "platform/ui/activationdialog.h"

#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>

namespace ui {

bool ActivationDialog::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && isVisible()) {
        if (m_justShown)
            m_justShown = false;   // showing has just loaded the data
        else
            FormActivate();
    }
    return QDialog::event(e);
}

void ActivationDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        FormActivate();
        m_justShown = true;
    }
}

void ActivationDialog::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // Cleared so that a show with no activation after it cannot swallow the activation of a later
    // showing.
    if (!e->spontaneous())
        m_justShown = false;
}

} // namespace ui
