// What a test changes in its process for a while and puts back as it found it: several tests run
// one after another in one process, and each must find the process as a fresh one would.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "system/text.hpp"

namespace zarvo::testing {

// An environment variable set (or, with nothing, removed) for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* was = ::getenv(name_.c_str())) was_ = was;
        set(value);
    }
    ~ScopedVariable() { set(was_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> was_;
};

// The language of the texts (ui_english) as it was when the object was made, put back when it
// ends: commands such as set_language move it for the whole process.
class LanguageKept {
public:
    LanguageKept() : was_(ui_english.load()) {}
    ~LanguageKept() { ui_english = was_; }
    LanguageKept(const LanguageKept&) = delete;
    LanguageKept& operator=(const LanguageKept&) = delete;

private:
    bool was_;
};

// ...and meanwhile the texts in English (true) or Arabic.
class ScopedLanguage : LanguageKept {
public:
    explicit ScopedLanguage(bool english) { ui_english = english; }
};

// What `read` gives with the texts in Arabic.
template <class Read>
auto in_arabic(Read read) {
    const ScopedLanguage arabic(false);
    return read();
}

}  // namespace zarvo::testing
