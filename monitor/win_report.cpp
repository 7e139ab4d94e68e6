/*
 * Builds the report dialog that turns a table or a TMyGraph into a print preview. Each Prepare
 * call stores its data, sets Kind, Number and the texts, then runs Setup: design fonts first, then
 * the settings stored for Number, then the template for Kind from the database, and finally either
 * the table groups or the graph group is shown. Title, footer, fonts and alignments live in
 * Settings and are kept in the database. Graph size, colour and pen widths live in GraphOptions,
 * kept in an ini section per report number. PrintPreview expands title and footer with one time
 * stamp and hands the table or the graph drawing to report::preview. One shared window, from
 * reportWindow, serves the journal and live-data print handlers.
 */
#include "monitor/win_report.h"

#include "app/notequery.h"
#include "app/oraclebase.h"
#include "app/sessionuser.h"
#include "app/temptmp.h"
#include "app/writeunit.h"
#include "platform/graph/mygraph.h"
#include "monitor/win_action.h"
#include "monitor/win_liveraw.h"
#include "platform/ini/inifile.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/prompt.h"
#include "structure/folv.h"

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace monitor;

namespace {

// The fonts the window is designed with: what a report without stored
// settings prints in.
ReportSettings designSettings()
{
    ReportSettings s;
    const QString family = QStringLiteral("Arial");
    s.fonts[AreaTitle] = ReportFont{family, 12, 2, 0, 10};
    s.fonts[AreaFooter] = ReportFont{family, 9, 0, 0, 8};
    s.fonts[AreaTableText] = ReportFont{family, 9, 0, 0, 8};
    s.fonts[AreaTableHeader] = ReportFont{family, 9, 2, 0, 8};
    s.fonts[AreaSubtitle] = ReportFont{family, 10, 0, 0, 8};
    // Title and footer start from the default templates, so a report with nothing stored still
    // prints both texts.
    s.title = defaultTitleTemplate();
    s.footer = defaultFooterTemplate();
    return s;
}

// Adds a box of three radio buttons to into and returns their group. Ids 0, 1 and 2 are left,
// right and centre, the indexes that alignmentCode and alignmentIndex convert to and from the
// stored alignment. Object names are name plus the id, and name plus "Group".
QButtonGroup *alignmentGroup(QWidget *owner, QVBoxLayout *into, const QString &name)
{
    auto *box = new QGroupBox(QStringLiteral("Выравнивание текста "), owner);
    box->setObjectName(name);
    auto *v = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    group->setObjectName(name + QStringLiteral("Group"));
    const QString texts[] = {QStringLiteral("Слева"), QStringLiteral("Справа"), QStringLiteral("По центру")};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(texts[i], box);
        r->setObjectName(name + QString::number(i));
        group->addButton(r, i);
        v->addWidget(r);
    }
    into->addWidget(box);
    return group;
}

// Shows an error prompt through the shared prompt service; details go into the prompt's detail
// text and may be empty.
void warnError(QWidget *parent, const QString &text, const QString &details = QString())
{
    ui::Prompt p;
    p.text = text;
    p.details = details;
    p.icon = ui::Icon::Error;
    ui::prompts().show(parent, p);
}

} // namespace

TReportForm::TReportForm(QWidget *parent) : QDialog(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(QStringLiteral("Формирование и печать отчета"));
    // PrintPreview takes the time for title and footer from now, so a fixed clock can replace this
    // one.
    now = [] { return QDateTime::currentDateTime(); };
    Settings = designSettings();
    auto *layout = new QVBoxLayout(this);
    buildMenu();
    // buildMenu does not return its bar, so it is found by object name here and must stay named
    // MainMenu.
    layout->setMenuBar(findChild<QMenuBar *>(QStringLiteral("MainMenu")));
    layout->addWidget(buildTexts());
    layout->addWidget(buildTable());
    layout->addWidget(buildGraph());
    layout->addStretch(1);
    layout->addWidget(buildButtons());
    showSettings();
    showGraphOptions();
    // All three option groups start hidden; Setup shows either the two table groups or the graph
    // group once a report is prepared.
    gbTable->hide();
    gbColumns->hide();
    gbGraph->hide();
    applyRights();
    resize(640, 560);
}

