// TfrmBatch: construction, the wizard host, the source list and the run. Every decision is taken
// by TWizardFlow and the page functions; this file moves values between them and the controls.

#include "app/frm_batch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "app/batch_worker.h"
#include "app/chooser.h"
#include "app/edit_watermark.h"
#include "app/frm_preview.h"
#include "app/frm_web_thumbnail_wizard.h"
#include "app/image_filters.h"
#include "app/preview_panel.h"
#include "app/file_finder_dialog.h"
#include "app/qt_batch_view.h"
#include "app/qt_text.h"
#include "app/widget_placement.h"
#include "batch/preview_rules.h"
#include "formats/image_component.h"
#include "util/paths.h"
#include "util/shell.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

constexpr const char* kWindowCaption = "Tessera Lumatrans - Version 2.5";
// The object name is also the key the window placement is restored from in the constructor and
// saved under in closeEvent, so changing it loses any stored position.
constexpr const char* kFormName = "frmBatch";

// Sets one control from the flow's decision for it. SetButtons sends the same Presets state to
// every preset button, edit button and the thumbnail button, so they always show and enable
// together.
void Apply(QWidget* widget, const TButtonState& state) {
    widget->setVisible(state.Visible);
    widget->setEnabled(state.Enabled);
}

// A memo shows line breaks; the engine's texts use CR LF.
QString MemoText(const std::string& text) { return QStr(text).replace(QStr("\r\n"), QStr("\n")); }

// Takes the parent part of a path and passes it through AddTrailingSeparator; e.g.
// /photos/trip/x.jpg gives the folder /photos/trip with a separator added. The Open dialog then
// starts there next time.
std::string FolderOf(const std::string& path) {
    return AddTrailingSeparator(std::filesystem::path(path).parent_path().string());
}

}  // namespace

