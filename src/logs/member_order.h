#pragma once
// The member order of the JSON writer for the compact text of one container that a
// reader writes as it reads, in document order: while the text is written, this notes
// where each object's members lie; when it is complete, the objects whose keys were not
// strictly ascending are rewritten with their members in ascending byte order of their
// decoded keys, the last of equal keys kept.
//
// Nothing is copied per nesting level: an object in order is never touched again, one out
// of order is written once more, its members as spans of the text already written (at
// once when it is small and holds no object, else when the container is complete). The
// work is linear in the text plus the sorting of each reordered object's members, the
// memory a few words per member of a reordered object (and per member of the objects
// open at a time), and nothing recurses, whatever the depth.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::logs {

class MemberOrder {
  public:
    // A container's text starts at out.size().
    void begin(const std::string& out);
    // An object with members was opened: its "{" was written, its first key follows.
    void open();
    // A member's key was written: its canonical text, quotes included, is
    // [key_at, out.size()).
    void member(const std::string& out, std::size_t key_at);
    // The open object's "}" was written.
    void close(std::string& out);
    // The container's text is complete: puts the reordered objects in order, in place.
    void finish(std::string& out);

  private:
    struct Pending {
        std::size_t text;     // where the member's key starts
        std::size_t objects;  // objects_.size() when it started
    };
    struct Open {
        std::size_t first;  // its first member in pending_
        bool ordered;       // its keys so far strictly ascending
        bool holds_objects;
    };
    // A kept member of a reordered object: its text [text, end), and the first of the
    // reordered objects directly inside it. (While its object is being put in order,
    // `end` is the end of its key and `child` its place among the members as written.)
    struct Member {
        std::size_t text, end, child;
    };
    // A reordered object, numbered as objects close: its text [begin, end) as written,
    // its kept members, the objects closed inside it ([first, its own number)), and the
    // next reordered object at the same level of the member that holds it.
    struct Object {
        std::size_t begin, end, members, count, first, next;
    };
    // The writing of one member: its object (kNone for the container itself), which of
    // its members, how far its text is copied, the next reordered object inside it.
    struct Frame {
        std::size_t object, member, pos, child;
    };

    std::size_t link_children(std::size_t objects_begin, std::size_t objects_end);
    void sort_members(std::string_view text, std::size_t at);

    std::size_t base_ = 0;
    std::vector<Pending> pending_;
    std::vector<Open> open_;
    std::vector<Member> members_;
    std::vector<Object> objects_;
    std::vector<Frame> frames_;
};

}  // namespace tavro::logs
