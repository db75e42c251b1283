#pragma once
// The download runs its thread at a raised priority while it lasts, so the
// terminal's loader is fed without pauses. The previous priority comes back
// when the object goes, on every way out. Where the system refuses the
// raise (no privilege), the download goes on at its normal priority and the
// debugger output says so.

namespace lumitra::wload30d {

// Two steps above normal, as the niceness of the calling thread.
inline constexpr int kPriorityRaise = 2;

class RaisedThreadPriority {
public:
    RaisedThreadPriority();
    ~RaisedThreadPriority();
    RaisedThreadPriority(const RaisedThreadPriority&) = delete;
    RaisedThreadPriority& operator=(const RaisedThreadPriority&) = delete;

    bool raised() const { return raised_; }

private:
    int thread_;
    int previous_ = 0;
    bool raised_ = false;
};

} // namespace lumitra::wload30d
