// The Qt message and input boxes: what the box shows, and which answer each way of closing it gives.
#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <memory>

#include "app/qt_prompt.h"
#include "modal.h"

namespace luma {

// Each slot sets a handler with test::WhenModalShows before calling TQtPrompt, lets that handler
// read and close the dialog the call opens, then checks the value the call returned.
class QtPromptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Enums are stored as int so the columns need no metatype registration for TMsgButtons,
    // TMsgIcon, TMsgResult or QMessageBox::StandardButton; the test slot casts them back.
    void clickedButtonGivesItsResult_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("expected");
        using B = TMsgButtons;
        using R = TMsgResult;
        using I = TMsgIcon;
        // One row per button set, six in all; each clicks one button of its own set and gives the
        // result that button must map to, with the icons spread across the rows.
        auto row = [](const char* name, B buttons, I icon, QMessageBox::StandardButton click, R expected) {
            QTest::newRow(name) << static_cast<int>(buttons) << static_cast<int>(icon) << static_cast<int>(click)
                                << static_cast<int>(expected);
        };
        row("ok", B::OK, I::None, QMessageBox::Ok, R::OK);
        row("ok-cancel/cancel", B::OKCancel, I::Information, QMessageBox::Cancel, R::Cancel);
        row("yes-no/yes", B::YesNo, I::Question, QMessageBox::Yes, R::Yes);
        row("yes-no-cancel/no", B::YesNoCancel, I::Warning, QMessageBox::No, R::No);
        row("retry-cancel/retry", B::RetryCancel, I::Error, QMessageBox::Retry, R::Retry);
        row("abort-retry-ignore/ignore", B::AbortRetryIgnore, I::Error, QMessageBox::Ignore, R::Ignore);
    }

    void clickedButtonGivesItsResult() {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, click);
        QFETCH(int, expected);
        QWidget owner;
        TQtPrompt prompt(&owner);
        QString seenCaption, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QWidget* seenParent = nullptr;
        test::WhenModalShows([&](QWidget& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            QVERIFY(box != nullptr);
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenParent = box->parentWidget();
            // button() looks the button up by its standard value, so each row's click must belong
            // to its own buttons; the click ends the box, which is why every field is read before
            // it.
            box->button(static_cast<QMessageBox::StandardButton>(click))->click();
        });
        const TMsgResult result = prompt.MessageBox("Caption", "Line one\nLine two", static_cast<TMsgIcon>(icon),
                                                    static_cast<TMsgButtons>(buttons));
        QCOMPARE(static_cast<int>(result), expected);
        QCOMPARE(seenCaption, QStringLiteral("Caption"));
        QCOMPARE(seenText, QStringLiteral("Line one\nLine two"));
        // Icon and buttons are checked against TQtPrompt's own mappings, so this holds whatever Qt
        // values those mappings choose; the parent must be the widget given to the constructor.
        QCOMPARE(seenIcon, TQtPrompt::QtIcon(static_cast<TMsgIcon>(icon)));
        QCOMPARE(seenButtons, TQtPrompt::QtButtons(static_cast<TMsgButtons>(buttons)));
        QCOMPARE(seenParent, &owner);
    }

    // Escape and closing the window answer as every other front end does.
    void dismissedBoxFollowsDismissResult() {
        TQtPrompt prompt;
        // Twelve runs: each of the six button sets is closed once by Escape and once by close(),
        // and each answer must equal DismissResult for that set.
        for (TMsgButtons buttons : {TMsgButtons::OK, TMsgButtons::OKCancel, TMsgButtons::YesNo,
                                    TMsgButtons::YesNoCancel, TMsgButtons::RetryCancel,
                                    TMsgButtons::AbortRetryIgnore}) {
            for (bool byEscape : {true, false}) {
                test::WhenModalShows([byEscape](QWidget& dialog) {
                    if (byEscape) {
                        QTest::keyClick(&dialog, Qt::Key_Escape);
                    } else {
                        dialog.close();
                    }
                });
                const TMsgResult result = prompt.MessageBox("c", "t", TMsgIcon::None, buttons);
                QCOMPARE(static_cast<int>(result), static_cast<int>(DismissResult(buttons)));
            }
        }
    }

    void inputBoxReturnsTheEditedTextOrNothing() {
        TQtPrompt prompt;
        QString seenLabel, seenTitle, seenInitial;
        test::WhenModalShows([&](QWidget& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            QVERIFY(input != nullptr);
            seenTitle = input->windowTitle();
            seenLabel = input->labelText();
            seenInitial = input->textValue();
            // The expected std::string is the UTF-8 byte form of this text, so InputBox hands back
            // the edited text as UTF-8.
            input->setTextValue(QStringLiteral("Trip to Kraków"));
            input->accept();
        });
        QCOMPARE(prompt.InputBox("Batch Name", "Name the batch:", "filename"),
                 std::optional<std::string>("Trip to Krak\xC3\xB3w"));
        QCOMPARE(seenTitle, QStringLiteral("Batch Name"));
        QCOMPARE(seenLabel, QStringLiteral("Name the batch:"));
        QCOMPARE(seenInitial, QStringLiteral("filename"));

        // Escape cancels the input box, which gives no value rather than the initial text.
        test::WhenModalShows([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(prompt.InputBox("Batch Name", "Name the batch:", "filename"), std::optional<std::string>());
    }

    // A parent that goes away stops being the parent instead of dangling.
    void destroyedParentIsForgotten() {
        // Parent() must turn null once the owner widget is destroyed, and the box then opens
        // without a parent; closing an OK-only box still yields OK.
        TQtPrompt prompt;
        auto owner = std::make_unique<QWidget>();
        prompt.SetParent(owner.get());
        QCOMPARE(prompt.Parent(), owner.get());
        owner.reset();
        QCOMPARE(prompt.Parent(), nullptr);
        test::WhenModalShows([](QWidget& dialog) {
            QCOMPARE(dialog.parentWidget(), nullptr);
            dialog.close();
        });
        QCOMPARE(prompt.MessageBox("c", "t", TMsgIcon::None, TMsgButtons::OK), TMsgResult::OK);
    }
};

}  // namespace luma

// QTEST_MAIN supplies main(), and the moc include is needed because a Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(luma::QtPromptTest)
#include "qt_prompt_test.moc"
