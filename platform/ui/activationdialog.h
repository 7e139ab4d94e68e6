#pragma once
// A dialog that re-reads its data each time it is activated, the way the
// configuration windows keep up with changes made elsewhere. The activation
// that follows showing is skipped (showing has just read the data), and
// FormActivate decides itself whether pending edits forbid a re-read.

#include <QtWidgets/QDialog>

namespace ui {

class ActivationDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Re-reads the data; returns false when it did not (for example while
    // the user has edits that are not applied yet).
    virtual bool FormActivate() = 0;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    bool m_justShown = false;
};

} // namespace ui
