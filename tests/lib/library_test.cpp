// The C API of nibdec.h: decoding as nibdec does (what follows a stream,
// the read limit and its cut rule, the refusals, src_used), the sizes of
// dst, bad arguments, workspaces reused and uninitialised, and the encoder
// behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/count_code.h"
#include "codec/nibble_buffer.h"
#include "encoder/count_writer.h"
#include "encoder/encoder.h"
#include "encoder/nibble_string.h"
#include "nibdec.h"
#include "tests/codec_run.h"
#include "tests/largest_read.h"
#include "tests/lib/library_check.h"

namespace {

using library_support::bytes;
using testing_support::from_hex;

// A workspace as malloc gives one: its contents anything.
struct workspace_memory {
    // The block is size / 8 + 1 words, so it holds at least one byte more than
    // nib_workspace_size(): a size of 15 gives 2 words or 16 bytes, a size of 16 gives 3 words or
    // 24. ReusedAfterLongerStreamsAndRefusals needs that spare byte, because it passes the address
    // one past the start.
    workspace_memory() : memory(new std::uint64_t[nib_workspace_size() / 8 + 1])
    {
        // Fills the workspace with ones, so a decoder that counted on zeroed memory would give a
        // wrong result here instead of passing by luck.
        std::memset(memory.get(), 0xFF, nib_workspace_size());
    }
    void* get() { return memory.get(); }
    std::unique_ptr<std::uint64_t[]> memory;
};

// One stream with what decoding it must give. On a refusal the table expects no output and a
// src_used of 0, however far the decoder had read.
struct decode_case {
    const char* name;
    bytes src;
    nib_status status;
    std::optional<std::string> output;  // hex, where short enough to list
    // Bytes up to and including the one that holds the end marker, or the whole of src where it
    // ends without one: 4A BE 20 FF 12 34 uses 3.
    std::size_t src_used;
};

// Takes the nibbles by value and returns them with one match appended, its length code first and
// its distance code after it, the order in which a stream holds them.
bytes with_back_reference(bytes nibbles, std::uint32_t length, std::uint32_t distance)
{
    // The 8 marks the first nibble as a match's, which lies in 8 to F, where a literal run's lies
    // in 1 to 7. The distance follows a length and needs no mark, hence its 0.
    encoder::append_count(nibbles, codec::match_length_code, length, 8);
    encoder::append_count(nibbles, codec::match_distance_code, distance, 0);
    return nibbles;
}

// A literal nibble repeated to `nibbles` nibbles in all.
bytes repeated_nibble(std::uint32_t nibbles)
{
    // The nibbles 2 A are a run of one literal. The match then copies from distance 1, its own
    // last output, so 9 nibbles come from one literal and a match of length 8. No end marker is
    // appended.
    return encoder::to_bytes(with_back_reference({2, 0xA}, nibbles - 1, 1));
}

// READ_LIMIT bytes whose tokens end exactly at the limit, with no end
// marker, then `after`.
bytes full_read_then(const bytes& after)
{
    // The read ends in a literal run of one nibble, A, so the first nibble of `after` is where a
    // new token or the end marker would start.
    bytes src = testing_support::largest_read_ending_in(from_hex("2A"));
    src.insert(src.end(), after.begin(), after.end());
    return src;
}

// The cases cut off mid-token decode with the missing nibbles read as 0: 61 asks for 3 literals
// and has one, giving 1 0 0, which is written as 10 00. In 45 68 the missing distance nibble reads
// as distance 1, so the 6 is copied and 5 6 6 becomes 56 60.
std::vector<decode_case> decode_cases()
{
    const std::size_t limit = codec::READ_LIMIT;
    // 131072 nibbles are 65536 bytes, the most that a stream may decode to; the output_overflow
    // case asks for a single nibble more.
    const bytes full_output = repeated_nibble(2 * 65536);
    return {
        {"empty", {}, NIB_OK, "", 0},
        {"end_marker_first", from_hex("00 12"), NIB_OK, "", 1},
        {"literal_and_overlapping_copy", from_hex("4A BE 20"), NIB_OK, "AB AB AB", 3},
        {"data_after_the_stream", from_hex("4A BE 20 FF 12 34"), NIB_OK, "AB AB AB", 3},
        {"end_marker_in_a_low_nibble", from_hex("4A B0 FF"), NIB_OK, "AB", 2},
        {"no_end_marker", from_hex("2A"), NIB_OK, "A0", 1},
        {"literals_cut_off", from_hex("61"), NIB_OK, "10 00", 1},
        {"distance_nibble_cut_off", from_hex("45 68"), NIB_OK, "56 60", 2},
        {"bad_distance", from_hex("80"), NIB_BAD_DISTANCE, "", 0},
        {"output_overflow", repeated_nibble(2 * 65536 + 1), NIB_OUTPUT_OVERFLOW, "", 0},
        {"full_output", full_output, NIB_OK, std::nullopt, full_output.size()},
        {"full_read_ending_there", full_read_then({}), NIB_OK, std::nullopt, limit},
        {"full_read_then_an_end_marker", full_read_then({0x0F, 0xFF}), NIB_OK, std::nullopt, limit + 1},
        {"full_read_then_more_tokens", full_read_then({0x2A, 0x00}), NIB_NO_END_MARKER, "", 0},
        {"end_marker_in_the_last_byte_read",
         [] {
             // The end marker is the high nibble of the last byte within the limit. The two bytes
             // after it would be tokens if they were read, so src_used has to stay at the limit.
             bytes src = testing_support::largest_read_ending_in(from_hex("2A 0F"));
             src.insert(src.end(), {0x2A, 0x2A});
             return src;
         }(),
         NIB_OK, std::nullopt, limit},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const decode_case& c, std::ostream* os)
{
    *os << c.name;
}

// Adds nothing to the fixture: each test makes its own workspace, so the cases can run in any
// order.
class LibraryDecode : public ::testing::TestWithParam<decode_case> {};

// Two comparisons in a row: the table checks the expectation that expected_of builds, then
// disagreement checks the library against that expectation. An empty string from disagreement
// means that the two agree.
TEST_P(LibraryDecode, DecodesAsNibdecAtEveryDstCap)
{
    const decode_case& c = GetParam();
    const library_support::expectation expected = library_support::expected_of(c.src);
    // An ASSERT, since the comparisons below mean nothing when the expectation itself has the
    // wrong status.
    ASSERT_EQ(expected.status, c.status);
    // The long outputs have no hex in the table; for them only the comparison with the library,
    // further down, looks at the bytes.
    if (c.output) {
        EXPECT_EQ(testing_support::to_hex(expected.output), *c.output);
    }
    EXPECT_EQ(expected.src_used, c.src_used);
    workspace_memory workspace;
    EXPECT_EQ(library_support::disagreement(workspace.get(), c.src, expected), "");
    EXPECT_EQ(library_support::disagreement(nullptr, c.src, expected), "") << "with no workspace";
}

// The generator's names become part of the test names, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryDecode, ::testing::ValuesIn(decode_cases()),
                         [](const ::testing::TestParamInfo<decode_case>& c) { return std::string(c.param.name); });

// One workspace for many calls: what one call leaves in it changes nothing
// of the next, a long output before a short one, a refusal before a stream.
// It starts at an odd address.
TEST(LibraryWorkspace, ReusedAfterLongerStreamsAndRefusals)
{
    // The order matters: the fullest output comes just before a stream that decodes to two bytes,
    // and each refusal has a decodable stream after it. The second round also puts the first
    // stream after the last.
    const std::vector<bytes> streams = {repeated_nibble(2 * 65536), from_hex("61"),   from_hex("80"),
                                        full_read_then({0x0F}),     from_hex("2A"),   repeated_nibble(9),
                                        full_read_then({0x2A}),     from_hex("45 68")};
    workspace_memory workspace;
    for (int round = 0; round < 2; ++round) {
        for (const bytes& src : streams) {
            // operator new[] aligns the words, so one byte further on is an odd address. The
            // message shows at most the first 8 bytes of the stream, as some here are longer than
            // the read limit.
            EXPECT_EQ(library_support::disagreement(static_cast<char*>(workspace.get()) + 1, src,
                                                    library_support::expected_of(src)),
                      "")
                << testing_support::to_hex(
                       bytes(src.begin(), src.begin() + std::min<std::ptrdiff_t>(8, std::ssize(src))));
        }
    }
}

TEST(LibraryArguments, NullPointersGetAStatus)
{
    workspace_memory workspace;
    void* const ws = workspace.get();
    const bytes src = from_hex("4A BE 20");
    const std::uint8_t end_marker[] = {0x00};
    std::uint8_t dst[8];
    std::size_t dst_len = 99;
    std::size_t src_used = 99;
    struct call {
        const char* what;
        void* workspace;
        const void* src;
        std::size_t src_len;
        void* dst;
        std::size_t dst_cap;
        std::size_t* dst_len;
        nib_status status;
        std::size_t src_used;
    };
    const call calls[] = {
        {"no dst_len", ws, src.data(), src.size(), dst, sizeof dst, nullptr, NIB_INVALID_ARGUMENT, 0},
        {"no src, a length", ws, nullptr, 3, dst, sizeof dst, &dst_len, NIB_INVALID_ARGUMENT, 0},
        {"no dst, a capacity", ws, src.data(), src.size(), nullptr, 8, &dst_len, NIB_INVALID_ARGUMENT, 0},
        {"no src, no length", ws, nullptr, 0, dst, sizeof dst, &dst_len, NIB_OK, 0},
        {"no dst, no capacity, nothing to decode", ws, end_marker, 1, nullptr, 0, &dst_len, NIB_OK, 1},
        {"no dst, no capacity", ws, src.data(), src.size(), nullptr, 0, &dst_len, NIB_DST_TOO_SMALL, 0},
    };
    for (const call& c : calls) {
        // Poison, which every status but NIB_OK leaves at 0.
        dst_len = 99;
        src_used = 99;
        EXPECT_EQ(nib_decode(c.workspace, c.src, c.src_len, c.dst, c.dst_cap, c.dst_len, &src_used), c.status)
            << c.what;
        if (c.dst_len != nullptr) {
            EXPECT_EQ(dst_len, 0U) << c.what;
        }
        EXPECT_EQ(src_used, c.src_used) << c.what;
    }
    // src_used may be left out.
    EXPECT_EQ(nib_decode(ws, src.data(), src.size(), dst, sizeof dst, &dst_len, nullptr), NIB_OK);
    EXPECT_EQ(dst_len, 3U);
}

// How streams end, as nib_stream_info tells it, with the sizes a caller
// sizes dst and finds the data after a stream by: the differential test
// holds it against the reference decoder on many more.
TEST(LibraryStreamInfo, TellsHowAStreamEndsAndWhatFollowsIt)
{
    struct info_case {
        const char* stream;
        nib_status status;
        nib_stream_facts facts;
    };
    const info_case cases[] = {
        {"4A BE 20", NIB_OK, {3, 3, 0, NIB_END_MARKER}},
        {"4A BE 20 FF EE", NIB_OK, {3, 3, 2, NIB_END_MARKER}},
        {"21 0F", NIB_OK, {1, 2, 0, NIB_END_MARKER}},
        {"21", NIB_OK, {1, 1, 0, NIB_END_AT_TOKEN}},
        {"", NIB_OK, {0, 0, 0, NIB_END_AT_TOKEN}},
        {"4A BE", NIB_OK, {3, 2, 0, NIB_END_INSIDE_TOKEN}},
        {"2A 82 00", NIB_BAD_DISTANCE, {0, 0, 0, NIB_END_MARKER}},
    };
    for (const info_case& c : cases) {
        const bytes src = from_hex(c.stream);
        nib_stream_facts facts{99, 99, 99, NIB_END_INSIDE_TOKEN};
        EXPECT_EQ(nib_stream_info(src.data(), src.size(), &facts), c.status) << c.stream;
        EXPECT_EQ(facts.decoded_size, c.facts.decoded_size) << c.stream;
        EXPECT_EQ(facts.stream_size, c.facts.stream_size) << c.stream;
        EXPECT_EQ(facts.trailing_size, c.facts.trailing_size) << c.stream;
        EXPECT_EQ(facts.end, c.facts.end) << c.stream;
    }
    // Past the read limit without an end marker: refused, at the limit.
    const bytes too_long(codec::READ_LIMIT + 1, 0x21);
    nib_stream_facts facts{};
    EXPECT_EQ(nib_stream_info(too_long.data(), too_long.size(), &facts), NIB_NO_END_MARKER);
    EXPECT_EQ(facts.end, NIB_END_READ_LIMIT);
    EXPECT_EQ(facts.decoded_size, 0U);
    EXPECT_EQ(nib_stream_info(nullptr, 3, &facts), NIB_INVALID_ARGUMENT);
    EXPECT_EQ(nib_stream_info(too_long.data(), too_long.size(), nullptr), NIB_INVALID_ARGUMENT);
    EXPECT_EQ(nib_stream_info(nullptr, 0, &facts), NIB_OK);
}

// The header's limits are the library's, its bound macro is at least the
// call's, and its status values stay as they were given out.
TEST(LibraryHeader, LimitsBoundAndStatusValues)
{
    static_assert(NIB_DECODED_MAX == codec::NIBBLE_CAPACITY / 2 && NIB_READ_LIMIT == codec::READ_LIMIT &&
                  NIB_ENCODE_MAX == encoder::ENCODE_LIMIT);
    static std::uint8_t stream[NIB_ENCODE_BOUND(NIB_ENCODE_MAX)];
    EXPECT_EQ(sizeof stream, nib_encode_bound(NIB_ENCODE_MAX));
    for (std::size_t n = 0; n <= NIB_ENCODE_MAX + 1; ++n) {
        ASSERT_GE(NIB_ENCODE_BOUND(n), nib_encode_bound(n)) << n;
        ASSERT_EQ(NIB_ENCODE_BOUND(n) == 0, nib_encode_bound(n) == 0) << n;
    }
    const int values[] = {NIB_OK, NIB_BAD_DISTANCE, NIB_OUTPUT_OVERFLOW, NIB_NO_END_MARKER, NIB_DST_TOO_SMALL,
                          NIB_SRC_TOO_LARGE, NIB_OUT_OF_MEMORY, NIB_INVALID_ARGUMENT, NIB_MARGIN_TOO_SMALL};
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
        EXPECT_EQ(values[i], i);
    }
    EXPECT_EQ(nib_version_number(), static_cast<unsigned>(NIBDEC_VERSION_NUMBER));
}

