#include "core/VaultRecordReader.h"

#include "core/AsciiCase.h"
#include "core/Rijndael.h"
#include "core/SecureWipe.h"
#include "core/TagScan.h"
#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include <unistd.h>

namespace {

constexpr std::string_view kOpening = "<entry>";
constexpr std::string_view kClosing = "</entry>";
constexpr std::string_view kExactClosing = "</Entry>";
constexpr std::string_view kVersionOpening = "<version>";
constexpr std::string_view kVersionClosing = "</version>";
constexpr std::size_t kBlock = CRijndaelCipher::kBlockSize;

// Reads exactly `size` bytes; false on an error or when the file ends early.
bool ReadExactly(int fd, char* buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A buffer of secrets, wiped when it goes.
struct WipedBuffer {
    explicit WipedBuffer(std::size_t size) : bytes(size, '\0') {}
    ~WipedBuffer() { SecureWipe(bytes); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
    std::string bytes;
};

// Decrypts the legacy vault file open at `fd` (`size` bytes) a piece at a time and hands the
// text to `splitter` up to its first zero byte. CBC can start at any block with the block
// before it as the initialisation vector, so each piece is decrypted on its own; the last
// block of a piece is decrypted again with the next, since only the file's last block holds
// the padding. True when the whole file decrypted and its padding checked out.
bool DecryptInPieces(int fd, std::size_t size, std::string_view password, std::size_t pieceBytes,
                     RecordStreamSplitter& splitter, FileStatus& status, bool& endedEarly)
{
    if (size == 0 || size % kBlock != 0)
        return false;
    WipedBuffer key(32);
    std::memcpy(key.Data(), password.data(), std::min<std::size_t>(password.size(), 32));
    const std::size_t piece = std::max<std::size_t>(2 * kBlock, (pieceBytes + kBlock - 1) / kBlock * kBlock);
    std::string cipherText(piece, '\0');  // ciphertext: nothing to wipe
    unsigned char chain[kBlock] = {};
    std::size_t held = 0;
    std::size_t readSoFar = 0;
    bool textEnded = false;
    CRijndaelCipher cipher;
    for (;;) {
        const std::size_t wanted = std::min(piece - held, size - readSoFar);
        if (!ReadExactly(fd, cipherText.data() + held, wanted)) {
            status = FileStatus::FromErrno(errno);
            return false;
        }
        held += wanted;
        readSoFar += wanted;
        const bool last = readSoFar == size;
        if (cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, key.Data(), CRijndaelCipher::Key32Bytes,
                         chain) != CRijndaelCipher::Success)
            return false;
        if (!textEnded) {
            // Decrypted where the splitter reads it, so the text is neither copied nor held twice.
            char* const room = splitter.PrepareRoom(held);
            const int result = cipher.DecryptPadded(reinterpret_cast<const unsigned char*>(cipherText.data()),
                                                    static_cast<int>(held), reinterpret_cast<unsigned char*>(room));
            if (last && result < 0) {
                splitter.Commit(0, held);
                return false;  // a wrong password or a damaged file: no text at all
            }
            // Before the last piece every block but the last is text, whatever its padding says.
            const std::size_t text = last ? static_cast<std::size_t>(result) : held - kBlock;
            const void* zero = std::memchr(room, '\0', text);
            const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - room) : text;
            splitter.Commit(length, held);
            textEnded = zero != nullptr;
            endedEarly = textEnded;
        } else if (last) {
            // The text ended early, but a wrong password still shows in the padding.
            WipedBuffer plainText(held);
            if (cipher.DecryptPadded(reinterpret_cast<const unsigned char*>(cipherText.data()), static_cast<int>(held),
                                     plainText.Data()) < 0)
                return false;
        }
        if (last)
            return true;
        std::memcpy(chain, cipherText.data() + held - 2 * kBlock, kBlock);
        std::memmove(cipherText.data(), cipherText.data() + held - kBlock, kBlock);
        held = kBlock;
    }
}

// Reads up to `size` bytes at `offset` without moving the file's position; how many were read,
// or -1 on an error.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, std::size_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Decrypts the format-2 file open at `fd` (`size` bytes, its header already read and its key
// at hand) a piece at a time into `splitter`, the tag taking in the ciphertext as it goes.
// Read when the tag verified; the records the splitter holds may be used only then.
VaultReadResult DecryptFormat2InPieces(int fd, std::size_t size, const unsigned char* header, const VaultKey& key,
                                       std::size_t pieceBytes, RecordStreamSplitter& splitter, FileStatus& status)
{
    Format2Stream stream(key, header, Format2Stream::Direction::Decrypt);
    if (!stream.Ready())
        return VaultReadResult::NoMemory;
    const std::size_t length = size - kFormat2HeaderBytes - kFormat2TagBytes;
    const std::size_t piece = std::max<std::size_t>(pieceBytes, 64);
    std::string cipherText(std::min(piece, std::max<std::size_t>(length, 1)), '\0');  // ciphertext: nothing to wipe
    for (std::size_t done = 0; done < length;) {
        const std::size_t wanted = std::min(cipherText.size(), length - done);
        if (!ReadExactly(fd, cipherText.data(), wanted)) {
            status = FileStatus::FromErrno(errno);
            return VaultReadResult::FileError;
        }
        // Decrypted where the splitter reads it, so the text is neither copied nor held twice.
        char* const room = splitter.PrepareRoom(wanted);
        if (!stream.Update(reinterpret_cast<const unsigned char*>(cipherText.data()),
                           reinterpret_cast<unsigned char*>(room), wanted)) {
            splitter.Commit(0, wanted);
            return VaultReadResult::NoMemory;
        }
        splitter.Commit(wanted, wanted);
        done += wanted;
    }
    unsigned char tag[kFormat2TagBytes];
    if (!ReadExactly(fd, reinterpret_cast<char*>(tag), sizeof tag)) {
        status = FileStatus::FromErrno(errno);
        return VaultReadResult::FileError;
    }
    // A wrong password, or some byte of the file was changed.
    return stream.Verify(tag) ? VaultReadResult::Read : VaultReadResult::WrongPassword;
}

void WipeRecords(std::vector<std::string>& records)
{
    for (std::string& record : records)
        SecureWipe(record);
    records.clear();
}

}  // namespace

