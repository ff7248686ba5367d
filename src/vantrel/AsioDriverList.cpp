/*
 * Reads the driver registry file into a list of entries whose plug-in file exists, and loads a
 * driver from a plug-in by dlopen through its exported factory. One process-wide list and one
 * loaded driver back the ASIO call layer: LoadAsioDriver picks a driver by name, ASIOInit
 * initialises it, and the other ASIO calls forward to it. ASIOExit destroys the driver and unloads
 * its plug-in. Without a driver every call returns kDriverNotPresent.
 */
#include "AsioDriverList.h"

#include "DriverRegistryFile.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace vantrel {

namespace {

// stat follows links, so a link to a regular file also counts; directories and paths that stat
// cannot read do not.
bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The destination always ends in a NUL, even when text is cut to size - 1 characters.
void CopyText(char* destination, size_t size, const char* text) {
    std::strncpy(destination, text, size - 1);
    destination[size - 1] = '\0';
}

// g_list is made by LoadAsioDriver and deleted by DestroyAsioDriverList. g_driver is the object
// the ASIO calls use. It is cleared when its entry closes, when init fails and on exit, so the
// call layer never holds a destroyed driver.
AsioDriverList* g_list = nullptr;
Driver* g_driver = nullptr;

} // namespace

AsioDriverList::AsioDriverList() {
    ReadRegistry(DriverRegistryFile::DefaultPath());
}

AsioDriverList::AsioDriverList(const std::string& registryPath) {
    ReadRegistry(registryPath);
}

// Each entry is closed, destroying any driver it made and releasing its library.
AsioDriverList::~AsioDriverList() {
    for (auto& entry : entries)
        CloseDriver(entry.index);
}

void AsioDriverList::ReadRegistry(const std::string& path) {
    currentIndex = -1;
    // The path is kept even when the file cannot be loaded. LoadAsioDriver compares it to tell
    // which file this list came from.
    registryPath = path;
    DriverRegistryFile file;
    if (!file.Load(path))
        return;
    for (const auto& section : file.Sections()) {
        const std::string* clsid = section.Find("clsid");
        const std::string* plugin = section.Find("path");
        if (clsid == nullptr || plugin == nullptr || plugin->empty())
            continue;
        // A relative plug-in path is taken against the registry file's folder.
        std::string serverPath = (*plugin)[0] == '/' ? *plugin : file.Folder() + *plugin;
        if (!IsFile(serverPath))
            continue;
        AsioDriverEntry entry;
        // Taken before the push, so indexes run 0, 1, 2… over the kept entries only.
        entry.index = GetCount();
        entry.clsid = *clsid;
        entry.serverPath = std::move(serverPath);
        const std::string* description = section.Find("description");
        CopyText(entry.name, sizeof entry.name, description ? description->c_str() : section.name.c_str());
        // These strings are handed to the factory when the driver is opened.
        entry.options = section.values;
        entries.push_back(std::move(entry));
    }
}

int32_t AsioDriverList::GetDriverName(int index, char* buffer, int size) const {
    if (buffer == nullptr || size <= 0)
        return kListNullArgument;
    if (index < 0 || index >= GetCount())
        return kListNoEntry;
    const char* name = entries[size_t(index)].name;
    const size_t length = std::strlen(name);
    // A name fits only with room for its NUL. With size 10, the 15-character "Loopback Device"
    // becomes "Loopba..." (6 characters, then "..." and its NUL).
    if (length < size_t(size)) {
        std::memcpy(buffer, name, length + 1);
    } else if (size >= 4) {
        std::memcpy(buffer, name, size_t(size) - 4);
        std::memcpy(buffer + size - 4, "...", 4);
    } else {
        std::memcpy(buffer, name, size_t(size) - 1);
        buffer[size - 1] = '\0';
    }
    return kListOk;
}

int32_t AsioDriverList::GetDriverNames(char** buffers, int max) const {
    const int n = std::min(GetCount(), max);
    // Every buffer is taken to hold 32 bytes.
    for (int i = 0; i < n; ++i)
        GetDriverName(i, buffers[i], 32);
    // A negative max makes n negative, and 0 is returned.
    return n < 0 ? 0 : n;
}

bool AsioDriverList::GetCurrentDriverName(char* buffer) const {
    if (buffer == nullptr)
        return false;
    // Cleared first, so the buffer reads empty whenever false is returned.
    buffer[0] = '\0';
    if (currentIndex < 0)
        return false;
    return GetDriverName(currentIndex, buffer, 32) == kListOk;
}

