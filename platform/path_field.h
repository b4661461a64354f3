#pragma once

#include <QLineEdit>

namespace vantor::platform {

// An edit field that, once cut in the middle, shows a long path with its start and its file
// name and the whole path in its tooltip while it does not have the focus; the field's text is
// always the whole path. Without the cut, only the tooltip tells a text that does not fit.
class PathField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    void setCutInTheMiddle(bool cut);
    // True when the text does not fit the field as it stands.
    bool textIsCut() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect textArea() const;

    bool m_cutInTheMiddle = false;
};

}  // namespace vantor::platform
