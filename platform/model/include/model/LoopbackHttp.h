#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// Blocking HTTP exchanges with the local model server, for worker threads. Each exchange makes
// its own libsoup session on the calling thread, so exchanges on different threads share
// nothing. Requests go straight to the address given: no proxy, no redirects followed (a
// redirect is just a status that is not 2xx), so a loopback URL cannot be bent elsewhere.
// Callers check that the URL is a loopback URL before calling.
namespace LoopbackHttp {

struct Response {
    unsigned status = 0; // 0 when the exchange failed before a status arrived
    std::string body;

    bool succeeded() const { return status >= 200 && status < 300; }
};

// GET when `jsonBody` is absent, POST of the JSON text otherwise. nullopt when the connection
// failed, timed out (no I/O for `timeout`) or a stop was requested.
std::optional<Response> exchange(std::string_view url, const std::optional<std::string>& jsonBody,
                                 std::chrono::seconds timeout, std::stop_token stop = {});

// POSTs `jsonBody` and reads the answer as a server-sent event stream, handing the payload of
// every "data:" line to `onData` as it arrives; `onData` returns false to stop reading.
// Returns the status (0 when the exchange failed or was stopped); the event lines are read
// only for a 2xx status.
unsigned streamEvents(std::string_view url, const std::string& jsonBody,
                      std::chrono::seconds timeout, std::stop_token stop,
                      const std::function<bool(std::string_view data)>& onData);

} // namespace LoopbackHttp