RecordStreamSplitter::~RecordStreamSplitter()
{
    if (m_buffer)
        SecureWipe(m_buffer.get(), m_nCapacity);
    for (std::string& record : m_records)
        SecureWipe(record);
}

std::size_t RecordStreamSplitter::PositionQueue::FirstAt(std::size_t from)
{
    while (m_nHead < m_positions.size() && m_positions[m_nHead] < from)
        ++m_nHead;
    if (m_nHead == m_positions.size()) {
        m_positions.clear();
        m_nHead = 0;
        return kNone;
    }
    // Positions taken are let go now and then, so that a queue that never empties stays short.
    if (m_nHead >= 1024 && 2 * m_nHead >= m_positions.size()) {
        m_positions.erase(m_positions.begin(), m_positions.begin() + static_cast<std::ptrdiff_t>(m_nHead));
        m_nHead = 0;
    }
    return m_positions[m_nHead];
}

std::string_view RecordStreamSplitter::HeldText() const
{
    return std::string_view(m_buffer.get() + m_nStart, m_nSize);
}

std::string_view RecordStreamSplitter::Text(std::size_t from, std::size_t to) const
{
    return HeldText().substr(from - m_nBase, to - from);
}

char* RecordStreamSplitter::PrepareRoom(std::size_t size)
{
    DropReadText();
    if (m_nStart + m_nSize + size <= m_nCapacity)
        return m_buffer.get() + m_nStart + m_nSize;
    const std::size_t used = m_nStart + m_nSize;
    if (m_nSize + size <= m_nCapacity) {
        // The text still held moves to the front; everything after it is wiped before the
        // next piece is written there.
        std::memmove(m_buffer.get(), m_buffer.get() + m_nStart, m_nSize);
        SecureWipe(m_buffer.get() + m_nSize, used - m_nSize);
    } else {
        // Room for a record longer than a piece too, without growing at every piece.
        const std::size_t capacity = std::max(2 * m_nCapacity, m_nSize + size + size / 8 + 4096);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (m_nSize > 0)
            std::memcpy(grown.get(), m_buffer.get() + m_nStart, m_nSize);
        if (m_buffer)
            SecureWipe(m_buffer.get(), m_nCapacity);
        m_buffer = std::move(grown);
        m_nCapacity = capacity;
    }
    m_nStart = 0;
    return m_buffer.get() + m_nSize;
}

void RecordStreamSplitter::Commit(std::size_t length, std::size_t written)
{
    char* const room = m_buffer.get() + m_nStart + m_nSize;
    if (written > length)
        SecureWipe(room + length, written - length);
    if (m_bFinished || length == 0)
        return;
    m_nSize += length;
    ScanTags(false);
    SearchVersion(false);
    ReadRecords();
}

void RecordStreamSplitter::Append(std::string_view piece)
{
    if (m_bFinished || piece.empty())
        return;
    char* const room = PrepareRoom(piece.size());
    std::memcpy(room, piece.data(), piece.size());
    Commit(piece.size(), piece.size());
}

