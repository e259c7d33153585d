/*
 * The constructor binds a listening socket to a system-chosen loopback port and starts an acceptor
 * thread, which starts one worker thread per connection. Each worker reads one request and records
 * it. It then picks the next scripted reply for its method and path under m_lock and writes it,
 * and the connection is closed. Routes, recorded requests and the stopping flag are shared with
 * the test thread and are only touched under m_lock. The destructor sets the flag, wakes delayed
 * workers through m_wake and shuts the listener so accept fails. It joins the acceptor before the
 * workers, so m_workers has stopped growing when it is joined.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of everything that talks to the local model
// server. Each route answers with a scripted list of replies (the last one repeats); replies
// can be delayed, streamed as server-sent events, or cut off. Requests are recorded so a test
// can read what the client sent. Header-only so any test suite can use it without build
// changes.
//
//     ScriptedModelServer server;
//     server.route("GET", "/v1/models", {ScriptedModelServer::json(200,
//     R"({"data":[{"id":"m"}]})")}); LoopbackModelConfig config; config.baseUrls =
//     {server.baseUrl()};

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class ScriptedModelServer {
public:
    struct Reply {
        // Written as is into the status line, whose reason phrase is always "Scripted".
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        // Extra header lines, written in this order after Content-Type and Connection and before
        // Content-Length.
        std::vector<std::pair<std::string, std::string>> headers;
        std::chrono::milliseconds delay{0};    // before the status line is sent
        std::vector<std::string> events;       // when set: a server-sent event stream of these
                                               // "data:" payloads instead of `body`
        std::chrono::milliseconds eventGap{0}; // between events
        bool hangUp = false;                   // close the connection without answering
    };

    struct Request {
        std::string method;
        std::string path;
        std::string body;
        // Parses with exceptions off, so a body that is not JSON gives a discarded value instead
        // of throwing; check it with is_discarded().
        nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    };

    ScriptedModelServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one was
        // given.
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, once the listener and m_port are ready, because the acceptor uses the
        // listener at once.
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedModelServer() {
        {
            std::scoped_lock guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // The acceptor is the only thread that adds to m_workers, so it must be joined before the
        // workers are walked.
        m_acceptor.join();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }

    ScriptedModelServer(const ScriptedModelServer&) = delete;
    ScriptedModelServer& operator=(const ScriptedModelServer&) = delete;

    int port() const { return m_port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string baseUrl() const { return origin() + "/v1"; }

    // Replies for METHOD PATH, used in order; the last one answers every later request.
    void route(const std::string& method, const std::string& path, std::vector<Reply> replies) {
        std::scoped_lock guard(m_lock);
        // Replacing a route also resets its cursor, so the new list starts again from its first
        // reply.
        m_routes[method + " " + path] = Route{std::move(replies), 0};
    }

    std::vector<Request> requests() const {
        std::scoped_lock guard(m_lock);
        return m_requests;
    }
    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> matching;
        // Iterates over a copy taken under the lock, so requests arriving meanwhile are not seen
        // and the copies can be moved out.
        for (Request& request : requests()) {
            if (request.path == path) {
                matching.push_back(std::move(request));
            }
        }
        return matching;
    }

    // Reply builders for the OpenAI-compatible protocol.
    static Reply json(int status, std::string body) {
        Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }
    static Reply models(const std::vector<std::string>& ids) {
        nlohmann::json data = nlohmann::json::array();
        for (const std::string& id : ids) {
            // Example: ids {"a","b"} give
            // {"object":"list","data":[{"id":"a","object":"model"},{"id":"b","object":"model"}]}.
            data.push_back({{"id", id}, {"object", "model"}});
        }
        return json(200, nlohmann::json{{"object", "list"}, {"data", data}}.dump());
    }
    // A chat completion whose assistant message has `content` as its text.
    static Reply chatAnswer(const std::string& content) {
        nlohmann::json message = {{"role", "assistant"}, {"content", content}};
        return json(200, completion(message, "stop").dump());
    }
    // A chat completion that asks for one tool call.
    static Reply toolCall(const std::string& id, const std::string& name,
                          const std::string& argumentsJson) {
        nlohmann::json call = {{"id", id},
                               {"type", "function"},
                               {"function", {{"name", name}, {"arguments", argumentsJson}}}};
        // content is null and the single call sits in a one-element tool_calls array;
        // finish_reason is "tool_calls".
        nlohmann::json message = {
            {"role", "assistant"}, {"content", nullptr}, {"tool_calls", {call}}};
        return json(200, completion(message, "tool_calls").dump());
    }
    // A streamed chat completion delivering `pieces` of content, then the finish and [DONE].
    static Reply streamedAnswer(const std::vector<std::string>& pieces,
                                std::chrono::milliseconds gap = std::chrono::milliseconds(0)) {
        // Example: pieces {"Hel","lo"} give four events: two chunks whose delta holds the content,
        // an empty-delta chunk with finish_reason "stop", and the literal [DONE].
        Reply reply;
        reply.contentType = "text/event-stream";
        for (const std::string& piece : pieces) {
            reply.events.push_back(chunk({{"content", piece}}, nullptr).dump());
        }
        reply.events.push_back(chunk(nlohmann::json::object(), "stop").dump());
        reply.events.push_back("[DONE]");
        reply.eventGap = gap;
        return reply;
    }
    // finishReason is JSON null for content chunks and a string for the closing one; the single
    // choice always has index 0.
    static nlohmann::json chunk(const nlohmann::json& delta, const nlohmann::json& finishReason) {
        return {{"object", "chat.completion.chunk"},
                {"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finishReason}}}}};
    }

    // A loopback port nothing listens on: connecting to it is refused.
    static int refusedPort() {
        // Binding to port 0 makes the system hand out a free port; closing the probe leaves that
        // port with no listener.
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

private:
    struct Route {
        std::vector<Reply> replies;
        // Index of the next reply to use; it keeps counting past the end of the list and serve
        // clamps it to the last reply.
        std::size_t next = 0;
    };

    static nlohmann::json completion(const nlohmann::json& message, const char* finishReason) {
        return {
            {"id", "chatcmpl-test"},
            {"object", "chat.completion"},
            {"choices", {{{"index", 0}, {"message", message}, {"finish_reason", finishReason}}}}};
    }

    void acceptLoop() {
        while (true) {
            int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) {
                return; // the listener was shut down
            }
            // The stopping check and the new worker share one hold of the lock, so once the
            // destructor has set m_stopping no further worker is started.
            std::scoped_lock guard(m_lock);
            if (m_stopping) {
                ::close(connection);
                return;
            }
            // A client that connects and never finishes its request must not hold up shutdown.
            timeval limit{5, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            m_workers.emplace_back([this, connection] {
                serve(connection);
                ::close(connection);
            });
        }
    }

    // Waits `duration` unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock hold(m_lock);
        // wait_for with a predicate returns the predicate's value, which is true when stopping,
        // hence the negation; a zero duration returns at once unless stopping.
        return !m_wake.wait_for(hold, duration, [this] { return m_stopping; });
    }

    static bool sendAll(int connection, const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL keeps a client that already closed from raising SIGPIPE; the send fails
            // instead and false is returned.
            ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    static bool readRequest(int connection, Request& request) {
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        // Reads until the blank line ending the headers has arrived; any bytes after it already
        // belong to the body.
        while (headerEnd == std::string::npos) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(n));
            headerEnd = data.find("\r\n\r\n");
        }
        std::string head = data.substr(0, headerEnd);
        // For the request line "GET /v1/models HTTP/1.1" the method is "GET" and the path
        // "/v1/models", any query string included.
        std::size_t firstSpace = head.find(' ');
        std::size_t secondSpace = head.find(' ', firstSpace + 1);
        request.method = head.substr(0, firstSpace);
        request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::size_t contentLength = 0;
        std::string lower = head;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (std::size_t at = lower.find("content-length:"); at != std::string::npos) {
            // 15 is the length of "content-length:", and stoul skips the spaces after the colon;
            // only the first such header counts, and without one the body is just what came with
            // the headers.
            contentLength = std::stoul(lower.substr(at + 15));
        }
        request.body = data.substr(headerEnd + 4);
        // Reads on until Content-Length bytes are there; a connection closed or timed out first
        // drops the request before it is recorded.
        while (request.body.size() < contentLength) {
            ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void serve(int connection) {
        Request request;
        if (!readRequest(connection, request)) {
            return;
        }
        Reply reply;
        {
            std::scoped_lock guard(m_lock);
            // Recorded before a route is chosen, so requests answered with 404 also appear in
            // requests().
            m_requests.push_back(request);
            auto found = m_routes.find(request.method + " " + request.path);
            if (found == m_routes.end() || found->second.replies.empty()) {
                reply = json(404, R"({"error":{"message":"not found"}})");
            } else {
                Route& route = found->second;
                // Example: with three replies and next at 5, min(5, 2) picks the last reply again.
                reply = route.replies[std::min(route.next, route.replies.size() - 1)];
                ++route.next;
            }
        }
        // The delay is waited before a hang-up as well, so a hang-up can come late; a stop during
        // the delay ends the worker without answering.
        if (!pause(reply.delay) || reply.hangUp) {
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n" +
                           "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        if (reply.events.empty()) {
            // Content-Length together with Connection: close lets the client read exactly the body
            // before the worker closes the socket.
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
            sendAll(connection, head + reply.body);
            return;
        }
        // Events go out as they are "generated", without a length, ended by closing.
        if (!sendAll(connection, head + "\r\n")) {
            return;
        }
        for (const std::string& event : reply.events) {
            // The gap is waited after every event, the last one included, before the worker
            // returns and the connection is closed.
            if (!sendAll(connection, "data: " + event + "\n\n") || !pause(reply.eventGap)) {
                return;
            }
        }
    }

    // Mutable so the const requests() can lock it.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
    // Keyed by method, a space and the path, for example "GET /v1/models".
    std::map<std::string, Route> m_routes;
    std::vector<Request> m_requests;
};