// A workspace the caller sized: too small is refused before a byte of it,
// or of dst, is written; its own size serves at every alignment.
TEST(LibraryWorkspace, SizedCallRefusesTooSmallAWorkspace)
{
    const bytes src = from_hex("4A BE 20");
    const std::size_t size = nib_workspace_size();
    std::vector<std::uint8_t> memory(size + 16, 0xA5);
    std::uint8_t dst[8] = {0x5A, 0x5A, 0x5A};
    std::size_t dst_len = 99;
    std::size_t src_used = 99;
    EXPECT_EQ(nib_decode_sized(memory.data(), size - 1, src.data(), src.size(), dst, sizeof dst, &dst_len, &src_used),
              NIB_INVALID_ARGUMENT);
    EXPECT_EQ(dst_len, 0U);
    EXPECT_EQ(src_used, 0U);
    EXPECT_EQ(dst[0], 0x5A);
    EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(nib_decode_sized(nullptr, size, src.data(), src.size(), dst, sizeof dst, &dst_len, &src_used),
              NIB_INVALID_ARGUMENT);
    for (std::size_t skew = 0; skew < 16; ++skew) {
        ASSERT_EQ(nib_decode_sized(memory.data() + skew, size, src.data(), src.size(), dst, sizeof dst, &dst_len,
                                   &src_used),
                  NIB_OK);
        EXPECT_EQ(dst_len, 3U);
        EXPECT_EQ(src_used, 3U);
    }
}

