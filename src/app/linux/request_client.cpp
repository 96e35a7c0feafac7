/*
 * The command line's side of the session-bus request. askRunningPivora sends a verb, port and JSON
 * flag to the running Pivora's Request method and turns the reply into a RemoteAnswer;
 * showRunningPivora asks it to bring up its window. Both use NO_AUTO_START, so a missing Pivora is
 * reported rather than launched, and both block for at most kAnswerWaitMs.
 */
#include "app/linux/request_client.h"

#include <cstring>
#include <string>

#include "app/linux/request_bus.h"
#include "remote/remote_wire.h"
#include "platform/linux/gio_handles.h"

namespace pivora {

namespace {
// A move is answered once the running Pivora's control has judged it, which
// it does within kMoveAnswerBoundMs.
constexpr gint kAnswerWaitMs = 10000;
}

RemoteAnswer askRunningPivora(GDBusConnection* bus, const RemoteRequest& request) {
    GError* failure = nullptr;
    // Arguments are packed as (yib), the signature the service checks; the reply must be (is).
    GVariantHandle reply(g_dbus_connection_call_sync(
        bus, request_bus::kName, request_bus::kPath, request_bus::kInterface, request_bus::kRequestMethod,
        g_variant_new("(yib)", static_cast<guchar>(request.verb), static_cast<gint32>(request.port),
                      static_cast<gboolean>(request.json)),
        G_VARIANT_TYPE("(is)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerWaitMs, nullptr, &failure));
    const GErrorHandle error(failure);
    // Both errors mean no program owns the name, so no Pivora runs in this session.
    if (error && (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                  g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)))
        return RemoteAnswer{exit_status::kNotRunning, "Pivora is not running.\n"};
    // Any other failure, such as a timeout or an unexpected reply type, yields the same exit
    // status with a different message.
    if (!reply) return RemoteAnswer{exit_status::kNotRunning, "Pivora did not answer.\n"};

    gint32 status = 0;
    const gchar* text = nullptr;
    // `&s` borrows the string from the reply, which stays alive until it is copied below.
    g_variant_get(reply.get(), "(i&s)", &status, &text);
    // Only the statuses a running Pivora gives; anything else did not come from one.
    if (!isAnswerStatus(status)) return RemoteAnswer{exit_status::kNotRunning, "Pivora did not answer.\n"};
    // strnlen caps the copy at kMaxAnswerSize bytes even if the text is longer.
    return RemoteAnswer{status, std::string(text, ::strnlen(text, remote_wire::kMaxAnswerSize))};
}

// nullopt whenever no reply came: no owner, a timeout or any error, which is not inspected.
std::optional<bool> showRunningPivora(GDBusConnection* bus) {
    GVariantHandle reply(g_dbus_connection_call_sync(bus, request_bus::kName, request_bus::kPath,
                                                     request_bus::kInterface, request_bus::kShowMethod, nullptr,
                                                     G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                     kAnswerWaitMs, nullptr, nullptr));
    if (!reply) return std::nullopt;
    gboolean shown = FALSE;
    g_variant_get(reply.get(), "(b)", &shown);
    return shown != FALSE;
}

}  // namespace pivora
