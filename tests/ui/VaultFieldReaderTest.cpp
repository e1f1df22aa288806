// Text of every language through the window's edge: UTF-8 vaults take any Unicode text in NFC
// and refuse control characters; a legacy vault refuses what its code page cannot hold. Either
// way one message names every refused field once, never a secret's characters, and the focus
// goes to the first.

#include "ui/Dialog.h"
#include "ui/UiScript.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>

namespace {

// The scripts of the world, as typed (the combining marks in NFD) and as stored (NFC UTF-8).
struct ScriptCase {
    // Used for SCOPED_TRACE and also matched as a string to single out the NFD case, so renaming
    // that entry changes what the test checks.
    const char* name;
    QString typed;
    std::string stored;
};

// The zero-width joiners between the emoji stay in the stored text.
const ScriptCase kScripts[] = {
    {"Cyrillic", QStringLiteral(u"Почта Пароль"),
     "\u041F\u043E\u0447\u0442\u0430 \u041F\u0430\u0440\u043E\u043B\u044C"},
    {"Greek", QStringLiteral(u"Κωδικός"), "\u039A\u03C9\u03B4\u03B9\u03BA\u03CC\u03C2"},
    {"CJK", QStringLiteral(u"密码 パスワード 비밀번호"),
     "\u5BC6\u7801 \u30D1\u30B9\u30EF\u30FC\u30C9 \uBE44\uBC00\uBC88\uD638"},
    {"Arabic", QStringLiteral(u"كلمة السر"), "\u0643\u0644\u0645\u0629 \u0627\u0644\u0633\u0631"},
    {"Hebrew", QStringLiteral(u"סיסמה"), "\u05E1\u05D9\u05E1\u05DE\u05D4"},
    {"emoji with joiners", QStringLiteral(u"👩‍💻 👨‍👩‍👧"),
     "\U0001F469\u200D\U0001F4BB \U0001F468\u200D\U0001F469\u200D\U0001F467"},
    {"combining marks typed as NFD", QStringLiteral(u"Cafe\u0301 E\u0301mile"), "Caf\u00E9 \u00C9mile"},
    {"a 4-byte character at the end", QStringLiteral(u"key 🔑"), "key \U0001F511"},
};

// FromVault gives back the NFC form, so it is compared with the normalised typed text rather than
// the typed text itself.
TEST(VaultFieldReaderTest, Utf8VaultsStoreEveryScriptInNfcAndShowItBack)
{
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> stored = ToVault(c.typed, VaultTextEncoding::Utf8);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, c.stored);
        EXPECT_EQ(FromVault(*stored, VaultTextEncoding::Utf8), c.typed.normalized(QString::NormalizationForm_C));
        EXPECT_TRUE(UnstorableCharacters(c.typed, VaultTextEncoding::Utf8).isEmpty());
        // A legacy vault cannot hold any of them (the accented Latin of the NFD case aside).
        if (std::string(c.name) != "combining marks typed as NFD") {
            EXPECT_FALSE(ToVault(c.typed, VaultTextEncoding::Cp1252).has_value());
        }
    }
}

TEST(VaultFieldReaderTest, Utf8VaultsRefuseControlCharactersOnly)
{
    // Tab, carriage return and line feed pass. BEL, ESC, the C1 NEL, DEL and a lone surrogate are
    // each refused and listed as a single item.
    EXPECT_EQ(ToVault(QStringLiteral(u"one\r\n\ttwo"), VaultTextEncoding::Utf8),
              std::optional<std::string>("one\r\n\ttwo"));
    for (const QString& text : {QStringLiteral(u"bell\u0007"), QStringLiteral(u"\u001B[2J"),
                                QStringLiteral(u"c1 \u0085"), QStringLiteral(u"del \u007F"), QString(QChar(0xD800))}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ToVault(text, VaultTextEncoding::Utf8).has_value());
        EXPECT_EQ(UnstorableCharacters(text, VaultTextEncoding::Utf8).size(), 1);
    }
    // Repeated control characters are listed once, in first-seen order.
    EXPECT_EQ(UnstorableCharacters(QStringLiteral(u"a\u0007b\u0007\u001B"), VaultTextEncoding::Utf8),
              (QStringList{QStringLiteral("U+0007"), QStringLiteral("U+001B")}));
    // Well-formed UTF-8 shows as it is; the open vault's encoding is the default.
    SetOpenVaultTextEncoding(VaultTextEncoding::Utf8);
    EXPECT_EQ(FromVault("\u041F"), QStringLiteral(u"П"));
    // Setting the legacy reading back last matters, because the one-argument FromVault calls in
    // the other tests of this program expect one character per byte.
    SetOpenVaultTextEncoding(VaultTextEncoding::Cp1252);
    EXPECT_EQ(FromVault("\xE9"), QStringLiteral(u"é"));
}

// A dialog of four boxes, the third a password box.
class ReaderDialog : public CDialog {
public:
    static constexpr int IDD = 9000;
    ReaderDialog() : CDialog(IDD)
    {
        AddEdit(kCategory);
        AddEdit(kDescription);
        AddEdit(kPassword, true);
        AddEdit(kNotes);
    }
    // Ids 1 to 4 follow the order of the boxes and of the Read calls.
    static constexpr int kCategory = 1, kDescription = 2, kPassword = 3, kNotes = 4;
};

