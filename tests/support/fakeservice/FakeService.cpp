#include "FakeService.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <httplib.h>
#include <netinet/in.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fake {

namespace {

// Success with an empty message.
const std::string kOk = "API_RESULT=0,API_MESSAGE=";

// Splits on ';' and strips leading spaces only. An item without '=' is kept with an empty value,
// and a later duplicate overwrites an earlier one: "a=1; b; a=2" gives a="2", b="". An empty
// header gives an empty map.
std::map<std::string, std::string> ParseCookies(const std::string& header) {
    std::map<std::string, std::string> cookies;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string item = header.substr(start, end - start);
        item.erase(0, item.find_first_not_of(' '));
        if (const size_t eq = item.find('='); eq != std::string::npos)
            cookies[item.substr(0, eq)] = item.substr(eq + 1);
        else if (!item.empty())
            cookies[item] = std::string();
        start = end + 1;
    }
    return cookies;
}

// Returns -1 for a non-hex character, so that PercentDecode keeps a bad escape as it stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Returns the first field with that name. A missing field and an empty value both give an empty
// string; HasField tells them apart.
std::string FakeRequest::Field(const std::string& name) const {
    for (const auto& [k, v] : fields)
        if (k == name)
            return v;
    return {};
}

bool FakeRequest::HasField(const std::string& name) const {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
}

std::vector<std::string> FakeRequest::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : fields)
        names.push_back(f.first);
    return names;
}

// Header names are compared case-insensitively, and the first match wins.
std::string FakeRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0)
            return v;
    return {};
}

FakeReply FakeReply::Text(std::string body) {
    FakeReply r;
    r.body = std::move(body);
    return r;
}

FakeReply FakeReply::Status(int status, std::string body) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

FakeReply FakeReply::Delayed(std::chrono::milliseconds delay, std::string body) {
    FakeReply r;
    r.delay = delay;
    r.body = std::move(body);
    return r;
}

FakeReply FakeReply::Redirect(std::string location, int status) {
    FakeReply r;
    r.status = status;
    r.location = std::move(location);
    return r;
}

// The length is taken from the file when the reply is served, not here.
FakeReply FakeReply::File(std::string path) {
    FakeReply r;
    r.bodyFile = std::move(path);
    r.contentType = "application/octet-stream";
    return r;
}

// A chunk size of 1 with a chunk delay makes the content provider send one byte per call, waiting
// `every` before each byte after the first.
FakeReply FakeReply::Trickle(std::string body, std::chrono::milliseconds every) {
    FakeReply r;
    r.body = std::move(body);
    r.chunkDelay = every;
    r.chunkSize = 1;
    return r;
}

// "a%20b" becomes "a b". An escape needs two characters after '%', so "%4" at the end or "%zz" is
// copied literally. '+' is left unchanged.
std::string FakeService::PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Keeps order and duplicates, and splits each item only at its first '=', so "k=a=b" gives the
// value "a=b". Because the loop also runs at start == size, a trailing '&' adds an empty field:
// "a=1&" gives ("a","1") and ("","").
std::vector<std::pair<std::string, std::string>> FakeService::ParseFormBody(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (body.empty())
        return fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string item = body.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            fields.emplace_back(PercentDecode(item), std::string());
        else
            fields.emplace_back(PercentDecode(item.substr(0, eq)), PercentDecode(item.substr(eq + 1)));
        start = end + 1;
    }
    return fields;
}

// Operations in the table get status-defaulted text replies, including empty bodies. Any other
// operation gets a 404 and sets known to false.
FakeReply FakeService::DefaultReply(const std::string& operation, bool& known) {
    static const std::map<std::string, std::string> defaults = {
        // login: full rights
        {"userAuth", "API_RESULT=0,API_MESSAGE=,USER_AUTH=0"},
        // the project is known to the service
        {"getTmvInfo", "API_RESULT=0,API_MESSAGE=E00030,TMV_SEQ=1"},
        // test run
        {"startTest", "API_RESULT=0,API_MESSAGE=,EXEC_SEQ=1"},
        {"prepareTest", kOk},
        {"enforcementTest", kOk},
        {"endTest", kOk},
        {"returnTestResult", ""}, // no answerer yet
        {"saveTestResult", kOk},
        // online library: empty lists, accepted updates
        {"searchCategoryList", ""},
        {"updateCategoryList", ""},
        {"searchScenarioList", ""},
        {"getProjectInfo", ""},
        {"deleteProjectInfo", kOk},
        {"getMasterInfo", ""},
        {"getTmvTitleInfo", ""},
        {"setProjectInfo", kOk},
    };
    const auto it = defaults.find(operation);
    known = it != defaults.end();
    return known ? FakeReply::Text(it->second) : FakeReply::Status(404, "unknown operation");
}

