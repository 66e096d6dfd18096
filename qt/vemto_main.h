#pragma once
// The main window on Qt: the form TVEMTO_MAIN, a thin face over the shared
// window logic. Drops of local files are accepted at once and handled from the
// event loop, so the drag source never waits for a search.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>

#include "window/main_window_logic.h"

class TVEMTO_MAIN final : public QWidget, public vemto::WindowControls {
    Q_OBJECT

public:
    explicit TVEMTO_MAIN(QWidget* parent = nullptr);
    ~TVEMTO_MAIN() override;

    // WindowControls
    bool IsTicked(vemto::OptionBox box) const override;
    std::u16string FieldText(vemto::OptionField field) const override;
    void Append(std::u16string_view line) override;
    void ShowRefusal(std::u16string_view text, std::u16string_view caption) override;
    void ProcessPendingMessages() override;

    // Handles the drops that have arrived, each completely, in arrival order.
    void RunPendingDrops();

    // Takes `paths` as one drop, handled from the event loop like a drop from
    // the desktop ("Open with"). An empty list is no drop.
    void OpenFiles(const QStringList& paths);

    QListWidget* LIST = nullptr;
    QWidget* Panel = nullptr;
    QCheckBox* C_s = nullptr;
    QCheckBox* C_l = nullptr;
    QLineEdit* E_s = nullptr;
    QLineEdit* E_l = nullptr;
    QCheckBox* C_c = nullptr;
    QCheckBox* C_o = nullptr;
    QLineEdit* E_c = nullptr;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::deque<QStringList> pendingDrops_;
    bool centred_ = false;
};

// The one main window, set while it exists.
extern TVEMTO_MAIN* VEMTO_MAIN;
