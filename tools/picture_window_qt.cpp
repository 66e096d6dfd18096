// picture_window FILE...: the vemto window with -a ticked and the files
// handled as a drop, which leaves the loop picture of the last one under the
// list. For the README's screenshots.
#include <QTimer>

#include "qt/vemto_application.h"
#include "qt/vemto_main.h"

namespace {

class Paths final : public vemto::DroppedFiles {
public:
    explicit Paths(QStringList paths) : paths_(std::move(paths)) {}
    int32_t Count() const override { return int32_t(paths_.size()); }
    std::u16string PathAt(int32_t index) const override { return paths_[index].toStdU16String(); }

private:
    QStringList paths_;
};

}  // namespace

int main(int argc, char** argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
    int noArguments = 1;
    return RunVemtoGui(noArguments, argv, [files] {
        auto window = std::make_unique<TVEMTO_MAIN>();
        window->C_a->setChecked(true);
        TVEMTO_MAIN* shown = window.get();
        QTimer::singleShot(0, shown, [shown, files] {
            if (files.isEmpty()) return;
            vemto::OnDropFiles(*shown, Paths(files));
        });
        return window;
    });
}
