/*
 * Reads and writes registry editor files. parseRegFile decodes the file's bytes to UTF-8, then
 * RegFileParser walks the lines once and turns each key header and value line into a
 * RegFileChange, in file order. formatRegFile turns exported keys back into such text. Parse
 * errors are thrown as ParseError and caught only in parseRegFile, which turns them into "line N:
 * reason"; FormatError is caught the same way in formatRegFile. Hex string data follows the file's
 * encoding: it is UTF-16LE in version 5.00 files and may be CP949 in REGEDIT4 files, and it is
 * UTF-8 between reading and writing.
 */
#include "registry_regfile_syntax.h"

#include "registry_path.h"
#include "registry_utf16.h"

#include "lumitra/platform/environment.h"

#include <algorithm>
#include <cstdio>

namespace lumitra::platform::registry_detail {

namespace {

constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kNewline = "\r\n";
// The backslash ends the line and the next line starts with two spaces, which collectContinuedHex
// strips again with trimLeft.
constexpr std::string_view kHexContinuation = "\\\r\n  ";
// Hex data wraps before a byte that would take the line past this column, so
// that with the continuation backslash a line stays within 78 columns, as the
// registry editor writes them.
constexpr size_t kHexLineWidth = 77;

// Ends parsing with "line N: reason"; caught in parseRegFile.
struct ParseError {
    size_t line;
    std::string reason;
};

struct DecodedText {
    std::string utf8;
    bool fromCp949 = false;  // hex string data of such a file is in CP949 too
};

std::string_view trimLeft(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

std::string_view trimRight(std::string_view text) {
    size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isStringType(ValueType type) {
    return type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString;
}

// Accepts 1 to maxDigits hex digits of either case, with no prefix or sign. With at most 8 digits
// the value fits in 32 bits. For example "1F" gives 31, while "" or "g1" gives nothing.
std::optional<uint32_t> parseHexNumber(std::string_view digits, size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits)
        return std::nullopt;
    uint32_t number = 0;
    for (char c : digits) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        number = number << 4 | static_cast<uint32_t>(digit);
    }
    return number;
}

size_t lineOfOffset(std::string_view text, size_t offset) {
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Compares each char as unsigned, so the mark byte 0xFF matches a char that holds it as a negative
// value.
bool startsWithBytes(std::string_view bytes, std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin(),
                                                     [](uint8_t m, char b) { return m == static_cast<uint8_t>(b); });
}

// A file without a byte order mark is UTF-16LE when its first character is
// the "W" of the version 5.00 header followed by a zero byte.
bool looksLikeUtf16WithoutMark(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == 'W' && bytes[1] == '\0';
}

// The file's text as UTF-8. Version 5.00 files are UTF-16LE, with or without
// their mark. REGEDIT4 files are 8-bit: UTF-8 when they are, otherwise the
// Korean ANSI code page a Korean PC writes them in; a file that is neither is
// refused rather than read as something else.
DecodedText decodeFileText(std::string_view bytes) {
    if (startsWithBytes(bytes, {0xFF, 0xFE}) || looksLikeUtf16WithoutMark(bytes)) {
        // Without a mark the text starts at the 'W' itself; with the FF FE mark the two mark bytes
        // are skipped.
        const size_t mark = bytes[0] == 'W' ? 0 : 2;
        auto text = utf16LeToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()) + mark, bytes.size() - mark);
        if (!text)
            throw ParseError{1, "UTF-16 text with an odd number of bytes"};
        return {std::move(*text), false};
    }
    if (startsWithBytes(bytes, {0xFE, 0xFF}))
        throw ParseError{1, "UTF-16 big-endian files are not supported"};
    // The UTF-8 mark is dropped so that the header comparison and parseHeader see "REGEDIT4" at
    // the very start.
    if (startsWithBytes(bytes, {0xEF, 0xBB, 0xBF}))
        bytes.remove_prefix(3);
    // parseHeader would accept this header in 8-bit text, so it is refused here.
    if (bytes.substr(0, kVersion5Header.size()) == kVersion5Header)
        throw ParseError{1, "a version 5.00 file must be UTF-16LE text"};
    // Valid UTF-8, including plain ASCII, is taken unchanged. CP949 is tried only otherwise, and
    // fromCp949 tells the parser to convert hex string data the same way.
    if (!firstNonUtf8Byte(bytes))
        return {std::string(bytes), false};
    size_t failedAt = 0;
    auto converted = cp949ToUtf8(bytes, failedAt);
    if (!converted)
        throw ParseError{lineOfOffset(bytes, failedAt), "the text is neither UTF-8 nor the Korean code page CP949"};
    return {std::move(*converted), true};
}

