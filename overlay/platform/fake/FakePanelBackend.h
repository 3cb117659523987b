/*
 * Stands in for a native panel by keeping its requests and answering from public fields that can
 * be set beforehand. Reading the mask or asking for the native window adds nothing to `calls`.
 */
#pragma once

#include "overlay/PanelBackend.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lumivale {

// Records every panel call, with its value, in the order made.
class FakePanelBackend : public PanelBackend {
public:
    QStringList calls;
    std::uint64_t mask = 0x0F;
    // When false, WindowPlacer::moveToMonitor() skips the level and ordering calls.
    bool nativeWindow = true;
    // While set, adoptPanelClass() fails with this text.
    std::optional<QString> adoptError;
    std::optional<QString> sharingError;

    Status adoptPanelClass() override;
    bool hasNativeWindow() const override { return nativeWindow; }
    void setFloatingPanel(bool floating) override;
    std::uint64_t styleMask() const override { return mask; }
    void setStyleMask(std::uint64_t newMask) override;
    Status setSharingType(std::uint64_t type) override;
    void setHidesOnDeactivate(bool hides) override;
    void setCanHide(bool canHide) override;
    void setWorksWhenModal(bool works) override;
    void setCollectionBehavior(std::uint64_t behavior) override;
    void setLevel(std::int64_t level) override;
    void orderFrontRegardless() override;
};

} // namespace lumivale
