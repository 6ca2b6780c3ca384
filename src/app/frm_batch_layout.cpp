// The controls of TfrmBatch and their places: the white top band, the page of each step and the
// bottom band of buttons. Captions and tooltips are the program's own texts; sizes are logical
// pixels, so the window scales with the screen.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/frm_batch.h"
#include "app/preview_panel.h"
#include "app/qt_text.h"
#include "batch/img_settings.h"
#include "batch/size_page.h"

namespace luma {

namespace {

QLabel* NewLabel(const char* text, QWidget* parent) { return new QLabel(QStr(text), parent); }

QPushButton* NewButton(const char* text, QWidget* parent, const char* tip = nullptr) {
    auto* button = new QPushButton(QStr(text), parent);
    if (tip != nullptr) button->setToolTip(QStr(tip));
    return button;
}

template <size_t N>
void FillCombo(QComboBox* combo, const std::array<std::string_view, N>& captions, size_t first = 0) {
    for (size_t i = first; i < N; ++i) combo->addItem(QStr(captions[i]));
}

}  // namespace

// Creates the outer column with zero margins and spacing, so the top band's colour reaches the
// window edges. It must run before any BuildStep method, because those parent their pages to pages
// and add them to it.
void TfrmBatch::BuildBands() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The top band takes the window's base colour: white on a light desktop, dark on a dark one.
    auto* band = new QWidget(this);
    band->setObjectName(QStr("pnlTop"));
    // Without automatic background filling the background role set next would not be painted, and
    // the band would show the window colour.
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(12, 8, 12, 8);
    imgIcon = new QLabel(band);
    // The icon is requested at 32 by 32 logical pixels, so it scales with the screen like the rest
    // of the layout.
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    imgIcon->setAccessibleName(QStr("Tessera Lumatrans"));
    lblStepName = new QLabel(band);
    QFont titleFont = lblStepName->font();
    titleFont.setBold(true);
    // Enlarges the step title by 15 percent over the label's default font; for example, a 9 point
    // font becomes 10.35 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    lblStepName->setFont(titleFont);
    lblStepName->setWordWrap(true);
    auto* helpIcon = new QLabel(band);
    helpIcon->setPixmap(style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(16, 16));
    // The label shows a link with the target "help". Since external links are not opened, clicking
    // or activating it from the keyboard emits the label's linkActivated signal with that target.
    lblHelp = new QLabel(QStr("<a href=\"help\" style=\"color:#0000ff\">Help</a>"), band);
    lblHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblHelp->setAccessibleName(QStr("Help"));
    top->addWidget(imgIcon);
    top->addSpacing(8);
    // Stretch 1 gives the title all the spare width, which pushes the help icon and link to the
    // right edge.
    top->addWidget(lblStepName, 1);
    top->addWidget(helpIcon);
    top->addWidget(lblHelp);
    outer->addWidget(band);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    outer->addWidget(rule);

    // Pages are stacked in the order the BuildStep methods add them, so the page for step n sits
    // at index n - 1. The stretch of 1 gives the stack all the height the bands leave.
    pages = new QStackedWidget(this);
    outer->addWidget(pages, 1);

    auto* rule2 = new QFrame(this);
    rule2->setFrameShape(QFrame::HLine);
    rule2->setFrameShadow(QFrame::Sunken);
    outer->addWidget(rule2);

    // The button row has no parent until it is added to the outer column at the end of this
    // method.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 10);
    btnRestoreDefaults = NewButton("   Restore Defaults...", this,
                                   "Restore all of the presets except \"My Own Settings\" to their defaults");
    btnBack = NewButton("Back", this);
    btnChangeSettings = NewButton("Change Settings", this);
    btnNext = NewButton("Next", this);
    btnFinish = NewButton("Convert Now", this);
    btnCancel = NewButton("Exit", this);
    bottom->addWidget(btnRestoreDefaults);
    // The stretch keeps Restore Defaults at the left and moves the navigation buttons to the
    // right.
    bottom->addStretch(1);
    bottom->addWidget(btnBack);
    bottom->addWidget(btnChangeSettings);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnFinish);
    // The extra gap sets Exit apart from the navigation buttons.
    bottom->addSpacing(8);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
}

