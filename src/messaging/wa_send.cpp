// Messages to members through the WhatsApp Cloud API, and the settings screen's connection
// test. The four stored values are copied under the database lock and the lock is let go
// before any request: a slow or silent service must never hold up a check-in.
#include "messaging/wa_send.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "commands/json_parse.hpp"
#include "messaging/messaging.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

constexpr long connect_timeout_ms = 10'000;
constexpr long total_timeout_ms = 30'000;
// The service answers in a few hundred bytes; anything far beyond is not its answer.
constexpr std::size_t max_answer_bytes = 1 << 20;
// The template's one variable takes at most this much of the text.
constexpr std::size_t template_text_units = 1'000;
constexpr std::string_view graph_version = "/v21.0/";

std::mutex base_url_mutex;
std::string base_url(wa_graph_host);

std::string current_base_url() {
    std::lock_guard<std::mutex> guard(base_url_mutex);
    return base_url;
}

std::string incomplete_settings_text() {
    return pick_text("إعدادات واتساب التلقائي ناقصة", "Auto WhatsApp settings are incomplete");
}

bool all_ascii_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The token goes into a header line: a blank or a line break in it would end the line and
// let the stored value write headers of its own.
bool usable_access_token(std::string_view token) {
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

struct CloudSettings {
    std::string phone_number_id;
    std::string access_token;
    std::string template_name;
    std::string template_lang;
};

// The session lives only inside this function, so the database lock is released when it
// returns, before the caller goes on the network.
Result<CloudSettings> read_cloud_settings(AppState& state, const std::string& token, std::string_view resource,
                                          std::string_view action) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, resource, action)) return *denied;
    const Database& db = session->database();
    CloudSettings settings{get_setting(db, "wa_phone_id").value_or(""), get_setting(db, "wa_token").value_or(""),
                           get_setting(db, "wa_template_name").value_or(""),
                           get_setting(db, "wa_template_lang").value_or("")};
    // The phone-number id becomes part of the request's path, so nothing but digits may pass.
    if (!all_ascii_digits(settings.phone_number_id) || !usable_access_token(settings.access_token)) {
        return fail(incomplete_settings_text());
    }
    return settings;
}

// ---- HTTP ----

struct HttpAnswer {
    long status = 0;
    std::string body;
};

std::optional<std::string> prepare_curl() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) return std::string(curl_easy_strerror(initialised));
    return std::nullopt;
}

std::size_t collect_answer(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    if (bytes > max_answer_bytes - body->size()) return 0;  // curl ends the transfer with a write error
    body->append(data, bytes);
    return bytes;
}

// One request with the bearer token; a POST when there is a JSON body, else a GET. A request
// that gets no answer fails with curl's own account of why.
Result<HttpAnswer> exchange(const std::string& url, const std::string& access_token,
                            const std::optional<std::string>& json_body) {
    if (auto failure = prepare_curl()) return fail(*failure);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

    std::vector<std::string> lines{"Authorization: Bearer " + access_token};
    if (json_body) {
        lines.emplace_back("Content-Type: application/json");
        // Without this curl holds a larger body back until the server says "100 Continue".
        lines.emplace_back("Expect:");
    }
    curl_slist* list = nullptr;
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        list = grown;
    }
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);

    // Only the loopback stand-in of the tests and the development server is plain HTTP.
    const bool loopback = url.starts_with("http://");
    HttpAnswer answer;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_answer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, total_timeout_ms);
    // Commands run on worker threads: timeouts must not rely on signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Plain HTTP only ever reaches a loopback stand-in; a system proxy has no business there.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    if (loopback) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    if (json_body) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, json_body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) return fail(error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code)));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

// A text the service sent back could in principle quote the token; it never reaches the page.
std::string without_token(std::string text, const std::string& access_token) {
    for (auto at = text.find(access_token); at != std::string::npos; at = text.find(access_token, at)) {
        text.replace(at, access_token.size(), "***");
    }
    return text;
}

