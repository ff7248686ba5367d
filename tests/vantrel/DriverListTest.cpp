/*
 * Tests the driver registry parser, the driver list built from it, and the process-wide call layer
 * on top of that list. Each test puts a registry text in force through a scoped DriverRegistry
 * from the test kit. An AsioDriverList then reads that text, drops unusable sections and numbers
 * the rest in file order. The call-layer tests start with DestroyAsioDriverList because the
 * process-wide list outlives a single test.
 */
#include "AsioDriverList.h"
#include "DriverRegistryFile.h"
#include "VantrelTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantrel;
using vantrel_test::DriverRegistry;
using vantrel_test::NullSection;

namespace {

// Exactly 40 characters, so it is too long for a 32-byte name buffer and shows the cut.
const std::string kFortyChars = "Forty characters of driver description!!";

// Six sections in order: First, Missing plug-in, No class id, the forty-character one, First again
// and Unknown class. The two unusable ones are skipped, which leaves index 0 First, 1 the long
// name, 2 the second First and 3 Unknown class.
std::string Registry() {
    return "; comment line\n" + NullSection("First") +
           "[Missing plug-in]\nclsid=vantrel.null\npath=/nonexistent/vantrel-none.so\n\n"
           "[No class id]\npath=" VANTREL_NULL_PLUGIN "\n\n" +
           NullSection(kFortyChars) + NullSection("First", "outputs=8") +
           "[Unknown class]\nclsid=vantrel.unknown\npath=" VANTREL_NULL_PLUGIN "\n";
}

} // namespace

// The text starts with a UTF-8 byte order mark. It also has a key before any section, a '#'
// comment, padded names and keys, a line without '=', an '=' inside a value and a CRLF ending.
TEST(DriverRegistryFile, ParsesSectionsKeysAndComments) {
    DriverRegistryFile file;
    file.Parse(
        "\xEF\xBB\xBF"
        "orphan=1\n# comment\n[ A ]\n Clsid = x.y \npath=p\nnoequals\n[B]\ndescription=with = sign\r\n");
    // orphan=1 comes before any header, so it belongs to no section and makes none.
    ASSERT_EQ(file.Sections().size(), 2u);
    EXPECT_EQ(file.Sections()[0].name, "A");
    // Key lookup ignores case, and both the section name and the key were trimmed.
    ASSERT_NE(file.Sections()[0].Find("CLSID"), nullptr);
    EXPECT_EQ(*file.Sections()[0].Find("clsid"), "x.y");
    // Only clsid and path are kept; the noequals line stores nothing.
    EXPECT_EQ(file.Sections()[0].values.size(), 2u);
    // The value splits at the first '=' only, and the trailing \r is gone.
    EXPECT_EQ(*file.Sections()[1].Find("description"), "with = sign");
}

TEST(AsioDriverList, SkippedEntriesShiftLaterIndexes) {
    DriverRegistry registry(Registry());
    AsioDriverList list;
    ASSERT_EQ(list.GetCount(), 4) << "no entry for a missing plug-in file or a missing clsid";
    char name[32];
    ASSERT_EQ(list.GetDriverName(0, name, 32), kListOk);
    EXPECT_STREQ(name, "First");
    ASSERT_EQ(list.GetDriverName(1, name, 32), kListOk);
    // 28 characters plus "..." make 31, and with the terminator they fill the 32-byte buffer
    // exactly.
    EXPECT_EQ(std::string(name), kFortyChars.substr(0, 28) + "...") << "a long name is cut with ...";
    // The count is 4, so index 4 is the first index out of range.
    EXPECT_EQ(list.GetDriverName(4, name, 32), kListNoEntry);
    EXPECT_EQ(list.GetDriverName(-1, name, 32), kListNoEntry);
    EXPECT_EQ(list.GetDriverName(0, nullptr, 32), kListNullArgument);

    char storage[4][32];
    char* buffers[4] = {storage[0], storage[1], storage[2], storage[3]};
    // Three buffers are filled. storage[2] gets index 2, which is the second "First" section.
    EXPECT_EQ(list.GetDriverNames(buffers, 3), 3);
    EXPECT_STREQ(storage[2], "First");
}

