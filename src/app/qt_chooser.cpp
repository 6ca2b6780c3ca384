/*
 * Implements the chooser interface with Qt dialogs owned by parent_, which may be null, giving
 * dialogs without an owner window. A cancelled dialog gives an empty list or nullopt and changes
 * no output argument. Folders are picked in TFolderDialog, a tree over a file-system model,
 * because it can carry the recursion check box; files, fonts and colours use the stock Qt dialogs,
 * with NameFilters turning the file types into Qt's filter syntax.
 */
#include "app/qt_chooser.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/qt_text.h"

namespace luma {

namespace {

// A folder chooser with an optional check box under the tree, which QFileDialog cannot carry.
class TFolderDialog : public QDialog {
public:
    TFolderDialog(QWidget* parent, const QString& title, const QString& startFolder, bool withCheckBox, bool checked)
        : QDialog(parent) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(title, this);
        layout->addWidget(label);
        model_ = new QFileSystemModel(this);
        // Only directories and drives are listed, and the "." and ".." entries are left out.
        model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        model_->setRootPath(QDir::rootPath());
        tree_ = new QTreeView(this);
        tree_->setModel(model_);
        // Column 0 is the name; the others, such as size and date, are hidden so the tree shows
        // names only.
        for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
        tree_->header()->hide();
        layout->addWidget(tree_, 1);
        if (withCheckBox) {
            recurse_ = new QCheckBox(QString::fromUtf8(kRecurseCaption), this);
            recurse_->setChecked(checked);
            layout->addWidget(recurse_);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // A start folder that does not exist falls back to the home directory.
        const QModelIndex start = model_->index(QDir(startFolder).exists() ? startFolder : QDir::homePath());
        tree_->setCurrentIndex(start);
        tree_->scrollTo(start);
        resize(420, 480);
    }

    // Gives an empty string when no entry is current, which ChooseFolder treats as a cancel.
    QString Folder() const { return model_->filePath(tree_->currentIndex()); }
    // False when the dialog was built without the check box.
    bool Recurse() const { return recurse_ != nullptr && recurse_->isChecked(); }

private:
    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QCheckBox* recurse_ = nullptr;
};

}  // namespace

// Each filter becomes "Name (masks)", with masks split on ';', trimmed and empty ones dropped. For
// example, Name "Images" with Masks "*.jpg; *.png;" gives "Images (*.jpg *.png)", and "*.*" alone
// gives "All (*)" for Name "All". Entries are joined with ";;".
QString TQtChooser::NameFilters(const std::vector<TFileFilter>& filters) {
    QStringList entries;
    for (const TFileFilter& filter : filters) {
        QStringList masks = QStr(filter.Masks).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& mask : masks) {
            mask = mask.trimmed();
            // "*.*" means every file here, with or without a dot.
            if (mask == QStringLiteral("*.*")) mask = QStringLiteral("*");
        }
        entries << QStr(filter.Name) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::vector<std::string> TQtChooser::OpenImages(const std::string& title, const std::vector<TFileFilter>& filters,
                                                const std::string& startFolder) {
    QFileDialog dialog(parent_, QStr(title), QStr(startFolder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Leaves the dialog writable, so the user may create, rename or delete entries in it.
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!filters.empty()) dialog.setNameFilter(NameFilters(filters));
    std::vector<std::string> chosen;
    // A cancelled dialog returns the empty list.
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(StdStr(file));
    return chosen;
}

std::optional<std::string> TQtChooser::ChooseFolder(const std::string& title, const std::string& startFolder,
                                                    bool& recurse, bool showRecurseCheckBox) {
    TFolderDialog dialog(parent_, QStr(title), QStr(startFolder), showRecurseCheckBox, recurse);
    // An accepted dialog with no folder selected counts as a cancel, and then recurse is not
    // changed.
    if (dialog.exec() != QDialog::Accepted || dialog.Folder().isEmpty()) return std::nullopt;
    // recurse is written only when the box was shown, so a hidden box leaves the caller's value as
    // it was.
    if (showRecurseCheckBox) recurse = dialog.Recurse();
    return StdStr(dialog.Folder());
}

std::optional<TFontChoice> TQtChooser::ChooseFont(const TFontChoice& current) {
    QFont initial(QStr(current.Name));
    // A size of zero or less keeps QFont's default point size.
    if (current.Size > 0) initial.setPointSize(current.Size);
    initial.setBold(current.Bold);
    initial.setItalic(current.Italic);
    initial.setUnderline(current.Underline);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent_);
    if (!ok) return std::nullopt;
    TFontChoice chosen;
    chosen.Name = StdStr(font.family());
    // pointSize is -1 for a font sized in pixels; the previous size is kept then.
    chosen.Size = font.pointSize() > 0 ? font.pointSize() : current.Size;
    chosen.Bold = font.bold();
    chosen.Italic = font.italic();
    chosen.Underline = font.underline();
    return chosen;
}

std::optional<TColor> TQtChooser::ChooseColor(TColor current) {
    // Only red, green and blue are passed; the chosen colour's alpha is dropped as well.
    const QColor initial(ColorR(current), ColorG(current), ColorB(current));
    const QColor color = QColorDialog::getColor(initial, parent_);
    // The colour dialog returns an invalid colour on cancel.
    if (!color.isValid()) return std::nullopt;
    return MakeColor(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                     static_cast<uint8_t>(color.blue()));
}

}  // namespace luma