// Inputs for the encoder: empty, short, text, runs, random bytes (which do
// not compress), the largest.
std::vector<bytes> encoder_inputs()
{
    // The fixed seed gives the same inputs on each run. The inputs share one generator, so a new
    // random input placed before others changes the bytes of those after it.
    std::mt19937 random(17);
    auto random_bytes = [&](std::size_t n) {
        bytes b(n);
        for (auto& byte : b) {
            byte = static_cast<std::uint8_t>(random());
        }
        return b;
    };
    const std::string text = "the quick brown fox jumps over the lazy dog, the lazy dog sleeps";
    // BoundIsTheLiteralRunOfEverything takes its input by index: number 6 has to stay the random
    // bytes of the largest size.
    return {{},
            {0x5A},
            bytes(text.begin(), text.end()),
            bytes(1000, 0),
            random_bytes(3),
            random_bytes(300),
            random_bytes(encoder::ENCODE_LIMIT),
            bytes(encoder::ENCODE_LIMIT, 0x11)};
}

// nibenc's stream, byte for byte; it decodes back; it fits the bound, and
// one byte less of room is refused with nothing written past it.
TEST(LibraryEncode, WritesNibencsStreamWithinTheBound)
{
    for (const bytes& input : encoder_inputs()) {
        SCOPED_TRACE(input.size());
        const bytes wanted = encoder::encode(input);
        const std::size_t bound = nib_encode_bound(input.size());
        ASSERT_LE(wanted.size(), bound);
        ASSERT_LE(bound, input.size() + 4);
        // 16 bytes more than the capacity passed to nib_encode, which is told only of `bound`.
        bytes stream(bound + 16, 0xA5);
        std::size_t size = 0;
        ASSERT_EQ(nib_encode(input.data(), input.size(), stream.data(), bound, &size), NIB_OK);
        ASSERT_EQ(bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size)), wanted);

        // One byte more than needed gives the empty input a real buffer, and lets an output one
        // byte too long show up as a wrong size.
        bytes decoded(input.size() + 1);
        std::size_t decoded_size = 0;
        std::size_t used = 0;
        ASSERT_EQ(nib_decode(nullptr, stream.data(), size, decoded.data(), decoded.size(), &decoded_size, &used),
                  NIB_OK);
        EXPECT_EQ(bytes(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(decoded_size)), input);
        EXPECT_EQ(used, size);

        // The size is at least 1, since even an empty input encodes to an end marker, so size - 1
        // cannot wrap. The last 16 bytes lie past the capacity and must keep their fill.
        bytes short_room(size - 1 + 16, 0xA5);
        EXPECT_EQ(nib_encode(input.data(), input.size(), short_room.data(), size - 1, &size), NIB_DST_TOO_SMALL);
        EXPECT_EQ(size, 0U);
        EXPECT_EQ(bytes(short_room.end() - 16, short_room.end()), bytes(16, 0xA5));
    }
}