TReportForm::~TReportForm() = default;

void TReportForm::buildMenu()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *menu = bar->addMenu(QStringLiteral("Отчет"));
    miPreview = menu->addAction(QStringLiteral("Предварительный просмотр"));
    miPreview->setObjectName(QStringLiteral("miPreview"));
    miSave = menu->addAction(QStringLiteral("Сохранить настройки"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miRestore = menu->addAction(QStringLiteral("Восстановить настройки"));
    miRestore->setObjectName(QStringLiteral("miRestore"));
    menu->addSeparator();
    miReportOptions = menu->addAction(QStringLiteral("Параметры отчета..."));
    miReportOptions->setObjectName(QStringLiteral("miReportOptions"));
    miPageSetup = menu->addAction(QStringLiteral("Параметры страницы..."));
    miPageSetup->setObjectName(QStringLiteral("miPageSetup"));
    // The menu items run the same handlers as the buttons at the bottom, so both paths behave
    // alike.
    connect(miPreview, &QAction::triggered, this, [this] { PrintPreview(); });
    connect(miSave, &QAction::triggered, this, [this] { bSaveClick(); });
    connect(miRestore, &QAction::triggered, this, [this] { bRestoreClick(); });
    connect(miReportOptions, &QAction::triggered, this, [this] { reportOptions(); });
    connect(miPageSetup, &QAction::triggered, this, [this] { pageSetup(); });
}

QWidget *TReportForm::buildTexts()
{
    auto *panel = new QWidget(this);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    // Builds the group for either the title or the footer. The memo, alignment group and font
    // button get Title names only when name is gbTitle; any other name gets the Summary names.
    const auto textGroup = [&](const QString &caption, const QString &name, QPlainTextEdit **memo,
                               QButtonGroup **group, QPushButton **font, ReportArea area) {
        auto *box = new QGroupBox(caption, panel);
        box->setObjectName(name);
        auto *h = new QHBoxLayout(box);
        *memo = new QPlainTextEdit(box);
        (*memo)->setObjectName(name == QLatin1String("gbTitle") ? QStringLiteral("MemoTitle")
                                                                 : QStringLiteral("MemoSummary"));
        (*memo)->setTabChangesFocus(true);
        (*memo)->setMinimumHeight(60);
        h->addWidget(*memo, 1);
        auto *side = new QVBoxLayout;
        *group = alignmentGroup(box, side, name == QLatin1String("gbTitle") ? QStringLiteral("rgTitle")
                                                                             : QStringLiteral("rgSummary"));
        *font = new QPushButton(QStringLiteral("..."), box);
        (*font)->setObjectName(name == QLatin1String("gbTitle") ? QStringLiteral("bTitleFont")
                                                                 : QStringLiteral("bSummaryFont"));
        (*font)->setToolTip(QStringLiteral("Шрифт"));
        side->addWidget(*font);
        h->addLayout(side);
        connect(*font, &QPushButton::clicked, this, [this, area] { chooseFont(area); });
        // A click writes the alignment straight into Settings for this group's area, so it needs
        // no takeSettings before preview or save.
        connect(*group, &QButtonGroup::idClicked, this,
                [this, area](int id) { Settings.fonts[size_t(area)].alignment = alignmentCode(id); });
        v->addWidget(box);
        return box;
    };
    gbTitle = textGroup(QStringLiteral("Заголовок "), QStringLiteral("gbTitle"), &MemoTitle, &rgTitle, &bTitleFont,
                        AreaTitle);
    gbSummary = textGroup(QStringLiteral("Подвал"), QStringLiteral("gbSummary"), &MemoSummary, &rgSummary,
                          &bSummaryFont, AreaFooter);
    return panel;
}

QWidget *TReportForm::buildTable()
{
    auto *panel = new QWidget(this);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    gbTable = new QGroupBox(QStringLiteral("Текст внутри таблицы"), panel);
    gbTable->setObjectName(QStringLiteral("gbTable"));
    auto *h = new QHBoxLayout(gbTable);
    auto *fonts = new QFormLayout;
    bTableHeaderFont = new QPushButton(QStringLiteral("..."), gbTable);
    bTableHeaderFont->setObjectName(QStringLiteral("bTableHeaderFont"));
    bTableTextFont = new QPushButton(QStringLiteral("..."), gbTable);
    bTableTextFont->setObjectName(QStringLiteral("bTableTextFont"));
    fonts->addRow(QStringLiteral("Заголовок таблицы"), bTableHeaderFont);
    fonts->addRow(QStringLiteral("Текст таблицы"), bTableTextFont);
    h->addLayout(fonts);
    auto *side = new QVBoxLayout;
    rgTable = alignmentGroup(gbTable, side, QStringLiteral("rgTable"));
    h->addLayout(side);
    h->addStretch(1);
    connect(bTableHeaderFont, &QPushButton::clicked, this, [this] { chooseFont(AreaTableHeader); });
    connect(bTableTextFont, &QPushButton::clicked, this, [this] { chooseFont(AreaTableText); });
    // One choice sets both table areas, header and text; showSettings shows it back from the text
    // area alone.
    connect(rgTable, &QButtonGroup::idClicked, this, [this](int id) {
        Settings.fonts[AreaTableText].alignment = alignmentCode(id);
        Settings.fonts[AreaTableHeader].alignment = alignmentCode(id);
    });
    v->addWidget(gbTable);
    gbColumns = new QGroupBox(QStringLiteral("Отметьте номера колонок для печати: "), panel);
    gbColumns->setObjectName(QStringLiteral("gbColumns"));
    // The layout belongs to gbColumns. fillColumns fetches it from there and adds one checkbox per
    // column.
    new QGridLayout(gbColumns);
    v->addWidget(gbColumns);
    return panel;
}

QWidget *TReportForm::buildGraph()
{
    gbGraph = new QGroupBox(QStringLiteral("Вывод графиков "), this);
    gbGraph->setObjectName(QStringLiteral("gbGraph"));
    auto *grid = new QGridLayout(gbGraph);
    cbPrintColor = new QCheckBox(QStringLiteral("Печать в Цвете"), gbGraph);
    cbPrintColor->setObjectName(QStringLiteral("cbPrintColor"));
    grid->addWidget(cbPrintColor, 0, 0, 1, 2);
    const auto spin = [&](const QString &name, int min, int max) {
        auto *s = new QSpinBox(gbGraph);
        s->setObjectName(name);
        s->setRange(min, max);
        return s;
    };
    // Width and height are in millimetres, 10 to 1000, and give the size of the graph picture in
    // PrintPreview.
    seWidth = spin(QStringLiteral("seWidth"), 10, 1000);
    seHeight = spin(QStringLiteral("seHeight"), 10, 1000);
    grid->addWidget(new QLabel(QStringLiteral("Ширина, мм"), gbGraph), 1, 0);
    grid->addWidget(seWidth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Высота, мм"), gbGraph), 2, 0);
    grid->addWidget(seHeight, 2, 1);
    lbPageSize = new QLabel(gbGraph);
    lbPageSize->setObjectName(QStringLiteral("lbPageSize"));
    rbPortrait = new QRadioButton(QStringLiteral("Портретная"), gbGraph);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(QStringLiteral("Альбомная"), gbGraph);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    bPageSetup = new QPushButton(QStringLiteral(">>"), gbGraph);
    bPageSetup->setObjectName(QStringLiteral("bPageSetup"));
    bPageSetup->setToolTip(QStringLiteral("Параметры страницы..."));
    auto *page = new QHBoxLayout;
    page->addWidget(lbPageSize, 1);
    page->addWidget(rbPortrait);
    page->addWidget(rbLandscape);
    page->addWidget(bPageSetup);
    grid->addLayout(page, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Толщина линий Графиков в пикселях"), gbGraph), 0, 2, 1, 2);
    auto *pens = new QGridLayout;
    // Ten spinners in two rows of five, each with its number label above it. For i = 7, the label
    // goes to row 2, column 2 and the spinner to row 3, column 2.
    for (int i = 0; i < 10; ++i) {
        sePenWidth[size_t(i)] = spin(QStringLiteral("sePenWidth%1").arg(i + 1), 1, 20);
        pens->addWidget(new QLabel(QString::number(i + 1), gbGraph), i / 5 * 2, i % 5);
        pens->addWidget(sePenWidth[size_t(i)], i / 5 * 2 + 1, i % 5);
    }
    grid->addLayout(pens, 1, 2, 2, 2);
    connect(bPageSetup, &QPushButton::clicked, this, [this] { pageSetup(); });
    // A chosen orientation goes straight to the printer, and the size label is refreshed.
    // showPageSize blocks these signals when it sets the buttons, so it does not come back here.
    connect(rbPortrait, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_printer->setPageOrientation(QPageLayout::Portrait);
            showPageSize();
        }
    });
    connect(rbLandscape, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_printer->setPageOrientation(QPageLayout::Landscape);
            showPageSize();
        }
    });
    return gbGraph;
}

