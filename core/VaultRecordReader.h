#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileStatus.h"
#include "core/VaultFile.h"
#include "core/VaultKey.h"

// Opening a vault without ever holding its whole text: the file is read and decrypted
// a piece at a time, and each record is copied out as soon as its end has been read, so that
// what is held at once is the records and one piece of text, not the text beside them.

// The records of a vault text, read from its pieces in order: the same records, in the same
// order, as SplitRecords gives for the whole text, and the same verdict as IsVaultText.
class RecordStreamSplitter {
public:
    RecordStreamSplitter() = default;
    ~RecordStreamSplitter();
    RecordStreamSplitter(const RecordStreamSplitter&) = delete;
    RecordStreamSplitter& operator=(const RecordStreamSplitter&) = delete;

    // The next piece of the text.
    void Append(std::string_view piece);
    // Room for the next `size` bytes of text, for a caller that writes (decrypts) the piece
    // straight into the splitter; Commit then says how much of it is text.
    char* PrepareRoom(std::size_t size);
    // The first `length` bytes of the room are the next piece of the text; the rest of the
    // `written` bytes held plaintext that is not text, and are wiped.
    void Commit(std::size_t length, std::size_t written);
    // The text has ended: the records still open are read to its end.
    void Finish();

    // After Finish: whether the text's Version value is not empty.
    bool IsVault() const { return m_bVersionFound; }
    // The text's Version value, trimmed (empty until it is found).
    const std::string& Version() const { return m_strVersion; }
    // The records read so far; the caller takes them over.
    std::vector<std::string>& Records() { return m_records; }

private:
    // Positions are counted from the start of the whole text; the buffer holds it from m_nBase
    // on, at m_nStart.
    static constexpr std::size_t kNone = std::string_view::npos;
    // The first of `positions` at or after `from`, kNone when the whole text has none, or
    // kMore when the text read so far cannot tell. `from` only grows from call to call.
    static constexpr std::size_t kMore = kNone - 1;

    // Tag positions in text order, taken from the front.
    class PositionQueue {
    public:
        void Push(std::size_t position) { m_positions.push_back(position); }
        // Drops the positions before `from`; the first one left, or kNone when none is left.
        std::size_t FirstAt(std::size_t from);

    private:
        std::vector<std::size_t> m_positions;
        std::size_t m_nHead = 0;
    };
    std::size_t NextAt(PositionQueue& positions, std::size_t from) const;

    void ScanTags(bool final);
    void SearchVersion(bool final);
    void ReadRecords();
    void DropReadText();
    std::string_view Text(std::size_t from, std::size_t to) const;
    std::string_view HeldText() const;

    // The text read but not yet dropped; what lies before it in the buffer was text, and is
    // wiped before the buffer is written again or freed.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_nCapacity = 0;
    std::size_t m_nStart = 0;
    std::size_t m_nSize = 0;
    std::size_t m_nBase = 0;
    std::size_t m_nScanned = 0;  // every record tag starting before this is known
    bool m_bFinished = false;
    // Record tags: an exact "</Entry>" ends a record, "<entry>" and "</entry>" in any case
    // enclose its text.
    PositionQueue m_ends;
    PositionQueue m_openings;
    PositionQueue m_closings;
    std::size_t m_nRemaining = 0;  // where the text after the last record read starts
    bool m_bRecordsDone = false;
    std::vector<std::string> m_records;

    // The search for the Version value: its opening tag from m_nVersionFrom on, then its
    // closing tag after m_nVersionValue.
    bool m_bVersionDecided = false;
    bool m_bVersionFound = false;
    std::string m_strVersion;
    std::size_t m_nVersionFrom = 0;
    std::size_t m_nVersionValue = kNone;
};

// What reading a vault's records gives: whether the text is a vault (its Version value is not
// empty) and its records in document order. Records are wiped when they go.
struct VaultRecords {
    bool isVault = false;
    // The text held a zero byte before its end. The program never writes one, so such a text
    // was cut or altered: the records read up to it are not the vault.
    bool endedEarly = false;
    std::vector<std::string> records;
    // The text's Version value: it tells the text's revision and encoding.
    std::string version;

    VaultRecords() = default;
    VaultRecords(VaultRecords&&) = default;
    VaultRecords& operator=(VaultRecords&&) = default;
    ~VaultRecords();
};

// How much of the file is read and decrypted at a time.
inline constexpr std::size_t kVaultPieceBytes = 1 << 20;

// Reads the legacy vault at `path` (AES-256-CBC, no header) as LoadDatabase would, and splits
// its text into records as it goes. A file that cannot be read, an empty file, a length that
// is no multiple of 16 and a padding that does not check out (a wrong password, a damaged
// file) give no records and no vault, as they give no text. `pieceBytes` is rounded up to
// whole cipher blocks.
FileStatus ReadVaultRecords(const std::string& path, const std::string& password, VaultRecords& out,
                            std::size_t pieceBytes = kVaultPieceBytes);

// Reads the vault at `path` in whichever format it is and splits its text into records as it
// decrypts it, a piece at a time straight into the splitter; the outcome is that of
// ReadVaultFile. A format-2 file's tag is verified before any record is handed out: when it
// fails, every record read is wiped and none is given. `key` and `derive` serve as for
// ReadVaultFile. `records` is left empty unless the result is Read.
VaultRead ReadVaultFileRecords(const std::string& path, const std::string& password, VaultRecords& records,
                               std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive = {},
                               std::size_t pieceBytes = kVaultPieceBytes);
