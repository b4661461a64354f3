#pragma once

#include "platform/cdialog.h"

namespace vantor::app {

// The About box: the template alone; Close, Enter and Esc end it.
class CAboutDlg : public platform::CDialog {
public:
    explicit CAboutDlg(platform::CDialog* parent = nullptr);

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
};

}  // namespace vantor::app
