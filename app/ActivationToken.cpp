/*
 * Asks the Wayland compositor for an xdg-activation token when built with
 * KARVOLA_WAYLAND_ACTIVATION; otherwise the constructor does nothing and the token stays empty.
 * The constructor connects, binds the activation global during one roundtrip, requests a token
 * tagged with the desktop entry id, and dispatches events until TokenDone fires or the answer time
 * runs out. Connection owns every Wayland object, and its destructor releases them. It is kept in
 * m_pConnection only when a token came, so KeepValidFor can go on answering the compositor on it.
 */
#include "app/ActivationToken.h"

#include "app/DisplaySession.h"

#ifdef KARVOLA_WAYLAND_ACTIVATION
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <poll.h>

#include <chrono>
#include <cstring>
#endif

#ifdef KARVOLA_WAYLAND_ACTIVATION

namespace {

// How long the compositor may take to answer before the copy goes on without a token.
constexpr std::chrono::milliseconds kAnswerTime{3000};

}  // namespace

// TokenDone writes given and done from inside Dispatch's dispatch calls on this same thread, so
// Dispatch sees them as soon as those calls return.
struct CActivationTokenRequest::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    xdg_activation_v1* activation = nullptr;
    xdg_activation_token_v1* token = nullptr;
    QByteArray given;
    bool done = false;

    // Each pointer may still be null because the constructor stops early at several points.
    // Objects are destroyed in reverse order of creation, and the display is disconnected last.
    ~Connection()
    {
        if (token)
            xdg_activation_token_v1_destroy(token);
        if (activation)
            xdg_activation_v1_destroy(activation);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    static void GlobalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<Connection*>(data);
        // Only the first advertised xdg_activation_v1 global is bound, at version 1; any later
        // announcement is ignored.
        if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !self->activation)
            self->activation =
                static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
    static void GlobalRemoved(void*, wl_registry*, uint32_t) {}
    // Copies the compositor's token text into given and sets done, which ends Dispatch's waiting
    // loop.
    static void TokenDone(void* data, xdg_activation_token_v1*, const char* text)
    {
        auto* self = static_cast<Connection*>(data);
        self->given = QByteArray(text);
        self->done = true;
    }

    // Dispatches the compositor's events until the token came or the time is up; with
    // untilDone false, until the time is up.
    bool Dispatch(std::chrono::milliseconds span, bool untilDone = true)
    {
        // The deadline is fixed once, so several polls together share one span rather than each
        // waiting the full span.
        const auto deadline = std::chrono::steady_clock::now() + span;
        while (!untilDone || !done) {
            // prepare_read fails while events are already queued; those are dispatched first, and
            // TokenDone may fire here.
            while (wl_display_prepare_read(display) != 0) {
                if (wl_display_dispatch_pending(display) < 0)
                    return false;
                if (untilDone && done)
                    return true;
            }
            // Sends the commit request and any replies before blocking in poll.
            wl_display_flush(display);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait{wl_display_get_fd(display), POLLIN, 0};
            // After a successful prepare_read, the read must be cancelled on timeout or poll
            // failure. Running out of time is a failure while waiting for the token, but the
            // expected end when only keeping the connection alive.
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                wl_display_cancel_read(display);
                return !untilDone;
            }
            // A broken connection ends the wait with false.
            if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
                return false;
        }
        return true;
    }
};

CActivationTokenRequest::CActivationTokenRequest()
{
    // Without a Wayland session m_token stays empty and no connection is kept.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // Every early return destroys this Connection, which disconnects from the display.
    auto connection = std::make_unique<Connection>();
    connection->display = wl_display_connect(nullptr);
    if (!connection->display)
        return;
    // The listeners are static so they outlive this call. Their data pointer stays valid after the
    // move into m_pConnection, because moving the unique_ptr does not move the Connection.
    static const wl_registry_listener registryListener = {&Connection::GlobalAdded, &Connection::GlobalRemoved};
    static const xdg_activation_token_v1_listener tokenListener = {&Connection::TokenDone};
    connection->registry = wl_display_get_registry(connection->display);
    wl_registry_add_listener(connection->registry, &registryListener, connection.get());
    // The roundtrip makes the registry announce its globals, so activation is set only if the
    // compositor offers it.
    if (wl_display_roundtrip(connection->display) < 0 || !connection->activation)
        return;
    connection->token = xdg_activation_v1_get_activation_token(connection->activation);
    xdg_activation_token_v1_add_listener(connection->token, &tokenListener, connection.get());
    // The desktop entry's id, so that the compositor knows whose window the token is for.
    xdg_activation_token_v1_set_app_id(connection->token, kDesktopEntryId);
    xdg_activation_token_v1_commit(connection->token);
    // On timeout or connection error no token is kept.
    if (!connection->Dispatch(kAnswerTime))
        return;
    m_token = connection->given;
    m_pConnection = std::move(connection);
}

void CActivationTokenRequest::KeepValidFor(std::chrono::milliseconds span)
{
    // Does nothing when no token was obtained. Otherwise it dispatches for the whole span, even
    // though done is already set.
    if (m_pConnection)
        m_pConnection->Dispatch(span, false);
}

#else

// An empty Connection lets the unique_ptr member compile when Wayland support is left out.
struct CActivationTokenRequest::Connection {};

CActivationTokenRequest::CActivationTokenRequest() = default;

void CActivationTokenRequest::KeepValidFor(std::chrono::milliseconds)
{
}

#endif

// The destructor is defined here, where Connection is complete, as unique_ptr's deleter requires.
CActivationTokenRequest::~CActivationTokenRequest() = default;