// The service's answer as JSON (a body that is not JSON counts as the empty object); a status
// outside 2xx fails with the service's own message, or "HTTP {status}" without one.
Result<Json> judge_answer(Result<HttpAnswer> sent, const std::string& access_token) {
    if (!sent) return fail(without_token(sent.take_error().text, access_token));
    auto parsed = parse_call_json(sent->body);
    Json answer = parsed ? std::move(*parsed) : Json::object();
    if (sent->status >= 200 && sent->status <= 299) return answer;
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->get_ref<const std::string&>().empty()) {
                return fail(without_token(message->get<std::string>(), access_token));
            }
        }
    }
    return fail("HTTP " + std::to_string(sent->status));
}

std::string phone_number_url(const CloudSettings& settings) {
    return current_base_url() + std::string(graph_version) + settings.phone_number_id;
}

Result<Json> post_message(const CloudSettings& settings, const Json& message) {
    return judge_answer(exchange(phone_number_url(settings) + "/messages", settings.access_token, dump_json(message)),
                        settings.access_token);
}

// ---- Messages ----

// Every message names the product first, then the recipient and the kind with its content.
Json cloud_message(const std::string& to, const std::string& type, Json content) {
    Json message = {{"messaging_product", "whatsapp"}, {"to", to}, {"type", type}};
    message[type] = std::move(content);
    return message;
}

Json text_message(const std::string& to, const std::string& text) {
    return cloud_message(to, "text", {{"body", text}, {"preview_url", false}});
}

// The approved template with one variable, into which the text goes.
Json template_message(const CloudSettings& settings, const std::string& to, const std::string& text) {
    const Json parameter = {{"type", "text"}, {"text", utf16_prefix(text, template_text_units)}};
    const Json component = {{"type", "body"}, {"parameters", Json::array({parameter})}};
    const std::string language = settings.template_lang.empty() ? std::string("ar") : settings.template_lang;
    return cloud_message(to, "template",
                         {{"name", settings.template_name},
                          {"language", {{"code", language}}},
                          {"components", Json::array({component})}});
}

Result<Json> wa_send_message(AppState& state, const std::string& token, const std::string& to,
                             const std::string& text) {
    const auto settings = read_cloud_settings(state, token, "messages", "create");
    if (!settings) return fail(settings.error());
    // The page sends the number already in international digits; anything else is a fault.
    if (!all_ascii_digits(to)) return fail(pick_text("رقم الموبايل غير صحيح", "Invalid phone number"));

    auto sent = post_message(*settings, text_message(to, text));
    if (sent || settings->template_name.empty()) return sent;
    // The service lets a business write first, or after 24 hours of silence, only with a
    // template it approved beforehand.
    return post_message(*settings, template_message(*settings, to, text));
}

Result<Json> wa_verify_connection(AppState& state, const std::string& token) {
    const auto settings = read_cloud_settings(state, token, "settings", "edit");
    if (!settings) return fail(settings.error());
    return judge_answer(exchange(phone_number_url(*settings) + "?fields=display_phone_number,verified_name",
                                 settings->access_token, std::nullopt),
                        settings->access_token);
}

}  // namespace

bool is_loopback_base_url(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("http://127.0.0.1:")) {
        rest = url.substr(17);
    } else if (url.starts_with("http://localhost:")) {
        rest = url.substr(17);
    } else {
        return false;
    }
    if (!all_ascii_digits(rest) || rest.size() > 5) return false;
    const int port = std::stoi(std::string(rest));
    return port >= 1 && port <= 65535;
}

bool set_wa_base_url(std::string_view url) {
    if (!is_loopback_base_url(url)) return false;
    std::lock_guard<std::mutex> guard(base_url_mutex);
    base_url = std::string(url);
    return true;
}

void reset_wa_base_url() {
    std::lock_guard<std::mutex> guard(base_url_mutex);
    base_url = std::string(wa_graph_host);
}

std::string utf16_prefix(std::string_view text, std::size_t max_units) {
    const std::string clean = sanitize_utf8(text);
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < clean.size()) {
        const std::size_t length = std::max<std::size_t>(utf8_sequence_length(clean, end), 1);
        const std::size_t needed = length == 4 ? 2 : 1;  // a surrogate pair in UTF-16
        if (units + needed > max_units) break;
        units += needed;
        end += length;
    }
    return clean.substr(0, end);
}

void register_wa_send_commands(CommandTable& t) {
    t.add("wa_send_message", wa_send_message, {"token", "to", "text"});
    t.add("wa_verify_connection", wa_verify_connection, {"token"});
}

}  // namespace zarvo