QWidget *TReportForm::buildButtons()
{
    auto *panel = new QWidget(this);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, panel);
        b->setObjectName(name);
        // With autoDefault off, no button becomes the dialog's default, so Enter does not set off
        // preview, save or restore.
        b->setAutoDefault(false);
        h->addWidget(b);
        return b;
    };
    bPreview = button(QStringLiteral("Просмотр"), QStringLiteral("bPreview"));
    bSave = button(QStringLiteral("Сохранить"), QStringLiteral("bSave"));
    bRestore = button(QStringLiteral("Восстановить"), QStringLiteral("bRestore"));
    h->addStretch(1);
    bExit = button(QStringLiteral("Выход"), QStringLiteral("bExit"));
    connect(bPreview, &QPushButton::clicked, this, [this] { PrintPreview(); });
    connect(bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(bRestore, &QPushButton::clicked, this, [this] { bRestoreClick(); });
    // Exit rejects, so the modal run ends with Rejected.
    connect(bExit, &QPushButton::clicked, this, &QDialog::reject);
    return panel;
}

void TReportForm::applyRights()
{
    // Right 26 decides whether saving is offered. Button and menu item are hidden without it, and
    // bSaveClick checks it again.
    const bool may = SessionUser().HasRight(26);
    bSave->setVisible(may);
    miSave->setVisible(may);
}

