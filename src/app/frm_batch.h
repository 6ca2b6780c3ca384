#pragma once
// TfrmBatch: the main window, a wizard of four steps and a processing page. The window only
// builds and wires controls: the step table, the transitions, the page bindings and the enabling
// rules live in the toolkit-free wizard code (batch/wizard_flow.h, batch/size_page.h,
// batch/rename_page.h), the list in TSourceList, the run in TBatchRun on a worker thread.

#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/ts_ftp_upload.h"
#include "batch/settings_file.h"
#include "batch/source_list.h"
#include "batch/wizard_flow.h"

class QButtonGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QShowEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace luma {

class TBatchWorker;
class TChooser;
class TImageComponent;
class TPreviewPanel;
class TQtBatchView;
class TUserPrompt;

class TfrmBatch : public QWidget, private TWizardHost {
    Q_OBJECT

public:
    // `prompt` and `chooser` carry every modal question and dialog (tests put fakes here); the
    // presets and folders are kept in `settingsFolder`.
    TfrmBatch(TUserPrompt& prompt, TChooser& chooser, const std::string& settingsFolder,
              QWidget* parent = nullptr);
    ~TfrmBatch() override;

    // The wizard, the list and the presets, for tests and for the windows opened from here.
    TWizardFlow& Flow() { return *flow_; }
    TSourceList& Files() { return list_; }
    TBatchSettings& Settings() { return settings_; }
    bool RunInProgress() const;
    // The list operations of the step-1 buttons, keys and drops (list order kept).
    void AddFile(const std::string& fullPath);
    void AddFiles(const std::vector<std::string>& fullPaths);
    // Files named on the command line (paths relative to `workingFolder`, or file URLs, as a
    // desktop entry's %F or %U passes them); folders are skipped as in a drop.
    void AddCommandLineFiles(const QStringList& arguments, const QString& workingFolder);
    // The last run's destination paths, one per file it went through, in list order.
    const std::vector<std::string>& OutputFiles() const;

    // Publishes files ("Upload Files..." here and in the thumbnail wizard); tests record it.
    TUploadStarter UploadFiles;

    // --- the top and bottom bands ---
    QLabel* imgIcon = nullptr;
    QLabel* lblStepName = nullptr;
    QLabel* lblHelp = nullptr;
    QPushButton* btnRestoreDefaults = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnChangeSettings = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnCancel = nullptr;
    QStackedWidget* pages = nullptr;

    // --- step 1: the presets and the source list ---
    QPushButton* btnPreset[kPresetCount] = {};
    QToolButton* btnEditPreset[kPresetCount] = {};
    QPushButton* btnThumbnails = nullptr;
    TPreviewPanel* pnlPreview = nullptr;  // the tab "Selected Image Rotation"
    QTreeWidget* lvFiles = nullptr;
    QPushButton* btnAddImages = nullptr;
    QPushButton* btnAddFolders = nullptr;
    QPushButton* btnRemoveFiles = nullptr;
    QToolButton* btnMoveUp = nullptr;
    QToolButton* btnMoveDown = nullptr;

    // --- step 2: size, format and colours ---
    QComboBox* cboOutputFormat = nullptr;
    QLabel* lblQuality = nullptr;
    QSlider* tbQuality = nullptr;
    QLabel* lblQualityPercent = nullptr;
    QLabel* lblMaxKB = nullptr;
    QSpinBox* spinMaxKB = nullptr;  // size budget of JPEG files; 0 shows "None"
    QRadioButton* rbSize[6] = {};  // rbSmall, rbMedium, rbLarge, rbHandheld, rbCustom, rbNoResize
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QSpinBox* spinWidth = nullptr;
    QSpinBox* spinHeight = nullptr;
    QCheckBox* chkAspect = nullptr;
    QCheckBox* chkOnlySmaller = nullptr;
    QCheckBox* chkAutoOrient = nullptr;
    QCheckBox* chkChangeColors = nullptr;
    QRadioButton* rbColors[6] = {};  // 24 bit, 256, 16, ordered, threshold, custom
    QSpinBox* spinCustomColors = nullptr;
    QLabel* lblCustomColors = nullptr;

