#pragma once

#include "FileLayer.h"
#include "StateFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Records of saves and appends under way, kept in the state folder, so that what a killed
// run leaves is found by what it wrote down first, never by looking at what lies about.
namespace core::fs::detail {

struct Record {
    enum class Kind { Temp, InPlace, Append };
    // A save in place: the backup is being made (the file not touched yet), then the new
    // bytes are being written.
    static constexpr int kMakingBackup = 0, kWriting = 2;
    // A save through a temporary file: named before it exists, then known by its identity.
    static constexpr int kPlanned = 0, kCreated = 1;

    Kind kind = Kind::Temp;
    int phase = 0;
    std::string target; // the file saved or appended to: an absolute path without links
    bool targetExisted = false;
    Identity targetId; // as it was when the record was written
    std::string file;  // Temp: the temporary file's absolute path; InPlace: the backup's name
                       // in the state folder
    bool fileKnown = false;
    Identity fileId;
    long long oldSize = 0, newSize = 0; // InPlace
    std::vector<std::uint64_t> pages;   // InPlace, writing: pageHash of each piece of the new bytes
    long long length = 0;               // Append: the file's length before the append
    std::string entry;                  // Append: every byte the append is adding
};

std::string serialize(const Record& record);
std::optional<Record> parse(std::string_view bytes);

// The record file of one save or append. Each write replaces it whole (a new file, synced,
// renamed over the old one, the folder synced), so that a kill or a power cut leaves the
// last complete one. The record is locked while its run lives: a record that no one holds
// is one a killed run left. Unless kept, it is removed when this goes: a run that ended,
// well or not, has nothing left to settle.
class Journal {
public:
    Journal(const StateFolder& state, const char* kind);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    // False with errno set when it could not be written; the previous one then stands.
    bool write(const Record& record);
    void remove() noexcept;
    // Leaves the record for the next save or start: what it names could not be settled now.
    void keep() noexcept { kept_ = true; }

private:
    int folder_;
    std::string name_;
    Fd fd_;
    bool kept_ = false;
};

// "save-" or "append-" and sixteen hex digits: the names of records.
bool isRecordName(std::string_view name);
// A record's file being written, before it is renamed into place.
bool isRecordDraft(std::string_view name);

// Settles what every record that no live run holds names (Settle.cpp): a temporary file is
// removed, a backup put back or dropped, an append cut back to whole entries. Only at start
// is a file that was changed after its save was killed settled, by keeping both: the old
// bytes go beside it, and notices get the words to tell the user so.
void settleRecords(const StateFolder& state, bool atStart, std::vector<std::string>* notices);

// Puts a backup's bytes back into the file it was made of, synced.
bool putBack(int backup, int target, long long size);

} // namespace core::fs::detail
