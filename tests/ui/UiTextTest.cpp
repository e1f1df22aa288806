/*
 * Tests the conversion between typed text and vault bytes under the Windows-1252 reading.
 * FromVault turns each byte into one character and ToVault turns text back or gives nullopt.
 * UnstorableCharacters lists what cannot be stored, and ToVaultOrComplain refuses with a message
 * through the UiScript.
 */
#include "ui/ControlIds.h"
#include "ui/UiScript.h"
#include "ui/UiText.h"

#include <gtest/gtest.h>

#include <string>

TEST(UiTextTest, EveryByteRoundTripsThroughText)
{
    // All 256 bytes must survive the round trip, including the five that Windows-1252 leaves
    // undefined, which the C1 mapping tested below makes possible.
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString text = FromVault(all);
    EXPECT_EQ(text.size(), 256);
    const auto back = ToVault(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(UiTextTest, BytesShowAsTheirWindows1252Characters)
{
    EXPECT_EQ(FromVault("caf\xE9 \x80 \x9F"), QStringLiteral(u"café € Ÿ"));
    // The undefined bytes keep their value as C1 controls.
    EXPECT_EQ(FromVault("\x81\x8D\x8F\x90\x9D"), QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D"));
}

TEST(UiTextTest, TypedTextBecomesBytes)
{
    EXPECT_EQ(ToVault(QStringLiteral(u"Grüße – “quoted” €")), std::optional<std::string>("Gr\xFC\xDF"
                                                                                         "e \x96 \x93quoted\x94 \x80"));
    // Empty text gives an empty string, not nullopt.
    EXPECT_EQ(ToVault(QString()), std::optional<std::string>(""));
}

TEST(UiTextTest, TextWindows1252CannotHoldIsRefused)
{
    const QString cases[] = {
        QStringLiteral(u"Łódź"),      // Polish letters
        QStringLiteral(u"key 🔑"),     // a surrogate pair
        QString(QChar(0xD800)),       // an unpaired surrogate
        QStringLiteral(u"a\u200Bb"),  // an invisible format character
    };
    for (const QString& text : cases) {
        EXPECT_FALSE(ToVault(text).has_value()) << text.toStdString();
    }
}

TEST(UiTextTest, UnstorableCharactersAreListedOnceEachInOrder)
{
    // Each character is listed once, in first-seen order. Printable characters show as themselves
    // and a surrogate pair as one character, while invisible characters and lone surrogates show
    // as U+ with four upper-case hex digits.
    EXPECT_EQ(UnstorableCharacters(QStringLiteral(u"Łódź Łódź 🔑")),
              (QStringList{QStringLiteral(u"Ł"), QStringLiteral(u"ź"), QStringLiteral(u"🔑")}));
    EXPECT_EQ(UnstorableCharacters(QStringLiteral(u"a\u200Bb\u2028")),
              (QStringList{QStringLiteral("U+200B"), QStringLiteral("U+2028")}));
    EXPECT_EQ(UnstorableCharacters(QString(QChar(0xDC00))), QStringList{QStringLiteral("U+DC00")});
    EXPECT_TRUE(UnstorableCharacters(QStringLiteral(u"plain € text")).isEmpty());
}

TEST(UiTextTest, RefusalNamesTheFieldAndTheCharactersAndKeepsTheOldValue)
{
    UiScript script;
    // Ł appears twice in the input but only once in the message, separated from 🔑 by a space. On
    // refusal, out keeps "previous".
    script.ExpectMessage(QStringLiteral(u"The text in Notes holds characters that Karvola cannot store: Ł 🔑"));
    std::string out = "previous";
    EXPECT_FALSE(ToVaultOrComplain(nullptr, QStringLiteral(u"Łatwe 🔑 Ł"), QStringLiteral("Notes"), out));
    EXPECT_EQ(out, "previous");

    EXPECT_TRUE(ToVaultOrComplain(nullptr, QStringLiteral(u"naïve"), QStringLiteral("Notes"), out));
    EXPECT_EQ(out, "na\xEFve");
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST(UiTextTest, FieldNameWithPercentSignsIsShownAsItIs)
{
    UiScript script;
    // The expected text keeps %2 exactly as typed, so the field name must not be read as a
    // placeholder.
    script.ExpectMessage(QStringLiteral(u"The text in Field %2 holds characters that Karvola cannot store: Ω"));
    std::string out;
    EXPECT_FALSE(ToVaultOrComplain(nullptr, QStringLiteral(u"Ω"), QStringLiteral("Field %2"), out));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}
