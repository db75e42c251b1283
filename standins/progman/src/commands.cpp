/*
 * Turns Program Manager DDE execute text into typed commands and formats commands back as one-line
 * text. parseCommands strips trailing zero bytes and rejects any other zero byte, then loops:
 * Reader::next lexes one bracketed "[Name(args)]" into a Raw name and argument strings, and build
 * matches the name, checks the argument count and numbers, and yields one Command alternative or a
 * ParseError. The first failure from either stage ends the parse, so a caller never sees part of a
 * list. describe visits a Command and rebuilds its call text.
 */
#include "commands.h"

#include <charconv>

namespace lumitra::progman {

namespace {

// ASCII-only lowering: bytes outside A–Z, including those of multibyte UTF-8 text, pass unchanged
// and so must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Command names are letters and digits, so this makes "addITEM" equal "AddItem"; names of
// different lengths fail before any byte is compared.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Tab, CR and LF count as control characters here; readArgument lets them through only as blanks
// at the edges of an unquoted argument.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Reads commands from the text, one at a time.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Blanks are skipped first, so whitespace after the last "]" ends the loop in parseCommands
    // instead of being read as another command.
    bool atEnd() {
        skipBlanks();
        return position_ >= text_.size();
    }

    // Set through fail whenever next returns nullopt, including failures inside readArguments and
    // readArgument; parseCommands relies on it holding a reason then.
    std::optional<std::string> error;

    struct Raw {
        std::string name;
        std::vector<std::string> arguments;
    };