void RecordStreamSplitter::Finish()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    ScanTags(true);
    SearchVersion(true);
    ReadRecords();
}

void RecordStreamSplitter::ScanTags(bool final)
{
    const std::size_t end = m_nBase + m_nSize;
    // A tag that may still go on in the next piece is scanned with it.
    const std::size_t limit = final ? end : (end >= kClosing.size() ? end - kClosing.size() + 1 : 0);
    const std::size_t from = std::max(m_nScanned, m_nBase);
    if (from < limit) {
        tagscan::ForEachRecordTagCandidate(Text(from, end), [&](std::size_t offset) {
            const std::size_t pos = from + offset;
            if (pos >= limit)
                return false;
            const std::string_view rest = Text(pos, std::min(end, pos + kClosing.size()));
            if (rest[1] == '/') {
                if (EqualsIgnoringCase(rest.substr(0, kClosing.size()), kClosing)) {
                    m_closings.Push(pos);
                    if (rest.substr(0, kExactClosing.size()) == kExactClosing)
                        m_ends.Push(pos);
                }
            } else if (EqualsIgnoringCase(rest.substr(0, kOpening.size()), kOpening)) {
                m_openings.Push(pos);
            }
            return true;
        });
    }
    m_nScanned = std::max(m_nScanned, limit);
}

std::size_t RecordStreamSplitter::NextAt(PositionQueue& positions, std::size_t from) const
{
    const std::size_t next = positions.FirstAt(from);
    if (next != kNone)
        return next;
    return m_bFinished ? kNone : kMore;
}

void RecordStreamSplitter::ReadRecords()
{
    while (!m_bRecordsDone) {
        // As the whole text is split: each exact "</Entry>" ends a record, and the record is
        // the Entry value of the text after the previous one, which may reach beyond it.
        const std::size_t end = NextAt(m_ends, m_nRemaining);
        if (end == kMore)
            return;
        if (end == kNone) {
            m_bRecordsDone = true;
            return;
        }
        const std::size_t open = NextAt(m_openings, m_nRemaining);
        if (open == kMore)
            return;
        std::string_view record;
        if (open != kNone) {
            const std::size_t valueStart = open + kOpening.size();
            const std::size_t close = NextAt(m_closings, valueStart);
            if (close == kMore)
                return;
            if (close != kNone)
                record = tagscan::TrimmedValue(Text(valueStart, close));
        }
        m_records.emplace_back(record);
        m_nRemaining = end + kExactClosing.size();
    }
}

void RecordStreamSplitter::SearchVersion(bool final)
{
    while (!m_bVersionDecided) {
        const std::string_view text = HeldText();
        const std::string_view tag = m_nVersionValue == kNone ? kVersionOpening : kVersionClosing;
        const std::size_t at = FindIgnoringCase(text, tag, m_nVersionFrom - m_nBase);
        if (at == std::string_view::npos) {
            if (final) {
                m_bVersionDecided = true;
            } else if (text.size() >= tag.size()) {
                // The tag may begin in what was read last.
                m_nVersionFrom = std::max(m_nVersionFrom, m_nBase + text.size() - tag.size() + 1);
            }
            return;
        }
        if (m_nVersionValue == kNone) {
            m_nVersionValue = m_nBase + at + tag.size();
            m_nVersionFrom = m_nVersionValue;
            continue;
        }
        m_strVersion = std::string(tagscan::TrimmedValue(Text(m_nVersionValue, m_nBase + at)));
        m_bVersionFound = !m_strVersion.empty();
        m_bVersionDecided = true;
    }
}

void RecordStreamSplitter::DropReadText()
{
    // Kept: what a record still to be read may hold, what the version search still needs,
    // and what the tag scan has not passed. What is dropped stays in the buffer until the
    // buffer is written again, and is wiped before that.
    std::size_t keep = std::min(m_nRemaining, m_nScanned);
    if (!m_bVersionDecided)
        keep = std::min(keep, m_nVersionValue == kNone ? m_nVersionFrom : m_nVersionValue);
    if (keep <= m_nBase)
        return;
    const std::size_t drop = std::min(keep - m_nBase, m_nSize);
    m_nStart += drop;
    m_nSize -= drop;
    m_nBase += drop;
}

VaultRecords::~VaultRecords()
{
    for (std::string& record : records)
        SecureWipe(record);
}

