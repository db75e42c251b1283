/*
 * Turns window requests and replies into flat byte messages and back, and runs a decoded request
 * on a window's handler. Writer appends numbers as raw host-order bytes and texts as a 32-bit
 * length followed by the bytes. Reader consumes fields in the same order and only records a short
 * read. Because of this, decoders read every field and check once at the end. A reply's body
 * depends on the operation, which it does not carry, so the decoder must be told which operation
 * was asked.
 */
#include "window_protocol.h"

#include "lumitra/platform/environment.h"

#include <cstring>
#include <type_traits>

namespace lumitra::platform::window_protocol {

namespace {

class Writer {
public:
    template <typename T>
    void number(T value) {
        // Raw memcpy of the value, so only trivially copyable types can pass.
        static_assert(std::is_trivially_copyable_v<T>);
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        buffer_.append(bytes, sizeof(T));
    }
    void text(std::string_view value) {
        number(static_cast<uint32_t>(value.size()));
        buffer_.append(value);
    }
    size_t size() const { return buffer_.size(); }
    std::string take() { return std::move(buffer_); }

private:
    std::string buffer_;
};

// Reads a message front to back; any read past its end marks it malformed.
class Reader {
public:
    explicit Reader(std::string_view message) : rest_(message) {}

    template <typename T>
    T number() {
        T value{};
        // The flag stays set for good. Later reads may still return values, but complete() and
        // broken() report the failure.
        if (rest_.size() < sizeof(T)) {
            broken_ = true;
            return value;
        }
        std::memcpy(&value, rest_.data(), sizeof(T));
        rest_.remove_prefix(sizeof(T));
        return value;
    }
    std::string text() {
        auto length = number<uint32_t>();
        // broken_ is checked first because a failed length read returns 0, which would otherwise
        // pass as an empty text.
        if (broken_ || rest_.size() < length) {
            broken_ = true;
            return {};
        }
        std::string value(rest_.substr(0, length));
        rest_.remove_prefix(length);
        return value;
    }
    // Any non-zero byte reads as true.
    bool flag() { return number<uint8_t>() != 0; }

