// Goes through the real libvantrel.so (loaded with dlopen, as a host would bind it)
// and the real libtamvik_post.so shared with the library.

#include "MessageRecorder.h"
#include "NullDriver.h"
#include "VantrelTestKit.h"
#include "WaitUntil.h"
#include "vantrel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vantrel_test::DriverRegistry;
using MessageLog = MessageRecorder;
using vantrel_test::NullSection;

namespace {

// The dlopen handle that every test of the suite calls through. It is kept open until the process
// ends.
void* g_library = nullptr;
// Holds the suite's registry in force for as long as the library is loaded.
std::unique_ptr<DriverRegistry> g_registry;

// Looks an export up by name and casts it to F. A missing symbol throws, so the test fails instead
// of calling through a null pointer.
template <typename F> F* Export(const char* name) {
    void* symbol = ::dlsym(g_library, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F*>(symbol);
}
// F is taken from the header's own declaration, so each call through the library is type-checked
// against vantrel.h.
#define VT(name) Export<decltype(name)>(#name)

// 40 characters, long enough to be cut to 28 plus "..." in a name.
const char* kLongName = "A driver name of forty characters, long!";

class Exports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Two drivers: "Null" with three clock sources, and one with the long name.
        g_registry =
            std::make_unique<DriverRegistry>(NullSection("Null", "clockSources=3") + NullSection(kLongName));
        // RTLD_NOW resolves every symbol here, and RTLD_LOCAL keeps the library's symbols out of
        // the global scope.
        g_library = ::dlopen(VANTREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(g_library, nullptr) << ::dlerror();
    }
    static void TearDownTestSuite() {
        // Stops any stream still running before the suite ends.
        if (g_library != nullptr)
            VT(VANTREL_Stop)();
    }
};

} // namespace

// Runs first: nothing is selected yet in this process.
TEST_F(Exports, BeforeAnyDriverIsSelected) {
    int16_t data[4] = {};
    // With a zero count there is nothing to write, so the call gives 0 even without a driver. Four
    // samples give -1.
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(0, data, 0, 0), 0) << "count 0 gives 0 without a driver";
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(0, data, 4, 0), -1);
    EXPECT_EQ(VT(VANTREL_GetNumberOfClockSources)(), -1);
    EXPECT_EQ(VT(VANTREL_StartEx)(), 0);
    EXPECT_EQ(VT(VANTREL_Stop)(), 0);
    EXPECT_EQ(VT(VANTREL_IsWorking)(), 0);
    EXPECT_EQ(VT(VANTREL_GetCurrentInputLevel)(0), VANTREL_LEVEL_UNAVAILABLE);
    int out = 0;
    EXPECT_EQ(VT(VANTREL_Prepare)(0, nullptr, 1, &out, 0, 100, 0, 48000, 0), 0);
}

TEST_F(Exports, DriverNamesStayInsideTheCallersBuffer) {
    // One driver for each registry section.
    ASSERT_EQ(VT(VANTREL_GetNumberOfAsioDrivers)(), 2);
    auto name = VT(VANTREL_GetAsioDriverName);
    char buffer[256];
    // The return value is the length written: 4 for "Null", and 31 for the cut long name.
    EXPECT_EQ(name(0, buffer, 256), 4);
    EXPECT_STREQ(buffer, "Null");
    EXPECT_EQ(name(1, buffer, 256), 31);
    EXPECT_EQ(std::string(buffer), std::string(kLongName).substr(0, 28) + "...");
    // A buffer of 3 takes two characters and the terminator.
    EXPECT_EQ(name(0, buffer, 3), 2);
    EXPECT_STREQ(buffer, "Nu");

    std::strcpy(buffer, "abc");
    // An unknown index leaves the buffer as it was and returns the length of what it already
    // holds.
    EXPECT_EQ(name(-1, buffer, 256), 3) << "an unknown index reports what the buffer held";
    EXPECT_STREQ(buffer, "abc");

    // Canaries around a small buffer: nothing written before it or past its length,
    // nothing read past it when it holds no terminator.
    char guarded[16];
    // The '#' canaries show any write outside guarded[4..9]. Starting at an offset of 4 exposes a
    // write before the buffer.
    std::memset(guarded, '#', sizeof guarded);
    EXPECT_EQ(name(0, guarded + 4, 0), 0);
    EXPECT_EQ(name(0, guarded + 4, -5), 0);
    // The six '#' bytes have no terminator, so the reported length stops at the buffer length of
    // 6.
    EXPECT_EQ(name(9, guarded + 4, 6), 6) << "length bounded by the buffer";
    EXPECT_EQ(std::string(guarded, 16), std::string(16, '#'));
    EXPECT_EQ(name(0, nullptr, 10), 0);
}

