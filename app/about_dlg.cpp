/*
 * Builds the About box from its dialog template and adds no fields of its own to the data
 * exchange.
 */
#include "app/about_dlg.h"

#include "res/dialog_templates.h"

namespace vantor::app {

CAboutDlg::CAboutDlg(platform::CDialog* parent) : CDialog(res::aboutDialogTemplate(), parent) {}

void CAboutDlg::DoDataExchange(platform::CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

}  // namespace vantor::app
