/*
 * Routes prompts through the installed service, or through the file-scope WidgetPrompts when none
 * is installed. message and confirm build a Prompt and hand it to prompts(). WidgetPrompts picks a
 * Qt dialog by kind: a file dialog for "saveFile", a text input for "input", and a message box for
 * every other kind. ScriptedPrompts answers from queues and records each prompt.
 */
#include "platform/ui/prompt.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

namespace ui {
namespace {

// A prompt without a caption takes the application's title (the "title"
// property of the application object), not its program name.
QString defaultCaption()
{
    // qApp is null before the application object exists; an empty title falls back to the display
    // name.
    const QString title = qApp ? qApp->property("title").toString() : QString();
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

class WidgetPrompts : public PromptService {
public:
    int show(QWidget *parent, Prompt &p) override
    {
        if (p.kind == QLatin1String("saveFile")) {
            // The dialog starts in the folder of the proposed file, and the prompt text serves as
            // its name filter.
            QFileDialog dialog(parent, p.caption.isEmpty() ? defaultCaption() : p.caption, QFileInfo(p.value).absolutePath(), p.text);
            dialog.setObjectName(QStringLiteral("saveFileDialog"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            if (!p.value.isEmpty())
                dialog.selectFile(QFileInfo(p.value).fileName());
            // On cancel, p.value keeps the proposed file.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return Cancel;
            p.value = dialog.selectedFiles().constFirst();
            return Ok;
        }
        if (p.kind == QLatin1String("input")) {
            bool ok = false;
            QString v = QInputDialog::getText(parent, p.caption.isEmpty() ? defaultCaption() : p.caption, p.text, QLineEdit::Normal, p.value, &ok);
            // The value is written back only on OK, so a cancelled input leaves it untouched.
            if (ok)
                p.value = v;
            return ok ? Ok : Cancel;
        }
        // Any other kind, "error" included, is shown as a message box, with the details as
        // expandable text.
        QMessageBox box(parent);
        box.setWindowTitle(p.caption.isEmpty() ? defaultCaption() : p.caption);
        box.setText(p.text);
        if (!p.details.isEmpty())
            box.setDetailedText(p.details);
        switch (p.icon) {
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Pairs each of our button bits with its Qt button; the same table is used for buttons,
        // captions, the default button and the result.
        static const struct { int ours; QMessageBox::StandardButton qt; } map[] = {
            {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes},
            {No, QMessageBox::No}, {Abort, QMessageBox::Abort}, {Retry, QMessageBox::Retry},
            {Ignore, QMessageBox::Ignore},
        };
        QMessageBox::StandardButtons buttons;
        for (const auto &m : map)
            if (p.buttons & m.ours)
                buttons |= m.qt;
        // With no recognised bit (for example buttons = 0) the box still gets an Ok button.
        box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
        for (const auto &m : map)
            if (p.buttonTexts.contains(m.ours))
                if (QAbstractButton *b = box.button(m.qt))
                    b->setText(p.buttonTexts.value(m.ours));
        // A defaultButton absent from the table, such as NoButton, leaves the choice to Qt.
        for (const auto &m : map)
            if (p.defaultButton == m.ours)
                box.setDefaultButton(m.qt);
        const int r = box.exec();
        for (const auto &m : map)
            if (r == m.qt)
                return m.ours;
        // When the result matches no button in the table, this falls back to Cancel if it was
        // offered, else No, else Ok.
        return (p.buttons & Cancel) ? Cancel : (p.buttons & No) ? No : Ok;
    }
};

WidgetPrompts g_default;
PromptService *g_current = nullptr;

} // namespace

PromptService &prompts() { return g_current ? *g_current : g_default; }
// The service is not owned; nullptr brings back the default.
void setPromptService(PromptService *service) { g_current = service; }

int message(QWidget *parent, const QString &caption, const QString &text, Icon icon, int buttons, int defaultButton)
{
    Prompt p;
    p.caption = caption;
    p.text = text;
    p.icon = icon;
    p.buttons = buttons;
    p.defaultButton = defaultButton;
    return prompts().show(parent, p);
}

bool confirm(QWidget *parent, const QString &caption, const QString &text)
{
    // Yes is the default button, so Enter confirms.
    return message(parent, caption, text, Icon::Question, Yes | No, Yes) == Yes;
}

int ScriptedPrompts::show(QWidget *, Prompt &prompt)
{
    // Queued inputs are used only by "input" and "saveFile" prompts, and the recorded prompt
    // carries the substituted value.
    if ((prompt.kind == QLatin1String("input") || prompt.kind == QLatin1String("saveFile")) && !inputs.isEmpty())
        prompt.value = inputs.takeFirst();
    shown.append(prompt);
    if (onShow)
        onShow(prompt);
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With an empty queue and defaultAnswer -1, confirm gets its default Yes and returns true.
    return defaultAnswer >= 0 ? defaultAnswer : prompt.defaultButton;
}

} // namespace ui
