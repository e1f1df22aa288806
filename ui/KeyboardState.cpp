#include "ui/KeyboardState.h"

#include "platform/KeyboardLeds.h"

#ifdef KARVOLA_HAVE_X11
// The X headers define macros that clash with Qt's names, so they come after every Qt header.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

std::optional<bool> X11CapsLockState()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    static const Atom capsLock = XInternAtom(display, "Caps Lock", False);
    int index = 0;
    Bool on = False;
    if (capsLock == None || !XkbGetNamedIndicator(display, capsLock, &index, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

}  // namespace
#endif

std::optional<bool> CapsLockState()
{
#ifdef KARVOLA_HAVE_X11
    if (const std::optional<bool> state = X11CapsLockState())
        return state;
#endif
    return CapsLockLedState();
}
