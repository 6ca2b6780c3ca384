#pragma once
// TfrmBatch: the main window, a wizard of four steps and a processing page. The window only
// builds and wires controls: the step table, the transitions, the page bindings and the enabling
// rules live in the toolkit-free wizard code (batch/wizard_flow.h, batch/size_page.h,
// batch/rename_page.h), the list in TSourceList, the run in TBatchRun on a worker thread.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "batch/settings_file.h"
#include "batch/source_list.h"

class QButtonGroup;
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

class TChooser;
class TUserPrompt;

class TfrmBatch : public QWidget {
    Q_OBJECT

public:
    // `prompt` and `chooser` carry every modal question and dialog (tests put fakes here).
    TfrmBatch(TUserPrompt& prompt, TChooser& chooser, const std::string& settingsFolder,
              QWidget* parent = nullptr);
    ~TfrmBatch() override;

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
    QRadioButton* rbSize[6] = {};  // rbSmall, rbMedium, rbLarge, rbHandheld, rbCustom, rbNoResize
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QSpinBox* spinWidth = nullptr;
    QSpinBox* spinHeight = nullptr;
    QCheckBox* chkAspect = nullptr;
    QCheckBox* chkOnlySmaller = nullptr;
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

private:
    void BuildBands();
    void BuildStep1();
    void BuildStep2();
    void BuildStep3();
    void BuildStep4();
    void BuildStep5();

    TUserPrompt& prompt_;
    TChooser& chooser_;
    TBatchSettings settings_;
    TSourceList list_;
};

}  // namespace luma
