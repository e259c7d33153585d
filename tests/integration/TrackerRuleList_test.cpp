/*
 * Checks that WebKitGTK's content-filter store compiles TrackerShield's rule list and can load it
 * back under the same identifier. The fixture makes the store's asynchronous calls blocking. save
 * and load start the operation and run a GMainLoop, and the completion callback hands its filter
 * and error to finish. finish records them in m_outcome and quits the loop, and the helper then
 * returns that outcome and resets it. Because m_outcome is shared, calls must run one after
 * another.
 */
#include "core/TrackerShield.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <webkit/webkit.h>

namespace {

// A content-filter store in a fresh folder, removed afterwards, with a main loop to wait on the
// store's asynchronous calls.
class TrackerRuleListTest : public ::testing::Test {
protected:
    void SetUp() override {
        GError* error = nullptr;
        char* dir = g_dir_make_tmp("bm-filters-XXXXXX", &error);
        ASSERT_NE(dir, nullptr) << (error ? error->message : "");
        m_dir = dir;
        g_free(dir);
        // The store lives in the fresh folder, so compiled filters are written there and removed
        // in TearDown.
        m_store = webkit_user_content_filter_store_new(m_dir.c_str());
        m_loop = g_main_loop_new(nullptr, FALSE);
    }

    // The null checks matter because an ASSERT failure in SetUp returns before the store and loop
    // are created; remove_all takes an error_code so a failed removal does not throw.
    void TearDown() override {
        if (m_loop) {
            g_main_loop_unref(m_loop);
        }
        if (m_store) {
            g_object_unref(m_store);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // filter is null on failure; when set, it is a reference the caller must release with
    // webkit_user_content_filter_unref, as the test does.
    struct Outcome {
        WebKitUserContentFilter* filter = nullptr;
        std::string error;
    };

    Outcome save(const std::string& identifier, const std::string& json) {
        GBytes* source = g_bytes_new(json.data(), json.size());
        webkit_user_content_filter_store_save(m_store, identifier.c_str(), source, nullptr,
                                              &TrackerRuleListTest::onSaved, this);
        g_bytes_unref(source);
        g_main_loop_run(m_loop);
        // std::exchange hands back the result and leaves m_outcome empty for the next call.
        return std::exchange(m_outcome, {});
    }

    Outcome load(const std::string& identifier) {
        webkit_user_content_filter_store_load(m_store, identifier.c_str(), nullptr,
                                              &TrackerRuleListTest::onLoaded, this);
        g_main_loop_run(m_loop);
        return std::exchange(m_outcome, {});
    }

private:
    // Takes ownership of error: its message is copied before the GError is freed.
    static void finish(TrackerRuleListTest* self, WebKitUserContentFilter* filter, GError* error) {
        self->m_outcome.filter = filter;
        if (error) {
            self->m_outcome.error = error->message;
            g_error_free(error);
        }
        g_main_loop_quit(self->m_loop);
    }
    static void onSaved(GObject* store, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
        finish(static_cast<TrackerRuleListTest*>(data), filter, error);
    }
    static void onLoaded(GObject* store, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
        finish(static_cast<TrackerRuleListTest*>(data), filter, error);
    }

    std::string m_dir;
    WebKitUserContentFilterStore* m_store = nullptr; // owned
    GMainLoop* m_loop = nullptr;                     // owned
    Outcome m_outcome;
};

} // namespace

TEST_F(TrackerRuleListTest, EngineCompilesTheRuleListAndFindsItUnderItsIdentifier) {
    const std::string identifier(TrackerShield::ruleListIdentifier);

    Outcome saved = save(identifier, TrackerShield::ruleListJSON());
    EXPECT_EQ(saved.error, "");
    ASSERT_NE(saved.filter, nullptr);
    EXPECT_STREQ(webkit_user_content_filter_get_identifier(saved.filter), identifier.c_str());
    webkit_user_content_filter_unref(saved.filter);

    // Start-up looks the list up before compiling; the compiled list must be found there.
    Outcome loaded = load(identifier);
    EXPECT_EQ(loaded.error, "");
    ASSERT_NE(loaded.filter, nullptr);
    webkit_user_content_filter_unref(loaded.filter);
}
