#pragma once

#include <functional>

#include <QObject>

class QWidget;

namespace vantor::app {

// Calls onPaint once, at the first paint of watched.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget* watched, std::function<void()> onPaint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onPaint;
};

}  // namespace vantor::app