TEST(VaultFieldReaderTest, OneMessageNamesEveryRefusedFieldOnceAndNoSecret)
{
    // Legacy-vault messages end with this advice, while the UTF-8 control-character message has
    // its own ending.
    const QString legacyEnd = QStringLiteral(
        "\n\nA legacy vault holds Western European characters only. To store text in any language, strengthen "
        "the vault: Tools > Strengthen Vault Encryption...");
    // Fields are listed in Read order, each once, with its refused characters listed once each and
    // spaced out. The password box is named without its characters, and focus goes to the first
    // refused field. In the first case "Почта Почта" shows as "П о ч т а", and focus goes to the
    // description because Mail is storable.
    const struct {
        const char* name;
        VaultTextEncoding encoding;
        QString category, description, password, notes;
        QString message;  // empty: everything stored
        // The control id expected to hold the focus after a refusal. It is 0 where nothing is
        // refused, and then the focus is not checked.
        int focus;
    } cases[] = {
        {"legacy vault, three fields refused", VaultTextEncoding::Cp1252, QStringLiteral(u"Mail"),
         QStringLiteral(u"Почта Почта"), QStringLiteral(u"Пароль密码🔑"), QStringLiteral(u"密 note"),
         QStringLiteral(u"Karvola cannot store the text of these fields in this vault:\n    the description box: П о ч "
                        u"т а\n    the password box\n    the notes box: 密") +
             legacyEnd,
         ReaderDialog::kDescription},
        {"legacy vault, the password alone", VaultTextEncoding::Cp1252, QStringLiteral(u"Mail"),
         QStringLiteral(u"Café"), QStringLiteral(u"пароль"), QString(),
         QStringLiteral(u"Karvola cannot store the text of these fields in this vault:\n    the password box") +
             legacyEnd,
         ReaderDialog::kPassword},
        {"legacy vault, Western European text", VaultTextEncoding::Cp1252, QStringLiteral(u"Café"),
         QStringLiteral(u"Zürich — ½ €"), QStringLiteral(u"naïve"), QString(), QString(), 0},
        {"UTF-8 vault, every script", VaultTextEncoding::Utf8, QStringLiteral(u"Почта"), QStringLiteral(u"密码"),
         QStringLiteral(u"Пароль密码🔑"), QStringLiteral(u"שלום"), QString(), 0},
        {"UTF-8 vault, control characters", VaultTextEncoding::Utf8, QStringLiteral(u"Mail\u0007"),
         QStringLiteral(u"ok"), QStringLiteral(u"pass\u001B"), QStringLiteral(u"fine\r\n\tnotes"),
         QStringLiteral(u"Karvola cannot store control characters in these fields:\n    the category box: U+0007\n    "
                        u"the password box\n\nRemove them (tabs and line breaks are fine) and try again."),
         ReaderDialog::kCategory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        if (!c.message.isEmpty())
            script.ExpectMessage(c.message);
        ReaderDialog dialog;
        dialog.show();
        dialog.SetDlgItemText(ReaderDialog::kCategory, c.category);
        dialog.SetDlgItemText(ReaderDialog::kDescription, c.description);
        dialog.SetDlgItemText(ReaderDialog::kPassword, c.password);
        dialog.SetDlgItemText(ReaderDialog::kNotes, c.notes);
        // Focus starts on the notes box, which is never the first refused field in these cases, so
        // a passing focus check shows that the reader moved it.
        dialog.GotoDlgCtrl(ReaderDialog::kNotes);
        // "kept" marks members that no read has written, so a refused box can be told apart from a
        // stored one.
        std::string category = "kept", description = "kept", password = "kept", notes = "kept";
        VaultFieldReader reader(dialog, c.encoding);
        reader.Read(ReaderDialog::kCategory, QStringLiteral("the category box"), category);
        reader.Read(ReaderDialog::kDescription, QStringLiteral("the description box"), description);
        reader.Read(ReaderDialog::kPassword, QStringLiteral("the password box"), password);
        reader.Read(ReaderDialog::kNotes, QStringLiteral("the notes box"), notes);
        // Finish returns true only when every box was stored, and it shows at most one message.
        EXPECT_EQ(reader.Finish(), c.message.isEmpty());
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        EXPECT_EQ(script.Messages().size(), c.message.isEmpty() ? 0u : 1u);
        if (c.message.isEmpty()) {
            // The stored password must read back as the NFC form of what was typed.
            EXPECT_EQ(FromVault(password, c.encoding), c.password.normalized(QString::NormalizationForm_C));
            continue;
        }
        EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(c.focus));
        EXPECT_EQ(password, "kept");  // a refused box leaves its member as it was
        // No character of the password is in the message, whatever else it shows.
        const QString shown = script.MessageTexts().join('\n');
        // Characters that also occur in the other boxes may rightly appear in the message, so they
        // are not checked. In the first case, П, о and а of the password occur in the description
        // and 密 occurs in the notes, while р, л, ь, 码 and 🔑 must be absent.
        const QString others = c.category + c.description + c.notes;
        for (const uint codePoint : c.password.toUcs4()) {
            // Builds a one-character string from one code point; 🔑 becomes its surrogate pair,
            // just as it would appear in the message.
            const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
            // A control character could appear only in U+ form, so that form is what gets
            // searched. Printable ASCII is not checked, since the fixed wording of the message is
            // full of it.
            if (codePoint < 0x20) {
                // For ESC, 0x1B, the searched text is U+001B.
                EXPECT_FALSE(shown.contains(QStringLiteral("U+%1").arg(codePoint, 4, 16, QLatin1Char('0')).toUpper()));
            } else if (codePoint > 0x7F && !others.contains(character)) {
                EXPECT_FALSE(shown.contains(character)) << character.toStdString();
            }
        }
    }
}

}  // namespace
