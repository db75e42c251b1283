/*
 * Checks an FTP server for a newer firmware image of the selected model and downloads it with
 * libcurl. FtpUpdate::run picks the server URL, logs in with an FtpConnection and fetches the
 * version list as text. CheckServerVersion then compares the model's record with the local image
 * version, and only a newer record leads to fetching the matching image. Each fetch lands in a
 * temporary file that is renamed into the target directory once complete, and sessionOpen_ is set
 * while the connection is in use.
 */
#include "lumitra/wload30d/ftp_update.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/startup_probe.h"
#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

namespace {

constexpr std::size_t kUrlBuffer = 256;
// Library error texts longer than this are cut.
constexpr std::size_t kErrorTextLimit = 1024;

// The function-local static runs curl_global_init once; a failure is remembered, and every later
// call returns false.
bool libraryReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

std::string logText(int id) { return std::string(loadString(id)); }

// One FTP connection: a handle whose connection is kept between the steps.
class FtpConnection {
public:
    FtpConnection(const FtpServer& server, const FtpLimits& limits, std::string_view agentName)
        : handle_(curl_easy_init()), limits_(limits), agentName_(agentName) {
        base_ = "ftp://" + server.host + (server.port ? ":" + std::to_string(*server.port) : std::string()) + "/";
    }
    ~FtpConnection() {
        if (handle_)
            curl_easy_cleanup(handle_);
    }
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    const std::string& url() const { return base_; }

    // Logs in; the library's error text on failure (empty when it has none).
    bool open(std::string* errorText) {
        if (!handle_)
            return false;
        prepare(base_);
        // With no body requested, the perform only logs in and reaches the directory; nothing is
        // transferred.
        curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
        CURLcode result = curl_easy_perform(handle_);
        if (result == CURLE_OK)
            return true;
        *errorText = errorTextOf(result);
        return false;
    }

    // The entries of the current directory, always fresh from the server:
    // MLSD where the server has it, else LIST.
    std::optional<std::vector<DirectoryEntry>> listDirectory() {
        std::string listing;
        if (perform(base_, "MLSD", &listing))
            return parseMlsdListing(listing);
        listing.clear();
        // With no custom request, the directory URL ends in a slash, so libcurl lists the
        // directory with its default command.
        if (perform(base_, nullptr, &listing))
            return parseListListing(listing);
        return std::nullopt;
    }

    // Fetches one plain file name into the target directory: a temporary
    // file there, renamed over the final name only once complete.
    bool fetch(const DirectoryEntry& entry, bool asText, const std::filesystem::path& targetDirectory) {
        if (!isPlainFileName(entry.name))
            return false;
        std::error_code error;
        std::filesystem::create_directories(targetDirectory, error);
        // The temporary name lies in the target directory, so the rename below stays on one file
        // system.
        std::string temporary = (targetDirectory / ".wload30d-fetch-XXXXXX").string();
        int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return false;
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            std::filesystem::remove(temporary, error);
            return false;
        }
        // The name is URL-escaped before it joins the base URL.
        char* escaped = curl_easy_escape(handle_, entry.name.c_str(), static_cast<int>(entry.name.size()));
        std::string url = base_ + (escaped ? escaped : "");
        curl_free(escaped);
        Sink sink{file, 0, false, asText, false};
        prepare(url);
        curl_easy_setopt(handle_, CURLOPT_TRANSFERTEXT, asText ? 1L : 0L);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &FtpConnection::writeToFile);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &sink);
        CURLcode result = curl_easy_perform(handle_);
        bool complete = result == CURLE_OK && !sink.failed;
        // Text transfers convert line ends and may differ from the listed size, so only binary
        // fetches are checked against it.
        if (complete && !asText && entry.size && *entry.size != sink.written)
            complete = false;  // the server ended the file early
        // The file is flushed and synced before closing, so the renamed file's data has reached
        // the disk.
        bool closed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        closed = std::fclose(file) == 0 && closed;
        if (!complete || !closed) {
            std::filesystem::remove(temporary, error);
            return false;
        }
        // The rename replaces any file already under the final name.
        std::filesystem::rename(temporary, targetDirectory / entry.name, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    }

