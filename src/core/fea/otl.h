// Binary layout of OpenType layout tables: an object graph with shared subtables and
// offsets resolved at the end. Private to the module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillery::fea::otl {

using GlyphId = uint16_t;

struct Link {
    uint32_t pos;
    uint8_t width;  // 2 or 4 bytes
    uint32_t target;
};

struct Obj {
    std::vector<uint8_t> data;
    std::vector<Link> links;
};

// Objects are added children first; identical objects (same bytes, same children) are shared.
class Graph {
public:
    Graph() = default;
    Graph(const Graph&) = default;
    Graph(Graph&&) = default;
    Graph& operator=(const Graph&) = default;
    Graph& operator=(Graph&&) = default;
    // The objects' lists go back to the writers' pool.
    ~Graph();
    uint32_t add(Obj o);
    // The bytes of the tree under `root`; nothing when a 16-bit offset overflows. Objects it
    // does not reach (candidates measured and left) are not written.
    std::optional<std::vector<uint8_t>> serialize(uint32_t root) const;
    // The bytes of the objects reached from `roots`, each shared one counted once: what those
    // trees would add to a table of their own.
    std::size_t reach_size(const std::vector<uint32_t>& roots) const;

private:
    std::vector<Obj> objs_;
    // Objects by content hash: an open-addressed table (linear probing, at most half full).
    std::vector<uint64_t> hashes_;  // by object
    std::vector<uint32_t> slots_;   // object + 1, 0 when free
    // reach_size's marks by object and its stack, kept between calls.
    mutable std::vector<uint32_t> marks_;
    mutable uint32_t walk_ = 0;
    mutable std::vector<uint32_t> walk_stack_;
};

// Bytes are written into room made ahead (the vector is kept longer than what is written, its
// tail zero), so that a write is a bounds test and a store; take() trims the vector to the
// bytes written. Its lists come from a pool of this thread's finished objects where it has one
// (a compile writes hundreds of small tables, into graphs dropped per layout table).
class Writer {
public:
    Writer();
    void u8(unsigned v) { *room(1) = static_cast<uint8_t>(v); }
    void u16(unsigned v) {
        uint8_t* p = room(2);
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    }
    void i16(int v) { u16(static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(v)))); }
    void u24(uint32_t v) {
        uint8_t* p = room(3);
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
    }
    void u32(uint32_t v) {
        uint8_t* p = room(4);
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
    }
    void tag(const std::string& t) {
        for (int i = 0; i < 4; ++i) u8(i < static_cast<int>(t.size()) ? static_cast<unsigned char>(t[static_cast<std::size_t>(i)]) : ' ');
    }
    // A tag packed first character highest.
    void tag(uint32_t t) { u32(t); }
    void off16(std::optional<uint32_t> target) {
        if (target) o.links.push_back({static_cast<uint32_t>(size_), 2, *target});
        u16(0);
    }
    void off32(std::optional<uint32_t> target) {
        if (target) o.links.push_back({static_cast<uint32_t>(size_), 4, *target});
        u32(0);
    }
    // Room for `count` 16-bit values (zero), written with put16 at the returned position.
    std::size_t extend16(std::size_t count) {
        const std::size_t at = size_;
        room(2 * count);
        return at;
    }
    std::size_t pos() const { return size_; }
    void put16(std::size_t at, unsigned v) {
        o.data[at] = static_cast<uint8_t>(v >> 8);
        o.data[at + 1] = static_cast<uint8_t>(v);
    }
    void reserve(std::size_t bytes) {
        if (bytes > o.data.size()) o.data.resize(bytes);
    }
    void append(const std::vector<uint8_t>& bytes) {
        if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), room(bytes.size()));
    }
    // The bytes written so far; the writer can go on after.
    const std::vector<uint8_t>& bytes() {
        o.data.resize(size_);
        return o.data;
    }
    // What was written; the writer is spent.
    Obj take() {
        o.data.resize(size_);
        return std::move(o);
    }
    std::vector<uint8_t> take_bytes() {
        o.data.resize(size_);
        return std::move(o.data);
    }

private:
    Obj o;
    std::size_t size_ = 0;  // bytes written; o.data is longer, zero past them
    uint8_t* room(std::size_t n) {
        if (size_ + n > o.data.size()) [[unlikely]]
            grow(n);
        uint8_t* p = o.data.data() + size_;
        size_ += n;
        return p;
    }
    void grow(std::size_t n);
};

// Sorted, unique glyphs.
uint32_t coverage(Graph& g, const std::vector<GlyphId>& glyphs);
// Glyph -> class; class 0 entries are left out.
using ClassList = std::vector<std::pair<GlyphId, uint16_t>>;  // sorted by glyph, each glyph once
uint32_t class_def(Graph& g, const ClassList& classes);
uint32_t class_def(Graph& g, const std::map<GlyphId, uint16_t>& classes);

struct Device {
    int start = 0, end = 0;
    std::vector<int> deltas;
    // A variation index in place of the deltas: its deltas are in GDEF's variation store.
    bool variation = false;
    uint32_t var_index = 0;
};
std::optional<uint32_t> device(Graph& g, const std::optional<Device>& d);

struct Value {
    uint16_t format = 0;  // which fields are present
    int v[4] = {0, 0, 0, 0};
    std::optional<Device> dev[4];
    bool operator==(const Value& o) const;
    bool operator<(const Value& o) const;
};
// Writes the fields of `format` (the value may have fewer).
void write_value(Graph& g, Writer& w, const Value& v, uint16_t format);

struct Anchor {
    int x = 0, y = 0;
    std::optional<int> point;
    std::optional<Device> dx, dy;
    bool operator==(const Anchor& o) const;
};
std::optional<uint32_t> anchor(Graph& g, const std::optional<Anchor>& a);

}  // namespace quillery::fea::otl
