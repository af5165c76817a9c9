/*
 * Asks the Wayland compositor for an xdg-activation token over a connection that is opened and
 * closed within one call. A registry listener binds the xdg_activation_v1 global during the first
 * round trip. A token object is then requested, tagged with the app id when one is given, and
 * committed. Its done event stores the text in the stack Session that both listeners share, and
 * everything created is destroyed before returning, so only the returned QString outlives the
 * call.
 */
#include "platform/XdgActivationToken.h"

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

#include <cstring>

namespace muralis {
namespace {

// The compositor answers a committed request at once; a few round trips suffice.
constexpr int kRoundtrips = 3;

struct Session {
    xdg_activation_v1* activation = nullptr;
    QString token;
    bool done = false;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* session = static_cast<Session*>(data);
    // Only the first advertised activation global is bound, at version 1; later ones are ignored.
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !session->activation)
        session->activation
            = static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t)
{}

const wl_registry_listener kRegistryListener{global, globalRemove};

void tokenDone(void* data, xdg_activation_token_v1*, const char* token)
{
    auto* session = static_cast<Session*>(data);
    session->token = QString::fromUtf8(token);
    session->done = true;
}

const xdg_activation_token_v1_listener kTokenListener{tokenDone};

} // namespace

QString requestXdgActivationToken(const QString& appId)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return {};
    Session session;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &session);
    // This one round trip delivers the registry's globals, so global() has set session.activation
    // before the check below if the compositor offers the protocol.
    wl_display_roundtrip(display);
    if (session.activation) {
        xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(session.activation);
        xdg_activation_token_v1_add_listener(token, &kTokenListener, &session);
        if (!appId.isEmpty())
            xdg_activation_token_v1_set_app_id(token, appId.toUtf8().constData());
        xdg_activation_token_v1_commit(token);
        // Stops once tokenDone has run, after three round trips, or when the connection fails; if
        // no answer came, session.token stays empty and that is what is returned.
        for (int i = 0; i < kRoundtrips && !session.done; ++i)
            if (wl_display_roundtrip(display) < 0)
                break;
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(session.activation);
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return session.token;
}

} // namespace muralis
