// VNL text run in a fresh interpreter: one table per behaviour, each row a
// script, what it prints and how it ends.
#include "tests/vnl/script_fixture.h"

namespace {

// Rows give the script, its output, the result (1 when left out, 0 after an error), the number of
// the expected message (0 for none) and, in some rows, how many items stay on the stack. A new
// table needs just another instantiation of this class, with its own prefix.
class Script : public ScriptTest, public ::testing::WithParamInterface<ScriptCase> {};

// One body serves all the tables below, so a row must hold everything that sets it apart from its
// neighbours.
TEST_P(Script, PrintsAndEndsAsExpected) { Check(GetParam()); }

// Reports of the interpreter's own messages.
constexpr int kUnknownWord = 2106, kStackEmpty = 2130, kStackFull = 2128, kPairs = 2112, kNoToken = 2116,
              kNoControl = 2134, kDivide = 2096, kBadConversion = 2104, kNotAWord = 2114;

// A word ends at white space, so "( " opens a note while "(note)" is looked up as one unknown
// word, and a note left open swallows the rest of the text. Inside a string '' stands for a single
// quote and '" for a double one. Names are case-sensitive, and a 20-letter name is found by its
// first 14 letters. An unknown word also empties the stack: the 1 and 2 before nosuchword are
// gone.
INSTANTIATE_TEST_SUITE_P(Tokens, Script, ::testing::Values(
    ScriptCase{"", "", 1, 0, 0},
    ScriptCase{"   ( only a note )   ", "", 1, 0, 0},
    ScriptCase{"( a note ) 5 .", "5 \n"},
    ScriptCase{"(note) 5", "", 0, kUnknownWord},
    ScriptCase{"1 . ( never closed 2 .", "1 \n"},
    ScriptCase{R"("a b" 'x)", "", 0, kUnknownWord, -1},
    ScriptCase{R"("a b" PUTS)", "a b\n"},
    ScriptCase{R"("it''s" PUTS)", "it's\n"},
    ScriptCase{R"("say '"hi'"" PUTS)", "say \"hi\"\n"},
    ScriptCase{R"("" PUTS)", "\n"},
    ScriptCase{"1 2 + . \t\r\n 3 .", "3 \n3 \n"},
    ScriptCase{": ABCDEFGHIJKLMNOPQRST 42 ; ABCDEFGHIJKLMN .", "42 \n"},
    ScriptCase{"dup", "", 0, kUnknownWord},
    ScriptCase{"1 2 nosuchword 3", "", 0, kUnknownWord, 0}));

INSTANTIATE_TEST_SUITE_P(Numbers, Script, ::testing::Values(
    ScriptCase{"1e3 F.", "1000.000000 \n"},
    ScriptCase{".5 F.", "0.500000 \n"},
    ScriptCase{"-5 .", "-5 \n"},
    ScriptCase{"12ab .", "12 \n"},
    ScriptCase{"-x .", "0 \n"},
    ScriptCase{"1.0 DEPTH . 1 DEPTH .", "1 \n2 \n"},
    ScriptCase{"3 2 -", "", 1, 0, 1},
    ScriptCase{"12345678901234567 .", "12345678901234567 \n"},
    ScriptCase{"140737488355327 .", "140737488355327 \n"},
    ScriptCase{"-9223372036854775807 .", "-9223372036854775807 \n"},
    ScriptCase{"123456789012345678901234567 .", "9223372036854775807 \n", 1, 0, -1},
    ScriptCase{"2.9 F>I . -2.9 F>I .", "2 \n-2 \n"}));