// Random bytes take one literal run: the bound is met exactly.
TEST(LibraryEncode, BoundIsTheLiteralRunOfEverything)
{
    const bytes input = encoder_inputs()[6];
    std::size_t size = 0;
    bytes stream(nib_encode_bound(input.size()));
    ASSERT_EQ(nib_encode(input.data(), input.size(), stream.data(), stream.size(), &size), NIB_OK);
    // Equality shows that the bound could not be one byte smaller for this input.
    EXPECT_EQ(size, stream.size());
    // An empty input is the end marker alone, one nibble padded to a byte.
    EXPECT_EQ(nib_encode_bound(0), 1U);
    EXPECT_EQ(nib_encode_bound(1), 2U);  // 4 x x 0: a run of 2
    EXPECT_EQ(nib_encode_bound(2), 4U);  // 1 0 x x x x 0, padded: a run of 4
    // 0 is free to mean a refused size, because even the smallest bound is 1.
    EXPECT_EQ(nib_encode_bound(encoder::ENCODE_LIMIT + 1), 0U);
}

TEST(LibraryEncode, RefusesTooMuchAndBadArguments)
{
    // A single repeated value compresses well, so it is the length of the input that gets it
    // refused, not a lack of room in dst.
    const bytes input(encoder::ENCODE_LIMIT + 1, 7);
    bytes dst(nib_encode_bound(encoder::ENCODE_LIMIT));
    std::size_t size = 99;
    EXPECT_EQ(nib_encode(input.data(), input.size(), dst.data(), dst.size(), &size), NIB_SRC_TOO_LARGE);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(nib_encode(input.data(), 10, dst.data(), dst.size(), nullptr), NIB_INVALID_ARGUMENT);
    EXPECT_EQ(nib_encode(nullptr, 10, dst.data(), dst.size(), &size), NIB_INVALID_ARGUMENT);
    EXPECT_EQ(nib_encode(input.data(), 10, nullptr, 10, &size), NIB_INVALID_ARGUMENT);
    EXPECT_EQ(nib_encode(nullptr, 0, dst.data(), dst.size(), &size), NIB_OK);
    EXPECT_EQ(size, 1U);
    // A null dst with no capacity is a valid argument that merely has no room, unlike the null dst
    // with capacity 10 above.
    EXPECT_EQ(nib_encode(input.data(), 10, nullptr, 0, &size), NIB_DST_TOO_SMALL);
}

