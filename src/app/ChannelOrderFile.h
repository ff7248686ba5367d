#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The stored output order of each low-latency device (tmvasio.ini in the settings folder):
// the output channel of each file channel. Device names match with ASCII case folded; the
// first matching section is read and rewritten, a new device is appended.

// The order stored for device; empty when none is (or the file cannot be read).
std::vector<int32_t> ReadChannelOrder(const QString& device);
// False when the file could not be written.
bool WriteChannelOrder(const QString& device, const std::vector<int32_t>& order);
