/*
 * Tests the rules behind the profile and firewall dialogs, using a TRecordingPrompt that records
 * every message shown and answers questions from messageAnswers in order. The cases cover which
 * characters a name field accepts, new-name checks with case-blind duplicates, and how the list
 * selection moves on add, rename and remove. They also cover the removal questions, the controls
 * for each firewall type, port parsing with its two error texts, and firewall choices built from
 * saved firewall profiles.
 */
#include "ftp/profile_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ftp/profile.h"
#include "settings_folder_fixture.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

using Names = std::vector<std::string>;

TEST(ProfileRulesTest, NameFieldTyping) {
    for (const char c : std::string("\\/:*?\"<>")) EXPECT_FALSE(ProfileNameAcceptsChar(c)) << c;
    // '|' and ']' pass the typing filter, yet CheckNewProfileName still rejects "pipe|name", so
    // the full check is stricter than typing.
    for (const char c : std::string("aZ0 _-.|]")) EXPECT_TRUE(ProfileNameAcceptsChar(c)) << c;
    // A name counts as complete only with at least one non-blank character.
    EXPECT_FALSE(NameFieldComplete(""));
    EXPECT_FALSE(NameFieldComplete(" \t "));
    EXPECT_TRUE(NameFieldComplete(" x "));
}

TEST(ProfileRulesTest, NewProfileNameCheckReportsInvalidAndDuplicateNames) {
    const Names list{"Home", "Work"};
    struct Case {
        std::string name;
        std::optional<std::string> message;  // nullopt: accepted
    };
    // The '|' case expects the same text as InvalidNameCharsMessage("profile"), even though '|' is
    // not in the listed characters. The duplicate check ignores case ("HOME" matches "Home") and
    // quotes the name as typed, with an Information icon.
    const Case cases[] = {
        {"Club", std::nullopt},
        {"pipe|name", "Sorry, a profile name cannot contain any of the following characters:\n"
                      "\\, /, :, *, ?, \", <, >"},
        {"a:b", InvalidNameCharsMessage("profile")},
        {"HOME", "The server profile name \"HOME\" already exists. Please select another name."},
    };
    for (const Case& c : cases) {
        TRecordingPrompt prompt;
        EXPECT_EQ(CheckNewProfileName(c.name, list, prompt), !c.message) << c.name;
        if (c.message) {
            ASSERT_EQ(prompt.messages.size(), 1u) << c.name;
            EXPECT_EQ(prompt.messages[0].text, *c.message);
            EXPECT_EQ(prompt.messages[0].icon, TMsgIcon::Information);
        } else {
            EXPECT_TRUE(prompt.messages.empty());
        }
    }
}

TEST(ProfileRulesTest, ProfileListSelection) {
    // A saved index is kept; -1 falls back to the first entry, or stays -1 when the list is empty.
    EXPECT_EQ(InitialProfileSelection(2, 3), 2);
    EXPECT_EQ(InitialProfileSelection(-1, 3), 0);
    EXPECT_EQ(InitialProfileSelection(-1, 0), -1);

    Names list{"Home", "Work"};
    // "work" matches "Work" ignoring case, so the existing index 1 comes back and nothing is
    // added; a new name is appended and its index returned.
    EXPECT_EQ(AddProfileToList(list, "work"), 1);
    EXPECT_EQ(AddProfileToList(list, "Club"), 2);
    EXPECT_EQ(list, (Names{"Home", "Work", "Club"}));

    // Renaming the selected entry to a name already listed earlier selects that earlier entry.
    EXPECT_EQ(RenameProfileInList(list, 2, "Shop"), 2);
    // The entry is still renamed to "home", but the selection moves to the earlier "Home" at 0.
    EXPECT_EQ(RenameProfileInList(list, 2, "home"), 0);
    EXPECT_EQ(list, (Names{"Home", "Work", "home"}));

    // The returned selection keeps the removed index while it is still valid, otherwise falls to
    // the last entry, and is -1 once the list is empty. Removing index 1 from {Work, home} gives
    // 0, and index 5 is out of range, so it changes nothing and returns 0.
    EXPECT_EQ(RemoveProfileFromList(list, 0), 0);
    EXPECT_EQ(RemoveProfileFromList(list, 1), 0);
    EXPECT_EQ(list, Names{"Work"});
    EXPECT_EQ(RemoveProfileFromList(list, 5), 0);
    EXPECT_EQ(RemoveProfileFromList(list, 0), -1);
    EXPECT_TRUE(list.empty());
}

