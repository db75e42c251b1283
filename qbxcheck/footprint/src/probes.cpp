/*
 * Read-only probes over the registry and the environment's files. The registry helpers open a
 * LocalMachine key and read string values with a fixed buffer size, skipping any subkey or value
 * that cannot be read. The INF helpers list copies with infCopies and read each one through a
 * non-blocking descriptor. They split it into pieces the way a 500-byte line reader would.
 * PieceSearch carries the found flags for several model names across the pieces of one file, so
 * infMentionCounts reads each copy once however many names it counts.
 */
#include "lumitra/footprint/probes.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lumitra::footprint {

using platform::Hive;
using platform::RegistryKey;

// Only the first '9' is looked at: "4.00.950" gives 95, "4.90.3000" gives 0 from "90", and
// "4.10.1998" gives 0 because its first '9' is followed by another '9'.
int windowsVersionOf(std::string_view versionText) {
    const size_t nine = versionText.find('9');
    if (nine == std::string_view::npos)
        return 0;
    // substr clamps, so a '9' as the last character leaves a one-character text that matches
    // neither case.
    const std::string_view two = versionText.substr(nine, 2);
    if (two == "95")
        return 95;
    if (two == "98")
        return 98;
    return 0;
}

int windowsVersion() {
    auto key = RegistryKey::open(Hive::LocalMachine, facts::kWindowsVersionKey);
    if (!key)
        return 0;
    auto version = key->queryString(facts::kWindowsVersionValue, kValueBufferSize);
    return version ? windowsVersionOf(*version) : 0;
}

size_t subkeyCount(std::string_view key) {
    auto opened = RegistryKey::open(Hive::LocalMachine, key);
    // Every direct subkey counts, whether or not it can be opened.
    return opened ? opened->subkeyNames().size() : 0;
}

size_t matchingSubkeyCount(std::string_view wanted, std::string_view parent, std::string_view value,
                           std::optional<std::string_view> secondValue) {
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    if (!key)
        return 0;
    size_t count = 0;
    for (const std::string& name : key->subkeyNames()) {
        auto subkey = key->openSubkey(name);
        if (!subkey)
            continue;
        // Subkeys that cannot be opened or lack the value are skipped, not counted. The comparison
        // ignores case.
        auto text = subkey->queryString(value, kValueBufferSize);
        if (!text || !platform::equalsIgnoreCase(*text, wanted))
            continue;
        // The second value only has to be readable as a string; its text is not compared.
        if (secondValue && !subkey->queryString(*secondValue, kValueBufferSize))
            continue;
        ++count;
    }
    return count;
}

std::vector<std::string> subkeyValues(std::string_view parent, std::string_view value) {
    std::vector<std::string> texts;
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    if (!key)
        return texts;
    // The list follows subkeyNames order and may be shorter than the subkey count, since
    // unreadable subkeys add nothing.
    for (const std::string& name : key->subkeyNames())
        if (auto subkey = key->openSubkey(name))
            if (auto text = subkey->queryString(value, kValueBufferSize))
                texts.push_back(std::move(*text));
    return texts;
}

size_t countIgnoringCase(const std::vector<std::string>& texts, std::string_view wanted) {
    size_t count = 0;
    // Duplicate texts each count once more, so the result can exceed one.
    for (const std::string& text : texts)
        count += platform::equalsIgnoreCase(text, wanted) ? 1 : 0;
    return count;
}

bool filePresent(const FootprintFile& file) {
    auto path = platform::Environment::current().resolve(windowsPathOf(file));
    // A Windows path the environment cannot resolve counts as absent. A dangling link counts as
    // present because entryExists does not follow it.
    return path && entryExists(*path);
}

namespace {

// Searches the pieces of one INF copy for several names at once: each piece
// is scanned once for the first characters of the names still wanted, and a
// name is compared only where its first character stands.
class PieceSearch {
public:
    explicit PieceSearch(const std::vector<std::string_view>& names) : names_(names), found_(names.size(), false) {}

    // A piece as the reader gives it; its text ends at its first zero byte.
    void examine(std::string_view piece) {
        // Text after a zero byte is ignored, as a C-string search over the buffer would ignore it.
        piece = piece.substr(0, piece.find('\0'));
        std::string firsts;
        for (size_t index = 0; index < names_.size(); ++index)
            if (!found_[index] && !names_[index].empty() && firsts.find(names_[index][0]) == std::string::npos)
                firsts += names_[index][0];
        for (size_t at = nextCandidate(piece, firsts, 0); at != std::string_view::npos;
             at = nextCandidate(piece, firsts, at + 1))
            for (size_t index = 0; index < names_.size(); ++index)
                if (!found_[index] && piece.substr(at).starts_with(names_[index])) {
                    found_[index] = true;
                    --left_;
                }
    }