// PICK and ROLL count from 1 at the top: with 1 2.5 3 on the stack, 3 PICK copies the 1, while 2
// ROLL moves the 2.5 up and leaves 1 3 2.5. Position 0, or one deeper than the stack, is reported
// as an empty stack. ROT acts as 3 ROLL does, turning 1 2 3 into 2 3 1. ?DUP copies nothing when
// the top is zero, be it integer or float. An empty return stack has a message of its own.
INSTANTIATE_TEST_SUITE_P(Stack, Script, ::testing::Values(
    ScriptCase{"1.5 DUP DEPTH . F. F.", "2 \n1.500000 \n1.500000 \n"},
    ScriptCase{"0 ?DUP DEPTH .", "1 \n"},
    ScriptCase{"0.0 ?DUP DEPTH .", "1 \n"},
    ScriptCase{"0.5 ?DUP DEPTH .", "2 \n"},
    ScriptCase{"1 2 SWAP . .", "1 \n2 \n"},
    ScriptCase{"1 2.5 OVER . F. .", "1 \n2.500000 \n1 \n"},
    ScriptCase{"1 2 3 ROT . . .", "1 \n3 \n2 \n"},
    ScriptCase{"1 2.5 3 DEPTH .", "3 \n"},
    ScriptCase{"1 2.5 3 3 PICK .", "1 \n", 1, 0, 3},
    ScriptCase{"1 2.5 3 2 PICK F.", "2.500000 \n"},
    ScriptCase{"1 2.5 3 2 ROLL F. . .", "2.500000 \n3 \n1 \n"},
    ScriptCase{"1 2 3 3 ROLL . . .", "1 \n3 \n2 \n"},
    ScriptCase{"1 2 1 ROLL . .", "2 \n1 \n"},
    ScriptCase{"1 0 PICK", "", 0, kStackEmpty, 0},
    ScriptCase{"1 2 5 PICK", "", 0, kStackEmpty},
    ScriptCase{"1 2 3 ROLL", "", 0, kStackEmpty},
    ScriptCase{"DROP", "", 0, kStackEmpty},
    ScriptCase{"5 >R RDEPTH . R> .", "1 \n5 \n"},
    ScriptCase{"R>", "", 0, 2126},
    ScriptCase{"1 2 .S", "2\n1\n"},
    ScriptCase{"1.5 2 .S", "2\n1.500000\n"},
    ScriptCase{"S0 R0 DEPTH .", "2 \n"}));

// The integer words turn a float into an integer first, so 2.5 3 + is 5. Division cuts toward zero
// and the remainder takes the sign of the dividend: -7 by 2 gives -3 and -1. AND, OR and XOR work
// on truth values (2 3 AND is 1, not the bitwise 2), BAND and its kin on bits. 2147483648 squared
// is 2^62; doubling it wraps to the smallest integer, and dividing that by -1 has no 64-bit
// answer, so it is reported like a division by zero.
INSTANTIATE_TEST_SUITE_P(Integers, Script, ::testing::Values(
    ScriptCase{"7 2 / . -7 2 / . -7 2 MOD .", "3 \n-3 \n-1 \n"},
    ScriptCase{"2.5 3 + .", "5 \n"},
    ScriptCase{"6 7 * . 1 2 - .", "42 \n-1 \n"},
    ScriptCase{"1 2 < . 2 1 < . 2 2 <= . 3 2 > . 2 2 >= . 2 2 = . 2 3 <> .", "1 \n0 \n1 \n1 \n1 \n1 \n1 \n"},
    ScriptCase{"0 NOT . 5 NOT . 0 BNOT .", "1 \n0 \n-1 \n"},
    ScriptCase{"2 3 AND . 0 3 AND . 0 3 OR . 0 0 OR . 1 1 XOR . 1 0 XOR .", "1 \n0 \n1 \n0 \n0 \n1 \n"},
    ScriptCase{"12 10 BAND . 12 10 BOR . 12 10 BXOR .", "8 \n14 \n6 \n"},
    ScriptCase{"2147483648 DUP * 2 * DUP . 1 - .", "-9223372036854775808 \n9223372036854775807 \n"},
    ScriptCase{"1 0 /", "", 0, kDivide, 0},
    ScriptCase{"1 0 MOD", "", 0, kDivide},
    ScriptCase{"2147483648 DUP * 2 * -1 /", "", 0, kDivide},
    ScriptCase{"2147483648 DUP * 2 * -1 MOD", "", 0, kDivide},
    ScriptCase{"+", "", 0, kStackEmpty}));

// Integers are accepted as operands here, so 1 4 F/ is 0.25 and not 0. Comparisons leave an
// integer 1 or 0, which is why those rows print with "." and not "F.". FMOD keeps the sign of the
// dividend. LOG is the natural logarithm, since it undoes EXP.
INSTANTIATE_TEST_SUITE_P(Floats, Script, ::testing::Values(
    ScriptCase{"2.5 3 F+ F.", "5.500000 \n"},
    ScriptCase{"3.5 2.0 F* F. 1 4 F/ F. 5.0 1.5 F- F.", "7.000000 \n0.250000 \n3.500000 \n"},
    ScriptCase{"-7.5 2.0 FMOD F.", "-1.500000 \n"},
    ScriptCase{"2.0 1.5 F> . 1.5 2.0 F< . 2.0 2.0 F= . 2.0 2.0 F<> . 2 2.0 F<= . 1 2 F>= .",
               "1 \n1 \n1 \n0 \n1 \n0 \n"},
    ScriptCase{"16.0 SQRT F. 2 10 POW F. 1.0 EXP LOG F. 1000 LOG10 F.",
               "4.000000 \n1024.000000 \n1.000000 \n3.000000 \n"},
    ScriptCase{"0.0 SIN F. 0.0 COS F. 0.0 TAN F. 1.0 ASIN F. 1.0 ACOS F. 1.0 ATAN F.",
               "0.000000 \n1.000000 \n0.000000 \n1.570796 \n0.000000 \n0.785398 \n"},
    ScriptCase{"180 >RAD F.", "3.141593 \n"},
    ScriptCase{"3 I>F F. 3.9 F>I .", "3.000000 \n3 \n"},
    ScriptCase{"F+", "", 0, kStackEmpty}));

