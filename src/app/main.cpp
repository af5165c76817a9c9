#include "platform/ProcessSetup.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    muralis::prepareProcessEnvironment();
    QApplication app(argc, argv);
    muralis::setApplicationIdentity();
    qInfo().noquote() << "[App] Muralis started";
    return 0;
}
