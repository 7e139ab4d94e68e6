/*
 * Builds the database error dialog and routes error prompts to it. OraDialogCaption and
 * OraDialogIcon turn a dialog kind into a caption and an icon. ShowOraDialog packs these, with the
 * message and details, into a Prompt of kind "error" and hands it to the prompt service.
 * ErrorFormPrompts, installed as that service, shows such prompts in a modal TErrorOraForm and
 * passes every other kind to the service it wraps. The form shows the message, and a details panel
 * that the details button creates and destroys on each click.
 */
#include "app/erroraform.h"

#include "app/appframe.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {
const QString kDopClosed = QStringLiteral("Дополнительно  >>");
const QString kDopOpen = QStringLiteral("Дополнительно  <<");
}

// Any kind outside 0-3, OraPlain among them, gets the application title.
QString OraDialogCaption(int kind)
{
    switch (kind) {
    case OraWarning: return QStringLiteral("Предупреждение");
    case OraError: return QStringLiteral("Ошибка");
    case OraInformation: return QStringLiteral("Информация");
    case OraConfirmation: return QStringLiteral("Подтверждение");
    default: return AppTitle;
    }
}

// Kinds outside 0-3 give Icon::None, and setup then hides the icon label.
ui::Icon OraDialogIcon(int kind)
{
    switch (kind) {
    case OraWarning: return ui::Icon::Warning;
    case OraError: return ui::Icon::Error;
    case OraInformation: return ui::Icon::Information;
    case OraConfirmation: return ui::Icon::Question;
    default: return ui::Icon::None;
    }
}

TErrorOraForm::TErrorOraForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ErrorOraForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);   // the form sizes itself to its content
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(1);

    pnFirst = new QFrame(this);
    pnFirst->setObjectName(QStringLiteral("pnFirst"));
    pnFirst->setFrameShape(QFrame::Panel);
    pnFirst->setFrameShadow(QFrame::Sunken);
    // The details panel copies this size, so both panels line up at 440 by 120.
    pnFirst->setFixedSize(440, 120);
    auto *firstLayout = new QHBoxLayout(pnFirst);
    firstLayout->setContentsMargins(6, 6, 6, 6);
    imIcon = new QLabel(pnFirst);
    imIcon->setObjectName(QStringLiteral("imIcon"));
    imIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    imIcon->setFixedWidth(40);
    firstLayout->addWidget(imIcon);
    mmFirst = new QPlainTextEdit(pnFirst);
    mmFirst->setObjectName(QStringLiteral("mmFirst"));
    mmFirst->setReadOnly(true);
    mmFirst->setFrameShape(QFrame::NoFrame);
    // With auto-fill off the viewport paints no base colour, so the message reads as text on the
    // panel rather than inside an edit box.
    mmFirst->viewport()->setAutoFillBackground(false);
    firstLayout->addWidget(mmFirst);
    layout->addWidget(pnFirst);

    pnButton = new QFrame(this);
    pnButton->setObjectName(QStringLiteral("pnButton"));
    pnButton->setFixedWidth(440);
    auto *buttons = new QHBoxLayout(pnButton);
    buttons->setContentsMargins(4, 4, 4, 4);
    btOk = new QPushButton(QStringLiteral("OK"), pnButton);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btDop = new QPushButton(kDopClosed, pnButton);
    btDop->setObjectName(QStringLiteral("btDop"));
    // Keeps Enter on btOk; an auto-default button with focus would otherwise take Enter for
    // itself.
    btDop->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btDop);
    buttons->addStretch();
    layout->addWidget(pnButton);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btDop, &QPushButton::clicked, this, &TErrorOraForm::btDopClick);
}

void TErrorOraForm::setup(const QString &caption, const QString &message, const QString &details, ui::Icon icon)
{
    // An empty caption falls back to the application title.
    setWindowTitle(caption.isEmpty() ? AppTitle : caption);
    mmFirst->setPlainText(message);
    m_details = details;
    // Without details there is nothing to open, so the button is hidden.
    btDop->setVisible(!details.isEmpty());
    // sp matters only when hasIcon stays true; the switch covers all five Icon values and sets sp
    // for four of them.
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxCritical;
    bool hasIcon = true;
    switch (icon) {
    case ui::Icon::Warning: sp = QStyle::SP_MessageBoxWarning; break;
    case ui::Icon::Error: sp = QStyle::SP_MessageBoxCritical; break;
    case ui::Icon::Information: sp = QStyle::SP_MessageBoxInformation; break;
    case ui::Icon::Question: sp = QStyle::SP_MessageBoxQuestion; break;
    case ui::Icon::None: hasIcon = false; break;
    }
    if (hasIcon)
        imIcon->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(32, 32));
    else
        imIcon->clear();
    imIcon->setVisible(hasIcon);
}

void TErrorOraForm::btDopClick()
{
    // A second click removes the panel. Deleting a child widget takes it out of the layout, and
    // the fixed-size constraint shrinks the dialog back to the message and buttons.
    if (m_pnDop) {
        delete m_pnDop;
        m_pnDop = nullptr;
        btDop->setText(kDopClosed);
        return;
    }
    btDop->setText(kDopOpen);
    m_pnDop = new QFrame(this);
    m_pnDop->setObjectName(QStringLiteral("pnDop"));
    m_pnDop->setFrameShape(QFrame::Panel);
    m_pnDop->setFrameShadow(QFrame::Sunken);
    // Same size as pnFirst, so the dialog grows by exactly one panel height.
    m_pnDop->setFixedSize(pnFirst->size());
    auto *dopLayout = new QVBoxLayout(m_pnDop);
    dopLayout->setContentsMargins(0, 0, 0, 0);
    auto *mmDop = new QPlainTextEdit(m_pnDop);
    mmDop->setObjectName(QStringLiteral("mmDop"));
    mmDop->setReadOnly(true);
    // A permanent vertical bar with no horizontal one makes long statements wrap and scroll down.
    mmDop->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmDop->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = mmDop->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));   // the parent's colour
    mmDop->setPalette(pal);
    mmDop->setPlainText(m_details);
    dopLayout->addWidget(mmDop);
    // One pixel below pnButton (the layout's spacing is 1).
    static_cast<QVBoxLayout *>(layout())->addWidget(m_pnDop);
}

void ShowOraDialog(const QString &message, const QString &details, int kind)
{
    // The parent is null here, so ErrorFormPrompts places the form over the active window.
    ui::Prompt p;
    // The kind "error" is what ErrorFormPrompts::show checks to choose TErrorOraForm over the
    // fallback service.
    p.kind = QStringLiteral("error");
    p.caption = OraDialogCaption(kind);
    p.text = message;
    p.details = details;
    p.icon = OraDialogIcon(kind);
    p.buttons = ui::Ok;
    p.defaultButton = ui::Ok;
    ui::prompts().show(nullptr, p);
}

void ShowOraError(const QString &message, const QString &details)
{
    ShowOraDialog(message, details, OraError);
}

int ErrorFormPrompts::show(QWidget *parent, ui::Prompt &prompt)
{
    // Any other kind, including an empty one, goes to the wrapped service unchanged.
    if (prompt.kind != QLatin1String("error"))
        return m_fallback.show(parent, prompt);
    // A null parent falls back to the active window, so the dialog sits over whatever window the
    // user is working in.
    TErrorOraForm form(parent ? parent : QApplication::activeWindow());
    form.setup(prompt.caption, prompt.text, prompt.details, prompt.icon);
    // The form offers only OK and the close button, so the result is reported as Ok whatever exec
    // returned.
    form.exec();
    return ui::Ok;
}