// Lines end with CR LF, LF or a lone CR, so that no name or plain string of
// a file can hold a line break (the export writes such strings as hex).
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // The text after the last break is always a line, so a file ending in a newline yields
            // a trailing empty line, which parse skips as blank.
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        // A CR LF pair is one break, so "a\r\nb" gives two lines while "a\r\rb" gives three, with
        // an empty one in the middle.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

// Single pass over the lines. next_ is shared with collectContinuedHex so that continuation lines
// are consumed and never parsed again. section_ holds the latest key header for the value lines
// that follow it.
class RegFileParser {
public:
    RegFileParser(std::string_view text, bool fromCp949) : lines_(splitLines(text)), fromCp949_(fromCp949) {}

    ParsedRegFile parse() {
        parsed_.format = parseHeader(lines_.empty() ? std::string_view{} : lines_[0]);
        for (next_ = 1; next_ < lines_.size();) {
            // line is 1-based for messages and is taken before next_ advances; next_ may advance
            // further inside parseValueLine when hex data continues.
            size_t line = next_ + 1;
            std::string_view text = trimLeft(lines_[next_++]);
            // Leading blanks are dropped, so indented lines are accepted, and a line starting with
            // ';' is a comment.
            if (text.empty() || text.front() == ';')
                continue;
            if (text.front() == '[')
                parseKeyLine(line, text);
            else if (text.front() == '"' || text.front() == '@')
                parseValueLine(line, text);
            else
                throw ParseError{line, "not a key, a value or a comment"};
        }
        return std::move(parsed_);
    }

private:
    struct Section {
        Hive hive;
        std::string path;
        bool deleted;
    };

    static RegFileFormat parseHeader(std::string_view header) {
        // Only trailing blanks are allowed, and the spelling and case must match exactly.
        header = trimRight(header);
        if (header == kRegedit4Header)
            return RegFileFormat::Regedit4;
        if (header == kVersion5Header)
            return RegFileFormat::Version5;
        throw ParseError{1, "not a registry file (expected \"REGEDIT4\" or \"Windows Registry Editor Version 5.00\")"};
    }

    // After a complete item only blanks and a comment may follow.
    static void expectEnd(size_t line, std::string_view rest) {
        rest = trimLeft(rest);
        if (!rest.empty() && rest.front() != ';')
            throw ParseError{line, "unexpected text after the value: " + std::string(rest)};
    }

    void parseKeyLine(size_t line, std::string_view text) {
        // rfind takes the last ']', so "[HKCU\a]b]" names the key a]b below HKEY_CURRENT_USER.
        size_t close = text.rfind(']');
        if (close == std::string_view::npos)
            throw ParseError{line, "key name without closing ']'"};
        expectEnd(line, text.substr(close + 1));
        std::string_view fullName = text.substr(1, close - 1);
        bool deleted = fullName.starts_with('-');
        if (deleted)
            fullName.remove_prefix(1);

        // The root is checked alone first so that an unknown root gets its own message before the
        // whole path is validated.
        std::string_view rootName = fullName.substr(0, fullName.find('\\'));
        if (!parseRegistryPath(rootName))
            throw ParseError{line, "unknown root key \"" + std::string(rootName) + "\""};
        auto key = parseRegistryPath(fullName);
        if (!key)
            throw ParseError{line, "invalid key name \"" + std::string(fullName) + "\""};
        // [-HKLM] is refused, while [-HKCR] resolves to Software\Classes in the local machine hive
        // and passes.
        if (deleted && key->second.empty())
            throw ParseError{line, "a root key cannot be deleted"};

        // Every header, deleting or not, replaces the current section; parseValueLine refuses
        // values that follow a deleting header.
        section_ = Section{key->first, key->second, deleted};
        RegFileChange change;
        change.kind = deleted ? RegFileChange::Kind::DeleteKey : RegFileChange::Kind::OpenKey;
        change.hive = key->first;
        change.path = key->second;
        change.line = line;
        parsed_.changes.push_back(std::move(change));
    }