// Port 0 binds any free port.
FakeService::FakeService() : FakeService(0) {}

FakeService::FakeService(int port) : m_server(std::make_unique<httplib::Server>()) {
    Start(port);
}

// Throws when the certificate or key cannot be loaded, before anything is bound.
FakeService::FakeService(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_tls(true) {
    if (!static_cast<httplib::SSLServer&>(*m_server).is_valid())
        throw std::runtime_error("fake service: cannot load " + certFile + " and " + keyFile);
    Start();
}

void FakeService::Start(int port) {
    auto handle = [this](const httplib::Request& req, httplib::Response& res,
                         std::vector<FakeRequest::Part> parts) {
        FakeRequest r;
        r.arrival = Clock::now();
        r.path = req.path;
        r.method = req.method;
        r.remotePort = req.remote_port;
        // Using only the last segment means "/W0001/startTest" and a proxy's absolute URL both
        // give "startTest".
        const size_t slash = req.path.find_last_of('/');
        r.operation = slash == std::string::npos ? req.path : req.path.substr(slash + 1);
        r.rawBody = req.body;
        for (const auto& [k, v] : req.headers)
            r.headers.emplace_back(k, v);
        r.cookies = ParseCookies(req.get_header_value("Cookie"));
        // Multipart fields take their values from the parts, which may be cut to the part limit.
        // Every other request, GET included, is parsed as a form body; an empty body gives no
        // fields.
        if (req.is_multipart_form_data()) {
            for (const auto& part : parts)
                r.fields.emplace_back(part.name, part.content);
            r.parts = std::move(parts);
        } else {
            r.fields = ParseFormBody(req.body);
        }
        {
            // The request is recorded before it is answered, so WaitFor and handlers can see it
            // while its reply is still held by a delay.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(r);
        }
        m_changed.notify_all();

        const FakeReply reply = Answer(r);
        // The wait ends early on Stop or ReleaseHeld. While m_released stays set, later delays end
        // at once.
        if (reply.delay.count() > 0) {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, reply.delay, [this] { return m_stopping || m_released; });
        }
        res.status = reply.status;
        for (const auto& cookie : reply.setCookies)
            res.set_header("Set-Cookie", cookie);
        if (!reply.location.empty())
            res.set_header("Location", reply.location);
        // With no file, no cut and no trickle, the whole body is set in one step and counted as
        // sent straight away.
        if (reply.bodyFile.empty() && reply.truncateAt == std::string::npos &&
            reply.chunkDelay.count() == 0) {
            res.set_content(reply.body, reply.contentType.c_str());
            Tally(m_sent, r.operation);
            return;
        }
        // Streamed: from the file or the body, in pieces, maybe cut or slowed down.
        auto file = std::make_shared<std::ifstream>();
        size_t length = reply.body.size();
        if (!reply.bodyFile.empty()) {
            file->open(reply.bodyFile, std::ios::binary);
            file->seekg(0, std::ios::end);
            // A file that cannot be opened or measured gives a length of 0.
            length = file->good() ? static_cast<size_t>(file->tellg()) : 0;
        }
        res.set_content_provider(
            length, reply.contentType,
            [this, reply, file, length, operation = r.operation](size_t offset, size_t wanted,
                                                                 httplib::DataSink& sink) {
                // Returning false makes the library drop the connection after the announced length
                // was promised. With truncateAt 40, pieces are capped so the offset reaches
                // exactly 40, and the next call ends the reply.
                if (offset >= reply.truncateAt)
                    return false; // the connection drops before the announced end
                // There is no wait before the first piece. ReleaseHeld only ends a wait early and
                // the piece is still sent; only Stop abandons the reply.
                if (offset > 0 && reply.chunkDelay.count() > 0) {
                    std::unique_lock lock(m_mutex);
                    if (m_changed.wait_for(lock, reply.chunkDelay,
                                           [this] { return m_stopping || m_released; }) &&
                        m_stopping)
                        return false;
                }
                // At least one byte per call, and never more than the library asks for.
                size_t n = std::min<size_t>(wanted, std::max<size_t>(reply.chunkSize, 1));
                if (reply.truncateAt != std::string::npos)
                    n = std::min(n, reply.truncateAt - offset);
                std::string piece(n, '\0');
                if (!reply.bodyFile.empty()) {
                    file->seekg(static_cast<std::streamoff>(offset));
                    file->read(piece.data(), static_cast<std::streamsize>(n));
                    // A short read ends the reply.
                    if (file->gcount() != static_cast<std::streamsize>(n))
                        return false;
                } else {
                    piece = reply.body.substr(offset, n);
                }
                // A failed write means the client has closed the connection. It is counted so
                // AbandonedReplies can report it, and waiters are woken.
                if (!sink.write(piece.data(), piece.size())) {
                    {
                        std::lock_guard lock(m_mutex);
                        ++m_abandonedReplies; // the client has gone
                    }
                    m_changed.notify_all();
                    return false;
                }
                // Sent counts the reply only once its last byte has been handed over.
                if (offset + n >= length)
                    Tally(m_sent, operation);
                return true;
            });
    };
    // Bodies are read through a content reader: the library refuses form bodies above 8 KiB
    // on its ordinary path, and a test run of 200 trials registers more than that.
    m_server->Post(R"(.*)", [this, handle](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
        // A copy, because req is const and the body has to be filled from the reader.
        httplib::Request whole = req;
        std::vector<FakeRequest::Part> parts;
        if (req.is_multipart_form_data()) {
            // The limit is read once per request, so a SetPartLimit during an upload does not
            // change that upload.
            size_t limit = 0;
            {
                std::lock_guard lock(m_mutex);
                limit = m_partLimit;
            }
            reader(
                [&parts](const httplib::MultipartFormData& part) {
                    // Each new part starts empty; the data callback below always appends to the
                    // latest part.
                    parts.push_back({part.name, part.filename, part.content_type, std::string(), 0});
                    return true;
                },
                [&parts, limit](const char* data, size_t length) {
                    FakeRequest::Part& part = parts.back();
                    // size counts every byte received, while content keeps at most `limit` bytes:
                    // with a limit of 10 and 25 bytes, size is 25 and content 10. The check above
                    // also keeps limit - content.size() from wrapping.
                    part.size += length;
                    if (part.content.size() < limit)
                        part.content.append(data, std::min(length, limit - part.content.size()));
                    return true;
                });
        } else {
            reader([&whole](const char* data, size_t length) {
                whole.body.append(data, length);
                return true;
            });
        }
        handle(whole, res, std::move(parts));
    }); // also the absolute form a proxy receives
    m_server->Get(R"(.*)",
                  [handle](const httplib::Request& req, httplib::Response& res) { handle(req, res, {}); });
    // An explicit port that cannot be bound gives -1. bind_to_any_port returns the chosen port or
    // a non-positive value on failure.
    if (port > 0)
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("fake service: cannot bind " +
                                 (port > 0 ? "port " + std::to_string(port) : std::string("a port")) +
                                 " on 127.0.0.1");
    // The library logs an exchange once its reply is written (or the write failed).
    m_server->set_logger([this](const httplib::Request& req, const httplib::Response&) {
        const size_t slash = req.path.find_last_of('/');
        Tally(m_ended, slash == std::string::npos ? req.path : req.path.substr(slash + 1));
    });
    // listen_after_bind runs the accept loop on this thread until Stop calls stop.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Bound already, so clients can connect; this only waits for the accept loop.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    Stop();
}

