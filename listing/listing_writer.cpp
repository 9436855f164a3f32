/*
 * Turns a walked stream into the text of a listing, appended to a string the caller owns. A writer
 * goes through the tokens in order, puts the findings of each right under its line, then lists the
 * bytes past the stream and closes with totals. Its helpers share the output string and the offset
 * at which the current line began: position() sets that offset and remark() measures from it, so a
 * token line has to call them in that order. With summary_only the token and data lines drop out,
 * while findings and totals stay.
 */
#include "listing/listing_writer.h"

#include <algorithm>
#include <charconv>

#include "codec/decode_status.h"
#include "codec/in_place.h"
#include "codec/nibble_buffer.h"

namespace listing {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Where a token line's remark starts, unless the line is longer.
constexpr std::size_t REMARK_COLUMN = 56;

// Data lines hold this many bytes each.
constexpr std::int64_t DATA_BYTES_PER_LINE = 16;

// Holds references to the walk, the options and the output, so all three have to outlive it. One
// object serves for one listing: a second write() would append the whole text again.
class writer {
public:
    writer(const stream_walk& walk, verdict v, const listing_options& options, std::string& out)
        : w_(walk), verdict_(v), options_(options), s_(out)
    {
    }

    void write()
    {
        header();
        // Index -1 stands for the findings that belong to no token; they come before the first
        // token line.
        findings_after(-1);
        for (std::size_t i = 0; i < w_.tokens.size(); ++i) {
            if (!options_.summary_only) {
                token_line(w_.tokens[i]);
            }
            findings_after(static_cast<std::ptrdiff_t>(i));
        }
        if (!options_.summary_only) {
            data_lines();
        }
        summary();
    }

private:
    const stream_walk& w_;
    verdict verdict_;
    const listing_options& options_;
    std::string& s_;
    // An offset into s_ rather than a pointer, as appending may move the string's memory.
    std::size_t line_start_ = 0;

    void text(std::string_view t) { s_.append(t); }

    void number(std::int64_t n)
    {
        // The longest value, the minimum of std::int64_t, takes 20 characters with its sign, so
        // to_chars has room for any n and its error code is not looked at. It writes no
        // terminating zero; result.ptr marks the end.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, n);
        s_.append(digits, result.ptr);
    }

    void field(std::string_view key, std::int64_t n)
    {
        text(" ");
        text(key);
        text("=");
        number(n);
    }

    // A nibble position as the byte it lies in and its half: 12.0, 12.5.
    void byte_position(std::int64_t nibble)
    {
        number(nibble / 2);
        text(nibble % 2 == 0 ? ".0" : ".5");
    }

    // Pads what was appended since `from` by inserting spaces in front of it, so the text is
    // written first and measured after. With width 8, a number of three digits gets five spaces;
    // one of nine digits gets none and pushes the rest of the line to the right.
    void right_aligned(std::size_t width, std::size_t from)
    {
        const std::size_t length = s_.size() - from;
        if (length < width) {
            s_.insert(from, width - length, ' ');
        }
    }

    // Starts a token or data line: 8 columns for the nibble, 11 for the byte position, its leading
    // space included, and 2 spaces. What follows begins 21 characters in, under the heading's word
    // "token", unless a number outgrows its column.
    void position(std::int64_t nibble)
    {
        line_start_ = s_.size();
        number(nibble);
        right_aligned(8, line_start_);
        const std::size_t byte_start = s_.size();
        text(" ");
        byte_position(nibble);
        right_aligned(11, byte_start);
        text("  ");
    }

    // The range is half open, and one that ends at or before its start writes nothing. The indexes
    // are not checked here, so callers have to stay within the walk's nibbles.
    void hex_nibbles(std::int64_t from, std::int64_t to)
    {
        for (std::int64_t n = from; n < to; ++n) {
            s_.push_back(HEX[w_.nibbles[static_cast<std::size_t>(n)]]);
        }
    }

    void remark()
    {
        // One space goes in even where the line has already reached the column, which keeps the
        // remark apart from the last field.
        const std::size_t length = s_.size() - line_start_;
        s_.append(length < REMARK_COLUMN ? REMARK_COLUMN - length : 1, ' ');
        text("; out=");
    }

    void header()
    {
        text("# nibdump listing: ");
        number(w_.size);
        text(w_.size == 1 ? " byte" : " bytes");
        text(" of IN from byte ");
        number(options_.offset);
        text("\n");
        if (!options_.summary_only) {
            text("# nibble       byte  token");
            // 26 is the length of the heading text just appended; the two have to change together,
            // or the remark's heading leaves its column.
            s_.append(REMARK_COLUMN - 26, ' ');
            text("; remark\n");
        }
    }

