// The channel order file tmvasio.ini: a [General] Count and one [Device<i>] section per
// device, with its Name, OrderCount and Order1..OrderN.
#include "ChannelOrderFile.h"

#include "IniFile.h"
#include "OptionIni.h"
#include "SettingsFile.h"

namespace {

const QString General = QStringLiteral("General");
const QString Device = QStringLiteral("Device");
const QString Order = QStringLiteral("Order");

QString ChannelOrderFile() {
    return SettingsFilePath(QStringLiteral("tmvasio.ini"));
}

// Driver names match with ASCII letters folded only.
QString AsciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

QString DeviceSection(int i) {
    return Device + QString::number(i);
}

QString OrderKey(int j) {
    return Order + QString::number(j);
}

// The Device<i> sections up to Count that the file holds: a damaged Count costs no more
// than the file.
std::vector<int> Devices(const tamvik::IniFile& ini) {
    return ini.NumberedSections(Device, 1, ini.ReadInteger(General, QStringLiteral("Count"), 0));
}

// The Order<j> keys up to the section's OrderCount that it holds.
std::vector<int> OrderKeys(const tamvik::IniFile& ini, const QString& section) {
    return ini.NumberedKeys(section, Order, 1, ini.ReadInteger(section, QStringLiteral("OrderCount"), -1));
}

// The first Device<i> section whose name matches, or 0.
int FindDevice(const tamvik::IniFile& ini, const QString& name) {
    const QString wanted = AsciiLower(name);
    for (int i : Devices(ini))
        if (AsciiLower(ini.ReadString(DeviceSection(i), QStringLiteral("Name"), QString())) == wanted)
            return i;
    return 0;
}

void WriteOrder(tamvik::IniFile& ini, const QString& section, const std::vector<int32_t>& order) {
    for (size_t j = 0; j < order.size(); ++j)
        ini.WriteInteger(section, OrderKey(int(j) + 1), order[j]);
}

} // namespace

std::vector<int32_t> ReadChannelOrder(const QString& name) {
    std::vector<int32_t> order;
    const QString path = ChannelOrderFile();
    if (path.isEmpty())
        return order;
    tamvik::IniFile ini;
    LoadSettingsFile(path, ini);
    const int device = FindDevice(ini, name);
    if (device == 0)
        return order;
    const QString section = DeviceSection(device);
    for (int j : OrderKeys(ini, section)) {
        const int channel = ini.ReadInteger(section, OrderKey(j), -1);
        if (channel >= 0)
            order.push_back(channel);
    }
    return order;
}

bool WriteChannelOrder(const QString& name, const std::vector<int32_t>& order) {
    return WriteSettingsFile(ChannelOrderFile(), tamvik::IniFile::Encoding::Utf16LE, -1,
                             [&](tamvik::IniFile& ini) {
                                 const int device = FindDevice(ini, name);
                                 const int n = static_cast<int>(order.size());
                                 if (device == 0) {
                                     // After the last device a reader sees; a section left beyond it by a
                                     // damaged Count is replaced whole.
                                     const std::vector<int> devices = Devices(ini);
                                     const int count = devices.empty() ? 1 : devices.back() + 1;
                                     const QString section = DeviceSection(count);
                                     ini.EraseSection(section);
                                     ini.WriteString(section, QStringLiteral("Name"), name);
                                     ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
                                     WriteOrder(ini, section, order);
                                     ini.WriteInteger(General, QStringLiteral("Count"), count);
                                 } else {
                                     const QString section = DeviceSection(device);
                                     for (int j : OrderKeys(ini, section))
                                         ini.DeleteKey(section, OrderKey(j));
                                     WriteOrder(ini, section, order);
                                     ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
                                 }
                             });
}