    // A quoted text starting at text[position] ('"'); leaves position after
    // the closing quote. Only \\ and \" are escapes; any other backslash is
    // kept as written.
    static std::string parseQuoted(size_t line, std::string_view text, size_t& position) {
        std::string result;
        // A backslash followed by another backslash or a quote is dropped and the next character
        // kept. Backslash then n stays as two characters. A backslash as the last character is
        // kept, and the loop then ends with a missing quote.
        for (size_t i = position + 1; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                position = i + 1;
                return result;
            }
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
                c = text[++i];
            result += c;
        }
        throw ParseError{line, "missing closing quote"};
    }

    void parseValueLine(size_t line, std::string_view text) {
        if (!section_)
            throw ParseError{line, "value outside a key"};
        if (section_->deleted)
            throw ParseError{line, "value under a deleted key"};

        RegFileChange change;
        change.hive = section_->hive;
        change.path = section_->path;
        change.line = line;
        // '@' leaves the name empty, which appendValue writes back as @.
        size_t position = 0;
        if (text.front() == '"')
            change.name = parseQuoted(line, text, position);
        else
            position = 1;  // '@', the default value
        std::string_view rest = trimLeft(text.substr(position));
        if (!rest.starts_with('='))
            throw ParseError{line, "expected '=' after the value name"};
        rest = trimLeft(rest.substr(1));

        // "=-" deletes the value, and only blanks or a comment may follow the '-'.
        if (rest.starts_with('-')) {
            expectEnd(line, rest.substr(1));
            change.kind = RegFileChange::Kind::DeleteValue;
        } else {
            change.kind = RegFileChange::Kind::SetValue;
            change.value = parseData(line, rest);
        }
        parsed_.changes.push_back(std::move(change));
    }

    RegistryValue parseData(size_t line, std::string_view data) {
        if (data.starts_with('"')) {
            size_t position = 0;
            std::string text = parseQuoted(line, data, position);
            expectEnd(line, data.substr(position));
            // The quoted text is already UTF-8 because the whole file was decoded before parsing.
            return RegistryValue::string(text);
        }
        if (startsWithIgnoreCase(data, "dword:")) {
            // The digits run up to the first blank, tab or ';'. "dword:0000001f ; x" gives 31 and
            // leaves " ; x" as a comment, while "dword:" alone has no digits and is refused.
            std::string_view digits = data.substr(6);
            size_t end = digits.find_first_of(" \t;");
            expectEnd(line, end == std::string_view::npos ? std::string_view{} : digits.substr(end));
            auto number = parseHexNumber(digits.substr(0, end), 8);
            if (!number)
                throw ParseError{line, "invalid dword \"" + std::string(digits.substr(0, end)) + "\""};
            return RegistryValue::number(*number);
        }
        if (startsWithIgnoreCase(data, "hex"))
            return parseHexValue(line, data.substr(3));
        throw ParseError{line, "unrecognised value data"};
    }

    // "hex:..." or "hex(N):...", data possibly continued on further lines.
    RegistryValue parseHexValue(size_t line, std::string_view afterHex) {
        // Plain hex: is Binary, and hex(N) takes N, read as hex digits, as the type: hex(b) is
        // type 11. Any number of up to eight digits is accepted as a type.
        RegistryValue value{ValueType::Binary, {}};
        if (afterHex.starts_with('(')) {
            size_t close = afterHex.find(')');
            auto type = close == std::string_view::npos ? std::nullopt : parseHexNumber(afterHex.substr(1, close - 1), 8);
            if (!type)
                throw ParseError{line, "invalid hex(type)"};
            value.type = static_cast<ValueType>(*type);
            afterHex.remove_prefix(close + 1);
        }
        if (!afterHex.starts_with(':'))
            throw ParseError{line, "expected ':' after hex"};

        // This advances next_ past the continuation lines, so parse resumes after the last of
        // them.
        std::string bytes = collectContinuedHex(line, afterHex.substr(1));
        value.data = parseHexBytes(line, bytes);
        // Version 5.00 string types hold UTF-16LE bytes and REGEDIT4 string data from a CP949 file
        // holds CP949, and both become UTF-8. Any other data keeps its bytes.
        if (parsed_.format == RegFileFormat::Version5 && isStringType(value.type)) {
            auto text = utf16LeToUtf8(value.data.data(), value.data.size());
            if (!text)
                throw ParseError{line, "UTF-16 string data with an odd number of bytes"};
            value.data.assign(text->begin(), text->end());
        } else if (fromCp949_ && isStringType(value.type)) {
            size_t failedAt = 0;
            std::string_view ansi(reinterpret_cast<const char*>(value.data.data()), value.data.size());
            auto text = cp949ToUtf8(ansi, failedAt);
            if (!text)
                throw ParseError{line, "string data that is not in the code page CP949"};
            value.data.assign(text->begin(), text->end());
        }
        return value;
    }

    // The hex text of a value: this line and each following one while a line
    // ends with a backslash, without comments.
    std::string collectContinuedHex(size_t line, std::string_view first) {
        std::string collected;
        std::string_view piece = first;
        while (true) {
            piece = trimRight(piece.substr(0, piece.find(';')));
            if (!piece.ends_with('\\')) {
                collected += piece;
                return collected;
            }
            // Pieces are joined without a separator, so it is each line's trailing comma that
            // keeps the bytes apart.
            piece.remove_suffix(1);
            collected += piece;
            // The message names the value's first line, not the last line read.
            if (next_ >= lines_.size())
                throw ParseError{line, "hex data continues past the end of the file"};
            piece = trimLeft(lines_[next_++]);
        }
    }

    static std::vector<uint8_t> parseHexBytes(size_t line, std::string_view text) {
        std::vector<uint8_t> bytes;
        text = trimRight(trimLeft(text));
        if (text.empty())
            return bytes;
        // One trailing comma is tolerated and blanks around a byte are dropped, so "01, 02,ff,"
        // gives 1, 2, 255; "01,,02" fails on its empty token.
        if (text.ends_with(','))
            text.remove_suffix(1);
        size_t start = 0;
        while (true) {
            size_t comma = text.find(',', start);
            std::string_view token =
                trimRight(trimLeft(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
            auto byte = parseHexNumber(token, 2);
            if (!byte)
                throw ParseError{line, "invalid hex byte \"" + std::string(token) + "\""};
            bytes.push_back(static_cast<uint8_t>(*byte));
            if (comma == std::string_view::npos)
                return bytes;
            start = comma + 1;
        }
    }

    std::vector<std::string_view> lines_;
    bool fromCp949_ = false;
    // 0-based index of the next line to read; index 0 is the header.
    size_t next_ = 1;
    // Empty until the first key header.
    std::optional<Section> section_;
    ParsedRegFile parsed_;
};

// Escapes only backslash and quote, which are the two escapes parseQuoted undoes.
std::string quotedText(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            result += '\\';
        result += c;
    }
    result += '"';
    return result;
}

