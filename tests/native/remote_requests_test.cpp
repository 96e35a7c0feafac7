#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote/remote_answer.h"
#include "remote/remote_wire.h"
#include "switch_dialog_fixture.h"
#include "ui/port_summary.h"

namespace pivora::test {
namespace {

using sim::Host;
using Form = sim::SwitchHub::Form;

const OsHandle kCommandLine = RecordingWindow::handle(0xC11);

// Host A's running copy on a two-port switch, the user's port 1 (the
// control's port 3) on host B, which the model plays; requests come as the
// command line sends them.
class RemoteRequests : public OneComputer {
protected:
    void SetUp() override {
        // Host A has never seen the receiver on host B's port, so cannot name it.
        sw.hub.plugDevice(3, 0x046D, 0xC52B, "Logitech Receiver");
        stick = sw.hub.plugDevice(2, 0x0781, 0x5567, "Caf\xE9 \"Stick\"");  // é in the ANSI code page
        sw.hub.setForm(Form::TwoPort);
        sw.firmware.setRawMask(0x08);
        sw.firmware.playPeer(Host::B);
        start();
        runUntil(9000);
        ASSERT_TRUE(summarize(panel()).connected);
    }

    // The answer the command line's window got, if it got one: a status at
    // once, a move once the control has judged it.
    std::optional<RemoteAnswer> ask(const RemoteRequest& request, OsHandle answerTo = kCommandLine) {
        const std::size_t before = windows.copiesSent.size();
        const auto bytes = encodeRequest(request, answerTo);
        const bool taken = dialog.onRemoteRequest(remote_wire::kRequestTag, bytes.data(), bytes.size());
        if (!taken) {
            EXPECT_EQ(windows.copiesSent.size(), before) << "nothing answered to what was not taken";
            return std::nullopt;
        }
        if (request.verb != RemoteRequest::Status) {
            EXPECT_EQ(windows.copiesSent.size(), before) << "a move waits for the control's verdict";
            answered(before);
        }
        if (windows.copiesSent.size() != before + 1) {
            ADD_FAILURE() << "no answer";
            return std::nullopt;
        }
        const RecordingWindow::CopyData& sent = windows.copiesSent.back();
        EXPECT_EQ(sent.window, answerTo);
        EXPECT_EQ(sent.from, mainWindow());
        EXPECT_EQ(sent.timeoutMs, SwitchDialog::kAnswerWaitMs);
        return decodeAnswer(sent.tag, sent.bytes.data(), sent.bytes.size());
    }

    // Runs until an answer beyond the first `before` has gone out, or 30 s.
    void answered(std::size_t before) {
        const std::uint64_t until = now() + 30000;
        while (windows.copiesSent.size() == before && now() < until) runUntil(now() + 1);
    }

    int stick = -1;

    // The moves that reached the control, whatever it made of them.
    std::size_t moves() const {
        std::size_t count = 0;
        for (const Command::Kind kind : commandsHandled())
            count += kind == Command::Claim || kind == Command::Release || kind == Command::ToggleAll ? 1 : 0;
        return count;
    }
};

TEST_F(RemoteRequests, AClaimMovesThePortAsAClickOnItsArrowDoes) {
    const std::uint64_t asked = now();
    const std::optional<RemoteAnswer> answer = ask({RemoteRequest::Claim, 1, false});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exitStatus, exit_status::kDone);
    EXPECT_EQ(answer->text, "Port 1: moving here.\n");
    EXPECT_EQ(panel().ports[3].claim, ArrowImage::Pending) << "the click's pending image";

    runTicks(1);
    EXPECT_EQ(written(asked), (std::vector<std::string>{"StatusQuery", "ClaimPorts 08"}));
    // The other computer grants and lets go, and the port comes here.
    runUntil(writeTimes(asked).back() + 2600);
    EXPECT_EQ(sw.firmware.rawMask(), 0x00);

    runTicks(2);
    ASSERT_TRUE(summarize(panel()).ports.at(0).here);
    const std::uint64_t again = now();
    const std::optional<RemoteAnswer> refused = ask({RemoteRequest::Claim, 1, false});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->exitStatus, exit_status::kRefused);
    EXPECT_EQ(refused->text, "Port 1 is here already.\n");
    runTicks(1);
    for (const std::string& sent : written(again)) EXPECT_NE(sent, "ClaimPorts 08") << "a refusal claims nothing";
}

TEST_F(RemoteRequests, StatusNamesTheDevicesInUtf8) {
    const std::optional<RemoteAnswer> answer = ask({RemoteRequest::Status, 0, true});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exitStatus, exit_status::kDone);
    EXPECT_EQ(answer->text, "{\"connected\":true,\"ports\":["
                            "{\"port\":1,\"device\":\"\",\"owner\":\"other\",\"pending\":false},"
                            "{\"port\":2,\"device\":\"Caf\xC3\xA9 \\\"Stick\\\"\",\"owner\":\"here\",\"pending\":false}]}\n");
    runTicks(1);
    EXPECT_EQ(moves(), 0u);
}