void TfrmBatch::BuildStep1() {
    auto* page = new QWidget(pages);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 6);

    auto* presets = new QVBoxLayout;
    presets->setSpacing(6);
    // Builds one row per preset: a wide button with the preset's caption and a narrow "..." button
    // that edits it. btnPreset and btnEditPreset are indexed from 0, while PresetEditHint takes
    // the number from 1.
    for (int k = 0; k < kPresetCount; ++k) {
        auto* row = new QHBoxLayout;
        btnPreset[k] = new QPushButton(QStr(kPresets[static_cast<size_t>(k)].ButtonCaption), page);
        btnPreset[k]->setMinimumHeight(30);
        btnEditPreset[k] = new QToolButton(page);
        btnEditPreset[k]->setText(QStr("..."));
        btnEditPreset[k]->setAutoRaise(false);
        btnEditPreset[k]->setToolTip(QStr(PresetEditHint(k + 1)));
        btnEditPreset[k]->setAccessibleName(QStr("Edit Settings for ") +
                                            QStr(kPresets[static_cast<size_t>(k)].DisplayName));
        row->addWidget(btnPreset[k], 1);
        row->addWidget(btnEditPreset[k]);
        presets->addLayout(row);
    }
    auto* tabs = new QTabWidget(page);
    pnlPreview = new TPreviewPanel(prompt_, tabs);
    tabs->addTab(pnlPreview, QStr("Selected Image Rotation"));
    // The rotation preview tab takes stretch 1, so it gets the column's spare height below the
    // preset rows.
    presets->addWidget(tabs, 1);
    btnThumbnails = NewButton("Make Thumbnail HTML Page...", page,
                              "Start the HTML Thumbnail Wizard. Use this to automatically thumbnail the images "
                              "and create an HTML page or multiple pages for the images.");
    presets->addWidget(btnThumbnails);
    // The presets take what their captions need; the list gets the rest of the width.
    auto* presetColumn = new QWidget(page);
    // The margins are zeroed before sizeHint is read on the next line, so the width limit covers
    // only the buttons and tabs and no margin.
    presetColumn->setLayout(presets);
    presets->setContentsMargins(0, 0, 0, 0);
    // Locks the preset column at the width its contents need at build time. The file list, with
    // stretch 1, then gets all the remaining width.
    presetColumn->setMaximumWidth(presetColumn->sizeHint().width());
    layout->addWidget(presetColumn, 0);

    auto* files = new QVBoxLayout;
    lvFiles = new QTreeWidget(page);
    lvFiles->setColumnCount(2);
    lvFiles->setHeaderLabels({QStr("Name"), QStr("Path")});
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setAllColumnsShowFocus(true);
    lvFiles->setToolTip(QStr("Use the ALT+Arrow Keys to move a file Up or Down in the list"));
    // The name column starts 200 pixels wide and the path column stretches to fill the rest.
    lvFiles->header()->resizeSection(0, 200);
    lvFiles->header()->setStretchLastSection(true);
    // Drops must be accepted by both the tree and its viewport. DropOnly lets files be dropped in
    // but no rows be dragged, so the order changes only through the move buttons or Alt+arrow
    // keys.
    lvFiles->setAcceptDrops(true);
    lvFiles->viewport()->setAcceptDrops(true);
    lvFiles->setDragDropMode(QAbstractItemView::DropOnly);
    files->addWidget(lvFiles, 1);

    auto* buttons = new QHBoxLayout;
    btnAddImages = NewButton("Add Image(s)...", page, "Add selected image file(s) from one or more folders.");
    btnAddFolders = NewButton("Add Folder(s)...", page,
                              "Add all the image files from a folder, and if desired, its sub-folders");
    btnRemoveFiles = NewButton("Remove File(s)", page, "Remove Selected File(s).");
    btnMoveUp = new QToolButton(page);
    btnMoveUp->setArrowType(Qt::UpArrow);
    btnMoveUp->setAccessibleName(QStr("Move Up"));
    btnMoveUp->setToolTip(QStr("Move Up"));
    btnMoveDown = new QToolButton(page);
    btnMoveDown->setArrowType(Qt::DownArrow);
    btnMoveDown->setAccessibleName(QStr("Move Down"));
    btnMoveDown->setToolTip(QStr("Move Down"));
    buttons->addWidget(btnAddImages);
    buttons->addWidget(btnAddFolders);
    buttons->addStretch(1);
    buttons->addWidget(btnRemoveFiles);
    buttons->addWidget(btnMoveUp);
    buttons->addWidget(btnMoveDown);
    files->addLayout(buttons);
    layout->addLayout(files, 1);
    pages->addWidget(page);
}

