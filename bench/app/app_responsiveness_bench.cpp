// Responsiveness of the desktop program during a run: the main window converts one large image
// (the file given, e.g. a 20000 x 15000 JPEG) with the "Website" preset into a temporary folder,
// while a zero-interval timer notes every turn of the event loop. Prints the longest gap between
// two turns and the run's duration.
//
//   app_responsiveness_bench BIG.jpg

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/chooser.h"
#include "app/frm_batch.h"
#include "util/user_prompt.h"

namespace {

// Answers every question at once, so nothing waits for a person.
class TSilentPrompt : public luma::TUserPrompt {
public:
    luma::TMsgResult MessageBox(const std::string&, const std::string&, luma::TMsgIcon,
                                luma::TMsgButtons buttons) override {
        return buttons == luma::TMsgButtons::YesNo ? luma::TMsgResult::Yes : luma::TMsgResult::OK;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string& initial) override {
        return initial;
    }
    void ProcessMessages() override {}
};

class TNoChooser : public luma::TChooser {
public:
    std::vector<std::string> OpenImages(const std::string&, const std::vector<luma::TFileFilter>&,
                                        const std::string&) override {
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&, bool&, bool) override {
        return std::nullopt;
    }
    std::optional<luma::TFontChoice> ChooseFont(const luma::TFontChoice&) override { return std::nullopt; }
    std::optional<luma::TColor> ChooseColor(luma::TColor) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_responsiveness_bench IMAGE\n");
        return 2;
    }
    QTemporaryDir dir;
    TSilentPrompt prompt;
    TNoChooser chooser;
    luma::TfrmBatch window(prompt, chooser, dir.path().toStdString() + "/settings");
    luma::TImgSettings& website = window.Settings().Presets[0];
    website.OutFolderSame = false;
    website.OutFolderName = dir.path().toStdString() + "/out";
    website.OutOverwrite = luma::owOverwrite;
    window.AddFiles({argv[1]});
    window.show();

    QElapsedTimer sinceTurn;
    QElapsedTimer run;
    qint64 longest = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.restart());
        if (!window.Flow().Running()) {
            std::printf("run: %lld ms; longest gap between event-loop turns: %lld ms\n",
                        static_cast<long long>(run.elapsed()), static_cast<long long>(longest));
            app.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        window.Flow().PresetConvert(1);  // "Website": the batch name, then the summary
        run.start();
        window.Flow().Finish();          // "Convert Now"
        sinceTurn.start();
        turns.start();
    });
    return app.exec();
}
