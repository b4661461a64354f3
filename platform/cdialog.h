#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/data_exchange.h"
#include "platform/dialog_template.h"
#include "platform/window_constants.h"

class QDialog;
class QWidget;

namespace vantor::platform {

class DialogWindow;

// A dialog made from its template. The object lives as long as its owner wants; its window
// exists only while it runs (DoModal) or between Create and DestroyWindow.
class CDialog {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Creates the window, runs it modally through the desktop, destroys it; the end result.
    INT_PTR DoModal();
    // Creates and shows the window without a modal loop (pictures, tests, benchmarks).
    bool Create();
    void DestroyWindow();

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    QWidget* GetDlgItem(int id) const;
    // The control made for the template's control at index (labels and group boxes included),
    // or null.
    QWidget* GetTemplateItem(std::size_t index) const;
    // The window opens at the size and place it had when it last closed (within the screen),
    // kept under key across runs.
    void RememberGeometry(const char* key);
    QDialog* GetSafeHwnd() const;
    const DialogTemplate& Template() const { return m_template; }

    int MessageBox(const std::string& text, const std::string& caption, UINT type);
    void BeginWaitCursor();
    void EndWaitCursor();
    void EndDialog(int result);
    // The result of the last run; 0 while it runs.
    int ModalResult() const { return m_modalResult; }

    // A control's notification; answers whether the dialog handled it. The framework sends
    // IDOK and IDCANCEL on to OnOK and OnCancel.
    virtual bool OnCommand(int id, int notification);

    // Lets files from the desktop be dropped onto the window while it exists: the window asks
    // OnDragFiles whether it would take them (the pointer shows it; none are taken unless a
    // dialog says so) and gives them to OnDropFiles. The paths are local files, as bytes.
    void DragAcceptFiles(BOOL accept = TRUE);
    virtual bool OnDragFiles(const std::vector<std::string>& files);
    // The files of a drag that OnDragFiles refused, once as it comes in, to say why.
    virtual void OnDragRefused(const std::vector<std::string>& files);
    virtual void OnDropFiles(const std::vector<std::string>& files);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The widget of a control of the program's own class, or null for the standard widget.
    virtual QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);

private:
    bool createWindow();

    const DialogTemplate& m_template;
    CDialog* m_parent;
    std::unique_ptr<DialogWindow> m_window;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_items;
    const char* m_geometryKey = nullptr;
    int m_modalResult = 0;
    bool m_acceptFiles = false;
};

// The handler table of a dialog class, in the manner of a message map.
template <class Dialog>
struct CommandEntry {
    int id;
    int notification;
    void (Dialog::*handler)();
};

template <class Dialog, std::size_t N>
bool dispatchCommand(const CommandEntry<Dialog> (&table)[N], Dialog& dialog, int id,
                     int notification) {
    for (const auto& entry : table) {
        if (entry.id == id && entry.notification == notification) {
            (dialog.*entry.handler)();
            return true;
        }
    }
    return false;
}

}  // namespace vantor::platform
