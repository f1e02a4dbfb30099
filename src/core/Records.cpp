#include "Records.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core::fs::detail {

namespace {

// A record is text, one field a line, "name value"; paths and bytes go as their length and
// then the bytes themselves, so that no byte a name may hold can break it. The last line is
// a digest of all before it: a record that does not end so is not one.
constexpr std::string_view kMagic = "Tegoplet record 1\n";

class Writer {
public:
    void number(const char* name, long long value) {
        out_ += name;
        out_ += ' ';
        out_ += std::to_string(value);
        out_ += '\n';
    }
    void bytes(const char* name, std::string_view value) {
        number(name, static_cast<long long>(value.size()));
        out_ += value;
        out_ += '\n';
    }
    void identity(const char* name, const Identity& id) {
        out_ += name;
        for (long long v :
             {static_cast<long long>(id.device), static_cast<long long>(id.inode), id.size,
              id.mtimeSec, id.mtimeNsec, id.ctimeSec, id.ctimeNsec, static_cast<long long>(id.mode),
              static_cast<long long>(id.owner), static_cast<long long>(id.links)}) {
            out_ += ' ';
            out_ += std::to_string(v);
        }
        out_ += '\n';
    }
    std::string finish() {
        number("check", static_cast<long long>(pageHash(out_) >> 1));
        return std::move(out_);
    }
    std::string out_{kMagic};
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    bool expect(std::string_view text) {
        if (in_.substr(0, text.size()) != text)
            return fail();
        in_.remove_prefix(text.size());
        return true;
    }
    // The value of a numeric field, which must come next.
    bool number(const char* name, long long* value) {
        if (!word(name))
            return false;
        if (!integer(value))
            return false;
        return expect("\n");
    }
    bool bytes(const char* name, std::string* value) {
        long long size = 0;
        if (!number(name, &size) || size < 0 || static_cast<unsigned long long>(size) > in_.size())
            return fail();
        value->assign(in_.substr(0, static_cast<std::size_t>(size)));
        in_.remove_prefix(static_cast<std::size_t>(size));
        return expect("\n");
    }
    bool identity(const char* name, Identity* id) {
        if (!word(name))
            return false;
        long long v[10];
        for (long long& x : v) {
            if (!expect(" ") || !integerNoSpace(&x))
                return false;
        }
        id->device = static_cast<unsigned long long>(v[0]);
        id->inode = static_cast<unsigned long long>(v[1]);
        id->size = v[2];
        id->mtimeSec = v[3];
        id->mtimeNsec = v[4];
        id->ctimeSec = v[5];
        id->ctimeNsec = v[6];
        id->mode = static_cast<unsigned>(v[7]);
        id->owner = static_cast<unsigned long long>(v[8]);
        id->links = static_cast<unsigned>(v[9]);
        return expect("\n");
    }
    // Whether the next field has this name, without taking it.
    bool next(const char* name) const {
        std::string_view n(name);
        return in_.substr(0, n.size()) == n && in_.size() > n.size() && in_[n.size()] == ' ';
    }
    std::string_view rest() const { return in_; }
    bool ok() const { return ok_; }

private:
    bool fail() {
        ok_ = false;
        return false;
    }
    bool word(const char* name) { return expect(name); }
    bool integer(long long* value) { return expect(" ") && integerNoSpace(value); }
    bool integerNoSpace(long long* value) {
        const char* begin = in_.data();
        auto [end, ec] = std::from_chars(begin, begin + in_.size(), *value);
        if (ec != std::errc() || end == begin)
            return fail();
        in_.remove_prefix(static_cast<std::size_t>(end - begin));
        return true;
    }

    std::string_view in_;
    bool ok_ = true;
};

const char* kindName(Record::Kind kind) {
    switch (kind) {
    case Record::Kind::Temp:
        return "temp";
    case Record::Kind::InPlace:
        return "in-place";
    case Record::Kind::Append:
        return "append";
    }
    return "";
}

bool isTag(std::string_view s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) &&
                      !std::isupper(static_cast<unsigned char>(c));
           });
}

constexpr std::string_view kDraftSuffix = ".next";

} // namespace

std::string serialize(const Record& r) {
    Writer w;
    w.bytes("kind", kindName(r.kind));
    w.number("phase", r.phase);
    w.bytes("target", r.target);
    if (r.targetExisted)
        w.identity("target-id", r.targetId);
    w.bytes("file", r.file);
    if (r.fileKnown)
        w.identity("file-id", r.fileId);
    w.number("old-size", r.oldSize);
    w.number("new-size", r.newSize);
    std::string pages(r.pages.size() * sizeof(std::uint64_t), '\0');
    if (!r.pages.empty())
        std::memcpy(pages.data(), r.pages.data(), pages.size());
    w.bytes("pages", pages);
    w.number("length", r.length);
    w.bytes("entry", r.entry);
    return w.finish();
}

