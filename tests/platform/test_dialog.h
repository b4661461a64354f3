#pragma once

#include <string>
#include <vector>

#include "platform/cdialog.h"
#include "platform/cwnd.h"

namespace vantor::test {

// A small dialog with one control of each kind, recording what the framework calls.
class TestDialog : public platform::CDialog {
public:
    static constexpr int kEdit = 10;
    static constexpr int kReadOnlyEdit = 11;
    static constexpr int kCombo = 12;
    static constexpr int kButton = 13;
    static constexpr int kDisabledButton = 14;

    TestDialog();

    bool OnCommand(int id, int notification) override;

    std::string m_strEdit;
    std::string m_strReadOnly;
    std::string m_strCombo;
    platform::CButton m_btnDisabled;
    std::vector<std::string> calls;

protected:
    void DoDataExchange(platform::CDataExchange* pDX) override;
    platform::BOOL OnInitDialog() override;
    void OnOK() override;
};

}  // namespace vantor::test