    bool done() const { return left_ == 0; }
    std::vector<bool> found() const { return found_; }

private:
    // The next place from start where one of the characters stands; the
    // usual case of one character (the models' names all start alike) is a
    // plain byte search.
    static size_t nextCandidate(std::string_view piece, const std::string& characters, size_t start) {
        if (start >= piece.size() || characters.empty())
            return std::string_view::npos;
        // With several first characters a set search is used; with exactly one, memchr below.
        if (characters.size() > 1)
            return piece.find_first_of(characters, start);
        const void* hit = std::memchr(piece.data() + start, characters[0], piece.size() - start);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - piece.data()) : std::string_view::npos;
    }

    std::vector<std::string_view> names_;
    std::vector<bool> found_;
    // Initialized after names_ because members initialize in declaration order. It counts names
    // not yet found, and reaching zero lets the reader stop early.
    size_t left_ = names_.size();
};

} // namespace

std::vector<bool> infMentionsEach(const std::filesystem::path& file, const std::vector<std::string_view>& modelNames) {
    PieceSearch search(modelNames);
    // Non-blocking, so that a pipe put in place of a copy cannot hold the
    // reader; only a plain file is read.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened gives all false, one flag per name.
    if (descriptor < 0)
        return search.found();
    struct stat status {};
    // Only a regular file is read. A directory, pipe or device named like a copy mentions nothing.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return search.found();
    }
    // Pieces as a line reader with a 500-byte buffer gives them: up to and
    // including a line end, at most 499 characters. The first is not examined.
    constexpr size_t kPieceLength = kInfPieceSize - 1;
    // The chunk size only sets read sizes. A partial piece carries over in piece, so pieces do not
    // depend on chunk boundaries.
    char chunk[65536];
    std::string piece;
    // Because the first piece is skipped, "; QBX320D only here\n[Version]\n" is not counted as
    // mentioning QBX320D.
    bool first = true;
    auto finishPiece = [&] {
        if (!first)
            search.examine(piece);
        first = false;
        piece.clear();
    };
    ssize_t got = 0;
    // Reading stops once every name is found, at end of file, or on a read error.
    while (!search.done() && (got = ::read(descriptor, chunk, sizeof chunk)) > 0) {
        size_t at = 0;
        const auto size = static_cast<size_t>(got);
        while (at < size && !search.done()) {
            const size_t room = std::min(kPieceLength - piece.size(), size - at);
            const void* lineEnd = std::memchr(chunk + at, '\n', room);
            // A line of 1000 characters and its newline gives pieces of 499, 499 and 3 bytes, the
            // last holding the newline.
            const size_t length = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - (chunk + at)) + 1 : room;
            piece.append(chunk + at, length);
            at += length;
            if (lineEnd || piece.size() == kPieceLength)
                finishPiece();
        }
    }
    // A final piece without a newline is still examined. If it is the file's only piece it is the
    // first one and is skipped.
    if (!piece.empty() && !search.done())
        finishPiece();
    ::close(descriptor);
    return search.found();
}

bool infMentions(const std::filesystem::path& file, std::string_view modelName) {
    // The one-name call returns one flag, which front takes.
    return infMentionsEach(file, {modelName}).front();
}

std::vector<size_t> infMentionCounts(const std::vector<std::string_view>& modelNames) {
    std::vector<size_t> counts(modelNames.size(), 0);
    for (size_t pattern = 0; pattern < kInfCopyPatternCount; ++pattern)
        for (const auto& copy : infCopies(pattern)) {
            // Each copy is read once for all names, and each name adds at most one per copy.
            const std::vector<bool> mentions = infMentionsEach(copy, modelNames);
            for (size_t index = 0; index < counts.size(); ++index)
                counts[index] += mentions[index] ? 1 : 0;
        }
    return counts;
}

size_t infMentionCount(std::string_view modelName) {
    return infMentionCounts({modelName}).front();
}

std::array<bool, kDriverModelCount> installedModels() {
    std::array<bool, kDriverModelCount> installed{};
    for (size_t model = 0; model < kDriverModelCount; ++model)
        installed[model] = filePresent({Folder::System, kDriverFootprints[model].portDriver});
    return installed;
}

} // namespace lumitra::footprint
