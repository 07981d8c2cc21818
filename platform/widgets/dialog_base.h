// The base of the window's dialogs. A dialog builds its controls in code and registers each under
// its numeric control id, in the order of its layout; the base then gives what the dialogs of the
// program expect of their framework:
// - controls looked up by id (GetDlgItem, Item<T>);
// - the data-exchange step in both directions (UpdateData over the dialog's DoDataExchange), whose
//   checks show the framework's messages and keep the dialog open;
// - Enter presses the default button (OnOK when there is none), Esc and the close box run
//   OnCancel; a button with id 1 or 2 runs OnOK or OnCancel, other buttons their mapped commands;
// - modal runs (DoModal, with g_modalOpen set) and modeless tool windows (Create), which hide
//   rather than end on OK or cancel, so their owner shows them again later;
// - OnShowWindow when the dialog is shown or hidden by the program, and PreTranslateMessage, which
//   sees every event of the dialog and its registered controls before they do.
// The dialog owns its controls through Qt's parent links; the base owns nothing else.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;

namespace Tavrik {

class DataExchange;

// The results of a modal run, as the dialogs' callers compare them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class DialogBase : public QDialog {
public:
    explicit DialogBase(QWidget* parent = nullptr);
    ~DialogBase() override;

    // Runs the dialog modally: OnInitDialog, then the run with g_modalOpen set. The result is what
    // EndDialog was given (IDOK or IDCANCEL from the default handlers), or -1 when the dialog
    // could not run (OnInitDialog refused).
    int DoModal();
    // Makes the dialog a modeless tool window of `parent` and runs OnInitDialog; the caller shows
    // it. False when OnInitDialog refused.
    bool Create(QWidget* parent);
    bool IsModeless() const noexcept { return modeless_; }
    // Ends a modal run with `result`; hides a modeless dialog.
    void EndDialog(int result);

    // The data exchange: true reads the controls into the members (checking them, showing the
    // first failure's message and putting the focus on its control), false writes the members into
    // the controls. False when a check failed.
    bool UpdateData(bool saveAndValidate = true);

    // The control registered under `id`, or null.
    QWidget* GetDlgItem(int id) const;
    template <class Control>
    Control* Item(int id) const
    {
        return qobject_cast<Control*>(GetDlgItem(id));
    }
    // The registered controls' ids in registration order.
    const std::vector<int>& ControlIds() const noexcept { return order_; }
    // Whether the radio button under `id` was registered as the start of a new group.
    bool StartsGroup(int id) const;

protected:
    // Registers `control` (a child of the dialog) under `id`, which also names a control that has
    // no object name yet. A radio button that starts a new
    // group says so; a group otherwise runs on over the radio buttons registered after it.
    void AddControl(int id, QWidget* control, bool startsGroup = false);
    // Runs `handler` when the button registered under `id` is clicked (in place of OnOK and
    // OnCancel for ids 1 and 2).
    void MapCommand(int id, std::function<void()> handler);

    // The framework's virtual steps.
    virtual void DoDataExchange(DataExchange& exchange);
    // Default: writes the members into the controls; false stops the dialog from running.
    virtual bool OnInitDialog();
    // Default: reads the controls and, when they pass, ends with IDOK (hides a modeless dialog).
    virtual void OnOK();
    // Default: ends with IDCANCEL (hides a modeless dialog).
    virtual void OnCancel();
    virtual void OnShowWindow(bool show);
    // Sees every event of the dialog and its registered controls first; true when it handled the
    // event, which then goes no further.
    virtual bool PreTranslateMessage(QObject* target, QEvent* event);

    // Qt's side, routed to the steps above.
    void reject() override;
    void accept() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    friend class DataExchange;

    void OnButton(int id);
    void PressDefault();

    std::map<int, QWidget*> controls_;
    std::vector<int> order_;
    std::vector<int> groupStarts_;
    std::map<int, std::function<void()>> commands_;
    bool modeless_ = false;
    bool initialised_ = false;
};

}  // namespace Tavrik