// Order matters here. The pages must exist before the view takes the step-5 widgets. The view must
// exist before the worker reports into it. The settings are loaded before the flow is made from
// them. The flow exists before Wire connects lambdas that call it, and before ShowList, which
// calls flow_->ListChanged.
TfrmBatch::TfrmBatch(TUserPrompt& prompt, TChooser& chooser, const std::string& settingsFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      prompt_(prompt),
      chooser_(chooser),
      settings_(AddTrailingSeparator(settingsFolder)),
      imgWork_(std::make_unique<TImageComponent>()),
      imgWatermark_(std::make_unique<TImageComponent>()) {
    setObjectName(QStr(kFormName));
    setWindowTitle(QStr(kWindowCaption));
    resize(640, 490);
    setMinimumSize(550, 490);
    // The Build functions create every control pointer declared in the header; everything after
    // this dereferences them.
    BuildBands();
    BuildStep1();
    BuildStep2();
    BuildStep3();
    BuildStep4();
    BuildStep5();

    // The view keeps the step-5 widgets the run reports to, so it can only be made once BuildStep5
    // has run.
    view_ = std::make_unique<TQtBatchView>(
        TBatchWidgets{lblStepName, lblProgress, memoOutput, pbOverall, pbFile, btnCancelProcess});
    worker_ = std::make_unique<TBatchWorker>(*view_);

    settings_.LoadSettings();
    // The cast selects the private TWizardHost base, so the flow drives this window only through
    // the host overrides below.
    flow_ = std::make_unique<TWizardFlow>(static_cast<TWizardHost&>(*this), settings_, list_, prompt_);
    Wire();
    // Position and size from "forminfo.ini" (the state is kept); else centred.
    if (!RestoreWidgetPlacement(*this, kFormName, true, false)) CenterWidget(*this);
    // The default starter; the thumbnail wizard and the Upload Files button both go through this
    // member.
    UploadFiles = DefaultUploadStarter(prompt_, chooser_);
    // Start shows the first step. ShowList then fills the list widget and the buttons from list_
    // and tells the flow.
    flow_->Start();
    ShowList();
}

TfrmBatch::~TfrmBatch() {
    // The worker goes first: a run still going is stopped before the view and the widgets.
    if (worker_) worker_->StopAndWait();
    // closeEvent also stops the worker; doing it here as well covers a window destroyed without
    // being closed.
    worker_.reset();
}

// A null worker counts as no run, e.g. before the constructor has made it.
bool TfrmBatch::RunInProgress() const { return worker_ && worker_->Running(); }

// Reads the worker's last run. btnUploadFilesClick calls it only when no run is going.
const std::vector<std::string>& TfrmBatch::OutputFiles() const { return worker_->Run().OutputFiles; }

void TfrmBatch::Wire() {
    connect(btnNext, &QPushButton::clicked, this, &TfrmBatch::btnNextClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmBatch::btnBackClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmBatch::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBatch::btnCancelClick);
    connect(btnChangeSettings, &QPushButton::clicked, this, &TfrmBatch::btnChangeSettingsClick);
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TfrmBatch::btnRestoreDefaultsClick);
    connect(btnAddImages, &QPushButton::clicked, this, &TfrmBatch::btnAddImagesClick);
    connect(btnAddFolders, &QPushButton::clicked, this, &TfrmBatch::btnAddFoldersClick);
    connect(btnRemoveFiles, &QPushButton::clicked, this, &TfrmBatch::btnRemoveFilesClick);
    connect(btnMoveUp, &QToolButton::clicked, this, &TfrmBatch::btnMoveUpClick);
    connect(btnMoveDown, &QToolButton::clicked, this, &TfrmBatch::btnMoveDownClick);
    connect(btnCancelProcess, &QPushButton::clicked, this, &TfrmBatch::btnCancelProcessClick);
    connect(btnOpenDestination, &QPushButton::clicked, this, &TfrmBatch::btnOpenDestinationClick);
    connect(btnUploadFiles, &QPushButton::clicked, this, &TfrmBatch::btnUploadFilesClick);
    connect(btnBrowseFolder, &QPushButton::clicked, this, &TfrmBatch::btnBrowseFolderClick);
    connect(lblHelp, &QLabel::linkActivated, this, &TfrmBatch::lblHelpClick);
    connect(lvFiles, &QTreeWidget::itemSelectionChanged, this, &TfrmBatch::lvFilesSelectionChange);
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, &TfrmBatch::lvFilesDblClick);
    connect(btnThumbnails, &QPushButton::clicked, this, &TfrmBatch::btnThumbnailsClick);
    connect(btnWatermark, &QPushButton::clicked, this, &TfrmBatch::btnWatermarkClick);
    connect(btnPreviewFirst, &QPushButton::clicked, this, &TfrmBatch::btnPreviewFirstClick);
    // The flow numbers presets from 1, so btnPreset[0] converts with preset 1 and btnEditPreset[2]
    // edits preset 3.
    for (int k = 0; k < kPresetCount; ++k) {
        connect(btnPreset[k], &QPushButton::clicked, this, [this, k] { flow_->PresetConvert(k + 1); });
        connect(btnEditPreset[k], &QToolButton::clicked, this, [this, k] { flow_->PresetEdit(k + 1); });
    }

    // Step 2: every control change recomputes the enabling.
    const auto sizeChanged = [this] {
        // Signals fired while WriteSizePage fills the controls are dropped through fillingPage_.
        // Otherwise each setter would make the flow read a half-filled page.
        if (!fillingPage_) flow_->SizePageChanged();
    };
    connect(cboOutputFormat, &QComboBox::currentIndexChanged, this, sizeChanged);
    connect(tbQuality, &QSlider::valueChanged, this, sizeChanged);
    connect(spinMaxKB, &QSpinBox::valueChanged, this, sizeChanged);
    connect(chkChangeColors, &QCheckBox::toggled, this, sizeChanged);
    // toggled fires for the button switched off as well as the one switched on, so a single size
    // choice recomputes twice.
    for (QRadioButton* button : rbSize) connect(button, &QRadioButton::toggled, this, sizeChanged);
    for (QRadioButton* button : rbColors) connect(button, &QRadioButton::toggled, this, sizeChanged);

    // Step 3.
    const auto renameChanged = [this] {
        // Same guard as the size page: WriteRenamePage sets fillingPage_ while it fills these
        // controls.
        if (!fillingPage_) flow_->RenamePageChanged();
    };
    for (QRadioButton* button : {optRenameTemplate, optNoRename, optSameFolder, optSpecifiedFolder}) {
        connect(button, &QRadioButton::toggled, this, renameChanged);
    }
    connect(txtRenameTemplate, &QLineEdit::textChanged, this, renameChanged);
    connect(txtOutputFolder, &QLineEdit::textChanged, this, renameChanged);
    connect(cboCase, &QComboBox::currentIndexChanged, this, renameChanged);
    // clicked, not toggled, so only a user click reaches the flow. WriteRenamePage and
    // btnWatermarkClick use setChecked, which emits no clicked.
    connect(chkTextWatermark, &QCheckBox::clicked, this, [this](bool on) {
        flow_->TextWatermarkClicked(on);
        WatermarkButtonEnabling();
    });
    connect(chkImageWatermark, &QCheckBox::clicked, this, [this](bool on) {
        flow_->ImageWatermarkClicked(on);
        WatermarkButtonEnabling();
    });

    // Key presses on the list and on the summary memo, and drag-and-drop on the list's viewport,
    // all pass through eventFilter first.
    lvFiles->installEventFilter(this);
    lvFiles->viewport()->installEventFilter(this);
    memoSummary->installEventFilter(this);

    // Tab goes through the page first, then the bottom band from left to right.
    QWidget::setTabOrder(memoOutput, btnRestoreDefaults);
    QWidget::setTabOrder(btnRestoreDefaults, btnBack);
    QWidget::setTabOrder(btnBack, btnChangeSettings);
    QWidget::setTabOrder(btnChangeSettings, btnNext);
    QWidget::setTabOrder(btnNext, btnFinish);
    QWidget::setTabOrder(btnFinish, btnCancel);
    QWidget::setTabOrder(btnCancel, lblHelp);
}

