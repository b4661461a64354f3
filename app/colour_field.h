#pragma once

#include <functional>

#include <QLineEdit>

#include "app/colour_value.h"

class QAction;

namespace vantor::app {

// The cell of a colour key's value: the numbers to type, a swatch of the colour they give and
// a button that asks for the colour dialog (the cell closes first; the colour chosen is set as
// any typed value is).
class ColourField final : public QLineEdit {
    Q_OBJECT

public:
    ColourField(ColourScale scale, QWidget* parent);

    ColourScale scale() const { return m_scale; }
    QAction* chooseAction() const { return m_choose; }
    std::function<void()> onChoose;

private:
    void showSwatch();

    ColourScale m_scale;
    QAction* m_choose = nullptr;
};

}  // namespace vantor::app
