// ident_test.cc - the ECU name and identification INF checkers against the simulated vehicle
#include <cstring>
#include <string>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/sid09/inf_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid09/inf_ident.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

// The 20 bytes of an ECU name: the acronym in bytes 0 to 3, `delimiter` in
// byte 4, the text name from byte 5, zero padded.
std::string Name(const std::string &acronym, char delimiter, const std::string &text) {
    // Starting from 20 zero bytes supplies the padding: "EngineControl" fills bytes 5 to 17 and
    // leaves 18 and 19 zero, and a three-letter acronym leaves byte 3 zero.
    std::string name(ECU_NAME_SIZE, '\0');
    name.replace(0, acronym.size(), acronym);
    name[4] = delimiter;
    name.replace(5, text.size(), text);
    // A text of more than 15 characters makes the replace grow the string past 20 bytes; the cut
    // brings it back to the fixed size.
    return name.substr(0, ECU_NAME_SIZE);
}

// The INFORMATION line of a name, its zero bytes shown as blanks.
std::string NameLine(const char *ecu, std::string shown) {
    // `shown` is a copy, so the caller's bytes keep their zeros. Each zero turns into one blank,
    // which keeps the width: kEcm is expected as "ECM -EngineControl" followed by two blanks.
    for (char &c : shown)
        if (c == '\0') c = ' ';
    return std::string("INFORMATION: ECU ") + ecu + "  INF $0A  ECU acronym and name = " + shown;
}

// An "infs" member: INF `inf` answering `bytes`.
std::string InfBytes(const char *inf, const std::string &bytes) {
    // Going through hex lets zero and control bytes reach the simulator without any JSON escaping.
    return std::string("\"") + inf + "\": \"" + HexText(bytes) + "\"";
}

// ---- VerifyEcuName on ISO 15765 ----------------------------------------------

struct NameCase {
    const char *name;
    std::string bytes;   // the data bytes of the answer
    // The word "silent" is a third form: Answering turns it into an ECU that gives no answer to
    // the request.
    std::string answer;  // the whole answer instead ("49 0A ..."), "" for INF, NODI 1 and the bytes
    // The model year the operator enters. With 2009 a wrong character, delimiter or pairing is
    // expected as a WARNING, in the rows of 2010 and later as a FAILURE. Warnings alone leave the
    // result at PASS.
    int year;
    int result;
    // Compared whole and in order, INFORMATION line included, so a new or reordered message in the
    // checker breaks the row.
    Lines lines;
};

// Must stay above the tables: they copy it while the globals of this source file are initialized
// from top to bottom, and a later definition would hand them a string not yet constructed.
const std::string kEcm = Name("ECM", '-', "EngineControl");