// --- the wizard host -----------------------------------------------------------------------------

void TfrmBatch::ShowPage(int step) { pages->setCurrentIndex(step - 1); }

void TfrmBatch::SetStepTitle(const std::string& title) { lblStepName->setText(QStr(title)); }

void TfrmBatch::SetButtons(const TWizardButtons& b) {
    // Back is applied before the Change Settings check, so hiding it there is not undone.
    Apply(btnBack, b.Back);
    // "Change Settings" sits where "Back" is and covers it while shown.
    if (b.ChangeSettings.Visible) btnBack->setVisible(false);
    Apply(btnNext, b.Next);
    Apply(btnFinish, b.Finish);
    Apply(btnChangeSettings, b.ChangeSettings);
    Apply(btnRestoreDefaults, b.RestoreDefaults);
    Apply(btnUploadFiles, b.UploadFiles);
    Apply(btnOpenDestination, b.OpenDestination);
    for (int k = 0; k < kPresetCount; ++k) {
        Apply(btnPreset[k], b.Presets);
        Apply(btnEditPreset[k], b.Presets);
    }
    Apply(btnThumbnails, b.Presets);
    // The Finish and Cancel captions change with the step; the flow supplies them in the same
    // call.
    btnFinish->setText(QStr(b.FinishCaption));
    btnCancel->setText(QStr(b.CancelCaption));
}

void TfrmBatch::SetPresetHints(const std::array<std::string, kPresetCount>& hints) {
    // hints is indexed like btnPreset. CR LF in a hint becomes a real line break in the tooltip.
    for (int k = 0; k < kPresetCount; ++k) btnPreset[k]->setToolTip(MemoText(hints[static_cast<size_t>(k)]));
}

void TfrmBatch::SetSummary(const std::string& text) { memoSummary->setPlainText(MemoText(text)); }

TSizePageValues TfrmBatch::ReadSizePage() const {
    TSizePageValues v;
    v.Format = cboOutputFormat->currentIndex();
    v.Quality = tbQuality->value();
    v.MaxKB = spinMaxKB->value();
    // If no size button is checked, SizeChoice keeps the value TSizePageValues starts with; if
    // several are checked, the last one wins.
    for (int i = 0; i < 6; ++i)
        if (rbSize[i]->isChecked()) v.SizeChoice = i;
    v.Width = spinWidth->value();
    v.Height = spinHeight->value();
    v.Aspect = chkAspect->isChecked();
    v.OnlySmaller = chkOnlySmaller->isChecked();
    v.AutoOrient = chkAutoOrient->isChecked();
    v.ChangeColors = chkChangeColors->isChecked();
    for (int i = 0; i < 6; ++i)
        if (rbColors[i]->isChecked()) v.ColorChoice = i + 1;
    v.CustomColors = spinCustomColors->value();
    return v;
}