// A string the file can show as "text": UTF-8 with one terminating zero and
// no line breaks. Anything else is written as hex(1) so that it comes back
// byte for byte.
bool isPlainString(const std::vector<uint8_t>& data) {
    // For example the bytes 'a','b',0 are plain and written as "ab", while 'a',0,'b',0, or data
    // without a final zero, are not.
    if (data.empty() || data.back() != 0)
        return false;
    if (firstNonUtf8Byte(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())))
        return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
            return false;
    return true;
}

void appendHexData(std::string& out, std::string_view prefix, const std::vector<uint8_t>& bytes) {
    size_t lineStart = out.size();
    out += prefix;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Before each byte the line wraps if the two digits and the comma would take it past
        // kHexLineWidth. After the 8-column prefix "x"=hex: the first line holds 23 bytes and
        // reaches 77 columns, then the backslash makes 78.
        if (out.size() - lineStart + 3 > kHexLineWidth) {
            out += kHexContinuation;
            // lineStart points at the two spaces that open the new line, so they count toward its
            // width, and each continuation line holds 25 bytes.
            lineStart = out.size() - 2;
        }
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        out += digits;
        if (i + 1 < bytes.size())
            out += ',';
    }
    // Empty data leaves just the prefix, such as "x"=hex:, which parseHexBytes reads back as no
    // bytes.
    out += kNewline;
}