    void token_line(const token& t)
    {
        position(t.start);
        const bool code = options_.codes || has_long_code(t);
        const std::int64_t missing = missing_nibbles(w_, t);
        switch (t.kind) {
        case token_kind::literal_run:
            text("literal");
            field("count", t.count);
            if (code) {
                text(" code=");
                hex_nibbles(t.start, t.code_end);
            }
            if (t.count > 0) {
                text(" nibbles=");
                // Missing nibbles are left off the end. With code_end 13, end 20 and 2 missing,
                // nibbles 13 to 17 are written; with 8 missing the end would fall to 12, inside
                // the code, and the maximum makes the range empty.
                hex_nibbles(t.code_end, std::max(t.code_end, t.end - missing));
            }
            break;
        case token_kind::back_reference:
            text("match");
            field("length", t.count);
            field("distance", t.distance);
            if (code) {
                text(" code=");
                // The slash parts the nibbles before distance_start from those of the distance.
                hex_nibbles(t.start, t.distance_start);
                text("/");
                hex_nibbles(t.distance_start, t.code_end);
            }
            break;
        case token_kind::end_marker:
            text("end");
            // A negative pad means that there is none; otherwise it is the nibble's value.
            if (w_.pad >= 0) {
                text(" pad=");
                s_.push_back(HEX[w_.pad]);
            }
            break;
        }
        if (missing > 0) {
            field("missing", missing);
        }
        remark();
        number(t.out);
        if (t.kind != token_kind::end_marker && t.count <= 0) {
            text(" copies nothing");
        } else if (t.kind == token_kind::back_reference) {
            field("from", t.out - t.distance);
            // The copy then reads nibbles that it produces itself: at out 10, with distance 3 and
            // count 8, it reads nibbles 7 to 14, and those from 10 on are its own output.
            if (t.distance < t.count) {
                text(" overlap");
            }
        }
        text("\n");
    }

    void data_lines()
    {
        // Lines count from the stream's end, not from a multiple of 16: with stream_bytes 5 and
        // size 30, one starts at byte 5 with 16 bytes and one at byte 21 with the last 9.
        // position() takes nibbles, here 10 and 42.
        for (std::int64_t b = w_.stream_bytes; b < w_.size; b += DATA_BYTES_PER_LINE) {
            position(2 * b);
            text("data");
            for (std::int64_t i = b; i < std::min(w_.size, b + DATA_BYTES_PER_LINE); ++i) {
                // The bytes past the read are not among the walk's nibbles.
                text(" ");
                const std::uint8_t byte = data_byte(i);
                s_.push_back(HEX[byte >> 4]);
                s_.push_back(HEX[byte & 0xF]);
            }
            text("\n");
        }
    }

    std::uint8_t data_byte(std::int64_t i) const { return w_.bytes[static_cast<std::size_t>(i)]; }

    // Goes through all findings for each token, so that those of one token keep the order they
    // have in the walk.
    void findings_after(std::ptrdiff_t token)
    {
        for (const finding& f : w_.findings) {
            if (f.token == token) {
                finding_line(f);
            }
        }
    }

    const token* token_at(std::ptrdiff_t i) const { return i < 0 ? nullptr : &w_.tokens[static_cast<std::size_t>(i)]; }

    // "refused: " and the status's text, as nibdec says it.
    void refusal(codec::decode_status status)
    {
        text("refused: ");
        text(codec::status_text(status));
    }

    void finding_line(const finding& f)
    {
        // Null for a finding of no token. The cases of a distance out of range and of an overflow
        // read t untested, so such findings have to carry a token's index; no_end_marker_in_read
        // may come without one, and then reports nibble 0.
        const token* t = token_at(f.token);
        const std::int64_t stream_end = t == nullptr ? 0 : t->end;
        switch (f.kind) {
        case finding_kind::distance_out_of_range:
            refusal(codec::decode_status::distance_out_of_range);
            text(" (distance ");
            number(t->distance);
            text(", ");
            number(t->out);
            text(t->out == 1 ? " nibble decoded before it)\n" : " nibbles decoded before it)\n");
            break;
        case finding_kind::output_overflow:
            refusal(codec::decode_status::output_overflow);
            text(" (the token takes the output from nibble ");
            number(t->out);
            text(" to ");
            number(t->out + t->count);
            text(", past ");
            number(codec::NIBBLE_CAPACITY);
            text(")\n");
            break;
        case finding_kind::no_end_marker_in_read:
            refusal(codec::decode_status::no_end_marker);
            text(" (the stream reaches nibble ");
            number(stream_end);
            text(", byte ");
            byte_position(stream_end);
            text(", and IN goes on)\n");
            break;
        case finding_kind::cut_off:
            text("warning: the last token runs past the end of IN: its last ");
            if (w_.missing == 1) {
                text("nibble is");
            } else {
                number(w_.missing);
                text(" nibbles are");
            }
            text(" missing and read as 0 (IN may be cut short)\n");
            break;
        case finding_kind::no_end_marker:
            text("warning: no end marker: the stream ends with IN, at nibble ");
            number(w_.read_nibbles);
            text(" (byte ");
            byte_position(w_.read_nibbles);
            text(")\n");
            break;
        case finding_kind::trailing_bytes:
            text("warning: ");
            number(w_.trailing_bytes());
            text(w_.trailing_bytes() == 1 ? " trailing byte follows" : " trailing bytes follow");
            text(" the end marker, from byte ");
            number(w_.stream_bytes);
            text(" on; nibdec decodes none of them\n");
            break;
        }
    }