TEST(ProfileRulesTest, RemovalQuestions) {
    TRecordingPrompt prompt;
    // The three answers are consumed by the three questions in order, giving true, false, true.
    prompt.messageAnswers = {TMsgResult::Yes, TMsgResult::No, TMsgResult::Yes};
    EXPECT_TRUE(ConfirmRemoveProfile("Home", prompt));
    EXPECT_FALSE(ConfirmRemoveProfile("Home", prompt));
    EXPECT_TRUE(ConfirmRemoveFirewall("Office", prompt));
    ASSERT_EQ(prompt.messages.size(), 3u);
    EXPECT_EQ(prompt.messages[0].text, "Do you really want to delete \"Home\" server profile?");
    EXPECT_EQ(prompt.messages[0].buttons, TMsgButtons::YesNo);
    EXPECT_EQ(prompt.messages[2],
              (TRecordingPrompt::TMessage{"Delete Firewall Profile?",
                                          "Are you sure you wish to permanently delete \"Office\"?",
                                          TMsgIcon::Question, TMsgButtons::YesNo}));
}

TEST(ProfileRulesTest, FirewallTypeControls) {
    EXPECT_EQ(FirewallServerLabel(ftProxy), "Proxy &Server");
    EXPECT_FALSE(FirewallSocksControlsEnabled(ftProxy));
    // All three SOCKS types share the "Socks &Server" label and enable the SOCKS controls, while
    // ftProxy does neither.
    for (const int type : {ftSocks, ftSocks4A, ftSocks5}) {
        EXPECT_EQ(FirewallServerLabel(type), "Socks &Server");
        EXPECT_TRUE(FirewallSocksControlsEnabled(type));
    }
}

TEST(ProfileRulesTest, PortBeforeTheTransferWindow) {
    struct Case {
        std::string port;
        std::optional<int> number;
        std::string message;  // empty: no message
    };
    const std::string range = " is not a valid port number: a port is a number from 1 to 65535.";
    // A leading '+' and leading zeros are accepted. Whole numbers outside 1..65535 get the
    // unquoted range text, while text that is not an integer at all, including empty text, spaces,
    // a double sign and too many digits, is quoted in the integer text. Every rejection uses the
    // Error icon.
    const Case cases[] = {
        {"21", 21, ""},
        {"+990", 990, ""},
        {"65535", 65535, ""},
        {"0021", 21, ""},
        {"0", std::nullopt, "0" + range},
        {"-21", std::nullopt, "-21" + range},
        {"65536", std::nullopt, "65536" + range},
        {"99999999999999999999", std::nullopt, "'99999999999999999999' is not a valid integer value."},
        {"", std::nullopt, "'' is not a valid integer value."},
        {"+-21", std::nullopt, "'+-21' is not a valid integer value."},
        {" 21", std::nullopt, "' 21' is not a valid integer value."},
        {"2l", std::nullopt, "'2l' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfilePortNumber(c.port), c.number) << c.port;
        TRecordingPrompt prompt;
        EXPECT_EQ(CheckProfilePort(c.port, prompt), c.message.empty()) << c.port;
        if (c.message.empty()) {
            EXPECT_TRUE(prompt.messages.empty()) << c.port;
        } else {
            ASSERT_EQ(prompt.messages.size(), 1u) << c.port;
            EXPECT_EQ(prompt.messages[0].text, c.message);
            EXPECT_EQ(prompt.messages[0].icon, TMsgIcon::Error);
        }
    }
}

using FirewallChoiceTest = test::SettingsFolderTest;

TEST_F(FirewallChoiceTest, ChoicesAndTheWarningForARemovedFirewall) {
    TFirewall firewall;
    ASSERT_TRUE(firewall.SaveToRegistry("Office"));
    ASSERT_TRUE(firewall.SaveToRegistry("Lab"));

    const Names choices = FirewallChoices();
    // "(None)" comes first, then the saved names in sorted order, whatever order they were saved
    // in.
    EXPECT_EQ(choices, (Names{"(None)", "Lab", "Office"}));
    // The lookup ignores case; an empty or unknown name selects "(None)" at 0.
    EXPECT_EQ(FirewallChoiceIndex(choices, "office"), 2);
    EXPECT_EQ(FirewallChoiceIndex(choices, ""), 0);
    EXPECT_EQ(FirewallChoiceIndex(choices, "Gone"), 0);
    EXPECT_EQ(FirewallFromChoice("(None)"), "");
    EXPECT_EQ(FirewallFromChoice("Lab"), "Lab");

    TRecordingPrompt prompt;
    // An existing firewall and "(None)" both pass back unchanged without any message.
    EXPECT_EQ(CheckChosenFirewall("Office", prompt), "Office");
    EXPECT_EQ(CheckChosenFirewall("(None)", prompt), "(None)");
    EXPECT_TRUE(prompt.messages.empty());

    ASSERT_TRUE(firewall.DeleteFromRegistry("Office"));
    // Once the profile is deleted, the choice falls back to "(None)" and exactly one warning is
    // shown.
    EXPECT_EQ(CheckChosenFirewall("Office", prompt), "(None)");
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0],
              (TRecordingPrompt::TMessage{"Firewall Changed",
                                          "The profile for the selected firewall was removed, therefore the "
                                          "firewall setting has been changed to none.",
                                          TMsgIcon::Warning, TMsgButtons::OK}));
}

}  // namespace
}  // namespace luma
