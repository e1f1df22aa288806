/* Asks the compositor for an activation token and prints it, as a launcher does for the
 * program it starts. The token lives as long as this program's connection, so it stays
 * connected until its standard input closes. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

/* Bound during the first roundtrip; stays null when the compositor announces no activation global. */
static struct xdg_activation_v1* activation;
/* Heap copy of the token; once it is non-null, the dispatch loop ends. */
static char* token_text;

static void global_added(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version)
{
    (void)data;
    (void)version;
    /* Binds version 1 whatever version the compositor advertises. */
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void global_removed(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* text)
{
    (void)data;
    (void)token;
    /* The event's string is valid only during this callback, so it is copied. */
    token_text = strdup(text);
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(int argc, char** argv)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display to connect to\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    /* One roundtrip delivers the globals announced so far, so activation is set by now if the
       compositor offers it. */
    wl_display_roundtrip(display);
    if (!activation) {
        fprintf(stderr, "the compositor hands out no activation tokens\n");
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
    /* The optional first argument names the application the token is for. */
    if (argc > 1)
        xdg_activation_token_v1_set_app_id(token, argv[1]);
    xdg_activation_token_v1_commit(token);
    /* Blocks until events arrive; -1 means the connection failed, which ends the wait with no
       token. */
    while (!token_text && wl_display_dispatch(display) != -1) {
    }
    if (!token_text) {
        fprintf(stderr, "the compositor gave no token\n");
        return 1;
    }
    printf("%s\n", token_text);
    /* Flushed so a reader on a pipe gets the line at once. */
    fflush(stdout);
    /* Keeps the connection, and with it the token, until the reader closes this program's input. */
    while (getchar() != EOF) {
    }
    free(token_text);
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
