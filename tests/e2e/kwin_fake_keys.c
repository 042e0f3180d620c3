// Key presses into KWin through its fake-input protocol, as a user's keyboard would make
// them: KWin runs them through its own input handling, global shortcuts included. Built by
// the KDE tests (kde_desktop.py) against the protocol description Debian ships.
//
// KWin offers the protocol only to programs whose desktop file names it in
// X-KDE-Wayland-Interfaces, matched by the path of the executable. Reads lines from standard
// input: "KEY STATE" (a Linux input key code; 1 pressed, 0 released) sends one key event,
// "sync" waits until KWin has taken everything sent so far and answers "synced". Prints
// "ready" once connected, or says why not on standard error and ends with 1.

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data;
    // Key events came with version 4 of the protocol.
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "kwin_fake_keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (fake_input == NULL) {
        fprintf(stderr, "kwin_fake_keys: the compositor offers this program no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "Lorvane's tests", "key presses of the end-to-end tests");
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "kwin_fake_keys: the compositor closed the connection\n");
        return 1;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    puts("ready");

    char line[64];
    while (fgets(line, sizeof line, stdin) != NULL) {
        unsigned key, state;
        if (strcmp(line, "sync\n") == 0) {
            if (wl_display_roundtrip(display) < 0) return 1;
            puts("synced");
        } else if (sscanf(line, "%u %u", &key, &state) == 2) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, key, state);
            wl_display_flush(display);
        } else {
            fprintf(stderr, "kwin_fake_keys: not understood: %s", line);
            return 1;
        }
    }
    wl_display_disconnect(display);
    return 0;
}