// The answer is the control's own decision, taken as it takes the request
// up: what the panel showed a moment before may no longer hold.
TEST_F(RemoteRequests, AMoveTheControlRefusesIsAnsweredAsRefused) {
    // Just after a device change, while the controller is opened again.
    windows.postMessage(mainWindow(), win::kWmDeviceChange, 0, 0);
    runUntil(now());
    std::optional<RemoteAnswer> answer = ask({RemoteRequest::Release, 2, false});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exitStatus, exit_status::kRefused);
    EXPECT_EQ(answer->text, "Pivora is connecting to the switch again; try again in a moment.\n");
    runUntil(now() + 4000);

    // A claim is pending (its status not yet in) when a release is asked.
    const std::uint64_t asked = now();
    const auto claim = encodeRequest({RemoteRequest::Claim, 1, false}, kCommandLine);
    const auto release = encodeRequest({RemoteRequest::Release, 2, false}, kCommandLine);
    ASSERT_TRUE(dialog.onRemoteRequest(remote_wire::kRequestTag, claim.data(), claim.size()));
    ASSERT_TRUE(dialog.onRemoteRequest(remote_wire::kRequestTag, release.data(), release.size()));
    const std::size_t before = windows.copiesSent.size();
    answered(before);
    answered(before + 1);
    ASSERT_EQ(windows.copiesSent.size(), before + 2);
    const auto answerAt = [this](std::size_t index) {
        const RecordingWindow::CopyData& sent = windows.copiesSent.at(index);
        return decodeAnswer(sent.tag, sent.bytes.data(), sent.bytes.size()).value_or(RemoteAnswer{});
    };
    EXPECT_EQ(answerAt(before).text, "Port 1: moving here.\n");
    EXPECT_EQ(answerAt(before + 1).exitStatus, exit_status::kRefused);
    EXPECT_EQ(answerAt(before + 1).text, "Another move is waiting for the switch; try again in a moment.\n");
    // And the port asked for is on its way until the panel shows it here.
    answer = ask({RemoteRequest::Claim, 1, false});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->text, "Port 1 is moving already.\n");
    runUntil(now() + 8000);
    EXPECT_EQ(sw.firmware.rawMask(), 0x00) << "port 1 came here";
    for (const std::string& sent : written(asked)) EXPECT_NE(sent, "ReleaseGrant 04") << "port 2 stayed";
}

// The control is busy for longer than the command line waits: the move is
// not made later behind its back, and the answer says so.
TEST_F(RemoteRequests, AMoveTheControlTakesUpTooLateIsNotMade) {
    sw.hub.device(stick).removalMs = 12000;
    // The other computer asks for port 2; its removal holds the control 12 s.
    sw.firmware.sendRaw(Host::A, sim::WireReport{2, code::ReleaseRequest, 0x04, 0, 0, 0, 0, 0});
    const std::uint64_t asked = now() + 3000;
    const auto claim = encodeRequest({RemoteRequest::Claim, 1, false}, kCommandLine);
    sw.clock.schedule(3000, [this, &claim] {
        EXPECT_TRUE(dialog.onRemoteRequest(remote_wire::kRequestTag, claim.data(), claim.size()));
    });
    runUntil(asked + 20000);

    ASSERT_EQ(windows.copiesSent.size(), 1u);
    const RecordingWindow::CopyData& sent = windows.copiesSent.front();
    const std::optional<RemoteAnswer> answer = decodeAnswer(sent.tag, sent.bytes.data(), sent.bytes.size());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->exitStatus, exit_status::kRefused);
    EXPECT_EQ(answer->text, "Pivora was busy with the switch and moved nothing; try again in a moment.\n");
    ASSERT_EQ(loop.verdictsGiven().size(), 1u);
    EXPECT_GT(loop.verdictsGiven().front().second, asked + kMoveAnswerBoundMs) << "told once taken up";
    EXPECT_EQ(sw.firmware.rawMask(), 0x0C) << "port 2 went, port 1 stayed on the other computer";
    for (const std::string& report : written(asked)) EXPECT_NE(report, "ClaimPorts 08");
}

// Whatever else reaches the window goes unanswered and changes nothing.
TEST_F(RemoteRequests, WhatIsNotACommandLinesRequestIsIgnored) {
    const auto claim = encodeRequest({RemoteRequest::Claim, 1, false}, kCommandLine);
    const std::size_t callsBefore = windows.calls.size();
    EXPECT_FALSE(dialog.onRemoteRequest(0x1234, claim.data(), claim.size())) << "another program's tag";
    EXPECT_FALSE(dialog.onRemoteRequest(remote_wire::kRequestTag, claim.data(), claim.size() - 1)) << "cut short";
    EXPECT_FALSE(dialog.onRemoteRequest(remote_wire::kRequestTag, nullptr, claim.size())) << "no data";
    EXPECT_EQ(windows.calls.size(), callsBefore) << "not even a window asked about";

    EXPECT_FALSE(ask({RemoteRequest::Claim, 1, false}, mainWindow())) << "answered to the running copy itself";
    windows.windowsExist = false;
    EXPECT_FALSE(ask({RemoteRequest::Claim, 1, false})) << "answered to no window";
    windows.windowsExist = true;
    dialog.liveInstance = 0;
    EXPECT_FALSE(ask({RemoteRequest::Claim, 1, false})) << "a copy on its way out";
    runTicks(2);
    EXPECT_EQ(moves(), 0u);
    EXPECT_TRUE(windows.copiesSent.empty());
}

}  // namespace
}  // namespace pivora::test
