/*
 * Runs the answerpanel Qt Quick tests with QmlTestServices as setup and three static QML plugins.
 */
#include "tests/support/QmlTestServices.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AnswerPlugin)

QUICK_TEST_MAIN_WITH_SETUP(answerpanel, lumivale::QmlTestServices)
