#pragma once

#include <span>

#include <QComboBox>

#include "entities/entity_definitions.h"

namespace vantor::app {

// The cell of a key whose definition lists its values: each value with its label to pick. A
// value the list does not hold stays first, as it stands, so that opening the cell changes
// nothing.
class ChoiceField final : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString value READ value WRITE setValue USER true)

public:
    ChoiceField(std::span<const entities::KeyChoice> choices, QWidget* parent);

    QString value() const;
    void setValue(const QString& value);

private:
    int m_listed = 0;  // the definitions' values; an unlisted value stands before them
};

}  // namespace vantor::app
