/*
 * Turns each panel request into a line of text in `calls`, made of the method's name and its value
 * if it has one, so that both the order and the arguments can be compared afterwards. Only the
 * style mask is also kept as state, and two requests can be made to fail through the error fields.
 */
#include "overlay/platform/fake/FakePanelBackend.h"

namespace lumivale {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

Status FakePanelBackend::adoptPanelClass()
{
    // Recorded before the error is looked at, so a failed attempt shows in the list too.
    calls.append(QStringLiteral("adoptPanelClass"));
    if (adoptError)
        return Status::failure(*adoptError);
    return {};
}

void FakePanelBackend::setFloatingPanel(bool floating)
{
    calls.append(QStringLiteral("setFloatingPanel ") + flag(floating));
}

void FakePanelBackend::setStyleMask(std::uint64_t newMask)
{
    mask = newMask;
    // The number is written in lower-case hexadecimal without padding: 0x0F is recorded as
    // "setStyleMask 0xf".
    calls.append(QStringLiteral("setStyleMask 0x%1").arg(newMask, 0, 16));
}

Status FakePanelBackend::setSharingType(std::uint64_t type)
{
    calls.append(QStringLiteral("setSharingType %1").arg(type));
    if (sharingError)
        return Status::failure(*sharingError);
    return {};
}

void FakePanelBackend::setHidesOnDeactivate(bool hides)
{
    calls.append(QStringLiteral("setHidesOnDeactivate ") + flag(hides));
}

void FakePanelBackend::setCanHide(bool canHide)
{
    calls.append(QStringLiteral("setCanHide ") + flag(canHide));
}

void FakePanelBackend::setWorksWhenModal(bool works)
{
    calls.append(QStringLiteral("setWorksWhenModal ") + flag(works));
}

void FakePanelBackend::setCollectionBehavior(std::uint64_t behavior)
{
    calls.append(QStringLiteral("setCollectionBehavior %1").arg(behavior));
}

void FakePanelBackend::setLevel(std::int64_t level)
{
    calls.append(QStringLiteral("setLevel %1").arg(level));
}

void FakePanelBackend::orderFrontRegardless()
{
    calls.append(QStringLiteral("orderFrontRegardless"));
}

} // namespace lumivale
