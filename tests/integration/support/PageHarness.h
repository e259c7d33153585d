#pragma once

// A real WebKitGTK web view in a window, for tests that load a page and run scripts in it.
// Everything runs on the calling thread's main loop; each wait gives up after a timeout so a
// broken engine fails the test instead of hanging it.

#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <webkit/webkit.h>

class PageHarness {
public:
    PageHarness() {
        gtk_init();
        m_loop = g_main_loop_new(nullptr, FALSE);
        m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        m_window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_window), 1024, 768);
        gtk_window_set_child(GTK_WINDOW(m_window), GTK_WIDGET(m_view));
        gtk_window_present(GTK_WINDOW(m_window));
        m_loadHandler =
            g_signal_connect(m_view, "load-changed", G_CALLBACK(&PageHarness::onLoadChanged), this);
    }

    ~PageHarness() {
        g_signal_handler_disconnect(m_view, m_loadHandler);
        gtk_window_destroy(GTK_WINDOW(m_window));
        g_object_unref(m_view);
        g_main_loop_unref(m_loop);
    }

    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    // Loads `html` as a page at `baseUri`; true once the load has finished.
    bool load(const std::string& html, const std::string& baseUri) {
        m_loaded = false;
        webkit_web_view_load_html(m_view, html.c_str(), baseUri.c_str());
        runUntil([this] { return m_loaded; });
        return m_loaded;
    }

    // The value of `script` evaluated in the page's main frame; nullopt when evaluation failed
    // (a syntax error, an exception) or timed out. `error` receives the engine's message.
    std::optional<std::string> evaluateToString(const std::string& script,
                                                std::string* error = nullptr) {
        JSCValue* value = evaluate(script, error);
        if (!value) {
            return std::nullopt;
        }
        std::optional<std::string> text;
        if (jsc_value_is_string(value)) {
            char* chars = jsc_value_to_string(value);
            text = chars;
            g_free(chars);
        }
        g_object_unref(value);
        return text;
    }

    std::optional<bool> evaluateToBool(const std::string& script, std::string* error = nullptr) {
        JSCValue* value = evaluate(script, error);
        if (!value) {
            return std::nullopt;
        }
        std::optional<bool> result;
        if (jsc_value_is_boolean(value)) {
            result = jsc_value_to_boolean(value);
        }
        g_object_unref(value);
        return result;
    }

private:
    struct Evaluation {
        PageHarness* harness = nullptr;
        JSCValue* value = nullptr;
        std::string error;
        bool done = false;
    };

    JSCValue* evaluate(const std::string& script, std::string* error) {
        Evaluation evaluation;
        evaluation.harness = this;
        webkit_web_view_evaluate_javascript(
            m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, "bm-test://script",
            nullptr, &PageHarness::onEvaluated, &evaluation);
        runUntil([&] { return evaluation.done; });
        if (!evaluation.done) {
            // The callback still refers to `evaluation`: wait for it before leaving.
            while (!evaluation.done) {
                g_main_context_iteration(nullptr, TRUE);
            }
        }
        if (error) {
            *error = evaluation.error;
        }
        return evaluation.value;
    }

    static void onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
        auto* evaluation = static_cast<Evaluation*>(data);
        GError* error = nullptr;
        evaluation->value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (error) {
            evaluation->error = error->message;
            g_error_free(error);
        }
        evaluation->done = true;
        g_main_loop_quit(evaluation->harness->m_loop);
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<PageHarness*>(data);
        if (event == WEBKIT_LOAD_FINISHED) {
            self->m_loaded = true;
            g_main_loop_quit(self->m_loop);
        }
    }

    static gboolean onTimeout(gpointer data) {
        auto* self = static_cast<PageHarness*>(data);
        self->m_timedOut = true;
        g_main_loop_quit(self->m_loop);
        return G_SOURCE_REMOVE;
    }

    template <typename Done> void runUntil(Done done) {
        m_timedOut = false;
        guint timer = g_timeout_add_seconds(20, &PageHarness::onTimeout, this);
        while (!done() && !m_timedOut) {
            g_main_loop_run(m_loop);
        }
        if (!m_timedOut) {
            g_source_remove(timer);
        }
    }

    GMainLoop* m_loop = nullptr;
    WebKitWebView* m_view = nullptr; // owned (sunk reference)
    GtkWidget* m_window = nullptr;   // owned; destroyed in the destructor
    gulong m_loadHandler = 0;
    bool m_loaded = false;
    bool m_timedOut = false;
};
