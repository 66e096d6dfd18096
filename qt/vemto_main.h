#pragma once
// The main window on Qt: the form TVEMTO_MAIN, a thin face over the shared
// window logic. Drops of local files are accepted at once and handled from the
// event loop, so the drag source never waits for a search. The picture panel
// shows the last file of each drop, or the file of the line selected.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>

#include "qt/picture_panel.h"
#include "window/main_window_logic.h"

class TVEMTO_MAIN final : public QWidget, public vemto::PictureWindowControls {
    Q_OBJECT

public:
    // Builds the form and restores the panel from `settingsFile` (an INI file;
    // the user's own by default). The panel is saved there when the window closes.
    explicit TVEMTO_MAIN(QWidget* parent = nullptr, QString settingsFile = DefaultSettingsFile());
    ~TVEMTO_MAIN() override;

    // WindowControls
    bool IsTicked(vemto::OptionBox box) const override;
    std::u16string FieldText(vemto::OptionField field) const override;
    void Append(std::u16string_view line) override;
    void ShowRefusal(std::u16string_view text, std::u16string_view caption) override;
    void ProcessPendingMessages() override;
    int32_t LineCount() const override { return LIST->count(); }

    // Handles the drops that have arrived, each completely, in arrival order.
    void RunPendingDrops();

    // Takes `paths` as one drop, handled from the event loop like a drop from
    // the desktop ("Open with"). An empty list is no drop.
    void OpenFiles(const QStringList& paths);

    // Shows the loop picture of a file in the panel under the list.
    void ShowPicture(const vemto::LogPicture& picture) override { PICTURE->ShowPicture(picture); }

    // The user's settings file: vemto/vemto_gui.ini under the configuration folder.
    static QString DefaultSettingsFile();

    QListWidget* LIST = nullptr;
    QWidget* Panel = nullptr;
    QCheckBox* C_s = nullptr;
    QCheckBox* C_l = nullptr;
    QLineEdit* E_s = nullptr;
    QLineEdit* E_l = nullptr;
    QCheckBox* C_c = nullptr;
    QCheckBox* C_o = nullptr;
    QLineEdit* E_c = nullptr;
    QCheckBox* C_a = nullptr;
    QCheckBox* C_v = nullptr;
    QCheckBox* C_k = nullptr;
    QCheckBox* C_p = nullptr;
    PicturePanel* PICTURE = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* PanelControl(std::string_view name) const;
    void UpdateEnabledControls();
    // C_a, C_k or C_p ticked or unticked: the other mode boxes are unticked, the panel greyed to match.
    void OnModeToggled(QCheckBox* box, bool ticked);
    void RestoreSettings();
    void SaveSettings() const;

    QString settingsFile_;
    std::deque<QStringList> pendingDrops_;
    bool centred_ = false;
};

// The one main window, set while it exists.
extern TVEMTO_MAIN* VEMTO_MAIN;
