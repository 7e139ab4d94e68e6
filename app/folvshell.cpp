/*
 * Shows the temporary main window: a central label and a status-bar label, both filled with
 * FOracleBase's status text when the window is built and again whenever the base signals a mirror
 * failure.
 */
#include "app/folvshell.h"

#include "app/appframe.h"
#include "app/oraclebase.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>

TFolvShell::TFolvShell(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FolvShell"));
    setWindowTitle(AppTitle);
    resize(720, 420);
    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setAlignment(Qt::AlignCenter);
    lbInfo->setWordWrap(true);
    lbInfo->setMargin(24);
    setCentralWidget(lbInfo);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    statusBar()->addWidget(lbStatus, 1);
    // With no base no connection is made and refreshStatus leaves both labels empty.
    if (FOracleBase)
        connect(FOracleBase, &TFOracleBase::mirrorFailed, this, &TFolvShell::refreshStatus);
    refreshStatus();
}

void TFolvShell::refreshStatus()
{
    const QString text = FOracleBase ? FOracleBase->statusText() : QString();
    lbStatus->setText(text);
    lbStatus->setToolTip(text);
    // Each "; "-separated fact gets its own line in the centre label: "A; B" becomes "A" and "B"
    // on two lines.
    lbInfo->setText(QString(text).replace(QStringLiteral("; "), QStringLiteral("\n")));
}
