// An exception escaping a slot or an event handler is shown in a message box and the program
// goes on running.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/luma_application.h"
#include "util/recording_prompt.h"

namespace luma {

class LumaApplicationTest : public QObject {
    Q_OBJECT

public:
    explicit LumaApplicationTest(TLumaApplication& app) : app_(app) {}

private Q_SLOTS:
    void init() {
        prompt_ = TRecordingPrompt{};
        app_.SetPrompt(&prompt_);
    }
    void cleanup() { app_.SetPrompt(nullptr); }

    void nameIsTheProgramTitle() { QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tessera Lumatrans")); }

    // Thrown from a queued call, from a timer and from a button's click handler; each is shown
    // once and the event loop keeps going.
    void escapedExceptionsAreShownAndTheLoopGoesOn() {
        QObject context;
        QMetaObject::invokeMethod(
            &context, [] { throw std::runtime_error("Queued call failed"); }, Qt::QueuedConnection);
        QTimer::singleShot(0, &context, [] { throw 42; });
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [] { throw std::invalid_argument("Click failed"); });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(prompt_.messages.size(), size_t{3});

        std::vector<std::string> texts = prompt_.Texts();
        std::sort(texts.begin(), texts.end());
        QCOMPARE(texts, (std::vector<std::string>{"An unknown error occurred.", "Click failed", "Queued call failed"}));
        for (const TRecordingPrompt::TMessage& message : prompt_.messages) {
            QCOMPARE(message.caption, std::string("Tessera Lumatrans"));
            QVERIFY(message.icon == TMsgIcon::Error);
            QVERIFY(message.buttons == TMsgButtons::OK);
        }
        bool stillRunning = false;
        QTimer::singleShot(0, &context, [&] { stillRunning = true; });
        QTRY_VERIFY(stillRunning);
    }

private:
    TLumaApplication& app_;
    TRecordingPrompt prompt_;
};

}  // namespace luma

int main(int argc, char** argv) {
    luma::TLumaApplication app(argc, argv);
    luma::LumaApplicationTest test(app);
    return QTest::qExec(&test, argc, argv);
}
#include "luma_application_test.moc"