void TfrmBatch::BuildStep2() {
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 6);

    auto* formatRow = new QGridLayout;
    // The ampersand in each label marks its mnemonic. Through the buddy set below, Alt+F moves
    // focus to the format box.
    auto* formatLabel = NewLabel("Output &Format:", page);
    cboOutputFormat = new QComboBox(page);
    FillCombo(cboOutputFormat, kFormatCaptions);
    formatLabel->setBuddy(cboOutputFormat);
    lblQuality = NewLabel("Output Quality:", page);
    tbQuality = new QSlider(Qt::Horizontal, page);
    // Quality runs from 1 to 100 percent, so it never reaches 0.
    tbQuality->setRange(1, 100);
    tbQuality->setAccessibleName(QStr("Output Quality"));
    lblQuality->setBuddy(tbQuality);
    lblQualityPercent = NewLabel("1%", page);
    // Reserves the width of "100%" plus 4 pixels, so the label keeps one width as the value
    // changes from 1% to 100% and the slider does not shift.
    lblQualityPercent->setMinimumWidth(lblQualityPercent->fontMetrics().horizontalAdvance(QStr("100%")) + 4);
    lblMaxKB = NewLabel("Max File &Size:", page);
    spinMaxKB = new QSpinBox(page);
    // A value of 0 is shown as "None" by the special value text, so the minimum means no size
    // budget. Any other value is in KB.
    spinMaxKB->setRange(0, kMaxSizeBudgetKB);
    spinMaxKB->setSuffix(QStr(" KB"));
    spinMaxKB->setSpecialValueText(QStr("None"));
    spinMaxKB->setAccessibleName(QStr("Max File Size"));
    spinMaxKB->setToolTip(QStr("Files are saved at the highest quality up to the slider's that fits this size "
                               "(1 KB = 1024 bytes)"));
    lblMaxKB->setBuddy(spinMaxKB);
    formatRow->addWidget(formatLabel, 0, 0);
    // The format combo box spans columns 1 to 4, so it lines up with the slider, percent and size
    // controls of the row below.
    formatRow->addWidget(cboOutputFormat, 0, 1, 1, 4);
    formatRow->addWidget(lblQuality, 1, 0);
    formatRow->addWidget(tbQuality, 1, 1);
    formatRow->addWidget(lblQualityPercent, 1, 2);
    formatRow->addWidget(lblMaxKB, 1, 3);
    formatRow->addWidget(spinMaxKB, 1, 4);
    // Only the slider column stretches, so extra width goes to the slider.
    formatRow->setColumnStretch(1, 1);
    layout->addLayout(formatRow);

    auto* columns = new QHBoxLayout;
    auto* sizeBox = new QGroupBox(QStr("Image Size"), page);
    auto* sizeLayout = new QGridLayout(sizeBox);
    // The group is owned by the form rather than by the group box because a QButtonGroup is not a
    // widget. The ids 0 to 5 match the indexes into rbSize and kSizeCaptions.
    auto* sizeGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        rbSize[i] = new QRadioButton(QStr(kSizeCaptions[static_cast<size_t>(i)]), sizeBox);
        sizeGroup->addButton(rbSize[i], i);
    }
    lblWidth = NewLabel("Max Width (pixels)", sizeBox);
    lblHeight = NewLabel("Max Height (pixels)", sizeBox);
    spinWidth = new QSpinBox(sizeBox);
    spinHeight = new QSpinBox(sizeBox);
    // A minimum of 1 keeps either dimension from being zero.
    for (QSpinBox* spin : {spinWidth, spinHeight}) spin->setRange(1, 20000);
    lblWidth->setBuddy(spinWidth);
    lblHeight->setBuddy(spinHeight);
    chkAspect = new QCheckBox(QStr("Maintain original image proportions"), sizeBox);
    chkOnlySmaller = new QCheckBox(QStr("Make images smaller but not larger"), sizeBox);
    chkAutoOrient = new QCheckBox(QStr("Turn photos upright"), sizeBox);
    chkAutoOrient->setToolTip(QStr("Turns photos the way the camera recorded them to be seen, before they are resized"));
    int row = 0;
    // Traced rows: the first five size options take rows 0 to 4, width 5, height 6, the
    // proportions box 7, rbSize[5] 8, the two last check boxes 9 and 10. The row stretch then goes
    // on row 11.
    for (int i = 0; i < 5; ++i) sizeLayout->addWidget(rbSize[i], row++, 0, 1, 3);
    sizeLayout->addWidget(lblWidth, row, 1);
    sizeLayout->addWidget(spinWidth, row++, 2);
    sizeLayout->addWidget(lblHeight, row, 1);
    sizeLayout->addWidget(spinHeight, row++, 2);
    sizeLayout->addWidget(chkAspect, row++, 1, 1, 2);
    sizeLayout->addWidget(rbSize[5], row++, 0, 1, 3);
    sizeLayout->addWidget(chkOnlySmaller, row++, 0, 1, 3);
    sizeLayout->addWidget(chkAutoOrient, row++, 0, 1, 3);
    // Column 0 holds nothing but the radio buttons that span it. Its minimum width of 16 indents
    // the width, height and proportions controls under the option above them.
    sizeLayout->setColumnMinimumWidth(0, 16);
    sizeLayout->setRowStretch(row, 1);
    columns->addWidget(sizeBox, 1);

    // The group box has no title; the Change Color Depth check box in its first row heads it
    // instead.
    auto* colorBox = new QGroupBox(page);
    auto* colorLayout = new QGridLayout(colorBox);
    chkChangeColors = new QCheckBox(QStr("Change Color Depth"), colorBox);
    colorLayout->addWidget(chkChangeColors, 0, 0, 1, 3);
    auto* colorGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        // The captions are taken from index 1 onwards and the group ids run from 1 to 6. The id of
        // each button therefore equals its caption index, while rbColors runs from 0 to 5.
        rbColors[i] = new QRadioButton(QStr(kColorCaptions[static_cast<size_t>(i + 1)]), colorBox);
        colorGroup->addButton(rbColors[i], i + 1);
        // The last option, in row 6, spans one column only, so the custom count box and its
        // "colors" label fit beside it in columns 1 and 2.
        colorLayout->addWidget(rbColors[i], i + 1, 0, 1, i == 5 ? 1 : 3);
    }
    spinCustomColors = new QSpinBox(colorBox);
    // A custom colour count can be from 2 to 16,700,000.
    spinCustomColors->setRange(2, 16'700'000);
    spinCustomColors->setAccessibleName(QStr("Custom colors"));
    lblCustomColors = NewLabel("colors", colorBox);
    colorLayout->addWidget(spinCustomColors, 6, 1);
    colorLayout->addWidget(lblCustomColors, 6, 2);
    // The stretch on the row below the last option keeps the options at the top of the box.
    colorLayout->setRowStretch(7, 1);
    columns->addWidget(colorBox, 1);
    layout->addLayout(columns, 1);
    pages->addWidget(page);
}

