/*
 * Adds a stretching status-bar label that shows FOracleBase's statusText, set at once and again on
 * each mirrorFailed.
 */
#include "app/serverstatus.h"

#include "app/oraclebase.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStatusBar>

QLabel *AttachServerStatus(QMainWindow *window)
{
    auto *label = new QLabel(window);
    label->setObjectName(QStringLiteral("lbServerStatus"));
    auto refresh = [label] {
        const QString text = FOracleBase ? FOracleBase->statusText() : QString();
        label->setText(text);
        label->setToolTip(text);
    };
    window->statusBar()->addPermanentWidget(label, 1);
    if (FOracleBase)
        QObject::connect(FOracleBase, &TFOracleBase::mirrorFailed, label, refresh);
    refresh();
    return label;
}