std::optional<Record> parse(std::string_view bytes) {
    // The digest first: it covers everything before its own line.
    const std::size_t checkAt = bytes.rfind("check ");
    if (checkAt == std::string_view::npos || bytes.empty() || bytes.back() != '\n')
        return std::nullopt;
    {
        Reader check(bytes.substr(checkAt));
        long long sum = 0;
        if (!check.number("check", &sum) || !check.rest().empty() ||
            sum != static_cast<long long>(pageHash(bytes.substr(0, checkAt)) >> 1))
            return std::nullopt;
    }
    Reader in(bytes.substr(0, checkAt));
    Record r;
    std::string kind, pages;
    long long phase = 0;
    if (!in.expect(kMagic) || !in.bytes("kind", &kind) || !in.number("phase", &phase) ||
        !in.bytes("target", &r.target))
        return std::nullopt;
    if (kind == "temp")
        r.kind = Record::Kind::Temp;
    else if (kind == "in-place")
        r.kind = Record::Kind::InPlace;
    else if (kind == "append")
        r.kind = Record::Kind::Append;
    else
        return std::nullopt;
    r.phase = static_cast<int>(phase);
    if (in.next("target-id")) {
        r.targetExisted = true;
        if (!in.identity("target-id", &r.targetId))
            return std::nullopt;
    }
    if (!in.bytes("file", &r.file))
        return std::nullopt;
    if (in.next("file-id")) {
        r.fileKnown = true;
        if (!in.identity("file-id", &r.fileId))
            return std::nullopt;
    }
    if (!in.number("old-size", &r.oldSize) || !in.number("new-size", &r.newSize) ||
        !in.bytes("pages", &pages) || !in.number("length", &r.length) ||
        !in.bytes("entry", &r.entry) || !in.rest().empty() ||
        pages.size() % sizeof(std::uint64_t) != 0)
        return std::nullopt;
    r.pages.resize(pages.size() / sizeof(std::uint64_t));
    if (!pages.empty())
        std::memcpy(r.pages.data(), pages.data(), pages.size());
    // Only an absolute path was ever written down.
    if (r.target.empty() || r.target.front() != '/')
        return std::nullopt;
    return r;
}

Journal::Journal(const StateFolder& state, const char* kind)
    : folder_(state.fd()), name_(std::string(kind) + "-" + randomTag()) {}

Journal::~Journal() {
    if (!kept_)
        remove();
}

bool Journal::write(const Record& record) {
    const std::string bytes = serialize(record);
    // A fresh name each time: a settler of another instance may be taking away a draft
    // it found unlocked in the moment before this one locked it.
    std::string draft;
    Fd next;
    for (int attempt = 0; attempt < 10 && !next; ++attempt) {
        draft = name_ + "-" + randomTag() + std::string(kDraftSuffix);
        next = createLocked(folder_, draft, O_RDWR, 0600);
        if (!next && errno != EEXIST)
            return false;
    }
    if (!next)
        return false;
    if (!writeAll(next.get(), bytes) || ::fdatasync(next.get()) != 0 ||
        ::renameat(folder_, draft.c_str(), folder_, name_.c_str()) != 0 || ::fsync(folder_) != 0) {
        const int error = errno;
        ::unlinkat(folder_, draft.c_str(), 0);
        errno = error;
        return false;
    }
    // The lock goes over with the file: the record is never unheld while this lives.
    fd_ = std::move(next);
    return true;
}

void Journal::remove() noexcept {
    if (!fd_)
        return;
    ::unlinkat(folder_, name_.c_str(), 0);
    ::fsync(folder_);
    fd_.reset();
}

bool isRecordName(std::string_view name) {
    for (std::string_view prefix : {std::string_view("save-"), std::string_view("append-")})
        if (name.substr(0, prefix.size()) == prefix && isTag(name.substr(prefix.size())))
            return true;
    return false;
}

bool isRecordDraft(std::string_view name) {
    // "<record>-<tag>.next"
    const std::size_t tail = 1 + 16 + kDraftSuffix.size();
    return name.size() > tail && name.substr(name.size() - kDraftSuffix.size()) == kDraftSuffix &&
           name[name.size() - tail] == '-' && isTag(name.substr(name.size() - tail + 1, 16)) &&
           isRecordName(name.substr(0, name.size() - tail));
}

} // namespace core::fs::detail
