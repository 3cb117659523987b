#include "overlay/platform/cocoa/CocoaPanelBackend.h"

#include "overlay/QtPlatformWindow.h"
#include "overlay/platform/cocoa/CocoaWindowHandle.h"

#import <AppKit/AppKit.h>
#include <objc/runtime.h>

#include <mutex>
#include <string>

namespace lumivale {

namespace {

std::once_flag registerPanelClass;

BOOL canBecomeKeyWindow(id, SEL)
{
    return YES;
}

void registerFloatingPanelClass()
{
    Class panel = objc_getClass("NSPanel");
    if (!panel)
        return;
    Class floatingPanel = objc_allocateClassPair(panel, "LumivaleFloatingPanel", 0);
    if (!floatingPanel)
        return;
    static const std::string boolMethodTypes = std::string(@encode(BOOL)) + "@:";
    class_addMethod(floatingPanel, @selector(canBecomeKeyWindow), reinterpret_cast<IMP>(canBecomeKeyWindow),
        boolMethodTypes.c_str());
    class_addMethod(floatingPanel, @selector(canBecomeMainWindow), reinterpret_cast<IMP>(canBecomeKeyWindow),
        boolMethodTypes.c_str());
    objc_registerClassPair(floatingPanel);
}

Class floatingPanelClass()
{
    std::call_once(registerPanelClass, registerFloatingPanelClass);
    Class panelClass = objc_getClass("LumivaleFloatingPanel");
    if (!panelClass)
        panelClass = objc_getClass("NSPanel");
    if (!panelClass)
        qFatal("Failed to obtain NSPanel class");
    return panelClass;
}

NSPanel *panelOf(QWindow *window)
{
    return static_cast<NSPanel *>(nsWindowOf(window));
}

} // namespace

CocoaPanelBackend::CocoaPanelBackend(QWindow *window)
    : m_window(window)
{
}

Status CocoaPanelBackend::adoptPanelClass()
{
    NSWindow *window = nsWindowOf(m_window);
    if (!window)
        return Status::failure(windowGoneError());
    Class panelClass = floatingPanelClass();
    object_setClass(window, panelClass);
    // No Dock entry and no place in the application switcher.
    [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
    return {};
}

bool CocoaPanelBackend::hasNativeWindow() const
{
    return m_window && m_window->handle();
}

void CocoaPanelBackend::setFloatingPanel(bool floating)
{
    [panelOf(m_window) setFloatingPanel:floating];
}

std::uint64_t CocoaPanelBackend::styleMask() const
{
    return [panelOf(m_window) styleMask];
}

void CocoaPanelBackend::setStyleMask(std::uint64_t mask)
{
    [panelOf(m_window) setStyleMask:static_cast<NSWindowStyleMask>(mask)];
}

Status CocoaPanelBackend::setSharingType(std::uint64_t type)
{
    [panelOf(m_window) setSharingType:static_cast<NSWindowSharingType>(type)];
    return {};
}

void CocoaPanelBackend::setHidesOnDeactivate(bool hides)
{
    [panelOf(m_window) setHidesOnDeactivate:hides];
}

void CocoaPanelBackend::setCanHide(bool canHide)
{
    [panelOf(m_window) setCanHide:canHide];
}

void CocoaPanelBackend::setWorksWhenModal(bool works)
{
    [panelOf(m_window) setWorksWhenModal:works];
}

void CocoaPanelBackend::setCollectionBehavior(std::uint64_t behavior)
{
    [panelOf(m_window) setCollectionBehavior:static_cast<NSWindowCollectionBehavior>(behavior)];
}

void CocoaPanelBackend::setLevel(std::int64_t level)
{
    [panelOf(m_window) setLevel:static_cast<NSWindowLevel>(level)];
}

void CocoaPanelBackend::orderFrontRegardless()
{
    [panelOf(m_window) orderFrontRegardless];
}

} // namespace lumivale
