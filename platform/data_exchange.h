#pragma once

#include <string>

#include "platform/window_constants.h"

namespace vantor::platform {

class CDialog;
class CWnd;

// One pass of data exchange: members to controls (FALSE) or controls to members (TRUE).
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// Binds a control object to the control with this id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// An edit field's text.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// A combo box: into the control, selects the first entry that begins with value ignoring case,
// else puts value into the edit field; back, takes the edit field's text.
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);

}  // namespace vantor::platform