private:
    // written counts bytes as received, before any line-end conversion; failed records a write
    // error seen by the callback.
    struct Sink {
        std::FILE* file;
        std::uint64_t written;
        bool failed;
        bool text;            // a text file keeps the PC's line ends, CR LF
        // lastWasReturn carries across callback chunks, so a CR at the end of one chunk and its LF
        // at the start of the next get no second CR.
        bool lastWasReturn;
    };

    // The library hands an ASCII transfer over with the host's line ends
    // (LF); the version list is read as the PC stores text, with CR LF, so
    // its records keep their length.
    static bool writeText(Sink& sink, const char* data, size_t bytes) {
        std::string converted;
        converted.reserve(bytes + bytes / 8);
        // "A\nB\r\n" becomes "A\r\nB\r\n": only an LF without a CR before it gains one.
        for (size_t i = 0; i < bytes; ++i) {
            if (data[i] == '\n' && !sink.lastWasReturn)
                converted.push_back('\r');
            converted.push_back(data[i]);
            sink.lastWasReturn = data[i] == '\r';
        }
        return std::fwrite(converted.data(), 1, converted.size(), sink.file) == converted.size();
    }

    // Returning 0 instead of the size given makes libcurl abort the transfer with a write error.
    static size_t writeToFile(char* data, size_t size, size_t count, void* user) {
        auto* sink = static_cast<Sink*>(user);
        size_t bytes = size * count;
        bool written = sink->text ? writeText(*sink, data, bytes) : std::fwrite(data, 1, bytes, sink->file) == bytes;
        if (!written) {
            sink->failed = true;
            return 0;
        }
        sink->written += bytes;
        return bytes;
    }

    static size_t appendToString(char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }

    // prepare resets the handle first, so no custom request or write callback from an earlier step
    // carries over.
    bool perform(const std::string& url, const char* request, std::string* into) {
        prepare(url);
        if (request)
            curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, request);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &FtpConnection::appendToString);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, into);
        return curl_easy_perform(handle_) == CURLE_OK;
    }

    void prepare(const std::string& url) {
        // curl_easy_reset clears the options but keeps open connections, so each step reuses the
        // session that open logged in.
        curl_easy_reset(handle_);
        // Emptied on every step, so errorTextOf can tell whether this step filled it.
        errorBuffer_[0] = '\0';
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(handle_, CURLOPT_USERNAME, std::string(kFtpUser).c_str());
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, std::string(kFtpPassword).c_str());
        curl_easy_setopt(handle_, CURLOPT_USERAGENT, agentName_.c_str());
        // EPSV with no FTPPORT makes every transfer passive.
        curl_easy_setopt(handle_, CURLOPT_FTP_USE_EPSV, 1L);  // passive
        curl_easy_setopt(handle_, CURLOPT_FTPPORT, nullptr);
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits_.connect.count()));
        curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits_.stall.count()));
        // Less than one byte a second for limits_.stall seconds aborts a stalled transfer.
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stall.count()));
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
    }

    // Prefers the detailed text in the error buffer, else the library's generic text for the code,
    // capped at kErrorTextLimit.
    std::string errorTextOf(CURLcode result) const {
        std::string text = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
        if (text.size() > kErrorTextLimit)
            text.resize(kErrorTextLimit);
        return text;
    }

    CURL* handle_;
    FtpLimits limits_;
    std::string agentName_;
    std::string base_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};


std::optional<std::filesystem::path> targetDirectory() {
    return platform::Environment::current().resolve(kTargetDirectory);
}

// `FetchImages`: the images of the chosen model and variant, by their names
// in upper case.
bool fetchImages(FtpConnection& connection, const UpgradeState& state, UpgradeUi& ui,
                 const std::function<void(std::string_view)>& say) {
    ui.logLine(loadString(text::kDownloadingImages));
    ui.repaint();
    // Only a file whose upper-cased name equals the server image name for the model and memory
    // variant is fetched, as binary. A failed fetch is skipped without a message, and the result
    // is true either way.
    std::string wanted(serverImageName(state.selectedModel, state.memory));
    auto target = targetDirectory();
    if (auto entries = connection.listDirectory(); entries && target) {
        for (const DirectoryEntry& entry : *entries) {
            ui.stepProgress();
            if (entry.directory || upperCase(entry.name) != wanted)
                continue;
            if (connection.fetch(entry, false, *target))
                say(entry.name + " retrieved\n");
        }
    }
    ui.logLine(loadString(text::kImagesDownloaded));
    ui.logLine(loadString(text::kUnplugBeforeUpgrade));
    ui.repaint();
    return true;
}

} // namespace

// The first non-empty source wins: the environment variable, then the registry value read into
// kUrlBuffer characters, then kDefaultServerUrl.
std::string serverUrl() {
    if (const char* variable = std::getenv(kServerUrlVariable); variable && *variable)
        return variable;
    if (auto key = platform::RegistryKey::open(platform::Hive::CurrentUser, facts::kFirmwareSettingsKey)) {
        if (auto value = key->queryString(kServerUrlValue, kUrlBuffer); value && !value->empty())
            return *value;
    }
    return std::string(kDefaultServerUrl);
}