    // Whole and well-formed: everything read, nothing left over.
    bool complete() const { return !broken_ && rest_.empty(); }
    bool broken() const { return broken_; }

private:
    std::string_view rest_;
    bool broken_ = false;
};

// Accepts every value from Command (1) through State, which relies on the enum values in between
// being contiguous.
bool isOperation(uint8_t value) {
    return value >= static_cast<uint8_t>(Operation::Command) && value <= static_cast<uint8_t>(Operation::State);
}

bool isWindowError(uint8_t value) {
    return value <= static_cast<uint8_t>(WindowError::Failed);
}

// The field order here must match readControl exactly, since nothing on the wire names the fields.
void writeControl(Writer& writer, const ControlInfo& control) {
    writer.number<int32_t>(control.page);
    writer.number<int32_t>(control.id);
    writer.text(control.kind);
    writer.text(control.text);
    writer.number<uint8_t>(control.enabled);
    writer.number<uint8_t>(control.checked);
    writer.number<uint8_t>(control.visible);
    writer.number<int32_t>(control.value);
}

ControlInfo readControl(Reader& reader) {
    ControlInfo control;
    control.page = reader.number<int32_t>();
    control.id = reader.number<int32_t>();
    control.kind = reader.text();
    control.text = reader.text();
    control.enabled = reader.flag();
    control.checked = reader.flag();
    control.visible = reader.flag();
    control.value = reader.number<int32_t>();
    return control;
}

void writeState(Writer& writer, const WindowState& state) {
    writer.number<uint8_t>(state.visible);
    writer.number<uint8_t>(state.topmost);
    writer.number<uint8_t>(state.active);
    writer.number<uint8_t>(state.minimized);
    for (int value : {state.x, state.y, state.width, state.height, state.screenWidth, state.screenHeight})
        writer.number<int32_t>(value);
}

WindowState readState(Reader& reader) {
    WindowState state;
    state.visible = reader.flag();
    state.topmost = reader.flag();
    state.active = reader.flag();
    state.minimized = reader.flag();
    for (int* value : {&state.x, &state.y, &state.width, &state.height, &state.screenWidth, &state.screenHeight})
        *value = reader.number<int32_t>();
    return state;
}

// Used only to decide how many controls fit in one reply. It grows with the kind and text lengths.
size_t encodedSize(const ControlInfo& control) {
    return 4 * sizeof(int32_t) + 2 * sizeof(uint32_t) + 3 + control.kind.size() + control.text.size();
}

} // namespace

std::string encodeRequest(uint32_t sequence, const Request& request) {
    Writer writer;
    // The sequence goes first so the client can match a reply to its request. The field order must
    // match decodeRequest.
    writer.number(sequence);
    writer.number(static_cast<uint8_t>(request.operation));
    writer.number(request.serial);
    writer.number(request.processStart);
    writer.number(request.page);
    writer.number(request.id);
    writer.text(request.value);
    return writer.take();
}

std::optional<Request> decodeRequest(std::string_view message, uint32_t* sequence) {
    Reader reader(message);
    Request request;
    *sequence = reader.number<uint32_t>();
    auto operation = reader.number<uint8_t>();
    request.serial = reader.number<uint32_t>();
    request.processStart = reader.number<uint64_t>();
    request.page = reader.number<int32_t>();
    request.id = reader.number<int32_t>();
    request.value = reader.text();
    // One check after all reads covers truncation, trailing bytes and an unknown operation alike.
    if (!reader.complete() || !isOperation(operation))
        return std::nullopt;
    request.operation = static_cast<Operation>(operation);
    return request;
}

std::string encodeReply(uint32_t sequence, Operation operation, const Reply& reply) {
    Writer writer;
    writer.number(sequence);
    writer.number(static_cast<uint8_t>(reply.error));
    if (operation == Operation::ControlText) {
        // An absent text is sent as the flag 0 plus an empty text, so the layout is the same
        // either way.
        writer.number<uint8_t>(reply.text.has_value());
        // A text too long for one message is cut; control texts are short.
        writer.text(std::string_view(reply.text.value_or("")).substr(0, kMaxMessage - 64));
    } else if (operation == Operation::Controls) {
        // Room is counted after the header (sequence plus error, 5 bytes) and the count field. For
        // example, 65536 - 5 - 4 = 65527 bytes.
        size_t room = kMaxMessage - writer.size() - sizeof(uint32_t);
        size_t count = 0;
        for (const auto& control : reply.controls) {
            // Stops at the first control that does not fit rather than skipping it, so the listing
            // sent is always a prefix.
            if (encodedSize(control) > room)
                break;
            room -= encodedSize(control);
            ++count;
        }
        writer.number(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            writeControl(writer, reply.controls[i]);
    } else if (operation == Operation::State) {
        writer.number<uint8_t>(reply.state.has_value());
        if (reply.state)
            writeState(writer, *reply.state);
    }
    return writer.take();
}

std::optional<Reply> decodeReply(std::string_view message, Operation operation, uint32_t* sequence) {
    Reader reader(message);
    Reply reply;
    *sequence = reader.number<uint32_t>();
    auto error = reader.number<uint8_t>();
    // An unknown error code rejects the reply before its body is read.
    if (reader.broken() || !isWindowError(error))
        return std::nullopt;
    reply.error = static_cast<WindowError>(error);
    if (operation == Operation::ControlText) {
        bool present = reader.flag();
        std::string text = reader.text();
        if (present)
            reply.text = std::move(text);
    } else if (operation == Operation::Controls) {
        auto count = reader.number<uint32_t>();
        // Each control takes at least 23 bytes, so a count beyond that is a lie.
        if (reader.broken() || count > kMaxMessage / 23)
            return std::nullopt;
        // The check above bounds this reservation to at most 65536 / 23 = 2849 entries.
        reply.controls.reserve(count);
        // Stops at the first broken read, so a count larger than the data does not add a run of
        // empty controls.
        for (uint32_t i = 0; i < count && !reader.broken(); ++i)
            reply.controls.push_back(readControl(reader));
    } else if (operation == Operation::State) {
        if (reader.flag())
            reply.state = readState(reader);
    }
    // Trailing bytes, such as a reply decoded for the wrong operation, make the message malformed.
    if (!reader.complete())
        return std::nullopt;
    return reply;
}

// Controls, Activate and Close always answer None. A missing control text becomes NoControl, and a
// missing state becomes Refused. Command and Post use only the id, not the page.
Reply serve(WindowHandler& handler, const Request& request) {
    Reply reply;
    ControlAddress address{request.page, request.id};
    switch (request.operation) {
    case Operation::Command:
        reply.error = handler.command(request.id);
        break;
    case Operation::Post:
        reply.error = handler.post(request.id);
        break;
    case Operation::ControlText:
        reply.text = handler.controlText(address);
        reply.error = reply.text ? WindowError::None : WindowError::NoControl;
        break;
    case Operation::SetControl:
        reply.error = handler.setControl(address, request.value);
        break;
    case Operation::Controls:
        reply.controls = handler.controls();
        break;
    case Operation::State:
        reply.state = handler.state();
        reply.error = reply.state ? WindowError::None : WindowError::Refused;
        break;
    case Operation::Activate:
        handler.activate();
        break;
    case Operation::Close:
        handler.close();
        break;
    }
    return reply;
}

// The name holds Environment::current().tag(), so two processes find each other's sockets only
// when their tags match.
std::string socketName(int pid) {
    return "lumitra-" + Environment::current().tag() + "-" + std::to_string(pid);
}

} // namespace lumitra::platform::window_protocol