// ---- preparation ---------------------------------------------------------

void TReportForm::prepare(int kind, int number, const QString &userText, const QString &nameText)
{
    Kind = kind;
    Number = number;
    UserText = userText;
    NameText = nameText;
    // Only a graph report keeps a graph to draw; any other kind drops the pointer left by an
    // earlier graph report.
    if (kind != ReportKindGraph)
        m_graph = nullptr;
    Setup();
}

void TReportForm::PrepareList(const ReportTable &list, int number, const QString &userText, const QString &nameText)
{
    m_table = list;
    prepare(ReportKindTable, number, userText, nameText);
}

void TReportForm::PrepareList(const QTableWidget *list, bool selectedOnly, int number, const QString &userText,
                              const QString &nameText)
{
    // Builds the table from the widget's texts. Captions come from the header items, or are empty
    // where an item is missing. A null list gives an empty table that still goes through Setup.
    ReportTable t;
    if (list) {
        for (int c = 0; c < list->columnCount(); ++c) {
            const QTableWidgetItem *h = list->horizontalHeaderItem(c);
            t.captions << (h ? h->text() : QString());
        }
        // A row counts as selected when any one of its cells is selected. Selecting cell (3, 1)
        // alone puts row 3 in a selected-only print.
        QList<bool> selected(list->rowCount(), false);
        for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
            selected[i.row()] = true;
        for (int r = 0; r < list->rowCount(); ++r) {
            if (selectedOnly && !selected[r])
                continue;
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c) {
                const QTableWidgetItem *item = list->item(r, c);
                row << (item ? item->text() : QString());
            }
            t.rows << row;
        }
    }
    PrepareList(t, number, userText, nameText);
}

