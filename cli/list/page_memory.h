#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <map>

// The memory check of a list's pages at once. A page's picture is measured
// against the room left now less the pictures the other pages are drawing,
// which the room does not show yet (their pages are touched as the tiles
// arrive); a page whose
// picture does not fit waits, in the order the pages asked, until pages that
// hold pictures end. A page asking while no other holds a picture goes ahead:
// its own allocation then checks it alone, as in a single run, and refuses a
// picture that cannot fit even so.
class TPageMemory {
public:
    // The room a new picture may take now (MemoryRoom of the limits).
    using Room = std::function<qint64()>;
    using Resume = std::function<void()>;
    // Hands a waiting page's resume back once it may go on; the page holds
    // its picture's bytes from then on. Called from inside Ask and Release.
    using Go = std::function<void(const void* page, Resume resume)>;

    TPageMemory(Room room, Go go);

    // The page asks for a picture of bytes, in place of anything it asked
    // before. True: it holds them from now on and makes the picture at once.
    // False: it waits, and Go gets its resume once it may go on.
    bool Ask(const void* page, qint64 bytes, Resume resume);
    // The page's picture is drawn: the room shows all of it from now on.
    void Drawn(const void* page);
    // The page has ended: what it held or waited for is dropped, and the
    // pages waiting are looked at again.
    void Release(const void* page);

    bool Holds(const void* page) const { return held_.count(page) != 0; }
    int Waiting() const { return int(waiting_.size()); }

private:
    struct Waiter {
        const void* page;
        qint64 bytes;
        Resume resume;
    };

    bool Fits(qint64 bytes) const;
    void Forget(const void* page);
    void LetWaitersGo();

    Room room_;
    Go go_;
    std::map<const void*, qint64> held_;
    std::deque<Waiter> waiting_;
};