// The two-byte and one-byte fetches extend the sign: 65535 and 255 both read back as -1. A store
// keeps the low bits, so 300 = 256 + 44 comes back as 44. ALLOT rounds up to whole 8-byte cells,
// so asking for 3 moves HERE by 8, and the second entry of tbl sits at tbl 8 +. The last row
// checks that VARIABLE leaves the eight items under it alone.
INSTANTIATE_TEST_SUITE_P(Memory, Script, ::testing::Values(
    ScriptCase{"VARIABLE n 42 n STORE n FETCH .", "42 \n"},
    ScriptCase{"FVARIABLE p 2.25 p FSTORE p FFETCH F.", "2.250000 \n"},
    ScriptCase{"VVARIABLE v 1 2 3 v VSTORE v VFETCH V.", "1.000000 \n2.000000 \n3.000000 \n"},
    ScriptCase{"VARIABLE n 65535 n WSTORE n WFETCH . 255 n BSTORE n BFETCH .", "-1 \n-1 \n"},
    ScriptCase{"VARIABLE n 300 n BSTORE n BFETCH .", "44 \n"},
    ScriptCase{"HERE 8 ALLOT HERE SWAP - .", "8 \n"},
    ScriptCase{"HERE 3 ALLOT HERE SWAP - .", "8 \n"},
    ScriptCase{"0 FETCH", "", 0, 2060},
    ScriptCase{"5 CONSTANT five five .", "5 \n"},
    ScriptCase{"2.5 FCONSTANT half half F.", "2.500000 \n"},
    ScriptCase{"1 2 3 VCONSTANT up up V.", "1.000000 \n2.000000 \n3.000000 \n"},
    ScriptCase{"CREATE tbl 7 , 8 , tbl FETCH . tbl 8 + FETCH .", "7 \n8 \n"},
    ScriptCase{"CREATE f 1.5 F, f FFETCH F.", "1.500000 \n"},
    ScriptCase{"CONSTANT", "", 0, kNoToken},
    ScriptCase{"1 2 3 4 5 6 7 8 VARIABLE x", "", 1, 0, 8}));

// B. prints the low 32 bits at full width, so -1 shows 32 ones although an item holds 64 bits.
INSTANTIATE_TEST_SUITE_P(Printing, Script, ::testing::Values(
    ScriptCase{"255 H. 8 O. 5 B.", "ff \n10 \n00000000000000000000000000000101\n"},
    ScriptCase{"-1 B.", "11111111111111111111111111111111\n"},
    ScriptCase{"65 EMIT", "A\n"},
    ScriptCase{"1.5 F.", "1.500000 \n"}));

