/*
 * Builds the main window from the kPanelControls table, keeps its control states in an INI file
 * and feeds files to the window logic. Drops and start-up files both enter through OpenFiles, wait
 * in pendingDrops_ and are taken out by RunPendingDrops, which passes this window to
 * vemto::OnDropFiles as the controls to work with. Through that interface options are read, and
 * lines, refusals and event processing come back here. Controls are looked up by their object
 * names from the table, so creation, enabling, restoring and saving all depend on the same names.
 */
#include "qt/vemto_main.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QUrl>

#include "window/language.h"
#include "window/form_layout.h"

// Set at the end of the constructor, so with several windows it points to the one built last.
TVEMTO_MAIN* VEMTO_MAIN = nullptr;

namespace {

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

// Tahoma where it is installed, else the desktop's sans-serif, at the form's
// pixel height. Japanese text comes from a proportional Japanese face where one
// is installed, as Windows links MS UI Gothic behind Tahoma: its narrower kana
// keep the captions inside their pinned boxes.
QFont FormFont() {
    const QStringList installed = QFontDatabase::families();
    QFont font = installed.contains(QString::fromLatin1(vemto::form::kFontFamily))
                     ? QFont(QString::fromLatin1(vemto::form::kFontFamily))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString japanese = QString::fromLatin1(vemto::form::kJapaneseFontFamily);
    // Qt tries the families in order, so the Japanese face supplies only the characters the first
    // one lacks.
    if (installed.contains(japanese)) font.setFamilies({font.family(), japanese});
    // A size in pixels keeps the text in step with the table's pixel geometry, where a size in
    // points would vary with the screen's resolution.
    font.setPixelSize(vemto::form::kFontPixelHeight);
    return font;
}

// The local files of a drop, in the order the drag source lists them.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        // Other URLs are skipped, so a drop of web links alone gives an empty list, which the drag
        // and drop handlers refuse.
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    return paths;
}

// Presents a Qt path list as the interface the window logic reads. It holds its own QStringList,
// so changes to the pending queue don't affect it. PathAt does no range check of its own: the
// index must lie in 0 to Count() - 1.
class DroppedPaths final : public vemto::DroppedFiles {
public:
    explicit DroppedPaths(const QStringList& paths) : paths_(paths) {}
    int32_t Count() const override { return int32_t(paths_.size()); }
    std::u16string PathAt(int32_t index) const override { return paths_[index].toStdU16String(); }

private:
    QStringList paths_;
};

}  // namespace

