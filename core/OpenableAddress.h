#pragma once

#include <QString>

namespace lumivale {

// True for "mailto:", "tel:", "http://" or "https://" followed by a letter,
// digit or underscore and at least one more character. Whatever a page hands
// us must not become a way to launch local files or arbitrary scheme handlers.
bool isOpenableAddress(const QString &address);

} // namespace lumivale
