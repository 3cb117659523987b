#include "app/DesktopApplication.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    // The HUD's flat panels need nothing that only OpenGL draws, and a Qt
    // Quick window costs about half the memory with the software scene graph
    // (40 MB against 88 MB through Mesa on machines without a GPU).
    // QT_QUICK_BACKEND still picks another one.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return lumivale::runDesktopApplication(app);
}