TEST_F(Exports, DriverQueries) {
    // Only indexes 0 and 1 exist; 2 and -1 are refused.
    EXPECT_EQ(VT(VANTREL_AsioDriverInitialize)(-1), 0);
    EXPECT_EQ(VT(VANTREL_AsioDriverInitialize)(2), 0);
    ASSERT_EQ(VT(VANTREL_AsioDriverInitialize)(0), 1);
    int inputs = 0, outputs = 0;
    ASSERT_EQ(VT(VANTREL_GetNumberOfChannels)(&inputs, &outputs), 1);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(VT(VANTREL_GetNumberOfChannels)(nullptr, &outputs), 0);

    // These sizes are the layout the host binds to. A change here breaks the exported ABI.
    static_assert(sizeof(ChannelInformation) == 48 && sizeof(ClockSourceInformation) == 48);
    ChannelInformation info;
    // Filling with 0x7F shows that the export zero-fills the whole name field, not just up to the
    // terminator.
    std::memset(&info, 0x7F, sizeof info);
    ASSERT_EQ(VT(VANTREL_GetOutputChannelInformation)(1, &info), 1);
    EXPECT_EQ(info.channel, 1);
    EXPECT_EQ(info.sampleType, 19);
    EXPECT_STREQ(info.name, "Null Out 2");
    EXPECT_EQ(info.name[31], 0) << "zero-filled";
    // The null driver has two outputs, so index 2 is past the end.
    EXPECT_EQ(VT(VANTREL_GetOutputChannelInformation)(2, &info), 0) << "beyond the output count";
    EXPECT_EQ(VT(VANTREL_GetOutputChannelInformation)(-1, &info), 0);
    EXPECT_EQ(VT(VANTREL_GetInputChannelInformation)(0, nullptr), 0);

    EXPECT_EQ(VT(VANTREL_CanSample)(48000), 1);
    EXPECT_EQ(VT(VANTREL_CanSample)(12345), 0);
    EXPECT_EQ(VT(VANTREL_GetNumberOfClockSources)(), 3);
    // With three sources, index 3 is accepted and index 4 is refused.
    EXPECT_EQ(VT(VANTREL_SetClockSource)(3), 1) << "the index equal to the count is accepted";
    EXPECT_EQ(VT(VANTREL_SetClockSource)(4), 0);
    EXPECT_EQ(VT(VANTREL_SetClockSource)(-1), 0);
    ClockSourceInformation clock;
    // The value 77 must survive, which shows the export leaves the reserved field untouched.
    clock.reserved = 77;
    ASSERT_EQ(VT(VANTREL_GetClockSourceInformation)(1, &clock), 1);
    EXPECT_EQ(clock.reserved, 77);
    EXPECT_EQ(clock.isCurrent, 0);
    EXPECT_STREQ(clock.name, "External 1");
    // Index 3 is refused here, although SetClockSource accepted it.
    EXPECT_EQ(VT(VANTREL_GetClockSourceInformation)(3, &clock), 0);
    int in = 0, out = 0;
    EXPECT_EQ(VT(VANTREL_GetLatencies)(&in, &out), 1);
    EXPECT_EQ(out, 256);
}

// Each export reports a bad argument in its own way: -1 for the data calls, 0 for the state calls
// and VANTREL_LEVEL_UNAVAILABLE for the level calls.
TEST_F(Exports, BadArgumentsGiveEachExportsFailureResult) {
    ASSERT_EQ(VT(VANTREL_AsioDriverInitialize)(0), 1);
    int channels[2] = {0, 1};
    ASSERT_EQ(VT(VANTREL_Prepare)(0, nullptr, 2, channels, 0, 1000, 0, 48000, 0.125), 1);
    int16_t data[8] = {};
    double samples[8] = {};
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(0, data, 8, 4), -1) << "type 4";
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(0, data, -8, 0), -1) << "negative count";
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(-1, data, 8, 0), -1) << "negative channel";
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(2, data, 8, 0), -1) << "not a prepared output";
    // A null data pointer gives 0, not -1.
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(0, nullptr, 8, 0), 0);
    EXPECT_EQ(VT(VANTREL_SetOutputData)(0, samples, -1), -1);
    EXPECT_EQ(VT(VANTREL_SetOutputData)(-1, samples, 8), -1);
    EXPECT_EQ(VT(VANTREL_GetInputData)(0, samples, -1), -1);
    EXPECT_EQ(VT(VANTREL_GetInputData)(-1, samples, 8), -1);
    EXPECT_EQ(VT(VANTREL_GetInputDataSize)(-1), -1);
    EXPECT_EQ(VT(VANTREL_GetInputPointerState)(-1), 0);
    EXPECT_EQ(VT(VANTREL_GetOutputRemainSample)(-1), 0);
    EXPECT_EQ(VT(VANTREL_GetCurrentInputLevel)(-1), VANTREL_LEVEL_UNAVAILABLE);
    EXPECT_EQ(VT(VANTREL_GetCurrentInputLevelLin)(-1), VANTREL_LEVEL_UNAVAILABLE);
    EXPECT_EQ(VT(VANTREL_GetMaximumInputLevel)(-1), VANTREL_LEVEL_UNAVAILABLE);
    EXPECT_EQ(VT(VANTREL_ResetMaximumInputLevel)(-1), 0);
    // These failed prepares must not replace the good one from above, as the last check shows.
    EXPECT_EQ(VT(VANTREL_Prepare)(-1, nullptr, 2, channels, 0, 1000, 0, 48000, 0), 0);
    EXPECT_EQ(VT(VANTREL_Prepare)(0, nullptr, -2, channels, 0, 1000, 0, 48000, 0), 0);
    int negative = -3;
    EXPECT_EQ(VT(VANTREL_Prepare)(0, nullptr, 1, &negative, 0, 1000, 0, 48000, 0), 0);
    EXPECT_EQ(VT(VANTREL_SetWindowHandle)(0), 0);
    EXPECT_EQ(VT(VANTREL_SetOutputWaveData)(1, data, 8, 0), 8) << "the last good prepare still holds";
}

