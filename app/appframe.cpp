#include "app/appframe.h"

#include <QtCore/QCoreApplication>

#include <atomic>

namespace {
std::atomic<bool> g_terminated{false};
}

void TerminateApplication()
{
    g_terminated = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

bool ApplicationTerminated() { return g_terminated; }

void ResetApplicationTerminated() { g_terminated = false; }
