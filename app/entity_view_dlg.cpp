#include "app/entity_view_dlg.h"

#include <algorithm>

#include <QDialog>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

#include "app/entity_filter_field.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"
#include "platform/dialog_band.h"
#include "platform/dialog_layout.h"
#include "platform/path_field.h"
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
    layOut(*label, *field);
}

void CEntityViewDlg::layOut(QWidget& findLabel, QWidget& findField) {
    // The template's controls: Exit, the tree, the "BSP:" label and the map's path.
    QWidget* exit = GetTemplateItem(0);
    QWidget* tree = GetTemplateItem(1);
    auto* bspLabel = qobject_cast<QLabel*>(GetTemplateItem(2));
    auto* bspPath = dynamic_cast<PathField*>(GetTemplateItem(3));
    if (exit == nullptr || tree == nullptr || bspLabel == nullptr || bspPath == nullptr) {
        return;
    }
    QDialog* window = GetSafeHwnd();
    const QSize first = window->size();
    keepSize(*exit);
    bspPath->setCutInTheMiddle(true);
    auto* grid = new QGridLayout(window);
    grid->addWidget(&findLabel, 0, 0);
    grid->addWidget(&findField, 0, 1);
    grid->addWidget(bspLabel, 1, 0);
    grid->addWidget(bspPath, 1, 1);
    grid->addWidget(tree, 2, 0, 1, 2);
    grid->addWidget(exit, 2, 2, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    fitToScreen(*window, first);
    RememberGeometry("viewer");
}

void CEntityViewDlg::FillEntityTree() {
    const CWaitCursor wait;
    m_treeEntities.FillFrom(m_strEntitiesPath);
}

}  // namespace vantor::app