// The host's one play: prepare, fill, start, refill on REMAIN, end on the stopped
// message; the messages cross from libvantrel.so through libtamvik_post.so.
TEST_F(Exports, PlayThroughTheRealLibraries) {
    MessageLog log;
    ASSERT_EQ(VT(VANTREL_SetNotifyFlag)(0x103), 1);
    ASSERT_EQ(VT(VANTREL_AsioDriverInitialize)(0), 1);
    int map[2] = {1, 0};
    // Map {1, 0}: prepared output 0 plays on driver channel 1, and output 1 plays on channel 0.
    ASSERT_EQ(VT(VANTREL_Prepare)(0, nullptr, 2, map, 0, 96000, 0, 48000, 0.125), 1);
    std::vector<int16_t> block(4800);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t(i + 1);
    // Output 0 gets all 4800 samples, which is 0.1 s at 48000, and output 1 gets the first 2400.
    ASSERT_EQ(VT(VANTREL_SetOutputWaveData)(0, block.data(), 4800, 0), 4800);
    ASSERT_EQ(VT(VANTREL_SetOutputWaveData)(1, block.data(), 2400, 0), 2400);
    // Before the start, all the written samples are still waiting to play.
    EXPECT_EQ(VT(VANTREL_GetOutputRemainSample)(0), 4800);
    ASSERT_EQ(VT(VANTREL_SetWindowHandle)(log.Handle()), 1);
    ASSERT_EQ(VT(VANTREL_StartEx)(), 1);
    EXPECT_EQ(VT(VANTREL_IsWorking)(), 1);
    ASSERT_TRUE(log.WaitForMessage(WM_ASIO_OUTPUT_EVENT, 0x40000, tamvik_test::kHang))
        << "no stopped message arrived";
    EXPECT_EQ(VT(VANTREL_IsWorking)(), 0);
    EXPECT_EQ(VT(VANTREL_IsTimeouted)(), 0);
    // Each of these event parameters arrives exactly once during the play, and REMAIN arrives at
    // least once.
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x10000), 1u);
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x30000), 1u);
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x30001), 1u);
    EXPECT_GE(log.Count(WM_ASIO_REMAIN, 0x10000), 1u);

    // Prepared output 0 is driver channel 1: it played the int16 block as floats.
    void* plugin = ::dlopen(VANTREL_NULL_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    auto played = reinterpret_cast<decltype(&vantrel_null_played)>(::dlsym(plugin, "vantrel_null_played"));
    std::vector<float> got(4800);
    // Copies what driver channel 1 played and returns the number of bytes copied.
    ASSERT_EQ(played(1, got.data(), got.size() * sizeof(float)), got.size() * sizeof(float));
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], float(block[i] * 3.051850947599719e-05)) << i;
    ::dlclose(plugin);

    // Right after the stop (which released the driver) the same prepare works again.
    ASSERT_EQ(VT(VANTREL_Prepare)(0, nullptr, 2, map, 0, 96000, 0, 48000, 0.125), 1);
    double loopBlock[1000];
    for (int i = 0; i < 1000; ++i)
        loopBlock[i] = i / 1000.0;
    int one = 0;
    ASSERT_EQ(VT(VANTREL_Start)(0, nullptr, 1, &one, 1000, loopBlock, 48000, 0), 1);
    // Several times the block's 21 ms: a stream that ended with its data would have.
    EXPECT_TRUE(tamvik_test::StaysFalse([&] { return VT(VANTREL_IsWorking)() != 1; }, 150ms))
        << "a looping block plays until stopped";
    // A prepare is refused while the loop is running.
    EXPECT_EQ(VT(VANTREL_Prepare)(0, nullptr, 2, map, 0, 96000, 0, 48000, 0.125), 0) << "not while running";
    EXPECT_EQ(VT(VANTREL_Stop)(), 1);
    EXPECT_EQ(VT(VANTREL_IsWorking)(), 0);
}