void TfrmBatch::WriteSizePage(const TSizePageValues& v) {
    // Held for the whole fill so that the handlers in Wire do not call SizePageChanged once per
    // control.
    fillingPage_ = true;
    cboOutputFormat->setCurrentIndex(v.Format);
    tbQuality->setValue(v.Quality);
    spinMaxKB->setValue(v.MaxKB);
    // An out-of-range choice leaves the radio buttons as they are instead of indexing past the
    // array.
    if (v.SizeChoice >= 0 && v.SizeChoice < 6) rbSize[v.SizeChoice]->setChecked(true);
    spinWidth->setValue(v.Width);
    spinHeight->setValue(v.Height);
    chkAspect->setChecked(v.Aspect);
    chkOnlySmaller->setChecked(v.OnlySmaller);
    chkAutoOrient->setChecked(v.AutoOrient);
    chkChangeColors->setChecked(v.ChangeColors);
    // The reverse of ReadSizePage: ColorChoice 1..6 checks rbColors[0..5], and anything else
    // checks none.
    if (v.ColorChoice >= 1 && v.ColorChoice <= 6) rbColors[v.ColorChoice - 1]->setChecked(true);
    spinCustomColors->setValue(v.CustomColors);
    fillingPage_ = false;
}

void TfrmBatch::SetSizePageEnabling(const TSizePageEnabling& e) {
    // Width, height, their labels and the aspect box all share the one SizeSpins flag.
    for (QWidget* w : std::initializer_list<QWidget*>{spinWidth, spinHeight, lblWidth, lblHeight, chkAspect})
        w->setEnabled(e.SizeSpins);
    chkOnlySmaller->setEnabled(e.OnlySmaller);
    for (QRadioButton* button : rbColors) button->setEnabled(e.ColorButtons);
    spinCustomColors->setEnabled(e.CustomColors);
    lblCustomColors->setEnabled(e.CustomColors);
    for (QWidget* w : std::initializer_list<QWidget*>{lblQuality, tbQuality, lblQualityPercent, lblMaxKB, spinMaxKB})
        w->setEnabled(e.Quality);
    // The percent label's text comes from the flow along with the enabling, not from the slider.
    lblQualityPercent->setText(QStr(e.QualityText));
}

TRenamePageValues TfrmBatch::ReadRenamePage() const {
    TRenamePageValues v;
    v.Rename = optRenameTemplate->isChecked();
    v.Template = StdStr(txtRenameTemplate->text());
    v.Suffix = cboSuffix->currentIndex();
    v.Case = cboCase->currentIndex();
    v.Metadata = cboMetadata->currentIndex();
    v.SameFolder = optSameFolder->isChecked();
    v.Folder = StdStr(txtOutputFolder->text());
    for (int i = 0; i < 3; ++i)
        if (rbOverwrite[i]->isChecked()) v.Overwrite = i;
    v.UseTextWatermark = chkTextWatermark->isChecked();
    v.UseImageWatermark = chkImageWatermark->isChecked();
    return v;
}

void TfrmBatch::WriteRenamePage(const TRenamePageValues& v) {
    // Same guard as WriteSizePage, so filling the rename page sends no RenamePageChanged calls.
    fillingPage_ = true;
    (v.Rename ? optRenameTemplate : optNoRename)->setChecked(true);
    txtRenameTemplate->setText(QStr(v.Template));
    cboSuffix->setCurrentIndex(v.Suffix);
    cboCase->setCurrentIndex(v.Case);
    cboMetadata->setCurrentIndex(v.Metadata);
    (v.SameFolder ? optSameFolder : optSpecifiedFolder)->setChecked(true);
    txtOutputFolder->setText(QStr(v.Folder));
    // An Overwrite value outside 0..2 changes no button.
    if (v.Overwrite >= 0 && v.Overwrite < 3) rbOverwrite[v.Overwrite]->setChecked(true);
    chkTextWatermark->setChecked(v.UseTextWatermark);
    chkImageWatermark->setChecked(v.UseImageWatermark);
    // Cleared before the watermark button and the focus are updated. No clicked signal came from
    // the boxes, so the button's enabling must be recomputed from them here.
    fillingPage_ = false;
    WatermarkButtonEnabling();
    if (v.Rename) FocusEdit(TWizardEdit::Template);
}

void TfrmBatch::SetRenamePageEnabling(const TRenamePageEnabling& e) {
    for (QWidget* w : std::initializer_list<QWidget*>{txtRenameTemplate, lblPlus, cboSuffix, lblExtension})
        w->setEnabled(e.Template);
    txtOutputFolder->setEnabled(e.Folder);
    btnBrowseFolder->setEnabled(e.Folder);
    lblExtension->setText(QStr(e.Extension));
}

