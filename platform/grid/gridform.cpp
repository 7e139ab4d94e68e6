/*
 * Builds the grid window's widgets, connects the model to the grid and the grid to the navigator,
 * then drives reading from the window's show, activate, hide and close events. Showing reads once
 * and marks the activation that follows as already served. Later activations read again unless an
 * edit is pending or the last read failed. Hiding, but not minimising, closes the rows and the
 * lookups and clears both flags, so the next show starts fresh. Exit, close and Escape first post
 * the pending edit and keep the window open when that post fails.
 */
#include "platform/grid/gridform.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace grid {

TGridForm::TGridForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    model = new TGridModel(this);
    grid = new TDBGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    navigator = new TDBNavigator(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    tbPrint = new QToolButton(this);
    tbPrint->setObjectName(QStringLiteral("tbPrint"));
    tbPrint->setText(QStringLiteral("Печать"));
    tbPrint->setToolTip(QStringLiteral("Печать таблицы"));
    btExit = new QPushButton(QStringLiteral("Выход     "), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setAutoDefault(false);
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    lbNote->hide();

    grid->setGridModel(model);
    navigator->setGrid(grid);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(navigator);
    top->addSpacing(12);
    top->addWidget(tbPrint);
    top->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbNote, 1);
    bottom->addStretch(0);
    bottom->addWidget(btExit);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addLayout(top);
    lay->addWidget(grid, 1);
    lay->addLayout(bottom);

    connect(tbPrint, &QToolButton::clicked, this, &TGridForm::tbPrintClick);
    connect(btExit, &QPushButton::clicked, this, &TGridForm::btExitClick);
    resize(900, 480);
}

void TGridForm::setNote(const QString &text)
{
    lbNote->setText(text);
    lbNote->setVisible(!text.isEmpty());
}

bool TGridForm::editPending() const
{
    return model->isEditing() || grid->isEditingCell();
}

// The current row's key and column are taken before reopening, because opening resets the model.
// The row with the same key is then found, fetching further batches if needed, else the first row.
// Columns are fitted only on the first open, so widths the user set survive later reloads.
bool TGridForm::reload()
{
    const bool wasOpen = model->isActive();
    const QVariantList key = wasOpen ? model->rowKey(grid->currentRow()) : QVariantList();
    const int col = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
    if (!model->openWithLookups()) {
        m_loadFailed = true;
        return false;
    }
    m_loadFailed = false;
    if (!wasOpen)
        grid->fitColumns();
    int row = model->findRowByKey(key);
    if (row < 0 && model->rowCount() > 0)
        row = 0;
    if (row >= 0)
        grid->setCurrentIndex(model->index(row, col));
    navigator->updateButtons();
    return true;
}

bool TGridForm::FormActivate()
{
    // An activation that arrives while reload is still running, such as the one after its own
    // error dialog closes, is ignored rather than read again.
    if (m_activating || editPending())
        return false;
    m_activating = true;
    const bool ok = reload();
    m_activating = false;
    return ok;
}

void TGridForm::FormClose()
{
    model->close();
    for (const auto &l : model->lookups())
        l->close();
}

void TGridForm::tbPrintClick()
{
    grid->printPreview();
}

void TGridForm::btExitClick()
{
    if (!grid->postRecord())
        return;
    accept();
}

bool TGridForm::event(QEvent *e)
{
    // A read that failed is not retried by the activations that follow
    // its own error message; closing and opening the window retries.
    if (e->type() == QEvent::WindowActivate && isVisible() && !m_loadFailed) {
        if (m_justShown)
            m_justShown = false;
        else
            FormActivate();
    }
    return QDialog::event(e);
}

void TGridForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        FormActivate();
        m_justShown = true;
    }
}

void TGridForm::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    if (e->spontaneous())   // minimised: the rows and any pending edit stay
        return;
    FormClose();
    m_loadFailed = false;
    m_justShown = false;
}

void TGridForm::closeEvent(QCloseEvent *e)
{
    // Closing through the title bar posts the pending edit too; a failed post keeps the window
    // open.
    if (!grid->postRecord()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TGridForm::reject()
{
    // Escape is held back only when a row is in edit and its post fails; with no edit the window
    // closes at once.
    if (model->isEditing() && !grid->postRecord())
        return;
    QDialog::reject();
}

} // namespace grid
