// Sending through the WhatsApp Cloud API, against a stand-in of the service on this machine:
// the requests as the service expects them, the template fallback, the failures the page
// shows, the token kept inside the back end, and a desk that keeps working while a send waits.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "members/visits_fixture.hpp"
#include "messaging/wa_send.hpp"
#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Runs the back end's WhatsApp commands through `app` and checks both ends of them: the reply the
// caller gets and the HTTP requests that a local httplib server recorded. The fixture points the
// sender's base URL at that server before a test and resets it afterwards, because the URL is set
// through free functions and is not part of the fixture. A test usually stores the settings,
// chooses the server's answer, sends, and then reads the recorded requests back. The server
// handles requests on its own threads, so its records and its current answer are shared under a
// mutex.
constexpr const char* phone_id = "1234567890";
constexpr const char* access_token = "EAAGtestTOKENsecret987";
constexpr const char* incomplete = "Auto WhatsApp settings are incomplete";

// Holds copies, because httplib's request object lasts only as long as its handler. FakeCloud
// fills it by position, so a change in the order of the fields must be made there too.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string fields;  // the `fields` query value
    std::string authorization;
    std::string content_type;
    // A missing header reads as an empty string, so `content_type` alone cannot tell an absent
    // header from an empty one.
    bool has_content_type = false;
    std::string body;
};

// The Cloud API on 127.0.0.1: records every request and answers with `answer` (200 and an
// accepted message by default).
class FakeCloud {
public:
    using Answer = std::function<void(const SeenRequest&, httplib::Response&)>;

    // Registers the handlers and binds the port before the thread starts, so `base_url()` is
    // complete when the constructor returns.
    FakeCloud() {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            SeenRequest seen{request.method,
                             request.path,
                             request.get_param_value("fields"),
                             request.get_header_value("Authorization"),
                             request.get_header_value("Content-Type"),
                             request.has_header("Content-Type"),
                             request.body};
            Answer reply;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                seen_.push_back(seen);
                // The answer is copied under the lock but called outside it. An answer may block,
                // and `requests()`, `answer()` and `wait_for_requests()` must still get the mutex
                // meanwhile.
                reply = answer_;
            }
            // The request is already recorded here and not yet answered, which lets a test act
            // while the sender is still waiting.
            arrived_.notify_all();
            reply(seen, response);
        };
        // The pattern takes any path, so a request to a wrong one is recorded and shows up in a
        // test's path check instead of ending as httplib's own 404.
        server_.Post(".*", handle);
        server_.Get(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        // `listen_after_bind` blocks until the server stops, hence the thread. The loop below
        // waits for the running state because `stop()` does nothing to a server that is not
        // running yet, and the join in the destructor would then not return.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping first makes the listening call return, so that the join can finish; a thread still
    // joinable when destroyed would end the process.
    ~FakeCloud() {
        server_.stop();
        thread_.join();
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Stays in force for later requests until it is replaced; a request whose answer was already
    // copied keeps the old one.
    void answer(Answer reply) {
        std::lock_guard<std::mutex> guard(mutex_);
        answer_ = std::move(reply);
    }
    // Returns a copy of everything since construction. Nothing clears the list, so tests with
    // several cases note its size before each send.
    std::vector<SeenRequest> requests() {
        std::lock_guard<std::mutex> guard(mutex_);
        return seen_;
    }
    // `count` is a total since construction, not a number of further requests. The predicate is
    // tested before sleeping, so a request that arrived earlier is not missed.
    void wait_for_requests(std::size_t count) {
        std::unique_lock<std::mutex> guard(mutex_);
        arrived_.wait(guard, [&] { return seen_.size() >= count; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards `seen_` and `answer_`, which the server's threads and the test's threads both use.
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<SeenRequest> seen_;
    // Leaves the status unset, which httplib sends as 200.
    Answer answer_ = [](const SeenRequest&, httplib::Response& response) {
        response.set_content(R"({"messaging_product":"whatsapp","messages":[{"id":"wamid.1"}]})", "application/json");
    };
};

// An empty `body` sets no content and no content type, which gives the cases where the service
// answers with a bare status.
void respond(httplib::Response& response, int status, const std::string& body,
             const char* type = "application/json") {
    response.status = status;
    if (!body.empty()) response.set_content(body, type);
}

class WaSendTest : public VisitsFixture {
protected:
    FakeCloud cloud;

    void SetUp() override { ASSERT_TRUE(set_wa_base_url(cloud.base_url())); }
    // Without the reset, later code in the same process would keep sending to a port that closes
    // together with `cloud`.
    void TearDown() override { reset_wa_base_url(); }

    // `config` is positional: phone-number id, token, template name, template language. With the
    // default empty template name a refused text has no fallback, so its own error is the reply.
    void configure(const std::string& template_name = "", const std::string& template_lang = "ar") {
        app.ok("save_wa_config",
               {{"token", admin}, {"config", Json::array({phone_id, access_token, template_name, template_lang})}});
    }
    // Returns the reply unchecked so that failures can be examined too. An empty `token` means the
    // admin's session, so this helper cannot send an empty one.
    Reply send(const std::string& to, const std::string& text, const std::string& token = "") {
        return app.call("wa_send_message", Json{{"token", token.empty() ? admin : token}, {"to", to}, {"text", text}});
    }
    // Writes the row directly, past the checks of `save_wa_config`, so a test can store values
    // that the command would refuse.
    void store_setting(const std::string& key, const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
    }
};

// Counts pieces, not bytes: 1500 times "م" is 1500 letters but 3000 bytes of UTF-8.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST_F(WaSendTest, ATextGoesOutAsTheServiceExpectsIt) {
    configure();
    const Reply reply = send("201001234567", "Hello \"Sara\" 👋");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json::parse(R"({"messaging_product":"whatsapp","messages":[{"id":"wamid.1"}]})"));

    const auto seen = cloud.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/v21.0/1234567890/messages");
    EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + access_token);
    EXPECT_EQ(seen[0].content_type, "application/json");
    // Key order matters to nobody but a reader of the wire; "messaging_product" leads.
    EXPECT_EQ(seen[0].body,
              R"({"messaging_product":"whatsapp","to":"201001234567","type":"text",)"
              R"("text":{"body":"Hello \"Sara\" 👋","preview_url":false}})");

    // An answer that is not JSON counts as the empty object.
    cloud.answer([](const SeenRequest&, httplib::Response& response) { respond(response, 200, "OK", "text/plain"); });
    EXPECT_EQ(send("201001234567", "again").value, Json::object());
}