void TfrmBatch::FocusEdit(TWizardEdit edit) {
    // Any value other than Template goes to the output folder edit. The whole text is selected, so
    // typing replaces it.
    QLineEdit* target = edit == TWizardEdit::Template ? txtRenameTemplate : txtOutputFolder;
    target->setFocus();
    target->selectAll();
}

void TfrmBatch::StartRun(TImgSettings settings, std::vector<std::string> sources) {
    // Enabled by the run itself once it has cleared its cancel flag, so an early click is not lost.
    btnCancelProcess->setEnabled(false);
    // The callback chooses by result.Started. A run that never started goes to RunNotStarted;
    // otherwise RunEnded learns whether it was cancelled.
    worker_->Start(settings, std::move(sources), [this](const TBatchResult& result) {
        if (!result.Started) {
            flow_->RunNotStarted();
        } else {
            flow_->RunEnded(result.Cancelled);
        }
    });
}

void TfrmBatch::Close() { close(); }

void TfrmBatch::WatermarkButtonEnabling() {
    btnWatermark->setEnabled(chkTextWatermark->isChecked() || chkImageWatermark->isChecked());
}

// --- buttons ---------------------------------------------------------------------------------------

void TfrmBatch::btnNextClick() { flow_->Next(); }
void TfrmBatch::btnBackClick() { flow_->Back(); }
void TfrmBatch::btnFinishClick() { flow_->Finish(); }
void TfrmBatch::btnCancelClick() { flow_->CancelOrExit(); }
void TfrmBatch::btnChangeSettingsClick() { flow_->ChangeSettings(); }
void TfrmBatch::btnRestoreDefaultsClick() { flow_->RestoreDefaults(); }
// Only the worker is told. The flow hears of the cancel through the run's end callback.
void TfrmBatch::btnCancelProcessClick() { worker_->Cancel(); }

void TfrmBatch::btnOpenDestinationClick() {
    const std::string folder = flow_->DestinationToOpen();
    // An empty folder from the flow means there is nothing to open, and no shell call is made.
    if (!folder.empty()) ShellOpenFile(folder, "", "", TShowCommand::Normal, prompt_);
}

void TfrmBatch::btnUploadFilesClick() {
    // Does nothing while a run is going or when no starter is set.
    if (UploadFiles && !RunInProgress()) UploadFiles(this, OutputFiles());
}

void TfrmBatch::btnBrowseFolderClick() {
    const std::string current = StdStr(txtOutputFolder->text());
    std::error_code ec;
    // The chooser starts in the typed folder only if it is an existing directory; otherwise it
    // gets an empty start. The error_code overload keeps is_directory from throwing on a bad path.
    const std::string start = std::filesystem::is_directory(current, ec) ? current : std::string();
    bool recurse = false;
    if (const auto folder = chooser_.ChooseFolder("Destination folder for the images", start, recurse, false)) {
        txtOutputFolder->setText(QStr(*folder));
    }
}

void TfrmBatch::lblHelpClick() { ShellOpen(HelpPage(), prompt_); }

// --- the source list -------------------------------------------------------------------------------

void TfrmBatch::AddFile(const std::string& fullPath) {
    // Read before adding, so only a file added while the destination edit is empty fills it, with
    // that entry's Path.
    const bool wasEmpty = txtOutputFolder->text().isEmpty();
    if (list_.AddFile(fullPath) && wasEmpty) txtOutputFolder->setText(QStr(list_.Entries().back().Path));
    // After each add, a list with nothing selected gets its first entry selected.
    if (!list_.Empty() && list_.SelectedCount() == 0) list_.SelectOnly(0);
}

void TfrmBatch::AddFiles(const std::vector<std::string>& fullPaths) {
    // ShowList runs once after all the paths, not once per file.
    for (const std::string& path : fullPaths) AddFile(path);
    ShowList();
}

void TfrmBatch::btnAddImagesClick() {
    const std::vector<std::string> chosen = chooser_.OpenImages("Open", ImageOpenFilters(), settings_.LastUsedFolder);
    // A cancelled dialog returns an empty list; LastUsedFolder is then left unchanged.
    if (chosen.empty()) return;
    AddFiles(chosen);
    // The next Open dialog starts in the folder of the first chosen file.
    settings_.LastUsedFolder = FolderOf(chosen.front());
}

