#include "app/DesktopApplication.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return lumivale::runDesktopApplication(app);
}
