// The listing of a stream: what the walk finds in it token by token, the
// listing's text, and nibasm's reading of a listing back into the stream,
// hand-edited and faulty listings included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/nibble_buffer.h"
#include "listing/listing_reader.h"
#include "listing/listing_writer.h"
#include "listing/stream_walk.h"
#include "listing/verdict.h"
#include "tests/case_name.h"
#include "tests/codec_run.h"
#include "tests/filled_read.h"

namespace {

using testing_support::bytes;
using testing_support::from_hex;

// Walks the stream, takes the verdict from that same walk and has the writer put both into text,
// so the listing and its summary rest on one reading of the stream. With the defaults, token lines
// are listed and codes are not asked for; the round-trip tests call it with codes both off and on.
std::string listing_of(const bytes& stream, bool codes = false, bool summary_only = false)
{
    const listing::stream_walk walk = listing::walk_stream(stream);
    std::string text;
    listing::write_listing(walk, listing::verdict_of(walk), {codes, summary_only, 0}, text);
    return text;
}

// The tokens and findings of a walk, in listing order: "literal 2 @0",
// "match 4 2 @2", "end @6", "!trailing_bytes".
std::string described(const listing::stream_walk& walk)
{
    // Indexed by the numeric value of the finding's kind, so the order here must be the order of
    // that enum. A kind added or moved there without the same change here gives wrong names, or
    // reads past the array.
    static constexpr const char* finding_names[] = {"distance_out_of_range", "output_overflow",
                                                    "no_end_marker_in_read", "cut_off",
                                                    "no_end_marker",         "trailing_bytes"};
    std::string text;
    // Appends the findings tied to one token, in the order the walk holds them. The separator is
    // left out while the text is still empty, which is how a finding can open the description, as
    // in the empty stream's "!no_end_marker".
    const auto findings_after = [&](std::ptrdiff_t token) {
        for (const listing::finding& f : walk.findings) {
            if (f.token == token) {
                text += std::string(text.empty() ? "" : " | ") + "!" + finding_names[static_cast<int>(f.kind)];
            }
        }
    };
    // Findings that belong to no token carry index -1 and go first. An empty stream has no tokens,
    // so this call is what shows its missing end marker.
    findings_after(-1);
    for (std::size_t i = 0; i < walk.tokens.size(); ++i) {
        const listing::token& t = walk.tokens[i];
        text += text.empty() ? "" : " | ";
        switch (t.kind) {
        case listing::token_kind::literal_run:
            // The count is signed. A code long enough to wrap shows as a negative or zero count,
            // as in "literal -4 @1", and the token after it starts at the same output position.
            text += "literal " + std::to_string(t.count);
            break;
        case listing::token_kind::back_reference:
            // Length first, then distance: "match 4 2" copies 4 nibbles from 2 back.
            text += "match " + std::to_string(t.count) + " " + std::to_string(t.distance);
            break;
        case listing::token_kind::end_marker:
            text += "end";
            break;
        }
        // The output position at which the token starts, before it adds anything. After "literal 2
        // @0" the next token stands at @2.
        text += " @" + std::to_string(t.out);
        // The index is cast to a signed type because the findings use -1 for "before the first
        // token".
        findings_after(static_cast<std::ptrdiff_t>(i));
    }
    return text;
}

// One stream with what a walk of it must find and the verdict on it. Each row serves three tests:
// the walk itself, its agreement with the decoder, and the way through a listing and back.
struct walk_case {
    const char* name;
    // Hex, high nibble first. Bit 3 of a token's first nibble marks a match, bit 0 says that the
    // code goes on, and bits 1 and 2 hold the value. In "4A BE 20", 4 is a run of 2 literals (A
    // and B), E is a match of length 3 + 1 = 4, the next 2 is distance 1 + 1 = 2, and 0 is the end
    // marker.
    const char* stream;
    const char* tokens;  // described()
    // Bytes up to and including the one that holds the end marker, without trailing ones: 3 for
    // "4A BE 20 FF 11". Without an end marker it is the whole stream.
    std::int64_t stream_bytes;
    // Nibbles the last token needs past the end of the stream. "61" announces 3 literals and holds
    // one, so 2 are missing.
    std::int64_t missing;
    // The nibble after an end marker that sits in the high half of its byte: 15 for "0F". It is -1
    // where the marker fills the low half, or where there is no marker, so a pad of 0 can be told
    // from no pad.
    int pad;
    listing::verdict verdict;
};

// gtest finds this overload through the type's namespace and prints the case by its name; without
// it, it would print the struct's raw bytes.
void PrintTo(const walk_case& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state: it only ties the tests below to the table of cases, and each test runs once for
// each row.
class StreamWalk : public ::testing::TestWithParam<walk_case> {};

using enum listing::verdict;

// clang-format off
const walk_case walk_cases[] = {
    {"literals_then_overlapping_match", "4A BE 20", "literal 2 @0 | match 4 2 @2 | end @6", 3, 0, -1, decodes},
    {"literal_count_with_a_continuation", "10 12 34 00", "literal 4 @0 | end @4", 4, 0, 0, decodes},
    {"match_length_with_a_continuation", "61 23 90 40", "literal 3 @0 | match 5 3 @3 | end @8", 4, 0, -1, decodes},
    {"match_back_to_the_first_nibble", "61 23 C4 00", "literal 3 @0 | match 3 3 @3 | end @6", 4, 0, 0, decodes},
    {"distance_nibble_past_the_end", "45 68", "literal 2 @0 | match 1 1 @2 | !cut_off | !no_end_marker", 2, 1, -1,
     incomplete},
    {"literal_nibbles_past_the_end", "61", "literal 3 @0 | !cut_off | !no_end_marker", 1, 2, -1, incomplete},
    {"no_end_marker", "2A", "literal 1 @0 | !no_end_marker", 1, 0, -1, incomplete},
    {"empty", "", "!no_end_marker", 0, 0, -1, incomplete},
    {"end_marker_first", "00 FF", "end @0 | !trailing_bytes", 1, 0, 0, decodes},
    {"pad_nibble_kept", "0F", "end @0", 1, 0, 15, decodes},
    {"trailing_bytes", "4A BE 20 FF 11", "literal 2 @0 | match 4 2 @2 | end @6 | !trailing_bytes", 3, 0, -1, decodes},
    {"distance_past_the_output", "2A 82 00", "literal 1 @0 | match 1 2 @1 | !distance_out_of_range | end @2", 3, 0, 0,
     refused},
    // Only the first refusal is a finding: nibdec stops there.
    {"two_bad_distances", "2A 82 82 00", "literal 1 @0 | match 1 2 @1 | !distance_out_of_range | match 1 2 @2 | end @3",
     4, 0, 0, refused},
    {"wrapped_distance", "4A BA DD DD DD DD DD E0", "literal 2 @0 | match 2 0 @2 | !distance_out_of_range | end @4", 8,
     0, -1, refused},
    {"output_over_the_capacity", "7F FF FF FF FF E0",
     "literal 613566755 @0 | !output_overflow | !cut_off | !no_end_marker", 6, 613566754, -1, refused},
    {"wrapped_literal_count_copies_nothing", "2A 77 77 77 77 77 02 B0",
     "literal 1 @0 | literal -4 @1 | literal 1 @1 | end @2", 8, 0, -1, decodes},
    {"wrapped_match_length_copies_nothing", "4A BF 77 77 77 77 58 2A 20",
     "literal 2 @0 | match -7 2 @2 | match 2 2 @2 | end @4", 9, 0, -1, decodes},
};
// clang-format on

TEST_P(StreamWalk, FindsTheTokensAndWhatNibdecWouldSay)
{
    const walk_case& c = GetParam();
    const bytes stream = from_hex(c.stream);
    const listing::stream_walk walk = listing::walk_stream(stream);
    EXPECT_EQ(described(walk), c.tokens);
    EXPECT_EQ(walk.stream_bytes, c.stream_bytes);
    EXPECT_EQ(walk.missing, c.missing);
    EXPECT_EQ(walk.pad, c.pad);
    EXPECT_EQ(listing::verdict_of(walk), c.verdict);
}

// Checks the expected verdicts against real decoding, so that the table and the walk can't be
// wrong together.
TEST_P(StreamWalk, AgreesWithTheDecoder)
{
    const bytes stream = from_hex(GetParam().stream);
    const listing::stream_walk walk = listing::walk_stream(stream);
    EXPECT_EQ(listing::decode_as_nibdec(stream).v, GetParam().verdict);
    codec::nibble_buffers& buffers = testing_support::test_buffers();
    // The sizes are compared only after a decode that succeeded. The walk goes on past a refusal:
    // in "2A 82 82 00" it still counts both matches, though nibdec stops at the first.
    if (testing_support::split_and_decode(buffers, stream) == codec::decode_status::ok) {
        EXPECT_EQ(walk.decoded, buffers.out_len);
    }
}

// The listing must lose nothing: pad, missing nibbles and trailing bytes all have to come back.
// Counts and distances that have no code of their own, such as the wrapped count of -4 or distance
// 0, can only come back if the listing gives their code= even when codes were not asked for.
TEST_P(StreamWalk, ListingAssemblesBackToTheStream)
{
    const bytes stream = from_hex(GetParam().stream);
    for (const bool codes : {false, true}) {
        const listing::assembly a = listing::assemble(listing_of(stream, codes));
        // The fault is checked first, since a listing that is refused gives no bytes and the
        // comparison below would say little. The listing is made again for the message only when
        // the check fails.
        EXPECT_EQ(a.fault, "") << "line " << a.fault_line << "\n" << listing_of(stream, codes);
        EXPECT_EQ(testing_support::to_hex(a.bytes), testing_support::to_hex(stream)) << "codes: " << codes;
    }
}

// gtest wants the names within a suite to be unique and made of letters, digits and underscores,
// so the names in the table keep to that.
INSTANTIATE_TEST_SUITE_P(Streams, StreamWalk, ::testing::ValuesIn(walk_cases), testing_support::case_name<walk_case>);

// The listing's text is what scripts read: a change to it is a change of
// the format.
TEST(Listing, TextOfEachKindOfLine)
{
    // The byte column is half the nibble position: nibble 3 is byte 1.5, the low half of byte 1.
    // The match copies from 2 - 2 = 0 and overlaps, its length of 4 being more than its distance
    // of 2. The nibble counts add up to the stream: 3 + 1 + 2 + 0 = 6 nibbles, 3 bytes.
    EXPECT_EQ(listing_of(from_hex("4A BE 20 FF 11")),
              "# nibdump listing: 5 bytes of IN from byte 0\n"
              "# nibble       byte  token                              ; remark\n"
              "       0        0.0  literal count=2 nibbles=AB         ; out=0\n"
              "       3        1.5  match length=4 distance=2          ; out=2 from=0 overlap\n"
              "       5        2.5  end                                ; out=6\n"
              "warning: 2 trailing bytes follow the end marker, from byte 3 on; nibdec decodes none of them\n"
              "       6        3.0  data FF 11\n"
              "summary: literal_runs=1 back_references=1 end_markers=1\n"
              "summary: token_nibbles=3 code_nibbles=1 literal_nibbles=2 pad_nibbles=0 missing_nibbles=0\n"
              "summary: stream_bytes=3 trailing_bytes=2 end_marker=5\n"
              "summary: decoded_nibbles=6 decoded_bytes=3 ratio=1.000\n"
              "summary: margin=1\n"
              "summary: verdict=decodes\n");
    // With codes, and with a refusal in the middle: distance 2 after one decoded nibble gives
    // from=-1, yet the tokens after it are still listed. The last match lacks its distance nibble,
    // which reads as 0 and so as distance 1. The 5 decoded nibbles round up to 3 bytes, and 3 / 4
    // gives the ratio 0.750. The verdict is refused although the end marker is missing too: the
    // refusal comes first.
    EXPECT_EQ(listing_of(from_hex("2A 82 45 68"), true),
              "# nibdump listing: 4 bytes of IN from byte 0\n"
              "# nibble       byte  token                              ; remark\n"
              "       0        0.0  literal count=1 code=2 nibbles=A   ; out=0\n"
              "       2        1.0  match length=1 distance=2 code=8/2 ; out=1 from=-1\n"
              "refused: Corrupt stream: back-reference reaches before the start of the output (distance 2, 1 nibble "
              "decoded before it)\n"
              "       4        2.0  literal count=2 code=4 nibbles=56  ; out=2\n"
              "       7        3.5  match length=1 distance=1 code=8/0 missing=1 ; out=4 from=3\n"
              "warning: the last token runs past the end of IN: its last nibble is missing and read as 0 (IN may be "
              "cut short)\n"
              "warning: no end marker: the stream ends with IN, at nibble 8 (byte 4.0)\n"
              "summary: literal_runs=2 back_references=2 end_markers=0\n"
              "summary: token_nibbles=4 code_nibbles=1 literal_nibbles=3 pad_nibbles=0 missing_nibbles=1\n"
              "summary: stream_bytes=4 trailing_bytes=0 end_marker=none\n"
              "summary: decoded_nibbles=5 decoded_bytes=3 ratio=0.750\n"
              "summary: margin=none\n"
              "summary: verdict=refused\n");
}

// The token lines, the data line and the column heading go; the warning stays. The 0 after the end
// marker counts as a pad nibble although its value is 0.
TEST(Listing, SummaryOnlyKeepsTheFindings)
{
    EXPECT_EQ(listing_of(from_hex("00 FF"), false, true),
              "# nibdump listing: 2 bytes of IN from byte 0\n"
              "warning: 1 trailing byte follows the end marker, from byte 1 on; nibdec decodes none of them\n"
              "summary: literal_runs=0 back_references=0 end_markers=1\n"
              "summary: token_nibbles=1 code_nibbles=0 literal_nibbles=0 pad_nibbles=1 missing_nibbles=0\n"
              "summary: stream_bytes=1 trailing_bytes=1 end_marker=0\n"
              "summary: decoded_nibbles=0 decoded_bytes=0 ratio=0.000\n"
              "summary: margin=1\n"
              "summary: verdict=decodes\n");
}

// Streams at the read limit: nibdec reads READ_LIMIT bytes, and one more
// where the stream reaches the limit without an end marker, to see whether
// the next nibble is one. Each fills the read with one token that decodes
// to nothing, then ends in the tokens given.
struct limit_case {
    const char* name;
    // Held as bytes, not as hex text like the other cases, because most of it is filler made by
    // at_the_limit().
    bytes stream;
    const char* tokens;  // described()
    listing::verdict verdict;
};

// Keeps the output of a failing case to its name.
void PrintTo(const limit_case& c, std::ostream* os)
{
    *os << c.name;
}

// A filled read ending in `last`, then `more`.
bytes at_the_limit(const char* last, const char* more)
{
    // The filler ends exactly at the read limit, so the first byte of `more` is the one extra byte
    // that nibdec looks at.
    bytes stream = testing_support::filled_read_ending_in(from_hex(last));
    const bytes tail = from_hex(more);
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

// Ties the two tests below to the streams at the limit, so that each stream is tried both whole
// and shortened to what nibdec reads.
class ReadLimit : public ::testing::TestWithParam<limit_case> {};

// What follows the limit decides the verdict. With nothing after it the stream is incomplete; with
// an end marker as the next nibble it decodes; with another token it is refused. A run of 3
// literals with one nibble before the limit and two after it is refused as well, and is not
// reported as cut off.
TEST_P(ReadLimit, EndsWhereNibdecEnds)
{
    const limit_case& c = GetParam();
    // A shorter stream would never reach the limit and could pass without testing it, so the case
    // stops here.
    ASSERT_EQ(c.stream.size() >= static_cast<std::size_t>(codec::READ_LIMIT), true);
    const listing::stream_walk walk = listing::walk_stream(c.stream);
    EXPECT_EQ(described(walk), c.tokens);
    EXPECT_EQ(listing::verdict_of(walk), c.verdict);
    EXPECT_EQ(listing::decode_as_nibdec(c.stream).v, c.verdict);
    for (const bool codes : {false, true}) {
        // The filler is a literal run with a count of 0. That is not an end marker, and the count
        // alone can't be assembled, so this also checks that its long code survives.
        const listing::assembly a = listing::assemble(listing_of(c.stream, codes));
        EXPECT_EQ(a.fault, "");
        // Compared inside EXPECT_TRUE so that a failure prints the flag and not two streams as
        // long as the read limit.
        EXPECT_TRUE(a.bytes == c.stream) << "codes: " << codes;
    }
}

// --summary and --check hold only the bytes that nibdec reads, and count
// the rest of IN: those bytes and the count give the summary and the
// verdict of the whole.
TEST_P(ReadLimit, SummaryFromTheBytesNibdecReads)
{
    const limit_case& c = GetParam();
    // One byte more than the limit, to tell an end marker there from another token. The streams
    // that go on for two bytes past the limit lose their last byte here, and it is known only from
    // the size handed to the walk.
    const std::size_t read = std::min(c.stream.size(), static_cast<std::size_t>(codec::READ_LIMIT) + 1);
    // A copy of its own, whose end a bounds check sees.
    const bytes held(c.stream.begin(), c.stream.begin() + static_cast<std::ptrdiff_t>(read));
    // The second argument is the size of the whole input. The number of trailing bytes and the
    // size in the heading have to come from it, as the held bytes no longer show them.
    const listing::stream_walk walk = listing::walk_stream(held, static_cast<std::int64_t>(c.stream.size()));
    EXPECT_EQ(described(walk), c.tokens);
    EXPECT_EQ(listing::decode_as_nibdec(held).v, c.verdict);
    std::string text;
    listing::write_listing(walk, c.verdict, {false, true, 0}, text);
    // Compares the whole text, so a count taken from the held bytes instead of the full size would
    // show in the heading, the warning or the summary.
    EXPECT_EQ(text, listing_of(c.stream, false, true));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, ReadLimit,
    ::testing::Values(
        limit_case{"exactly_the_limit", at_the_limit("21", ""), "literal 0 @0 | literal 1 @0 | !no_end_marker", incomplete},
        limit_case{"end_marker_next", at_the_limit("21", "0F 21"),
                   "literal 0 @0 | literal 1 @0 | end @1 | !trailing_bytes", decodes},
        limit_case{"another_token_next", at_the_limit("21", "21"),
                   "literal 0 @0 | literal 1 @0 | !no_end_marker_in_read", refused},
        limit_case{"token_cut_by_the_limit", at_the_limit("61", "23 00"),
                   "literal 0 @0 | literal 3 @0 | !no_end_marker_in_read", refused},
        limit_case{"end_marker_as_the_last_nibble_read", at_the_limit("4A B0", "21"),
                   "literal 0 @0 | literal 2 @0 | end @2 | !trailing_bytes", decodes}),
    testing_support::case_name<limit_case>);
// clang-format on

std::string assembled(const std::string& text)
{
    // A fault fails the test but does not stop it. The string returned is then empty, as a faulty
    // listing gives no bytes.
    const listing::assembly a = listing::assemble(text);
    EXPECT_EQ(a.fault, "") << "line " << a.fault_line;
    return testing_support::to_hex(a.bytes);
}

// The edits leave the position columns and remarks of the lines as they were, so this also shows
// that the assembler goes by the fields and not by the old positions.
TEST(Assemble, HandEditsChangeTheStream)
{
    std::string text = listing_of(from_hex("4A BE 20"));
    // Edits a copy, so each edit starts from the same listing. The text sought must be in it:
    // otherwise find() gives npos and replace() throws.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string edited = text;
        edited.replace(edited.find(from), from.size(), to);
        return edited;
    };
    // Distance 1 is written as the nibble 0, so only the one nibble changes.
    EXPECT_EQ(assembled(replace("distance=2", "distance=1")), "4A BE 00");
    // One nibble holds distances 1 to 8. Distance 9 is the first that takes two, 1 and 0, which
    // moves the end marker to the high half of a new byte, filled with a 0.
    EXPECT_EQ(assembled(replace("distance=2", "distance=9")), "4A BE 10 00");
    // One nibble holds lengths 1 to 4, so length 5 becomes 9 and 0, and what follows moves on by a
    // nibble.
    EXPECT_EQ(assembled(replace("length=4", "length=5")), "4A B9 02 00");
    EXPECT_EQ(assembled(replace("count=2 nibbles=AB", "count=3 nibbles=ABC")), "6A BC E2 00");
    // The match's line deleted: the end marker follows the literals, and
    // its byte is filled with a 0 nibble.
    const std::size_t match = text.find("       3        1.5  match");
    // Takes the line feed along with the line, so that no blank line stays behind.
    text.erase(match, text.find('\n', match) + 1 - match);
    EXPECT_EQ(assembled(text), "4A B0");
}

// The tokens give 6 1 2 A, then 9 0 for length 5, 4 for distance 3, and 0 for the end marker. That
// is eight nibbles, so the marker completes its byte and pad=f adds nothing to the result. The
// data bytes follow as they stand.
TEST(Assemble, ReadsWhatAPersonWrites)
{
    // No positions, comments, blank lines, remarks, CR LF line ends, lower
    // case hex, and the lines nibdump writes for people, which it skips.
    EXPECT_EQ(assembled("# a stream by hand\r\n"
                        "\r\n"
                        "literal count=3 nibbles=12a   ; three nibbles\r\n"
                        "  match   length=5\tdistance=3\r\n"
                        "warning: anything\n"
                        "end pad=f\n"
                        "data 0102 ff\n"
                        "summary: margin=1\n"
                        "summary: verdict=decodes\n"),
              "61 2A 90 40 01 02 FF");
    // No end marker is made up: an empty listing is an empty stream.
    EXPECT_EQ(assembled(""), "");
    // The marker alone is half a byte; with no pad= given, the other half is 0.
    EXPECT_EQ(assembled("end\n"), "00");
    EXPECT_EQ(assembled("literal count=1 nibbles=A"), "2A");
}

// A listing that must be refused, with the place and the exact words of the complaint. People
// correct their listings by these words, so a change to a message has to be made here too.
struct fault_case {
    const char* name;
    const char* listing;
    std::int64_t line;
    const char* fault;
};

// Names the case in a failure, as for the other tables.
void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

class BadListing : public ::testing::TestWithParam<fault_case> {};

// The cases also fix the limits: a literal run of 1 has two nibbles, so at most 1 can be missing,
// and a count of 3 with missing=2 must give exactly 1 nibble.
TEST_P(BadListing, NamesTheLineAndTheFault)
{
    const fault_case& c = GetParam();
    const listing::assembly a = listing::assemble(c.listing);
    EXPECT_EQ(a.fault_line, c.line);
    EXPECT_EQ(a.fault, c.fault);
    // No part of a stream is handed out with a fault, even when good token lines came before the
    // bad one.
    EXPECT_TRUE(a.bytes.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Listings, BadListing,
    ::testing::Values(
        fault_case{"unknown_kind", "# comment\n\nliteral count=1 nibbles=A\n   4  2.0  litteral count=1\n", 4,
                   "unknown token kind 'litteral': a line holds literal, match, end or data"},
        fault_case{"no_kind", "  12  6.0  ; a remark\n", 1, "no token kind after the position"},
        fault_case{"field_missing", "match length=3\n", 1, "a match needs its distance="},
        fault_case{"unknown_field", "end foo=1\n", 1, "an end marker has no field 'foo' (its fields: pad)"},
        fault_case{"not_a_field", "literal count=1 A\n", 1, "'A' is not a field: fields are key=value"},
        fault_case{"field_twice", "literal count=1 count=1 nibbles=A\n", 1, "count= is given twice"},
        fault_case{"not_a_number", "literal count=1x nibbles=A\n", 1, "count=1x is not a whole number"},
        fault_case{"too_few_nibbles", "literal count=2 nibbles=A\n", 1, "nibbles= holds 1 nibble, not 2 (the count)"},
        fault_case{"not_hex", "literal count=1 nibbles=G\n", 1, "nibbles=G holds 'G', which is not a hex digit"},
        fault_case{"literal_count_0", "literal count=0\n", 1,
                   "count=0 has no code of its own: without a code= it must be 1 to 613566755"},
        fault_case{"distance_0", "match length=1 distance=0\n", 1,
                   "distance=0 has no code of its own: without a code= it must be 1 to 1227133512"},
        fault_case{"length_too_long", "match length=613566757 distance=1\n", 1,
                   "length=613566757 has no code of its own: without a code= it must be 1 to 613566756"},
        fault_case{"code_reads_otherwise", "literal count=5 code=10 nibbles=12345\n", 1,
                   "code= reads as count 4, not 5 (without code= the count is written in its own code)"},
        fault_case{"code_does_not_end", "literal count=4 code=1 nibbles=1234\n", 1,
                   "the code of the literal count does not end: its last nibble has bit 0 set"},
        fault_case{"code_ends_early", "match length=1 distance=1 code=80/0\n", 1,
                   "the code of the match length ends at its nibble 1 of 2: only its last nibble has bit 0 clear"},
        fault_case{"literal_code_of_a_match", "literal count=1 code=A nibbles=1\n", 1,
                   "code= starts with A: a literal run's code starts with 1 to 7"},
        fault_case{"match_code_of_a_literal", "match length=2 distance=1 code=2/0\n", 1,
                   "code= starts with 2: a match's code starts with 8 to F"},
        fault_case{"match_code_without_slash", "match length=1 distance=1 code=80\n", 1,
                   "code=80 is not the length's code, '/' and the distance's code"},
        fault_case{"empty_distance_code", "match length=1 distance=1 code=8/\n", 1,
                   "the code of the match distance is empty"},
        fault_case{"token_after_the_end", "end\nliteral count=1 nibbles=1\n", 2,
                   "a token after the end marker: what follows goes in data lines, at the end"},
        fault_case{"token_after_missing_nibbles", "literal count=3 nibbles=1 missing=2\nend\n", 2,
                   "a token after one with missing nibbles: what follows goes in data lines, at the end"},
        fault_case{"token_after_data", "data 00\nend\n", 2,
                   "a token after the data: what follows goes in data lines, at the end"},
        fault_case{"too_many_missing", "literal count=1 nibbles= missing=2\n", 1,
                   "missing=2 must be 0 to 1: the token has 2 nibbles, and its token nibble is never missing"},
        fault_case{"missing_literals_given", "literal count=3 nibbles=123 missing=2\n", 1,
                   "nibbles= holds 3 nibbles, not 1 (the count, less those missing)"},
        fault_case{"half_a_data_byte", "data ABC\n", 1, "data word 'ABC' is not whole bytes: two hex digits a byte"},
        fault_case{"data_not_hex", "data 0G\n", 1, "data word '0G' holds 'G', which is not a hex digit"},
        fault_case{"pad_of_two_digits", "end pad=10\n", 1, "pad=10 is not one hex digit"}),
    testing_support::case_name<fault_case>);
// clang-format on

}  // namespace