    void summary()
    {
        std::int64_t runs = 0, references = 0, markers = 0;
        std::int64_t token_nibbles = 0, code_nibbles = 0, literal_nibbles = 0;
        for (const token& t : w_.tokens) {
            // The nibbles that are really there, split three ways below so that the parts add up
            // to them. For start 10, code_end 13, end 20 and 2 missing, 8 are present: 1 token
            // nibble, 2 of code, 5 literals. With 8 missing, 2 are present: 1, 1 and 0.
            const std::int64_t present = t.end - t.start - missing_nibbles(w_, t);
            runs += t.kind == token_kind::literal_run ? 1 : 0;
            references += t.kind == token_kind::back_reference ? 1 : 0;
            markers += t.kind == token_kind::end_marker ? 1 : 0;
            token_nibbles += 1;
            code_nibbles += std::min(present, t.code_end - t.start) - 1;
            literal_nibbles += std::max<std::int64_t>(present - (t.code_end - t.start), 0);
        }
        text("summary: literal_runs=");
        number(runs);
        field("back_references", references);
        field("end_markers", markers);
        text("\nsummary: token_nibbles=");
        number(token_nibbles);
        field("code_nibbles", code_nibbles);
        field("literal_nibbles", literal_nibbles);
        field("pad_nibbles", w_.pad >= 0 ? 1 : 0);
        field("missing_nibbles", w_.missing > 0 && !w_.has_end_marker ? w_.missing : 0);
        text("\nsummary: stream_bytes=");
        number(w_.stream_bytes);
        field("trailing_bytes", w_.trailing_bytes());
        text(" end_marker=");
        if (w_.has_end_marker) {
            // Relies on the end marker being the walk's last token whenever has_end_marker is set.
            number(w_.tokens.back().start);
        } else {
            text("none");
        }
        // Rounds up, as an odd last nibble takes a byte of its own: 7 nibbles make 4 bytes.
        const std::int64_t decoded_bytes = (w_.decoded + 1) / 2;
        text("\nsummary: decoded_nibbles=");
        number(w_.decoded);
        field("decoded_bytes", decoded_bytes);
        text(" ratio=");
        ratio(decoded_bytes, w_.stream_bytes);
        // The stream's bytes alone at the end of the buffer it decodes
        // into in place (codec/in_place.h), as nibenc --margin tells it.
        text("\nsummary: margin=");
        if (verdict_ == verdict::refused) {
            text("none");
        } else {
            number(static_cast<std::int64_t>(
                codec::margin_of(w_.bytes.data(), static_cast<std::size_t>(w_.stream_bytes)).margin));
        }
        text("\nsummary: verdict=");
        text(verdict_ == verdict::decodes ? "decodes" : verdict_ == verdict::refused ? "refused" : "incomplete");
        text("\n");
    }

    // decoded / stream to three decimals, in integers: the same text on
    // every platform.
    void ratio(std::int64_t decoded, std::int64_t stream)
    {
        if (stream == 0) {
            text("none");
            return;
        }
        // Adding half the divisor rounds to the nearest thousandth: 5 over 3 gives 5001 / 3 =
        // 1667, written as 1.667.
        const std::int64_t thousandths = (decoded * 1000 + stream / 2) / stream;
        number(thousandths / 1000);
        const auto fraction = static_cast<int>(thousandths % 1000);
        // Digit by digit, to keep the fraction's leading zeros: 21 over 20 gives 1050 thousandths,
        // whose fraction 50 is written as 050.
        s_.push_back('.');
        s_.push_back(static_cast<char>('0' + fraction / 100));
        s_.push_back(static_cast<char>('0' + fraction / 10 % 10));
        s_.push_back(static_cast<char>('0' + fraction % 10));
    }
};

}  // namespace

void write_listing(const stream_walk& walk, verdict v, const listing_options& options, std::string& out)
{
    // Room for what most listings take, asked for at once rather than
    // grown and copied: a line of some 60 characters a token, the nibbles,
    // and three characters a byte of data.
    if (!options.summary_only) {
        const auto tokens = static_cast<std::size_t>(walk.tokens.size());
        const auto data = static_cast<std::size_t>(walk.trailing_bytes());
        // An estimate, not a limit: a longer listing still grows the string. What `out` already
        // holds is counted in, since the listing goes after it.
        out.reserve(out.size() + 64 * tokens + walk.nibbles.size() + 4 * data + 1024);
    }
    writer(walk, v, options, out).write();
}

}  // namespace listing
