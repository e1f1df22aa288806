/*
 * Reports the Caps Lock state and the active keyboard layout name. When built with X11 support and
 * running on an X11 connection, both come from the X server's XKB extension. Otherwise Caps Lock
 * falls back to CapsLockLedState, and the layout falls back to the language and territory of Qt's
 * input-method locale.
 */
#include "ui/KeyboardState.h"

#include "platform/KeyboardLeds.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QString>

#ifdef KARVOLA_HAVE_X11
// The X headers define macros that clash with Qt's names, so they come after every Qt header.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

std::optional<bool> X11CapsLockState()
{
    // The X11 native interface is null off the xcb platform, so on Wayland this yields no display
    // and the caller falls back.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    // The atom is interned once, on the first call's display, and reused on every later call.
    static const Atom capsLock = XInternAtom(display, "Caps Lock", False);
    int index = 0;
    Bool on = False;
    if (capsLock == None || !XkbGetNamedIndicator(display, capsLock, &index, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

QString X11KeyboardLayoutName()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return {};
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return {};
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return {};
    QString name;
    // The active group index is range-checked and must have a name atom before it is looked up.
    if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names &&
        state.group < XkbNumKbdGroups && keyboard->names->groups[state.group] != None) {
        if (char* atomName = XGetAtomName(display, keyboard->names->groups[state.group])) {
            name = QString::fromUtf8(atomName);
            XFree(atomName);
        }
    }
    // The keyboard description is freed together with its names, on both the found and not-found
    // paths.
    XkbFreeKeyboard(keyboard, 0, True);
    return name;
}

}  // namespace
#endif

std::optional<bool> CapsLockState()
{
#ifdef KARVOLA_HAVE_X11
    // Only a definite X11 answer is used; an unknown one falls through to the LED reading.
    if (const std::optional<bool> state = X11CapsLockState())
        return state;
#endif
    return CapsLockLedState();
}

QString ActiveKeyboardLayoutName()
{
#ifdef KARVOLA_HAVE_X11
    if (QString name = X11KeyboardLayoutName(); !name.isEmpty())
        return name;
#endif
    if (!qGuiApp)
        return {};
    const QLocale locale = QGuiApplication::inputMethod()->locale();
    // The C or "any" locale names no real language, so it gives an empty name rather than a
    // meaningless one.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return {};
    // For example, a German locale in Germany gives "German (Germany)".
    return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                         QLocale::territoryToString(locale.territory()));
}