FileStatus ReadVaultRecords(const std::string& path, const std::string& password, VaultRecords& out,
                            std::size_t pieceBytes)
{
    out.isVault = false;
    out.endedEarly = false;
    for (std::string& record : out.records)
        SecureWipe(record);
    out.records.clear();
    try {
        RecordStreamSplitter splitter;
        bool whole = false;
        const FileStatus status = ReadVaultFileWith(path, [&](int fd, std::size_t size) {
            FileStatus readStatus = FileStatus::Ok();
            whole = DecryptInPieces(fd, size, password, pieceBytes, splitter, readStatus, out.endedEarly);
            return readStatus;
        });
        if (!status.IsOk() || !whole)
            return status;
        splitter.Finish();
        out.isVault = splitter.IsVault();
        if (out.isVault)
            out.records = std::move(splitter.Records());
        return status;
    } catch (const std::exception&) {
        for (std::string& record : out.records)
            SecureWipe(record);
        out.records.clear();
        out.isVault = false;
        return FileStatus::FromErrno(ENOMEM);
    }
}

namespace {

// A format-2 vault whose key the whole file must pick (a non-ASCII password: its UTF-8 and its
// Windows-1252 bytes differ) is read as one text, then split.
VaultRead ReadWholeFormat2Records(const std::string& path, const std::string& password, VaultRecords& records,
                                  std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive)
{
    std::string text;
    VaultRead read = ReadVaultFile(path, password, text, key, derive);
    if (read.IsRead()) {
        records.records = SplitRecords(text);
        records.isVault = true;
        records.version = GetTagValue(text, Tag::Version);
    }
    SecureWipe(text);
    return read;
}

}  // namespace

VaultRead ReadVaultFileRecords(const std::string& path, const std::string& password, VaultRecords& records,
                               std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive, std::size_t pieceBytes)
{
    records.isVault = false;
    records.endedEarly = false;
    WipeRecords(records.records);
    VaultRead read;
    try {
        RecordStreamSplitter splitter;
        bool wholeLegacy = false;
        bool wholeFileKey = false;
        read.file = ReadVaultFileWith(path, [&](int fd, std::size_t size) {
            FileStatus status = FileStatus::Ok();
            char header[kFormat2HeaderBytes];
            const ssize_t got = ReadAt(fd, header, sizeof header, 0);
            if (got < 0)
                return FileStatus::FromErrno(errno);
            const std::string_view head(header, static_cast<std::size_t>(got));
            if (!IsFormat2File(head)) {
                read.format = VaultFormat::Legacy;
                wholeLegacy = DecryptInPieces(fd, size, password, pieceBytes, splitter, status, records.endedEarly);
                read.result = wholeLegacy ? VaultReadResult::Read : VaultReadResult::WrongPassword;
                return status;
            }
            read.format = VaultFormat::Format2;
            const std::optional<Format2Header> parsed = ReadFormat2Header(head, size);
            if (!parsed) {
                read.result = VaultReadResult::BadHeader;
                return status;
            }
            if (NeedsWholeFileForKey(*parsed, password, key)) {
                wholeFileKey = true;  // read below as one text: the tag picks the password's bytes
                return status;
            }
            read.result = KeyForHeader(*parsed, password, key, derive);
            if (read.result != VaultReadResult::Read)
                return status;
            if (::lseek(fd, static_cast<off_t>(kFormat2HeaderBytes), SEEK_SET) < 0)
                return FileStatus::FromErrno(errno);
            read.result = DecryptFormat2InPieces(fd, size, reinterpret_cast<const unsigned char*>(header), *key,
                                                 pieceBytes, splitter, status);
            return status;
        });
        if (!read.file.IsOk()) {
            read.result = VaultReadResult::FileError;
            return read;
        }
        if (wholeFileKey)
            return ReadWholeFormat2Records(path, password, records, key, derive);
        if (!read.IsRead())
            return read;  // the splitter wipes what it read
        splitter.Finish();
        records.isVault = splitter.IsVault();
        records.version = splitter.Version();
        if (read.format == VaultFormat::Legacy) {
            // A legacy text that fails the version test was read with a wrong password; one
            // that ends at a zero byte before its end was cut or altered.
            if (!records.isVault)
                read.result = VaultReadResult::WrongPassword;
            else if (records.endedEarly)
                read.result = VaultReadResult::Damaged;
        } else if (!records.isVault) {
            // Authenticated, so written with this key: a text that is no vault was never ours.
            read.result = VaultReadResult::Damaged;
        }
        if (read.IsRead())
            records.records = std::move(splitter.Records());
        return read;
    } catch (const std::exception&) {
        WipeRecords(records.records);
        records.isVault = false;
        read.result = VaultReadResult::NoMemory;
        return read;
    }
}
