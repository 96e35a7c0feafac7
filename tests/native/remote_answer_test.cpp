/*
 * Tests how the remote answers are made: how a move request maps to a control command, how each
 * verdict becomes an exit status and a line of text, and how the switch summary is written as text
 * or JSON. The port and connected helpers build SwitchSummary values, and the parameterised tables
 * feed them to moveAnswer and statusAnswer. Further cases check how awkward device names are
 * escaped or replaced, that the encoded answer stays within the wire's size limit, and how
 * utf8FromUtf16 converts UTF-16.
 */
#include "remote/remote_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "remote/remote_wire.h"
#include "remote/utf8_text.h"

namespace pivora {
namespace {

// Builds one port row. Pending defaults to false, so only kFourPorts' ports 3 and 4 are shown as
// moving.
PortSummary port(int number, const std::string& device, bool here, bool pending = false) {
    PortSummary summary;
    summary.number = number;
    summary.device = device;
    summary.here = here;
    summary.pending = pending;
    return summary;
}

// The leading true marks the switch as connected, so the status text opens with "Switch
// connected." and the JSON with "connected":true.
SwitchSummary connected(std::vector<PortSummary> ports) { return SwitchSummary{true, std::move(ports)}; }

// Port 1 here, port 2 on the other computer.
const SwitchSummary kTwoPorts = connected({port(1, "Logitech Receiver", true), port(2, "SanDisk Cruzer", false)});
// Port 3 leaving, port 4 coming.
const SwitchSummary kFourPorts = connected({port(1, "Mouse", true), port(2, "", false),
                                            port(3, "Keyboard", true, true), port(4, "Printer", false, true)});
const SwitchSummary kAllHere = connected({port(1, "Mouse", true), port(2, "Stick", true)});
// Value-initialised, so not connected and with no ports: this gives "No switch connected." in text
// and an empty "ports" array in JSON.
const SwitchSummary kNoSwitch{};

constexpr RemoteRequest claim(int number) { return {RemoteRequest::Claim, number, false}; }
constexpr RemoteRequest release(int number) { return {RemoteRequest::Release, number, false}; }
constexpr RemoteRequest kToggle{RemoteRequest::Toggle, 0, false};
constexpr RemoteRequest kStatus{RemoteRequest::Status, 0, false};
constexpr RemoteRequest kStatusJson{RemoteRequest::Status, 0, true};
constexpr int kDone = exit_status::kDone;
constexpr int kRefused = exit_status::kRefused;

TEST(RemoteAnswer, AMoveAsksTheControlWhatItsArrowOrTheDoubleTapWould) {
    // The user's port 1 is the control's port 3, port 4 its port 0.
    EXPECT_EQ(moveCommand(claim(1)).kind, Command::Claim);
    // Both checked pairs fit control port = 4 − user port (4 − 1 = 3, 4 − 4 = 0); no other ports
    // are tested.
    EXPECT_EQ(moveCommand(claim(1)).value, 3);
    EXPECT_EQ(moveCommand(release(4)).kind, Command::Release);
    EXPECT_EQ(moveCommand(release(4)).value, 0);
    // A toggle carries port 0 and is sent as ToggleAll, the same command the double tap sends.
    EXPECT_EQ(moveCommand(kToggle).kind, Command::ToggleAll);
}

// One row of the verdict table. `what` only names the row, and `text` must match the answer
// exactly, trailing newline included.
struct MoveCase {
    const char* what;
    RemoteRequest request;
    Verdict verdict;
    SwitchSummary summary;
    int exitStatus;
    std::string text;
};

// Prints just the row's name, so a failing parameter is reported by that name and not as a byte
// dump of the struct.
std::ostream& operator<<(std::ostream& out, const MoveCase& c) { return out << c.what; }

class MoveAnswer : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveAnswer, SaysWhatTheControlDecided) {
    const MoveCase& c = GetParam();
    // The summary only changes the wording of a started toggle: with port 2 over there, kTwoPorts
    // gives "moving here", while kAllHere gives "moving to the other computer".
    const RemoteAnswer answer = moveAnswer(c.request, c.verdict, c.summary);
    // In this table only Verdict::Started maps to kDone; every refusal verdict gives kRefused.
    EXPECT_EQ(answer.exitStatus, c.exitStatus);
    EXPECT_EQ(answer.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, MoveAnswer,
    ::testing::Values(
        MoveCase{"claim started", claim(2), Verdict::Started, kTwoPorts, kDone, "Port 2: moving here.\n"},
        MoveCase{"release started", release(1), Verdict::Started, kTwoPorts, kDone,
                 "Port 1: moving to the other computer.\n"},
        MoveCase{"toggle with a port over there", kToggle, Verdict::Started, kTwoPorts, kDone,
                 "Every port: moving here.\n"},
        MoveCase{"toggle with every port here", kToggle, Verdict::Started, kAllHere, kDone,
                 "Every port: moving to the other computer.\n"},
        MoveCase{"claim of a port here", claim(1), Verdict::AlreadyHere, kTwoPorts, kRefused,
                 "Port 1 is here already.\n"},
        MoveCase{"release of a port over there", release(2), Verdict::AlreadyThere, kTwoPorts, kRefused,
                 "Port 2 is on the other computer already.\n"},
        MoveCase{"a port the switch lacks", release(4), Verdict::NoSuchPort, kTwoPorts, kRefused,
                 "This switch has no port 4.\n"},
        MoveCase{"claim of a port on its way", claim(4), Verdict::Moving, kFourPorts, kRefused,
                 "Port 4 is moving already.\n"},
        MoveCase{"toggle while a port moves", kToggle, Verdict::Moving, kFourPorts, kRefused,
                 "A port is moving already.\n"},
        MoveCase{"no switch", claim(1), Verdict::NoSwitch, kNoSwitch, kRefused, "No switch connected.\n"},
        MoveCase{"just after a device change", release(1), Verdict::Reconnecting, kTwoPorts, kRefused,
                 "Pivora is connecting to the switch again; try again in a moment.\n"},
        MoveCase{"a claim pending on another port", claim(2), Verdict::Waiting, kTwoPorts, kRefused,
                 "Another move is waiting for the switch; try again in a moment.\n"},
        MoveCase{"not taken up in time", kToggle, Verdict::TooLate, kTwoPorts, kRefused,
                 "Pivora was busy with the switch and moved nothing; try again in a moment.\n"}));

struct StatusCase {
    const char* what;
    RemoteRequest request;
    SwitchSummary summary;
    std::string text;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << c.what; }

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, IsAnsweredFromThePanel) {
    const StatusCase& c = GetParam();
    // The request's JSON flag picks the format. In text, an empty name shows as "(no device)", and
    // a pending port gets "moving" plus the opposite direction.
    const RemoteAnswer answer = statusAnswer(c.request, c.summary);
    EXPECT_EQ(answer.exitStatus, kDone);
    EXPECT_EQ(answer.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Status,
    ::testing::Values(
        StatusCase{"text with no switch", kStatus, kNoSwitch, "No switch connected.\n"},
        StatusCase{"JSON with no switch", kStatusJson, kNoSwitch, "{\"connected\":false,\"ports\":[]}\n"},
        StatusCase{"text of four ports", kStatus, kFourPorts,
                   "Switch connected.\n"
                   "Port 1, here: Mouse\n"
                   "Port 2, on the other computer: (no device)\n"
                   "Port 3, here, moving to the other computer: Keyboard\n"
                   "Port 4, on the other computer, moving here: Printer\n"},
        StatusCase{"JSON of four ports", kStatusJson, kFourPorts,
                   "{\"connected\":true,\"ports\":["
                   "{\"port\":1,\"device\":\"Mouse\",\"owner\":\"here\",\"pending\":false},"
                   "{\"port\":2,\"device\":\"\",\"owner\":\"other\",\"pending\":false},"
                   "{\"port\":3,\"device\":\"Keyboard\",\"owner\":\"here\",\"pending\":true},"
                   "{\"port\":4,\"device\":\"Printer\",\"owner\":\"other\",\"pending\":true}]}\n"}));

// Quotes, a backslash, control characters, é and an emoji, and bytes that
// are no UTF-8: a lone continuation byte, a cut-off sequence, an overlong
// slash, an encoded surrogate, a byte past U+10FFFF.
const std::string kAwkwardName =
    "Disk \"A\"\\B\x01\t\n\x1b[2J\x7f \xC3\xA9 \xF0\x9F\x98\x80 \x80 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF5\x80";

TEST(RemoteAnswer, AnAwkwardDeviceNameIsEscapedIntoValidJson) {
    const RemoteAnswer answer = statusAnswer(kStatusJson, connected({port(1, kAwkwardName, true)}));
    // The replacement character's UTF-8 bytes. Each byte of a malformed sequence gets its own
    // replacement: the cut-off one gives 2, the overlong slash 2, the surrogate 3 and the byte
    // past U+10FFFF 2.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string name = "Disk \\\"A\\\"\\\\B\\u0001\\t\\n\\u001b[2J\x7f \xC3\xA9 \xF0\x9F\x98\x80 " + replacement +
                             " " + replacement + replacement + " " + replacement + replacement + " " + replacement +
                             replacement + replacement + " " + replacement + replacement;
    EXPECT_EQ(answer.text, "{\"connected\":true,\"ports\":[{\"port\":1,\"device\":\"" + name +
                               "\",\"owner\":\"here\",\"pending\":false}]}\n");
}

TEST(RemoteAnswer, AnAwkwardDeviceNameIsShownWithoutItsControlCharacters) {
    const RemoteAnswer answer = statusAnswer(kStatus, connected({port(1, kAwkwardName, true)}));
    const std::string r = "\xEF\xBF\xBD";
    // In text, quotes and backslashes stay as they are, but \x01, \t, \n and ESC each become a
    // replacement, so "\x1b[2J" cannot reach a terminal as an escape sequence. DEL is replaced
    // too.
    EXPECT_EQ(answer.text, "Switch connected.\nPort 1, here: Disk \"A\"\\B" + r + r + r + r + "[2J" + r +
                               " \xC3\xA9 \xF0\x9F\x98\x80 " + r + " " + r + r + " " + r + r + " " + r + r + r +
                               " " + r + r + "\n");
    // C1 controls too: U+009B starts an escape sequence on some terminals.
    EXPECT_EQ(statusAnswer(kStatus, connected({port(1, "\xC2\x9B" "2J", true)})).text,
              "Switch connected.\nPort 1, here: " + r + "2J\n");
}

// However long and awkward the names, the answer fits its message; a long
// name is cut short between two characters.
TEST(RemoteAnswer, EveryAnswerFitsItsMessage) {
    const std::string controls(5000, '\x01');
    std::string accents;
    // 3000 two-byte characters make 6000 bytes, so the cut must keep whole characters.
    for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
    const SwitchSummary summary = connected(
        {port(1, controls, true), port(2, controls, false), port(3, controls, true), port(4, accents, false)});
    // Both the text and the JSON forms have to fit the same wire limit.
    for (const RemoteRequest& request : {kStatus, kStatusJson}) {
        const RemoteAnswer answer = statusAnswer(request, summary);
        EXPECT_LE(encodeAnswer(answer).size(), remote_wire::kMaxAnswerSize) << request.json;
        // Port 4's name must appear as exactly its first kAnswerNameLimit bytes, followed at once
        // by the closing quote (JSON) or the line end (text).
        EXPECT_NE(answer.text.find(accents.substr(0, kAnswerNameLimit) + (request.json ? "\"" : "\n")),
                  std::string::npos)
            << "cut after " << kAnswerNameLimit / 2 << " characters";
    }
}

TEST(Utf16ToUtf8, PairsSurrogatesAndReplacesLoneOnes) {
    // Nine units: a paired D83D DE00 becomes one 4-byte character. The D800 followed by B, the
    // lone DC00 and the D800 at the very end each become a replacement.
    const char16_t text[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800, u'B', 0xDC00, 0xD800};
    EXPECT_EQ(utf8FromUtf16(text, 9), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD" "B\xEF\xBF\xBD\xEF\xBF\xBD");
    // A count of zero yields an empty string.
    EXPECT_EQ(utf8FromUtf16(text, 0), "");
}

}  // namespace
}  // namespace pivora