// The service refuses a free text to a member who has not written in the last day; the
// approved template carries the text instead, cut to its variable's 1,000 UTF-16 units.
TEST_F(WaSendTest, ARefusedTextIsSentAgainAsTheConfiguredTemplate) {
    const std::string emoji = "😀";  // two UTF-16 units
    struct Case {
        const char* label;
        std::string stored_lang;
        std::string expected_lang;
        std::string text;
        std::string expected_parameter;
    };
    // In the first case 999 letters and the emoji make 1001 units, so the emoji is dropped whole
    // and 999 remain; half a surrogate pair would not be valid text. In the second, 998 + 2 is
    // exactly 1000 and the emoji stays. The Arabic case would be cut at 500 letters if bytes were
    // counted.
    const std::vector<Case> cases = {
        {"emoji straddling the cut", "en", "en", repeated("a", 999) + emoji + repeated("b", 499),
         repeated("a", 999)},
        {"emoji ending exactly at the cut", "", "ar", repeated("a", 998) + emoji + repeated("b", 500),
         repeated("a", 998) + emoji},
        {"Arabic letters count one each", "ar", "ar", repeated("م", 1500), repeated("م", 1000)},
        {"a short text goes whole", "ar", "ar", "تجديد الاشتراك", "تجديد الاشتراك"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        configure("renewal_notice");
        // Has to follow `configure`, which saves "ar". Storing an empty language here shows that
        // the default "ar" is applied when sending, not only when saving.
        store_setting("wa_template_lang", c.stored_lang);
        // Answers by message type, so the same handler refuses the text and accepts the template
        // that follows it.
        cloud.answer([](const SeenRequest& request, httplib::Response& response) {
            if (Json::parse(request.body)["type"] == "text") {
                respond(response, 400, R"({"error":{"message":"Re-engagement message","code":131047}})");
            } else {
                respond(response, 200, R"({"messages":[{"id":"wamid.template"}]})");
            }
        });
        // The server outlives the loop's cases, so this case's requests start at index `before`:
        // first the text, then the template.
        const std::size_t before = cloud.requests().size();
        const Reply reply = send("201001234567", c.text);
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.value["messages"][0]["id"], "wamid.template");

        const auto seen = cloud.requests();
        ASSERT_EQ(seen.size(), before + 2);
        EXPECT_EQ(Json::parse(seen[before].body)["text"]["body"], c.text);  // the text message carries it whole
        const SeenRequest& fallback = seen[before + 1];
        EXPECT_EQ(fallback.path, "/v21.0/1234567890/messages");
        EXPECT_EQ(fallback.authorization, std::string("Bearer ") + access_token);
        // Compared as dumped text below, so key order counts as well as the values. The lists of
        // one element are spelled with `Json::array` because nested braces alone could be read as
        // an object or a plain value.
        const Json expected = {
            {"messaging_product", "whatsapp"},
            {"to", "201001234567"},
            {"type", "template"},
            {"template",
             {{"name", "renewal_notice"},
              {"language", {{"code", c.expected_lang}}},
              {"components",
               Json::array({{{"type", "body"},
                             {"parameters", Json::array({{{"type", "text"}, {"text", c.expected_parameter}}})}}})}}}};
        EXPECT_EQ(fallback.body, expected.dump());
    }
}

