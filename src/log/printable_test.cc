// printable_test.cc - vehicle text with control and escape bytes shown in a visible form
#include "log/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EscapeCase {
    std::string bytes;  // what the vehicle sent
    size_t room;        // characters of the output, terminator included
    const char *shown;  // what the operator sees
} const kCases[] = {
    {"KAVELECM22000001", 80, "KAVELECM22000001"},      // printable text is shown unchanged
    {" ~", 80, " ~"},                                  // the ends of the printable range
    {std::string("AB\x1B[2JCD"), 80, "AB\\x1B[2JCD"},  // an escape sequence cannot clear the screen
    {std::string("\r\n\t\x7F\x80\xFF", 6), 80, "\\x0D\\x0A\\x09\\x7F\\x80\\xFF"},  // controls, DEL, high bytes
    {"A\\x41", 80, "A\\\\x41"},               // a backslash is escaped, so "\x41" stays readable
    {std::string("A\0B", 3), 80, "A\\x00B"},  // a zero byte inside the given length
    {std::string("AB\x01", 3), 6, "AB"},      // no room for the whole escape: none of it
    {std::string("ABCDEF"), 4, "ABC"},        // cut to the room there is
    {"", 80, ""},
};

TEST(Printable, EscapesWhatATerminalWouldActOn) {
    for (const EscapeCase &c : kCases) {
        char out[80];
        PrintableText(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size(), out, c.room);
        EXPECT_STREQ(out, c.shown) << c.shown;
    }
}

TEST(Printable, AStringStopsAtItsTerminatorOrItsLimit) {
    char out[PrintableSize(17)];
    EXPECT_STREQ(PrintableString("1KAVL\x07", 17, out, sizeof out), "1KAVL\\x07");
    const char vin[17] = {'1', 'K', 'A', 'V', 'L', 'S', 'M', '2', '5', 'N', 'C', '0', '0', '0', '0', '4', '2'};
    EXPECT_STREQ(PrintableString(vin, sizeof vin, out, sizeof out), "1KAVLSM25NC000042");  // no terminator
    char all[PrintableSize(4)];
    const uint8_t controls[4] = {1, 2, 3, 4};
    EXPECT_STREQ(PrintableText(controls, 4, all, sizeof all), "\\x01\\x02\\x03\\x04");  // the size fits the worst case
}

// Outside text keeps backslashes and letters, and loses every control character.
TEST(Printable, OutsideTextKeepsPathsAndNamesReadable) {
    const struct {
        std::string text;
        const char *shown;
    } kShowCases[] = {
        {"C:\\Program Files\\Acme\\j2534.dll", "C:\\Program Files\\Acme\\j2534.dll"},  // a path stays a path
        {"M\xC3\xBCller", "M\xC3\xBCller"},                       // a UTF-8 letter is a letter
        {"a\tb", "a\tb"},                                          // a tab does no harm
        {std::string("\x1B[2J\r\n\x07\x7F\0", 9), "\\x1B[2J\\x0D\\x0A\\x07\\x7F\\x00"},
        {"\x9B" "2J", "\\x9B2J"},                                 // a C1 control byte alone
        {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},                          // the same control written in UTF-8
    };
    for (const auto &c : kShowCases) {
        char out[80];
        EXPECT_STREQ(ShowableText(c.text.data(), c.text.size(), out, sizeof out), c.shown) << c.shown;
    }
    EXPECT_STREQ(Showable<8>("ABCDEFGHIJ").c_str(), "ABCDEFGH");  // at most N bytes of the string
}

}  // namespace
