/*
 * Builds the three-page HTML thumbnail wizard as a QStackedWidget, with Back, Next and Finish
 * beneath it. ShowSettings puts stored settings into the controls, Settings reads them back, and
 * done saves them on any close. StepButtons, NextStep, PreviousStep and Finish decide buttons and
 * steps from step_ and running_. Finish starts a worker thread that runs the generator on a
 * snapshot of the settings and images. The worker reports through view_ and posts its result back
 * to RunFinished. StopRun, used by done and the destructor, cancels and joins it and drops queued
 * calls.
 */
#include "app/frm_web_thumbnail_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/color_palette_button.h"
#include "app/qt_text.h"
#include "app/qt_thumb_view.h"
#include "app/widget_placement.h"
#include "util/paths.h"

namespace luma {

namespace {

// Names the widget and returns it unchanged, so creating and naming fit in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

// The range bounds what can be typed; a stored value outside it is clamped by QSpinBox when
// ShowSettings sets it.
QSpinBox* Spin(const char* name, int minimum, int maximum) {
    auto* spin = Named(new QSpinBox, name);
    spin->setRange(minimum, maximum);
    return spin;
}

// Entries are added in order, and ShowSettings and Settings use the index, so the stored value is
// the entry's position.
QComboBox* List(const char* name, std::initializer_list<const char*> entries) {
    auto* combo = Named(new QComboBox, name);
    for (const char* entry : entries) combo->addItem(QStr(entry));
    return combo;
}

// The buddy lets the caption's & mnemonic move focus to the field it names.
QLabel* Caption(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QStr(text));
    label->setBuddy(buddy);
    return label;
}

// The memo fields show plain line breaks; the settings hold CRLF.
QString MemoText(const std::string& text) {
    // For example, "a\r\nb" shows as two lines, a and b; Settings turns them back into CRLF with
    // ToCrLf.
    QString shown = QStr(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

TfrmWebThumbnailWizard::TfrmWebThumbnailWizard(TUserPrompt& prompt, TChooser& chooser,
                                               const std::string& defaultOutputFolder,
                                               std::vector<std::string> images, QWidget* parent)
    : QDialog(parent), prompt_(prompt), chooser_(chooser), images_(std::move(images)), files_(SettingsFolder()) {
    setObjectName(QStringLiteral("frmWebThumbnailWizard"));
    setWindowTitle(QStringLiteral("Create HTML Thumbnail Table"));
    setModal(true);

    pages_ = new QStackedWidget;
    BuildStep1();
    BuildStep2();
    BuildStep3();

    btnHelp = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
    btnBack = Named(new QPushButton(QStringLiteral("<- Back")), "btnBack");
    btnNext = Named(new QPushButton(QStringLiteral("Next ->")), "btnNext");
    btnFinish = Named(new QPushButton(QStringLiteral("Finish")), "btnFinish");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    // With autoDefault off, QDialog does not make a button the default as it gains focus, so Enter
    // in a field or memo presses none of them.
    for (QPushButton* button : {btnHelp, btnBack, btnNext, btnFinish, btnCancel}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnFinish);
    buttons->addSpacing(12);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    // The fixed-size constraint pins the dialog to its layout's size hint. The stacked widget's
    // hint covers its largest page, so the size does not jump between steps and the user cannot
    // resize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnHelp, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnHelpClick);
    connect(btnBack, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnNextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // view_ needs lblStatus, pbProgress and btnStop, so it is made only after BuildStep3 has
    // created them; the generator reports through view_.
    view_ = std::make_unique<TQtThumbView>(TThumbWidgets{lblStatus, pbProgress, btnStop});
    generator_ = std::make_unique<TThumbGenerator>(*view_, prompt_);

    // ShowSettings touches controls on every page, so it must follow all three Build calls;
    // defaultOutputFolder goes to LoadThumbSettings.
    ShowSettings(LoadThumbSettings(files_, defaultOutputFolder));
    ShowStep(TThumbStep::Settings);
    adjustSize();
    CenterWidget(*this);
}

TfrmWebThumbnailWizard::~TfrmWebThumbnailWizard() { StopRun(); }

void TfrmWebThumbnailWizard::BuildStep1() {
    auto* page = Named(new QWidget, "pnlStep1");
    auto* layout = new QVBoxLayout(page);

    editPagePrefix = Named(new QLineEdit, "editPagePrefix");
    // Both the page name here and the website URL below are limited to 200 characters.
    editPagePrefix->setMaxLength(200);
    // Only the first two entries of kPageExtensions are offered; the stored Extension index picks
    // between them, as Format does for kThumbFormats below.
    cboExtension = List("cboExtension", {kPageExtensions[0], kPageExtensions[1]});
    layout->addWidget(Caption("Choose a &Name for your Thumbnail Page(s):", editPagePrefix));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(editPagePrefix, 1);
    nameRow->addWidget(cboExtension);
    layout->addLayout(nameRow);

    editWebsite = Named(new QLineEdit, "editWebsite");
    editWebsite->setMaxLength(200);
    layout->addWidget(Caption("Your Website &URL:", editWebsite));
    layout->addWidget(editWebsite);

    auto* tabs = Named(new QTabWidget, "pcProperties");
    layout->addWidget(tabs);

    // Image Properties
    auto* imageTab = Named(new QWidget, "tsImageProperties");
    auto* image = new QGridLayout(imageTab);
    spinWidth = Spin("spinWidth", 10, 1000);
    image->addWidget(Caption("Image &Width", spinWidth), 0, 0);
    image->addWidget(spinWidth, 0, 1);
    image->addWidget(new QLabel(QStringLiteral("pixels")), 0, 2);
    cboImageAlignment = Named(new QComboBox, "cboImageAlignment");
    for (const char* entry : kImageAlignments) cboImageAlignment->addItem(QStr(entry));
    image->addWidget(Caption("I&mage Alignment", cboImageAlignment), 1, 0);
    image->addWidget(cboImageAlignment, 1, 1, 1, 2);
    cboImageFormat = List("cboImageFormat", {kThumbFormats[0], kThumbFormats[1]});
    image->addWidget(Caption("Image &Format", cboImageFormat), 2, 0);
    image->addWidget(cboImageFormat, 2, 1, 1, 2);
    chkLowercase = Named(new QCheckBox(QStringLiteral("Use Lowercase File Names")), "chkLowercase");
    chkImageName = Named(new QCheckBox(QStringLiteral("Show Image File Names")), "chkImageName");
    chkImageSize = Named(new QCheckBox(QStringLiteral("Show Image Size")), "chkImageSize");
    chkImageDimensions = Named(new QCheckBox(QStringLiteral("Show Image Dimensions")), "chkImageDimensions");
    image->addWidget(chkLowercase, 3, 0, 1, 3);
    image->addWidget(chkImageName, 4, 0, 1, 3);
    image->addWidget(chkImageSize, 5, 0, 1, 3);
    image->addWidget(chkImageDimensions, 6, 0, 1, 3);

    auto* linkBox = Named(new QGroupBox, "gbLinks");
    auto* links = new QGridLayout(linkBox);
    chkLink = Named(new QCheckBox(QStringLiteral("Link to Full Size Images")), "chkLink");
    links->addWidget(chkLink, 0, 0, 1, 3);
    cboTarget = List("cboTarget", {"_self", "_top", "_blank", "_parent"});
    // Being editable, the combo accepts any target text; ShowSettings and Settings use its current
    // text, not its index.
    cboTarget->setEditable(true);
    lblTarget = Named(Caption("Target", cboTarget), "lblTarget");
    links->addWidget(lblTarget, 1, 0);
    links->addWidget(cboTarget, 1, 1, 1, 2);
    chkUseSmallerOriginals =
        Named(new QCheckBox(QStringLiteral("Create Smaller versions of originals")), "chkUseSmallerOriginals");
    links->addWidget(chkUseSmallerOriginals, 2, 0, 1, 3);
    spinOrgWidth = Spin("spinOrgWidth", 10, 1000);
    lblOrgWidth = Named(Caption("Image &Width", spinOrgWidth), "lblOrgWidth");
    lblOrgPixels = Named(new QLabel(QStringLiteral("pixels")), "lblOrgPixels");
    links->addWidget(lblOrgWidth, 3, 0);
    links->addWidget(spinOrgWidth, 3, 1);
    links->addWidget(lblOrgPixels, 3, 2);
    // The links group spans the seven rows of image options in column 3, top-aligned; column 4
    // takes the spare width.
    image->addWidget(linkBox, 0, 3, 7, 1, Qt::AlignTop);
    image->setColumnStretch(4, 1);
    tabs->addTab(imageTab, QStringLiteral("Image Properties"));

    // Table Properties
    auto* tableTab = Named(new QWidget, "tsTableProperties");
    auto* table = new QGridLayout(tableTab);
    cboTblAlign = List("cboTblAlign", {"Default", "Center", "100%"});
    spinRows = Spin("spinRows", 1, 200);
    spinCols = Spin("spinCols", 1, 200);
    spinPadding = Spin("spinPadding", 0, 200);
    spinBorder = Spin("spinBorder", 0, 10);
    table->addWidget(Caption("&Alignment", cboTblAlign), 0, 0);
    table->addWidget(cboTblAlign, 0, 1);
    table->addWidget(Caption("Number of &Rows", spinRows), 1, 0);
    table->addWidget(spinRows, 1, 1);
    table->addWidget(Caption("Number of &Columns", spinCols), 2, 0);
    table->addWidget(spinCols, 2, 1);
    table->addWidget(Caption("&Padding", spinPadding), 3, 0);
    table->addWidget(spinPadding, 3, 1);
    table->addWidget(Caption("Border &Size", spinBorder), 4, 0);
    table->addWidget(spinBorder, 4, 1);
    // The table colour buttons are built with true, and the step-2 page colour buttons with false.
    // Settings copies these two colours as they are, while the page colours get fallbacks.
    cpbBorderColor = Named(new TColorPaletteButton(chooser_, true), "cpbBorderColor");
    cpbBackGround = Named(new TColorPaletteButton(chooser_, true), "cpbBackGround");
    table->addWidget(new QLabel(QStringLiteral("Table Border Color")), 0, 2);
    table->addWidget(cpbBorderColor, 0, 3);
    table->addWidget(new QLabel(QStringLiteral("Table Background Color")), 1, 2);
    table->addWidget(cpbBackGround, 1, 3);
    table->setColumnMinimumWidth(2, 160);
    table->setRowStretch(5, 1);
    table->setColumnStretch(4, 1);
    tabs->addTab(tableTab, QStringLiteral("Table Properties"));

    // Both checkboxes re-run ApplyLinkEnabling, since the target and smaller-original controls
    // depend on both of them.
    connect(chkLink, &QCheckBox::toggled, this, &TfrmWebThumbnailWizard::ApplyLinkEnabling);
    connect(chkUseSmallerOriginals, &QCheckBox::toggled, this, &TfrmWebThumbnailWizard::ApplyLinkEnabling);
    pages_->addWidget(page);
}

void TfrmWebThumbnailWizard::BuildStep2() {
    auto* page = Named(new QWidget, "pnlStep2");
    auto* layout = new QVBoxLayout(page);
    auto* group = Named(new QGroupBox(QStringLiteral("Page Properties ")), "gbPageProperties");
    auto* grid = new QGridLayout(group);

    auto* colors = new QGridLayout;
    cpbPageBackground = Named(new TColorPaletteButton(chooser_, false), "cpbPageBackground");
    cpbText = Named(new TColorPaletteButton(chooser_, false), "cpbText");
    cpbLink = Named(new TColorPaletteButton(chooser_, false), "cpbLink");
    cpbVisited = Named(new TColorPaletteButton(chooser_, false), "cpbVisited");
    cpbActive = Named(new TColorPaletteButton(chooser_, false), "cpbActive");
    const std::pair<const char*, TColorPaletteButton*> colorRows[] = {
        {"Background", cpbPageBackground}, {"Text", cpbText}, {"Link", cpbLink},
        {"Visited Link", cpbVisited},      {"Active Link", cpbActive},
    };
    int row = 0;
    for (const auto& [caption, button] : colorRows) {
        colors->addWidget(new QLabel(QStr(caption)), row, 0);
        colors->addWidget(button, row, 1);
        ++row;
    }
    auto* reset = Named(new QPushButton(QStringLiteral("Reset Colors to Default")), "btnResetColors");
    reset->setAutoDefault(false);
    // row++ places the reset button and then the two checkboxes under the five colour rows. That
    // puts them on rows 5, 6 and 7, with the stretch on row 8.
    colors->addWidget(reset, row++, 0, 1, 2);
    chkDontUnderline = Named(new QCheckBox(QStringLiteral("Don't Underline Links")), "chkDontUnderline");
    chkHover = Named(new QCheckBox(QStringLiteral("Add Hover with Color")), "chkHover");
    colors->addWidget(chkDontUnderline, row++, 0, 1, 2);
    colors->addWidget(chkHover, row++, 0, 1, 2);
    colors->setRowStretch(row, 1);
    // The colour column spans the four rows taken by the two memos and their captions beside it.
    grid->addLayout(colors, 0, 0, 4, 1);

    memoHeading = Named(new QPlainTextEdit, "memoHeading");
    memoComment = Named(new QPlainTextEdit, "memoComment");
    for (QPlainTextEdit* memo : {memoHeading, memoComment}) {
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(64);
    }
    grid->addWidget(Caption("Page Heading: (May include HTML Tags)", memoHeading), 0, 1, 1, 2);
    grid->addWidget(memoHeading, 1, 1, 1, 2);
    grid->addWidget(Caption("Page Comment: (May include HTML Tags)", memoComment), 2, 1, 1, 2);
    grid->addWidget(memoComment, 3, 1, 1, 2);

    editPageTitle = Named(new QLineEdit, "editPageTitle");
    grid->addWidget(Caption("Page &Title:", editPageTitle), 4, 0);
    grid->addWidget(editPageTitle, 4, 1, 1, 2);
    editPageFont = Named(new QLineEdit, "editPageFont");
    // Read-only: the font changes only through the Font button, and the field shows the font's
    // name in that font.
    editPageFont->setReadOnly(true);
    auto* fontButton = Named(new QPushButton(QStringLiteral("Font...")), "btnFont");
    fontButton->setAutoDefault(false);
    grid->addWidget(Caption("Page Font:", editPageFont), 5, 0);
    grid->addWidget(editPageFont, 5, 1);
    grid->addWidget(fontButton, 5, 2);
    // The index is stored as PageStyle, so the entry order is the stored order.
    cboPageStyle = List("cboPageStyle", {"Classic (table of fixed size)", "Modern (HTML5, fits any screen)"});
    cboPageStyle->setToolTip(
        QStringLiteral("Modern pages show the thumbnails in a grid that narrows to one column on a phone"));
    grid->addWidget(Caption("Page &Style:", cboPageStyle), 6, 0);
    grid->addWidget(cboPageStyle, 6, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 320);
    layout->addWidget(group);

    txtOutputFolder = Named(new QLineEdit, "txtOutputFolder");
    auto* browse = Named(new QPushButton(QStringLiteral("...")), "btnBrowse");
    browse->setAutoDefault(false);
    browse->setToolTip(QStringLiteral("Select Folder"));
    layout->addWidget(Caption("&Output Folder:", txtOutputFolder));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(txtOutputFolder, 1);
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);
    chkLauchBrowser = Named(new QCheckBox(QStringLiteral("Launch Default Browser when Finished")), "chkLauchBrowser");
    layout->addWidget(chkLauchBrowser);
    layout->addStretch();

    connect(reset, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnResetColorsClick);
    connect(fontButton, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnFontClick);
    // activated fires only on a choice made by the user, not on setCurrentIndex from ShowSettings,
    // so loading settings keeps the stored thumbnail format.
    connect(cboPageStyle, &QComboBox::activated, this, &TfrmWebThumbnailWizard::cboPageStyleActivated);
    connect(browse, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnBrowseClick);
    pages_->addWidget(page);
}

void TfrmWebThumbnailWizard::BuildStep3() {
    auto* page = Named(new QWidget, "pnlStep3");
    auto* layout = new QVBoxLayout(page);
    lblStatus = Named(new QLabel(QStr(kStatusProcessing)), "lblStatus");
    // Plain text format keeps whatever the view writes into the status from being read as rich
    // text.
    lblStatus->setTextFormat(Qt::PlainText);
    pbProgress = Named(new QProgressBar, "pbProgress");
    pbProgress->setTextVisible(false);
    btnStop = Named(new QPushButton(QStringLiteral("Stop")), "btnStop");
    btnUpload = Named(new QPushButton(QStringLiteral("Upload Files...")), "btnUpload");
    btnOpenPage = Named(new QPushButton(QStringLiteral("Open HTML Thumbnail Page")), "btnOpenPage");
    for (QPushButton* button : {btnStop, btnUpload, btnOpenPage}) button->setAutoDefault(false);
    lblFirstPage = Named(new QLabel(QStringLiteral("First Page:")), "lblFirstPage");
    editFirstPage = Named(new QLineEdit, "editFirstPage");
    editFirstPage->setReadOnly(true);
    lblFirstPage->setBuddy(editFirstPage);

    // Stretches above and below centre the progress block vertically on the page.
    layout->addStretch();
    layout->addWidget(lblStatus);
    layout->addWidget(pbProgress);
    auto* actions = new QHBoxLayout;
    actions->addWidget(btnStop);
    actions->addStretch();
    actions->addWidget(btnUpload);
    actions->addWidget(btnOpenPage);
    layout->addLayout(actions);
    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(lblFirstPage);
    firstRow->addWidget(editFirstPage, 1);
    layout->addLayout(firstRow);
    layout->addStretch();

    connect(btnStop, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnStopClick);
    connect(btnOpenPage, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnOpenPageClick);
    connect(btnUpload, &QPushButton::clicked, this, &TfrmWebThumbnailWizard::btnUploadClick);
    pages_->addWidget(page);
}

void TfrmWebThumbnailWizard::ShowSettings(const TThumbSettings& s) {
    editPagePrefix->setText(QStr(s.PageNamePrefix));
    cboExtension->setCurrentIndex(s.Extension);
    editWebsite->setText(QStr(s.Homepage));
    spinWidth->setValue(s.Width);
    cboImageAlignment->setCurrentIndex(s.ImageAlign);
    cboImageFormat->setCurrentIndex(s.Format);
    chkLowercase->setChecked(s.Lowercase);
    chkImageName->setChecked(s.FileName);
    chkImageSize->setChecked(s.FileSize);
    chkImageDimensions->setChecked(s.FileDim);
    chkLink->setChecked(s.Thumbnail);
    cboTarget->setCurrentText(QStr(s.Target));
    chkUseSmallerOriginals->setChecked(s.SmallerOrg);
    spinOrgWidth->setValue(s.OrgWidth);
    cboTblAlign->setCurrentIndex(s.Align);
    spinRows->setValue(s.TableRows);
    spinCols->setValue(s.TableCols);
    spinPadding->setValue(s.CellPadding);
    spinBorder->setValue(s.TableBorder);
    // The table colours are passed as they are; SetColor receives the optional values Settings
    // later reads back.
    cpbBorderColor->SetColor(s.BorderColor);
    cpbBackGround->SetColor(s.BackgroundColor);

    editPageTitle->setText(QStr(s.PageTitle));
    txtOutputFolder->setText(QStr(s.OutputFolder));
    chkLauchBrowser->setChecked(s.Launch);
    chkDontUnderline->setChecked(s.DontUnderline);
    chkHover->setChecked(s.Hover);
    cpbPageBackground->SetColor(s.PageBackground);
    cpbText->SetColor(s.PageText);
    cpbLink->SetColor(s.PageLink);
    cpbVisited->SetColor(s.PageVLink);
    cpbActive->SetColor(s.PageALink);
    // Only the page font's name and size are stored in the settings; font_'s other fields keep
    // their own values.
    font_.Name = s.PageFontName;
    font_.Size = s.PageFontSize;
    ShowFont();
    cboPageStyle->setCurrentIndex(s.PageStyle);
    memoHeading->setPlainText(MemoText(s.Heading));
    memoComment->setPlainText(MemoText(s.Comment));
    // Called last and explicitly, because the toggled signals of chkLink and
    // chkUseSmallerOriginals fire only when their state changes.
    ApplyLinkEnabling();
}

TThumbSettings TfrmWebThumbnailWizard::Settings() const {
    TThumbSettings s;
    s.PageNamePrefix = StdStr(editPagePrefix->text());
    s.Extension = cboExtension->currentIndex();
    s.Homepage = StdStr(editWebsite->text());
    s.Width = spinWidth->value();
    s.ImageAlign = cboImageAlignment->currentIndex();
    s.Format = cboImageFormat->currentIndex();
    s.Lowercase = chkLowercase->isChecked();
    s.FileName = chkImageName->isChecked();
    s.FileSize = chkImageSize->isChecked();
    s.FileDim = chkImageDimensions->isChecked();
    s.Thumbnail = chkLink->isChecked();
    s.Target = StdStr(cboTarget->currentText());
    s.SmallerOrg = chkUseSmallerOriginals->isChecked();
    s.OrgWidth = spinOrgWidth->value();
    s.Align = cboTblAlign->currentIndex();
    s.TableRows = spinRows->value();
    s.TableCols = spinCols->value();
    s.CellPadding = spinPadding->value();
    s.TableBorder = spinBorder->value();
    s.BorderColor = cpbBorderColor->Color();
    s.BackgroundColor = cpbBackGround->Color();

    s.PageTitle = StdStr(editPageTitle->text());
    s.OutputFolder = StdStr(txtOutputFolder->text());
    s.Launch = chkLauchBrowser->isChecked();
    s.DontUnderline = chkDontUnderline->isChecked();
    s.Hover = chkHover->isChecked();
    // A page colour button with no colour gives the fixed value on its line, so these five fields
    // always hold a colour.
    s.PageBackground = cpbPageBackground->Color().value_or(0xFFFFFF);
    s.PageText = cpbText->Color().value_or(0);
    s.PageLink = cpbLink->Color().value_or(0xFF0000);
    s.PageVLink = cpbVisited->Color().value_or(0xFF00FF);
    s.PageALink = cpbActive->Color().value_or(0x0000FF);
    s.PageFontName = font_.Name;
    s.PageFontSize = font_.Size;
    s.PageStyle = cboPageStyle->currentIndex();
    // Memo line breaks go back to CRLF, the form MemoText turned them from.
    s.Heading = ToCrLf(StdStr(memoHeading->toPlainText()));
    s.Comment = ToCrLf(StdStr(memoComment->toPlainText()));
    return s;
}

void TfrmWebThumbnailWizard::ShowFont() {
    QFont sample = editPageFont->font();
    sample.setFamily(QStr(font_.Name));
    // A size of zero or less keeps the field's own point size, so only the name and style flags
    // change.
    if (font_.Size > 0) sample.setPointSize(font_.Size);
    sample.setBold(font_.Bold);
    sample.setItalic(font_.Italic);
    sample.setUnderline(font_.Underline);
    editPageFont->setFont(sample);
    editPageFont->setText(QStr(font_.Name));
}

void TfrmWebThumbnailWizard::ApplyLinkEnabling() {
    const TLinkEnabling enabling = LinkEnabling(chkLink->isChecked(), chkUseSmallerOriginals->isChecked());
    lblTarget->setEnabled(enabling.Target);
    cboTarget->setEnabled(enabling.Target);
    chkUseSmallerOriginals->setEnabled(enabling.SmallerCheck);
    lblOrgWidth->setEnabled(enabling.SmallerWidth);
    spinOrgWidth->setEnabled(enabling.SmallerWidth);
    lblOrgPixels->setEnabled(enabling.SmallerWidth);
}

void TfrmWebThumbnailWizard::ShowStep(TThumbStep step) {
    step_ = step;
    // The page index is the step's value minus one, so TThumbStep must number the steps from 1 in
    // the order the pages were built.
    pages_->setCurrentIndex(static_cast<int>(step) - 1);
    // Enabling is re-applied each time the settings page is shown.
    if (step == TThumbStep::Settings) ApplyLinkEnabling();
    UpdateButtons();
}

void TfrmWebThumbnailWizard::UpdateButtons() {
    // StepButtons derives visibility and enabling from the step and running_. StartRun and
    // RunFinished call this again whenever running_ changes.
    const TStepButtons buttons = StepButtons(step_, running_);
    btnBack->setEnabled(buttons.BackEnabled);
    btnNext->setVisible(buttons.NextVisible);
    btnNext->setEnabled(buttons.NextEnabled);
    btnFinish->setVisible(buttons.FinishVisible);
    btnFinish->setEnabled(buttons.FinishEnabled);
}

void TfrmWebThumbnailWizard::btnNextClick() { ShowStep(NextStep(step_)); }

void TfrmWebThumbnailWizard::btnBackClick() { ShowStep(PreviousStep(step_, running_)); }

void TfrmWebThumbnailWizard::btnFinishClick() {
    // Finish checks the step, running state and output folder, using prompt_. It returns whether
    // to focus the folder field, whether to start a run and which step to show.
    const TFinishOutcome outcome = Finish(step_, running_, StdStr(txtOutputFolder->text()), prompt_);
    // The folder field is focused even when no run starts, so the user can correct it.
    if (outcome.FocusFolder) txtOutputFolder->setFocus();
    if (!outcome.StartRun) return;
    ShowStep(outcome.Step);
    StartRun();
}

void TfrmWebThumbnailWizard::btnHelpClick() {
    // The help page is opened through ShellOpen with prompt_ and the Launcher member.
    ShellOpen(HelpPage(), prompt_, Launcher);
}

void TfrmWebThumbnailWizard::btnBrowseClick() {
    bool recurse = false;
    // BrowseStartFolder picks the start from the typed folder and the program folder.
    const std::string start = BrowseStartFolder(StdStr(txtOutputFolder->text()), ProgramFolder());
    // A cancelled folder choice leaves the typed folder as it was.
    if (const std::optional<std::string> folder = chooser_.ChooseFolder("Select Folder", start, recurse, false)) {
        txtOutputFolder->setText(QStr(*folder));
    }
}

void TfrmWebThumbnailWizard::btnFontClick() {
    // Cancelling leaves font_ and the sample field unchanged.
    if (const std::optional<TFontChoice> chosen = chooser_.ChooseFont(font_)) {
        font_ = *chosen;
        ShowFont();
    }
}

void TfrmWebThumbnailWizard::btnResetColorsClick() {
    // A default settings object, after ResetPageColors, supplies the five page colours. Nothing
    // else in the controls changes.
    TThumbSettings defaults;
    defaults.ResetPageColors();
    cpbPageBackground->SetColor(defaults.PageBackground);
    cpbText->SetColor(defaults.PageText);
    cpbLink->SetColor(defaults.PageLink);
    cpbVisited->SetColor(defaults.PageVLink);
    cpbActive->SetColor(defaults.PageALink);
}

// A style chosen by hand brings its own thumbnail format, which step 1 still lets the user change.
void TfrmWebThumbnailWizard::cboPageStyleActivated(int index) {
    // The current settings are read so ChoosePageStyle can derive the format from them; only the
    // format combo is updated.
    TThumbSettings s = Settings();
    s.ChoosePageStyle(index);
    cboImageFormat->setCurrentIndex(s.Format);
}

// This only raises the generator's flag. Unlike StopRun, it neither joins the thread nor drops
// queued calls, so a result the worker posts still reaches RunFinished.
void TfrmWebThumbnailWizard::btnStopClick() { generator_->StopRequested = true; }

void TfrmWebThumbnailWizard::btnOpenPageClick() {
    const std::string page = StdStr(editFirstPage->text());
    // An empty field, before any run has produced a first page, opens nothing.
    if (!page.empty()) ShellOpen(page, prompt_, Launcher);
}

void TfrmWebThumbnailWizard::btnUploadClick() {
    // Ignored while a run is going: StartRun has cleared createdFiles_, and only RunFinished fills
    // it again.
    if (UploadFiles && !running_) UploadFiles(createdFiles_);
}

void TfrmWebThumbnailWizard::StartRun() {
    // A second Finish while a run is going starts nothing.
    if (running_) return;
    // The previous run's thread has delivered its result; join it before starting anew.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    // Every trace of the last run is cleared before the new one starts: created files, the view's
    // problems, the status text and tooltip, the progress bar at 0 of 1, and the result buttons
    // and first-page field.
    createdFiles_.clear();
    view_->Problems.clear();
    lblStatus->setText(QStr(kStatusProcessing));
    lblStatus->setToolTip(QString());
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    btnStop->setEnabled(true);
    btnOpenPage->setEnabled(false);
    btnUpload->setEnabled(false);
    lblFirstPage->hide();
    editFirstPage->clear();
    editFirstPage->hide();
    UpdateButtons();

    // The lambda captures copies of the settings and image list, so the worker never reads the
    // controls or images_. The stop_token comes from this jthread.
    thread_ = std::jthread([this, settings = Settings(), sources = images_](std::stop_token stop) {
        TThumbResult result;
        std::exception_ptr error;
        try {
            result = generator_->Generate(settings, sources, stop);
        } catch (...) {
            error = std::current_exception();
            // A thrown error is carried to RunFinished and the run counts as stopped.
            result.Stopped = true;
        }
        // Posting is the worker's last step. The result and error are captured by value because
        // the thread's locals end with it.
        view_->Post([this, result, error] { RunFinished(result, error); });
    });
}

void TfrmWebThumbnailWizard::RunFinished(const TThumbResult& result, const std::exception_ptr& error) {
    // The worker posted this call as its final act, so the join returns once its lambda ends.
    if (thread_.joinable()) thread_.join();
    running_ = false;
    // createdFiles_ is set before any rethrow, so it holds what the run reported even when the run
    // failed.
    createdFiles_ = result.CreatedFiles;
    btnStop->setEnabled(false);
    UpdateButtons();
    // The exception is rethrown only after running_, Stop and the buttons are reset, so the dialog
    // is usable again whatever handles the error.
    if (error) std::rethrow_exception(error);
    // With no first page, the result controls stay hidden and no page opens.
    if (result.FirstPage.empty()) return;
    editFirstPage->setText(QStr(result.FirstPage));
    lblFirstPage->show();
    editFirstPage->show();
    btnOpenPage->setEnabled(true);
    // Upload is enabled only when an UploadFiles handler has been set.
    btnUpload->setEnabled(static_cast<bool>(UploadFiles));
    // Each run that produces a first page opens it at once through ShellOpen.
    ShellOpen(result.FirstPage, prompt_, Launcher);
}

void TfrmWebThumbnailWizard::StopRun() {
    // With no unjoined thread, there is nothing to stop.
    if (!thread_.joinable()) return;
    // Both the generator's own flag and the jthread's stop token are raised before the blocking
    // join, so either can end the run.
    generator_->StopRequested = true;
    thread_.request_stop();
    thread_.join();
    // The calls the abandoned run left queued (its result among them) are dropped.
    view_->DropPending();
    running_ = false;
    btnStop->setEnabled(false);
    UpdateButtons();
}

void TfrmWebThumbnailWizard::done(int result) {
    // done handles OK and Cancel alike, so settings are saved on every close, after the run has
    // been stopped.
    StopRun();
    SaveThumbSettings(files_, Settings());
    QDialog::done(result);
}

}  // namespace luma