std::string FakeService::BaseUrl() const {
    // The scheme follows the constructor used.
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + "/";
}

std::string FakeService::OperationUrl(const std::string& operation) const {
    // The "W0001/" segment does not affect matching, since only the last segment names the
    // operation.
    return BaseUrl() + "W0001/" + operation;
}

// Replaces any earlier fixed reply. A handler or queued reply for the same operation still takes
// precedence.
void FakeService::SetReply(const std::string& operation, FakeReply reply) {
    std::lock_guard lock(m_mutex);
    m_scripts[operation].reply = std::make_unique<FakeReply>(std::move(reply));
}

void FakeService::SetHandler(const std::string& operation, FakeHandler handler) {
    std::lock_guard lock(m_mutex);
    m_scripts[operation].handler = std::move(handler);
}

// Queued replies are used once each, oldest first, ahead of the handler and the fixed reply.
void FakeService::QueueReply(const std::string& operation, FakeReply reply) {
    std::lock_guard lock(m_mutex);
    m_scripts[operation].queue.push_back(std::move(reply));
}

// Drops the queue, fixed reply, handler and disturbance together, so the operation falls back to
// the defaults.
void FakeService::ResetOperation(const std::string& operation) {
    std::lock_guard lock(m_mutex);
    m_scripts.erase(operation);
}

