/*
 * Tests for TUploadSequencer, which runs an upload through the TFtpCommands interface in response
 * to the events the test feeds it. Activate connects once, a successful OnConnected changes to the
 * initial folder if one is given, and once the state is idle UploadFilesHere starts the first
 * file. Each OnDone then starts the next text file, then the binary files, and after the last one
 * the sequencer disconnects. It also reports status texts, progress and enabled flags for the UI.
 * TRecordingCommands records each request as a line so that tests can compare whole sequences.
 */
#include "ftp/upload_sequencer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/transfer_mode.h"

namespace luma {
namespace {

// Records every operation asked of the control as one line.
class TRecordingCommands : public TFtpCommands {
public:
    void Connect() override { calls.push_back("Connect"); }
    void Disconnect() override { calls.push_back("Disconnect"); }
    void ChangeFolder(const std::string& remotePath) override { calls.push_back("ChangeFolder " + remotePath); }
    // The prefix shows which transfer mode was asked for.
    void UploadFile(const std::string& localPath, TTransferMode mode) override {
        calls.push_back(std::string(mode == tmText ? "Text " : "Binary ") + localPath);
    }
    void AbortTransfer() override { calls.push_back("AbortTransfer"); }

    std::vector<std::string> calls;
};

TUploadLists SiteLists() {
    // With the default list this gives index.html and style.css as text, and a.jpg and b.png as
    // binary.
    return SplitByTransferMode({"/s/index.html", "/s/a.jpg", "/s/b.png", "/s/style.css"}, DefaultBinaryExtensions());
}

class UploadSequencer : public ::testing::Test {
protected:
    // Connected and idle in the profile's folder.
    void Connect(TUploadSequencer& seq) {
        seq.Activate();
        seq.Activate();
        seq.OnStateChange(1);
        seq.OnConnected(0, "");
        seq.OnStateChange(kFtpStateIdle);
        seq.OnDone(0, "");  // the folder change
        ftp.calls.clear();
    }

    TRecordingCommands ftp;
};

TEST_F(UploadSequencer, ConnectsOnceAndChangesToInitialFolder) {
    TUploadSequencer seq(ftp, SiteLists(), "/www");
    seq.Activate();
    seq.Activate();
    seq.OnConnected(0, "");
    EXPECT_EQ(ftp.calls, (std::vector<std::string>{"Connect", "ChangeFolder /www"}));
    // The log line joins "Connected: " with the empty message text.
    EXPECT_EQ(seq.Log(), std::vector<std::string>{"Connected: "});

    TRecordingCommands other;
    TUploadSequencer noFolder(other, SiteLists(), "");
    noFolder.Activate();
    noFolder.OnConnected(0, "");
    // Without an initial folder no ChangeFolder is sent.
    EXPECT_EQ(other.calls, std::vector<std::string>{"Connect"});
}

TEST_F(UploadSequencer, SendsTextFilesThenBinaryFilesAndCompletes) {
    TUploadSequencer seq(ftp, SiteLists(), "/www");
    Connect(seq);
    ASSERT_TRUE(seq.UploadFilesHere());
    EXPECT_TRUE(seq.ProgressVisible());
    // Before any byte counts arrive, ProgressMax is the number of files; at 752 the byte total of
    // the current file takes its place.
    EXPECT_EQ(seq.ProgressMax(), 4);
    EXPECT_TRUE(seq.CancelUploadVisible());
    EXPECT_TRUE(seq.CancelUploadEnabled());
    EXPECT_FALSE(seq.UploadHereEnabled());
    EXPECT_EQ(seq.StatusText(), "Uploading /s/index.html");

    // State 16 gives the status text "Sending data to server.".
    seq.OnStateChange(16);
    EXPECT_EQ(seq.StatusText(), "Sending data to server.");
    seq.OnProgress(512, 2048);
    EXPECT_EQ(seq.StatusText(), "512 of 2048");
    EXPECT_EQ(seq.ProgressMax(), 2048);
    EXPECT_EQ(seq.ProgressPosition(), 512);

    // Each OnDone finishes one file and starts the next; the fourth sends the Disconnect.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(seq.Completed());
        seq.OnDone(0, "");
    }
    EXPECT_EQ(ftp.calls, (std::vector<std::string>{"Text /s/index.html", "Text /s/style.css", "Binary /s/a.jpg",
                                                   "Binary /s/b.png", "Disconnect"}));
    EXPECT_TRUE(seq.Completed());
    EXPECT_EQ(seq.CompletionText(), "Upload Completed!");
    EXPECT_FALSE(seq.ProgressVisible());
    EXPECT_FALSE(seq.Uploading());

    seq.OnDone(0, "");  // the disconnection's own end starts nothing
    EXPECT_EQ(ftp.calls.size(), 5u);
}

TEST_F(UploadSequencer, EmptyOrOneSidedLists) {
    struct Case {
        std::vector<std::string> paths;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{}, {"Disconnect"}},
        {{"/s/a.jpg"}, {"Binary /s/a.jpg", "Disconnect"}},
        {{"/s/a.txt"}, {"Text /s/a.txt", "Disconnect"}},
    };
    for (const Case& c : cases) {
        TRecordingCommands commands;
        TUploadSequencer seq(commands, SplitByTransferMode(c.paths, DefaultBinaryExtensions()), "");
        // Reaching the idle state without Activate is enough for UploadFilesHere to start.
        seq.OnStateChange(kFtpStateIdle);
        ASSERT_TRUE(seq.UploadFilesHere());
        while (!seq.Completed() && commands.calls.size() < 10) seq.OnDone(0, "");
        EXPECT_EQ(commands.calls, c.calls);
    }
}