TVEMTO_MAIN::TVEMTO_MAIN(QWidget* parent, QString settingsFile) : QWidget(parent), settingsFile_(std::move(settingsFile)) {
    using vemto::form::ControlKind;
    setObjectName(QStringLiteral("VEMTO_MAIN"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setBackgroundRole(QPalette::Button);  // the button-face colour
    setAutoFillBackground(true);
    // The window is still hidden, so Qt holds the resize event back until it is shown. That
    // matters because resizeEvent uses Panel, LIST and PICTURE, which are created below.
    resize(vemto::form::kClientWidth, vemto::form::kWindowHeight);

    LIST = new QListWidget(this);
    LIST->setObjectName(QStringLiteral("LIST"));
    LIST->setAcceptDrops(false);
    LIST->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line readable whole: no elision, a horizontal scroll bar for lines wider than the list.
    LIST->setTextElideMode(Qt::ElideNone);
    LIST->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LIST->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(LIST, &QListWidget::currentRowChanged, this, [this](int row) { OnLineSelected(row); });
    Append(vemto::Tr(vemto::Message::ListHint));

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    PICTURE = new PicturePanel(this);

    for (const auto& control : vemto::form::kPanelControls) {
        QWidget* widget = nullptr;
        if (control.kind == ControlKind::CheckBox) {
            auto* box = new QCheckBox(ToQString(vemto::Tr(*control.caption)), Panel);
            // The starting tick is set before any toggled signal is connected, so it doesn't run
            // OnModeToggled.
            box->setChecked(control.checked);
            widget = box;
        } else {
            auto* edit = new QLineEdit(ToQString(control.text), Panel);
            edit->setAcceptDrops(false);  // dropped files go to the window, never into a field
            widget = edit;
        }
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(control.left, control.top, control.width, control.height);
        widget->setFocusPolicy(Qt::StrongFocus);
    }
    // findChild matches both type and name and returns null when either differs. Each name here
    // must therefore stay in kPanelControls with the same kind of control, since the members are
    // used without a null check.
    C_s = Panel->findChild<QCheckBox*>(QStringLiteral("C_s"));
    C_l = Panel->findChild<QCheckBox*>(QStringLiteral("C_l"));
    C_c = Panel->findChild<QCheckBox*>(QStringLiteral("C_c"));
    C_o = Panel->findChild<QCheckBox*>(QStringLiteral("C_o"));
    E_s = Panel->findChild<QLineEdit*>(QStringLiteral("E_s"));
    E_l = Panel->findChild<QLineEdit*>(QStringLiteral("E_l"));
    E_c = Panel->findChild<QLineEdit*>(QStringLiteral("E_c"));
    C_a = Panel->findChild<QCheckBox*>(QStringLiteral("C_a"));
    C_v = Panel->findChild<QCheckBox*>(QStringLiteral("C_v"));
    C_k = Panel->findChild<QCheckBox*>(QStringLiteral("C_k"));
    C_p = Panel->findChild<QCheckBox*>(QStringLiteral("C_p"));
    for (QCheckBox* mode : {C_a, C_k, C_p}) {
        connect(mode, &QCheckBox::toggled, this, [this, mode](bool ticked) { OnModeToggled(mode, ticked); });
    }

    // Tab order: the list, then the panel's controls in their tab order.
    std::array<QWidget*, vemto::form::kPanelControls.size()> byTab{};
    for (const auto& control : vemto::form::kPanelControls) {
        // tabOrder is used as an index, so the table's values must be 0 to size - 1 with none
        // repeated. A repeat would overwrite one control and leave a null entry in the chain.
        byTab[size_t(control.tabOrder)] = Panel->findChild<QWidget*>(QString::fromLatin1(control.name));
    }
    QWidget* tabChain = LIST;
    for (QWidget* next : byTab) {
        QWidget::setTabOrder(tabChain, next);
        tabChain = next;
    }

    // This comes after the connections, so a restored tick that changes a mode box runs
    // OnModeToggled. A box that already has its value emits nothing, hence the explicit update
    // that follows.
    RestoreSettings();
    UpdateEnabledControls();
    setWindowTitle(QApplication::applicationDisplayName());
    setAcceptDrops(true);
    VEMTO_MAIN = this;
}

// The QSettings object is made only to ask where the per-user INI file lies; no value is set
// through it.
QString TVEMTO_MAIN::DefaultSettingsFile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vemto"), QStringLiteral("vemto_gui"))
        .fileName();
}

// Gives null for a name no panel control has. The length is passed along because a string_view
// need not end in a NUL.
QWidget* TVEMTO_MAIN::PanelControl(std::string_view name) const {
    return Panel->findChild<QWidget*>(QString::fromLatin1(name.data(), qsizetype(name.size())));
}

void TVEMTO_MAIN::UpdateEnabledControls() {
    const vemto::ModeTicks modes{C_a->isChecked(), C_k->isChecked(), C_p->isChecked()};
    for (const auto& control : vemto::form::kPanelControls) {
        PanelControl(control.name)->setEnabled(vemto::IsControlEnabled(control.name, modes));
    }
}

// Unticking another box emits its own toggled signal and so re-enters this method with ticked
// false. That nested call unticks nothing, which ends the recursion. The outer call updates the
// enabled controls last, when the ticks have settled.
void TVEMTO_MAIN::OnModeToggled(QCheckBox* box, bool ticked) {
    const std::string name = box->objectName().toStdString();
    for (const std::string_view other : ticked ? vemto::BoxesUntickedBy(name) : std::vector<std::string_view>{}) {
        if (auto* unticked = qobject_cast<QCheckBox*>(PanelControl(other))) unticked->setChecked(false);
    }
    UpdateEnabledControls();
}

// A missing, unreadable or malformed file reads as no values: the form's own state.
void TVEMTO_MAIN::RestoreSettings() {
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(vemto::form::kSettingsSection));
    const auto lookup = [&](std::string_view key) -> std::optional<std::u16string> {
        const QVariant value = settings.value(QString::fromLatin1(key.data(), qsizetype(key.size())));
        // QSettings reads an unquoted INI value with a comma, such as 1,2, as a string list. Such
        // a value counts as missing, just like an absent key.
        if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString().toStdU16String();
    };
    for (const vemto::ControlState& state : vemto::RestoreFormState(lookup)) {
        QWidget* control = PanelControl(state.name);
        if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(state.checked);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(ToQString(state.text));
    }
}

// A file that cannot be written loses nothing but the saved state.
void TVEMTO_MAIN::SaveSettings() const {
    std::vector<vemto::ControlState> state;
    for (const auto& control : vemto::form::kPanelControls) {
        QWidget* widget = PanelControl(control.name);
        const auto* box = qobject_cast<QCheckBox*>(widget);
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        // A control fills only the half that fits its kind: a check box is saved with empty text,
        // a field as unticked.
        state.push_back({control.name, box != nullptr && box->isChecked(),
                         edit != nullptr ? edit->text().toStdU16String() : std::u16string()});
    }
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(vemto::form::kSettingsSection));
    for (const auto& [key, value] : vemto::SavedFormValues(state)) {
        settings.setValue(QString::fromStdString(key), QString::fromStdU16String(value));
    }
    settings.endGroup();
    settings.sync();
}