void TReportForm::PrepareList(const QTreeWidget *list, bool selectedOnly, int number, const QString &userText,
                              const QString &nameText)
{
    // Only top-level items are read, so nested children are never printed. Each row also gets an
    // image entry in step with rows: the integer in column 0's UserRole + 1 data, or -1 when it is
    // not set.
    ReportTable t;
    if (list) {
        for (int c = 0; c < list->columnCount(); ++c)
            t.captions << list->headerItem()->text(c);
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *item = list->topLevelItem(r);
            if (selectedOnly && !item->isSelected())
                continue;
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c)
                row << item->text(c);
            t.rows << row;
            const QVariant image = item->data(0, Qt::UserRole + 1);
            t.images << (image.isValid() ? image.toInt() : -1);
        }
    }
    PrepareList(t, number, userText, nameText);
}

void TReportForm::PrepareGrid(const QTableWidget *grid, const QString &nameText, int number, const QString &userText)
{
    // Always prints every row. The argument order differs from PrepareList: nameText comes before
    // number.
    PrepareList(grid, false, number, userText, nameText);
}

void TReportForm::PrepareGraph(TMyGraph *graph, const QString &nameText, int number, const QString &userText)
{
    // The previous table is cleared, so a graph report carries no stale rows.
    m_table = {};
    m_graph = graph;
    prepare(ReportKindGraph, number, userText, nameText);
    // Runs after prepare because the ini section is named from the Number that prepare sets.
    loadGraphOptions();
}

void TReportForm::fillColumns()
{
    auto *grid = static_cast<QGridLayout *>(gbColumns->layout());
    // The boxes of the previous report are deleted first, so the grid holds only the current
    // table's columns.
    qDeleteAll(cbColumns);
    cbColumns.clear();
    for (int c = 0; c < m_table.captions.size(); ++c) {
        const QString caption = m_table.captions.at(c).trimmed();
        // A box reads "number caption", or the number alone when the caption is blank. A caption "
        // Время " at index 2 gives "3 Время" at grid row 0, column 2; index 5 lands at row 1,
        // column 1.
        auto *box = new QCheckBox(caption.isEmpty() ? QString::number(c + 1)
                                                    : QStringLiteral("%1 %2").arg(c + 1).arg(caption),
                                  gbColumns);
        box->setObjectName(QStringLiteral("cbColumn%1").arg(c + 1));
        box->setChecked(true);
        grid->addWidget(box, c / 4, c % 4);
        cbColumns << box;
    }
}

QList<int> TReportForm::tickedColumns() const
{
    QList<bool> ticked;
    for (const QCheckBox *box : cbColumns)
        ticked << box->isChecked();
    // The checked states go in caption order to printedColumns, which turns them into the columns
    // to print.
    return printedColumns(ticked);
}

// ---- Setup, template, settings -------------------------------------------

void TReportForm::Setup()
{
    // A report without stored settings prints in the design fonts, not in
    // those of the report prepared before it.
    Settings = designSettings();
    // Settings stored for Number replace the design defaults. When nothing is stored, or reading
    // fails, the defaults set just above stay.
    LoadSettings(Number);
    // The template for Kind sets the printer's page; if it fails to load, PrintPreview does
    // nothing for this report.
    LoadTemplate(Kind);
    const bool table = Kind != ReportKindGraph;
    gbTable->setVisible(table);
    gbColumns->setVisible(table);
    gbGraph->setVisible(!table);
    // Column boxes are rebuilt only for tables; a graph report keeps whatever boxes are left over,
    // hidden.
    if (table)
        fillColumns();
    // Shown again so the fields also match the defaults when LoadSettings failed before reaching
    // its own showSettings.
    showSettings();
    applyRights();
}

