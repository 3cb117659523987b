#pragma once

#include "core/Result.h"

#include <QUrl>

namespace lumivale {

// The one rule for where a bearer token may travel: over https or wss, or
// in the clear only to this machine (a loopback address or "localhost").
// Every request that would carry the token asks first; a refusal is logged
// (without the token) and the request must not be made.
Status checkBearerTransport(const QUrl &url);

// The address with its query and fragment cut off, for log lines: the
// token check and the realtime socket carry the token in the query.
QString loggableAddress(const QUrl &url);

} // namespace lumivale
