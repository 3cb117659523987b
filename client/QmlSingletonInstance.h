#pragma once

#include <QDebug>
#include <QJSEngine>

namespace lumivale {

// The object that the application builds at start-up (with its
// dependencies) and hands to QML as a singleton: the class's static
// create() returns it, and QML never owns it.
template <typename T> class QmlSingletonInstance {
public:
    static void set(T *instance) { s_instance = instance; }

    static T *get()
    {
        if (!s_instance)
            qCritical("A QML singleton was used before the application registered its instance");
        else
            QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }

private:
    static inline T *s_instance = nullptr;
};

} // namespace lumivale