bool TReportForm::LoadTemplate(int kind)
{
    // Cleared first, so a failed load also blocks preview with the template of an earlier report.
    TemplateLoaded = false;
    QString text;
    QString error;
    TNoteDataSet q;
    q.setSql(reportTemplateSql(kind));
    // The template text is the first field of the first row. No row, a database error and a parse
    // failure all end in the same warning, with the error as details.
    try {
        q.OpenMain();
        if (q.eof())
            error = QStringLiteral("REPORT_PRINT: no row DOCN=%1").arg(kind);
        else
            text = q.fieldAsString(0);
        q.close();
    } catch (const db::DbError &e) {
        error = e.message;
    }
    report::ReportTemplate t;
    if (error.isEmpty() && !report::parseTemplate(text, &t, &error))
        error = QStringLiteral("REPORT_PRINT: DOCN=%1: ").arg(kind) + error;
    if (!error.isEmpty()) {
        warnError(this, reportTemplateMissingText(), error);
        return false;
    }
    Template = t;
    TemplateLoaded = true;
    // Only a parsed template sets the printer's page layout and the page-size label.
    report::applyTemplatePage(Template, m_printer.get());
    showPageSize();
    return true;
}

bool TReportForm::LoadSettings(int number)
{
    QString docum;
    TNoteDataSet q;
    q.setSql(reportSettingsSql(number));
    try {
        q.OpenMain();
        // A missing row leaves docum empty, which the parser treats like any empty document.
        if (!q.eof())
            docum = q.fieldAsString(0);
        q.close();
    } catch (const db::DbError &e) {
        warnError(this, reportReadErrorText(e.message));
        return false;
    }
    ReportSettings read;
    QString error;
    // Empty keeps the current Settings; only Invalid warns and returns false, leaving Settings
    // untouched.
    switch (parseReportSettings(docum, &read, &error)) {
    case SettingsParse::Applied:
        Settings = read;
        break;
    case SettingsParse::Empty:
        break;   // the current records and the default templates stay
    case SettingsParse::Invalid:
        warnError(this, reportReadErrorText(error));
        return false;
    }
    showSettings();
    return true;
}

bool TReportForm::SaveSettings(int number)
{
    // The texts are taken from the memos first, so what is on screen is what gets saved.
    takeSettings();
    try {
        // The delete and the insert: both on both servers, or neither.
        ExecutePlan(reportSettingsSavePlan(number, Settings));
        return true;
    } catch (const db::DbError &e) {
        // The failing statement is shown as the warning's details.
        warnError(this, reportWriteErrorText(e.message), e.statement);
        return false;
    }
}

void TReportForm::showSettings()
{
    MemoTitle->setPlainText(Settings.title);
    MemoSummary->setPlainText(Settings.footer);
    const auto check = [](QButtonGroup *g, int code) {
        // A stored code whose index has no button leaves the group's current choice as it is.
        if (QAbstractButton *b = g->button(alignmentIndex(code)))
            b->setChecked(true);
    };
    check(rgTitle, Settings.fonts[AreaTitle].alignment);
    check(rgSummary, Settings.fonts[AreaFooter].alignment);
    check(rgTable, Settings.fonts[AreaTableText].alignment);
}

void TReportForm::takeSettings()
{
    // Only the texts are taken here; fonts and alignments already went into Settings when they
    // were chosen.
    Settings.title = MemoTitle->toPlainText();
    Settings.footer = MemoSummary->toPlainText();
}

// ---- graph options -------------------------------------------------------

QString TReportForm::graphSection() const
{
    // Each report number gets its own section, so graph options of different reports do not
    // overwrite each other.
    return TempTmpSectionPrefix() + QString::number(Number);
}

