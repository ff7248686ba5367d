// The output device of the main window: the rate probe, the channel order file
// tmvasio.ini, the output-order dialog, and the stored device chosen at start-up.
#include "ASIOSettingUnit.h"
#include "AuditionFixture.h"
#include "CardUnit.h"
#include "FindControl.h"
#include "IniFile.h"
#include "OptionIni.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

std::string Driver(const std::string& name, int outputs, const std::string& rates) {
    return "[" + name + "]\nclsid=vantrel.null\npath=" VANTREL_NULL_PLUGIN "\ndescription=" + name +
           "\noutputs=" + std::to_string(outputs) + "\nrates=" + rates + "\nrate=" + rates.substr(0, 5) +
           "\n";
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A click on the list's row, as the operator picks a channel.
void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// The operator drags with the left button from one point of the list to another.
void Drag(QListWidget* list, const QPoint& from, const QPoint& to) {
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(list->viewport(), to);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
}

class ChannelOrderTest : public AuditionTest {
protected:
    std::string Registry() override {
        return Driver("First Device", 4, "44100,48000,96000") + Driver("Second Device", 2, "44100");
    }

    QString OrderFile() const { return SettingsFolderPath() + QStringLiteral("tmvasio.ini"); }

    // Runs the output-order command; `script` acts on the dialog while it is shown.
    void RunDialog(const std::function<void(TfrmASIOSetting*)>& script) {
        bool shown = false;
        QTimer::singleShot(0, w.get(), [&] {
            auto* dialog = w->findChild<TfrmASIOSetting*>();
            ASSERT_NE(dialog, nullptr);
            shown = true;
            script(dialog);
        });
        Trigger("actASIOSetting");
        EXPECT_TRUE(shown) << "the dialog was not shown";
    }
};

} // namespace

TEST_F(ChannelOrderTest, ProbeFindsTheDriversRatesWithItsOutputs) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut());
    EXPECT_EQ(w->outputDevice().Selection().soundDeviceId, 0);
    EXPECT_EQ(w->outputDevice().Selection().deviceFormats,
              (DeviceFormatMap{{44100, 4}, {48000, 4}, {96000, 4}}));
    // The options list both drivers.
    const QComboBox* devices = Ctl<QComboBox>(*w->OptionsDialog(), "cboSndDevice");
    QStringList names;
    for (int i = 0; i < devices->count(); ++i)
        names << devices->itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("First Device"), QStringLiteral("Second Device")}));
}