void FakeService::SetDisturbance(const std::string& operation, FakeDisturbance disturb) {
    std::lock_guard lock(m_mutex);
    m_scripts[operation].disturb = std::move(disturb);
}

// The disturbance is copied under the lock and called outside it, changing the chosen reply in
// place.
FakeReply FakeService::Answer(const FakeRequest& request) {
    FakeReply reply = Scripted(request);
    FakeDisturbance disturb;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_scripts.find(request.operation); it != m_scripts.end())
            disturb = it->second.disturb;
    }
    if (disturb)
        disturb(request, reply);
    return reply;
}

FakeReply FakeService::Scripted(const FakeRequest& request) {
    FakeHandler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_scripts.find(request.operation);
        if (it != m_scripts.end()) {
            Script& s = it->second;
            // A queued reply wins even when a handler is set.
            if (!s.queue.empty()) {
                FakeReply r = std::move(s.queue.front());
                s.queue.erase(s.queue.begin());
                return r;
            }
            if (s.handler)
                handler = s.handler;
            else if (s.reply)
                return *s.reply;
        }
    }
    if (handler) // outside the lock: a handler may look at the recorded requests
        return handler(request);
    bool known = false;
    // Reached when the operation has no script, or its script holds only a disturbance or an empty
    // queue.
    return DefaultReply(request.operation, known);
}

std::vector<FakeRequest> FakeService::Requests() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it while new requests keep arriving.
    return m_requests;
}

std::vector<FakeRequest> FakeService::Requests(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    std::vector<FakeRequest> out;
    for (const auto& r : m_requests)
        if (r.operation == operation)
            out.push_back(r);
    return out;
}

size_t FakeService::Count(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    return std::count_if(m_requests.begin(), m_requests.end(),
                         [&](const FakeRequest& r) { return r.operation == operation; });
}

// Both tallies share m_mutex. Notifying lets any waiter on m_changed check its condition again.
void FakeService::Tally(std::map<std::string, size_t>& counts, const std::string& operation) {
    {
        std::lock_guard lock(m_mutex);
        ++counts[operation];
    }
    m_changed.notify_all();
}

// Returns 0 for an operation that was never tallied; the same holds for Ended.
size_t FakeService::Sent(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_sent.find(operation);
    return found == m_sent.end() ? 0 : found->second;
}

size_t FakeService::Ended(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_ended.find(operation);
    return found == m_ended.end() ? 0 : found->second;
}

void FakeService::ReleaseHeld() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

FakeRequest FakeService::Last(const std::string& operation) const {
    std::lock_guard lock(m_mutex);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->operation == operation)
            return *it;
    // Throws when no request of the operation has been recorded.
    throw std::out_of_range("fake service: no request of " + operation);
}

// Counts every recorded request of the operation, including those from before the call, unless
// ClearRequests came between. Any notify of m_changed re-checks the count. Returns false if the
// timeout passes first.
bool FakeService::WaitFor(const std::string& operation, size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(
                   std::count_if(m_requests.begin(), m_requests.end(),
                                 [&](const FakeRequest& r) { return r.operation == operation; })) >= n;
    });
}

// Applies to multipart requests that arrive afterwards.
void FakeService::SetPartLimit(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_partLimit = bytes;
}

size_t FakeService::AbandonedReplies() const {
    std::lock_guard lock(m_mutex);
    return m_abandonedReplies;
}

// Clears only the record of requests; the sent, ended and abandoned counts stay.
void FakeService::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// m_stopping is set and waiters are woken before the server stops, so delayed replies and trickles
// end instead of holding up the join.
void FakeService::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

// Returns 0 when no socket can be made or the bind fails.
int FakeService::RefusingPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    // Bound but never listening: connections to the port are refused while it stays
    // closed; the kernel is unlikely to hand the same port out again at once.
    ::close(fd);
    return port;
}

} // namespace fake