// Each status's text, as docs/library.md lists them: those of the refusals
// are nibdec's messages (man/nibdec.1.in), which callers may show or match.
TEST(LibraryStrings, EachStatusHasTheDocumentedText)
{
    const struct {
        nib_status status;
        const char* text;
    } texts[] = {
        {NIB_OK, "OK"},
        {NIB_BAD_DISTANCE, "Corrupt stream: back-reference reaches before the start of the output"},
        {NIB_OUTPUT_OVERFLOW, "Corrupt stream: decoded data exceeds 65536 bytes"},
        {NIB_NO_END_MARKER, "Stream too long: no end marker in the first 131069 bytes"},
        {NIB_DST_TOO_SMALL, "Destination too small: dst_cap is less than the result"},
        {NIB_SRC_TOO_LARGE, "Input too large: at most 65536 bytes can be encoded"},
        {NIB_OUT_OF_MEMORY, "Out of memory"},
        {NIB_INVALID_ARGUMENT, "Invalid argument: a null pointer where one is needed"},
        {NIB_MARGIN_TOO_SMALL, "Margin too small: decoding in place would overwrite stream bytes not yet read"},
    };
    ASSERT_EQ(std::size(texts), static_cast<std::size_t>(NIB_MARGIN_TOO_SMALL) + 1) << "a status without its text";
    for (const auto& t : texts) {
        EXPECT_STREQ(nib_status_string(t.status), t.text) << t.status;
    }
}

TEST(LibraryStrings, EachStatusHasItsOwnTextAndTheVersionIsTheHeaders)
{
    std::vector<std::string> texts;
    for (int status = NIB_OK; status <= NIB_MARGIN_TOO_SMALL; ++status) {
        texts.emplace_back(nib_status_string(static_cast<nib_status>(status)));
        EXPECT_NE(texts.back(), "Unknown status") << status;
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_STREQ(nib_status_string(NIB_NO_END_MARKER), "Stream too long: no end marker in the first 131069 bytes");

    const std::string version = std::to_string(NIBDEC_VERSION_MAJOR) + "." + std::to_string(NIBDEC_VERSION_MINOR) +
                                "." + std::to_string(NIBDEC_VERSION_PATCH);
    EXPECT_EQ(nib_version_string(), version);
    EXPECT_EQ(NIBDEC_VERSION_NUMBER, NIBDEC_VERSION_MAJOR * 10000 + NIBDEC_VERSION_MINOR * 100 + NIBDEC_VERSION_PATCH);
}

}  // namespace
