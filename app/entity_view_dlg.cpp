#include "app/entity_view_dlg.h"

#include <algorithm>

#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

#include "app/entity_filter_field.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"
#include "platform/dialog_band.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

// The filter's row above the template's controls, laid out as the "BSP:" row beneath it.
constexpr int kFilterBandHeight = 16;
constexpr DialogRect kFilterLabel{4, 4, 17, 8};
constexpr DialogRect kFilterField{22, 1, 430, 14};

}  // namespace

CEntityViewDlg g_entityViewDlg;

CEntityViewDlg::CEntityViewDlg(CDialog* parent)
    : CDialog(res::entityViewDialogTemplate(), parent) {}

CEntityViewDlg::~CEntityViewDlg() = default;

void CEntityViewDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ENTITY_TREE, m_treeEntities);
    DDX_Text(pDX, IDC_ENTITY_BSP_PATH, m_strBspPath);
}

BOOL CEntityViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    addFilterField();
    FillEntityTree();
    return TRUE;
}

void CEntityViewDlg::addFilterField() {
    QDialog* window = GetSafeHwnd();
    const DialogBaseUnits units = addBandAbove(*this, kFilterBandHeight);
    auto* label = new QLabel(QStringLiteral("Find:"), window);
    QRect labelRect = units.toPixels(kFilterLabel);
    labelRect.setWidth(std::max(labelRect.width(), label->sizeHint().width()));
    label->setGeometry(labelRect);
    auto* field = new EntityFilterField(window);
    field->setObjectName(QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
    field->setGeometry(units.toPixels(kFilterField));
    field->setPlaceholderText(
        QStringLiteral("Show the entities with a line that holds this text, such as a "
                       "targetname or a value (Ctrl+F; Esc clears)"));
    field->setClearButtonEnabled(true);
    QObject::connect(field, &QLineEdit::textChanged, window,
                     [this](const QString& text) { m_treeEntities.SetFilter(fromDisplay(text)); });
    auto* find = new QShortcut(QKeySequence::Find, window);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    label->show();
    field->show();
}

void CEntityViewDlg::FillEntityTree() {
    const CWaitCursor wait;
    m_treeEntities.FillFrom(m_strEntitiesPath);
}

}  // namespace vantor::app