TEST_F(WaSendTest, AFailedSendReportsTheServicesMessageOrItsStatus) {
    struct Case {
        const char* label;
        int status;
        std::string body;
        std::string error;
    };
    // Only a non-empty string at error.message is shown as it is. Anything else, including a body
    // that does not parse, gives "HTTP " and the status.
    const std::vector<Case> cases = {
        {"the service's own message", 400, R"({"error":{"message":"Recipient phone number not in allowed list"}})",
         "Recipient phone number not in allowed list"},
        {"no body", 401, "", "HTTP 401"},
        {"an empty message", 400, R"({"error":{"message":""}})", "HTTP 400"},
        {"a message that is not text", 403, R"({"error":{"message":{"text":"no"}}})", "HTTP 403"},
        {"a page instead of JSON", 502, "<html>Bad gateway</html>", "HTTP 502"},
        {"a redirect is not followed", 302, "", "HTTP 302"},
    };
    configure();  // no template: the text's failure is the answer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cloud.answer([&](const SeenRequest&, httplib::Response& response) {
            respond(response, c.status, c.body);
            // A client that followed this would report what happened at the other address, not the
            // 302.
            if (c.status == 302) response.set_header("Location", "http://127.0.0.1:1/elsewhere");
        });
        const std::size_t before = cloud.requests().size();
        EXPECT_EQ(send("201001234567", "Hi").error, c.error);
        // One request exactly: without a template the failure is neither retried nor followed by a
        // second message.
        EXPECT_EQ(cloud.requests().size(), before + 1);
    }
}

TEST_F(WaSendTest, AServiceThatCannotBeReachedFailsWithTheNetworksOwnText) {
    configure("renewal_notice");
    int closed_port = 0;
    {
        // Borrows a free port from the system and gives it back at the end of the scope, which
        // leaves an address where nothing listens.
        FakeCloud gone;
        closed_port = std::stoi(gone.base_url().substr(gone.base_url().rfind(':') + 1));
    }
    ASSERT_TRUE(set_wa_base_url("http://127.0.0.1:" + std::to_string(closed_port)));
    const std::string error = send("201001234567", "Hi").error;
    EXPECT_NE(error.find("Failed to connect to 127.0.0.1 port " + std::to_string(closed_port)), std::string::npos)
        << error;
    EXPECT_EQ(error.find(access_token), std::string::npos);
}

