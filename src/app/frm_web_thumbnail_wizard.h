#pragma once
// "Create HTML Thumbnail Table": the modal wizard that collects the settings of the thumbnail
// pages over two steps and runs the generator on the third. Settings are read from their files
// once when the wizard is created and written once whenever it closes (Cancel, the close box or
// after a run). The generator runs on a worker thread; closing the wizard during a run stops it.

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chooser.h"
#include "thumbpages/thumb_generator.h"
#include "thumbpages/thumb_settings.h"
#include "thumbpages/thumb_wizard_rules.h"
#include "util/shell.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace luma {

class TColorPaletteButton;
class TQtThumbView;
class TUserPrompt;

class TfrmWebThumbnailWizard : public QDialog {
    Q_OBJECT

public:
    // images: full paths in any order. defaultOutputFolder: the output folder when none is stored.
    TfrmWebThumbnailWizard(TUserPrompt& prompt, TChooser& chooser, const std::string& defaultOutputFolder,
                           std::vector<std::string> images, QWidget* parent = nullptr);
    ~TfrmWebThumbnailWizard() override;

    // "Upload Files...": handed every file of the last run. The button stays disabled while empty.
    std::function<void(const std::vector<std::string>& files)> UploadFiles;
    // Opens the first page and the help page; tests put a stand-in here.
    TShellLauncher Launcher = DefaultShellLauncher();

    TThumbStep Step() const { return step_; }
    bool Running() const { return running_; }
    // The settings as the controls hold them now.
    TThumbSettings Settings() const;
    // Every file the last finished run produced, in order.
    const std::vector<std::string>& CreatedFiles() const { return createdFiles_; }

    // Every way of closing ends here: a run is stopped and waited for, then the settings are written.
    void done(int result) override;

private:
    void BuildStep1();
    void BuildStep2();
    void BuildStep3();
    void ShowSettings(const TThumbSettings& s);
    void ShowStep(TThumbStep step);
    void UpdateButtons();
    void ApplyLinkEnabling();
    void ShowFont();

    void btnNextClick();
    void btnBackClick();
    void btnFinishClick();
    void btnHelpClick();
    void btnBrowseClick();
    void btnFontClick();
    void btnResetColorsClick();
    void cboPageStyleActivated(int index);
    void btnStopClick();
    void btnOpenPageClick();
    void btnUploadClick();

    void StartRun();
    void RunFinished(const TThumbResult& result, const std::exception_ptr& error);
    void StopRun();

    TUserPrompt& prompt_;
    TChooser& chooser_;
    std::vector<std::string> images_;
    TThumbSettingsFiles files_;
    TThumbStep step_ = TThumbStep::Settings;
    bool running_ = false;
    std::vector<std::string> createdFiles_;
    TFontChoice font_;

    QStackedWidget* pages_ = nullptr;
    // Step 1
    QLineEdit* editPagePrefix = nullptr;
    QComboBox* cboExtension = nullptr;
    QLineEdit* editWebsite = nullptr;
    QSpinBox* spinWidth = nullptr;
    QComboBox* cboImageAlignment = nullptr;
    QComboBox* cboImageFormat = nullptr;
    QCheckBox* chkLowercase = nullptr;
    QCheckBox* chkImageName = nullptr;
    QCheckBox* chkImageSize = nullptr;
    QCheckBox* chkImageDimensions = nullptr;
    QCheckBox* chkLink = nullptr;
    QLabel* lblTarget = nullptr;
    QComboBox* cboTarget = nullptr;
    QCheckBox* chkUseSmallerOriginals = nullptr;
    QLabel* lblOrgWidth = nullptr;
    QSpinBox* spinOrgWidth = nullptr;
    QLabel* lblOrgPixels = nullptr;
    QComboBox* cboTblAlign = nullptr;
    QSpinBox* spinRows = nullptr;
    QSpinBox* spinCols = nullptr;
    QSpinBox* spinPadding = nullptr;
    QSpinBox* spinBorder = nullptr;
    TColorPaletteButton* cpbBorderColor = nullptr;
    TColorPaletteButton* cpbBackGround = nullptr;
    // Step 2
    TColorPaletteButton* cpbPageBackground = nullptr;
    TColorPaletteButton* cpbText = nullptr;
    TColorPaletteButton* cpbLink = nullptr;
    TColorPaletteButton* cpbVisited = nullptr;
    TColorPaletteButton* cpbActive = nullptr;
    QCheckBox* chkDontUnderline = nullptr;
    QCheckBox* chkHover = nullptr;
    QPlainTextEdit* memoHeading = nullptr;
    QPlainTextEdit* memoComment = nullptr;
    QLineEdit* editPageTitle = nullptr;
    QLineEdit* editPageFont = nullptr;
    QComboBox* cboPageStyle = nullptr;
    QLineEdit* txtOutputFolder = nullptr;
    QCheckBox* chkLauchBrowser = nullptr;
    // Step 3
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnOpenPage = nullptr;
    QLabel* lblFirstPage = nullptr;
    QLineEdit* editFirstPage = nullptr;
    // Button row
    QPushButton* btnHelp = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnCancel = nullptr;

    // Declared in this order so that the thread ends before the generator and the view go.
    std::unique_ptr<TQtThumbView> view_;
    std::unique_ptr<TThumbGenerator> generator_;
    std::jthread thread_;
};

}  // namespace luma
