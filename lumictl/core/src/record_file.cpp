/*
 * Writes and reads the text file that holds one configuration record: a magic line, then model,
 * date, checksum and record lines in that fixed order. formatRecordFile builds the text from a
 * RecordFile. parseRecordFile checks the magic line, each key line in its place, that only blank
 * lines follow, the record's transfer-text encoding, and that the stored checksum equals the one
 * recomputed from the record. utcTimestamp supplies the date line's value.
 */
#include "lumitra/lumictl/record_file.h"

#include <ctime>
#include <vector>

#include "lumitra/sqbxdset/transfer_text.h"

namespace lumitra::lumictl {

namespace {

// The file's text, line by line, without line ends.
std::vector<std::string_view> linesOf(std::string_view text) {
    // Splits at '\n' and drops one trailing '\r', so "a\r\nb\n" gives {"a", "b"} and "a\n\nb"
    // gives {"a", "", "b"}. A final newline adds no empty line, and empty text gives no lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The value of "KEY value", or nothing when the line has another key.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
    // The line must be the key, one space and the rest: with key "model", "model QBX" gives "QBX",
    // "modelX" and "model" give nothing, and "model " gives an empty value that parseRecordFile
    // then refuses.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return std::nullopt;
    return line.substr(key.size() + 1);
}

} // namespace

// The checksum is written as hexByte of recordChecksum, the same form parseRecordFile compares
// against, and the text ends with a newline.
std::string formatRecordFile(const RecordFile& file) {
    std::string text(kRecordFileMagic);
    text += "\nmodel " + file.model;
    text += "\ndate " + file.date;
    text += "\nchecksum " + sqbxdset::hexByte(sqbxdset::recordChecksum(file.record));
    text += "\nrecord " + sqbxdset::encodeTransferText(file.record) + "\n";
    return text;
}

// error must not be null; every failure writes its reason there.
std::optional<RecordFile> parseRecordFile(std::string_view text, std::string* error) {
    const auto lines = linesOf(text);
    if (lines.empty() || lines[0] != kRecordFileMagic) {
        *error = "not a lumictl record file (it does not begin with " + std::string(kRecordFileMagic) + ")";
        return std::nullopt;
    }
    const std::string_view keys[] = {"model", "date", "checksum", "record"};
    std::string_view values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto value = i + 1 < lines.size() ? valueOf(lines[i + 1], keys[i]) : std::nullopt;
        if (!value || value->empty()) {
            *error = "the record file has no '" + std::string(keys[i]) + "' line where it belongs";
            return std::nullopt;
        }
        values[i] = *value;
    }
    for (std::size_t i = 5; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            *error = "the record file goes on after its record";
            return std::nullopt;
        }
    }
    RecordFile file;
    file.model = values[0];
    file.date = values[1];
    sqbxdset::TransferTextError decoding = sqbxdset::TransferTextError::None;
    auto record = sqbxdset::decodeTransferText(values[3], &decoding);
    if (!record) {
        *error = std::string("the record is not 256 upper-case hexadecimal digits (") + sqbxdset::toString(decoding) +
                 ")";
        return std::nullopt;
    }
    file.record = *record;
    // Compared as text, so the checksum line must be written in the same case that hexByte
    // produces.
    const std::string checksum = sqbxdset::hexByte(sqbxdset::recordChecksum(file.record));
    if (values[2] != checksum) {
        *error = "bad checksum: the file says " + std::string(values[2]) + ", its record sums to " + checksum;
        return std::nullopt;
    }
    return file;
}

// The date line's value: UTC time as an ISO 8601 text with a trailing Z, taken with gmtime_r.
std::string utcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace lumitra::lumictl