TEST(AsioDriverList, OpenTwiceGivesAlreadyCreated) {
    DriverRegistry registry(Registry());
    AsioDriverList list;
    Driver* driver = nullptr;
    EXPECT_EQ(list.OpenDriver(0, nullptr), kListNullArgument);
    EXPECT_EQ(list.OpenDriver(9, &driver), kListNoEntry);
    ASSERT_EQ(list.OpenDriver(0, &driver), kListOk);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->init(nullptr));
    Driver* second = nullptr;
    // An index that is already open refuses a second open until CloseDriver releases it.
    EXPECT_EQ(list.OpenDriver(0, &second), kListAlreadyCreated);
    EXPECT_EQ(list.CloseDriver(0), kListOk);
    EXPECT_EQ(list.OpenDriver(0, &second), kListOk);
    // Index 3 is the "Unknown class" section: its plug-in loads, but no driver is made for
    // vantrel.unknown.
    EXPECT_EQ(list.OpenDriver(3, &driver), kListCreateFailed) << "the factory knows no such class";
}

TEST(AsioDriverList, LoadByNameTakesTheFirstAndFallsBack) {
    DriverRegistry registry(Registry());
    AsioDriverList list;
    char name[32];
    EXPECT_FALSE(list.GetCurrentDriverName(name));
    ASSERT_TRUE(list.LoadDriver("First"));
    // Both First sections match the name, and the lower index wins.
    EXPECT_EQ(list.GetCurrentIndex(), 0) << "two drivers of one name: the first is loaded";
    EXPECT_TRUE(list.GetCurrentDriverName(name));
    EXPECT_STREQ(name, "First");

    // A failed load by name puts back the driver that was loaded before it.
    EXPECT_FALSE(list.LoadDriver("Unknown class"));
    EXPECT_EQ(list.GetCurrentIndex(), 0) << "the driver loaded before is loaded again";
    EXPECT_FALSE(list.LoadDriver("Nobody"));
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    list.RemoveCurrentDriver();
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

TEST(AsioDriverList, MissingOrEmptyRegistryGivesNoDrivers) {
    DriverRegistry registry("");
    // An empty registry text and a path to no file both give an empty list.
    EXPECT_EQ(AsioDriverList().GetCount(), 0);
    EXPECT_EQ(AsioDriverList("/nonexistent/drivers.ini").GetCount(), 0);
}

TEST(AsioCallLayer, WithoutDriverClearsResults) {
    DestroyAsioDriverList();
    // The non-zero starting values show that the calls overwrite their outputs even though they
    // fail.
    int a = 5, b = 6, c = 7, d = 8;
    EXPECT_EQ(ASIOGetChannels(&a, &b), kDriverNotPresent);
    EXPECT_EQ(a + b, 0);
    EXPECT_EQ(ASIOGetBufferSize(&a, &b, &c, &d), kDriverNotPresent);
    EXPECT_EQ(a + b + c + d, 0);
    ChannelInfo info{};
    EXPECT_EQ(ASIOGetChannelInfo(&info), kDriverNotPresent);
    EXPECT_EQ(info.channelGroup, -1);
    EXPECT_STREQ(info.name, "None");
    AsioDriverInfo driverInfo;
    EXPECT_EQ(ASIOInit(&driverInfo), kDriverNotPresent);
    EXPECT_STREQ(driverInfo.name, "No ASIO Driver");
}

TEST(AsioCallLayer, FailingInitLeavesNoDriverLoaded) {
    DriverRegistry registry(NullSection("Broken", "failInit=1"));
    // Loading only creates the driver, so it succeeds. The failInit=1 setting only shows up at
    // ASIOInit.
    ASSERT_TRUE(LoadAsioDriver("Broken"));
    AsioDriverInfo info;
    EXPECT_EQ(ASIOInit(&info), kDriverNotPresent);
    // The init error text reaches the caller and contains the word failInit.
    EXPECT_NE(std::strstr(info.errorMessage, "failInit"), nullptr);
    EXPECT_FALSE(IsAsioDriverLoaded());
    DestroyAsioDriverList();
}

// The process-wide list reads the registry file in force: once VANTREL_DRIVERS names
// another file, a load finds that file's drivers.
TEST(AsioCallLayer, ALoadReadsTheRegistryFileInForce) {
    // Clears any list left by earlier tests, so the next load reads the file in force now.
    DestroyAsioDriverList();
    {
        // The scope ends right after the load, so this registry is no longer in force once it
        // closes.
        DriverRegistry first(NullSection("First"));
        ASSERT_TRUE(LoadAsioDriver("First"));
    }
    DriverRegistry second(NullSection("Second"));
    EXPECT_TRUE(LoadAsioDriver("Second"));
    EXPECT_TRUE(IsAsioDriverLoaded());
    // The list now reads the second file, which has no First section.
    EXPECT_FALSE(LoadAsioDriver("First")) << "the first file's driver is gone with it";
    DestroyAsioDriverList();
}