// Ends formatting with the reason a store cannot be written as a file.
struct FormatError {
    std::string reason;
};

std::string keyNameOf(const ExportedKey& key) {
    std::string name(hiveName(key.hive));
    if (!key.path.empty())
        name += '\\' + key.path;
    return name;
}

// Names are written as text: they must be UTF-8 (8-bit bytes of another
// code page would be read back as CP949) and on one line.
void checkName(std::string_view name, const ExportedKey& key, std::string_view what) {
    if (firstNonUtf8Byte(name))
        throw FormatError{std::string(what) + " that is not UTF-8 text in [" + keyNameOf(key) + "]"};
    if (name.find_first_of("\r\n") != std::string_view::npos)
        throw FormatError{std::string(what) + " with a line break in [" + keyNameOf(key) + "]"};
}

void appendValue(std::string& out, const ExportedKey& key, const std::string& name, const RegistryValue& value,
                 RegFileFormat format) {
    checkName(name, key, "a value name");
    std::string prefix = (name.empty() ? std::string("@") : quotedText(name)) + "=";
    // Only a String that passes isPlainString is written quoted. Other String data falls through
    // to the hex(N) form with its own type number.
    if (value.type == ValueType::String && isPlainString(value.data)) {
        out += prefix + quotedText(value.text());
        out += kNewline;
    } else if (value.type == ValueType::Number && value.data.size() == 4) {
        char number[16];
        std::snprintf(number, sizeof number, "dword:%08x", *value.asNumber());
        out += prefix + number;
        out += kNewline;
    } else if (value.type == ValueType::Binary) {
        appendHexData(out, prefix + "hex:", value.data);
    } else {
        char type[24];
        std::snprintf(type, sizeof type, "hex(%x):", static_cast<uint32_t>(value.type));
        // For version 5.00 string types, UTF-8 data is converted to UTF-16LE, the inverse of
        // parseHexValue. Data that is not UTF-8 stops the export, while REGEDIT4 writes the same
        // bytes unchanged.
        const bool asUtf16 = format == RegFileFormat::Version5 && isStringType(value.type);
        std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size());
        if (asUtf16 && firstNonUtf8Byte(text))
            throw FormatError{"string data of \"" + name + "\" in [" + keyNameOf(key) +
                              "] is not UTF-8 text and cannot be written in a version 5.00 file (REGEDIT4 keeps it)"};
        appendHexData(out, prefix + type, asUtf16 ? utf8ToUtf16Le(text) : value.data);
    }
}

} // namespace

// On failure error is set and nothing is returned; on success error is left as it was.
std::optional<ParsedRegFile> parseRegFile(std::string_view fileBytes, std::string& error) {
    try {
        DecodedText text = decodeFileText(fileBytes);
        return RegFileParser(text.utf8, text.fromCp949).parse();
    } catch (const ParseError& failure) {
        error = "line " + std::to_string(failure.line) + ": " + failure.reason;
        return std::nullopt;
    }
}

std::optional<std::string> formatRegFile(const std::vector<ExportedKey>& keys, RegFileFormat format,
                                         std::string& error) {
    // The header and a blank line come first, then each key as its header line, its values and a
    // blank line.
    std::string text(format == RegFileFormat::Version5 ? kVersion5Header : kRegedit4Header);
    text += kNewline;
    text += kNewline;
    try {
        for (const ExportedKey& key : keys) {
            checkName(key.path, key, "a key name");
            text += '[';
            text += keyNameOf(key);
            text += ']';
            text += kNewline;
            for (const auto& [name, value] : key.values)
                appendValue(text, key, name, value, format);
            text += kNewline;
        }
    } catch (const FormatError& failure) {
        error = failure.reason;
        return std::nullopt;
    }
    // REGEDIT4 output stays 8-bit text without a mark. Version 5.00 output is the whole text,
    // header included, as UTF-16LE behind an FF FE mark, which decodeFileText recognises on
    // reading.
    if (format == RegFileFormat::Regedit4)
        return text;
    std::vector<uint8_t> utf16 = utf8ToUtf16Le(text);
    std::string bytes = "\xFF\xFE";
    bytes.append(utf16.begin(), utf16.end());
    return bytes;
}

} // namespace lumitra::platform::registry_detail