void TReportForm::loadGraphOptions()
{
    ini::IniFile file(TempTmpPath());
    file.load();
    // Reset before loading, so any option the section does not set keeps the default and not the
    // previous report's value.
    GraphOptions = {};
    GraphOptions.load(file, graphSection());
    showGraphOptions();
}

void TReportForm::saveGraphOptions()
{
    takeGraphOptions();
    ini::IniFile file(TempTmpPath());
    // The whole file is loaded first, so the other reports' sections are written back with this
    // one.
    file.load();
    GraphOptions.save(file, graphSection());
    file.save();
}

void TReportForm::showGraphOptions()
{
    cbPrintColor->setChecked(GraphOptions.printColor);
    seWidth->setValue(GraphOptions.widthMm);
    seHeight->setValue(GraphOptions.heightMm);
    for (int i = 0; i < 10; ++i)
        sePenWidth[size_t(i)]->setValue(GraphOptions.penWidths[size_t(i)]);
}

void TReportForm::takeGraphOptions()
{
    GraphOptions.printColor = cbPrintColor->isChecked();
    GraphOptions.widthMm = seWidth->value();
    GraphOptions.heightMm = seHeight->value();
    for (int i = 0; i < 10; ++i)
        GraphOptions.penWidths[size_t(i)] = sePenWidth[size_t(i)]->value();
}

// ---- buttons -------------------------------------------------------------

void TReportForm::bSaveClick()
{
    // The right is checked again here, not only by hiding the controls.
    if (!SessionUser().HasRight(26))
        return;
    // Graph options are written only for a graph report, and only when the database save
    // succeeded.
    if (SaveSettings(Number) && Kind == ReportKindGraph)
        saveGraphOptions();
}

void TReportForm::bRestoreClick()
{
    // Unsaved edits in the dialog are replaced by what is stored.
    LoadSettings(Number);
    if (Kind == ReportKindGraph)
        loadGraphOptions();
}

void TReportForm::chooseFont(ReportArea area)
{
    ReportFont &record = Settings.fonts[size_t(area)];
    bool ok = false;
    // The dialog opens at the area's current font. Cancel leaves the record as it was; OK replaces
    // the font but keeps its colour and alignment.
    const QFont chosen = QFontDialog::getFont(&ok, reportStyle(record).font.font(), this);
    if (ok)
        record = reportFontOf(chosen, record.color, record.alignment);
}

void TReportForm::showPageSize()
{
    const QPageLayout layout = m_printer->pageLayout();
    // The full page size in millimetres, rounded: an A4 portrait page reads "Страница 210 x 297
    // мм".
    const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    lbPageSize->setText(QStringLiteral("Страница %1 x %2 мм").arg(qRound(mm.width())).arg(qRound(mm.height())));
    // The blockers keep the toggled handlers from setting the orientation again while the buttons
    // follow the printer.
    QSignalBlocker a(rbPortrait), b(rbLandscape);
    rbPortrait->setChecked(!landscape);
    rbLandscape->setChecked(landscape);
}

void TReportForm::pageSetup()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    // The dialog edits the printer directly, and the label is refreshed whether it was accepted or
    // cancelled.
    dialog.exec();
    showPageSize();
}

void TReportForm::reportOptions()
{
    // "-" stands in for the template name when no template is loaded.
    QString text = QStringLiteral("Шаблон: ") + (TemplateLoaded ? Template.name : QStringLiteral("-"))
        + QStringLiteral("\nВид отчета: ") + QString::number(Kind) + QStringLiteral("\nНомер отчета: ")
        + QString::number(Number);
    ui::message(this, QStringLiteral("Параметры отчета"), text, ui::Icon::Information);
}

// ---- printing ------------------------------------------------------------