void TfrmBatch::BuildStep3() {
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 6);

    auto* renameBox = new QGroupBox(QStr("File Names"), page);
    auto* rename = new QGridLayout(renameBox);
    optRenameTemplate = new QRadioButton(QStr("Rename file(s) as follows:"), renameBox);
    optNoRename = new QRadioButton(QStr("Do Not Rename file(s)"), renameBox);
    txtRenameTemplate = new QLineEdit(renameBox);
    txtRenameTemplate->setAccessibleName(QStr("File name template"));
    lblPlus = NewLabel("+", renameBox);
    cboSuffix = new QComboBox(renameBox);
    FillCombo(cboSuffix, kSuffixCaptions);
    lblExtension = NewLabel(".jpg", renameBox);
    auto* caseLabel = NewLabel("File Name Case:", renameBox);
    cboCase = new QComboBox(renameBox);
    FillCombo(cboCase, kCaseCaptions);
    caseLabel->setBuddy(cboCase);
    // Traced layout: row 0 is the template option, row 1 is the template field, "+", the suffix
    // box and the extension label, row 2 is the no-rename option, and row 3 is the case label and
    // box. Columns 0 and 2 share the spare width.
    rename->addWidget(optRenameTemplate, 0, 0, 1, 4);
    rename->addWidget(txtRenameTemplate, 1, 0);
    rename->addWidget(lblPlus, 1, 1);
    rename->addWidget(cboSuffix, 1, 2);
    rename->addWidget(lblExtension, 1, 3);
    rename->addWidget(optNoRename, 2, 0, 1, 4);
    // The case label is right-aligned in column 0, so it sits next to the case box, which starts
    // in column 2.
    rename->addWidget(caseLabel, 3, 0, Qt::AlignRight);
    rename->addWidget(cboCase, 3, 2, 1, 2);
    rename->setColumnStretch(0, 1);
    rename->setColumnStretch(2, 1);
    // The two rename options form their own exclusive group, apart from the destination and
    // overwrite groups.
    auto* renameGroup = new QButtonGroup(this);
    renameGroup->addButton(optRenameTemplate);
    renameGroup->addButton(optNoRename);
    layout->addWidget(renameBox);

    auto* folderBox = new QGroupBox(QStr("Destination"), page);
    auto* folder = new QGridLayout(folderBox);
    optSameFolder = new QRadioButton(QStr("Same Folder"), folderBox);
    optSpecifiedFolder = new QRadioButton(QStr("Specified Folder:"), folderBox);
    txtOutputFolder = new QLineEdit(folderBox);
    txtOutputFolder->setAccessibleName(QStr("Destination folder"));
    btnBrowseFolder = new QPushButton(QStr("..."), folderBox);
    btnBrowseFolder->setAccessibleName(QStr("Browse for the destination folder"));
    btnBrowseFolder->setToolTip(QStr("Destination folder for the images"));
    folder->addWidget(optSameFolder, 0, 0, 1, 3);
    folder->addWidget(optSpecifiedFolder, 1, 0);
    folder->addWidget(txtOutputFolder, 1, 1);
    folder->addWidget(btnBrowseFolder, 1, 2);
    folder->setColumnStretch(1, 1);
    auto* folderGroup = new QButtonGroup(this);
    folderGroup->addButton(optSameFolder);
    folderGroup->addButton(optSpecifiedFolder);
    layout->addWidget(folderBox);

    auto* lower = new QHBoxLayout;
    auto* existsBox = new QGroupBox(QStr("If Destination File Exists "), page);
    auto* exists = new QVBoxLayout(existsBox);
    auto* existsGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rbOverwrite[i] = new QRadioButton(QStr(kOverwriteCaptions[static_cast<size_t>(i)]), existsBox);
        // The ids 0 to 2 match the indexes of rbOverwrite and kOverwriteCaptions.
        existsGroup->addButton(rbOverwrite[i], i);
        exists->addWidget(rbOverwrite[i]);
    }
    lower->addWidget(existsBox, 1);

    auto* markBox = new QGroupBox(QStr("Watermarks"), page);
    auto* marks = new QVBoxLayout(markBox);
    chkTextWatermark = new QCheckBox(QStr("Use Text Watermark"), markBox);
    chkImageWatermark = new QCheckBox(QStr("Use Image Watermark"), markBox);
    btnWatermark = new QPushButton(QStr(" Watermark Properties..."), markBox);
    marks->addWidget(chkTextWatermark);
    marks->addWidget(chkImageWatermark);
    marks->addWidget(btnWatermark);
    lower->addWidget(markBox, 1);
    layout->addLayout(lower);

    auto* metadataRow = new QHBoxLayout;
    auto* metadataLabel = NewLabel("Photo &Metadata:", page);
    cboMetadata = new QComboBox(page);
    FillCombo(cboMetadata, kMetadataCaptions);
    cboMetadata->setToolTip(QStr("What the converted files keep of the camera data (EXIF, XMP, IPTC): "
                                 "all of it, all but the GPS position and place names, or none"));
    metadataLabel->setBuddy(cboMetadata);
    metadataRow->addWidget(metadataLabel);
    metadataRow->addWidget(cboMetadata);
    metadataRow->addStretch(1);
    layout->addLayout(metadataRow);
    // The final stretch holds the group boxes and the metadata row at the top when the page is
    // taller than they need.
    layout->addStretch(1);
    pages->addWidget(page);
}

