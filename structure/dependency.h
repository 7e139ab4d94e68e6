#pragma once
// The signal dependencies view TDependencyForm ("Зависимости"): why a
// signal was not removed. Balances, integrals and averages computed from the
// signal, expandable in turn, and the diagrams that show it.

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace structure {

// True when a balance, integral, average or diagram uses the signal; true
// also after a database error (shown): the signal is then treated as used.
bool HasDependents(const QString &tma);

class TDependencyForm : public QDialog {
    Q_OBJECT
public:
    explicit TDependencyForm(QWidget *parent = nullptr);

    QLabel *lInfo = nullptr;
    QLabel *lNotRemoved = nullptr;
    QLabel *lMnemoName = nullptr;
    QTreeWidget *DependView = nullptr;
    QPushButton *OKBtn = nullptr;

    // The signal and the root's text; the caller then shows the window.
    void Prepare(const QString &tma, const QString &rootText);
    void FormActivate();
    // Children of a node: balances, integral and average of its signal.
    void LoadDependents(QTreeWidgetItem *node);
    void ShowDiagrams();

    // Statements run so far (each query once), for the expansion rule.
    int queriesRun() const { return m_queries; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_tma;
    QString m_rootText;
    int m_queries = 0;
};

} // namespace structure
