#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <QListWidget>

#include "entities/entity_definitions.h"

namespace vantor::app {

// A spawnflags value with the named bits set as checked and the rest as they were; a value
// that is no number keeps no bits of its own, and a negative one is written negative.
std::string flagsValue(const std::string& before, std::uint32_t named, std::uint32_t checked);
// The bits of a spawnflags value; 0 for one that is no number.
std::uint32_t flagsOf(const std::string& value);

// The cell of a spawnflags value: a check box for each flag the class names. The value it
// gives back is the one it was given while no box changed, so that a cell opened and left
// changes no byte.
class FlagsField final : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString value READ value WRITE setValue USER true)

public:
    FlagsField(std::span<const entities::KeyChoice> flags, QWidget* parent);

    QString value() const;
    void setValue(const QString& value);
    // Tall enough for every flag.
    QSize sizeHint() const override;

protected:
    // A click on a flag's name turns it, as on its box.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_given;
    std::uint32_t m_named = 0;
};

}  // namespace vantor::app
