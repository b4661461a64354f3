#include "platform/data_exchange.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/byte_text.h"
#include "platform/cdialog.h"
#include "platform/combo_items.h"
#include "platform/cwnd.h"

namespace vantor::platform {

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    auto* edit = qobject_cast<QLineEdit*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (edit == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = bytesOf(*edit, edit->text());
        return;
    }
    const QString shown = toDisplay(value);
    if (edit->text() != shown) {
        edit->setText(shown);
        // The field shows a long path from its start, as the system's edit fields do.
        edit->setCursorPosition(0);
    }
    rememberBytes(*edit, value, shown);
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    auto* combo = qobject_cast<QComboBox*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (combo == nullptr) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        const QString text = combo->currentText();
        const int current = combo->currentIndex();
        if (current >= 0 && combo->itemText(current) == text) {
            value = comboItemBytes(*combo, current);
        } else if (combo->lineEdit() != nullptr) {
            value = bytesOf(*combo->lineEdit(), text);
        } else {
            value = fromDisplay(text);
        }
        return;
    }
    // Every entry begins with the empty text; choosing the first would put a classname in the
    // field that the user never picked, for "<< Purge" to act on.
    const int match = value.empty() ? -1 : findComboPrefix(*combo, value);
    if (match >= 0) {
        combo->setCurrentIndex(match);
        return;
    }
    if (combo->isEditable()) {
        const QString shown = toDisplay(value);
        combo->setEditText(shown);
        rememberBytes(*combo->lineEdit(), value, shown);
    }
}

}  // namespace vantor::platform