TEST_F(WaSendTest, IncompleteSettingsOrABadNumberSendNothing) {
    // What an older file, or a hand-edited one, may hold.
    struct Case {
        const char* label;
        std::string phone_id;
        std::string token;
    };
    // Both halves must be present and well formed. A slash in the id would change the request's
    // path, and a line break in the token would end the Authorization header and start another.
    const std::vector<Case> cases = {
        {"nothing stored", "", ""},
        {"a phone-number id but no token", phone_id, ""},
        {"a token but no phone-number id", "", access_token},
        {"a phone-number id that is not digits", "12345/../../me", access_token},
        {"a token that would break its header line", phone_id, "EAAG\r\nX-Other: 1"},
        {"a token with a blank", phone_id, "EAAG secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stored directly because `save_wa_config` refuses an id that is not digits.
        store_setting("wa_phone_id", c.phone_id);
        store_setting("wa_token", c.token);
        EXPECT_EQ(send("201001234567", "Hi").error, incomplete);
        EXPECT_EQ(app.error("wa_verify_connection", {{"token", admin}}), incomplete);
    }
    {
        // The last case's settings are still stored, so the same refusal is expected, now in
        // Arabic. The scope ends the switch: the checks after it expect English again.
        ArabicInterface arabic;
        EXPECT_EQ(send("201001234567", "Hi").error, "إعدادات واتساب التلقائي ناقصة");
    }

    // Complete settings from here on, so the number alone can be the reason for a refusal.
    configure();
    // Only ASCII digits pass: a plus sign, blanks, Arabic-Indic digits and an empty number are all
    // refused.
    for (const char* to : {"", "+201001234567", "20 100 123 4567", "٢٠١٠٠١٢٣٤٥٦٧"}) {
        EXPECT_EQ(send(to, "Hi").error, "Invalid phone number") << to;
    }
    // Covers both loops and the Arabic check, as the server's record is never cleared.
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(WaSendTest, SendingAndTestingTheConnectionNeedTheirPermissions) {
    configure();
    // Holds only view permissions, to show that seeing messages or settings does not allow
    // sending.
    const std::string viewer = sign_in_with_keys(app, admin, {"messages:view", "settings:view"});
    EXPECT_EQ(send("201001234567", "Hi", viewer).error, "PERMISSION_DENIED:messages:create");
    const std::string sender = sign_in_with_keys(app, admin, {"messages:create"});
    EXPECT_EQ(app.error("wa_verify_connection", {{"token", sender}}), "PERMISSION_DENIED:settings:edit");
    EXPECT_EQ(send("201001234567", "Hi", "not-a-session").error, "SESSION_INVALID");
    // Has to come before the permitted send below. That send proves that the settings work and
    // that the refusals came from the permissions.
    EXPECT_TRUE(cloud.requests().empty());
    EXPECT_TRUE(send("201001234567", "Hi", sender).ok);
}

TEST_F(WaSendTest, TheConnectionTestAsksForTheNumbersNameWithTheTokenOnly) {
    configure();
    cloud.answer([](const SeenRequest&, httplib::Response& response) {
        respond(response, 200, R"({"display_phone_number":"+20 100 000 0000","verified_name":"Kestrum","id":"1"})");
    });
    const Json answer = app.ok("wa_verify_connection", {{"token", admin}});
    EXPECT_EQ(answer["verified_name"], "Kestrum");
    EXPECT_EQ(answer["display_phone_number"], "+20 100 000 0000");

    const auto seen = cloud.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/v21.0/1234567890");
    // httplib splits the query from the path and decodes it, so this holds whether or not the
    // comma was escaped on the wire.
    EXPECT_EQ(seen[0].fields, "display_phone_number,verified_name");
    EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + access_token);
    EXPECT_FALSE(seen[0].has_content_type);
    EXPECT_TRUE(seen[0].body.empty());

    cloud.answer([](const SeenRequest&, httplib::Response& response) {
        respond(response, 401, R"({"error":{"message":"Invalid OAuth access token."}})");
    });
    EXPECT_EQ(app.error("wa_verify_connection", {{"token", admin}}), "Invalid OAuth access token.");
}

TEST_F(WaSendTest, APhoneNumberIdThatIsNotDigitsIsNotSaved) {
    // Non-ASCII digits are refused here as well, just as they are for a recipient's number.
    for (const char* id : {"12a45", "+201001234567", "123 456", "١٢٣٤٥", "../me"}) {
        EXPECT_EQ(app.error("save_wa_config",
                            {{"token", admin}, {"config", Json::array({id, access_token, "renewal_notice", "ar"})}}),
                  "Phone number ID must be digits only")
            << id;
    }
    {
        ArabicInterface arabic;
        EXPECT_EQ(app.error("save_wa_config", {{"token", admin}, {"config", Json::array({"x1", "", "", ""})}}),
                  "الـ Phone number ID لازم يكون أرقام بس");
    }
    // A bad id rejects the whole configuration: the token and template sent with it are not stored
    // either. This must be checked before the valid saves below, which write these keys.
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings "
                    "WHERE key IN ('wa_phone_id', 'wa_token', 'wa_template_name', 'wa_template_lang')"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'update_wa_config'"), 0);

    // Blanks around digits are trimmed, and an empty id clears the stored one.
    app.ok("save_wa_config", {{"token", admin}, {"config", Json::array({" 123 ", "", "", ""})}});
    EXPECT_EQ(text("SELECT value FROM settings WHERE key = ?1", "wa_phone_id"), "123");
    app.ok("save_wa_config", {{"token", admin}, {"config", Json::array({"", "", "", ""})}});
    EXPECT_EQ(text("SELECT value FROM settings WHERE key = ?1", "wa_phone_id"), "");
}

// The token is stored once and used on the wire; no answer, audit row, error or backup carries it.
TEST_F(WaSendTest, TheAccessTokenNeverLeavesTheBackEnd) {
    configure("renewal_notice");
    // The service itself repeats the token in its error text, which is otherwise passed on word
    // for word; the token must be replaced by *** first.
    cloud.answer([](const SeenRequest&, httplib::Response& response) {
        respond(response, 401, std::string(R"({"error":{"message":"Token )") + access_token + R"( has expired"}})");
    });
    const std::string error = send("201001234567", "Hi").error;
    EXPECT_EQ(error, "Token *** has expired");
    EXPECT_EQ(app.error("wa_verify_connection", {{"token", admin}}), "Token *** has expired");

    const Json config = app.ok("get_wa_config", {{"token", admin}});
    // Searches the whole answer, not one field; the caller learns only through `tokenSet` that a
    // token is stored.
    EXPECT_EQ(config.dump().find(access_token), std::string::npos);
    EXPECT_EQ(config["tokenSet"], true);

    // In SQL a NULL joined with || makes the whole result NULL, and such a row would never match.
    // COALESCE keeps rows with empty columns in the search.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE instr(COALESCE(action, '') || COALESCE(resource_type, '') || "
                    "COALESCE(resource_id, '') || COALESCE(details, ''), ?1) > 0",
                    access_token),
              0);
    // Shows that there were rows to search, so the zero above means something.
    EXPECT_GT(count("SELECT COUNT(*) FROM audit_logs"), 0);

    const std::string backup = app.ok("backup_now", {{"token", admin}}).get<std::string>();
    // Reads the raw bytes, so the token is looked for in the whole file and not just in rows that
    // a query would return.
    std::ifstream file(backup, std::ios::binary);
    ASSERT_TRUE(file) << backup;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.find(access_token), std::string::npos);
    // Also proves that stored text is readable in these bytes; otherwise the missing token would
    // prove nothing.
    EXPECT_NE(bytes.find("renewal_notice"), std::string::npos);  // the rest of the configuration is there
}

