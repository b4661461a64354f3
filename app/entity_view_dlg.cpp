#include "app/entity_view_dlg.h"

#include "platform/desktop.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace vantor::app {

using namespace vantor::platform;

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
    FillEntityTree();
    return TRUE;
}

void CEntityViewDlg::FillEntityTree() {
    const CWaitCursor wait;
    m_treeEntities.FillFrom(m_strEntitiesPath);
}

}  // namespace vantor::app