// Positions of acronym and text characters count from 0 over the whole name: the blank in "Engine
// Control" is character 6 of the text, which starts at byte 5, hence byte 11. Names with zeros in
// the middle give their length of 20, since a plain literal would end at the first zero, and
// "\x1B" is kept apart from "Control" because the C would be read as a further hex digit. A size
// other than 20 is expected to end the check before the name is shown, while a wrong NODI still
// shows it.
const NameCase kCanNameCases[] = {
    {"an approved name", kEcm, "", 2022, PASS, {NameLine("7E8", kEcm)}},
    {"the same instance digit", Name("ECM1", '-', "EngineControl1"), "", 2022, PASS,
     {NameLine("7E8", Name("ECM1", '-', "EngineControl1"))}},
    {"an acronym that starts with a digit", Name("4WD2", '-', "4WhlDrvClCtrl2"), "", 2022, PASS,
     {NameLine("7E8", Name("4WD2", '-', "4WhlDrvClCtrl2"))}},
    {"a stem of two letters", Name("ZF1", '-', "ZonalCtrlFnt1"), "", 2022, PASS,
     {NameLine("7E8", Name("ZF1", '-', "ZonalCtrlFnt1"))}},
    {"'+' and '/' in the text", Name("SGCM", '-', "Start/GenCtrl"), "", 2022, PASS,
     {NameLine("7E8", Name("SGCM", '-', "Start/GenCtrl"))}},
    {"a digit on the acronym only", Name("ECM1", '-', "EngineControl"), "", 2022, FAIL,
     {NameLine("7E8", Name("ECM1", '-', "EngineControl")),
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    {"two different digits", Name("TCM1", '-', "TransmisCtrl2"), "", 2022, FAIL,
     {NameLine("7E8", Name("TCM1", '-', "TransmisCtrl2")), "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    // EC is the beginning of ECCI (row 24), EngineControl is row 25.
    {"a prefix of an earlier row's acronym", Name("EC", '-', "EngineControl"), "", 2022, FAIL,
     {NameLine("7E8", Name("EC", '-', "EngineControl")), "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    // The beginning of a text name is looked up like the whole.
    {"the beginning of a text name", Name("ECM", '-', "Engine"), "", 2022, PASS,
     {NameLine("7E8", Name("ECM", '-', "Engine"))}},
    {"'0' in the acronym", Name("EC0", '-', "EngineControl"), "", 2022, FAIL,
     {NameLine("7E8", Name("EC0", '-', "EngineControl")),
      "FAILURE: ECU 7E8  Invalid ECU acronym/number character (byte 2)", "FAILURE: ECU 7E8  Not an approved ECU acronym/number",
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    {"lower-case letters, model year 2009", Name("ecm", '-', "EngineControl"), "", 2009, PASS,
     {NameLine("7E8", Name("ecm", '-', "EngineControl")),
      "WARNING: ECU 7E8  Invalid ECU acronym/number character (byte 0)",
      "WARNING: ECU 7E8  Invalid ECU acronym/number character (byte 1)",
      "WARNING: ECU 7E8  Invalid ECU acronym/number character (byte 2)",
      "WARNING: ECU 7E8  Not an approved ECU acronym/number", "WARNING: ECU 7E8  ECU acronym and text name do not match"}},
    {"a wrong delimiter, model year 2009", Name("ECM", '_', "EngineControl"), "", 2009, PASS,
     {NameLine("7E8", Name("ECM", '_', "EngineControl")),
      "WARNING: ECU 7E8  Invalid ECU Name delimiter character (byte 5)"}},
    {"a wrong delimiter, model year 2010", Name("ECM", ' ', "EngineControl"), "", 2010, FAIL,
     {NameLine("7E8", Name("ECM", ' ', "EngineControl")),
      "FAILURE: ECU 7E8  Invalid ECU Name delimiter character (byte 5)"}},
    {"an acronym not padded with zeros", std::string("EC\0M-EngineControl\0\0", 20), "", 2022, FAIL,
     {NameLine("7E8", std::string("EC\0M-EngineControl\0\0", 20)),
      "FAILURE: ECU 7E8  ECU acronym/number not zero padded on right",
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    {"a text name not padded with zeros", std::string("ECM\0-EngineControl\0X", 20), "", 2022, FAIL,
     {NameLine("7E8", std::string("ECM\0-EngineControl\0X", 20)),
      "FAILURE: ECU 7E8  ECU text name not zero padded on right"}},
    {"a blank in the text name", Name("ECM", '-', "Engine Control"), "", 2022, FAIL,
     {NameLine("7E8", Name("ECM", '-', "Engine Control")),
      "FAILURE: ECU 7E8  Invalid ECU text name character (byte 11)", "FAILURE: ECU 7E8  Not an approved ECU text name",
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    {"a control byte is shown escaped", Name("ECM", '-', "Engine\x1B" "Control"), "", 2022, FAIL,
     {"INFORMATION: ECU 7E8  INF $0A  ECU acronym and name = ECM -Engine\\x1BControl ",
      "FAILURE: ECU 7E8  Invalid ECU text name character (byte 11)", "FAILURE: ECU 7E8  Not an approved ECU text name",
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    // Only the delimiter: an empty acronym and an empty text name are no
    // approved name, whatever the model year.
    {"only the delimiter, model year 2009", Name("", '-', ""), "", 2009, FAIL,
     {NameLine("7E8", Name("", '-', "")), "FAILURE: ECU 7E8  Not an approved ECU acronym/number",
      "FAILURE: ECU 7E8  Not an approved ECU text name"}},
    {"no acronym", Name("", '-', "EngineControl"), "", 2022, FAIL,
     {NameLine("7E8", Name("", '-', "EngineControl")), "FAILURE: ECU 7E8  Not an approved ECU acronym/number",
      "FAILURE: ECU 7E8  ECU acronym and text name do not match"}},
    {"only an instance digit as the text name", Name("ECM1", '-', "1"), "", 2009, FAIL,
     {NameLine("7E8", Name("ECM1", '-', "1")), "FAILURE: ECU 7E8  Not an approved ECU text name",
      "WARNING: ECU 7E8  ECU acronym and text name do not match"}},
    {"19 bytes", kEcm.substr(0, 19), "", 2022, FAIL,
     {"FAILURE: ECU 7E8  INF $0A (ECU NAME) Data Size Error = 19 (Must be 20 bytes!)"}},
    {"21 bytes", kEcm + "X", "", 2022, FAIL,
     {"FAILURE: ECU 7E8  INF $0A (ECU NAME) Data Size Error = 21 (Must be 20 bytes!)"}},
    {"a NODI of 2", kEcm, "49 0A 02 " + HexText(kEcm), 2022, FAIL,
     {"FAILURE: ECU 7E8  INF $0A (ECU NAME) NODI = 2 (Must be 1)", NameLine("7E8", kEcm)}},
    {"no answer", kEcm, "silent", 2022, FAIL, {"FAILURE: ECU 7E8  No INF $A data"}},
};

TEST_F(InfTest, EcuNameOnIso15765) {
    for (const NameCase &c : kCanNameCases) {
        SCOPED_TRACE(c.name);
        const std::string more = Answering(0x0A, c.answer);
        // The "infs" entry stays in place even when `more` replaces or silences the answer, so the
        // ECU still has the INF and only its reply changes.
        ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", InfBytes("0A", c.bytes), more)}),
                           InfOperator(1, US_OBDII, c.year));
        // Section 5, subsection 17, then the INF. Check asks the INF, looks its checker up and
        // runs it, so the lookup is tested along with the checker itself.
        EXPECT_EQ(Check({5, 17, 0x0A}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- VerifyEcuName on the K-line: five messages of four bytes -----------------
// (a 2005 car: US vehicles of model year 2008 and later are on CAN)

// The five messages of a name, numbered as given.
std::vector<std::string> NameMessages(const std::string &name, std::vector<int> numbers) {
    // `numbers` sets only how many messages there are and the number each one bears; the data runs
    // on through the name regardless. With {1, 2, 3, 5, 4} the bytes still come in order, which is
    // why that row still shows the whole name.
    std::vector<std::string> messages;
    // Message m carries the four bytes from 4 * m: 0, 4, 8, 12, 16. The modulus takes a sixth
    // message back to 0, so it repeats the first four bytes instead of being empty, and its row
    // fails for one message too many and not for a short one.
    for (size_t m = 0; m < numbers.size(); m++)
        messages.push_back(Format("49 0A %02X ", numbers[m]) + HexText(name.substr(4 * m % 20, 4)));
    return messages;
}

struct KlineNameCase {
    const char *name;
    std::vector<std::string> messages;  // the answer; empty for the normal one
    int result;
    Lines lines;
};

// Only five messages of four data bytes each make up the 20. Four messages give 16 bytes, six give
// 24, and the short answer, whose first message lacks its zero byte, gives 19; all three are
// expected to end with the size error and no name. A wrong number on the last message is a failure
// of its own, with the name still shown.
const KlineNameCase kKlineNameCases[] = {
    {"five messages numbered 1 to 5", {}, PASS, {NameLine("10", kEcm)}},
    {"four messages", NameMessages(kEcm, {1, 2, 3, 4}), FAIL,
     {"FAILURE: ECU 10  INF $0A (ECU Name)  Data Size Error (Must be 20 bytes!)"}},
    {"six messages", NameMessages(kEcm, {1, 2, 3, 4, 5, 6}), FAIL,
     {"FAILURE: ECU 10  INF $0A (ECU Name)  Data Size Error (Must be 20 bytes!)"}},
    {"a short message", {"49 0A 01 45 43 4D", "49 0A 02 2D 45 6E 67", "49 0A 03 69 6E 65 43", "49 0A 04 6F 6E 74 72",
                         "49 0A 05 6F 6C 00 00"},
     FAIL, {"FAILURE: ECU 10  INF $0A (ECU Name)  Data Size Error (Must be 20 bytes!)"}},
    {"the last message numbered 4", NameMessages(kEcm, {1, 2, 3, 5, 4}), FAIL,
     {"FAILURE: ECU 10  INF $0A  Message Count = 4 (Must be 5 ($05))", NameLine("10", kEcm)}},
    {"the last message numbered 6", NameMessages(kEcm, {1, 2, 3, 4, 6}), FAIL,
     {"FAILURE: ECU 10  INF $0A  Message Count = 6 (Must be 5 ($05))", NameLine("10", kEcm)}},
};

TEST_F(InfTest, EcuNameOnTheKLine) {
    for (const KlineNameCase &c : kKlineNameCases) {
        SCOPED_TRACE(c.name);
        const std::string more = c.messages.empty() ? "" : OverridesJson({Override("09 0A", c.messages)});
        ConnectWithSupport(InfVehicle(KLINE, {InfEcu(KLINE, "10", InfBytes("0A", kEcm), more)}),
                           InfOperator(1, US_OBDII, 2005));
        EXPECT_EQ(Check({5, 17, 0x0A}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- The duplicate-name check -------------------------------------------------

struct DuplicateCase {
    const char *name;
    const char *protocol;
    std::string first, second;  // the two ECUs' names
    Lines lines;                // for the second ECU
};

// The comparison takes upper and lower case as equal, while an instance digit keeps two ECUs of
// one kind apart: ECM1 and ECM2 are no duplicates. The finding names the checked ECU first and the
// earlier one second.
const DuplicateCase kDuplicateCases[] = {
    {"the same name", CAN11, kEcm, kEcm, {"FAILURE: ECU 7E9 and ECU 7E8  INF $A, Duplicate ECU names"}},
    {"letters of another case", CAN11, kEcm, Name("ecm", '-', "ENGINEcontrol"),
     {"FAILURE: ECU 7E9 and ECU 7E8  INF $A, Duplicate ECU names"}},
    {"an instance digit apart", CAN11, Name("ECM1", '-', "EngineControl1"), Name("ECM2", '-', "EngineControl2"), {}},
    {"the same name on the K-line", KLINE, kEcm, kEcm, {"FAILURE: ECU 11 and ECU 10  INF $A, Duplicate ECU names"}},
    {"another name on the K-line", KLINE, kEcm, Name("TCM", '-', "TransmisCtrl"), {}},
};

TEST_F(InfTest, DuplicateEcuNames) {
    for (const DuplicateCase &c : kDuplicateCases) {
        SCOPED_TRACE(c.name);
        // This compares pointers, not text. It holds because the rows use CAN11 and KLINE
        // themselves; an equal literal in a row could be taken for the K-line.
        const bool can = c.protocol == CAN11;
        ConnectWithSupport(InfVehicle(c.protocol, {InfEcu(c.protocol, can ? "7E8" : "10", InfBytes("0A", c.first)),
                                                   InfEcu(c.protocol, can ? "7E9" : "11", InfBytes("0A", c.second))}),
                           InfOperator(2, US_OBDII, can ? 2022 : 2005));
        RequestInf(0x0A);
        // Marked after the request, so that FindingLines returns only what the duplicate check
        // writes.
        MarkLog();
        EXPECT_EQ(CheckDuplicateEcuNames(0), PASS);  // no ECU before the first
        // The row needs no result of its own: an expected line means FAIL, none means PASS.
        EXPECT_EQ(CheckDuplicateEcuNames(1), c.lines.empty() ? PASS : FAIL);
        // FindingLines and not Checked, because the lines are gathered for the latter by Check and
        // CheckAnnounced, and neither runs here.
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

// Both ECUs are given kEcm, but the first never answers, so the second has nothing to match.
// Without the silence this would be the first row of kDuplicateCases and fail.
TEST_F(InfTest, AnEcuWithoutANameIsNoDuplicate) {
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", InfBytes("0A", kEcm), OverridesJson({Silent("09 0A")})),
                                          InfEcu(CAN11, "7E9", InfBytes("0A", kEcm))}),
                       InfOperator(2));
    RequestInf(0x0A);
    MarkLog();
    EXPECT_EQ(CheckDuplicateEcuNames(1), PASS);
    EXPECT_EQ(FindingLines(), Lines{});
}

// ---- VerifyInfIdentifier: ESN and EROTAN --------------------------------------

struct IdentifierCase {
    const char *name;
    const char *protocol;
    uint8_t inf;
    // 17 bytes in a well-formed row, on the K-line too, where the padding is added only in the
    // messages.
    std::string bytes;                  // the identifier as the ECU keeps it
    std::vector<std::string> messages;  // the answer instead ("49 0D ..."), empty for the normal one
    int result;
    Lines lines;
};

// Seventeen characters, the length of both identifiers; the size rows cut it to 16 or add one for
// 18. Like kEcm it must be defined before the table that copies it.
const std::string kEsn = "KAVLENG2300000123";

// Zeros are accepted as padding only on the left: three of them before KAVL2300000123 pass, the
// same three behind it fail. A size error is expected alone, with no INFORMATION line, while a
// wrong NODI or message number is reported and the identifier still shown. On the K-line the size
// counts the padding, 3 + 17 = 20, so four messages give 16 bytes and one message of three data
// bytes brings the sum to 19.
const IdentifierCase kIdentifierCases[] = {
    {"an ESN", CAN11, 0x0D, kEsn, {}, PASS, {"INFORMATION: ECU 7E8  INF $0D  ESN       = KAVLENG2300000123"}},
    {"an EROTAN", CAN11, 0x0F, "E13KAVL2023HD0017", {}, PASS,
     {"INFORMATION: ECU 7E8  INF $0F  EROTAN    = E13KAVL2023HD0017"}},
    {"leading padding", CAN11, 0x0D, std::string(3, '\0') + "KAVL2300000123", {}, PASS,
     {"INFORMATION: ECU 7E8  INF $0D  ESN       = KAVL2300000123"}},
    {"all padding", CAN11, 0x0D, std::string(17, '\0'), {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0D contains all pad bytes", "INFORMATION: ECU 7E8  INF $0D  ESN       = "}},
    // The text is cut at the first character that is not allowed.
    {"an O", CAN11, 0x0D, "KAVLENGO300000123", {}, FAIL,
     {"FAILURE: ECU 7E8  Invalid or missing INF $0D data", "INFORMATION: ECU 7E8  INF $0D  ESN       = KAVLENG"}},
    {"padding on the right", CAN11, 0x0F, std::string("KAVL2300000123\0\0\0", 17), {}, FAIL,
     {"FAILURE: ECU 7E8  Invalid or missing INF $0F data",
      "INFORMATION: ECU 7E8  INF $0F  EROTAN    = KAVL2300000123"}},
    {"a control byte", CAN11, 0x0D, "KAVL\x1B" "NG2300000123", {}, FAIL,
     {"FAILURE: ECU 7E8  Invalid or missing INF $0D data", "INFORMATION: ECU 7E8  INF $0D  ESN       = KAVL"}},
    {"16 bytes", CAN11, 0x0D, kEsn.substr(0, 16), {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0D Data Size Error = 16 (Must be 17 bytes!)"}},
    {"18 bytes", CAN11, 0x0F, kEsn + "4", {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0F Data Size Error = 18 (Must be 17 bytes!)"}},
    {"a NODI of 0", CAN11, 0x0D, kEsn, {"49 0D 00 " + HexText(kEsn)}, FAIL,
     {"FAILURE: ECU 7E8  INF $0D NODI = 0 (Must be 1)", "INFORMATION: ECU 7E8  INF $0D  ESN       = KAVLENG2300000123"}},
    // The K-line: three pad bytes and the first character, then four a message.
    {"an ESN on the K-line", KLINE, 0x0D, kEsn, {}, PASS,
     {"INFORMATION: ECU 10  INF $0D  ESN       = KAVLENG2300000123"}},
    {"four messages", KLINE, 0x0D, kEsn,
     {"49 0D 01 00 00 00 4B", "49 0D 02 41 56 4C 45", "49 0D 03 4E 47 32 33", "49 0D 04 30 30 30 30"}, FAIL,
     {"FAILURE: ECU 10  INF $0D Data Size Error (Must be 20 bytes!)"}},
    {"a message of three data bytes", KLINE, 0x0F, kEsn,
     {"49 0F 01 00 00 00 4B", "49 0F 02 41 56 4C 45", "49 0F 03 4E 47 32", "49 0F 04 30 30 30 30",
      "49 0F 05 30 31 32 33"},
     FAIL, {"FAILURE: ECU 10  INF $0F Data Size Error (Must be 20 bytes!)"}},
    {"the last message numbered 9", KLINE, 0x0D, kEsn,
     {"49 0D 01 00 00 00 4B", "49 0D 02 41 56 4C 45", "49 0D 03 4E 47 32 33", "49 0D 04 30 30 30 30",
      "49 0D 09 30 31 32 33"},
     FAIL,
     {"FAILURE: ECU 10  INF $0D Message Count = 9 (Must be 5)",
      "INFORMATION: ECU 10  INF $0D  ESN       = KAVLENG2300000123"}},
};

TEST_F(InfTest, EsnAndErotan) {
    for (const IdentifierCase &c : kIdentifierCases) {
        SCOPED_TRACE(c.name);
        const std::string request = Format("09 %02X", c.inf);
        const std::string more = c.messages.empty() ? "" : OverridesJson({Override(request, c.messages)});
        // Cutting "09 0D" after the blank gives the "0D" that the "infs" key needs. The temporary
        // string lives until the whole call is over, so the pointer from c_str stays valid while
        // InfBytes reads it.
        ConnectOneEcu(c.protocol, InfBytes(request.substr(3).c_str(), c.bytes), more);
        EXPECT_EQ(Check({5, 17, c.inf}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// By name the checker takes the INF from the answer; an answer of another INF
// is none of its data.
TEST_F(InfTest, TheIdentifierCheckerByName) {
    // The ECU has both INFs with the same text, so only the number and label in the expected line
    // show which answer the checker read.
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", InfBytes("0F", kEsn) + ", " + InfBytes("0D", kEsn))}),
                       InfOperator(1));
    RequestInf(0x0F);
    MarkLog();
    EXPECT_EQ(VerifyInfIdentifier(0), PASS);
    EXPECT_EQ(FindingLines(), Lines{"INFORMATION: ECU 7E8  INF $0F  EROTAN    = KAVLENG2300000123"});
    RequestInf(0x10);  // not announced: nothing is stored
    MarkLog();
    // With nothing stored there is no answer to take a number from, so the finding names $00 and
    // not the $10 that was asked.
    EXPECT_EQ(VerifyInfIdentifier(0), FAIL);
    EXPECT_EQ(FindingLines(), Lines{"FAILURE: ECU 7E8  No INF $00 data"});
}

// ---- INF $10, $11, $13, $14 ----------------------------------------------------

struct SmallInfCase {
    const char *name;
    const char *protocol;
    uint8_t inf;
    // Already hex, unlike `bytes` in the tables above, so a row with text converts it with HexText
    // first.
    std::string bytes;   // hex data bytes
    std::string answer;  // the whole answer instead, "" for INF, NODI 1 and the bytes
    // Check puts these into the globals before the checker runs; for INF $14 the same value can
    // pass in one section and fail in another.
    int section, subsection;
    int result;
    Lines lines;
};

// INF $14 is read high byte first, so $00F0 is 240 km. In 5.17 $0000 and $FFFF pass and $0001
// fails; in 11.7 $FFFF fails and $0001 passes; 9.23 is a section where 240 km raises no finding.
// On the K-line an answer to $13 or $14 passes without a line, even $0001 in 5.17. The GTR number
// needs 11 bytes, but no more than the first ten are shown, and fewer when a zero byte ends the
// text.
const SmallInfCase kSmallInfCases[] = {
    {"PROTID", CAN11, 0x10, "07", "", 5, 17, PASS, {"INFORMATION: ECU 7E8  INF $10  PROTID    = $07"}},
    {"PROTID of 2 bytes", CAN11, 0x10, "07 01", "", 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $10 Data Size = 2 (Must be 1 byte!)"}},
    {"PROTID with NODI 2", CAN11, 0x10, "07", "49 10 02 07", 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $10 NODI = 2 (Must be 1)", "INFORMATION: ECU 7E8  INF $10  PROTID    = $07"}},
    {"WWH-OBD GTR number", CAN11, 0x11, HexText("GTR05KAVEL9"), "", 5, 17, PASS,
     {"INFORMATION: ECU 7E8  INF $11  WWH-OBD GTR Number = GTR05KAVEL"}},
    {"GTR number with a control byte and a terminator", CAN11, 0x11, HexText(std::string("GTR\x07" "5\0KAVEL", 11)),
     "", 5, 17, PASS, {"INFORMATION: ECU 7E8  INF $11  WWH-OBD GTR Number = GTR\\x075"}},
    {"GTR number of 10 bytes", CAN11, 0x11, HexText("GTR05KAVEL"), "", 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $11 Data Size = 10 (Must be 11 byte!)"}},
    {"GTR number with NODI 3", CAN11, 0x11, HexText("GTR05KAVEL9"), "49 11 03 " + HexText("GTR05KAVEL9"), 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $11 NODI = 3 (Must be 1)",
      "INFORMATION: ECU 7E8  INF $11  WWH-OBD GTR Number = GTR05KAVEL"}},
    {"EVAP_DIST $0000 after the clear", CAN11, 0x14, "00 00", "", 5, 17, PASS,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 0 km"}},
    {"EVAP_DIST $FFFF after the clear", CAN11, 0x14, "FF FF", "", 5, 17, PASS,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 65535 km"}},
    {"EVAP_DIST $0001 after the clear", CAN11, 0x14, "00 01", "", 5, 17, FAIL,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 1 km",
      "FAILURE: ECU 7E8  INF $14 should return a value of $FFFF or $0000 after a Service $04 code clear"}},
    {"EVAP_DIST $FFFF after the evaporative monitor ran", CAN11, 0x14, "FF FF", "", 11, 7, FAIL,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 65535 km",
      "FAILURE: ECU 7E8  INF $14 should not return a value of $FFFF after evap monitor runs"}},
    {"EVAP_DIST $0001 after the evaporative monitor ran", CAN11, 0x14, "00 01", "", 11, 7, PASS,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 1 km"}},
    {"EVAP_DIST in another test", CAN11, 0x14, "00 F0", "", 9, 23, PASS,
     {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 240 km"}},
    {"EVAP_DIST of 3 bytes", CAN11, 0x14, "00 00 01", "", 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $14 Data Size Error = 3 (Must be 2 bytes!)"}},
    {"EVAP_DIST with NODI 0", CAN11, 0x14, "00 00", "49 14 00 00 00", 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $14 NODI = 0 (Must be 1)", "INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 0 km"}},
    {"EVAP_DIST on the K-line", KLINE, 0x14, "00 01", "", 5, 17, PASS, {}},
    {"no EVAP_DIST on the K-line", KLINE, 0x14, "00 01", "silent", 5, 17, FAIL,
     {"FAILURE: ECU 10  No INF $14 data"}},
    {"TG/EFN on the K-line", KLINE, 0x13, HexText("NKVLV02.0ABC"), "", 5, 17, PASS, {}},
};

TEST_F(InfTest, ProtidGtrAndEvapDistance) {
    for (const SmallInfCase &c : kSmallInfCases) {
        SCOPED_TRACE(c.name);
        // Key and quotes are put together here because InfBytes would turn the hex text into hex a
        // second time.
        ConnectOneEcu(c.protocol, Format("\"%02X\": \"", c.inf) + c.bytes + "\"", Answering(c.inf, c.answer));
        EXPECT_EQ(Check({c.section, c.subsection, c.inf}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- INF $13: the test group or engine family number ---------------------------

struct TgEfnCase {
    const char *name;
    std::string bytes;  // hex data bytes
    // vinYear goes into VinModelYear, engineYear into the operator's ModelYear. The rows keep the
    // two equal unless the engine has a year of its own.
    int vinYear, engineYear;
    int vehicle;
    int result;
    Lines lines;
};

// The VIN's year character is N (2022).
const TgEfnCase kTgEfnCases[] = {
    {"the VIN's year", HexText("NKVLV02.0ABC"), 2022, 2022, LD, PASS,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = NKVLV02.0ABC"}},
    {"one byte", HexText("N"), 2022, 2022, MD, PASS, {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = N"}},
    {"zero bytes are left out", HexText(std::string("N\0KVL", 5)), 2022, 2022, LD, PASS,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = NKVL"}},
    {"another year", HexText("MKVLV02.0ABC"), 2022, 2022, LD, FAIL,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = MKVLV02.0ABC",
      "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (M) does not match user entry (2022)",
      "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (M) does not match INF $02 (VIN) year character (N)"}},
    // With an engine certification year only that year is checked.
    {"the engine's year", HexText("PKVLV02.0ABC"), 2022, 2023, LD, PASS,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = PKVLV02.0ABC"}},
    // A heavy-duty truck's TG/EFN is not held against the VIN.
    {"a heavy-duty truck", HexText("NKVLV02.0ABC"), 2023, 2023, HD, FAIL,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = NKVLV02.0ABC",
      "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (N) does not match user entry (2023)"}},
    {"a character that stands for no year", HexText("0KVLV02.0ABC"), 2022, 2022, LD, FAIL,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = 0KVLV02.0ABC",
      "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (0) does not match INF $02 (VIN) year character (N)"}},
    {"a control byte is left out", "4E 4B 07 56 4C", 2022, 2022, LD, FAIL,
     {"FAILURE: ECU 7E8  INF $13 byte 3  Invalid Character = $ 7 (Must be $20-$7E)",
      "INFORMATION: ECU 7E8  INF $13  TG/EFN    = NKVL"}},
    {"only padding", "00 00 00", 2022, 2022, LD, FAIL,
     {"INFORMATION: ECU 7E8  INF $13  TG/EFN    = ",
      "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character () does not match INF $02 (VIN) year character (N)"}},
    {"13 bytes", HexText("NKVLV02.0ABCD"), 2022, 2022, LD, FAIL,
     {"FAILURE: ECU 7E8  INF $13 Data Size Error = 13 (Must be 1-12 bytes!)"}},
    {"no bytes", "", 2022, 2022, LD, FAIL, {"FAILURE: ECU 7E8  INF $13 Data Size Error = 0 (Must be 1-12 bytes!)"}},
};

// The year character is the first of the TG/EFN and follows the VIN's code, which leaves out the
// letter O: M is 2021, N is 2022, P is 2023. So PKVLV02.0ABC fits an engine year of 2023 although
// the VIN says N.
TEST_F(InfTest, TestGroupOrEngineFamily) {
    for (const TgEfnCase &c : kTgEfnCases) {
        SCOPED_TRACE(c.name);
        // A bare "49 13 01" is the answer with no data bytes.
        const std::string answer = c.bytes.empty() ? "49 13 01" : "49 13 01 " + c.bytes;
        const std::string more = OverridesJson({Override("09 13", {answer})});
        // The "4E" is never sent, since the override answers in its place; the entry is there for
        // the ECU to have an INF $13 at all.
        ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", "\"13\": \"4E\"", more)}),
                           InfOperator(1, US_OBDII, c.engineYear, CONV, c.vehicle));
        // Set after connecting, because ConnectWithSupport begins by resetting the engine's
        // globals. InfOperator has no parameter for this year.
        gUserInput.VinModelYear = c.vinYear;
        // INF $02 is not asked in this test, so the VIN is put in place directly. Its tenth
        // character, N, is the one the findings quote.
        memcpy(gVIN, "1KAVLSM25NC000042", VIN_LENGTH);
        EXPECT_EQ(Check({5, 17, 0x13}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// Only the count is wrong here: N agrees with the VIN, so the NODI finding stands alone, and the
// two data bytes are still shown.
TEST_F(InfTest, TgEfnNodi) {
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", "\"13\": \"4E\"",
                                                 OverridesJson({Override("09 13", {"49 13 02 4E 4B"})}))}),
                       InfOperator(1));
    memcpy(gVIN, "1KAVLSM25NC000042", VIN_LENGTH);
    EXPECT_EQ(Check({5, 17, 0x13}), FAIL);
    EXPECT_EQ(Checked(), (Lines{"FAILURE: ECU 7E8  INF $13 NODI = 2 (Must be 1)",
                                "INFORMATION: ECU 7E8  INF $13  TG/EFN    = NK"}));
}

// ---- The sample vehicles' names and identifiers --------------------------------

TEST_F(InfTest, TheHeavyDutyTruckNamesItsEcusAndEngine) {
    ConnectWithSupport("heavy-duty-diesel.json",
                       [] {
                           // The lambda is called on the spot, just to set Iso15765Type, for which
                           // InfOperator has no parameter.
                           VehicleAnswers a = InfOperator(12, HD_EOBD, 2023, CONV, HD, DIESEL);
                           a.Iso15765Type = 3;
                           return a;
                       }());
    int result = PASS;
    for (int ecu = 0; ecu < gEcuCount; ecu++) {
        // Each Check asks INF $0A anew, and the duplicate check that follows works on the answers
        // just stored. The || skips it for an ECU whose name has already failed.
        if (Check({5, 17, 0x0A}, ecu) != PASS || CheckDuplicateEcuNames(ecu) != PASS) result = FAIL;
    }
    EXPECT_EQ(result, PASS);
    // A name that passes with a warning is caught here although its result is PASS. The duplicate
    // check writes its lines after Check has collected its own, so a duplicate shows in `result`
    // and not in this list.
    EXPECT_EQ(Findings(), Lines{});
    // One INFORMATION line for each of the twelve ECUs. This has to come before the two checks
    // below, which add lines of their own.
    EXPECT_EQ(Checked().size(), 12u);
    EXPECT_EQ(Check({5, 17, 0x0D}), PASS);
    EXPECT_EQ(Check({5, 17, 0x0F}), PASS);
    // back() is the last line gathered, so INF $0F has to be the last one checked.
    EXPECT_EQ(Checked().back(), "INFORMATION: ECU 18DAF100  INF $0F  EROTAN    = E13KAVL2023HD0017");
}

}  // namespace