void TfrmBatch::btnAddFoldersClick() {
    const auto folder =
        chooser_.ChooseFolder("Add All Images from folder", settings_.ReadLastBrowseForFolder(), recurse_, true);
    if (!folder) return;
    settings_.WriteLastBrowseForFolder(*folder);
    // AddedCount is zeroed before the search and checked after it. Zero shows the message below.
    list_.AddedCount = 0;
    // RunSearch is modal and calls OnFound on this thread for each match, so AddFile may touch the
    // widgets directly.
    TFileFinderDialog finder(this);
    // *.* matches every file; whether one is kept is up to list_.AddFile.
    finder.SetFilename("*.*");
    finder.SetLocation(*folder);
    finder.SetSubfolders(recurse_);
    finder.OnFound = [this](TFileFinderDialog&, const std::string& where, const TSearchRec& file) {
        AddFile(where + file.Name);
    };
    // The returned names are not needed, as the files came in through OnFound. An exception thrown
    // by AddFile comes out of RunSearch.
    finder.RunSearch();
    ShowList();
    if (list_.AddedCount == 0) {
        prompt_.MessageBox("No Files to add", "No image files were found in the folder.", TMsgIcon::Information,
                           TMsgButtons::OK);
    }
}

void TfrmBatch::lvFilesDblClick() {
    const size_t index = list_.FirstSelected();
    // FirstSelected is checked against Count, so a value past the end, as with no selection, opens
    // nothing.
    if (index < list_.Count()) ShowFullSizeFile(this, list_[index].FullPath(), *imgWork_);
}

void TfrmBatch::btnThumbnailsClick() {
    TfrmWebThumbnailWizard wizard(prompt_, chooser_, settings_.LastUsedFolder, list_.FullPaths(), this);
    // Uploads from the wizard use this window's starter with the wizard as parent. The captured
    // reference is valid for as long as the local wizard exists.
    wizard.UploadFiles = [this, &wizard](const std::vector<std::string>& files) {
        if (UploadFiles) UploadFiles(&wizard, files);
    };
    wizard.exec();
}

void TfrmBatch::btnWatermarkClick() {
    // With an empty list the editor gets an empty path.
    const std::string first = list_.Empty() ? std::string() : list_[0].FullPath();
    if (!EditWatermark(settings_, first, *imgWork_, *imgWatermark_, prompt_, chooser_, this,
                       [this](const TImageBuffer& image) { ShowFullSize(this, image); })) {
        return;
    }
    // The dialog may have switched a mark on or off.
    if (const TImgSettings* current = settings_.Current()) {
        // setChecked emits no clicked, so the flow is not told through TextWatermarkClicked here.
        chkTextWatermark->setChecked(current->UseTextWatermark);
        chkImageWatermark->setChecked(current->UseImageWatermark);
        WatermarkButtonEnabling();
    }
}

void TfrmBatch::btnPreviewFirstClick() {
    const TImgSettings* current = settings_.Current();
    // Needs a current preset and at least one file; otherwise nothing happens.
    if (current == nullptr || list_.Empty()) return;
    settings_.SaveAllPresets();
    // The preview's log lines go to the processing page's output memo.
    ShowFirstImage(this, *current, list_[0].FullPath(), *imgWork_, *imgWatermark_,
                   [this](const std::string& line) { memoOutput->appendPlainText(QStr(line)); });
}

void TfrmBatch::btnRemoveFilesClick() {
    list_.RemoveSelected();
    ShowList();
}

void TfrmBatch::btnMoveUpClick() {
    // The model moves the entries; ShowList then rebuilds the widget to match.
    list_.MoveUp();
    ShowList();
}

void TfrmBatch::btnMoveDownClick() {
    list_.MoveDown();
    ShowList();
}

void TfrmBatch::lvFilesSelectionChange() {
    // Ignored during ShowList, where clear and setSelected fire this signal and would copy a
    // half-built selection back into the model.
    if (showingList_) return;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i) {
        // Item i is entry i, because ShowList adds the items in list order.
        list_.Select(static_cast<size_t>(i), lvFiles->topLevelItem(i)->isSelected());
    }
    UpdateListButtons();
    pnlPreview->ShowSelectedImage(PreviewPathFor(list_));
}

