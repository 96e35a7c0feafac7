/*
 * Serves the command line's requests and the Show call on the session bus. start() registers the
 * object, then asks for the well-known name without queuing and succeeds only as primary owner.
 * onCall answers Show at once and checks Request's arguments before handing a RemoteRequest to
 * answer_ with a Reply. The Reply holds a shared PendingCall that returns the invocation exactly
 * once, with an error if it is never answered. The destructor unregisters the object and releases
 * the name if owned.
 */
#include "app/linux/request_service.h"

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "app/linux/request_bus.h"
#include "platform/linux/gio_handles.h"

namespace pivora {

namespace {

// Request takes (yib) and returns (is), matching what askRunningPivora sends and expects.
constexpr const char* kIntrospection =
    "<node>"
    "  <interface name='org.pivora.Pivora1'>"
    "    <method name='Request'>"
    "      <arg type='y' name='verb' direction='in'/>"
    "      <arg type='i' name='port' direction='in'/>"
    "      <arg type='b' name='json' direction='in'/>"
    "      <arg type='i' name='exitStatus' direction='out'/>"
    "      <arg type='s' name='text' direction='out'/>"
    "    </method>"
    "    <method name='Show'>"
    "      <arg type='b' name='shown' direction='out'/>"
    "    </method>"
    "  </interface>"
    "</node>";

// org.freedesktop.DBus.RequestName's flag and answer.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
// Bounds each blocking call to the bus daemon itself.
constexpr gint kBusCallMs = 5000;

struct NodeInfoRelease {
    void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};

// A call to answer: the invocation is the caller's one chance of a reply,
// and each of its return functions takes it over. One never answered is
// answered with an error as it goes, so the caller is not left waiting.
class PendingCall {
public:
    explicit PendingCall(GDBusMethodInvocation* invocation) : invocation_(invocation) {}
    // Runs when the last copy of the Reply is dropped; an unanswered caller gets an error instead
    // of waiting out its timeout.
    ~PendingCall() {
        if (invocation_ != nullptr)
            g_dbus_method_invocation_return_error_literal(invocation_, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                          "Pivora stopped before it answered");
    }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    void answer(const RemoteAnswer& answer) {
        // Only the first answer is sent; std::exchange below clears the invocation so later calls
        // do nothing.
        if (invocation_ == nullptr) return;
        // A D-Bus string must be UTF-8 throughout; the answer is, but a name
        // the system gave is never trusted that far.
        const GCharHandle text(g_utf8_make_valid(answer.text.data(), static_cast<gssize>(answer.text.size())));
        GVariant* value = g_variant_new("(is)", static_cast<gint32>(answer.exitStatus), text.get());
        g_dbus_method_invocation_return_value(std::exchange(invocation_, nullptr), value);
    }

private:
    GDBusMethodInvocation* invocation_;
};

}  // namespace

RequestService::RequestService(GDBusConnection* bus, std::function<void(const RemoteRequest&, Reply)> answer,
                               std::function<bool()> show)
    : bus_(bus), answer_(std::move(answer)), show_(std::move(show)) {}

RequestService::~RequestService() {
    // Unregistered first, so no call arrives while the name is given up; ReleaseName's reply is
    // ignored.
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    if (!ownsName_) return;
    GVariantHandle released(g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", request_bus::kName), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallMs, nullptr, nullptr));
}

bool RequestService::start() {
    // Static because the vtable must outlive the registration; only method calls are handled, with
    // no properties.
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    const std::unique_ptr<GDBusNodeInfo, NodeInfoRelease> node(
        g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    if (!node) return false;
    // The object first: a request may come the moment the name is ours.
    registration_ = g_dbus_connection_register_object(bus_, request_bus::kPath, node->interfaces[0], &vtable, this,
                                                      nullptr, nullptr);
    if (registration_ == 0) return false;
    GVariantHandle reply(g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", request_bus::kName, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kBusCallMs, nullptr, nullptr));
    guint32 result = 0;
    // With no reply, result stays 0 and is not kPrimaryOwner. An answer other than kPrimaryOwner,
    // for example when another Pivora holds the name, also gives false.
    if (reply) g_variant_get(reply.get(), "(u)", &result);
    ownsName_ = result == kPrimaryOwner;
    return ownsName_;
}

void RequestService::onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<RequestService*>(self);
    if (std::strcmp(method, request_bus::kShowMethod) == 0) {
        // Without a show function the answer is false.
        const bool shown = service->show_ && service->show_();
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", static_cast<gboolean>(shown)));
        return;
    }
    // The bus checked the signature against the introspection; the values are the caller's own.
    guchar verb = 0;
    gint32 port = 0;
    gboolean json = FALSE;
    if (std::strcmp(method, request_bus::kRequestMethod) == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(yib)")))
        g_variant_get(parameters, "(yib)", &verb, &port, &json);
    const std::optional<RemoteRequest> request = checkedRequest(verb, port, json != FALSE);
    if (!request) {
        g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                      "no such request");
        return;
    }
    // Shared so the copyable std::function can carry it; the PendingCall lives until the last copy
    // of the reply goes.
    const auto call = std::make_shared<PendingCall>(invocation);
    service->answer_(*request, [call](const RemoteAnswer& answer) { call->answer(answer); });
}

}  // namespace pivora