TEST_F(UploadSequencer, DoesNothingUnlessIdle) {
    TUploadSequencer seq(ftp, SiteLists(), "/www");
    seq.Activate();
    seq.OnStateChange(1);
    // Outside the idle state the upload is refused, and nothing beyond the Connect is sent.
    EXPECT_FALSE(seq.UploadFilesHere());
    EXPECT_EQ(ftp.calls, std::vector<std::string>{"Connect"});
    EXPECT_FALSE(seq.ProgressVisible());
    EXPECT_TRUE(seq.UploadHereEnabled());
}

TEST_F(UploadSequencer, FailedFilesAreCountedAndNamed) {
    TUploadSequencer seq(ftp, SiteLists(), "/www");
    Connect(seq);
    seq.UploadFilesHere();
    seq.OnFtpReply("553 Could not create file.");
    seq.OnDone(10, "");  // index.html: the reply stands for the empty error text
    seq.OnDone(0, "");
    // When the error text is not empty, it is stored as the file's reply.
    seq.OnDone(12, "550 Permission denied.");  // a.jpg
    seq.OnDone(0, "");
    ASSERT_TRUE(seq.Completed());
    EXPECT_EQ(ftp.calls.back(), "Disconnect");
    ASSERT_EQ(seq.Failures().size(), 2u);
    EXPECT_EQ(seq.Failures()[0].path, "/s/index.html");
    EXPECT_EQ(seq.Failures()[0].errorCode, 10);
    EXPECT_EQ(seq.Failures()[1].reply, "550 Permission denied.");
    // The completion text gives the number of failures out of all files, then one "path: reply"
    // line for each failure.
    EXPECT_EQ(seq.CompletionText(),
              "Upload Completed!\n\n2 of 4 files failed to upload:\n"
              "/s/index.html: 553 Could not create file.\n/s/a.jpg: 550 Permission denied.");
}

TEST_F(UploadSequencer, CancelLeavesIdleAndNextRunStartsOver) {
    TUploadSequencer seq(ftp, SplitByTransferMode({"/s/1.txt", "/s/2.txt", "/s/3.txt"}, DefaultBinaryExtensions()),
                         "/www");
    Connect(seq);
    seq.UploadFilesHere();
    seq.OnDone(0, "");
    ASSERT_EQ(ftp.calls.back(), "Text /s/2.txt");

    // The second cancel returns false because an abort is already under way.
    EXPECT_TRUE(seq.CancelUpload());
    EXPECT_FALSE(seq.CancelUpload());
    EXPECT_EQ(seq.StatusText(), "Aborting Upload, please wait...");
    EXPECT_TRUE(seq.BusyCursor());
    EXPECT_FALSE(seq.CancelUploadEnabled());
    EXPECT_EQ(ftp.calls.back(), "AbortTransfer");

    // The abort's OnDone returns to "Ready.", and the cancelled run is neither completed nor
    // counted as failures.
    seq.OnDone(1, "426 Transfer aborted.");
    EXPECT_EQ(seq.StatusText(), "Ready.");
    EXPECT_FALSE(seq.BusyCursor());
    EXPECT_FALSE(seq.Uploading());
    EXPECT_FALSE(seq.ProgressVisible());
    EXPECT_TRUE(seq.UploadHereEnabled());
    EXPECT_FALSE(seq.Completed());
    EXPECT_TRUE(seq.Failures().empty());

    const std::size_t before = ftp.calls.size();
    seq.OnDone(0, "");  // a later operation does not resume the run
    EXPECT_EQ(ftp.calls.size(), before);

    // A new run starts again from the first file.
    ASSERT_TRUE(seq.UploadFilesHere());
    EXPECT_EQ(ftp.calls.back(), "Text /s/1.txt");
}

TEST_F(UploadSequencer, LogAndStateTexts) {
    TUploadSequencer seq(ftp, SiteLists(), "");
    seq.OnFtpReply("220 Welcome");
    seq.OnDisconnected();
    // The log collects server replies and a "Disconnected" line.
    EXPECT_EQ(seq.Log(), (std::vector<std::string>{"220 Welcome", "Disconnected"}));
    EXPECT_EQ(FtpStateText(0), "Disconnected from server.");
    EXPECT_EQ(FtpStateText(4), "Connected to server - idle.");
    EXPECT_EQ(FtpStateText(17), "Executing command on server.");
    // States outside 0 to 17 have no text.
    EXPECT_EQ(FtpStateText(18), "");
    EXPECT_EQ(FtpStateText(-1), "");
    // A cancel with no upload running returns false and sends no command.
    EXPECT_FALSE(seq.CancelUpload());
    EXPECT_TRUE(ftp.calls.empty());
}

}  // namespace
}  // namespace luma