// This is the one place that saves, so a window destroyed without being closed leaves the file as
// it was.
void TVEMTO_MAIN::closeEvent(QCloseEvent* event) {
    SaveSettings();
    QWidget::closeEvent(event);
}

TVEMTO_MAIN::~TVEMTO_MAIN() {
    // A later window may have taken over the pointer, and destroying this one must not clear it.
    if (VEMTO_MAIN == this) VEMTO_MAIN = nullptr;
}

bool TVEMTO_MAIN::IsTicked(vemto::OptionBox box) const {
    switch (box) {
        case vemto::OptionBox::Start: return C_s->isChecked();
        case vemto::OptionBox::Length: return C_l->isChecked();
        case vemto::OptionBox::Channel: return C_c->isChecked();
        case vemto::OptionBox::Log: return C_o->isChecked();
        case vemto::OptionBox::Auto: return C_a->isChecked();
        case vemto::OptionBox::Rate: return C_v->isChecked();
        case vemto::OptionBox::Check: return C_k->isChecked();
        case vemto::OptionBox::Split: return C_p->isChecked();
    }
    return false;
}

std::u16string TVEMTO_MAIN::FieldText(vemto::OptionField field) const {
    switch (field) {
        case vemto::OptionField::Start: return E_s->text().toStdU16String();
        case vemto::OptionField::Length: return E_l->text().toStdU16String();
        case vemto::OptionField::Channel: return E_c->text().toStdU16String();
    }
    return {};
}

void TVEMTO_MAIN::Append(std::u16string_view line) {
    // Adding an item neither selects it nor scrolls the list. The item is as
    // wide as its text with the delegate's margins, so that a wider line gives
    // the list a horizontal scroll bar instead of being cut.
    const QString text = ToQString(line);
    // Both sides get the style's focus margin plus one pixel. With a margin of 2 that is 2 * (2 +
    // 1) = 6, so a text 100 pixels wide makes an item of 106.
    const int margins = 2 * (LIST->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, LIST) + 1);
    auto* item = new QListWidgetItem(text);
    item->setSizeHint(QSize(LIST->fontMetrics().horizontalAdvance(text) + margins, vemto::form::kListItemHeight));
    LIST->addItem(item);
}

void TVEMTO_MAIN::ShowRefusal(std::u16string_view text, std::u16string_view caption) {
    QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok, this);
    box.setWindowModality(Qt::WindowModal);
    // exec runs an event loop of its own and returns once the box is dismissed. A queued
    // RunPendingDrops can run in the meantime.
    box.exec();
}

// Events are delivered while the caller is still at work: the user may change ticks or texts, or
// close the window, before this returns. Callers should not count on the controls being as they
// were.
void TVEMTO_MAIN::ProcessPendingMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A drop that arrived meanwhile is handled whole before the earlier one goes on.
    RunPendingDrops();
}

void TVEMTO_MAIN::RunPendingDrops() {
    while (!pendingDrops_.empty()) {
        // The entry leaves the queue before it is handled, because OnDropFiles can re-enter this
        // loop through ProcessPendingMessages. With A and B waiting, A is taken out, a nested call
        // may handle B, and the outer loop then finds the queue empty. Left at the front, A would
        // be started again.
        const QStringList paths = std::move(pendingDrops_.front());
        pendingDrops_.pop_front();
        vemto::OnDropFiles(*this, DroppedPaths(paths));
    }
}

// Accepting here is what makes Qt go on to offer the drop; a drag without local files is left
// unaccepted.
void TVEMTO_MAIN::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TVEMTO_MAIN::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TVEMTO_MAIN::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // Answer the drag source now; the files are handled from the event loop.
    event->acceptProposedAction();
    OpenFiles(paths);
}

void TVEMTO_MAIN::OpenFiles(const QStringList& paths) {
    // A start without file arguments arrives here with an empty list and must queue nothing.
    if (paths.isEmpty()) return;
    pendingDrops_.push_back(paths);
    // The queued call runs only once control is back in an event loop, so at start-up the files
    // wait for exec. Each drop posts one call; if an earlier call has already emptied the queue,
    // the later one does nothing.
    QMetaObject::invokeMethod(this, &TVEMTO_MAIN::RunPendingDrops, Qt::QueuedConnection);
}

void TVEMTO_MAIN::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel->setGeometry(0, 0, width(), vemto::form::kPanelHeight);
    // The list takes what the panel above and the picture below leave.
    const int pictureTop = qMax(vemto::form::kPanelHeight, height() - vemto::form::kPictureHeight);
    LIST->setGeometry(0, vemto::form::kPanelHeight, width(), pictureTop - vemto::form::kPanelHeight);
    PICTURE->setGeometry(0, pictureTop, width(), height() - pictureTop);
}

void TVEMTO_MAIN::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown again after being hidden; only the first time centres it, so a
    // position the user chose is kept.
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // Half the frame is taken off the centre of the usable area: a 400 by 300 frame around
        // (960, 540) goes to (760, 390).
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}
