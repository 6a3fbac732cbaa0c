// Value and string commands: each one's main path, and the error for a destination of a wrong kind.
#include <gtest/gtest.h>

#include <ostream>

#include <ctime>

#include "core/sjis.h"
#include "script_test_util.h"
#include "support/case_name.h"

namespace {

// One script runs many commands, and the variables are checked after it ends.
TEST(Values, MainPaths) {
    ScriptRun r("mov3 %10,1,2,3\nmov10 %20,1,2,3,4,5,6,7,8,9,10\nmov %1,10:add %1,5:sub %1,3:mul %1,4:div %1,5:mod %1,5"
                "\nmov %2,-7:div %2,2:mov %3,-7:mod %3,3:inc %4:inc %4:dec %5\n"
                "add $0,\"ab\":add $0,\"cd\"\nitoa $1,-42:itoa2 $2,-25:itoa2 $3,0:atoi %6,\"  -12ab\"\n"
                "len %7,\"日本a\":mid $4,\"abcdef\",2,3:mid $5,\"abcdef\",4,10:mid $6,\"abc\",5,1\n"
                "cmp %8,\"abc\",\"abd\":cmp %9,\"b\",\"a\":cmp %30,\"x\",\"x\"\n"
                "getversion %31:sin %32,90:sin %33,-90:cos %34,60:tan %35,45:sin %36,30\n"
                "split \"a,b\",\",\",$7,$8,%37:split \"1/日本/3\",\"/\",%38,$9,%39\nversionstr \"v1\",\"v2\"");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    // `mov3` stores into %10 to %12, and `mov10` fills %20 to %29, so %29 ends as 10.
    EXPECT_EQ(r.num(10) * 100 + r.num(11) * 10 + r.num(12), 123);
    EXPECT_EQ(r.num(29), 10);
    EXPECT_EQ(r.num(1), 4);  // ((10+5-3)*4/5) = 9, 9 mod 5 = 4
    // -7 divided by 2 gives -3, and -7 mod 3 gives -1: the quotient is truncated and the remainder
    // keeps the dividend's sign.
    EXPECT_EQ(r.num(2), -3);
    EXPECT_EQ(r.num(3), -1);
    // Both counters start at 0: two `inc` give 2 and one `dec` gives -1.
    EXPECT_EQ(r.num(4), 2);
    EXPECT_EQ(r.num(5), -1);
    EXPECT_EQ(r.str(0), "abcd");
    EXPECT_EQ(r.str(1), "-42");
    // `itoa2` writes full-width digits and a full-width minus sign.
    EXPECT_EQ(r.str(2), "－２５");
    EXPECT_EQ(r.str(3), "０");
    // `atoi` skips the leading blanks, reads the sign and "12", and stops at "ab".
    EXPECT_EQ(r.num(6), -12);
    EXPECT_EQ(r.num(7), 5) << "bytes, not characters";
    // `mid` counts in bytes from offset 0: offset 2 with length 3 gives "cde", length 10 from
    // offset 4 is cut to "ef", and offset 5 past "abc" gives "".
    EXPECT_EQ(r.str(4), "cde");
    EXPECT_EQ(r.str(5), "ef");
    EXPECT_EQ(r.str(6), "");
    // `cmp` gives -1, 1 or 0 as the first string sorts before, after or equal to the second.
    EXPECT_EQ(r.num(8), -1);
    EXPECT_EQ(r.num(9), 1);
    EXPECT_EQ(r.num(30), 0);
    EXPECT_EQ(r.num(31), 282);
    // Angles are in degrees and results are scaled by 1000: sin 90 is 1000, cos 60 is 500, tan 45
    // is 1000.
    EXPECT_EQ(r.num(32), 1000);
    EXPECT_EQ(r.num(33), -1000);
    EXPECT_EQ(r.num(34), 500);
    EXPECT_EQ(r.num(35), 1000);
    EXPECT_EQ(r.num(36), 500);
    // "a,b" fills $7 and $8; %37 gets no field and ends as 0. In "1/日本/3", the numeric fields are
    // converted and the two-byte field is kept whole.
    EXPECT_EQ(r.str(7), "a");
    EXPECT_EQ(r.str(8), "b");
    EXPECT_EQ(r.num(37), 0);
    EXPECT_EQ(r.num(38), 1);
    EXPECT_EQ(r.str(9), "日本");
    EXPECT_EQ(r.num(39), 3);
    EXPECT_EQ(r.game.e().values.versionStrings[1], "v2");
}

// Over 200 rounds, %10 counts the rounds where `rnd %1,6` lay in 0 to 5 and `rnd2` in -3 to 3
// inclusive. `rnd` with a bound of 0 gives 0.
TEST(Values, RandomNumbersStayInRange) {
    ScriptRun r("for %0=1 to 200\nrnd %1,6:rnd2 %2,-3,3:rnd %3,0\n"
                "if %1>=0 & %1<6 & %2>=-3 & %2<=3 add %10,1\nnext");
    EXPECT_EQ(r.num(10), 200);
    EXPECT_EQ(r.num(3), 0);
}

TEST(Values, DateAndTimeAreLocal) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    ScriptRun r("date %1,%2,%1+2\ntime %4,%5,%6");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    // The year has two digits and the month counts from 1.
    EXPECT_EQ(r.num(1), t.tm_year % 100);
    EXPECT_EQ(r.num(2), t.tm_mon + 1);
    EXPECT_EQ(r.num(3), t.tm_mday) << "the destination %1+2 is variable 3";
    EXPECT_GE(r.num(4), 0);
    EXPECT_LT(r.num(4), 24);
}