// The dialog lists every channel once; moving channel 2 to the top and OK stores 2, 0, 1, 3.
TEST_F(ChannelOrderTest, DialogStoresTheOrderTheOperatorMade) {
    RunDialog([](TfrmASIOSetting* d) {
        EXPECT_EQ(Ctl<QLabel>(*d, "stxDeviceName")->text(), QStringLiteral("First Device"));
        QListWidget* list = Ctl<QListWidget>(*d, "lstOutputOrder");
        EXPECT_EQ(Texts(list), (QStringList{"1:Null Out 1", "2:Null Out 2", "3:Null Out 3", "4:Null Out 4"}));
        ClickRow(list, 2);
        Ctl<QToolButton>(*d, "sbtnUp")->click();
        Ctl<QToolButton>(*d, "sbtnUp")->click();
        Ctl<QToolButton>(*d, "sbtnUp")->click(); // already first: stays
        EXPECT_EQ(list->currentRow(), 0);
        Ctl<QPushButton>(*d, "btnOK")->click();
    });
    EXPECT_EQ(w->outputDevice().Selection().asioChannelOrder, (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output().asioChannelOrder,
              w->outputDevice().Selection().asioChannelOrder);
    EXPECT_EQ(ReadAll(OrderFile()),
              Utf16File(QStringLiteral("[Device1]\r\nName=First Device\r\nOrderCount=4\r\n"
                                       "Order1=2\r\nOrder2=0\r\nOrder3=1\r\nOrder4=3\r\n\r\n"
                                       "[General]\r\nCount=1\r\n\r\n")));
}

// A stored order with a repeated and an unknown channel lists each channel once, the
// stored ones first, and every channel that the order lacks after them.
TEST_F(ChannelOrderTest, DialogListsStoredOrderThenTheRestWithoutDuplicates) {
    StoreChannelOrder(QStringLiteral("First Device"), {3, 3, 9, 1});
    const QByteArray stored = ReadAll(OrderFile());
    ChooseOutputDevice(QStringLiteral("First Device"));
    RunDialog([](TfrmASIOSetting* d) {
        EXPECT_EQ(d->Order(), (std::vector<int>{3, 1, 0, 2}));
        EXPECT_EQ(Texts(Ctl<QListWidget>(*d, "lstOutputOrder")),
                  (QStringList{"4:Null Out 4", "2:Null Out 2", "1:Null Out 1", "3:Null Out 3"}));
        Ctl<QPushButton>(*d, "btnCancel")->click();
    });
    EXPECT_EQ(w->outputDevice().Selection().asioChannelOrder, (std::vector<int32_t>{3, 3, 9, 1}))
        << "Cancel changes nothing";
    EXPECT_EQ(ReadAll(OrderFile()), stored);
}

TEST_F(ChannelOrderTest, DragMovesToTheEndOrTheStartAndInitializeRestores) {
    RunDialog([](TfrmASIOSetting* d) {
        QListWidget* list = Ctl<QListWidget>(*d, "lstOutputOrder");
        const auto centre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
        Drag(list, centre(0), QPoint(5, list->viewport()->height() - 1));
        EXPECT_EQ(d->Order(), (std::vector<int>{1, 2, 3, 0})) << "dropped below the last item";
        Drag(list, centre(2), QPoint(5, -5));
        EXPECT_EQ(d->Order(), (std::vector<int>{3, 1, 2, 0})) << "dropped above the first item";
        Drag(list, centre(3), centre(1));
        EXPECT_EQ(d->Order(), (std::vector<int>{3, 0, 1, 2})) << "dropped on an item";
        Ctl<QToolButton>(*d, "sbtnDown")->click();
        EXPECT_EQ(d->Order(), (std::vector<int>{3, 1, 0, 2}));
        Ctl<QToolButton>(*d, "sbtnInitialize")->click();
        EXPECT_EQ(d->Order(), (std::vector<int>{0, 1, 2, 3}));
        Ctl<QPushButton>(*d, "btnOK")->click();
    });
    EXPECT_EQ(w->outputDevice().Selection().asioChannelOrder, (std::vector<int32_t>{0, 1, 2, 3}));
}

// Names match with ASCII case folded: the first matching section is read and rewritten,
// keeping its name; negative entries are skipped; a new device is appended.
TEST_F(ChannelOrderTest, OrderFileLoadAndSave) {
    ASSERT_TRUE(CreateSettingsFolder());
    {
        QFile file(OrderFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            Utf16File(QStringLiteral("[General]\r\nCount=2\r\n[Device1]\r\nName=FIRST device\r\n"
                                     "OrderCount=3\r\nOrder1=1\r\nOrder2=-1\r\nOrder3=0\r\n"
                                     "[Device2]\r\nName=First Device\r\nOrderCount=1\r\nOrder1=3\r\n")));
    }
    EXPECT_EQ(ReadChannelOrder(QStringLiteral("first DEVICE")), (std::vector<int32_t>{1, 0}));

    ASSERT_TRUE(WriteChannelOrder(QStringLiteral("First Device"), {2, 3}));
    ASSERT_TRUE(WriteChannelOrder(QStringLiteral("Other"), {1}));
    tamvik::IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(OrderFile()));
    EXPECT_EQ(ini.ReadString("Device1", "Name", ""), QStringLiteral("FIRST device"));
    EXPECT_EQ(ini.ReadSectionValues("Device1"),
              (QStringList{"Name=FIRST device", "OrderCount=2", "Order1=2", "Order2=3"}));
    EXPECT_EQ(ini.ReadSectionValues("Device2"),
              (QStringList{"Name=First Device", "OrderCount=1", "Order1=3"}));
    EXPECT_EQ(ini.ReadSectionValues("Device3"), (QStringList{"Name=Other", "OrderCount=1", "Order1=1"}));
    EXPECT_EQ(ini.ReadInteger("General", "Count", 0), 3);

    EXPECT_TRUE(ReadChannelOrder(QStringLiteral("nobody")).empty());
}