int32_t AsioDriverList::OpenDriver(int index, Driver** out) {
    if (out == nullptr)
        return kListNullArgument;
    if (index < 0 || index >= GetCount())
        return kListNoEntry;
    AsioDriverEntry& entry = entries[size_t(index)];
    // Each entry owns at most one driver object at a time.
    if (entry.driver != nullptr)
        return kListAlreadyCreated;
    // Plug-ins stay mapped once loaded: audio libraries they use keep threads and
    // exit handlers that must not lose their code.
    void* library = ::dlopen(entry.serverPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr)
        return kListPluginNotLoadable;
    using FactoryFunction = const DriverFactory* (*)();
    auto factoryFunction = reinterpret_cast<FactoryFunction>(::dlsym(library, VANTREL_DRIVER_FACTORY_SYMBOL));
    const DriverFactory* factory = factoryFunction ? factoryFunction() : nullptr;
    if (factory == nullptr || factory->create == nullptr || factory->destroy == nullptr) {
        ::dlclose(library);
        return kListPluginNotLoadable;
    }
    if (factory->abiVersion != kDriverAbiVersion) {
        ::dlclose(library);
        return kListAbiMismatch;
    }
    // The option pointers point into entry.options, which stays unchanged while create runs.
    std::vector<DriverOption> options;
    for (const auto& [key, value] : entry.options)
        options.push_back({key.c_str(), value.c_str()});
    Driver* driver = nullptr;
    try {
        // An exception from the plug-in is treated like a null result and does not leave this
        // call.
        driver = factory->create(entry.clsid.c_str(), options.data(), static_cast<int>(options.size()));
    } catch (...) {
        driver = nullptr;
    }
    if (driver == nullptr) {
        ::dlclose(library);
        return kListCreateFailed;
    }
    // The destroy function and the handle are kept with the driver, so CloseDriver frees it
    // through the same plug-in.
    entry.driver = driver;
    entry.destroy = factory->destroy;
    entry.library = library;
    *out = driver;
    return kListOk;
}

// An index out of range counts as already closed.
int32_t AsioDriverList::CloseDriver(int index) {
    if (index < 0 || index >= GetCount())
        return kListOk;
    AsioDriverEntry& entry = entries[size_t(index)];
    if (entry.driver != nullptr) {
        // The call layer forgets the driver before it is destroyed.
        if (g_driver == entry.driver)
            g_driver = nullptr;
        // Deleted by the plug-in that made it: its own allocator and destructor.
        try {
            // Exceptions from the plug-in's delete are swallowed so the library is still released.
            entry.destroy(entry.driver);
        } catch (...) {
        }
        entry.driver = nullptr;
        entry.destroy = nullptr;
    }
    if (entry.library != nullptr) {
        ::dlclose(entry.library);
        entry.library = nullptr;
    }
    return kListOk;
}

int32_t AsioDriverList::RemoveCurrentDriver() {
    if (currentIndex != -1)
        CloseDriver(currentIndex);
    currentIndex = -1;
    return kListOk;
}

// Names are compared as GetDriverName gives them in 32 bytes, so a long name matches only in its
// shortened "..." form.
bool AsioDriverList::LoadDriver(const char* name) {
    if (name == nullptr)
        return false;
    for (const auto& entry : entries) {
        char entryName[32];
        GetDriverName(entry.index, entryName, sizeof entryName);
        if (std::strcmp(entryName, name) != 0)
            continue;
        char previous[32];
        const bool hadPrevious = GetCurrentDriverName(previous);
        // The current driver is released before the new one opens. A failure leaves currentIndex
        // at -1.
        RemoveCurrentDriver();
        g_driver = nullptr;
        Driver* driver = nullptr;
        if (OpenDriver(entry.index, &driver) == kListOk) {
            g_driver = driver;
            currentIndex = entry.index;
            return true;
        }
        if (hadPrevious && std::strcmp(previous, name) != 0)
            LoadDriver(previous);
        return false;
    }
    return false;
}

bool LoadAsioDriver(const char* name) {
    // The names a caller loads by are read from the registry file in force: a list read
    // from another file (VANTREL_DRIVERS named another since) would not know them. A load
    // comes after the current driver was released, so no driver is lost here.
    if (g_list != nullptr && g_list->RegistryPath() != DriverRegistryFile::DefaultPath())
        DestroyAsioDriverList();
    // A failed allocation leaves g_list null, and false is returned.
    if (g_list == nullptr)
        g_list = new (std::nothrow) AsioDriverList();
    if (g_list == nullptr)
        return false;
    return g_list->LoadDriver(name);
}

void DestroyAsioDriverList() {
    // The list's destructor closes every entry, and the loaded driver with it.
    delete g_list;
    g_list = nullptr;
    g_driver = nullptr;
}

bool IsAsioDriverLoaded() {
    return g_driver != nullptr;
}

Driver* LoadedAsioDriver() {
    return g_driver;
}

// The loaded driver has this channel: the call layer checks it once for every driver.
bool IsDriverChannel(bool isInput, int channel) {
    // The counts are asked of the driver at each check. With 2 outputs, output channels 0 and 1
    // pass and 2 fails, and a failed query refuses every channel.
    int inputs = 0, outputs = 0;
    if (g_driver->getChannels(&inputs, &outputs) != kDriverOk)
        return false;
    return channel >= 0 && channel < (isInput ? inputs : outputs);
}