std::optional<FtpServer> parseServerUrl(std::string_view url) {
    constexpr std::string_view kScheme = "ftp://";
    if (url.size() < kScheme.size() || !platform::equalsIgnoreCase(url.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    rest = rest.substr(0, rest.find('/'));
    if (std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);  // the account is the program's own
    FtpServer server;
    std::size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        std::string_view port = rest.substr(colon + 1);
        int value = 0;
        // The loop stops once the value passes 65535, so a long digit run cannot overflow; 0 and
        // an empty port are refused as well.
        for (char c : port) {
            if (c < '0' || c > '9' || value > 65535)
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (port.empty() || value == 0 || value > 65535)
            return std::nullopt;
        server.port = value;
        rest = rest.substr(0, colon);
    }
    // Hosts holding spaces, control characters or backslashes are refused.
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\')
            return std::nullopt;
    if (rest.empty())
        return std::nullopt;
    server.host = std::string(rest);
    return server;
}

// The version list holds one fixed-size record per model: model 3's starts at 2 ×
// kVersionRecordSize and is read up to a newline or kServerVersionLength characters. Returns true
// only when that version is newer than the local image; otherwise the log says whether the image
// or the installed firmware is newest.
bool CheckServerVersion(const UpgradeState& state, UpgradeUi& ui) {
    const UpgradeModel* model = findUpgradeModel(state.selectedModel);
    auto path = resolvePath(state.programDirectory + "\\" + std::string(kVersionListName));
    if (!path || !model)
        return false;  // without a model there is no record to compare
    std::FILE* file = std::fopen(path->c_str(), "r+");
    if (!file)
        return false;
    std::string serverVersion;
    // A failed seek leaves the server version empty; it is still logged and compared.
    if (std::fseek(file, static_cast<long>(kVersionRecordSize * static_cast<std::size_t>(model->number - 1)),
                   SEEK_SET) == 0) {
        for (int c; serverVersion.size() < kServerVersionLength && (c = std::fgetc(file)) != EOF;) {
            if (c == '\n')
                break;
            serverVersion.push_back(static_cast<char>(c));
        }
    }
    std::fclose(file);
    ui.logLine(logText(text::kServerVersionFirst + model->number - 1) + serverVersion);
    if (compareVersionTexts(serverVersion, state.imageVersion) > 0) {
        ui.logLine(loadString(text::kNewImageToFetch));
        return true;
    }
    ui.logLine(loadString(compareVersionTexts(state.imageVersion, state.romVersion) > 0 ? text::kImageAlreadyNewest
                                                                                        : text::kFirmwareIsNewest));
    return false;
}

// Null when the library could not be initialised.
std::unique_ptr<FtpUpdate> FtpUpdate::openSession(std::string_view agentName) {
    if (!libraryReady())
        return nullptr;
    return std::unique_ptr<FtpUpdate>(new FtpUpdate(std::string(agentName)));
}

FtpUpdate::~FtpUpdate() = default;

// Text goes to diagnostics_ when one is set, else to standard output.
void FtpUpdate::say(std::string_view text) const {
    if (diagnostics_) {
        diagnostics_(text);
        return;
    }
    std::cout << text << std::flush;
}

// Returns before the wait cursor when LinkAgentRunning fails for the model. arrow is created only
// after the wait cursor is shown and lives until any later return.
void FtpUpdate::run(UpgradeState& state, UpgradeUi& ui) {
    ui.setProgress(0);
    const std::string url = serverUrl();
    if (!LinkAgentRunning(state.selectedModel)) {
        ui.logLine(url + logText(text::kServerUnreachable));
        return;
    }
    ui.showWaitCursor();
    ArrowCursorOnExit arrow(ui);
    ui.logLine(url + logText(text::kConnectingToServer));
    ui.repaint();
    ui.stepProgress();

    auto server = parseServerUrl(url);
    if (!server) {
        ui.showMessage({}, loadString(text::kInvalidFtpUrl), MessageIcon::None, true);
        return;
    }
    ui.stepProgress();

    // A run after the one that closed the session opens a new one.
    sessionOpen_ = true;
    bool imagesFetched = false;
    {
        // The enclosing braces end the connection, and with it the handle, before sessionOpen_ is
        // cleared.
        FtpConnection connection(*server, limits_, agentName_);
        std::string errorText;
        if (!connection.open(&errorText)) {
            ui.showMessage({}, errorText.empty() ? loadString(text::kFtpConnectionException) : errorText,
                           MessageIcon::None, true);
            return;
        }
        ui.stepProgress();
        ui.logLine(loadString(text::kCheckingServerVersion));
        ui.repaint();

        if (auto entries = connection.listDirectory()) {
            say("Connected to " + connection.url() + "\n");
            auto target = targetDirectory();
            // Only an entry named exactly kVersionListName is fetched here, as text; directories
            // are just reported through say.
            for (const DirectoryEntry& entry : *entries) {
                ui.stepProgress();
                if (entry.directory) {
                    say("directory: " + entry.name + "\n");
                    continue;
                }
                if (entry.name == kVersionListName && target && connection.fetch(entry, true, *target))
                    say(entry.name + " retrieved\n");
            }
        }
        ui.stepProgress();
        if (CheckServerVersion(state, ui))
            imagesFetched = fetchImages(connection, state, ui, [this](std::string_view text) { say(text); });
    }
    sessionOpen_ = false;
    // fetchImages returns true whenever it runs, so the bar reaches 100 whenever the server
    // version was newer.
    if (imagesFetched)
        ui.setProgress(100);
    ui.repaint();
}

} // namespace lumitra::wload30d
