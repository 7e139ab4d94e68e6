#pragma once
// Every message box, question and error dialog goes through one service, so
// tests can answer them and nothing blocks.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QList>
#include <QtCore/QMap>

#include <functional>

class QWidget;

namespace ui {

enum class Icon { Warning, Error, Information, Question, None };

enum Button {
    NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64,
};

struct Prompt {
    // "message", "error" (database error dialog), "input", "saveFile" (the
    // standard file dialog for saving: text is its name filter, value the
    // proposed and then the chosen file; an existing file is not questioned)
    QString kind = QStringLiteral("message");
    QString caption;
    QString text;
    QString details;                           // extra text of the error dialog
    Icon icon = Icon::Information;
    int buttons = Ok;
    int defaultButton = Ok;
    QString value;                             // "input": the initial and returned text
    QMap<int, QString> buttonTexts;            // own captions of standard buttons
};

class PromptService {
public:
    virtual ~PromptService() = default;
    // Shows the prompt and returns the pressed button; for "input" the
    // edited text is written back into prompt.value.
    virtual int show(QWidget *parent, Prompt &prompt) = 0;
};

// The service in use. The default shows Qt message boxes; the application
// installs its own, tests install a ScriptedPrompts.
PromptService &prompts();
void setPromptService(PromptService *service);  // nullptr restores the default

// Convenience wrappers.
int message(QWidget *parent, const QString &caption, const QString &text, Icon icon = Icon::Information,
            int buttons = Ok, int defaultButton = Ok);
bool confirm(QWidget *parent, const QString &caption, const QString &text); // Yes/No, true on Yes

// Answers prompts from a queue (or a default) and records every prompt.
class ScriptedPrompts : public PromptService {
public:
    int show(QWidget *parent, Prompt &prompt) override;
    QList<int> answers;          // consumed front first
    QStringList inputs;          // values for "input" prompts, front first
    int defaultAnswer = -1;      // -1: the prompt's default button
    QList<Prompt> shown;
    std::function<void(const Prompt &)> onShow;
};

// Installs a service for the lifetime of the guard.
class PromptGuard {
public:
    explicit PromptGuard(PromptService *service) { setPromptService(service); }
    ~PromptGuard() { setPromptService(nullptr); }
};

} // namespace ui