void TfrmBatch::ShowList() {
    showingList_ = true;
    // Every item is replaced, so widget positions match list_ indices again after a move or
    // removal.
    lvFiles->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(list_.Count()));
    for (const TSourceEntry& entry : list_.Entries()) {
        items.append(new QTreeWidgetItem(QStringList{QStr(entry.Caption), QStr(entry.Path)}));
    }
    lvFiles->addTopLevelItems(items);
    QTreeWidgetItem* current = nullptr;
    for (size_t i = 0; i < list_.Count(); ++i) {
        if (!list_[i].Selected) continue;
        QTreeWidgetItem* item = lvFiles->topLevelItem(static_cast<int>(i));
        item->setSelected(true);
        if (current == nullptr) current = item;
    }
    // NoUpdate makes the first selected item current without changing the selection just set.
    if (current != nullptr) lvFiles->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    showingList_ = false;
    UpdateListButtons();
    pnlPreview->ShowSelectedImage(PreviewPathFor(list_));
    // The flow is told last, once the widget, the buttons and the preview agree with the list.
    flow_->ListChanged();
}

void TfrmBatch::UpdateListButtons() {
    btnRemoveFiles->setEnabled(list_.SelectedCount() > 0);
    btnMoveUp->setEnabled(list_.CanMoveUp());
    btnMoveDown->setEnabled(list_.CanMoveDown());
}

void TfrmBatch::AddUrls(const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        // Non-local URLs are skipped.
        if (!url.isLocalFile()) continue;
        // A folder is never an image, whatever its name ends with.
        std::error_code ec;
        const std::string path = StdStr(url.toLocalFile());
        // On an error is_directory gives false, and the path is kept.
        if (!std::filesystem::is_directory(path, ec)) paths.push_back(path);
    }
    AddFiles(paths);
}

void TfrmBatch::AddCommandLineFiles(const QStringList& arguments, const QString& workingFolder) {
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        const QUrl url = QUrl::fromUserInput(argument, workingFolder, QUrl::AssumeLocalFile);
        if (url.isLocalFile()) urls.push_back(url);
    }
    AddUrls(urls);
}

bool TfrmBatch::eventFilter(QObject* watched, QEvent* event) {
    // Drag-and-drop events for an item view arrive at its viewport, so the viewport is watched for
    // them.
    if (watched == lvFiles->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                // Returning true stops the tree's own drag handling from running.
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasUrls()) {
                AddUrls(drop->mimeData()->urls());
                drop->acceptProposedAction();
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyPress && watched == memoSummary) {
        // Enter on the summary starts the run, as the default button of a dialog would.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnFinishClick();
            return true;
        }
    } else if (watched == lvFiles && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so the number pad's Delete and arrow keys count too.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            btnRemoveFilesClick();
            return true;
        }
        if (mods == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            key->key() == Qt::Key_Up ? btnMoveUpClick() : btnMoveDownClick();
            return true;
        }
        // Ctrl+A selects in the model and rebuilds the widget, so the model stays the source of
        // the selection.
        if (mods == Qt::ControlModifier && key->key() == Qt::Key_A) {
            list_.SelectAll();
            ShowList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmBatch::dragEnterEvent(QDragEnterEvent* event) {
    // Drops elsewhere on the window come here. They only arrive once showEvent has called
    // setAcceptDrops.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmBatch::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    AddUrls(event->mimeData()->urls());
    event->acceptProposedAction();
}

void TfrmBatch::keyPressEvent(QKeyEvent* event) {
    // Enter on the summary page (wherever the focus is) starts the run.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        pages->currentIndex() == kSummaryStep - 1) {
        btnFinishClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- showing and closing ---------------------------------------------------------------------------

void TfrmBatch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the start folder and turns on drops; later shows run only the base
    // handler.
    if (shownOnce_) return;
    shownOnce_ = true;
    settings_.InitStartFolder();
    setAcceptDrops(true);
}

void TfrmBatch::closeEvent(QCloseEvent* event) {
    // A run still going is stopped at once: the file in progress is abandoned, nothing half-written.
    if (worker_) worker_->StopAndWait();
    // The flow is told only after the run has stopped.
    flow_->Closing();
    // Saved under the same name the constructor restored it from.
    SaveWidgetPlacement(*this, kFormName);
    // Always accepted: closing is never refused here.
    event->accept();
}

}  // namespace luma
