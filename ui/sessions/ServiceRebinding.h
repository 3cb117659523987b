#pragma once

#include <QObject>

namespace lumivale {

// A view model's services (the HTTP client, the bridge) are properties that
// QML sets, possibly more than once. This moves `receiver`'s connections
// from the service it is bound to onto `service`: every connection from the
// old one is dropped, and `connectTo` makes those to the new one.
template <typename Service, typename ConnectTo>
void rebindService(QObject *receiver, Service *&bound, Service *service, ConnectTo connectTo)
{
    if (service == bound)
        return;
    if (bound)
        QObject::disconnect(bound, nullptr, receiver, nullptr);
    bound = service;
    if (service)
        connectTo(service);
}

} // namespace lumivale
