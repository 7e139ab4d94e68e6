/*
 * Keeps the process-wide request to end the run as an atomic flag, set by TerminateApplication,
 * read by ApplicationTerminated and cleared by ResetApplicationTerminated, and installs Qt's
 * Russian base translation at most once per process.
 */
#include "app/appframe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

#include <atomic>

namespace {
std::atomic<bool> g_terminated{false};
}

void TerminateApplication()
{
    g_terminated = true;
    // Without an application object only the flag is set, and start-up code that reads
    // ApplicationTerminated sees the request.
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

bool ApplicationTerminated() { return g_terminated; }

void ResetApplicationTerminated() { g_terminated = false; }

bool InstallQtTranslations()
{
    if (!QCoreApplication::instance())
        return false;
    // Holds the installed translator, so later calls return true without loading again; a failed
    // load leaves it null, so the next call tries again.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *t = new QTranslator(QCoreApplication::instance());
    // qtbase_ru holds the widgets' and dialogs' texts; qt_ru adds the rest
    // of the modules where present.
    if (!t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}
