/*
 * Tests the main window's lifecycle in SwitchDialog on host A of a simulated switch, with every
 * window call captured by RecordingWindow as a text line. The covered steps are first and
 * duplicate setup, sizing, input filtering, system commands, the tray icon and its menu,
 * recreation of the notification area, and teardown. The exit test runs a whole control flow in
 * virtual time and merges controller writes, device handle calls and tray calls onto one timeline
 * to check their order and spacing. The last tests check the busy notice's text per language,
 * decoding its code page 950 bytes through iconv.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/switch_dialog.h"
#include "fake_user_registry.h"
#include "recording_trace.h"
#include "recording_window.h"
#include "sim/simulated_switch.h"
#include "switch_dialog_fixture.h"
#include "ui/texts.h"
#include "virtual_control.h"

namespace pivora::test {
namespace {

// Both are made-up handles: the window's recorded calls show its handle as 77 and the control's as
// 78.
const OsHandle kMainWindow = RecordingWindow::handle(0x77);
const OsHandle kControl = RecordingWindow::handle(0x78);
const std::u16string kExePath = u"C:\\Pivora\\pivora.exe";

// The main window's lifecycle on host A's computer of a simulated switch,
// every window call recorded.
class MainWindow : public ::testing::Test {
protected:
    // The members are built in declaration order, so platform is taken from the switch and the
    // trace, both already built, before the loop and the dialog that use it.
    MainWindow()
        : platform(sw.hostA.platform(trace)), loop(sw.clock, platform), dialog(loop, windows, registry, kExePath) {}

    // The calls made since `start`, in order.
    std::vector<std::string> callsSince(std::size_t start) const {
        // start is an index into the call list. Passing the list's size before an action gives
        // only the calls that action made.
        return std::vector<std::string>(windows.calls.begin() + static_cast<std::ptrdiff_t>(start), windows.calls.end());
    }

    sim::SimulatedSwitch sw;
    RecordingTrace trace;
    RecordingWindow windows;
    FakeUserRegistry registry;
    Platform platform;
    VirtualControl loop;
    // This is a reference to the control that lives inside loop, so the tests can inspect its
    // channel and hub state directly.
    SwitchControl& control = loop.control;
    SwitchDialog dialog;
};

TEST_F(MainWindow, FirstCopySetsUpInOrder) {
    EXPECT_EQ(dialog.initMainWindow(kMainWindow), 1);
    EXPECT_EQ(dialog.liveInstance, 1);
    const std::vector<std::string> expected = {
        "getSystemMenu",
        "modifyMenu 61536 flags 1 id 0 -",
        "loadString 101",
        "appendMenu 5150 flags 2048 id 0 -",
        "appendMenu 5150 flags 0 id 16 ?? Pivora(&A)...",
        "setWindowIcon 1 1c80",
        "setWindowIcon 0 1c80",
        "findTopLevelWindow Pivora v1.27",
        "setWindowText Pivora v1.27",
        "installKeyboardHook 77",
        "loadIcon 144",
        "addTrayIcon",
        "postMessage 77 0x0005 1 0x0",
        "postMessage 77 0x0219 7 0x0",
        "resizeControl 1004 15x27",
        "resizeControl 1008 15x27",
        "createBusyNotice owner 77",
        "setControlText 1016 1.2.7",
        // The arrow images, dim, lit and pending, each for ports 0 to 3.
        "loadBitmap 149", "loadBitmap 148", "loadBitmap 147", "loadBitmap 160",
        "loadBitmap 153", "loadBitmap 152", "loadBitmap 151", "loadBitmap 164",
        "loadBitmap 158", "loadBitmap 157", "loadBitmap 156", "loadBitmap 168",
    };
    // The list starts at index 1, skipping the one call made at construction.
    const std::vector<std::string> calls = callsSince(1);
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << "after the app icon's load at construction";
    // Then the panel with no switch: empty status, every row and arrow hidden.
    std::vector<std::string> panel(calls.begin() + static_cast<std::ptrdiff_t>(expected.size()), calls.end());
    // The order of the panel calls is not part of the contract, so both lists are compared after
    // sorting.
    std::sort(panel.begin(), panel.end());
    const std::vector<std::string> empty = {
        "setControlText 1009 ", "setControlText 1010 ", "setControlText 1011 ", "setControlText 1012 ",
        "setControlText 1017 ", "setControlText 1018 ", "setControlText 1019 ", "showControl 1001 0",
        "showControl 1002 0",   "showControl 1003 0",   "showControl 1004 0",   "showControl 1005 0",
        "showControl 1006 0",   "showControl 1007 0",   "showControl 1008 0",   "showControl 1009 0",
        "showControl 1010 0",   "showControl 1011 0",   "showControl 1012 0",   "showControl 1013 0",
        "showControl 1020 0",   "showControl 1021 0",   "showControl 1022 0",   "showControl 1023 0",
        "showControl 1024 0"};
    EXPECT_EQ(panel, empty);
    EXPECT_EQ(windows.aboutEntryText, u"\u95DC\u65BC Pivora(&A)...");

    ASSERT_EQ(windows.traysAdded.size(), 1u);
    const TrayIconRecord& tray = windows.traysAdded[0];
    // The expected tray record size depends on the pointer width, 504 bytes on 64-bit builds and
    // 488 on 32-bit builds.
    EXPECT_EQ(tray.cbSize, sizeof(void*) == 8 ? 504u : 488u);
    EXPECT_EQ(tray.window, kMainWindow);
    EXPECT_EQ(tray.id, 0u);
    EXPECT_EQ(tray.flags, 7u);
    EXPECT_EQ(tray.callbackMessage, 1124u);
    EXPECT_EQ(tray.icon, RecordingWindow::handle(0x1C00 + 144));
    EXPECT_STREQ(tray.tip, "Pivora");
    EXPECT_EQ(control.channel.getReportLength(), 8u);
    EXPECT_EQ(dialog.busyNotice, windows.busyNoticeWindow);
}

TEST_F(MainWindow, SecondCopySetsUpNothingAndOnlyClosesItself) {
    // Setting this makes the window search find another running copy, so this dialog takes the
    // duplicate path.
    windows.otherInstance = RecordingWindow::handle(0x99);
    EXPECT_EQ(dialog.initMainWindow(kMainWindow), 1);
    EXPECT_EQ(dialog.liveInstance, 0);
    EXPECT_EQ(windows.calls.back(), "postMessage 77 0x0010 0 0x0");
    // A duplicate makes only the single search call and none of the later setup calls.
    EXPECT_EQ(windows.count("findTopLevelWindow"), 1u);
    for (const char* never : {"setWindowText", "addTrayIcon", "createBusyNotice", "setControlText"})
        EXPECT_EQ(windows.count(never), 0u) << never;

    const std::size_t start = windows.calls.size();
    dialog.tearDownMainWindow();
    // A duplicate's teardown only destroys its window: it removes no tray icon or hook and sends
    // nothing to the controller.
    EXPECT_EQ(callsSince(start), (std::vector<std::string>{"destroyWindow 77"}));
    EXPECT_TRUE(loop.handled().empty()) << "the control never ran";
    EXPECT_TRUE(sw.firmware.received().empty()) << "the running copy's controller is left alone";
}

// Exit while the control hands port 2 to the other computer and the stick
// there takes 8 s to be removed. The tray menu's Exit ends the window's
// message loop, and the program then tears the window down: that waits for
// the flow, so the controller hears its confirmation, then SignOff, and only
// then does the tray icon go.
class MainWindowExit : public OneComputer {};

TEST_F(MainWindowExit, WaitsForTheRunningFlowThenSignsOffBeforeTheTrayIconGoes) {
    // The 8000 ms removal time keeps the release flow running long after the close is posted, so
    // the exit must wait for it.
    sw.hub.device(sw.hub.plugDevice(2, 0x0781, 0x5567, "SanDisk Cruzer")).removalMs = 8000;
    bool loopEnded = false;
    // The dispatcher stands in for the message loop. The close message ends it and runs the
    // teardown, and any message after that is dropped as if the loop had returned.
    windows.dispatcher = [&, handle = dispatchTo(dialog)](const QueuedMessage& message) {
        if (loopEnded) return;
        if (message.message != win::kWmClose) return handle(message);
        loopEnded = true;
        dialog.tearDownMainWindow();
    };
    start();
    // Running to 9000 ms gives the control time to find the hub before the controller's request is
    // sent.
    runUntil(9000);
    ASSERT_EQ(control.hubReady, 1);
    const std::uint64_t asked = now();
    // Mask 0x04 has only bit 2 set, which matches the stick on port 2.
    sw.firmware.sendRaw(sim::Host::A, sim::WireReport{2, code::ReleaseRequest, 0x04, 0, 0, 0, 0, 0});
    std::uint64_t exited = 0;
    std::size_t windowCallsBefore = 0;
    std::size_t handleCallsBefore = 0;
    sw.clock.schedule(3000, [&] {
        // At the moment of exit, only the status query and the grant must have been written, so
        // the flow is still running.
        ASSERT_EQ(written(asked), (std::vector<std::string>{"StatusQuery", "ReleaseGrant 04"})) << "mid-flow";
        exited = now();
        // The call counts are taken here so that the checks below see only what happened from the
        // exit on.
        windowCallsBefore = windows.calls.size();
        handleCallsBefore = computer.hid.handleCalls().size();
        windows.postMessage(mainWindow(), win::kWmClose, 0, 0);
    });
    runUntil(asked + 15000);
    ASSERT_NE(exited, 0u);

    // What the controller, the device handle and the tray saw from the exit
    // on, on one timeline.
    std::vector<std::pair<std::uint64_t, std::string>> timeline;
    const std::vector<std::string> heard = written(exited);
    const std::vector<std::uint64_t> heardAt = writeTimes(exited);
    // Reports and their write times are parallel lists, so the same index pairs each report with
    // its time.
    for (std::size_t report = 0; report < heard.size(); ++report) timeline.emplace_back(heardAt[report], heard[report]);
    const auto& handleCalls = computer.hid.handleCalls();
    for (std::size_t call = handleCallsBefore; call < handleCalls.size(); ++call)
        timeline.emplace_back(handleCalls[call].time, handleCalls[call].call);
    for (std::uint64_t at : windows.timesOf("deleteTrayIcon")) timeline.emplace_back(at, "deleteTrayIcon");
    // A stable sort keeps events that share a time in the order they were added: controller
    // writes, then handle calls, then the tray removal. That is why the device close can share a
    // time with the last cancel and still follow it.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> order;
    for (const auto& event : timeline) order.push_back(event.second);
    ASSERT_EQ(order, (std::vector<std::string>{"ReleaseDone 04", "SignOff", "CancelIo", "CancelIo", "CancelIo",
                                               "CancelIo",  // cancelPending
                                               "CloseHandle device", "CloseHandle event", "CloseHandle event",  // close
                                               "deleteTrayIcon"}));
    // The ReleaseDone comes more than 5000 ms after the exit, so the teardown waited on the 8 s
    // removal before anything else.
    EXPECT_GT(timeline[0].first, exited + 5000) << "the removal held the exit up";
    const std::uint64_t signedOff = timeline[1].first;
    const std::uint64_t cancelled = timeline[2].first;
    const std::uint64_t closed = timeline[6].first;
    EXPECT_GE(cancelled, signedOff + 600) << "the SignOff's write completes, then its 600 ms pacing";
    EXPECT_LE(cancelled, signedOff + 610);
    // The four cancels fall at +0, +100, +200 and +400 ms, and the device close falls at the same
    // time as the fourth.
    EXPECT_EQ(timeline[3].first, cancelled + 100);
    EXPECT_EQ(timeline[4].first, cancelled + 200);
    EXPECT_EQ(closed, cancelled + 400) << "cancelling takes 400 ms";
    EXPECT_EQ(timeline[5].first, closed);
    EXPECT_EQ(timeline[9].first, closed + 250) << "the tray icon goes 250 ms after the close";

    std::vector<std::string> windowCalls;
    for (std::size_t call = windowCallsBefore; call < windows.calls.size(); ++call)
        if (windows.calls[call].rfind("postMessage", 0) != 0) windowCalls.push_back(windows.calls[call]);
    EXPECT_EQ(windowCalls, (std::vector<std::string>{"removeKeyboardHook 4b00", "deleteTrayIcon",
                                                     "destroyWindow b051", "destroyWindow 77"}));
    // The raw mask 0x04 shows that port 2 went over to the other computer.
    EXPECT_EQ(sw.firmware.rawMask(), 0x04) << "port 2 went over";
    EXPECT_FALSE(control.channel.isOpen());
    EXPECT_TRUE(computer.allReleased());
}

TEST_F(MainWindow, ExitWithoutControllerSendsNothingAndWaitsForNothing) {
    dialog.initMainWindow(kMainWindow);
    const std::uint64_t began = sw.clock.now();
    dialog.tearDownMainWindow();
    // With no controller there is nothing to wait for, so the virtual clock must not move during
    // the teardown.
    EXPECT_EQ(sw.clock.now(), began);
    EXPECT_TRUE(sw.firmware.received().empty());
    EXPECT_TRUE(windows.called("deleteTrayIcon"));
}

struct SizeCase {
    int width;
    int height;
    const char* call;  // the one call made, or "" for none
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class Size : public MainWindow, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Size, EmptyHidesAndARealSizeRescans) {
    dialog.initMainWindow(kMainWindow);
    const std::size_t start = windows.calls.size();
    // The size handler's first argument is passed as 0 in every case.
    dialog.handleSize(0, GetParam().width, GetParam().height);
    const std::vector<std::string> calls = callsSince(start);
    if (std::string(GetParam().call).empty()) {
        EXPECT_TRUE(calls.empty());
    } else {
        EXPECT_EQ(calls, std::vector<std::string>{GetParam().call});
    }
}

// Only a size of 0 by 0 hides the window, and only a size that is non-zero in both directions
// posts the rescan. A zero in just one direction makes no call at all.
INSTANTIATE_TEST_SUITE_P(Sizes, Size,
                         ::testing::Values(SizeCase{0, 0, "showWindow 77 0"},
                                           SizeCase{297, 181, "postMessage 77 0x0219 7 0x0"}, SizeCase{0, 181, ""},
                                           SizeCase{297, 0, ""}));

struct InputCase {
    const char* name;
    QueuedMessage message;
    bool consumed;
    const char* posted;  // what the filter posts, or ""
};

// Tests are named after the case's name field, given by the instantiation's name generator.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class Input : public MainWindow, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Input, EnterEscAndSpaceAreSwallowedAndASurfaceClickDrags) {
    dialog.initMainWindow(kMainWindow);
    const std::size_t start = windows.calls.size();
    // The return value says whether the filter swallowed the message, and any call the filter made
    // is recorded after start.
    EXPECT_EQ(dialog.filterMainWindowInput(GetParam().message), GetParam().consumed);
    const std::vector<std::string> calls = callsSince(start);
    if (std::string(GetParam().posted).empty()) {
        EXPECT_TRUE(calls.empty());
    } else {
        EXPECT_EQ(calls, std::vector<std::string>{GetParam().posted});
    }
}

// 0x10D has the same low byte, 0x0D, as the Enter case, so it is swallowed too. The click's posted
// value 0x1900280 packs y 400 (0x190) in the high half and x 640 (0x280) in the low half, and the
// same click on a control posts nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages, Input,
    ::testing::Values(InputCase{"EnterDown", {kMainWindow, 0x100, 0x0D, 0, 0, 0}, true, ""},
                      InputCase{"EscUpOnAControl", {kControl, 0x101, 0x1B, 0, 0, 0}, true, ""},
                      InputCase{"SpaceChar", {kControl, 0x102, 0x20, 0, 0, 0}, true, ""},
                      InputCase{"OnlyTheLowByteCounts", {kMainWindow, 0x100, 0x10D, 0, 0, 0}, true, ""},
                      InputCase{"OtherKey", {kMainWindow, 0x100, 0x41, 0, 0, 0}, false, ""},
                      InputCase{"ClickOnTheSurface",
                                {kMainWindow, 0x201, 1, 0, 640, 400},
                                false,
                                "postMessage 77 0x00A1 2 0x1900280"},
                      InputCase{"ClickOnAControl", {kControl, 0x201, 1, 0, 640, 400}, false, ""},
                      InputCase{"Timer", {kMainWindow, 0x113, 0, 0, 0, 0}, false, ""}),
    [](const ::testing::TestParamInfo<InputCase>& c) { return std::string(c.param.name); });

TEST_F(MainWindow, SystemCommand16OpensTheAboutBoxAndOthersGoOn) {
    dialog.initMainWindow(kMainWindow);
    // 0x13 with its low four bits cleared is 0x10, so both open the about box, as the recorded
    // count of two confirms. 0xF060 returns false.
    EXPECT_TRUE(dialog.onSystemCommand(0x10));
    EXPECT_TRUE(dialog.onSystemCommand(0x13)) << "the low four bits are the system's";
    EXPECT_FALSE(dialog.onSystemCommand(0xF060));
    EXPECT_EQ(windows.count("runAboutBox owner 77"), 2u);
}

struct TrayCase {
    const char* name;
    std::intptr_t mouse;
    int choice;
    std::vector<std::string> calls;
};

void PrintTo(const TrayCase& c, std::ostream* os) { *os << c.name; }

class Tray : public MainWindow, public ::testing::WithParamInterface<TrayCase> {};

// The menu with no switch connected, all settings at their defaults.
const std::vector<std::string> kMenuShown = {
    "createPopupMenu",
    "appendMenu 3e40 flags 1 id 0 No switch connected",
    "appendMenu 3e40 flags 1 id 10 &Move all ports",
    "appendMenu 3e40 flags 2048 id 0 -",
    "appendMenu 3e40 flags 0 id 11 &Start with Windows",
    "createPopupMenu",
    "appendMenu 3e41 flags 8 id 20 &NumLock",
    "appendMenu 3e41 flags 8 id 21 &ScrollLock",
    "appendMenu 3e41 flags 8 id 22 &CapsLock",
    "appendMenu 3e41 flags 2048 id 0 -",
    "appendMenu 3e41 flags 0 id 23 O&ff",
    "appendMenu 3e40 flags 16 id 15937 &Double tap moves all ports",
    "appendMenu 3e40 flags 8 id 12 &Notifications",
    "appendMenu 3e40 flags 2048 id 0 -",
    "appendMenu 3e40 flags 0 id 1 &Open",
    "appendMenu 3e40 flags 0 id 2 &About",
    "appendMenu 3e40 flags 2048 id 0 -",
    "appendMenu 3e40 flags 0 id 3 E&xit",
    "setForegroundWindow 77",
    "getCursorPos",
    "trackPopupMenu 3e40 flags 384 at 100,200 owner 77",
    "destroyMenu 3e40",
};

// The list is taken by value, and the steps expected after a choice are appended to a copy of the
// full menu sequence.
std::vector<std::string> menuThen(std::vector<std::string> after) {
    std::vector<std::string> calls = kMenuShown;
    calls.insert(calls.end(), after.begin(), after.end());
    return calls;
}

TEST_P(Tray, MouseAndMenuCommands) {
    dialog.initMainWindow(kMainWindow);
    windows.menuChoice = GetParam().choice;
    const std::size_t start = windows.calls.size();
    // The menu and its choice appear only for mouse value 0x204. Value 0x203 shows and raises the
    // window directly, and any other value makes no call.
    dialog.onTrayNotify(GetParam().mouse);
    EXPECT_EQ(callsSince(start), GetParam().calls);
}

// The choices 1, 2 and 3 are the ids of the Open, About and Exit items in the menu. Choice 0
// dismisses the menu, leaving only the menu's own calls. The submenu entry's id, 15937, is 0x3e41,
// the handle of the second popup.
INSTANTIATE_TEST_SUITE_P(
    Clicks, Tray,
    ::testing::Values(TrayCase{"DoubleClickShows", 0x203, 0, {"showWindow 77 1", "setForegroundWindow 77"}},
                      TrayCase{"SingleClickDoesNothing", 0x201, 0, {}},
                      TrayCase{"RightButtonUpDoesNothing", 0x205, 0, {}},
                      TrayCase{"MenuDismissed", 0x204, 0, menuThen({})},
                      TrayCase{"Open", 0x204, 1, menuThen({"showWindow 77 1", "setForegroundWindow 77"})},
                      TrayCase{"About", 0x204, 2, menuThen({"runAboutBox owner 77"})},
                      TrayCase{"Exit", 0x204, 3, menuThen({"postMessage 77 0x0010 0 0x0"})}),
    [](const ::testing::TestParamInfo<TrayCase>& c) { return std::string(c.param.name); });

TEST_F(MainWindow, RecreatedNotificationAreaGetsTheIconBack) {
    dialog.initMainWindow(kMainWindow);
    dialog.onTaskbarCreated();
    ASSERT_EQ(windows.traysAdded.size(), 2u);
    EXPECT_EQ(windows.traysAdded[1].icon, windows.traysAdded[0].icon);
    EXPECT_STREQ(windows.traysAdded[1].tip, "Pivora");

    // The record is cleared so that the duplicate's check below sees only icons added after this
    // point.
    windows.traysAdded.clear();
    windows.otherInstance = RecordingWindow::handle(0x99);
    VirtualControl duplicateLoop(sw.clock, platform);
    SwitchDialog duplicate(duplicateLoop, windows, registry, kExePath);
    // Using a different window handle tells the duplicate's recorded calls apart from the first
    // dialog's.
    duplicate.initMainWindow(kControl);
    duplicate.onTaskbarCreated();
    EXPECT_TRUE(windows.traysAdded.empty()) << "a closing duplicate never shows an icon";
}

struct NoticeCase {
    std::uint16_t language;
    bool chinese;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << std::hex << c.language; }

// Bytes of Windows code page 950 (Big5) as UTF-8, through the C library's
// own tables; "<not Big5>" when they are not valid text of that code page.
std::string fromCodePage950(const std::string& bytes) {
    const iconv_t opened = iconv_open("UTF-8", "CP950");
    if (opened == reinterpret_cast<iconv_t>(-1)) return "<no CP950 converter>";
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, int (*)(iconv_t)> converter(opened, iconv_close);
    std::string input = bytes;
    // Each input byte gets four output bytes of room. If that ever fell short, iconv would fail
    // and the marker would be returned instead.
    std::string output(4 * bytes.size(), '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    // iconv fails on a byte sequence it cannot convert. Input left over after a success means a
    // trailing partial character, which is also treated as not Big5.
    if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return "<not Big5>";
    // outLeft is the unused tail of the output, so trimming it leaves only the converted UTF-8.
    output.resize(output.size() - outLeft);
    return output;
}

class BusyNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(BusyNotice, TextFollowsTheUsersLanguage) {
    const BusyNoticeText notice = busyNoticeText(GetParam().language);
    const std::string bytes(reinterpret_cast<const char*>(notice.bytes), notice.length);
    if (GetParam().chinese) {
        EXPECT_EQ(notice.codePage, 950u);
        // "USB " takes 4 single bytes, and each of the 14 wide characters after it, the two
        // punctuation marks included, takes 2. That makes 4 + 28 = 32.
        EXPECT_EQ(notice.length, 32u);
        EXPECT_EQ(fromCodePage950(bytes), "USB 裝置使用中，無法移除或切換。");
    } else {
        EXPECT_EQ(notice.codePage, 0u);
        // The non-Chinese notice reports code page 0 and must match this ASCII sentence byte for
        // byte.
        EXPECT_EQ(bytes, "USB device is being used, please try later.");
    }
}

// Only 0x0404 and 0x0C04 select the code page 950 text. 0x0804, 0x0409 and 0 all get the English
// notice.
INSTANTIATE_TEST_SUITE_P(Languages, BusyNotice,
                         ::testing::Values(NoticeCase{0x0404, true}, NoticeCase{0x0C04, true},
                                           NoticeCase{0x0804, false}, NoticeCase{0x0409, false},
                                           NoticeCase{0x0000, false}));

}  // namespace
}  // namespace pivora::test