TEST(Values, GetretReadsTheResultRegister) {
    // The `dim` in the define block makes ?1[0] valid. The register is set before the run, and the
    // array element is read back through `mov`.
    TestGame g({{"0.txt", gameScript("getret %1:getret $1:getret ?1[0]:mov %2,?1[0]", "dim ?1[0]\n")}});
    g.e().result.number = 9;
    g.e().result.text = "ok";
    g.run();
    EXPECT_EQ(g.num(1), 9);
    EXPECT_EQ(g.str(1), "ok");
    EXPECT_EQ(g.num(2), 9);
}

// `pretextgosub` calls *tag before the text line. `gettag` takes the name and 5 from the bracket,
// and $2 gets "" because the tag has only two fields. After `return`, the text is shown without
// its tag, and %2 proves the script went on past it.
TEST(Values, GettagReadsTheNameTagAndMovesTheReturnBehindIt) {
    ScriptRun r("pretextgosub *tag\n[太郎/5]こんにちは@\nmov %2,1\ngoto *done\n*tag\ngettag $1,%1,$2\nreturn\n*done",
                "", "click\nclick\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.str(1), "太郎");
    EXPECT_EQ(r.num(1), 5);
    EXPECT_EQ(r.str(2), "");
    EXPECT_EQ(r.num(2), 1);
    std::string page = sjisToUtf8(r.game.e().text.page);
    EXPECT_NE(page.find("こんにちは"), std::string::npos);
    EXPECT_EQ(page.find("太郎"), std::string::npos);
}

// Each row holds a statement, a substring of its fatal text and the exact caption. `PrintTo` shows
// only the statement in failure output.
struct WrongDestination {
    const char* statement;
    const char* message;
    const char* caption;
};
void PrintTo(const WrongDestination& c, std::ostream* os) { *os << c.statement; }

class Destination : public testing::TestWithParam<WrongDestination> {};

TEST_P(Destination, OfAWrongKindIsFatal) {
    // The define gives ?1 three elements, 0 to 2, so the array forms parse as elements.
    ScriptRun r(GetParam().statement, "dim ?1[2]\n");
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), GetParam().caption);
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
}

// Rows of note: `mov3 %4094` would reach %4096, and the message names 4096. `movl ?1` with two
// values needs a comma for the third element. `itoa2` reports under itoa's name. `date` reports
// its second argument. `gettag` outside a pretext call is a stack error.
INSTANTIATE_TEST_SUITE_P(
    Table, Destination,
    testing::Values(
        WrongDestination{"mov 5,1", "movの第一引数は数字／文字変数／配列です。", "構文エラー"},
        WrongDestination{"mov3 $0,1,2,3", "mov3の第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"mov7 ?1[0],1,2,3,4,5,6,7", "mov7の第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"mov3 %4094,1,2,3", "4096", "エラー"},
        WrongDestination{"movl %1,1,2,3", "movlの第一引数は?数字です。", "エラー"},
        WrongDestination{"movl ?1,1,2", "コンマが必要なところにコンマが有りません。", "構文エラー"},
        WrongDestination{"add ?1[0],1", "addの第一引数は数字／文字変数です。", "構文エラー"},
        WrongDestination{"add %0,\"abc\"", "数字がくるべきところに数字がありません。", "構文エラー"},
        WrongDestination{"sub $0,1", "subの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"mul $0,1", "mulの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"div $0,1", "divの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"div %0,0", "０で除算しました。", "０除算エラー"},
        WrongDestination{"mod $0,1", "modの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"mod %0,0", "０で剰余演算しました。", "０除算エラー"},
        WrongDestination{"inc $0", "incの引数は数字変数です。", "構文エラー"},
        WrongDestination{"dec $0", "decの引数は数字変数です。", "構文エラー"},
        WrongDestination{"rnd $0,3", "rndの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"rnd2 $0,1,3", "rnd2の第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"sin $0,1", "sinの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"cos $0,1", "cosの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"tan $0,1", "tanの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"itoa %0,1", "itoaの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"itoa2 %0,1", "itoaの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"atoi $0,\"1\"", "atoiの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"len $0,\"1\"", "lenの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"mid %0,\"1\",0,1", "midの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"cmp $0,\"1\",\"2\"", "cmpの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"date %0,$1,%2", "dateの第ニ引数は数字変数です。", "構文エラー"},
        WrongDestination{"time $0,%1,%2", "timeの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"getversion $0", "getversionの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"getret 1", "getretの第一引数は数字／文字変数／配列です。", "構文エラー"},
        WrongDestination{"split \"a\",\",\",?1[0]", "splitに指定できるのは数字変数か文字変数です", "エラー"},
        WrongDestination{"split \"a\",\",,\",$0", "splitの分割文字は一文字です", "エラー"},
        WrongDestination{"getreg %0,\"a\",\"b\"", "getregの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"getini %0,\"a\",\"b\",\"c\"", "getiniの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"readfile %0,\"a\"", "readfileの第一引数は文字変数です。", "構文エラー"},
        WrongDestination{"fileexist $0,\"a\"", "fileexistの第一引数は数字変数です。", "エラー"},
        WrongDestination{"csveof $0", "csveofの第一引数は数字変数です。", "構文エラー"},
        WrongDestination{"yesnobox $0,\"a\",\"b\"", "yesnoboxの引数は数字変数です。", "構文エラー"},
        WrongDestination{"okcancelbox $0,\"a\",\"b\"", "okcancelboxの引数は数字変数です。", "構文エラー"},
        WrongDestination{"gettag 5", "gettag", "スタックエラー"}),
    [](const auto& i) { return caseName(i.param.statement); });

}  // namespace