// The format is on top and its arguments lie below in order, the first conversion taking the
// deepest. A bar starts an escape: |n, |t, |0, which ends the text, and || for a bar. Formatting
// happens when there is a conversion to fill: "100%%" alone prints both signs, and an argument
// "%s" is printed as it stands.
INSTANTIATE_TEST_SUITE_P(Strings, Script, ::testing::Values(
    ScriptCase{R"(1 2.5 "txt" "%d %5.2f %s|n" PUTS)", "1  2.50 txt\n"},
    ScriptCase{R"(7 "100%% %d%%" PUTS)", "100% 7%%\n"},
    ScriptCase{R"("a|tb|0c" PUTS)", "a\tb\n"},
    ScriptCase{R"(64 STRING buf 1 2 "%d-%d" buf SPRINTF buf PUTS)", "1-2\n"},
    ScriptCase{R"(3 "%03ld %x" PUTS)", "", 0, kStackEmpty},
    ScriptCase{R"(3 255 "%03ld||%x" PUTS)", "003|ff\n"},
    // A float beyond the integer range is taken at the range's end.
    ScriptCase{R"(1e300 -1e300 "%ld %ld" PUTS)", "9223372036854775807 -9223372036854775808\n"},
    ScriptCase{R"(1 "%n" PUTS)", "", 0, kBadConversion},
    ScriptCase{R"(1 2 "%*d" PUTS)", "", 0, kBadConversion},
    ScriptCase{R"(1.0 "%Lf" PUTS)", "", 0, kBadConversion},
    ScriptCase{R"(1 "%5" PUTS)", "", 0, kBadConversion},
    ScriptCase{R"(1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1
                 "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d" PUTS)", "", 0, 2262},
    ScriptCase{R"(16 STRING s "hello" s CPY ", world" s CAT s PUTS)", "hello, world\n"},
    ScriptCase{R"(8 STRING s "far too long for it" s CPY s PUTS)", "far too\n"},
    ScriptCase{R"(8 STRING s "abc" s CPY "defghijk" s CAT s PUTS)", "abcdefg\n"},
    ScriptCase{R"(16 STRING s s GETS word s PUTS)", "word\n"},
    ScriptCase{R"(16 STRING s s GETS)", "", 0, kNoToken},
    ScriptCase{R"(8 STRING s s GETS "a-much-longer-word" s PUTS)", "a-much-\n"},
    ScriptCase{R"(8 STRING s 123456789 "%d" s SPRINTF s PUTS)", "1234567\n"},
    ScriptCase{R"("ab" DUP 123 "%d" ROT SPRINTF PUTS)", "12\n"},
    ScriptCase{R"("100%%" PUTS)", "100%%\n"},
    ScriptCase{R"("%s" "%s" PUTS)", "%s\n"},
    ScriptCase{R"("50%% done" ERROR 1 .)", "50%% done\n", 0}));

// A vector is three items, x deepest, and V. prints x first. VDOT multiplies component by
// component and does not add up: 1 2 3 with 4 5 6 gives 4 10 18. VNORM turns the zero vector into
// 1 0 0 instead of dividing by its zero length; 3 0 4 has length 5 and gives 0.6 0 0.8. VMUL
// expects its factor on top.
INSTANTIATE_TEST_SUITE_P(Vectors, Script, ::testing::Values(
    ScriptCase{"1 0 0 0 1 0 VCROSS V.", "0.000000 \n0.000000 \n1.000000 \n"},
    ScriptCase{"0 0 0 VNORM V.", "1.000000 \n0.000000 \n0.000000 \n"},
    ScriptCase{"3 0 4 VNORM V.", "0.600000 \n0.000000 \n0.800000 \n"},
    ScriptCase{"1 2 3 4 5 6 VDOT V.", "4.000000 \n10.000000 \n18.000000 \n"},
    ScriptCase{"1 2 3 4 5 6 VADD V. 4 5 6 1 2 3 VSUB V.",
               "5.000000 \n7.000000 \n9.000000 \n3.000000 \n3.000000 \n3.000000 \n"},
    ScriptCase{"1 2 3 2 VMUL V.", "2.000000 \n4.000000 \n6.000000 \n"},
    ScriptCase{"3 4 0 VLEN F.", "5.000000 \n"},
    ScriptCase{"1 2 3 VDUP DEPTH . VDROP DEPTH .", "6 \n3 \n"},
    ScriptCase{"1 2 VADD", "", 0, kStackEmpty}));

