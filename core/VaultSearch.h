#pragma once

#include "core/RecordList.h"
#include "core/VaultTextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Finding entries by what they hold, as the user types: the window's search box and
// `karvola-cli search` share this one language and this one matcher.
//
// A query is words separated by white space; an entry matches when every word matches it, in
// any order. A word matches when it is part of the entry's description, user name, web site,
// notes or category (a credit card: its description, category, bank and name on the card),
// without regard to case or accents: "zurich" finds "Zürich", "strasse" finds "Straße".
//   -word           the entry must not match the word
//   "two words"     a phrase: the words next to each other, in this order
//   user:word  url:word  notes:word  cat:word  desc:word
//                   the word must be part of that one field (a phrase may follow the colon)
//   is:expired      the password has expired
//   is:expired:30   the password has expired or expires within 30 days
// Passwords and card numbers are searched only by an index built to hold them.

// Text folded for matching: case folded, accents and other combining marks removed, every
// run of white space or control characters one space, none at either end. The text is read
// in `encoding`; the result is UTF-8.
std::string FoldForSearch(std::string_view text, VaultTextEncoding encoding);

// The fields a word may be limited to.
enum class SearchField : std::uint8_t {
    Description,
    Category,
    UserName,
    WebSite,
    Notes,
    Bank,
    NameOnCard,
    Password,    // searched only by an index that holds secrets
    CardNumber,  // the same
};

struct SearchTerm {
    enum class Kind : std::uint8_t { Text, Expired };
    Kind kind = Kind::Text;
    bool excluded = false;             // "-": the entry must not match
    std::optional<SearchField> field;  // a prefix limits the word to one field
    std::string text;                  // Text: folded (FoldForSearch), never empty
    int withinDays = 0;                // Expired: also those that expire within so many days

    bool operator==(const SearchTerm&) const = default;
};

struct SearchQuery {
    std::vector<SearchTerm> terms;

    // Nothing to look for: every entry matches (the full tree).
    bool IsEmpty() const { return terms.empty(); }
    bool operator==(const SearchQuery&) const = default;
};

// Reads a query typed as UTF-8. Nothing in it is an error: a prefix the language does not know
// is part of the word ("https://x" is a word), an unclosed quote runs to the end (as it does
// while the user types it), and a word that folds to nothing is left out.
SearchQuery ParseSearchQuery(std::string_view utf8Query);

// Where a match stands in the tree: the category's place among the tree's categories and the
// entry's among the category's entries.
struct SearchHit {
    std::uint32_t category;
    std::uint32_t entry;

    bool operator==(const SearchHit&) const = default;
};

// The folded text of every entry of a tree, made once per record list so that each keystroke
// only compares. It walks the tree's entries (what the record list hides stays hidden) and
// keeps no pointer into the records. Folded notes, and passwords when asked for, are
// overwritten before the index lets them go.
class VaultSearchIndex {
public:
    VaultSearchIndex() = default;
    // withSecrets: passwords and card numbers are folded too and every word is matched
    // against them as well.
    VaultSearchIndex(std::span<const RecordTreeCategory> tree, const std::vector<std::string>& records,
                     VaultTextEncoding encoding, bool withSecrets);
    ~VaultSearchIndex();
    VaultSearchIndex(VaultSearchIndex&& other) noexcept;
    VaultSearchIndex& operator=(VaultSearchIndex&& other) noexcept;
    VaultSearchIndex(const VaultSearchIndex&) = delete;
    VaultSearchIndex& operator=(const VaultSearchIndex&) = delete;

    // The entries that match, in tree order; expiry is measured against nowSeconds (seconds
    // since 1970 UTC). An empty query matches every entry.
    std::vector<SearchHit> Find(const SearchQuery& query, long long nowSeconds) const;

    bool HoldsSecrets() const { return m_bHoldsSecrets; }
    std::size_t EntryCount() const { return m_entries.size(); }

private:
    static constexpr std::size_t kFieldCount = 9;
    // One entry: its fields' folded texts stand one after another in m_text, each followed by
    // a separator no folded word holds, so that no word matches across two fields.
    struct Entry {
        SearchHit place;
        std::uint32_t fieldStart[kFieldCount + 1];  // the category's slot stays empty here
        long long expiresAt;                        // seconds since 1970; never: the largest value
    };

    bool Matches(const Entry& entry, const SearchTerm& term, std::span<const char> categoryHits,
                 long long nowSeconds) const;
    void Wipe();

    std::vector<Entry> m_entries;
    std::string m_text;
    std::vector<std::string> m_categories;  // folded category names, by tree place
    bool m_bHoldsSecrets = false;
};

// The tree that shows only the hits: each category that holds one, in its place, with the
// hits among its entries.
std::vector<RecordTreeCategory> MatchingTree(std::span<const RecordTreeCategory> tree, std::span<const SearchHit> hits);
