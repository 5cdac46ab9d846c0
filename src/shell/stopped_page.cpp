/*
 * Builds one self-contained HTML string: the styles, a section in each language with its own
 * button, then the address as inert data and a short script that reads it. The order matters, as
 * the script looks up the buttons and the data element as soon as it runs, so both must already
 * stand above it.
 */
#include "shell/stopped_page.hpp"

#include "commands/json_codec.hpp"

namespace zarvo::shell {

namespace {

constexpr Wording stopped_heading{"الشاشة وقفت", "The screen has stopped"};
// Ends in a colon and a space because add_section puts the reason right after it and closes the
// sentence with a full stop.
constexpr Wording stopped_lead{"الصفحة اللي في الشباك ده وقفت ٣ مرات في أقل من دقيقة: ",
                               "The page in this window stopped three times within a minute: "};
constexpr Wording stopped_advice{
    "دوس «تحميل تاني» عشان تشتغل من الأول. لو فضلت تقف، اقفل البرامج التانية أو شغّل الجهاز من جديد.",
    "Press Reload to start it again. If it keeps stopping, close other programs or restart the computer."};
constexpr Wording reload_label{"تحميل تاني", "Reload"};

// The reason goes into the markup as it stands, so it must be wording that is valid HTML text.
void add_section(std::string& page, bool arabic, Wording reason) {
    const auto pick = [arabic](Wording wording) { return arabic ? wording.arabic : wording.english; };
    page += arabic ? "<section lang=\"ar\" dir=\"rtl\">" : "<section lang=\"en\" dir=\"ltr\">";
    page += "<h1>";
    page += pick(stopped_heading);
    page += "</h1><p>";
    page += pick(stopped_lead);
    page += pick(reason);
    page += ".</p><p>";
    page += pick(stopped_advice);
    page += "</p><button type=\"button\">";
    page += pick(reload_label);
    page += "</button></section>";
}

// The address as a JSON string that may stand inside a script element: with no "<" in it, no
// "</script>" typed into the address can end the element early.
std::string address_data(const std::string& address) {
    std::string data;
    for (const char character : dump_json(address)) {
        if (character == '<') {
            data += "\\u003c";
        } else {
            data += character;
        }
    }
    return data;
}

}  // namespace

std::string stopped_page(Wording reason, std::optional<bool> english, const std::string& address) {
    std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
        "body{margin:0;min-height:100vh;display:flex;flex-direction:column;align-items:center;justify-content:center;"
        "gap:3rem;font-family:system-ui,sans-serif;background:#14181f;color:#f3f4f6}"
        "section{max-width:42rem;padding:0 2rem}h1{font-size:2rem;margin:0 0 .6rem}"
        "p{font-size:1.2rem;line-height:1.6;margin:.3rem 0}"
        "button{font:inherit;font-size:1.2rem;font-weight:600;margin-top:1rem;padding:.6rem 2.2rem;border:0;"
        "border-radius:.6rem;background:#f2b134;color:#14181f;cursor:pointer}"
        "</style></head><body>";
    // An unknown language counts as not English: the calls below then pass true and false, Arabic
    // first. With `english` true they pass false and true.
    const bool english_first = english.value_or(false);
    add_section(page, !english_first, reason);
    add_section(page, english_first, reason);
    // A script element of this type is not run, and its text is not entity-decoded, so textContent
    // returns the JSON exactly as written.
    page += "<script type=\"application/json\" id=\"address\">" + address_data(address) + "</script>";
    // Both buttons get the same action; replace() puts the address in this page's place in the
    // history.
    page += "<script>const address = JSON.parse(document.getElementById(\"address\").textContent);"
            "for (const button of document.querySelectorAll(\"button\")) "
            "button.addEventListener(\"click\", () => location.replace(address));</script>";
    page += "</body></html>";
    return page;
}

}  // namespace zarvo::shell