// Redefining a word leaves the old one in place: an address taken with & before the second X still
// runs the first. FACT shows that a word can call itself by name inside its own body. ?& gives 0
// for an unknown name where & fails, and EXECUTE refuses a number that is no word. An immediate
// word runs while T2 is being compiled, so LOUD prints 9 once and T2 itself prints nothing; with
// [COMPILE] it runs when T2 does. MK takes the name of the word it builds from the text after it.
INSTANTIATE_TEST_SUITE_P(Definitions, Script, ::testing::Values(
    ScriptCase{": SQ DUP * ; 7 SQ .", "49 \n"},
    ScriptCase{": X 1 ; : X 2 ; X .", "2 \n"},
    ScriptCase{": X 1 ; & X : X 2 ; EXECUTE .", "1 \n"},
    ScriptCase{": FACT DUP 1 > IF DUP 1 - FACT * ENDIF ; 10 FACT .", "3628800 \n"},
    ScriptCase{"& DUP 5 SWAP EXECUTE . .", "5 \n5 \n"},
    ScriptCase{"?& DUP 0 = . ?& nosuch .", "0 \n0 \n"},
    ScriptCase{"& nosuch", "", 0, kNotAWord},
    ScriptCase{"12345 EXECUTE", "", 0, kNotAWord},
    ScriptCase{": K5 & DUP ; K5 3 SWAP EXECUTE . .", "3 \n3 \n"},
    ScriptCase{": MK <BUILDS , DOES> FETCH ; 42 MK answer answer .", "42 \n"},
    ScriptCase{": ALWAYS [ 6 7 * ] LITERAL ; ALWAYS .", "42 \n"},
    ScriptCase{": NOW IMMEDIATE ; : T1 ; 1 .", "1 \n"},
    ScriptCase{": LOUD 9 . ; IMMEDIATE : T2 LOUD ; T2", "9 \n"},
    ScriptCase{": LOUD 9 . ; IMMEDIATE : T2 [COMPILE] LOUD ; 1 . T2", "1 \n9 \n"},
    ScriptCase{": T [COMPILE] nosuch ;", "", 0, 2182},
    ScriptCase{": C, COMPILE DUP ; : T3 [ C, ] ; 4 T3 . .", "4 \n4 \n"},
    ScriptCase{R"(: HI "hello" PUTS ; HI HI)", "hello\nhello\n"},
    ScriptCase{": F 2.5 F. ; F", "2.500000 \n"},
    ScriptCase{R"(: RUN "3 4 +" INTERP . ; RUN)", "7 \n"},
    ScriptCase{R"("1 2 +" INTERP .)", "3 \n"},
    ScriptCase{R"(: R "R" INTERP ; R)", "", 0, 2124},
    ScriptCase{":", "", 0, kNoToken},
    ScriptCase{": T 1 ; ; ", "", 0, kNoControl}));

// DO takes the limit, then the start, and tests at the end of the body, so 5 5 DO still runs once.
// The limit itself is not reached in either direction: 0 10 with -1 +LOOP stops after 1. J and K
// read the next two outer loops. EXIT works inside BEGIN but is refused inside DO when compiled. A
// value left by >R is dropped when the word returns. QUIT ends the calling text too, so 99 is not
// printed, yet the result is 1.
INSTANTIATE_TEST_SUITE_P(Control, Script, ::testing::Values(
    ScriptCase{": T 10 0 DO I . LOOP ; T", "0 \n1 \n2 \n3 \n4 \n5 \n6 \n7 \n8 \n9 \n"},
    ScriptCase{": T 0 10 DO I . -1 +LOOP ; T", "10 \n9 \n8 \n7 \n6 \n5 \n4 \n3 \n2 \n1 \n"},
    ScriptCase{": T 5 5 DO I . LOOP ; T", "5 \n"},
    ScriptCase{": T 10 0 DO I . 3 +LOOP ; T", "0 \n3 \n6 \n9 \n"},
    ScriptCase{": T 3 0 DO 2 0 DO J 10 * I + . LOOP LOOP ; T", "0 \n1 \n10 \n11 \n20 \n21 \n"},
    ScriptCase{": T 2 0 DO 2 0 DO 2 0 DO K . LOOP LOOP LOOP ; T", "0 \n0 \n0 \n0 \n1 \n1 \n1 \n1 \n"},
    ScriptCase{": T 10 0 DO I . I 2 = IF LEAVE ENDIF LOOP ; T", "0 \n1 \n2 \n"},
    ScriptCase{": T 0 BEGIN DUP . 1 + DUP 3 = UNTIL DROP ; T", "0 \n1 \n2 \n"},
    ScriptCase{": T 0 BEGIN DUP 3 < WHILE DUP . 1 + REPEAT 9 . DROP ; T", "0 \n1 \n2 \n9 \n"},
    ScriptCase{": T 0 BEGIN 1 + DUP 4 = IF EXIT ENDIF AGAIN ; T .", "4 \n"},
    ScriptCase{": T IF 1 ELSE 2 ENDIF . ; 0 T 5 T", "2 \n1 \n"},
    ScriptCase{": T IF 1 . ENDIF 2 . ; 0 T", "2 \n"},
    ScriptCase{": T ENDIF ;", "", 0, kPairs},
    ScriptCase{"ENDIF", "", 0, kNoControl},
    ScriptCase{": T BEGIN LOOP ;", "", 0, kPairs},
    ScriptCase{": T IF ;", "", 0, kPairs},
    ScriptCase{": T BEGIN REPEAT ;", "", 0, kPairs},
    ScriptCase{": T 3 0 DO EXIT LOOP ;", "", 0, kPairs},
    ScriptCase{": T IF [ DROP 0 ] ENDIF ;", "", 0, kStackEmpty},
    ScriptCase{"I", "", 0, 2126},
    ScriptCase{": T I ; T", "", 1, 0, 1},
    ScriptCase{": T 1 >R ; T 7 .", "7 \n"},
    ScriptCase{"BRAN", "", 0, 2060},
    ScriptCase{": T 2 0 DO I . QUIT LOOP ; T 99 .", "0 \n", 1, 0, 0}));

