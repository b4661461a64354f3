/*
 * Shows the named bits of a flags number as rows with check boxes and turns the boxes back into
 * text. setValue keeps the given text and sets the boxes from it; value merges the boxes into that
 * text, so bits without a row survive an edit.
 */
#include "app/flags_field.h"

#include <charconv>

#include <QMouseEvent>

#include "platform/byte_text.h"

namespace vantor::app {

using platform::fromDisplay;
using platform::toDisplay;

namespace {

// A text that does not start with a number gives 0, which the constructor skips.
std::uint32_t bitOf(std::string_view value) {
    std::uint32_t bit = 0;
    std::from_chars(value.data(), value.data() + value.size(), bit);
    return bit;
}

}  // namespace

// The whole text must be a number: an empty one or "12x" gives 0. Parsing in 64 bits lets both -1
// and 4294967295 fit, and both come out as all 32 bits set.
std::uint32_t flagsOf(const std::string& value) {
    // Engines read the value as a signed number: -1 is every bit.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(number);
}

// Replaces just the bits in named: "9" with named 3 and checked 2 keeps 8 and gives "10". "-1"
// with named 1 and nothing checked gives "-2".
std::string flagsValue(const std::string& before, std::uint32_t named, std::uint32_t checked) {
    const std::uint32_t bits = (flagsOf(before) & ~named) | (checked & named);
    // A value written as a negative number stays one, as the engines read it signed.
    if (!before.empty() && before.front() == '-') {
        return std::to_string(static_cast<std::int32_t>(bits));
    }
    return std::to_string(bits);
}

FlagsField::FlagsField(std::span<const entities::KeyChoice> flags, QWidget* parent)
    : QListWidget(parent) {
    setObjectName(QStringLiteral("flagsField"));
    setUniformItemSizes(true);
    for (const entities::KeyChoice& flag : flags) {
        const std::uint32_t bit = bitOf(flag.value);
        if (bit == 0) {
            continue;
        }
        auto* item = new QListWidgetItem(
            toDisplay(std::string(flag.label.empty() ? flag.value : flag.label)), this);
        item->setData(Qt::UserRole, bit);
        item->setToolTip(toDisplay(std::string(flag.value)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_named |= bit;
    }
}

// The state is read before the base class handles the click, to tell a click on the box from one
// beside it; turning it twice would undo the click.
void FlagsField::mouseReleaseEvent(QMouseEvent* event) {
    QListWidgetItem* hit = itemAt(event->position().toPoint());
    const Qt::CheckState before = hit != nullptr ? hit->checkState() : Qt::Unchecked;
    QListWidget::mouseReleaseEvent(event);
    // The box itself was turned already by the click.
    if (hit != nullptr && event->button() == Qt::LeftButton && hit->checkState() == before) {
        hit->setCheckState(before == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

QString FlagsField::value() const {
    std::uint32_t checked = 0;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->checkState() == Qt::Checked) {
            checked |= item(row)->data(Qt::UserRole).toUInt();
        }
    }
    const std::string given = fromDisplay(m_given);
    // With the named bits unchanged the text goes back as it came, so an empty value does not
    // become "0".
    if (checked == (flagsOf(given) & m_named)) {
        return m_given;
    }
    return toDisplay(flagsValue(given, m_named, checked));
}

void FlagsField::setValue(const QString& value) {
    m_given = value;
    const std::uint32_t bits = flagsOf(fromDisplay(value));
    for (int row = 0; row < count(); ++row) {
        const std::uint32_t bit = item(row)->data(Qt::UserRole).toUInt();
        item(row)->setCheckState((bits & bit) != 0 ? Qt::Checked : Qt::Unchecked);
    }
}

QSize FlagsField::sizeHint() const {
    const int rows = std::max(count(), 1);
    // An empty list still gets the height of one text line.
    const int row = count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    return {QListWidget::sizeHint().width(), rows * row + 2 * frameWidth()};
}

}  // namespace vantor::app
