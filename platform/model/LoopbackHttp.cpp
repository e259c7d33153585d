/*
 * Performs blocking HTTP requests with libsoup, one fresh session and message per call. exchange()
 * reads a whole reply body, while streamEvents() reads the reply line by line and passes each
 * server-sent-event data payload to a callback. A std::stop_token is bridged to the request's
 * GCancellable, so a stop from another thread aborts a blocking send or read; both calls report a
 * transport failure or a stop as no status.
 */
#include "model/LoopbackHttp.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <memory>

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// The per-exchange libsoup state: a session without a proxy, a message that never follows a
// redirect, and a cancellable that a stop request trips from any thread.
struct Exchange {
    GObjectPtr<SoupSession> session;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GCancellable> cancellable;

    static std::optional<Exchange> make(std::string_view url,
                                        const std::optional<std::string>& jsonBody,
                                        std::chrono::seconds timeout) {
        Exchange exchange;
        // The timeout bounds each blocking network operation in seconds, and idle connections are
        // dropped after one second.
        exchange.session.reset(
            soup_session_new_with_options("timeout", static_cast<guint>(timeout.count()),
                                          "idle-timeout", 1u, "proxy-resolver", nullptr, nullptr));
        std::string text(url);
        // A body makes the request a POST, otherwise a GET; soup_message_new gives null for a URL
        // it cannot parse, which becomes nullopt.
        exchange.message.reset(soup_message_new(jsonBody ? "POST" : "GET", text.c_str()));
        if (!exchange.message) {
            return std::nullopt;
        }
        soup_message_add_flags(exchange.message.get(), SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageHeaders* headers = soup_message_get_request_headers(exchange.message.get());
        soup_message_headers_replace(headers, "Accept", "application/json, text/event-stream");
        if (jsonBody) {
            GBytes* bytes = g_bytes_new(jsonBody->data(), jsonBody->size());
            soup_message_set_request_body_from_bytes(exchange.message.get(), "application/json",
                                                     bytes);
            // The message keeps its own reference to the body bytes, so the local one is dropped
            // here.
            g_bytes_unref(bytes);
        }
        exchange.cancellable.reset(g_cancellable_new());
        return exchange;
    }
};

// Trips the cancellable when a stop is requested (at once when it already was).
class StopBridge {
public:
    // std::stop_callback runs the lambda at once if a stop was already requested, else on the
    // thread that requests it; a token without stop state never runs it.
    StopBridge(std::stop_token stop, GCancellable* cancellable)
        : m_callback(std::move(stop), [cancellable] { g_cancellable_cancel(cancellable); }) {}

private:
    std::stop_callback<std::function<void()>> m_callback;
};

} // namespace

// Returns any HTTP status, errors included, with its body; only a failure to send or read, such as
// a stop, gives nullopt.
std::optional<LoopbackHttp::Response>
LoopbackHttp::exchange(std::string_view url, const std::optional<std::string>& jsonBody,
                       std::chrono::seconds timeout, std::stop_token stop) {
    std::optional<Exchange> exchange = Exchange::make(url, jsonBody, timeout);
    if (!exchange) {
        return std::nullopt;
    }
    // Declared after exchange, so it is destroyed first and its callback is unregistered before
    // the cancellable is released.
    StopBridge bridge(stop, exchange->cancellable.get());
    GError* error = nullptr;
    std::unique_ptr<GBytes, GBytesDeleter> bytes(soup_session_send_and_read(
        exchange->session.get(), exchange->message.get(), exchange->cancellable.get(), &error));
    if (!bytes) {
        g_clear_error(&error);
        return std::nullopt;
    }
    Response response;
    response.status = soup_message_get_status(exchange->message.get());
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (data != nullptr) {
        response.body.assign(data, size);
    }
    return response;
}

// Returns 0 when the request or a read failed, otherwise the HTTP status; a non-2xx status is
// returned unread, and onData returning false stops early but still returns the status.
unsigned LoopbackHttp::streamEvents(std::string_view url, const std::string& jsonBody,
                                    std::chrono::seconds timeout, std::stop_token stop,
                                    const std::function<bool(std::string_view data)>& onData) {
    std::optional<Exchange> exchange = Exchange::make(url, jsonBody, timeout);
    if (!exchange) {
        return 0;
    }
    StopBridge bridge(stop, exchange->cancellable.get());
    GError* error = nullptr;
    GObjectPtr<GInputStream> body(soup_session_send(
        exchange->session.get(), exchange->message.get(), exchange->cancellable.get(), &error));
    if (!body) {
        g_clear_error(&error);
        return 0;
    }
    // soup_session_send returns once the headers have arrived, so the status is known before the
    // body is read.
    const unsigned status = soup_message_get_status(exchange->message.get());
    if (status < 200 || status >= 300) {
        g_input_stream_close(body.get(), nullptr, nullptr);
        return status;
    }
    GObjectPtr<GDataInputStream> lines(g_data_input_stream_new(body.get()));
    g_data_input_stream_set_newline_type(lines.get(), G_DATA_STREAM_NEWLINE_TYPE_ANY);
    bool failed = false;
    while (true) {
        gsize length = 0;
        char* line = g_data_input_stream_read_line_utf8(lines.get(), &length,
                                                        exchange->cancellable.get(), &error);
        if (line == nullptr) {
            // End of the stream, or an error (including a stop and invalid UTF-8).
            failed = error != nullptr;
            g_clear_error(&error);
            break;
        }
        std::string_view text(line, length);
        bool keepReading = true;
        // Only data: lines reach onData, with the prefix and one following space removed; event
        // names, comments and blank lines are skipped.
        if (text.starts_with("data:")) {
            text.remove_prefix(5);
            if (text.starts_with(' ')) {
                text.remove_prefix(1);
            }
            keepReading = onData(text);
        }
        g_free(line);
        if (!keepReading) {
            break;
        }
    }
    // Closing the data stream also closes the body stream beneath it.
    g_input_stream_close(G_INPUT_STREAM(lines.get()), nullptr, nullptr);
    return failed ? 0 : status;
}
