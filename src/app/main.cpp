/*
 * Prepares the process, creates the QApplication, loads the settings by creating their shared
 * store, logs the start and returns.
 */
#include "core/SettingsManager.h"
#include "platform/ProcessSetup.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    muralis::prepareProcessEnvironment();
    QApplication app(argc, argv);
    muralis::setApplicationIdentity();
    muralis::SettingsManager::shared(); // creating the store loads the settings
    qInfo().noquote() << "[App] Muralis started";
    return 0;
}