void TReportForm::PrintPreview()
{
    if (!TemplateLoaded)
        return;
    takeSettings();
    // The button stays disabled while the preview runs, so it cannot be started twice.
    bPreview->setEnabled(false);
    // One time stamp serves both title and footer, so they show the same moment.
    const QDateTime at = now();
    const QString title = expandTitle(Settings.title, NameText, UserText, at);
    const QString footer = expandFooter(Settings.footer, NameText, UserText, at);
    std::unique_ptr<report::TableData> data;
    if (Kind == ReportKindGraph) {
        takeGraphOptions();
        graph::PrintOptions options;
        options.printColor = GraphOptions.printColor;
        for (int i = 0; i < 10; ++i)
            options.penWidths[size_t(i)] = GraphOptions.penWidths[size_t(i)];
        // If the graph is deleted while the preview is open, the drawing call finds a null
        // QPointer and draws nothing.
        QPointer<TMyGraph> graph = m_graph;
        // The graph draws itself at 96 pixels per inch scaled to the page's
        // resolution: a picture of seWidth x seHeight millimetres.
        data = graphReportData(Settings, title, footer, QSizeF(GraphOptions.widthMm, GraphOptions.heightMm),
                               [graph, options](QPainter &p, const QRect &r) {
                                   if (graph)
                                       graph->DrawTo(&p, r, options);
                               });
    } else {
        // A table report prints only the columns whose boxes are ticked.
        data = tableReportData(m_table, tickedColumns(), Settings, title, footer);
    }
    report::preview(Template, *data, m_printer.get(), this);
    bPreview->setEnabled(true);
}

int TReportForm::showModal()
{
    return modalRunner()(*this);
}

std::function<int(QDialog &)> &TReportForm::modalRunner()
{
    // Returned by reference, so the runner can be replaced. The default uses the main window's
    // runModal when there is one, otherwise exec.
    static std::function<int(QDialog &)> runner = [](QDialog &d) {
        if (structure::Folv && structure::Folv->runModal)
            return structure::Folv->runModal(d);
        return d.exec();
    };
    return runner;
}

void TReportForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centred on activation.
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    // Centred over the parent's top-level window, or else the screen's free area. A 640 x 560
    // dialog over a window at 0, 0 sized 1280 x 1024 moves to 320, 232.
    const QRect area = over ? over->geometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (!area.isEmpty())
        move(area.center() - rect().center());
}

void TReportForm::closeEvent(QCloseEvent *e)
{
    // With m_graph null, a later preview of this report draws an empty picture until PrepareGraph
    // sets a graph again.
    m_graph = nullptr;   // the print source is released
    QDialog::closeEvent(e);
}

namespace monitor {

namespace {
QPointer<TReportForm> g_report;
} // namespace

TReportForm *reportWindow(QWidget *parent)
{
    // Owned by the main window, which lives for the whole run; the caller
    // only matters when there is none.
    if (!g_report)
        g_report = new TReportForm(structure::Folv ? static_cast<QWidget *>(structure::Folv) : parent);
    return g_report;
}

void registerPrintHandlers()
{
    // The journal's rows are printed as handed over, with no images. printNow goes straight to the
    // preview without showing the dialog.
    TActionForm::setPrintHandler([](QWidget *parent, const ActionListOutput &out) {
        TReportForm *w = reportWindow(parent);
        // the journal hands over only the rows to print
        w->PrepareList(ReportTable{out.captions, out.rows, {}}, out.reportNumber, out.secondHeader, out.title);
        if (out.printNow)
            w->PrintPreview();
        else
            w->showModal();
    });
    TLiveRawForm::setPrintHandler([](QWidget *parent, const LiveListOutput &out) {
        ReportTable table{out.captions, {}, {}};
        // With selectedOnly set, a row is kept only if selected holds true for it, and a missing
        // entry counts as not selected. Three rows with selected {true, false} keep row 0 alone.
        for (int r = 0; r < out.rows.size(); ++r)
            if (!out.selectedOnly || out.selected.value(r))
                table.rows << out.rows.at(r);
        TReportForm *w = reportWindow(parent);
        w->PrepareList(table, out.reportNumber, out.secondHeader, out.title);
        if (out.printNow)
            w->PrintPreview();
        else
            w->showModal();
    });
}

} // namespace monitor