    // --- step 3: renaming, destination, watermarks ---
    QRadioButton* optRenameTemplate = nullptr;
    QRadioButton* optNoRename = nullptr;
    QLineEdit* txtRenameTemplate = nullptr;
    QLabel* lblPlus = nullptr;
    QComboBox* cboSuffix = nullptr;
    QLabel* lblExtension = nullptr;
    QComboBox* cboCase = nullptr;
    QComboBox* cboMetadata = nullptr;
    QRadioButton* optSameFolder = nullptr;
    QRadioButton* optSpecifiedFolder = nullptr;
    QLineEdit* txtOutputFolder = nullptr;
    QPushButton* btnBrowseFolder = nullptr;
    QRadioButton* rbOverwrite[3] = {};  // Skip, Overwrite, Overwrite unless original
    QCheckBox* chkTextWatermark = nullptr;
    QCheckBox* chkImageWatermark = nullptr;
    QPushButton* btnWatermark = nullptr;
    QPushButton* btnPreviewFirst = nullptr;

    // --- step 4: the summary ---
    QPlainTextEdit* memoSummary = nullptr;

    // --- step 5: processing ---
    QProgressBar* pbOverall = nullptr;
    QProgressBar* pbFile = nullptr;
    QLabel* lblProgress = nullptr;
    QPushButton* btnCancelProcess = nullptr;
    QPushButton* btnUploadFiles = nullptr;
    QPushButton* btnOpenDestination = nullptr;
    QPlainTextEdit* memoOutput = nullptr;

public Q_SLOTS:
    void btnNextClick();
    void btnBackClick();
    void btnFinishClick();
    void btnCancelClick();
    void btnChangeSettingsClick();
    void btnRestoreDefaultsClick();
    void btnAddImagesClick();
    void btnAddFoldersClick();
    void btnRemoveFilesClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnCancelProcessClick();
    void btnOpenDestinationClick();
    void btnUploadFilesClick();
    void btnBrowseFolderClick();
    void lblHelpClick();
    void lvFilesSelectionChange();
    void lvFilesDblClick();
    void btnThumbnailsClick();
    void btnWatermarkClick();
    void btnPreviewFirstClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // --- TWizardHost ---
    void ShowPage(int step) override;
    void SetStepTitle(const std::string& title) override;
    void SetButtons(const TWizardButtons& buttons) override;
    void SetPresetHints(const std::array<std::string, kPresetCount>& hints) override;
    void SetSummary(const std::string& text) override;
    TSizePageValues ReadSizePage() const override;
    void WriteSizePage(const TSizePageValues& values) override;
    void SetSizePageEnabling(const TSizePageEnabling& enabling) override;
    TRenamePageValues ReadRenamePage() const override;
    void WriteRenamePage(const TRenamePageValues& values) override;
    void SetRenamePageEnabling(const TRenamePageEnabling& enabling) override;
    void FocusEdit(TWizardEdit edit) override;
    void StartRun(TImgSettings settings, std::vector<std::string> sources) override;
    void Close() override;

    void BuildBands();
    void BuildStep1();
    void BuildStep2();
    void BuildStep3();
    void BuildStep4();
    void BuildStep5();
    void Wire();
    // The list widget shows the model again; the buttons that depend on it follow.
    void ShowList();
    void UpdateListButtons();
    void WatermarkButtonEnabling();
    // Dropped or pasted URLs: the local files among them, in order.
    void AddUrls(const QList<QUrl>& urls);

    TUserPrompt& prompt_;
    TChooser& chooser_;
    TBatchSettings settings_;
    TSourceList list_;
    std::unique_ptr<TWizardFlow> flow_;
    std::unique_ptr<TQtBatchView> view_;
    std::unique_ptr<TBatchWorker> worker_;
    // The working image and the watermark image of the previews on this thread (the run has its own).
    std::unique_ptr<TImageComponent> imgWork_;
    std::unique_ptr<TImageComponent> imgWatermark_;
    bool recurse_ = false;       // the folder chooser's check box, unticked at start
    bool shownOnce_ = false;
    bool fillingPage_ = false;   // page controls being set from a preset: no change events
    bool showingList_ = false;   // the list widget being rebuilt: no selection events
};

}  // namespace luma