// These work outside a definition by skipping text. While skipping, an inner ?IF is counted but
// takes no flag, so its ?ENDIF does not end the outer one: the third row leaves nothing on the
// stack. The last row nests eleven deep and must fail with a message.
INSTANTIATE_TEST_SUITE_P(Conditionals, Script, ::testing::Values(
    ScriptCase{"0 ?IF 1 ?ELSE 2 ?ENDIF .", "2 \n"},
    ScriptCase{"1 ?IF 1 ?ELSE 2 ?ENDIF .", "1 \n"},
    ScriptCase{"0 ?IF ?IF 5 ?ENDIF ?ENDIF DEPTH .", "0 \n"},
    ScriptCase{"?ELSE", "", 0, 2120},
    ScriptCase{"?ENDIF", "", 0, 2120},
    ScriptCase{"1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF 1 ?IF", "", 0, 2118}));

// Between PARAM and ENDPARAM the variables are filled from the stack, the last one from the top: 1
// 2.5 gives a = 1 and b = 2.5. Each call has its own set: 3 R goes down to 0 first and prints on
// the way back, and 1, 2, 3 come out because no inner call overwrote an outer n. A declaration
// runs where it stands, so one skipped by IF leaves its name without storage and using it fails.
INSTANTIATE_TEST_SUITE_P(Locals, Script, ::testing::Values(
    ScriptCase{": T PARAM VARIABLE a FVARIABLE b ENDPARAM a FETCH . b FFETCH F. ; 1 2.5 T", "1 \n2.500000 \n"},
    ScriptCase{": T VARIABLE a 5 a STORE a FETCH . ; T", "5 \n"},
    ScriptCase{": T 80 STRING buf \"local\" buf CPY buf PUTS ; T", "local\n"},
    ScriptCase{": T PARAM 16 STRING s ENDPARAM s PUTS ; \"passed\" T", "passed\n"},
    ScriptCase{": T PARAM VVARIABLE v ENDPARAM v VFETCH V. ; 1 2 3 T", "1.000000 \n2.000000 \n3.000000 \n"},
    ScriptCase{": R PARAM VARIABLE n ENDPARAM n FETCH 0 > IF n FETCH 1 - R n FETCH . ENDIF ; 3 R",
               "1 \n2 \n3 \n"},
    ScriptCase{": T 3 0 DO VARIABLE a I a STORE LOOP a FETCH . ; T", "2 \n"},
    ScriptCase{": T 0 IF VARIABLE a ENDIF 1 . ; T T 2 .", "1 \n1 \n2 \n"},
    ScriptCase{": T 0 IF VARIABLE a ENDIF a FETCH ; T", "", 0, 2058},
    ScriptCase{": T STRING s ;", "", 0, kStackEmpty}));

// An installed handler does not rescue the text: the result is still 0. If the handler fails
// itself, the message expected is that of the first error, here the empty stack and not the
// division. Each ERR_REMOVE needs an installed handler to take away, so a second one for H fails.
// ERROR ends the text even when given 0 and nothing to print.
INSTANTIATE_TEST_SUITE_P(ErrorHandlers, Script, ::testing::Values(
    ScriptCase{": H \"handled\" PUTS ; & H ERR_INSTALL 1 0 /", "", 0, kDivide},
    ScriptCase{": H \"handled\" PUTS ; & H ERR_INSTALL 1 .", "1 \n"},
    ScriptCase{": H 1 0 / \"not reached\" PUTS ; & H ERR_INSTALL DROP", "", 0, kStackEmpty},
    ScriptCase{": H ; & H ERR_INSTALL & H ERR_REMOVE & H ERR_REMOVE", "", 0, 2094},
    ScriptCase{": H ; & H ERR_REMOVE", "", 0, 2094},
    ScriptCase{"\"boom\" ERROR", "boom\n", 0},
    ScriptCase{"0 ERROR", "", 0}));

// QUIT counts as a normal end, result 1, but empties the stack and drops what follows, also in the
// text that called the word.
INSTANTIATE_TEST_SUITE_P(Quit, Script, ::testing::Values(
    ScriptCase{"1 2 QUIT 3", "", 1, 0, 0},
    ScriptCase{": T 1 . QUIT 2 . ; T 3 .", "1 \n", 1, 0, 0}));

