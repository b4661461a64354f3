#include "batch/value_matcher.h"

#include <re2/re2.h>

#include "batch/ascii.h"

namespace vantor::batch {

namespace {
// Enough for any expression a rule file holds; a larger one fails to compile with a message.
constexpr std::int64_t kMaxRegexMemory = 8 << 20;
}  // namespace

ValueMatcher ValueMatcher::literal(std::string text) {
    ValueMatcher matcher;
    matcher.m_text = std::move(text);
    return matcher;
}

std::unique_ptr<ValueMatcher> ValueMatcher::regex(std::string pattern, std::string& why) {
    // Values are bytes in no known encoding: Latin-1 makes every byte one character, so "." is
    // one byte and no value is an invalid string.
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    options.set_max_mem(kMaxRegexMemory);
    auto compiled = std::make_unique<RE2>(pattern, options);
    if (!compiled->ok()) {
        why = compiled->error();
        return nullptr;
    }
    auto matcher = std::unique_ptr<ValueMatcher>(new ValueMatcher());
    matcher->m_text = std::move(pattern);
    matcher->m_regex = std::move(compiled);
    return matcher;
}

ValueMatcher ValueMatcher::nothing(std::string written) {
    ValueMatcher matcher;
    matcher.m_text = std::move(written);
    matcher.m_nothing = true;
    return matcher;
}

ValueMatcher::ValueMatcher(ValueMatcher&&) noexcept = default;
ValueMatcher& ValueMatcher::operator=(ValueMatcher&&) noexcept = default;
ValueMatcher::~ValueMatcher() = default;

bool ValueMatcher::matches(std::string_view value) const {
    if (m_regex != nullptr) {
        return RE2::PartialMatch(value, *m_regex);
    }
    return !m_nothing && equalsIgnoringAsciiCase(value, m_text);
}

std::string ValueMatcher::written() const {
    return m_regex == nullptr ? m_text : "/" + m_text + "/";
}

}  // namespace vantor::batch