int32_t ASIOInit(AsioDriverInfo* info) {
    if (info != nullptr) {
        // Set before the driver check, so a caller reads "No ASIO Driver" whenever no driver
        // answers.
        info->driverVersion = 0;
        CopyText(info->name, sizeof info->name, "No ASIO Driver");
    }
    if (g_driver == nullptr)
        return kDriverNotPresent;
    if (!g_driver->init(info ? info->systemReference : nullptr)) {
        if (info != nullptr)
            g_driver->getErrorMessage(info->errorMessage);
        // The object stays in its entry; only the call layer forgets it.
        g_driver = nullptr;
        return kDriverNotPresent;
    }
    if (info != nullptr) {
        CopyText(info->errorMessage, sizeof info->errorMessage, "No ASIO Driver Error");
        g_driver->getDriverName(info->name);
        // Forces a terminator on whatever the driver wrote.
        info->name[sizeof info->name - 1] = '\0';
        info->driverVersion = g_driver->getDriverVersion();
    }
    return kDriverOk;
}

int32_t ASIOExit() {
    // Destroys the driver and releases its plug-in, not only the call layer's pointer.
    if (g_driver != nullptr && g_list != nullptr)
        g_list->RemoveCurrentDriver();
    g_driver = nullptr;
    return kDriverOk;
}

int32_t ASIOStart() {
    return g_driver ? g_driver->start() : kDriverNotPresent;
}

int32_t ASIOStop() {
    return g_driver ? g_driver->stop() : kDriverNotPresent;
}

int32_t ASIOGetChannels(int* inputs, int* outputs) {
    if (g_driver == nullptr) {
        if (inputs)
            *inputs = 0;
        if (outputs)
            *outputs = 0;
        return kDriverNotPresent;
    }
    if (inputs == nullptr || outputs == nullptr)
        return kDriverInvalidParameter;
    return g_driver->getChannels(inputs, outputs);
}

int32_t ASIOGetLatencies(int* input, int* output) {
    if (g_driver == nullptr) {
        if (input)
            *input = 0;
        if (output)
            *output = 0;
        return kDriverNotPresent;
    }
    if (input == nullptr || output == nullptr)
        return kDriverInvalidParameter;
    return g_driver->getLatencies(input, output);
}

int32_t ASIOGetBufferSize(int* minSize, int* maxSize, int* preferred, int* granularity) {
    if (g_driver == nullptr) {
        for (int* p : {minSize, maxSize, preferred, granularity})
            if (p)
                *p = 0;
        return kDriverNotPresent;
    }
    if (minSize == nullptr || maxSize == nullptr || preferred == nullptr || granularity == nullptr)
        return kDriverInvalidParameter;
    return g_driver->getBufferSize(minSize, maxSize, preferred, granularity);
}

int32_t ASIOCanSampleRate(double rate) {
    return g_driver ? g_driver->canSampleRate(rate) : kDriverNotPresent;
}

int32_t ASIOGetSampleRate(double* rate) {
    if (g_driver == nullptr)
        return kDriverNotPresent;
    return rate != nullptr ? g_driver->getSampleRate(rate) : kDriverInvalidParameter;
}

int32_t ASIOSetSampleRate(double rate) {
    return g_driver ? g_driver->setSampleRate(rate) : kDriverNotPresent;
}

int32_t ASIOGetClockSources(ClockSource* sources, int* count) {
    if (g_driver == nullptr) {
        if (count)
            *count = 0;
        return kDriverNotPresent;
    }
    // count must not be negative, and sources may be null only when count is 0.
    if (count == nullptr || *count < 0 || (sources == nullptr && *count > 0))
        return kDriverInvalidParameter;
    return g_driver->getClockSources(sources, count);
}

int32_t ASIOGetChannelInfo(ChannelInfo* info) {
    if (g_driver == nullptr) {
        if (info) {
            info->channelGroup = -1;
            info->type = 0;
            CopyText(info->name, sizeof info->name, "None");
        }
        return kDriverNotPresent;
    }
    // The channel is checked against the driver's own counts before the driver sees the request.
    if (info == nullptr || !IsDriverChannel(info->isInput != 0, info->channel))
        return kDriverInvalidParameter;
    return g_driver->getChannelInfo(info);
}

int32_t ASIOCreateBuffers(BufferInfo* infos, int count, int bufferSize, const Callbacks* callbacks) {
    if (g_driver == nullptr) {
        // Both buffer pointers of every info are cleared so no stale address is left.
        for (int i = 0; infos != nullptr && i < count; ++i)
            infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
        return kDriverNotPresent;
    }
    if (infos == nullptr || callbacks == nullptr || callbacks->bufferSwitch == nullptr || count <= 0 ||
        bufferSize <= 0)
        return kDriverInvalidParameter;
    // One channel the driver lacks refuses the whole request, before any buffer is made.
    for (int i = 0; i < count; ++i)
        if (!IsDriverChannel(infos[i].isInput != 0, infos[i].channelNum))
            return kDriverInvalidParameter;
    return g_driver->createBuffers(infos, count, bufferSize, callbacks);
}

int32_t ASIODisposeBuffers() {
    return g_driver ? g_driver->disposeBuffers() : kDriverNotPresent;
}

int32_t ASIOFuture(int selector, void* argument) {
    return g_driver ? g_driver->future(selector, argument) : kDriverNotPresent;
}

int32_t ASIOOutputReady() {
    return g_driver ? g_driver->outputReady() : kDriverNotPresent;
}

} // namespace vantrel
