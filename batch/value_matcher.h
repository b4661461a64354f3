#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace vantor::batch {

// A rule's value: text that a value must equal ignoring ASCII case, or a regular expression
// (written between slashes) searched for anywhere in it, or matching it whole, ignoring case.
// Matching takes time linear in the value, so no rule can hang the tool on a hostile map.
class ValueMatcher {
public:
    static ValueMatcher literal(std::string text);
    // Nothing, with why set, when the expression does not compile.
    static std::unique_ptr<ValueMatcher> regex(std::string pattern, std::string& why,
                                               bool whole = false);
    // Matches no value: what an expression that does not compile stands for.
    static ValueMatcher nothing(std::string written);

    ValueMatcher(ValueMatcher&&) noexcept;
    ValueMatcher& operator=(ValueMatcher&&) noexcept;
    ~ValueMatcher();

    bool matches(std::string_view value) const;
    // True for an expression: it may match any value, so it cannot be looked up by its text.
    bool isRegex() const { return m_regex != nullptr; }
    bool matchesNothing() const { return m_nothing; }
    // True for an expression that must match the whole value, not some part of it.
    bool isWhole() const { return m_whole; }
    // The literal's text; an expression's without its slashes.
    const std::string& text() const { return m_text; }
    // The text as the rule file wrote it, slashes included for an expression.
    std::string written() const;

private:
    friend class ExpressionSet;
    ValueMatcher() = default;
    std::string m_text;
    std::unique_ptr<re2::RE2> m_regex;
    bool m_nothing = false;
    bool m_whole = false;
};

// Expressions tested together: one pass over a value tells which of them match it, however
// many there are.
class ExpressionSet {
public:
    ExpressionSet();
    ExpressionSet(ExpressionSet&&) noexcept;
    ExpressionSet& operator=(ExpressionSet&&) noexcept;
    ~ExpressionSet();

    // Takes an expression's matcher, which must outlive the set; returns its index.
    std::size_t add(const ValueMatcher& matcher);
    // Once every expression is added.
    void compile();
    // The indices of the expressions that match value, into out.
    void matching(std::string_view value, std::vector<int>& out) const;

private:
    struct Compiled;
    std::vector<const ValueMatcher*> m_members;
    std::unique_ptr<Compiled> m_compiled;  // none when the set could not be built
};

}  // namespace vantor::batch
