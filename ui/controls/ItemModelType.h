#pragma once

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

namespace lumivale {

// The screens' list models reach QML as QAbstractItemModel properties; Qt
// 6.4 describes no such type to its QML tools, so this module does.
struct ItemModelType {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace lumivale
