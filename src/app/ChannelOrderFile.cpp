// The channel order file tmvasio.ini: a [General] Count and one [Device<i>] section per
// device, with its Name, OrderCount and Order1..OrderN.
#include "ChannelOrderFile.h"

#include "IniFile.h"
#include "OptionIni.h"

#include <algorithm>

namespace {

// No sane device has more; a damaged file must not make us loop for ever.
constexpr int MaxOrderCount = 4096;

const QString General = QStringLiteral("General");

QString ChannelOrderFile() {
    const QString folder = SettingsFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("tmvasio.ini");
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
    return QStringLiteral("Device") + QString::number(i);
}

QString OrderKey(int j) {
    return QStringLiteral("Order") + QString::number(j);
}

// The first Device<i> section whose name matches, or 0.
int FindDevice(const tamvik::IniFile& ini, const QString& name) {
    const int count = ini.ReadInteger(General, QStringLiteral("Count"), 0);
    const QString wanted = AsciiLower(name);
    for (int i = 1; i <= count; ++i)
        if (AsciiLower(ini.ReadString(DeviceSection(i), QStringLiteral("Name"), QString())) == wanted)
            return i;
    return 0;
}

} // namespace

std::vector<int32_t> ReadChannelOrder(const QString& name) {
    std::vector<int32_t> order;
    const QString path = ChannelOrderFile();
    if (path.isEmpty())
        return order;
    tamvik::IniFile ini;
    ini.LoadFromFile(path);
    const int device = FindDevice(ini, name);
    if (device == 0)
        return order;
    const QString section = DeviceSection(device);
    const int count = std::min(ini.ReadInteger(section, QStringLiteral("OrderCount"), -1), MaxOrderCount);
    for (int j = 1; j <= count; ++j) {
        const int channel = ini.ReadInteger(section, OrderKey(j), -1);
        if (channel >= 0)
            order.push_back(channel);
    }
    return order;
}

bool WriteChannelOrder(const QString& name, const std::vector<int32_t>& order) {
    if (!CreateSettingsFolder())
        return false;
    tamvik::IniFile ini(ChannelOrderFile());
    const int device = FindDevice(ini, name);
    const int n = static_cast<int>(order.size());
    QString section;
    if (device == 0) {
        const int count = ini.ReadInteger(General, QStringLiteral("Count"), 0);
        section = DeviceSection(count + 1);
        ini.WriteString(section, QStringLiteral("Name"), name);
        ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
        for (int j = 1; j <= n; ++j)
            ini.WriteInteger(section, OrderKey(j), order[size_t(j - 1)]);
        ini.WriteInteger(General, QStringLiteral("Count"), count + 1);
    } else {
        section = DeviceSection(device);
        const int old = std::min(ini.ReadInteger(section, QStringLiteral("OrderCount"), -1), MaxOrderCount);
        for (int j = 1; j <= old; ++j)
            ini.DeleteKey(section, OrderKey(j));
        for (int j = 1; j <= n; ++j)
            ini.WriteInteger(section, OrderKey(j), order[size_t(j - 1)]);
        ini.WriteInteger(section, QStringLiteral("OrderCount"), n);
    }
    return ini.UpdateFile();
}