// A damaged file whose counts reach 2^31-1 costs no more than reading it: the window
// starts, and the dialog's OK appends the device after the one section there is, where a
// walk up to the counts would spin for good.
TEST_F(ChannelOrderTest, DamagedCountsCostNoMoreThanTheFile) {
    w.reset();
    ASSERT_TRUE(CreateSettingsFolder());
    {
        QFile file(OrderFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Utf16File(QStringLiteral("[General]\r\nCount=2147483647\r\n[Device1]\r\n"
                                            "Name=Second Device\r\nOrderCount=2147483647\r\n"
                                            "Order1=1\r\nOrder2=0\r\n")));
    }
    MakeWindow();
    EXPECT_TRUE(w->outputDevice().Selection().asioChannelOrder.empty());
    RunDialog([](TfrmASIOSetting* d) {
        ClickRow(Ctl<QListWidget>(*d, "lstOutputOrder"), 1);
        Ctl<QToolButton>(*d, "sbtnUp")->click();
        Ctl<QPushButton>(*d, "btnOK")->click();
    });
    EXPECT_EQ(w->outputDevice().Selection().asioChannelOrder, (std::vector<int32_t>{1, 0, 2, 3}));
    tamvik::IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(OrderFile()));
    EXPECT_EQ(ini.ReadSectionValues("Device2"), (QStringList{"Name=First Device", "OrderCount=4", "Order1=1",
                                                             "Order2=0", "Order3=2", "Order4=3"}));
    EXPECT_EQ(ini.ReadInteger("General", "Count", 0), 2);
    EXPECT_EQ(ReadChannelOrder(QStringLiteral("Second Device")), (std::vector<int32_t>{1, 0}));
    ASSERT_TRUE(WriteChannelOrder(QStringLiteral("Second Device"), {0}));
    ASSERT_TRUE(ini.LoadFromFile(OrderFile()));
    EXPECT_EQ(ini.ReadSectionValues("Device1"),
              (QStringList{"Name=Second Device", "OrderCount=1", "Order1=0"}));
}

// At start-up the stored device is selected with its own channel order and rates, also
// when it is the first device (whose order the nameless first load could not find).
TEST_F(ChannelOrderTest, StartUpLoadsTheStoredDevicesOrderAndRates) {
    struct Case {
        const char* device;
        int id;
        std::vector<int32_t> order;
        DeviceFormatMap formats;
    };
    for (const Case& c : {Case{"First Device", 0, {3, 2, 1, 0}, {{44100, 4}, {48000, 4}, {96000, 4}}},
                          Case{"Second Device", 1, {1, 0}, {{44100, 2}}}}) {
        w.reset();
        ASSERT_TRUE(SaveAsioSetting(QString::fromLatin1(c.device)));
        StoreChannelOrder(QString::fromLatin1(c.device), c.order);
        MakeWindow();
        EXPECT_EQ(w->outputDevice().Selection().soundDeviceId, c.id) << c.device;
        EXPECT_EQ(w->outputDevice().Selection().asioChannelOrder, c.order) << c.device;
        EXPECT_EQ(w->outputDevice().Selection().deviceFormats, c.formats) << c.device;
        EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output().asioChannelOrder, c.order)
            << c.device;
    }
}
