#include "batch/value_matcher.h"

#include <re2/re2.h>
#include <re2/set.h>

#include "entities/ascii_case.h"

namespace vantor::batch {

using entities::equalsIgnoringAsciiCase;

namespace {
// Enough for any expression a rule file holds; a larger one fails to compile with a message.
constexpr std::int64_t kMaxRegexMemory = 8 << 20;
// Values are bytes in no known encoding: Latin-1 makes every byte one character, so "." is one
// byte and no value is an invalid string. Case is ignored, as servers ignore it.
RE2::Options expressionOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_case_sensitive(false);
    options.set_log_errors(false);
    options.set_max_mem(kMaxRegexMemory);
    return options;
}

}  // namespace

ValueMatcher ValueMatcher::literal(std::string text) {
    ValueMatcher matcher;
    matcher.m_text = std::move(text);
    return matcher;
}

std::unique_ptr<ValueMatcher> ValueMatcher::regex(std::string pattern, std::string& why,
                                                  bool whole) {
    const RE2::Options options = expressionOptions();
    auto compiled = std::make_unique<RE2>(pattern, options);
    if (!compiled->ok()) {
        why = compiled->error();
        return nullptr;
    }
    auto matcher = std::unique_ptr<ValueMatcher>(new ValueMatcher());
    matcher->m_text = std::move(pattern);
    matcher->m_regex = std::move(compiled);
    matcher->m_whole = whole;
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
        return m_whole ? RE2::FullMatch(value, *m_regex) : RE2::PartialMatch(value, *m_regex);
    }
    return !m_nothing && equalsIgnoringAsciiCase(value, m_text);
}

std::string ValueMatcher::written() const {
    return m_regex == nullptr ? m_text : "/" + m_text + "/";
}

}  // namespace vantor::batch

namespace vantor::batch {

struct ExpressionSet::Compiled {
    Compiled() : set(expressionOptions(), RE2::UNANCHORED) {}
    RE2::Set set;
};

ExpressionSet::ExpressionSet() = default;
ExpressionSet::ExpressionSet(ExpressionSet&&) noexcept = default;
ExpressionSet& ExpressionSet::operator=(ExpressionSet&&) noexcept = default;
ExpressionSet::~ExpressionSet() = default;

std::size_t ExpressionSet::add(const ValueMatcher& matcher) {
    m_members.push_back(&matcher);
    return m_members.size() - 1;
}

void ExpressionSet::compile() {
    auto compiled = std::make_unique<Compiled>();
    for (const ValueMatcher* member : m_members) {
        std::string why;
        if (compiled->set.Add(member->m_text, &why) < 0) {
            return;
        }
    }
    if (compiled->set.Compile()) {
        m_compiled = std::move(compiled);
    }
}

void ExpressionSet::matching(std::string_view value, std::vector<int>& out) const {
    out.clear();
    if (m_compiled) {
        RE2::Set::ErrorInfo error{};
        if (m_compiled->set.Match(value, &out, &error) || error.kind == RE2::Set::kNoError) {
            return;
        }
        out.clear();
    }
    // A set too large for its memory tests its expressions one by one, as slowly as they are.
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i]->matches(value)) {
            out.push_back(static_cast<int>(i));
        }
    }
}

}  // namespace vantor::batch