void TfrmBatch::BuildStep4() {
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 6);
    memoSummary = new QPlainTextEdit(page);
    // The summary is read-only: the user reads it here and changes settings on the earlier steps.
    memoSummary->setReadOnly(true);
    memoSummary->setAccessibleName(QStr("Confirmation Summary"));
    layout->addWidget(memoSummary);
    auto* below = new QHBoxLayout;
    btnPreviewFirst = new QPushButton(QStr("   Preview First Image..."), page);
    below->addWidget(btnPreviewFirst);
    below->addStretch(1);
    layout->addLayout(below);
    pages->addWidget(page);
}

void TfrmBatch::BuildStep5() {
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->addWidget(NewLabel("Overall Progress:", page));
    pbOverall = new QProgressBar(page);
    pbOverall->setTextVisible(false);
    pbOverall->setAccessibleName(QStr("Overall Progress"));
    layout->addWidget(pbOverall);
    layout->addWidget(NewLabel("File Progress:", page));
    pbFile = new QProgressBar(page);
    // The file bar runs from 0 to 100, so its value is a percentage of the current file.
    pbFile->setRange(0, 100);
    pbFile->setTextVisible(false);
    pbFile->setAccessibleName(QStr("File Progress"));
    layout->addWidget(pbFile);
    lblProgress = new QLabel(page);
    lblProgress->setWordWrap(true);
    layout->addWidget(lblProgress);
    auto* buttons = new QHBoxLayout;
    btnCancelProcess = NewButton("Cancel Processing", page);
    // Cancel Processing starts disabled, so it cannot be pressed on this page before processing
    // has started.
    btnCancelProcess->setEnabled(false);
    btnUploadFiles = NewButton("Upload Files...", page);
    btnOpenDestination = NewButton("Open Destination Folder", page);
    buttons->addWidget(btnCancelProcess);
    buttons->addStretch(1);
    buttons->addWidget(btnUploadFiles);
    buttons->addWidget(btnOpenDestination);
    layout->addLayout(buttons);
    memoOutput = new QPlainTextEdit(page);
    memoOutput->setReadOnly(true);
    // With wrapping off, each log entry stays on one line and long entries scroll sideways.
    memoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoOutput->setAccessibleName(QStr("Log"));
    // The log takes all the height the bars and buttons leave.
    layout->addWidget(memoOutput, 1);
    pages->addWidget(page);
}

}  // namespace luma
