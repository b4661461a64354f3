#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace vantor::batch {

// A rule's value: text that a value must equal byte for byte, or a regular expression (written
// between slashes) that must match somewhere in it. Matching takes time linear in the value, so
// no rule can hang the tool on a hostile map.
class ValueMatcher {
public:
    static ValueMatcher literal(std::string text);
    // Nothing, with why set, when the expression does not compile.
    static std::unique_ptr<ValueMatcher> regex(std::string pattern, std::string& why);

    ValueMatcher(ValueMatcher&&) noexcept;
    ValueMatcher& operator=(ValueMatcher&&) noexcept;
    ~ValueMatcher();

    bool matches(std::string_view value) const;
    bool isRegex() const { return m_regex != nullptr; }
    // The text as the rule file wrote it, slashes included for an expression.
    std::string written() const;

private:
    ValueMatcher() = default;
    std::string m_text;  // the literal, or the expression without its slashes
    std::unique_ptr<re2::RE2> m_regex;
};

}  // namespace vantor::batch