// Powers group to the right, 2 ^ (3 ^ 2) = 512, and a leading minus binds tighter than a power, so
// -2 ^ 2 is 4. An assignment yields what the variable holds afterwards: 5 += 2.9 stores 7 in an
// integer and gives 7, not 7.9. A comma yields its last part. A vector variable reads as its first
// component. A constant cannot be assigned to and fails like 3 = 4. Character constants appear as
// ''A'' because '' is the quote inside a VNL string.
INSTANTIATE_TEST_SUITE_P(Eval, Script, ::testing::Values(
    ScriptCase{"\"1 + 2 * 3\" EVAL F. \"(1 + 2) * 3\" EVAL F.", "7.000000 \n9.000000 \n"},
    ScriptCase{"\"2 ^ 3 ^ 2\" EVAL F. \"-2 ^ 2\" EVAL F. \"7 % 4\" EVAL F.", "512.000000 \n4.000000 \n3.000000 \n"},
    ScriptCase{"\"1 < 2 && 2 < 3\" EVAL F. \"0 || 0\" EVAL F. \"3 == 3.0\" EVAL F. \"1 != 1\" EVAL F.",
               "1.000000 \n0.000000 \n1.000000 \n0.000000 \n"},
    ScriptCase{"\"2 >= 2\" EVAL F. \"2 <= 1\" EVAL F. \"1 > 0\" EVAL F.", "1.000000 \n0.000000 \n1.000000 \n"},
    ScriptCase{"VARIABLE n 5 n STORE \"n += 2.9\" EVAL F. n FETCH .", "7.000000 \n7 \n"},
    ScriptCase{"VARIABLE n 7 n STORE \"n = n * 2, n + 1\" EVAL F. n FETCH .", "15.000000 \n14 \n"},
    ScriptCase{"VARIABLE n 7 n STORE \"n -= 2\" EVAL F. \"n /= 2\" EVAL F.", "5.000000 \n2.000000 \n"},
    ScriptCase{"FVARIABLE t \"t = 0.5\" EVAL F. \"t *= 4\" EVAL F. \"t /= 4\" EVAL F.",
               "0.500000 \n2.000000 \n0.500000 \n"},
    ScriptCase{"FVARIABLE t \"t = 1\" EVAL DROP \"t -= 0.25\" EVAL F. \"t += 1\" EVAL F.", "0.750000 \n1.750000 \n"},
    ScriptCase{"VVARIABLE w 4 5 6 w VSTORE \"w\" EVAL F.", "4.000000 \n"},
    ScriptCase{R"("''A''" EVAL F. "''\n''" EVAL F.)", "65.000000 \n10.000000 \n"},
    ScriptCase{"\"if(0, 1, 2)\" EVAL F. \"min(3, 1, 2)\" EVAL F. \"max(3, 1, 2)\" EVAL F. \"sum(1)\" EVAL F.",
               "2.000000 \n1.000000 \n3.000000 \n1.000000 \n"},
    ScriptCase{"\"rnd(5, 5)\" EVAL F. \"sqrt(16) + abs(-2) + sgn(-3) + floor(1.5) + ceil(1.2)\" EVAL F.",
               "5.000000 \n8.000000 \n"},
    ScriptCase{"\"ln(1) + lg(100) + exp(0) + sin(0) + cos(0) + tan(0) + asin(0) + acos(1) + atan(0)\" EVAL F.",
               "4.000000 \n"},
    ScriptCase{"\"PI2 - 2 * PI\" EVAL F.", "0.000000 \n"},
    ScriptCase{"7 CONSTANT seven 1.5 FCONSTANT half \"seven + half\" EVAL F.", "8.500000 \n"},
    ScriptCase{"\"\" EVAL", "", 0, 2240, 0},
    ScriptCase{"\"   \" EVAL", "", 0, 2240},
    ScriptCase{"\"1 2\" EVAL", "", 0, 2010},
    ScriptCase{"\"foo\" EVAL", "", 0, 2244},
    ScriptCase{"\"sqrt 4\" EVAL", "", 0, 2242},
    ScriptCase{"\"3 = 4\" EVAL", "", 0, 2254},
    ScriptCase{"\"1.5x\" EVAL", "", 0, 2258},
    ScriptCase{"\"(1 + 2\" EVAL", "", 0, 2238},
    // A variable's number names a material or an object only when it is one.
    ScriptCase{"VARIABLE q 1 q STORE \"data(q->spec)\" EVAL", "", 0, 2260},
    ScriptCase{"VARIABLE q 123456789 q STORE \"data(q->spec)\" EVAL", "", 0, 2260},
    ScriptCase{"VARIABLE q HERE q STORE \"data(/q->flag)\" EVAL", "", 0, 2260},
    ScriptCase{"\"1 @ 2\" EVAL", "", 0, 2236},
    ScriptCase{"\"1 &= 2\" EVAL", "", 0, 2236},
    ScriptCase{"\"1 & 2\" EVAL", "", 0, 2236},
    ScriptCase{"\"if(1 2, 3)\" EVAL", "", 0, 2246},
    ScriptCase{R"("'"a'"" EVAL)", "", 0, 2010},
    ScriptCase{R"x("('"a'")" EVAL)x", "", 0, 2238},
    ScriptCase{"7 CONSTANT seven \"seven = 1\" EVAL", "", 0, 2254},
    ScriptCase{"VARIABLE n 5 n STORE \"n /= 0\" EVAL", "", 0, kDivide},
    ScriptCase{"\"data(/cube->x)\" EVAL", "", 0, 2260},
    ScriptCase{"\"attr(A:->frames) = 3\" EVAL", "", 0, 2260},
    ScriptCase{"\"data /cube->x\" EVAL", "", 0, 2242},
    ScriptCase{"\"1 +\" EVAL 5 .", "", 0, 2010},
    ScriptCase{"\"a_name_far_longer_than_any_token_the_evaluator_keeps_of_it + 1\" EVAL", "", 0, 2244},
    ScriptCase{"\"1.00000000000000000000000000000000000000000000000001 + 1\" EVAL F.", "2.000000 \n"}));

// The point and tangent words without an object to evaluate.
INSTANTIATE_TEST_SUITE_P(PathWords, Script, ::testing::Values(
    ScriptCase{"0 0.5 0.0 0.0 O_EVAL", "", 0, 2156, 0},
    ScriptCase{"0 0.5 0.0 0.0 O_DERIV", "", 0, 2156, 0}));

// The number is the same one the Locals table expects for a variable whose declaration was
// skipped.
INSTANTIATE_TEST_SUITE_P(NoClassSystem, Script, ::testing::Values(
    // Without the class system there is no skeleton class to make one.
    ScriptCase{"C_SKELETON", "", 0, 2058}));

// Brackets, calls and powers nest by recursion: a text nested deeper than
// the evaluator reads fails with its message instead of ending the program.
class DeepExpressions : public ScriptTest {};

// The shallow texts come first to show that brackets and calls of this shape are valid, so that
// the failure of the same shapes at 4000 levels can be put down to depth alone. Message 2010 also
// reports plain syntax errors such as "1 2" and could not tell the two apart by itself.
TEST_F(DeepExpressions, NestingBeyondWhatIsReadFailsCleanly)
{
    // Builds a whole script around the number 1: nested("abs(", 2, ")") gives "abs(abs(1))" EVAL,
    // with the double quotes that make it a VNL string.
    auto nested = [](const std::string &open, int n, const std::string &close) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += open;
        text += "1";
        // An empty close adds nothing, which lets the same helper build chains without brackets,
        // such as 1^1^1.
        for (int i = 0; i < n; ++i)
            text += close;
        return "\"" + text + "\" EVAL";
    };
    // F. is added here because a successful EVAL leaves its value on the stack; the failing texts
    // below have nothing to print.
    EXPECT_EQ(Run(nested("(", 40, ")") + " F.").out, "1.000000 \n");
    EXPECT_EQ(Run(nested("abs(", 40, ")") + " F.").out, "1.000000 \n");
    // Each shape recurses by another route: brackets, function arguments, the right operand of a
    // power, and a minus before a bracket. A depth check missing from one of them would show up as
    // a crash of the test program and not as a failed comparison.
    for (const std::string &text : {nested("(", 4000, ")"), nested("abs(", 4000, ")"), nested("1^", 4000, ""),
                                    nested("-(", 4000, ")")}) {
        // The four texts run one after the other within a single test, so a failure must also
        // leave the interpreter able to take the next text.
        ScriptRun run = Run(text);
        EXPECT_EQ(run.result, 0);
        // The output is cut to 200 characters to keep a failure report readable.
        EXPECT_NE(run.out.find(MessageStem(2010)), std::string::npos) << run.out.substr(0, 200);
    }
}

}  // namespace