    // Blanks may sit between every token. On failure the position is left inside the command,
    // which is fine because parseCommands stops using the reader.
    std::optional<Raw> next() {
        skipBlanks();
        if (!take('['))
            return fail("expected '['");
        Raw raw;
        skipBlanks();
        // Only letters and digits: "[Add Item]" reads the name "Add", finds no "(" and then fails
        // with "expected ']'" at the "I".
        while (position_ < text_.size() && isNameCharacter(text_[position_]))
            raw.name += text_[position_++];
        if (raw.name.empty())
            return fail("expected a command name");
        skipBlanks();
        // The parentheses are optional, so "[ExitProgman]" and "[ExitProgman()]" both give zero
        // arguments.
        if (take('(')) {
            if (!readArguments(raw.arguments))
                return std::nullopt;
        }
        skipBlanks();
        if (!take(']'))
            return fail("expected ']'");
        return raw;
    }

private:
    static bool isNameCharacter(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    void skipBlanks() {
        while (position_ < text_.size() && isBlank(text_[position_]))
            ++position_;
    }

    bool take(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    // Returning nullopt_t lets next write "return fail(...)" for its optional result, while the
    // bool readers call it and return false.
    std::nullopt_t fail(std::string reason) {
        error = std::move(reason);
        return std::nullopt;
    }

    // After '(' up to and including ')'. "()" is no arguments.
    bool readArguments(std::vector<std::string>& arguments) {
        skipBlanks();
        // Only blanks before ")" mean no arguments; "(,)" instead gives two empty arguments, since
        // each side of the comma reads as an empty unquoted argument.
        if (take(')'))
            return true;
        for (;;) {
            std::string argument;
            if (!readArgument(argument))
                return false;
            arguments.push_back(std::move(argument));
            skipBlanks();
            if (take(')'))
                return true;
            if (!take(',')) {
                fail("expected ',' or ')'");
                return false;
            }
        }
    }

    bool readArgument(std::string& argument) {
        skipBlanks();
        // A quoted argument ends at its closing quote; anything but blanks before the next "," or
        // ")" then fails in readArguments, so "x"y is an error.
        if (take('"')) {
            for (;;) {
                if (position_ >= text_.size()) {
                    fail("unterminated quotes");
                    return false;
                }
                char c = text_[position_++];
                // A doubled quote is consumed here and the first quote is kept below: "a""b"
                // yields a"b.
                if (c == '"') {
                    if (!take('"'))
                        break;
                } else if (isControl(c)) {
                    fail("control character in an argument");
                    return false;
                }
                argument += c;
            }
            return true;
        }
        // An unquoted argument runs up to "," or ")" without consuming it, so readArguments sees
        // the separator; its leading blanks were already skipped.
        while (position_ < text_.size()) {
            char c = text_[position_];
            if (c == ',' || c == ')')
                break;
            // A quote inside an unquoted argument is an error: ab"c fails rather than starting a
            // quoted part.
            if (c == '(' || c == '[' || c == ']' || c == '"') {
                fail(std::string("unexpected '") + c + "' in an argument");
                return false;
            }
            // Tab, CR and LF pass here only so that they can be trimmed from the end; one left
            // inside the argument is rejected after trimming.
            if (isControl(c) && !isBlank(c)) {
                fail("control character in an argument");
                return false;
            }
            argument += c;
            ++position_;
        }
        while (!argument.empty() && isBlank(argument.back()))
            argument.pop_back();
        // After trimming, "a\tb" still holds its tab and fails, while "a\t" has become "a" and
        // passes.
        if (argument.find_first_of("\t\r\n") != std::string::npos) {
            fail("control character in an argument");
            return false;
        }
        return true;
    }

    std::string_view text_;
    size_t position_ = 0;
};

// Whole text as a decimal number from 0 to 0xFFFF: "", "+1", "-1", "1 " and "65536" all give
// nullopt.
std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return value;
}

// count is inclusive at both ends. nonEmpty is applied only to the first argument, so later
// arguments such as an AddItem title may be empty.
std::variant<Command, ParseError> build(const Reader::Raw& raw) {
    const auto& a = raw.arguments;
    auto count = [&](size_t low, size_t high) { return a.size() >= low && a.size() <= high; };
    auto wrongCount = [&] { return ParseError{"wrong number of arguments to " + raw.name}; };
    auto nonEmpty = [&](size_t index) { return !a[index].empty(); };

    if (sameName(raw.name, "CreateGroup")) {
        if (!count(1, 2) || !nonEmpty(0))
            return wrongCount();
        // A missing group file and an empty one end the same: "(X)" and "(X,)" both give groupFile
        // "".
        return CreateGroup{a[0], a.size() > 1 ? a[1] : std::string()};
    }
    if (sameName(raw.name, "DeleteGroup") || sameName(raw.name, "ReloadGroup")) {
        if (!count(1, 1) || !nonEmpty(0))
            return wrongCount();
        if (sameName(raw.name, "DeleteGroup"))
            return DeleteGroup{a[0]};
        return ReloadGroup{a[0]};
    }
    if (sameName(raw.name, "ShowGroup")) {
        if (!count(2, 2) || !nonEmpty(0))
            return wrongCount();
        auto show = number(a[1]);
        if (!show)
            return ParseError{"not a show command: " + a[1]};
        return ShowGroup{a[0], *show};
    }
    if (sameName(raw.name, "AddItem")) {
        // Two or four arguments only; three is a count error. An empty title passes here and is
        // filled in when the command is carried out.
        if ((a.size() != 2 && a.size() != 4) || !nonEmpty(0))
            return wrongCount();
        AddItem item{a[0], a[1], {}, 0};
        if (a.size() == 4) {
            auto index = number(a[3]);
            if (!index)
                return ParseError{"not an icon index: " + a[3]};
            // The icon path is stored only in the four-argument form, and may still be empty, in
            // which case describe prints the short form.
            item.iconPath = a[2];
            item.iconIndex = *index;
        }
        return item;
    }
    if (sameName(raw.name, "DeleteItem") || sameName(raw.name, "ReplaceItem")) {
        if (!count(1, 1) || !nonEmpty(0))
            return wrongCount();
        if (sameName(raw.name, "DeleteItem"))
            return DeleteItem{a[0]};
        return ReplaceItem{a[0]};
    }
    if (sameName(raw.name, "ExitProgman")) {
        // Any nonzero number means save: "[ExitProgman(2)]" gives saveState true, and describe
        // later prints it as 1.
        if (!count(0, 1))
            return wrongCount();
        bool save = false;
        if (a.size() == 1) {
            auto flag = number(a[0]);
            if (!flag)
                return ParseError{"not a flag: " + a[0]};
            save = *flag != 0;
        }
        return ExitProgman{save};
    }
    return ParseError{"unknown command " + raw.name};
}

} // namespace

std::variant<std::vector<Command>, ParseError> parseCommands(std::string_view data) {
    // Only zero bytes at the very end go: "[A]\0\0" becomes "[A]", while "[A]\0[B]" is rejected
    // just below.
    while (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    if (data.find('\0') != std::string_view::npos)
        return ParseError{"zero byte inside the command text"};
    Reader reader(data);
    std::vector<Command> commands;
    while (!reader.atEnd()) {
        auto raw = reader.next();
        // reader.error is always set when next fails, so dereferencing it here has a reason to
        // show.
        if (!raw)
            return ParseError{*reader.error};
        auto built = build(*raw);
        if (auto* error = std::get_if<ParseError>(&built))
            return *error;
        commands.push_back(std::get<Command>(std::move(built)));
    }
    // Data made only of blanks or zero bytes reaches here with an empty list and is an error
    // rather than an empty success.
    if (commands.empty())
        return ParseError{"no command"};
    return commands;
}

// Arguments are written as stored, without quotes or escaping, and optional ones only when
// present; e.g. AddItem with icon "X.ICO",2 prints as AddItem(C:\X.EXE,Title,X.ICO,2).
std::string describe(const Command& command) {
    struct Describer {
        std::string operator()(const CreateGroup& c) const {
            return c.groupFile.empty() ? "CreateGroup(" + c.name + ")" : "CreateGroup(" + c.name + "," + c.groupFile + ")";
        }
        std::string operator()(const DeleteGroup& c) const { return "DeleteGroup(" + c.name + ")"; }
        std::string operator()(const ShowGroup& c) const {
            return "ShowGroup(" + c.name + "," + std::to_string(c.showCommand) + ")";
        }
        std::string operator()(const AddItem& c) const {
            if (c.iconPath.empty())
                return "AddItem(" + c.commandLine + "," + c.title + ")";
            return "AddItem(" + c.commandLine + "," + c.title + "," + c.iconPath + "," + std::to_string(c.iconIndex) + ")";
        }
        std::string operator()(const DeleteItem& c) const { return "DeleteItem(" + c.title + ")"; }
        std::string operator()(const ReplaceItem& c) const { return "ReplaceItem(" + c.title + ")"; }
        std::string operator()(const ReloadGroup& c) const { return "ReloadGroup(" + c.name + ")"; }
        std::string operator()(const ExitProgman& c) const {
            return std::string("ExitProgman(") + (c.saveState ? "1" : "0") + ")";
        }
    };
    return std::visit(Describer{}, command);
}

} // namespace lumitra::progman
