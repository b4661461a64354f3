#pragma once

#include <functional>

#include <QLineEdit>

namespace vantor::app {

// The viewer's filter field. Escape clears a field that holds text; in an empty field it closes
// the viewer as anywhere else in it.
class EntityFilterField final : public QLineEdit {
public:
    explicit EntityFilterField(QWidget* parent);

    // Down: what moves the focus on into the entities.
    std::function<void()> onEnterTree;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vantor::app
