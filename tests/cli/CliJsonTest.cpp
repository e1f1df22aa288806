/*
 * Checks the JSON writers used by the command line: JsonString escaping and its repair of bad
 * UTF-8, and WriteEntriesJson turning vault records into entries, with secrets left out unless its
 * last argument is true.
 */
#include "cli/CliJson.h"

#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(CliJsonTest, StringsAreEscapedAndAlwaysValidUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\"");
    EXPECT_EQ(JsonString("Zürich 密 🔑"), "\"Zürich 密 🔑\"");
    // A lone continuation byte, an overlong slash and a surrogate become U+FFFD each.
    EXPECT_EQ(JsonString("a\x80"
                         "b\xC0\xAF"
                         "c\xED\xA0\x80"),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(CliJsonTest, EntriesKeepSecretsOutUnlessAsked)
{
    LogonFields logon;
    logon.header = "Web sites";
    // With Cp1252 the byte 0xE9 is decoded and written as the UTF-8 é.
    logon.description = "Caf\xE9";  // Windows-1252
    logon.userId = "alice";
    logon.password = "s3cret";
    logon.lockDownBrowser = "TRUE";
    CreditCardFields card;
    card.header = "Cards";
    card.description = "Visa";
    card.cardNumber = "4111111111111111";
    card.ccvNumber = "123";
    card.bankName = "Bank";
    const std::string logonRecord = MakeLogonRecord(logon);
    const std::string cardRecord = MakeCreditCardRecord(card);
    // The category record has no entry fields, and the expected output shows no entry for it.
    const std::string category = MakeCategoryRecordInMemory("Empty");
    const std::vector<std::string_view> records = {category, logonRecord, cardRecord};

    std::ostringstream hidden;
    // With secrets hidden there is no password, card number or CVV, and lockDownBrowser "TRUE"
    // comes out as JSON true.
    WriteEntriesJson(hidden, records, VaultTextEncoding::Cp1252, false);
    EXPECT_EQ(hidden.str(),
              "{\"entries\":[{\"category\":\"Web sites\",\"description\":\"Café\",\"user\":\"alice\","
              "\"type\":\"logon\",\"expires\":\"never\",\"lockDown\":true},"
              "{\"category\":\"Cards\",\"description\":\"Visa\",\"bank\":\"Bank\",\"type\":\"card\"}]}\n");

    std::ostringstream shown;
    WriteEntriesJson(shown, records, VaultTextEncoding::Cp1252, true);
    EXPECT_NE(shown.str().find("\"password\":\"s3cret\""), std::string::npos);
    EXPECT_NE(shown.str().find("\"cardNumber\":\"4111111111111111\",\"cvv\":\"123\""), std::string::npos);
}

}  // namespace