// A send that waits on the service holds no lock: the desk checks a member in meanwhile.
TEST_F(WaSendTest, ACheckInCompletesWhileASendWaitsForTheService) {
    configure();
    add_current_member("1700000000001");
    std::promise<void> release;
    // `std::function` needs a copyable callable, and a plain `std::future` can only be moved; a
    // shared one can be captured by value.
    std::shared_future<void> released = release.get_future().share();
    cloud.answer([released](const SeenRequest&, httplib::Response& response) {
        released.wait();
        respond(response, 200, R"({"messages":[{"id":"wamid.late"}]})");
    });

    // `std::launch::async` is required: a deferred task would start only at `get()`, and the wait
    // on the next line would never see its request.
    std::future<Reply> sending = std::async(std::launch::async, [&] { return send("201001234567", "Hi"); });
    cloud.wait_for_requests(1);  // the send is on the wire now
    const Reply checked_in = checkin("1700000000001");
    EXPECT_TRUE(checked_in.ok) << checked_in.error;
    EXPECT_EQ(visits("1700000000001"), 1);
    // A zero wait only polls. A timeout here proves that the check-in finished while the send was
    // pending, not after it.
    EXPECT_EQ(sending.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the send is still waiting";

    // Must come before `get()`, or the send would wait for the release and this thread for the
    // send.
    release.set_value();
    const Reply sent = sending.get();
    ASSERT_TRUE(sent.ok) << sent.error;
    EXPECT_EQ(sent.value["messages"][0]["id"], "wamid.late");
}

TEST(WaBaseUrl, OnlyALoopbackAddressWithAPortMayStandInForTheService) {
    // These are only tested, not set, so the base URL stays as it was and no reset is needed.
    for (const char* url : {"http://127.0.0.1:8080", "http://localhost:1", "http://127.0.0.1:65535"}) {
        EXPECT_TRUE(is_loopback_base_url(url)) << url;
    }
    // Scheme, host and port must match exactly, with nothing after the port. Ports 0 and 65536 lie
    // just outside the range, and 0080000 is 80000. In "localhost:80@" the part before the @ is
    // user information, so the real host is the one after it.
    for (const char* url : {"https://graph.facebook.com", "http://127.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:0",
                            "http://127.0.0.1:65536", "http://127.0.0.1:80/path", "http://127.0.0.2:80",
                            "http://localhost:80@evil.example", "https://127.0.0.1:443", "http://127.0.0.1:0080000"}) {
        EXPECT_FALSE(is_loopback_base_url(url)) << url;
        // The setter must refuse the same addresses itself, since a caller may not have asked
        // `is_loopback_base_url` first.
        EXPECT_FALSE(set_wa_base_url(url)) << url;
    }
}

}  // namespace
}  // namespace zarvo::testing
