#pragma once
// The database error dialog and the routines the whole client uses to
// show errors: ShowOraError(database message, statement text).

#include "platform/ui/prompt.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Dialog kinds: 0 warning, 1 error, 2 information, 3 confirmation,
// 4 the application title without an icon.
enum OraDialogKind { OraWarning = 0, OraError = 1, OraInformation = 2, OraConfirmation = 3, OraPlain = 4 };

QString OraDialogCaption(int kind);
ui::Icon OraDialogIcon(int kind);

class TErrorOraForm : public QDialog {
    Q_OBJECT
public:
    explicit TErrorOraForm(QWidget *parent = nullptr);

    // Caption, icon, message and details; btDop shows only with details.
    void setup(const QString &caption, const QString &message, const QString &details, ui::Icon icon);
    QString details() const { return m_details; }
    bool detailsShown() const { return m_pnDop != nullptr; }

    QFrame *pnFirst = nullptr;
    QPlainTextEdit *mmFirst = nullptr;
    QLabel *imIcon = nullptr;
    QFrame *pnButton = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btDop = nullptr;

public Q_SLOTS:
    void btDopClick();

private:
    QString m_details;
    QFrame *m_pnDop = nullptr;
};

// Shows the dialog through the prompt service (Prompt kind "error").
void ShowOraDialog(const QString &message, const QString &details, int kind);
// ShowOraDialog(message, details, 1).
void ShowOraError(const QString &message, const QString &details);

// The application's prompt service: "error" prompts show TErrorOraForm,
// everything else goes to the service that was in use before.
class ErrorFormPrompts : public ui::PromptService {
public:
    explicit ErrorFormPrompts(ui::PromptService &fallback) : m_fallback(fallback) {}
    int show(QWidget *parent, ui::Prompt &prompt) override;

private:
    ui::PromptService &m_fallback;
};
