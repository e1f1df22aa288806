#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

// A Wayland compositor lets a window come forward only with an activation token it handed out.
// A launcher gives a program one (XDG_ACTIVATION_TOKEN); a copy started from a terminal has
// none, so it asks the compositor for a token of its own, to hand to the copy already running.
// The token stays valid while the connection that asked for it is open: the object keeps that
// connection until it goes. Whether the compositor then grants the focus is its own decision.
class CActivationTokenRequest {
public:
    // Asks the compositor that WAYLAND_DISPLAY names, waiting a few seconds at most. Without a
    // Wayland session, or where the compositor hands out no tokens, nothing is asked.
    CActivationTokenRequest();
    ~CActivationTokenRequest();
    CActivationTokenRequest(const CActivationTokenRequest&) = delete;
    CActivationTokenRequest& operator=(const CActivationTokenRequest&) = delete;

    // The token, empty when none was given.
    QByteArray Token() const { return m_token; }
    // Keeps the token valid a while longer, answering the compositor meanwhile: the copy it
    // was handed to uses it once its own event loop comes round, after it has replied.
    void KeepValidFor(std::chrono::milliseconds span);

private:
    struct Connection;
    std::unique_ptr<Connection> m_pConnection;
    QByteArray m_token;
};
